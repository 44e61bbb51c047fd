// Putting new files in place: a new name, never replacing; a replacement
// of the file that can_replace found, or of the file a link leads to;
// renames within a directory.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/links.h"
#include "platform/posix/locked_files.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Pins `name` of `directory`, as spelled or in the letter case found on disk.
void pin_name(const platform::Directory& directory, const char* name, posix::Pin* pin) {
  posix::pin_entry(directory.handle, name, pin);
  char spelling[posix::kNameBytes];
  if (pin->kind == posix::Kind::kMissing && posix::other_spelling(directory, name, spelling)) {
    posix::release_pin(pin);
    posix::pin_entry(directory.handle, spelling, pin);
  }
}

// A rename that never replaces; a taken name is EEXIST.
int rename_no_replace(int dir_fd, const char* from, const char* to) {
  if (renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  // No atomic no-replace rename here: a hard link refuses an existing
  // target just the same.
  if (linkat(dir_fd, from, dir_fd, to, 0) != 0) return -1;
  if (unlinkat(dir_fd, from, 0) != 0) {
    const int saved = errno;
    unlinkat(dir_fd, to, 0);
    errno = saved;
    return -1;
  }
  return 0;
}

// What the user set up for the file being replaced carries over to `fd`:
// owner and group where this run may set them, then the permission bits
// (which a change of owner could clear). Never the set-user-ID, set-group-ID
// or sticky bits: the new text is no program that anyone made so.
bool take_over_settings(int fd, const platform::Target& old) {
  // Best effort: where neither is given, the file keeps this run's.
  const bool given = fchown(fd, old.owner, old.group) == 0 ||
                     fchown(fd, static_cast<uid_t>(-1), old.group) == 0;
  static_cast<void>(given);
  return fchmod(fd, old.mode & 0777) == 0;
}

bool copy_bytes(int from, int to) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!backend::write(to, buffer, static_cast<int32_t>(got))) return false;
  }
}

