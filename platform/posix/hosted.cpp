// The hosted programs' view of a POSIX host: Shift-JIS text for terminals
// and documents, host paths found case-blind. The std-based API of
// platform/hosted.h over the bounded functions of the POSIX backend; the
// program kr_tints does not link it.
#include "platform/hosted.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/backend.h"
#include "platform/posix/directory.h"
#include "platform/posix/links.h"
#include "platform/posix/locked_files.h"
#include "platform/posix/terminal_text.h"
#include "platform/posix/wildcard.h"

namespace hosted {
namespace {

// The converter from CP932 to `codeset`, opened once per process and kept
// to its end: the table is never destroyed, so its converters stay in reach
// of the process and are not lost at exit.
iconv_t converter_to(const std::string& codeset) {
  static auto* const opened = new std::map<std::string, iconv_t>;
  const auto found = opened->find(codeset);
  if (found != opened->end()) return found->second;
  const iconv_t made = iconv_open(codeset.c_str(), "CP932");
  (*opened)[codeset] = made;
  return made;
}

// The terminal text of the bounded functions, appended to a string.
void append_to_string(void* context, const char* bytes, size_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
}

posix::TerminalCodeset codeset_of(Codeset::Kind kind) {
  switch (kind) {
    case Codeset::kUtf8:
      return posix::TerminalCodeset::kUtf8;
    case Codeset::kEucJp:
      return posix::TerminalCodeset::kEucJp;
    case Codeset::kShiftJis:
      return posix::TerminalCodeset::kShiftJis;
    case Codeset::kOther:
      break;
  }
  return posix::TerminalCodeset::kOther;
}

}  // namespace

Codeset codeset_named(const char* locale_codeset) {
  const posix::TerminalCodeset codeset = posix::terminal_codeset(locale_codeset);
  const std::string name = posix::conversion_codeset(codeset, locale_codeset);
  switch (codeset) {
    case posix::TerminalCodeset::kUtf8:
      return {Codeset::kUtf8, name};
    case posix::TerminalCodeset::kEucJp:
      return {Codeset::kEucJp, name};
    case posix::TerminalCodeset::kShiftJis:
      return {Codeset::kShiftJis, name};
    case posix::TerminalCodeset::kOther:
      break;
  }
  return {Codeset::kOther, name};
}

Codeset locale_codeset() {
  setlocale(LC_CTYPE, "");
  return codeset_named(nl_langinfo(CODESET));
}

bool is_terminal(int fd) {
  return isatty(fd) != 0;
}

std::string terminal_text(std::string_view shift_jis, const Codeset& codeset, Origin origin) {
  const posix::TerminalCodeset kind = codeset_of(codeset.kind);
  const iconv_t to = kind == posix::TerminalCodeset::kShiftJis ? posix::no_converter()
                                                                : converter_to(codeset.name);
  std::string shown;
  shown.reserve(shift_jis.size());
  char bytes[1024];
  posix::ShownText out{bytes, sizeof bytes, 0, append_to_string, &shown};
  posix::show_on_terminal(shift_jis.data(), shift_jis.size(), kind, to,
                          origin == Origin::kFile ? posix::TextOrigin::kFile
                                                  : posix::TextOrigin::kProgram,
                          &out);
  posix::flush_shown(&out);
  return shown;
}

std::string utf8_from_shift_jis(std::string_view shift_jis) {
  return terminal_text(shift_jis, codeset_named("UTF-8"), Origin::kProgram);
}

HostPath find_host_path(const std::string& path) {
  HostPath found{path, false};
  found.found = posix::resolve_in_place(found.path.data(), found.path.size());
  return found;
}

HostPath find_dos_path(const char* dos_path) {
  HostPath found{dos_path, false};
  for (char& c : found.path) {
    if (c == '\\') c = '/';
  }
  found.found = posix::resolve_in_place(found.path.data(), found.path.size());
  return found;
}

void open_host_directory(const char* host_path, platform::Directory* directory) {
  // Opened as a directory, with a final '/', as kr_tints opens its own.
  std::string path = host_path[0] == '\0' ? "." : host_path;
  if (path.back() != '/') path += '/';
  posix::open_host_directory(path.c_str(), host_path, directory);
}

void close_host_directory(platform::Directory* directory) {
  posix::release_listing(directory);
  posix::release_hold(directory);
  if (directory->handle >= 0) close(directory->handle);
  directory->handle = -1;
}

void clear_debris(const platform::Directory& directory) {
  backend::clear_debris(directory);
}

void discard_temp_file(int file) {
  // An install refused at once: the slot is free and the file gone.
  const platform::Target refused = {};
  platform::install_file(file, "", &refused);
}

bool remove_file(const platform::Directory& directory, const char* name) {
  if (backend::remove(directory, name)) return true;
  char spelling[posix::kNameBytes];
  return errno == ENOENT && posix::other_spelling(directory, name, spelling) &&
         backend::remove(directory, spelling);
}

int32_t file_size(int file) {
  const int handle = platform::handle_of(file);
  return handle < 0 ? -1 : backend::size(handle);
}

int32_t read_bytes(int file, char* bytes, int32_t count) {
  const int handle = platform::handle_of(file);
  return handle < 0 ? -1 : backend::read(handle, bytes, count);
}

HostDirectory::HostDirectory(const std::string& host_path)
    : path_(host_path), directory_(new platform::Directory) {
  open_host_directory(path_.c_str(), directory_);
}

HostDirectory::~HostDirectory() {
  const bool held = directory_->hold >= 0;
  close_host_directory(directory_);
  // A directory that was held stays in memory: the program's exit looks at
  // it once more to let go of its hold, which it finds let go already.
  if (!held) delete directory_;
}

bool matches_dos_wildcard(const char* pattern, const char* name) {
  return posix::dos_wildcard_match(pattern, name);
}

WholeFile::~WholeFile() {
  abandon();
}

Replaced WholeFile::judge(const std::string& host_directory, const std::string& name) {
  abandon();
  directory_ = std::make_unique<HostDirectory>(host_directory);
  name_ = name;
  target_ = platform::Target{};
  Replaced replaced;
  if (!directory_->opened()) {
    replaced.error = directory_->error();
    return replaced;
  }
  // The platform's own decision, kept for the replacement; the pin tells
  // where a link leads.
  const platform::Directory& directory = directory_->get();
  const bool writable = platform::can_replace(directory, name.c_str(), &target_);
  posix::Pin pin;
  posix::pin_entry(directory.handle, target_.exists && !target_.linked ? target_.name : name.c_str(),
                   &pin);
  if (!target_.exists && writable) {
    replaced.standing = Standing::kNothing;
  } else if (target_.exists && (pin.kind == posix::Kind::kFile || pin.kind == posix::Kind::kLinked)) {
    replaced.standing = !writable      ? Standing::kReadOnly
                        : target_.linked ? Standing::kLinked
                                         : Standing::kFile;
    replaced.name = pin.name;
    replaced.device = target_.device;
    replaced.inode = target_.inode;
  } else if (pin.kind == posix::Kind::kUnknown) {
    replaced.error = pin.error;
  } else {
    replaced.standing = Standing::kNotAFile;
  }
  posix::release_pin(&pin);
  return replaced;
}

int WholeFile::create() {
  if (fd_ >= 0 || directory_ == nullptr) {
    errno = EBADF;
    return -1;
  }
  const platform::Directory& directory = directory_->get();
  backend::clear_debris(directory);
  int error = EEXIST;
  for (int number = 0; number < backend::kTempNames; ++number) {
    char name[platform::kNameSize];
    backend::temp_name(number, name);
    platform::OpenStatus status = platform::kRefused;
    fd_ = backend::create(directory, name, &target_, &status);
    if (fd_ >= 0) {
      temporary_ = name;
      return fd_;
    }
    error = errno != 0 ? errno : EACCES;
    if (status != platform::kExists) break;
  }
  errno = error;
  return -1;
}

bool WholeFile::install() {
  if (fd_ < 0 || directory_ == nullptr) {
    errno = EBADF;
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  errno = 0;
  const platform::InstallStatus status =
      backend::install(fd, directory_->get(), temporary_.c_str(), name_.c_str(), &target_);
  if (status == platform::kInstalled) {
    temporary_.clear();
    return true;
  }
  const int error = errno != 0 ? errno : EIO;
  abandon();
  errno = error;
  return false;
}

void WholeFile::abandon() {
  // Removed while still locked, so that no sweep of another run takes it.
  if (!temporary_.empty() && directory_ != nullptr) {
    backend::remove(directory_->get(), temporary_.c_str());
  }
  temporary_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool is_work_file_name(const std::string& name) {
  for (int number = 0; number < backend::kTempNames; ++number) {
    char temp[platform::kNameSize];
    backend::temp_name(number, temp);
    if (name == temp) return true;
  }
  return name == posix::kHoldName;
}


}  // namespace hosted
