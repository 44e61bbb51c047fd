// Names pinned relative to their directory, and links followed by hand:
// each link of a chain is pinned (O_PATH, not followed), its text read from
// that descriptor, what the text names pinned the same way component by
// component, and the link judged against it, so that swapping names between
// the steps changes nothing.
#include "platform/posix/links.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace posix {
namespace {

constexpr int kMostLinks = 8;  // a chain of more links than this leads nowhere

int close_keeping_errno(int fd) {
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  errno = saved;
  return -1;
}

// Copies `name` to `to`; false when it does not fit a path.
bool copy_name(char (&to)[kPathBytes], const char* name) {
  const size_t length = strnlen(name, sizeof to);
  if (length == sizeof to) return false;
  memcpy(to, name, length + 1);
  return true;
}

// A link's owner may lend it what it leads to: the runner, or the owner of
// that entry (a link, a directory or a file). Across a chain, then, a link
// of another user is followed only to entries of her own.
bool may_follow(const struct stat& link, const struct stat& next) {
  return link.st_uid == geteuid() || link.st_uid == next.st_uid;
}

// An entry pinned without following it: its O_PATH descriptor, its status,
// and the directory that holds it with its name there (none for an entry
// named "." or ".."). The directory is borrowed or, with owns_dir, the
// entry's to close.
struct Found {
  int fd;
  int dir_fd;
  bool owns_dir;
  struct stat info;
  char name[kPathBytes];
};

void clear_found(Found* found) {
  found->fd = -1;
  found->dir_fd = -1;
  found->owns_dir = false;
  found->info = {};
  found->name[0] = '\0';
}

void release_found(Found* found) {
  close_keeping_errno(found->fd);
  if (found->owns_dir) close_keeping_errno(found->dir_fd);
  clear_found(found);
}

// Counts the links a walk has followed.
struct Walk {
  int hops;
};

bool follow_links(Found* found, Walk* walk);

// Pins the entry `name` of `dir_fd` (borrowed: the entry does not own it).
bool pin_found(int dir_fd, const char* name, Found* found) {
  clear_found(found);
  if (!copy_name(found->name, name)) {
    errno = ENAMETOOLONG;
    return false;
  }
  found->fd = openat(dir_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (found->fd < 0 || fstat(found->fd, &found->info) != 0) {
    release_found(found);
    return false;
  }
  found->dir_fd = dir_fd;
  return true;
}

// The directory `name` of `dir_fd`, a link to one followed by the rule: an
// O_PATH descriptor of it, or -1.
int enter(int dir_fd, const char* name, Walk* walk) {
  Found found;
  if (!pin_found(dir_fd, name, &found)) return -1;
  if (S_ISLNK(found.info.st_mode) && !follow_links(&found, walk)) return -1;
  if (!S_ISDIR(found.info.st_mode)) {
    release_found(&found);
    errno = ENOTDIR;
    return -1;
  }
  const int fd = found.fd;
  found.fd = -1;
  release_found(&found);
  return fd;
}

// Pins what the link text `text` (changed in place) names from the
// directory `from` (borrowed), without following a link at its end.
bool locate(int from, char* text, Walk* walk, Found* found) {
  clear_found(found);
  int dir = from;
  bool owns = false;
  char* part = text;
  if (*part == '/') {
    dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    owns = true;
    while (*part == '/') ++part;
  }
  bool ends_in_slash = false;
  for (char* slash; (slash = strchr(part, '/')) != nullptr;) {
    *slash = '\0';
    char* next = slash + 1;
    while (*next == '/') ++next;
    if (*next == '\0') {
      ends_in_slash = true;  // what `part` names must be a directory
      break;
    }
    if (*part != '\0' && strcmp(part, ".") != 0) {
      const int sub = enter(dir, part, walk);
      if (owns) close_keeping_errno(dir);
      if (sub < 0) return false;
      dir = sub;
      owns = true;
    }
    part = next;
  }
  if (*part == '\0' || strcmp(part, ".") == 0 || strcmp(part, "..") == 0 || ends_in_slash) {
    // A directory itself: pinned without a name to open it by.
    found->fd = *part == '\0' ? openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                              : enter(dir, part, walk);
    if (owns) close_keeping_errno(dir);
    if (found->fd < 0 || fstat(found->fd, &found->info) != 0) {
      release_found(found);
      return false;
    }
    return true;
  }
  if (!pin_found(dir, part, found)) {
    if (owns) close_keeping_errno(dir);
    return false;
  }
  found->owns_dir = owns;
  return true;
}

// Follows the link pinned as *found, link by link, each judged against what
// it leads to, to the first entry that is no link; *found then pins that.
// False (*found released, errno set: ELOOP for a link the run may not follow
// or a chain too long) when it leads nowhere the run may go.
bool follow_links(Found* found, Walk* walk) {
  while (S_ISLNK(found->info.st_mode)) {
    if (++walk->hops > kMostLinks) {
      release_found(found);
      errno = ELOOP;
      return false;
    }
    char text[kPathBytes];
    const ssize_t length = readlinkat(found->fd, "", text, sizeof text);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof text) {
      release_found(found);
      errno = length == 0 ? ENOENT : (length > 0 ? ENAMETOOLONG : errno);
      return false;
    }
    text[length] = '\0';
    Found next;
    if (!locate(found->dir_fd, text, walk, &next)) {
      release_found(found);
      return false;
    }
    const bool allowed = may_follow(found->info, next.info);
    if (next.dir_fd == found->dir_fd && found->owns_dir) {
      // The next entry lies in the same directory: it keeps it open.
      next.owns_dir = true;
      found->owns_dir = false;
    }
    release_found(found);
    if (!allowed) {
      release_found(&next);
      errno = ELOOP;
      return false;
    }
    *found = next;
  }
  return true;
}

// Hands the directory that *found's entry is in over to the pin: where the
// walk opened it, as one that may be read and synced where it can be had.
void take_directory(Found* found, Pin* pin) {
  pin->dir_fd = found->dir_fd;
  pin->owns_dir_fd = found->owns_dir;
  if (!found->owns_dir) return;
  const int readable = openat(found->dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable >= 0) {
    ::close(found->dir_fd);
    pin->dir_fd = readable;
  }
  found->owns_dir = false;
  found->dir_fd = -1;
}

}  // namespace

