// Names pinned relative to their directory, and links followed by hand:
// the link is pinned, its owner checked against the file it leads to, and
// that file opened relative to its own directory without following
// another link, so that swapping names between the steps changes nothing.
#include "platform/posix/links.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <utility>

namespace posix {
namespace {

constexpr int kMostLinks = 8;  // a chain of links longer than this leads nowhere

int close_keeping_errno(int fd) {
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  errno = saved;
  return -1;
}

// Where `name` of `dir_fd` leads when it is a link: its text, read from
// the link that was pinned (`link_fd`, O_PATH); false when unreadable.
bool link_text(int link_fd, std::string* text) {
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(link_fd, "", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
  text->assign(buffer, static_cast<size_t>(length));
  return true;
}

// A link's owner may lend it what it leads to: the runner, or the file's
// own owner.
bool may_follow(const struct stat& link, const struct stat& file) {
  return link.st_uid == geteuid() || link.st_uid == file.st_uid;
}

// Follows the link pinned as `link_fd` (whose status is `link`) in
// `dir_fd`, link by link, to the regular file at its end.
void follow(int dir_fd, int link_fd, const struct stat& link, Pin* pin) {
  pin->kind = Kind::kRefused;
  pin->error = 0;
  int from = dir_fd;  // the directory the current link's text starts in
  bool owns_from = false;
  int current = link_fd;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string text;
    const bool readable = link_text(current, &text);
    if (current != link_fd) ::close(current);
    current = -1;
    if (!readable || text.back() == '/') break;
    const size_t slash = text.rfind('/');
    const std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    if (base == "." || base == "..") break;
    int directory = from;
    bool owns_directory = false;
    if (slash != std::string::npos) {
      const std::string part = slash == 0 ? std::string("/") : text.substr(0, slash);
      directory = openat(from, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directory < 0) {
        pin->error = errno;
        break;
      }
      owns_directory = true;
    }
    if (owns_from) ::close(from);
    from = directory;
    owns_from = owns_directory;
    const int entry = openat(from, base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (entry < 0 || fstat(entry, &info) != 0) {
      pin->error = errno;
      close_keeping_errno(entry);
      break;
    }
    if (S_ISLNK(info.st_mode)) {
      current = entry;
      continue;
    }
    ::close(entry);
    if (S_ISREG(info.st_mode) && may_follow(link, info)) {
      pin->kind = Kind::kLinked;
      pin->dir_fd = from;
      pin->owns_dir_fd = owns_from;
      pin->name = base;
      pin->file = info;
      return;
    }
    break;
  }
  if (current >= 0 && current != link_fd) ::close(current);
  if (owns_from) ::close(from);
}

}  // namespace

Pin::Pin(Pin&& other) noexcept { *this = std::move(other); }

Pin& Pin::operator=(Pin&& other) noexcept {
  if (this != &other) {
    if (owns_dir_fd) ::close(dir_fd);
    kind = other.kind;
    error = other.error;
    dir_fd = other.dir_fd;
    owns_dir_fd = other.owns_dir_fd;
    name = std::move(other.name);
    file = other.file;
    other.owns_dir_fd = false;
    other.dir_fd = -1;
  }
  return *this;
}

Pin::~Pin() {
  if (owns_dir_fd) ::close(dir_fd);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Pin pin_entry(int dir_fd, const std::string& name) {
  Pin pin;
  const int fd = openat(dir_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    pin.error = errno;
    pin.kind = (errno == ENOENT || errno == ENOTDIR) ? Kind::kMissing : Kind::kUnknown;
    close_keeping_errno(fd);
    return pin;
  }
  if (S_ISREG(info.st_mode)) {
    pin.kind = Kind::kFile;
    pin.dir_fd = dir_fd;
    pin.name = name;
    pin.file = info;
  } else if (S_ISLNK(info.st_mode)) {
    follow(dir_fd, fd, info, &pin);
  } else {
    pin.kind = Kind::kRefused;
  }
  ::close(fd);
  return pin;
}

int open_pinned(const Pin& pin, int flags) {
  if (pin.kind != Kind::kFile && pin.kind != Kind::kLinked) {
    errno = pin.kind == Kind::kMissing ? ENOENT : (pin.error != 0 ? pin.error : ELOOP);
    return -1;
  }
  // Non-blocking, so that a FIFO put in the file's place cannot hold the run.
  const int fd = openat(pin.dir_fd, pin.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !same_file(info, pin.file)) {
    close_keeping_errno(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int open_entry(int dir_fd, const std::string& name, int flags) {
  // A regular file (or anything but a link) opens as it is; the caller
  // decides on what it opened.
  const int fd = openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 || errno != ELOOP) return fd;
  const Pin pin = pin_entry(dir_fd, name);
  if (pin.kind != Kind::kLinked) {
    // A link that leads nowhere reads as a missing file.
    const bool dangling = pin.kind == Kind::kRefused && pin.error == ENOENT;
    errno = pin.kind == Kind::kMissing || dangling ? ENOENT : ELOOP;
    return -1;
  }
  return open_pinned(pin, flags);
}

}  // namespace posix
