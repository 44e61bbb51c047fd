// Holding a color directory while filing, and sweeping away the debris of
// runs that died. The hold is a file in it (kHoldName) that its holder
// creates (or finds) and holds with flock while the run lasts, and removes
// before it lets go. Its permission bits give write access to the classes
// of users who may write the directory's files and read access to nobody;
// only a descriptor open for writing can be had, so a user who may only
// read the directory cannot hold it. A hold file that nobody holds (its run
// was killed) is taken over by the next filing, or swept away as debris by
// any run that writes, with the temporary files of runs that died.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/folder.h"
#include "platform/posix/held_files.h"
#include "platform/posix/links.h"
#include "platform/posix/run_state.h"

namespace {

constexpr long kHoldStepNanoseconds = 10 * 1000 * 1000;
// Times a run clears what stands at the hold name before it gives up:
// each clearing makes room, so only another run planting again needs more.
constexpr int kMostClearings = 8;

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

// A hold file left standing that this program could have made: a regular
// file of one link, of the runner or of the directory's owner, with the bits
// this program gives it. Anything else at the name is debris.
bool could_have_made(const struct stat& info, const struct stat& directory) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 &&
         (info.st_uid == geteuid() || info.st_uid == directory.st_uid) &&
         (info.st_mode & 07777) == hold_mode(directory);
}

