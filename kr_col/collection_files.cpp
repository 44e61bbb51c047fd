// Listing collection files through the platform's directory search, inside
// each directory.
#include "kr_col/collection_files.h"

#include <string.h>
#include <sys/stat.h>

#include <cerrno>

#include "colordata/directory_lookup.h"
#include "colordata/file_names.h"
#include "common/console_texts.h"
#include "common/program_state.h"
#include "common/text.h"
#include "hosted/file_bytes.h"
#include "hosted/inside_directory.h"
#include "hosted/source_path.h"
#include "kr_col/messages.h"
#include "platform/hosted.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

std::string joined(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

// "." for a bare name, "/" for a name in the root.
void split_host_path(const std::string& path, std::string* directory, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *directory = ".";
    *name = path;
    return;
  }
  *directory = slash == 0 ? "/" : path.substr(0, slash);
  *name = path.substr(slash + 1);
}

bool ends_with_ignoring_case(const std::string& text, const char* suffix) {
  const size_t length = strlen(suffix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (ascii_upper(text[text.size() - length + i]) != ascii_upper(suffix[i])) return false;
  }
  return true;
}

// Appends the matches of `pattern` in the current directory, `host_directory`.
bool list(const std::string& host_directory, const char* pattern, bool pending,
          std::vector<CollectionFile>* files) {
  platform::FindRecord found;
  platform::SearchStatus status = platform::find_first(path_here(pattern).c_str(), &found);
  while (status == platform::kFound) {
    files->push_back(CollectionFile{host_directory, found.name, joined(host_directory, found.name),
                                    pending, found.size});
    status = platform::find_next(&found);
  }
  return status != platform::kUnreadable;
}

bool list_directory(const std::string& host_directory, Wanted wanted,
                    std::vector<CollectionFile>* files) {
  const hosted::InsideDirectory inside(home_directory(), host_directory);
  if (!inside.entered()) {
    print_error(host_directory + ": " +
                (inside.error() == EACCES ? "the directory cannot be read"
                                          : std::string(strerror(inside.error()))));
    return false;
  }
  if (list(host_directory, kCollectionPattern, false, files) &&
      (wanted == Wanted::kCollections ||
       list(host_directory, kPendingPattern, true, files))) {
    return true;
  }
  print_error(host_directory + ": the directory cannot be read");
  return false;
}

// `host_path` names an existing file.
bool take_file(const std::string& host_path, Wanted wanted, std::vector<CollectionFile>* files) {
  std::string directory;
  std::string name;
  split_host_path(host_path, &directory, &name);
  const bool pending = hosted::matches_dos_wildcard(kPendingPattern, name.c_str());
  if (!ends_with_ignoring_case(name, ".COL") && !(pending && wanted != Wanted::kCollections)) {
    print_error(host_path + ": not a collection file (" +
                (wanted == Wanted::kCollections ? "*.COL" : "*.COL or GDmmdd_k.DAT") + ")");
    return false;
  }
  const hosted::InsideDirectory inside(home_directory(), directory);
  if (!inside.entered()) {
    print_error(host_path + ": " + strerror(inside.error()));
    return false;
  }
  // The search finds the file by its own name (an 8.3 name holds no
  // wildcard) and reports it as stored, with its size; a file it does not
  // list (not an 8.3 name, a link that may not be followed, no regular
  // file) cannot be taken.
  platform::FindRecord found;
  const platform::SearchStatus status =
      name.find('\\') == std::string::npos ? platform::find_first(path_here(name).c_str(), &found)
                                           : platform::kNoMatch;
  if (status != platform::kFound) {
    print_error(host_path + ": " + (status == platform::kUnreadable
                                        ? "the directory cannot be read"
                                        : "cannot be opened as a collection file"));
    return false;
  }
  const bool bare = host_path.find('/') == std::string::npos;
  files->push_back(CollectionFile{directory, found.name,
                                  bare ? std::string(found.name) : joined(directory, found.name),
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
  return take_file(host.path, wanted, files);
}

}  // namespace

std::string path_here(const std::string& name) {
  return std::string(".") + kPathSeparator + name;
}

int home_directory() {
  static const int home = hosted::open_home_directory();
  return home;
}

bool gather_collection_files(const std::vector<std::string>& paths, Wanted wanted,
                             std::vector<CollectionFile>* files) {
  if (!paths.empty()) {
    bool all = true;
    for (const std::string& path : paths) {
      if (!take_path(path, false, wanted, files)) all = false;
    }
    return all;
  }
  // The color directory of KR_DATA.DAT, found as kr_tints finds it.
  char directory[kPathSize];
  switch (look_up_color_directory(directory)) {
    case Lookup::kNoDataFile:
      print_kr_tints_text_to_error(texts::error_of(kNoDataFile).message);
      return false;
    case Lookup::kNoKeyLine:
      print_kr_tints_text_to_error(texts::error_of(kNoKeyLine).message);
      return false;
    case Lookup::kFound:
      break;
  }
  return take_path(directory, true, wanted, files);
}

bool find_collection_file(const std::string& path, Wanted wanted, CollectionFile* file) {
  std::vector<CollectionFile> found;
  const hosted::HostPath host = hosted::find_host_path(path);
  struct stat info;
  if (stat(host.path.c_str(), &info) == 0 && host.found && S_ISDIR(info.st_mode)) {
    print_error(host.path + ": a directory, not a collection file");
    return false;
  }
  if (!take_path(path, false, wanted, &found)) return false;
  *file = found.front();
  return true;
}

bool read_collection_file(const CollectionFile& file, std::string* bytes) {
  const hosted::InsideDirectory inside(home_directory(), file.directory);
  if (!inside.entered() || hosted::read_file_bytes(path_here(file.name).c_str(), bytes) != platform::kOpened) {
    print_error(file.shown + ": cannot be read");
    return false;
  }
  return true;
}

}  // namespace kr_col
