// Holding a color directory while filing.
#include "platform/posix/hold.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/held_files.h"
#include "platform/posix/links.h"

namespace {

constexpr long kHoldStepNanoseconds = 10 * 1000 * 1000;

int held_fd = -1;      // the hold file this run holds
int held_dir_fd = -1;  // in this directory

// Write access for the owner (the run that makes it) and for the group and
// the others where they may make files in the directory; no read access.
mode_t hold_mode(const struct stat& directory) {
  mode_t mode = S_IWUSR;
  if ((directory.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP)) mode |= S_IWGRP;
  if ((directory.st_mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH)) mode |= S_IWOTH;
  return mode;
}

// Opens the hold file, made with exactly its bits where it is missing.
int open_hold(const posix::Folder& folder) {
  const mode_t mode = hold_mode(folder.info);
  const mode_t mask = umask(0);
  const int fd = openat(folder.fd, posix::kHoldName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        mode);
  umask(mask);
  if (fd < 0) return -1;
  // The hold's owner and group are the directory's where the maker may
  // give them (the superuser both, a member of the group the group), so
  // that its classes are the directory's.
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_uid == geteuid()) {
    const uid_t owner = geteuid() == 0 ? folder.info.st_uid : static_cast<uid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) && owner != info.st_uid) ||
        info.st_gid != folder.info.st_gid) {
      // Best effort: where neither is given, the hold keeps the maker's.
      const bool given = fchown(fd, owner, folder.info.st_gid) == 0 ||
                         fchown(fd, owner, static_cast<gid_t>(-1)) == 0;
      static_cast<void>(given);
    }
  }
  return fd;
}

// The hold file leaves with the run: removed while still held.
void let_go() {
  if (held_fd < 0) return;
  if (posix::still_named(held_fd, held_dir_fd, posix::kHoldName)) {
    unlinkat(held_dir_fd, posix::kHoldName, 0);
  }
  ::close(held_fd);
  held_fd = -1;
}

}  // namespace

namespace posix {

void remove_unheld_hold(const Folder& folder) {
  if (held_fd >= 0 && held_dir_fd == folder.fd) return;  // this run's own
  remove_if_unheld(folder.fd, kHoldName, O_WRONLY);
}

}  // namespace posix

namespace platform {

bool hold_directory(const char* directory, int tries) {
  const posix::Folder& folder = posix::folder(directory);
  if (!folder.found) return true;  // the mode's own steps report a missing directory
  if (held_fd >= 0) return held_dir_fd == folder.fd;
  int fd = -1;
  for (int waits = 0;;) {
    if (fd < 0) fd = open_hold(folder);
    // A run that cannot open the hold (it may not write there) works on
    // alone; its own writes then fail as they would.
    if (fd < 0) return true;
    if (posix::lock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (posix::still_named(fd, folder.fd, posix::kHoldName)) break;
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
  held_fd = fd;
  held_dir_fd = folder.fd;
  static bool registered = false;
  if (!registered) registered = atexit(let_go) == 0;
  return true;
}

}  // namespace platform
