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
#include "platform/platform.h"
#include "platform/posix/folder.h"
#include "platform/posix/held_files.h"
#include "platform/posix/host_path.h"
#include "platform/posix/replacement.h"
#include "platform/posix/run_state.h"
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

std::string utf8_from_shift_jis(const char* text, size_t length, const char* unconvertible) {
  std::string converted;
  const iconv_t to_utf8 = converter_to("UTF-8");
  if (to_utf8 == posix::no_converter()) {
    for (size_t i = 0; i < length; ++i) {
      const bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
      if (ascii || unconvertible == nullptr) {
        converted += text[i];
      } else {
        converted += unconvertible;
      }
    }
    return converted;
  }
  char out[1024];
  char* in = const_cast<char*>(text);
  size_t in_left = length;
  while (in_left > 0) {
    char* out_next = out;
    size_t out_left = sizeof(out);
    size_t result = iconv(to_utf8, &in, &in_left, &out_next, &out_left);
    int error = errno;
    converted.append(out, static_cast<size_t>(out_next - out));
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      // A byte that is no character, or a lead byte cut off at the end.
      if (unconvertible == nullptr) {
        converted += *in;
      } else {
        converted += unconvertible;
      }
      ++in;
      --in_left;
      iconv(to_utf8, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return converted;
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

std::string dos_path_of_directory(const std::string& host_directory) {
  if (host_directory.find('\\') == std::string::npos) return host_directory;
  // The directory open on a descriptor that is never closed: its name under
  // /proc/self/fd holds no backslash and always means this directory.
  static std::map<std::string, std::string> opened;
  const auto found = opened.find(host_directory);
  if (found != opened.end()) return found->second;
  const int fd = open(host_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();
  const std::string alias = "/proc/self/fd/" + std::to_string(fd);
  struct stat by_alias, by_fd;
  if (stat(alias.c_str(), &by_alias) != 0 || fstat(fd, &by_fd) != 0 ||
      by_alias.st_ino != by_fd.st_ino || by_alias.st_dev != by_fd.st_dev) {
    const int error = errno != 0 ? errno : ENOENT;
    close(fd);
    errno = error;
    return std::string();
  }
  opened[host_directory] = alias;
  return alias;
}

bool matches_dos_wildcard(const char* pattern, const char* name) {
  return posix::dos_wildcard_match(pattern, name);
}

Replaced WholeFile::judge(const std::string& dos_directory, const std::string& name) {
  abandon();
  directory_ = dos_directory;
  if (!directory_.empty() && directory_.back() != '\\' && directory_.back() != '/') {
    directory_ += '\\';
  }
  path_ = directory_ + name;
  Replaced replaced;
  posix::Leaf leaf;
  const posix::Folder& folder = posix::folder_of(path_.c_str(), &leaf);
  if (!folder.found) {
    replaced.error = folder.error;
    return replaced;
  }
  // The platform's own decision, kept for the replacement; the pin tells
  // what it was made on.
  const bool writable = platform::can_replace(path_.c_str());
  const posix::Pin& pin = posix::pinned(path_.c_str());
  if (pin.kind == posix::Kind::kMissing) {
    replaced.standing = Standing::kNothing;
  } else if (pin.kind == posix::Kind::kFile || pin.kind == posix::Kind::kLinked) {
    replaced.standing = !writable                         ? Standing::kReadOnly
                        : pin.kind == posix::Kind::kFile ? Standing::kFile
                                                         : Standing::kLinked;
    replaced.name = pin.name;
    replaced.device = static_cast<unsigned long long>(pin.file.st_dev);
    replaced.inode = static_cast<unsigned long long>(pin.file.st_ino);
  } else if (pin.kind == posix::Kind::kUnknown) {
    replaced.error = pin.error;
  } else {
    replaced.standing = Standing::kNotAFile;
  }
  return replaced;
}

int WholeFile::create() {
  abandon();
  platform::remove_stale_temp_files(directory_.c_str());
  int error = EEXIST;
  for (int number = 0; number < platform::kTempNames; ++number) {
    char name[platform::kNameSize];
    platform::temp_name(number, name);
    temporary_ = directory_ + name;
    platform::OpenStatus status = platform::kRefused;
    fd_ = backend::create(temporary_.c_str(), path_.c_str(), &status);
    if (fd_ >= 0) return fd_;
    error = errno != 0 ? errno : EACCES;
    if (status != platform::kExists) break;
  }
  temporary_.clear();
  errno = error;
  return -1;
}

bool WholeFile::install() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  errno = 0;
  const platform::InstallStatus status =
      backend::install(fd, temporary_.c_str(), path_.c_str(), true);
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
  // Removed while still held, so that no sweep of another run takes it.
  if (!temporary_.empty()) {
    platform::remove_file(temporary_.c_str());
    temporary_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool is_work_file_name(const std::string& name) {
  return platform::temp_name_number(name.c_str()) >= 0 || name == posix::kHoldName;
}

void forget_directories() {
  // The hold names its directory by a descriptor that is about to close.
  posix::let_go_of_hold();
  posix::forget_run_state();
}

}  // namespace hosted
