// The raw file services of the POSIX host under the shared text layer:
// opening, making and moving bytes. Every file is named relative to its
// directory as the run opened it; links are followed only by rule
// (links.h).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/folder.h"
#include "platform/posix/held_files.h"
#include "platform/posix/links.h"
#include "platform/posix/names.h"
#include "platform/posix/replacement.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // less the umask

platform::OpenStatus status_from_errno(int error) {
  return (error == ENOENT || error == ENOTDIR) ? platform::kMissing : platform::kRefused;
}

int refuse(int fd, platform::OpenStatus* status, platform::OpenStatus why) {
  if (fd >= 0) ::close(fd);
  *status = why;
  return -1;
}

// Opens an existing file of `folder` with `flags`, as spelled or in the
// letter case found on disk, and decides on what it opened: a regular
// file, one with a write bit for writing (a file without one is read-only,
// even for the superuser).
int open_existing(const posix::Folder& folder, const char* path, const char* leaf, int flags,
                  platform::OpenStatus* status) {
  if (!folder.found) return refuse(-1, status, status_from_errno(folder.error));
  int fd = posix::open_entry(folder.fd, leaf, flags);
  if (fd < 0 && errno == ENOENT) {
    posix::Leaf spelling;
    if (!posix::spelling_on_disk(folder, path, leaf, &spelling)) {
      return refuse(-1, status, platform::kMissing);
    }
    fd = posix::open_entry(folder.fd, spelling.name, flags);
  }
  if (fd < 0) return refuse(-1, status, status_from_errno(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ((flags & O_ACCMODE) != O_RDONLY && (info.st_mode & kWriteBits) == 0)) {
    return refuse(fd, status, platform::kRefused);
  }
  // The open's O_NONBLOCK (which keeps it from waiting on a FIFO) stays:
  // it changes nothing in the reads and writes of a regular file.
  return fd;
}

// A file that the superuser makes in a directory of another user is that
// user's, as if she had made it, so that her own runs can go on with it
// (owner and group on the descriptor made; where that fails, as made).
void give_to_directory_owner(int fd, const posix::Folder& folder) {
  if (geteuid() != 0 || folder.info.st_uid == 0) return;
  const bool given = fchown(fd, folder.info.st_uid, folder.info.st_gid) == 0 ||
                     fchown(fd, folder.info.st_uid, static_cast<gid_t>(-1)) == 0;
  static_cast<void>(given);
}

}  // namespace

namespace backend {

int open(const char* path, platform::OpenMode mode, platform::OpenStatus* status) {
  posix::Leaf leaf;
  const posix::Folder& folder = posix::folder_of(path, &leaf);
  int fd = -1;
  switch (mode) {
    case platform::kReadText:
    case platform::kReadBinary:
      fd = open_existing(folder, path, leaf.name, O_RDONLY, status);
      break;
    case platform::kAppendText:
      fd = open_existing(folder, path, leaf.name, O_WRONLY | O_APPEND, status);
      break;
    default:
      *status = platform::kRefused;
      break;
  }
  if (fd >= 0) *status = platform::kOpened;
  return fd;
}

int create(const char* path, const char* model, platform::OpenStatus* status) {
  posix::Leaf leaf;
  const posix::Folder& folder = posix::folder_of(path, &leaf);
  if (!folder.found) return refuse(-1, status, status_from_errno(folder.error));
  // A name taken in any letter case counts as taken.
  if (posix::taken_in_other_case(folder, path, leaf.name)) {
    return refuse(-1, status, platform::kExists);
  }
  mode_t mode = kNewFileMode;
  const posix::Pin& like = posix::pinned(model);
  if (like.kind == posix::Kind::kFile || like.kind == posix::Kind::kLinked) {
    mode = like.file.st_mode & 0777;
  }
  const int fd = posix::create_held(folder.fd, leaf.name, mode);
  if (fd < 0) return refuse(-1, status, errno == EEXIST ? platform::kExists : status_from_errno(errno));
  give_to_directory_owner(fd, folder);
  posix::note_made(path);
  *status = platform::kOpened;
  return fd;
}

int32_t read(int handle, char* bytes, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    ssize_t got = ::read(handle, bytes + total, static_cast<size_t>(count - total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return total > 0 ? total : -1;
    if (got == 0) break;
    total += static_cast<int32_t>(got);
  }
  return total;
}

bool write(int handle, const char* bytes, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    ssize_t put = ::write(handle, bytes + total, static_cast<size_t>(count - total));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    total += static_cast<int32_t>(put);
  }
  return true;
}

int32_t size(int handle) {
  struct stat info;
  if (fstat(handle, &info) != 0 || info.st_size < 0 || info.st_size > INT32_MAX) return -1;
  return static_cast<int32_t>(info.st_size);
}

bool truncate(int handle, int32_t size) {
  if (size < 0) return false;
  int result;
  do {
    result = ftruncate(handle, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool sync(int handle) {
  int result;
  do {
    result = fsync(handle);
  } while (result != 0 && errno == EINTR);
  // A file that cannot be synced at all (some special file systems) is as
  // safe as its file system makes it.
  return result == 0 || errno == EINVAL;
}

bool close(int handle) {
  return ::close(handle) == 0;
}

void exit(int status) {
  ::exit(status);
}

}  // namespace backend
