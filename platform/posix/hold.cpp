// Locked files, the sweep for debris, and the hold of a color directory
// while filing: a file in it that its holder creates (or finds) and locks
// while the run lasts, and removes before it lets go. Its permission bits
// give write access to the classes of users who may write the directory's
// files and read access to nobody; only a descriptor open for writing can
// be had, so a user who may only read the directory cannot hold it. A hold
// file that nobody has locked (its run was killed) is taken over by the
// next filing, or swept away as debris by any run that writes.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/links.h"
#include "platform/posix/locked_files.h"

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
  return fstat(fd, &mine) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(mine, named);
}

int create_locked(int dir_fd, const char* name, mode_t mode) {
  const int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (lock(fd, LOCK_EX) != 0 || !still_named(fd, dir_fd, name)) {
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

void remove_if_unlocked(int dir_fd, const char* name, int flags) {
  // A look costs less than an open that fails, and most names are not there.
  struct stat there;
  if (fstatat(dir_fd, name, &there, AT_SYMLINK_NOFOLLOW) != 0) return;
  const int fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lock(fd, LOCK_EX | LOCK_NB) == 0 &&
      still_named(fd, dir_fd, name)) {
    unlinkat(dir_fd, name, 0);
  }
  ::close(fd);
}

}  // namespace posix

namespace {

constexpr long kHoldStepNanoseconds = 10 * 1000 * 1000;

// Write access for the owner (the run that makes it) and for the group and
// the others where they may make files in the directory; no read access.
mode_t hold_mode(const platform::Directory& directory) {
  mode_t mode = S_IWUSR;
  if ((directory.mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP)) mode |= S_IWGRP;
  if ((directory.mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH)) mode |= S_IWOTH;
  return mode;
}

// Opens the hold file, made with exactly its bits where it is missing.
int open_hold(const platform::Directory& directory) {
  const mode_t mode = hold_mode(directory);
  const mode_t mask = umask(0);
  const int fd = openat(directory.handle, posix::kHoldName,
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  umask(mask);
  if (fd < 0) return -1;
  // The hold's owner and group are the directory's where the maker may
  // give them (the superuser both, a member of the group the group), so
  // that its classes are the directory's.
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_uid == geteuid()) {
    const uid_t owner = geteuid() == 0 ? directory.owner : static_cast<uid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) && owner != info.st_uid) ||
        info.st_gid != directory.group) {
      if (fchown(fd, owner, directory.group) != 0) fchown(fd, owner, static_cast<gid_t>(-1));
    }
  }
  return fd;
}

// The hold file leaves with the run: removed while still locked. Called at
// exit with the Directory, which outlives the run's last call.
void let_go(int, void* held) {
  auto* directory = static_cast<platform::Directory*>(held);
  const int fd = directory->hold;
  if (fd < 0) return;
  if (posix::still_named(fd, directory->handle, posix::kHoldName)) {
    unlinkat(directory->handle, posix::kHoldName, 0);
  }
  ::close(fd);
  directory->hold = -1;
}

}  // namespace

namespace posix {

void release_hold(platform::Directory* directory) {
  let_go(0, directory);
}

}  // namespace posix

namespace backend {

void clear_debris(const platform::Directory& directory) {
  if (directory.handle < 0) return;
  // A look for each name: most are not there, and a look costs less than a
  // read of a big directory.
  for (int number = 0; number < kTempNames; ++number) {
    char name[platform::kNameSize];
    temp_name(number, name);
    posix::remove_if_unlocked(directory.handle, name, O_RDONLY);
  }
  // This run's own hold stays.
  if (directory.hold < 0) posix::remove_if_unlocked(directory.handle, posix::kHoldName, O_WRONLY);
}

}  // namespace backend

namespace platform {

bool hold_directory(Directory* directory, int tries) {
  if (directory->handle < 0) return true;  // the mode's own steps report a missing directory
  if (directory->hold >= 0) return true;
  int fd = -1;
  for (int waits = 0;;) {
    if (fd < 0) fd = open_hold(*directory);
    // A run that cannot open the hold (it may not write there) works on
    // alone; its own writes then fail as they would.
    if (fd < 0) return true;
    if (posix::lock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (posix::still_named(fd, directory->handle, posix::kHoldName)) break;
      // Its holder removed it as it let go: the next one is made afresh.
      ::close(fd);
      fd = -1;
      if (waits++ >= tries) return false;
      continue;
    }
    if (errno != EWOULDBLOCK || waits++ >= tries) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      return !busy;
    }
    // Counted steps rather than a clock: a frozen or stepped clock cannot
    // make the wait endless.
    struct timespec step = {0, kHoldStepNanoseconds};
    nanosleep(&step, nullptr);
  }
  directory->hold = fd;
  on_exit(let_go, directory);
  return true;
}

}  // namespace platform
