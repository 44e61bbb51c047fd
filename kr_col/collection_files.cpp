// Listing collection files through the platform's directory search, in
// each directory opened.
#include "kr_col/collection_files.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "colordata/file_names.h"
#include "common/program_state.h"
#include "common/text.h"
#include "hosted/file_bytes.h"
#include "hosted/source_path.h"
#include "kr_col/messages.h"
#include "platform/hosted.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

// A search that had no memory for its listing is out of memory, as any
// allocation of the program that fails.
void throw_when_out_of_memory(platform::SearchStatus status) {
  if (status == platform::kUnreadable && errno == ENOMEM) throw std::bad_alloc();
}

// Appends the matches of `pattern` in `directory`, the host directory
// `host_directory`.
bool list(platform::Directory* directory, const std::string& host_directory, const char* pattern,
          bool pending, std::vector<CollectionFile>* files) {
  platform::FindRecord found = {};
  platform::SearchStatus status;
  while ((status = platform::find_file(directory, pattern, &found)) == platform::kFound) {
    files->push_back(CollectionFile{host_directory, found.name,
                                    hosted::joined_path(host_directory, found.name), pending,
                                    found.size});
  }
  throw_when_out_of_memory(status);
  return status != platform::kUnreadable;
}

bool list_directory(const std::string& host_directory, Wanted wanted,
                    std::vector<CollectionFile>* files) {
  hosted::HostDirectory inside(host_directory);
  if (!inside.opened()) {
    print_error(host_directory + ": " +
                (inside.error() == EACCES ? "the directory cannot be read"
                                          : std::string(strerror(inside.error()))));
    return false;
  }
  if (list(&inside.get(), host_directory, kCollectionPattern, false, files) &&
      (wanted == Wanted::kCollections ||
       list(&inside.get(), host_directory, kPendingPattern, true, files))) {
    return true;
  }
  print_error(host_directory + ": the directory cannot be read");
  return false;
}

// A file's size on disk is a 32-bit count: the directory search lists no
// file of 2 GiB or more, and such a file is never read.
constexpr off_t kTooLarge = off_t{1} << 31;

// `host_path` names an existing file of `size` bytes, as its status gave.
bool take_file(const std::string& host_path, off_t size, Wanted wanted,
               std::vector<CollectionFile>* files) {
  const std::string directory = hosted::directory_part(host_path);
  const std::string name = hosted::name_part(host_path);
  const bool pending = hosted::matches_dos_wildcard(kPendingPattern, name.c_str());
  if (!hosted::has_collection_extension(name) && !(pending && wanted != Wanted::kCollections)) {
    print_error(host_path + ": not a collection file (" +
                (wanted == Wanted::kCollections ? kCollectionPattern : collection_names()) + ")");
    return false;
  }
  hosted::HostDirectory inside(directory);
  if (!inside.opened()) {
    print_error(host_path + ": " + strerror(inside.error()));
    return false;
  }
  // The search finds the file by its own name (an 8.3 name holds no
  // wildcard) and reports it as stored, with its size; a file it does not
  // list (not an 8.3 name, a link that may not be followed, no regular
  // file) cannot be taken.
  platform::FindRecord found = {};
  const platform::SearchStatus status =
      name.find_first_of("?*") == std::string::npos
          ? platform::find_file(&inside.get(), name.c_str(), &found)
          : platform::kNoMatch;
  throw_when_out_of_memory(status);
  if (status != platform::kFound) {
    print_error(host_path + ": " + (status == platform::kUnreadable ? "the directory cannot be read"
                                    : size >= kTooLarge ? "2 GiB or more, larger than a collection "
                                                          "file can be; not read"
                                                        : "cannot be opened as a collection file"));
    return false;
  }
  const bool bare = host_path.find('/') == std::string::npos;
  files->push_back(
      CollectionFile{directory, found.name,
                     bare ? std::string(found.name) : hosted::joined_path(directory, found.name),
                     pending, found.size});
  return true;
}

bool take_path(const std::string& path, bool directory_only, Wanted wanted,
               std::vector<CollectionFile>* files) {
  const hosted::FoundSource found = hosted::find_source(path, directory_only);
  const hosted::HostPath& host = found.host;
  const struct stat& info = found.info;
  const int error = found.error;
  if (error != 0) {
    print_error(host.path + ": " + strerror(error));
    return false;
  }
  if (S_ISDIR(info.st_mode)) return list_directory(host.path, wanted, files);
  if (directory_only) {
    print_error(host.path + ": not a directory");
    return false;
  }
  return take_file(host.path, info.st_size, wanted, files);
}

}  // namespace

bool gather_collection_files(const std::vector<std::string>& paths, Wanted wanted,
                             std::vector<CollectionFile>* files) {
  if (!paths.empty()) {
    bool all = true;
    for (const std::string& path : paths) {
      if (!take_path(path, false, wanted, files)) all = false;
    }
    return all;
  }
  // The color directory of KR_DATA.DAT, found as kr_tints finds it; its
  // messages in the terminal's codeset on a terminal, elsewhere as they are.
  const hosted::Codeset codeset = hosted::is_terminal(STDERR_FILENO)
                                      ? hosted::locale_codeset()
                                      : hosted::codeset_named("shift-jis");
  std::string directory;
  return hosted::read_kr_hue_directory(codeset, &directory) &&
         take_path(directory, true, wanted, files);
}

