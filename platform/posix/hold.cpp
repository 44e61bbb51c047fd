// Locked files, the sweep for debris, and the hold of a color directory
// while filing: a file in it (kHoldName) that its holder creates (or finds)
// and locks while the run lasts, and removes before it lets go. Its
// permission bits give write access to the classes of users who may write
// the directory's files and read access to nobody; only a descriptor open
// for writing can be had, so a user who may only read the directory cannot
// hold it. A hold file that nobody has locked (its run was killed) is taken
// over by the next filing, or swept away as debris by any run that writes.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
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
// Times a run clears what stands at the hold name before it gives up:
// each clearing makes room, so only another run planting again needs more.
constexpr int kMostClearings = 8;

// Write access for the owner (the run that makes it) and for the group and
// the others where they may make files in the directory; no read access.
mode_t hold_mode(const platform::Directory& directory) {
  mode_t mode = S_IWUSR;
  if ((directory.mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP)) mode |= S_IWGRP;
  if ((directory.mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH)) mode |= S_IWOTH;
  return mode;
}

// A hold file left standing that this program could have made: a regular
// file of one link, of the runner or of the directory's owner, with the bits
// this program gives it. Anything else at the name is debris.
bool could_have_made(const struct stat& info, const platform::Directory& directory) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 &&
         (info.st_uid == geteuid() || info.st_uid == directory.owner) &&
         (info.st_mode & 07777) == hold_mode(directory);
}

// Makes the file `name` afresh (never one that stands there) with exactly
// the hold's bits. Its owner and group are the directory's where the maker
// may give them (the superuser both, a member of the group the group), so
// that its classes are the directory's.
int make_hold(const platform::Directory& directory, const char* name) {
  const mode_t mask = umask(0);
  const int fd = openat(directory.handle, name,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, hold_mode(directory));
  umask(mask);
  if (fd < 0) return -1;
  const uid_t owner = geteuid() == 0 ? directory.owner : static_cast<uid_t>(-1);
  struct stat info;
  if (fstat(fd, &info) == 0 && ((owner != static_cast<uid_t>(-1) && owner != info.st_uid) ||
                                info.st_gid != directory.group)) {
    // Best effort: where neither is given, the hold keeps the maker's.
    const bool given = fchown(fd, owner, directory.group) == 0 ||
                       fchown(fd, owner, static_cast<gid_t>(-1)) == 0;
    static_cast<void>(given);
  }
  return fd;
}

void wait_a_step() {
  // Counted steps rather than a clock: a frozen or stepped clock cannot
  // make a wait endless.
  struct timespec step = {0, kHoldStepNanoseconds};
  nanosleep(&step, nullptr);
}

