// Held files: made, locked, and removed when no live run holds them.
#include "platform/posix/held_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/links.h"

namespace posix {

int lock(int fd, int how) {
  int result;
  do {
    result = flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool still_named(int fd, int dir_fd, const char* name) {
  struct stat mine, named;
  return fstat(fd, &mine) == 0 &&
         fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(mine, named);
}

int create_held(int dir_fd, const char* name, mode_t mode) {
  const int fd =
      openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (lock(fd, LOCK_EX) != 0 || !still_named(fd, dir_fd, name)) {
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

void remove_if_unheld(int dir_fd, const char* name, int flags) {
  // A look costs less than an open that fails, and most names are not there.
  struct stat there;
  if (fstatat(dir_fd, name, &there, AT_SYMLINK_NOFOLLOW) != 0) return;
  const int fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lock(fd, LOCK_EX | LOCK_NB) == 0 &&
      still_named(fd, dir_fd, name)) {
    unlinkat(dir_fd, name, 0);
  }
  ::close(fd);
}

}  // namespace posix
