// Held files and the sweep for debris.
#include "platform/posix/held_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/folder.h"
#include "platform/posix/hold.h"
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

namespace {

// Below about this many entries, one read of a directory costs less than
// looking for each temporary name in it.
constexpr off_t kReadBelowBytes = 16384;

void sweep(const posix::Folder& folder, int number) {
  char name[platform::kNameSize];
  platform::temp_name(number, name);
  posix::remove_if_unheld(folder.fd, name, O_RDONLY);
}

}  // namespace

namespace platform {

// The temporaries come from a read of the directory: this run's listing of
// it when it has one, else a read made for them, unless the directory is so
// big that a look for each of the hundred names is cheaper.
void remove_stale_temp_files(const char* directory) {
  const posix::Folder& folder = posix::folder(directory);
  if (!folder.found) return;
  bool taken[kTempNames] = {};
  bool hold_taken = false;
  if (posix::listed_temporaries(folder, taken, &hold_taken) ||
      (folder.info.st_size < kReadBelowBytes &&
       posix::read_temporaries(folder, taken, &hold_taken))) {
    for (int number = 0; number < kTempNames; ++number) {
      if (taken[number]) sweep(folder, number);
    }
  } else {
    for (int number = 0; number < kTempNames; ++number) sweep(folder, number);
    hold_taken = true;
  }
  if (hold_taken) posix::remove_unheld_hold(folder);
}

}  // namespace platform