// Removes what came out of the hold name when a fresh hold went in, now at
// `temp`: the debris, or a hold that another run put there meanwhile,
// which it may still be in, so only once nobody holds it (within `tries`
// waits). False when it cannot be removed: a file this run may not open
// (it cannot be told from a hold), a directory with something in it, a
// holder that does not let go.
bool clear_out(const platform::Directory& directory, const char* temp, int tries) {
  const int fd = openat(directory.handle, temp, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int refusal = errno;
    struct stat out;
    if (refusal == ENOENT || fstatat(directory.handle, temp, &out, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT;  // a sweep took it away
    }
    if (S_ISREG(out.st_mode)) return false;
    return unlinkat(directory.handle, temp, S_ISDIR(out.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
           errno == ENOENT;
  }
  struct stat out;
  bool cleared = fstat(fd, &out) == 0;
  if (cleared && S_ISREG(out.st_mode)) {
    for (int waits = 0; posix::lock(fd, LOCK_EX | LOCK_NB) != 0; wait_a_step()) {
      if (errno != EWOULDBLOCK || waits++ >= tries) {
        cleared = false;
        break;
      }
    }
  }
  if (cleared && posix::still_named(fd, directory.handle, temp)) {
    cleared = unlinkat(directory.handle, temp, 0) == 0 || errno == ENOENT;
  }
  ::close(fd);
  return cleared;
}

// Takes away the debris pinned as `debris` (no regular file) at the hold
// name in one step: a fresh hold file, made and locked under a temporary
// name, changes places with it, and what came out is removed (clear_out).
// The fresh file, locked, or -1: when the name held something else by then
// (another run cleared it first: look again), or what stood there could not
// be removed (*stuck).
int replace_debris(const platform::Directory& directory, const struct stat& debris, int tries,
                   bool* stuck) {
  *stuck = false;
  char temp[platform::kNameSize];
  int fd = -1;
  for (int number = 0; number < backend::kTempNames && fd < 0; ++number) {
    backend::temp_name(number, temp);
    fd = make_hold(directory, temp);
    if (fd < 0 && errno != EEXIST) break;
    // A sweep of another run may take an unlocked temporary file away.
    if (fd >= 0 && (posix::lock(fd, LOCK_EX | LOCK_NB) != 0 ||
                    !posix::still_named(fd, directory.handle, temp))) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    *stuck = true;
    return -1;
  }
  if (renameat2(directory.handle, temp, directory.handle, posix::kHoldName, RENAME_EXCHANGE) != 0) {
    // No exchange on this file system: a removal by name, after a look.
    struct stat there;
    const bool same =
        fstatat(directory.handle, posix::kHoldName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        posix::same_file(there, debris) && (there.st_mode & S_IFMT) == (debris.st_mode & S_IFMT);
    const int flags = S_ISDIR(debris.st_mode) ? AT_REMOVEDIR : 0;
    *stuck = same && unlinkat(directory.handle, posix::kHoldName, flags) != 0;
    if (!*stuck && renameat2(directory.handle, temp, directory.handle, posix::kHoldName,
                             RENAME_NOREPLACE) == 0) {
      return fd;
    }
    unlinkat(directory.handle, temp, 0);
    ::close(fd);
    return -1;
  }
  // The fresh file now holds the name: every other run waits for it.
  if (clear_out(directory, temp, tries)) return fd;
  // What came out could not go: the name gets it back, and the fresh file
  // goes.
  if (posix::still_named(fd, directory.handle, posix::kHoldName)) {
    renameat2(directory.handle, temp, directory.handle, posix::kHoldName, RENAME_EXCHANGE);
  }
  if (posix::still_named(fd, directory.handle, temp)) unlinkat(directory.handle, temp, 0);
  ::close(fd);
  *stuck = true;
  return -1;
}

// The hold file's descriptor, not yet locked by this run unless *locked: made
// afresh (*made), or one left standing there. -1 when this run may not make
// files in the directory (*alone), or could not clear the name.
int open_hold(const platform::Directory& directory, int tries, int* clearings, bool* made,
              bool* locked, bool* alone) {
  *made = false;
  *locked = false;
  *alone = false;
  for (;;) {
    int fd = make_hold(directory, posix::kHoldName);
    if (fd >= 0 || errno != EEXIST) {
      *made = fd >= 0;
      *alone = fd < 0;
      return fd;
    }
    fd = openat(directory.handle, posix::kHoldName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int refusal = errno;
    if ((*clearings)++ >= kMostClearings) return -1;
    struct stat debris;
    if (fstatat(directory.handle, posix::kHoldName, &debris, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      return -1;
    }
    if (S_ISREG(debris.st_mode)) {
      // A file this run may not open cannot be told from another run's
      // hold: it is not taken away, and a run that may write the directory
      // does not file without its hold. Any other file came meanwhile
      // (another run cleared the name): it is opened.
      if (refusal != EACCES && refusal != EPERM) continue;
      *alone = faccessat(directory.handle, ".", W_OK | X_OK, AT_EACCESS) != 0;
      return -1;
    }
    // No file to hold there: a link, a directory, a FIFO.
    bool stuck = false;
    fd = replace_debris(directory, debris, tries, &stuck);
    if (fd >= 0) {
      *made = true;
      *locked = true;
      return fd;
    }
    if (stuck) return -1;
  }
}

// The hold file leaves with the run: removed while still locked. Called at
// exit with the Directory, which outlives the run's last call.
void let_go(int, void* holder) {
  auto* directory = static_cast<platform::Directory*>(holder);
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
  int clearings = 0;
  bool made = false;  // by this run: its owner and bits are this program's
  for (int waits = 0;;) {
    bool locked = false;
    if (fd < 0) {
      bool alone = false;
      fd = open_hold(*directory, tries, &clearings, &made, &locked, &alone);
      // A run that may not make files in the directory works on alone; its
      // own writes then fail as they would. One that cannot clear the
      // hold's name may not file.
      if (fd < 0) return alone;
    }
    if (locked || posix::lock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat info;
      if (!posix::still_named(fd, directory->handle, posix::kHoldName)) {
        // Its holder removed it as it let go: the next one is made afresh.
        ::close(fd);
        fd = -1;
        if (waits++ >= tries) return false;
        continue;
      }
      if (made || (fstat(fd, &info) == 0 && could_have_made(info, *directory))) break;
      // A file this program did not make: debris, removed while locked.
      const bool removed = unlinkat(directory->handle, posix::kHoldName, 0) == 0;
      ::close(fd);
      fd = -1;
      if (!removed || clearings++ >= kMostClearings) return false;
      continue;
    }
    if (errno != EWOULDBLOCK || waits++ >= tries) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      return !busy;
    }
    wait_a_step();
  }
  directory->hold = fd;
  on_exit(let_go, directory);
  return true;
}

}  // namespace platform