bool may_use_links_of(int dir_fd, const struct stat& file) {
  if (!S_ISREG(file.st_mode) || file.st_nlink <= 1) return true;
  struct stat directory;
  return fstat(dir_fd, &directory) == 0 && directory.st_uid == file.st_uid &&
         (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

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
  Found found;
  if (!pin_found(dir_fd, name, &found)) {
    pin->error = errno;
    pin->kind = (errno == ENOENT || errno == ENOTDIR) ? Kind::kMissing : Kind::kUnknown;
    return;
  }
  const bool link = S_ISLNK(found.info.st_mode);
  pin->kind = Kind::kRefused;
  Walk walk{0};
  if (link && !follow_links(&found, &walk)) {
    // errno: ENOENT for a link that leads nowhere.
    pin->error = errno;
    return;
  }
  if (S_ISREG(found.info.st_mode) && may_use_links_of(found.dir_fd, found.info)) {
    pin->kind = link ? Kind::kLinked : Kind::kFile;
    pin->file = found.info;
    memcpy(pin->name, found.name, sizeof pin->name);
    take_directory(&found, pin);
  } else {
    pin->error = S_ISREG(found.info.st_mode) ? EPERM : 0;
  }
  release_found(&found);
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
  if (!may_use_links_of(pin.dir_fd, info)) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

int open_entry(int dir_fd, const char* name, int flags) {
  // A regular file (or anything but a link) opens as it is; the caller
  // decides on what it opened, but for a file's other links, decided here.
  const int fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat info;
    if (fstat(fd, &info) != 0) return close_keeping_errno(fd);
    if (!may_use_links_of(dir_fd, info)) {
      ::close(fd);
      errno = EPERM;
      return -1;
    }
    return fd;
  }
  if (errno != ELOOP) return -1;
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