bool find_collection_file(const std::string& path, Wanted wanted, CollectionFile* file) {
  std::vector<CollectionFile> found;
  const hosted::FoundSource source = hosted::find_source(path, false);
  if (source.error == 0 && S_ISDIR(source.info.st_mode)) {
    print_error(source.host.path + ": a directory, not a collection file");
    return false;
  }
  if (!take_path(path, false, wanted, &found)) return false;
  *file = found.front();
  return true;
}

namespace {

// The file's bytes as they are on disk, hashed as they are read.
class FileSource : public hosted::ByteSource {
 public:
  FileSource(const platform::Directory& directory, const CollectionFile& file,
             FileIdentity* identity)
      : directory_(directory), name_(file.name), size_(file.size), identity_(identity) {}
  ~FileSource() override { close(); }

  bool restart() override {
    close();
    read_ = 0;
    hash_ = kHashStart;
    ended_ = false;
    failed_ = platform::open_file(directory_, name_.c_str(), platform::kReadBinary, &file_) !=
              platform::kOpened;
    if (failed_) {
      file_ = -1;
    } else if (hosted::file_size(file_) != size_) {
      failed_ = identity_->changed = true;
    }
    return !failed_;
  }

  size_t read(char* bytes, size_t count) override {
    size_t given = 0;
    while (given < count && !failed_ && !ended_) {
      const size_t wanted = std::min(count - given, kMostAtOnce);
      const int32_t got = hosted::read_bytes(file_, bytes + given, static_cast<int32_t>(wanted));
      if (got <= 0) {
        if (got < 0) failed_ = true;
        finish();
        break;
      }
      for (int32_t i = 0; i < got; ++i) {
        hash_ = (hash_ ^ static_cast<unsigned char>(bytes[given + i])) * 1099511628211u;
      }
      read_ += static_cast<uint64_t>(got);
      given += static_cast<size_t>(got);
    }
    return given;
  }

  bool failed() const override { return failed_; }

 private:
  static constexpr size_t kMostAtOnce = size_t{1} << 20;         // fits an int32_t count
  static constexpr uint64_t kHashStart = 14695981039346656037u;  // FNV-1a

  // The end of a whole reading: the same bytes as the first one.
  void finish() {
    ended_ = true;
    if (failed_ || read_ != static_cast<uint64_t>(size_)) {
      failed_ = true;
      return;
    }
    if (identity_->known && identity_->hash != hash_) {
      failed_ = identity_->changed = true;
      return;
    }
    identity_->known = true;
    identity_->hash = hash_;
  }

  void close() {
    if (file_ >= 0) platform::close_file(file_);
    file_ = -1;
  }

  const platform::Directory& directory_;
  std::string name_;  // in directory_
  int32_t size_;
  FileIdentity* identity_;
  int file_ = -1;
  bool failed_ = true;
  bool ended_ = false;
  uint64_t read_ = 0;
  uint64_t hash_ = kHashStart;
};

}  // namespace

hosted::SourceMaker sources_of(const platform::Directory& directory, const CollectionFile& file,
                               FileIdentity* identity) {
  return [&directory, file, identity] {
    return std::unique_ptr<hosted::ByteSource>(new FileSource(directory, file, identity));
  };
}

void report_unread(const CollectionFile& file, const FileIdentity& identity) {
  print_error(file.shown + (identity.changed ? ": changed while it was read" : ": cannot be read"));
}

bool read_collection_file(const CollectionFile& file, std::string* bytes) {
  hosted::HostDirectory inside(file.directory);
  if (!inside.opened() ||
      hosted::read_file_bytes(inside.get(), file.name.c_str(), bytes) != platform::kOpened) {
    print_error(file.shown + ": cannot be read");
    return false;
  }
  return true;
}

bool put_file_in_place(const platform::Directory& directory, const std::string& name,
                       hosted::ByteSource* source, bool only_new, const bool* changed) {
  platform::Target target;
  const platform::Target* replaced = only_new ? nullptr : &target;
  if (replaced != nullptr && !platform::can_replace(directory, name.c_str(), &target)) return false;
  int file = -1;
  if (platform::create_temp_file(directory, replaced, &file) != platform::kOpened) return false;
  bool written = true;
  try {
    written = source->restart();
    // The text layer writes each line end as CR LF.
    char chunk[4096];
    char text[sizeof chunk + 1];
    for (size_t got; written && (got = source->read(chunk, sizeof chunk)) > 0;) {
      size_t length = 0;
      for (size_t i = 0; i < got; ++i) {
        if (chunk[i] != '\r') text[length++] = chunk[i];
      }
      text[length] = '\0';
      written = platform::write_text(file, text);
    }
  } catch (const std::bad_alloc&) {
    hosted::discard_temp_file(file);
    throw;
  }
  if (!written || source->failed() || (changed != nullptr && *changed)) {
    hosted::discard_temp_file(file);
    return false;
  }
  return platform::install_file(file, name.c_str(), replaced) == platform::kInstalled;
}

}  // namespace kr_col