// A link that leads to another file system cannot take a rename from the
// color directory: the new bytes (the file `from` of `directory`) are
// copied to a temporary file beside the file it leads to, which then
// replaces that file in one step. The file written in the color directory
// is removed once it has been copied in.
bool replace_beside(const platform::Directory& directory, const char* from,
                    const posix::Pin& target, const platform::Target& settings) {
  char temp[platform::kNameSize];
  int fd = -1;
  for (int number = 0; number < backend::kTempNames && fd < 0; ++number) {
    backend::temp_name(number, temp);
    posix::remove_if_unlocked(target.dir_fd, temp, O_RDONLY);
    fd = posix::create_locked(target.dir_fd, temp, target.file.st_mode & 0777);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const int written = openat(directory.handle, from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool done = written >= 0 && copy_bytes(written, fd) && backend::sync(fd);
  if (written >= 0) ::close(written);
  done = done && take_over_settings(fd, settings) &&
         renameat(target.dir_fd, temp, target.dir_fd, target.name) == 0;
  if (!done) unlinkat(target.dir_fd, temp, 0);
  ::close(fd);
  if (!done) return false;
  posix::sync_directory(target.dir_fd);
  unlinkat(directory.handle, from, 0);
  return true;
}

// Replaces the file `target` (from can_replace of `to`) by `from`, open as
// `handle`: a file by a rename over its name, a link at the file it leads
// to, once the link still leads to the file that was checked.
bool replace(int handle, const platform::Directory& directory, const char* from, const char* to,
             const platform::Target& target) {
  if (!target.exists) {
    if (renameat(directory.handle, from, directory.handle, to) != 0) return false;
    posix::sync_directory(directory);
    return true;
  }
  if (!target.linked) {
    if (!take_over_settings(handle, target) ||
        renameat(directory.handle, from, directory.handle, target.name) != 0) {
      return false;
    }
    posix::sync_directory(directory);
    return true;
  }
  posix::Pin pin;
  pin_name(directory, to, &pin);
  bool done = pin.kind == posix::Kind::kLinked &&
              pin.file.st_dev == static_cast<dev_t>(target.device) &&
              pin.file.st_ino == static_cast<ino_t>(target.inode) &&
              take_over_settings(handle, target);
  if (done && renameat(directory.handle, from, pin.dir_fd, pin.name) == 0) {
    posix::sync_directory(pin.dir_fd);
  } else {
    done = done && errno == EXDEV && replace_beside(directory, from, pin, target);
  }
  posix::release_pin(&pin);
  return done;
}

}  // namespace

namespace backend {

platform::InstallStatus install(int handle, const platform::Directory& directory, const char* from,
                                const char* to, const platform::Target* target) {
  platform::InstallStatus result = platform::kNotInstalled;
  char spelling[posix::kNameBytes];
  if (!sync(handle) || directory.handle < 0) {
    // nothing is renamed
  } else if (target != nullptr && !target->vacant) {
    if (target->replaceable && replace(handle, directory, from, to, *target)) {
      result = platform::kInstalled;
    }
  } else if (target == nullptr && posix::other_spelling(directory, to, spelling)) {
    result = platform::kTaken;
  } else if (rename_no_replace(directory.handle, from, to) == 0) {
    result = platform::kInstalled;
    posix::sync_directory(directory);
  } else if (errno == EEXIST) {
    result = platform::kTaken;
  }
  // A renamed file is in place and reached the disk before the rename, so
  // a failing close changes nothing of it: the run must not report it
  // unwritten.
  close(handle);
  return result;
}

}  // namespace backend

namespace platform {

bool can_replace(const Directory& directory, const char* name, Target* target) {
  *target = Target{};
  if (directory.handle < 0) {
    return directory.error == ENOENT || directory.error == ENOTDIR;  // nothing there to refuse
  }
  posix::Pin pin;
  pin_name(directory, name, &pin);
  const bool file = pin.kind == posix::Kind::kFile || pin.kind == posix::Kind::kLinked;
  target->exists = file;
  target->linked = pin.kind == posix::Kind::kLinked;
  target->mode = pin.file.st_mode;
  target->owner = pin.file.st_uid;
  target->group = pin.file.st_gid;
  target->device = pin.file.st_dev;
  target->inode = pin.file.st_ino;
  const char* spelled = pin.kind == posix::Kind::kFile ? pin.name : name;
  const size_t length = strnlen(spelled, sizeof target->name);
  const bool fits = length < sizeof target->name;
  if (fits) memcpy(target->name, spelled, length + 1);
  target->replaceable =
      fits && (pin.kind == posix::Kind::kMissing || (file && (pin.file.st_mode & kWriteBits) != 0));
  posix::release_pin(&pin);
  return target->replaceable;
}

void recover_file(const Directory&, const char*) {
  // A rename replaces in one step here: nothing is ever left half-done.
}

bool rename_file(const Directory& directory, const char* from, const char* to) {
  if (directory.handle < 0) return false;
  // The name the new one is taken under (in another letter case, or as
  // spelled), where it is.
  char taken[posix::kNameBytes];
  bool is_taken = posix::other_spelling(directory, to, taken);
  const char* from_name = from;
  char from_spelling[posix::kNameBytes];
  if (!is_taken) {
    int renamed = rename_no_replace(directory.handle, from_name, to);
    if (renamed != 0 && errno == ENOENT) {
      if (!posix::other_spelling(directory, from, from_spelling)) return false;
      from_name = from_spelling;
      renamed = rename_no_replace(directory.handle, from_name, to);
    }
    if (renamed != 0) {
      if (errno != EEXIST || strlen(to) >= sizeof taken) return false;
      memcpy(taken, to, strlen(to) + 1);
      is_taken = true;
    }
  }
  if (is_taken) {
    // Where a rename is a link and a removal, a run cut short between the
    // two leaves one file under both names: finishing it is the rename.
    struct stat old_name, new_name;
    if (fstatat(directory.handle, from_name, &old_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(directory.handle, taken, &new_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(old_name.st_mode) || !posix::same_file(old_name, new_name) ||
        unlinkat(directory.handle, from_name, 0) != 0) {
      return false;
    }
  }
  posix::sync_directory(directory);
  return true;
}

}  // namespace platform
