// Names pinned relative to their directory, and links followed by hand:
// the link is pinned, its owner checked against the file it leads to, and
// that file opened relative to its own directory without following
// another link, so that swapping names between the steps changes nothing.
#include "platform/posix/links.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace posix {
namespace {

constexpr int kMostLinks = 8;  // a chain of links longer than this leads nowhere

int close_keeping_errno(int fd) {
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  errno = saved;
  return -1;
}

// Copies `name` to the pin; false when it does not fit a path.
bool set_name(Pin* pin, const char* name) {
  const size_t length = strnlen(name, sizeof pin->name);
  if (length == sizeof pin->name) return false;
  memcpy(pin->name, name, length + 1);
  return true;
}

// Where a link leads: its text, read from the link that was pinned
// (`link_fd`, O_PATH), into `text`; false when unreadable.
bool link_text(int link_fd, char (&text)[kPathBytes], size_t* length) {
  const ssize_t read = readlinkat(link_fd, "", text, sizeof text);
  if (read <= 0 || static_cast<size_t>(read) >= sizeof text) return false;
  text[read] = '\0';
  *length = static_cast<size_t>(read);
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
    char text[kPathBytes];
    size_t length = 0;
    const bool readable = link_text(current, text, &length);
    if (current != link_fd) ::close(current);
    current = -1;
    if (!readable || text[length - 1] == '/') break;
    char* slash = strrchr(text, '/');
    const char* base = slash == nullptr ? text : slash + 1;
    if (strcmp(base, ".") == 0 || strcmp(base, "..") == 0) break;
    int directory = from;
    bool owns_directory = false;
    if (slash != nullptr) {
      const char* part = "/";
      if (slash != text) {
        *slash = '\0';  // the text before the base
        part = text;
      }
      directory = openat(from, part, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directory < 0) {
        pin->error = errno;
        break;
      }
      owns_directory = true;
    }
    if (owns_from) ::close(from);
    from = directory;
    owns_from = owns_directory;
    const int entry = openat(from, base, O_PATH | O_NOFOLLOW | O_CLOEXEC);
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
      set_name(pin, base);  // shorter than the link's text
      pin->file = info;
      return;
    }
    break;
  }
  if (current >= 0 && current != link_fd) ::close(current);
  if (owns_from) ::close(from);
}

}  // namespace

void clear_pin(Pin* pin) {
  pin->kind = Kind::kUnknown;
  pin->error = 0;
  pin->dir_fd = -1;
  pin->owns_dir_fd = false;
  pin->name[0] = '\0';
  pin->file = {};
}

void release_pin(Pin* pin) {
  if (pin->owns_dir_fd) close_keeping_errno(pin->dir_fd);
  clear_pin(pin);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void pin_entry(int dir_fd, const char* name, Pin* pin) {
  clear_pin(pin);
  if (!set_name(pin, name)) {
    // No call takes a name this long.
    pin->error = errno = ENAMETOOLONG;
    return;
  }
  const int fd = openat(dir_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    pin->error = errno;
    pin->kind = (errno == ENOENT || errno == ENOTDIR) ? Kind::kMissing : Kind::kUnknown;
    pin->name[0] = '\0';
    close_keeping_errno(fd);
    return;
  }
  if (S_ISREG(info.st_mode)) {
    pin->kind = Kind::kFile;
    pin->dir_fd = dir_fd;
    pin->file = info;
  } else {
    pin->name[0] = '\0';
    if (S_ISLNK(info.st_mode)) {
      follow(dir_fd, fd, info, pin);
    } else {
      pin->kind = Kind::kRefused;
    }
  }
  ::close(fd);
}

int open_pinned(const Pin& pin, int flags) {
  if (pin.kind != Kind::kFile && pin.kind != Kind::kLinked) {
    errno = pin.kind == Kind::kMissing ? ENOENT : (pin.error != 0 ? pin.error : ELOOP);
    return -1;
  }
  // Non-blocking, so that a FIFO put in the file's place cannot hold the run.
  const int fd = openat(pin.dir_fd, pin.name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !same_file(info, pin.file)) {
    close_keeping_errno(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int open_entry(int dir_fd, const char* name, int flags) {
  // A regular file (or anything but a link) opens as it is; the caller
  // decides on what it opened.
  const int fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 || errno != ELOOP) return fd;
  Pin pin;
  pin_entry(dir_fd, name, &pin);
  int opened = -1;
  if (pin.kind != Kind::kLinked) {
    // A link that leads nowhere reads as a missing file.
    const bool dangling = pin.kind == Kind::kRefused && pin.error == ENOENT;
    errno = pin.kind == Kind::kMissing || dangling ? ENOENT : ELOOP;
  } else {
    opened = open_pinned(pin, flags);
  }
  release_pin(&pin);
  return opened;
}

}  // namespace posix