// Makes the file `name` afresh (never one that stands there) with exactly
// the hold's bits. Its owner and group are the directory's where the maker
// may give them (the superuser both, a member of the group the group), so
// that its classes are the directory's.
int make_hold(const posix::Folder& folder, const char* name) {
  const mode_t mask = umask(0);
  const int fd = openat(folder.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        hold_mode(folder.info));
  umask(mask);
  if (fd < 0) return -1;
  const uid_t owner = geteuid() == 0 ? folder.info.st_uid : static_cast<uid_t>(-1);
  struct stat info;
  if (fstat(fd, &info) == 0 && ((owner != static_cast<uid_t>(-1) && owner != info.st_uid) ||
                                info.st_gid != folder.info.st_gid)) {
    // Best effort: where neither is given, the hold keeps the maker's.
    const bool given = fchown(fd, owner, folder.info.st_gid) == 0 ||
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
bool clear_out(const posix::Folder& folder, const char* temp, int tries) {
  const int fd = openat(folder.fd, temp, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int refusal = errno;
    struct stat out;
    if (refusal == ENOENT || fstatat(folder.fd, temp, &out, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT;  // a sweep took it away
    }
    if (S_ISREG(out.st_mode)) return false;
    return unlinkat(folder.fd, temp, S_ISDIR(out.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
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
  if (cleared && posix::still_named(fd, folder.fd, temp)) {
    cleared = unlinkat(folder.fd, temp, 0) == 0 || errno == ENOENT;
  }
  ::close(fd);
  return cleared;
}

// Takes away the debris pinned as `debris` (no regular file) at the hold
// name in one step: a fresh hold file, made and held under a temporary
// name, changes places with it, and what came out is removed (clear_out).
// The fresh file, held, or -1: when the name held something else by then
// (another run cleared it first: look again), or what stood there could not
// be removed (*stuck).
int replace_debris(const posix::Folder& folder, const struct stat& debris, int tries,
                   bool* stuck) {
  *stuck = false;
  char temp[platform::kNameSize];
  int fd = -1;
  for (int number = 0; number < platform::kTempNames && fd < 0; ++number) {
    platform::temp_name(number, temp);
    fd = make_hold(folder, temp);
    if (fd < 0 && errno != EEXIST) break;
    // A sweep of another run may take an unheld temporary file away.
    if (fd >= 0 && (posix::lock(fd, LOCK_EX | LOCK_NB) != 0 ||
                    !posix::still_named(fd, folder.fd, temp))) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    *stuck = true;
    return -1;
  }
  if (renameat2(folder.fd, temp, folder.fd, posix::kHoldName, RENAME_EXCHANGE) != 0) {
    // No exchange on this file system: a removal by name, after a look.
    struct stat there;
    const bool same = fstatat(folder.fd, posix::kHoldName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                      posix::same_file(there, debris) &&
                      (there.st_mode & S_IFMT) == (debris.st_mode & S_IFMT);
    const int flags = S_ISDIR(debris.st_mode) ? AT_REMOVEDIR : 0;
    *stuck = same && unlinkat(folder.fd, posix::kHoldName, flags) != 0;
    if (!*stuck && renameat2(folder.fd, temp, folder.fd, posix::kHoldName, RENAME_NOREPLACE) == 0) {
      return fd;
    }
    unlinkat(folder.fd, temp, 0);
    ::close(fd);
    return -1;
  }
  // The fresh file now holds the name: every other run waits for it.
  if (clear_out(folder, temp, tries)) return fd;
  // What came out could not go: the name gets it back, and the fresh file
  // goes.
  if (posix::still_named(fd, folder.fd, posix::kHoldName)) {
    renameat2(folder.fd, temp, folder.fd, posix::kHoldName, RENAME_EXCHANGE);
  }
  if (posix::still_named(fd, folder.fd, temp)) unlinkat(folder.fd, temp, 0);
  ::close(fd);
  *stuck = true;
  return -1;
}

// The hold file's descriptor, not yet held by this run unless *held: made
// afresh (*made), or one left standing there. -1 when this run may not make
// files in the directory (*alone), or could not clear the name.
int open_hold(const posix::Folder& folder, int tries, int* clearings, bool* made, bool* held,
              bool* alone) {
  *made = false;
  *held = false;
  *alone = false;
  for (;;) {
    int fd = make_hold(folder, posix::kHoldName);
    if (fd >= 0 || errno != EEXIST) {
      *made = fd >= 0;
      *alone = fd < 0;
      return fd;
    }
    fd = openat(folder.fd, posix::kHoldName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    const int refusal = errno;
    if ((*clearings)++ >= kMostClearings) return -1;
    struct stat debris;
    if (fstatat(folder.fd, posix::kHoldName, &debris, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      return -1;
    }
    if (S_ISREG(debris.st_mode)) {
      // A file this run may not open cannot be told from another run's
      // hold: it is not taken away, and a run that may write the directory
      // does not file without its hold. Any other file came meanwhile
      // (another run cleared the name): it is opened.
      if (refusal != EACCES && refusal != EPERM) continue;
      *alone = faccessat(folder.fd, ".", W_OK | X_OK, AT_EACCESS) != 0;
      return -1;
    }
    // No file to hold there: a link, a directory, a FIFO.
    bool stuck = false;
    fd = replace_debris(folder, debris, tries, &stuck);
    if (fd >= 0) {
      *made = true;
      *held = true;
      return fd;
    }
    if (stuck) return -1;
  }
}

// Removes the hold file of `folder` when nobody holds it.
void remove_unheld_hold(const posix::Folder& folder) {
  if (held_fd >= 0 && held_dir_fd == folder.fd) return;  // this run's own
  posix::remove_if_unheld(folder.fd, posix::kHoldName, O_WRONLY);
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

namespace platform {

bool hold_directory(const char* directory, int tries) {
  const posix::Folder& folder = posix::folder(directory);
  if (!folder.found) return true;  // the mode's own steps report a missing directory
  if (held_fd >= 0) return held_dir_fd == folder.fd;
  int fd = -1;
  int clearings = 0;
  bool made = false;  // by this run: its owner and bits are this program's
  for (int waits = 0;;) {
    bool held = false;
    if (fd < 0) {
      bool alone = false;
      fd = open_hold(folder, tries, &clearings, &made, &held, &alone);
      // A run that may not make files in the directory works on alone; its
      // own writes then fail as they would. One that cannot clear the
      // hold's name may not file.
      if (fd < 0) return alone;
    }
    if (held || posix::lock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat info;
      if (!posix::still_named(fd, folder.fd, posix::kHoldName)) {
        // Its holder removed it as it let go: the next one is made afresh.
        ::close(fd);
        fd = -1;
        if (waits++ >= tries) return false;
        continue;
      }
      if (made || (fstat(fd, &info) == 0 && could_have_made(info, folder.info))) break;
      // A file this program did not make: debris, removed while held.
      const bool removed = unlinkat(folder.fd, posix::kHoldName, 0) == 0;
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
  held_fd = fd;
  held_dir_fd = folder.fd;
  static bool registered = false;
  if (!registered) registered = atexit(let_go) == 0;
  return true;
}

}  // namespace platform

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
  if (hold_taken) remove_unheld_hold(folder);
}

}  // namespace platform

namespace posix {

void let_go_of_hold() {
  let_go();
}

}  // namespace posix
