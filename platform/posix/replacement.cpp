// Putting new files in place: a new name, never replacing; a replacement
// at the name whose kind was decided once, or at the file a link leads to;
// renames and removals within a directory.
#include "platform/posix/replacement.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/folder.h"
#include "platform/posix/held_files.h"
#include "platform/posix/names.h"

namespace {

// A DOS path that folder_of can take: a directory text and a name, each of
// which fits a host path.
constexpr size_t kDosPathBytes = 2 * posix::kPathBytes;

struct Kept {
  bool valid;
  posix::Pin pin;
  char path[kDosPathBytes];
};
Kept kept;

void pin_path(const char* dos_path, posix::Pin* pin) {
  posix::Leaf leaf;
  const posix::Folder& folder = posix::folder_of(dos_path, &leaf);
  posix::clear_pin(pin);
  if (!folder.found) {
    pin->error = folder.error;
    pin->kind = (folder.error == ENOENT || folder.error == ENOTDIR) ? posix::Kind::kMissing
                                                                    : posix::Kind::kUnknown;
    return;
  }
  pin->kind = posix::Kind::kMissing;
  if (posix::listing_shows_missing(dos_path)) return;
  posix::pin_entry(folder.fd, leaf.name, pin);
  if (pin->kind == posix::Kind::kMissing) {
    posix::Leaf spelling;
    if (posix::spelling_on_disk(folder, dos_path, leaf.name, &spelling)) {
      posix::pin_entry(folder.fd, spelling.name, pin);
    }
  }
}

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool replaceable(const posix::Pin& pin) {
  return pin.kind == posix::Kind::kMissing ||
         ((pin.kind == posix::Kind::kFile || pin.kind == posix::Kind::kLinked) &&
          (pin.file.st_mode & kWriteBits) != 0);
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
bool take_over_settings(int fd, const struct stat& old) {
  // Best effort: where neither is given, the file keeps this run's.
  const bool given = fchown(fd, old.st_uid, old.st_gid) == 0 ||
                     fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  static_cast<void>(given);
  return fchmod(fd, old.st_mode & 0777) == 0;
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
// color directory: the new bytes (open as `written`) are copied to a
// temporary file beside the file it leads to, which then replaces that
// file in one step. The file written in the color directory is removed once
// it has been copied in.
bool replace_beside(const posix::Folder& folder, const char* from, const posix::Pin& target) {
  char temp[platform::kNameSize];
  int fd = -1;
  for (int number = 0; number < platform::kTempNames && fd < 0; ++number) {
    platform::temp_name(number, temp);
    posix::remove_if_unheld(target.dir_fd, temp, O_RDONLY);
    fd = posix::create_held(target.dir_fd, temp, target.file.st_mode & 0777);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const int written = openat(folder.fd, from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool done = written >= 0 && copy_bytes(written, fd) && backend::sync(fd);
  if (written >= 0) ::close(written);
  done = done && take_over_settings(fd, target.file) &&
         renameat(target.dir_fd, temp, target.dir_fd, target.name) == 0;
  if (!done) unlinkat(target.dir_fd, temp, 0);
  ::close(fd);
  if (!done) return false;
  posix::sync_directory(target.dir_fd);
  unlinkat(folder.fd, from, 0);
  return true;
}

}  // namespace

namespace posix {

const Pin& pinned(const char* dos_path) {
  const size_t length = strnlen(dos_path, sizeof kept.path);
  if (!kept.valid || length == sizeof kept.path || strcmp(kept.path, dos_path) != 0) {
    release_pin(&kept.pin);
    pin_path(dos_path, &kept.pin);
    // A path too long to keep reaches no file: its pin is made afresh.
    kept.valid = length < sizeof kept.path;
    if (kept.valid) memcpy(kept.path, dos_path, length + 1);
  }
  return kept.pin;
}

void forget_pin() {
  kept.valid = false;
  release_pin(&kept.pin);
}

}  // namespace posix

namespace backend {

platform::InstallStatus install(int handle, const char* from, const char* to, bool replace) {
  posix::Leaf from_leaf, to_leaf;
  const posix::Folder& source = posix::folder_of(from, &from_leaf);
  const posix::Folder& folder = posix::folder_of(to, &to_leaf);
  platform::InstallStatus result = platform::kNotInstalled;
  int to_dir = folder.fd;  // the directory that took the new name
  if (!sync(handle) || !source.found || !folder.found || source.fd != folder.fd) {
    // nothing is renamed
  } else if (!replace) {
    if (posix::taken_in_other_case(folder, to, to_leaf.name)) {
      result = platform::kTaken;
    } else if (rename_no_replace(folder.fd, from_leaf.name, to_leaf.name) == 0) {
      result = platform::kInstalled;
    } else if (errno == EEXIST) {
      result = platform::kTaken;
    }
  } else {
    // The name was decided on once: a file is replaced by a rename over
    // the name itself, a link at the file it leads to.
    const posix::Pin& target = posix::pinned(to);
    bool ready = replaceable(target);
    const char* to_name = to_leaf.name;
    if (ready && target.kind != posix::Kind::kMissing) {
      ready = take_over_settings(handle, target.file);
      to_dir = target.dir_fd;
      to_name = target.name;
    }
    if (ready && renameat(folder.fd, from_leaf.name, to_dir, to_name) == 0) {
      result = platform::kInstalled;
    } else if (ready && errno == EXDEV && replace_beside(folder, from_leaf.name, target)) {
      // The target's directory is synced; the color directory's own file
      // has gone from it.
      result = platform::kInstalled;
      to_dir = folder.fd;
    }
    posix::forget_pin();
  }
  // The temporary name is gone before the hold ends. A renamed file is in
  // place and reached the disk before the rename, so a failing close changes
  // nothing of it: the run must not report it unwritten.
  close(handle);
  if (result == platform::kInstalled) {
    posix::note_made(to);
    if (to_dir == folder.fd) {
      posix::sync_folder(folder);
    } else {
      posix::sync_directory(to_dir);
    }
  }
  return result;
}

}  // namespace backend

namespace platform {

bool remove_file(const char* path) {
  posix::Leaf leaf;
  const posix::Folder& folder = posix::folder_of(path, &leaf);
  if (!folder.found) return false;
  if (unlinkat(folder.fd, leaf.name, 0) == 0) return true;
  if (errno != ENOENT) return false;
  posix::Leaf spelling;
  return posix::spelling_on_disk(folder, path, leaf.name, &spelling) &&
         unlinkat(folder.fd, spelling.name, 0) == 0;
}

void recover_file(const char*) {
  // A rename replaces in one step here: nothing is ever left half-done.
}

bool rename_file(const char* from, const char* to) {
  posix::Leaf from_leaf, to_leaf;
  const posix::Folder& folder = posix::folder_of(from, &from_leaf);
  const posix::Folder& target_folder = posix::folder_of(to, &to_leaf);
  if (!folder.found || target_folder.fd != folder.fd) return false;
  // The name the new one is taken under (in another letter case, or as
  // spelled), where it is.
  posix::Leaf taken;
  bool is_taken = posix::spelling_on_disk(folder, to, to_leaf.name, &taken);
  const char* from_name = from_leaf.name;
  posix::Leaf from_spelling;
  if (!is_taken) {
    int renamed = rename_no_replace(folder.fd, from_name, to_leaf.name);
    if (renamed != 0 && errno == ENOENT) {
      if (!posix::spelling_on_disk(folder, from, from_leaf.name, &from_spelling)) return false;
      from_name = from_spelling.name;
      renamed = rename_no_replace(folder.fd, from_name, to_leaf.name);
    }
    if (renamed != 0) {
      if (errno != EEXIST) return false;
      taken = to_leaf;
      is_taken = true;
    }
  }
  if (is_taken) {
    // Where a rename is a link and a removal, a run cut short between the
    // two leaves one file under both names: finishing it is the rename.
    struct stat old_name, new_name;
    if (fstatat(folder.fd, from_name, &old_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(folder.fd, taken.name, &new_name, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(old_name.st_mode) || !posix::same_file(old_name, new_name) ||
        unlinkat(folder.fd, from_name, 0) != 0) {
      return false;
    }
  }
  posix::note_gone(from);
  posix::note_made(to);
  posix::sync_folder(folder);
  return true;
}

bool can_replace(const char* path) {
  posix::forget_pin();
  return replaceable(posix::pinned(path));
}

}  // namespace platform
