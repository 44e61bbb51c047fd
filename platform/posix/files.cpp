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
#include "platform/posix/links.h"
#include "platform/posix/locked_files.h"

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

// A file that the superuser makes in a directory of another user is that
// user's, as if she had made it, so that her own runs can go on with it
// (owner and group on the descriptor made; where that fails, as made).
void give_to_directory_owner(int fd, const platform::Directory& directory) {
  if (geteuid() != 0 || directory.owner == 0) return;
  const bool given = fchown(fd, directory.owner, directory.group) == 0 ||
                     fchown(fd, directory.owner, static_cast<gid_t>(-1)) == 0;
  static_cast<void>(given);
}

}  // namespace

namespace backend {

// Opens an existing file, as spelled or in the letter case found on disk,
// and decides on what it opened: a regular file, one with a write bit for
// writing (a file without one is read-only, even for the superuser).
int open(const platform::Directory& directory, const char* name, platform::OpenMode mode,
         platform::OpenStatus* status) {
  if (directory.handle < 0) return refuse(-1, status, status_from_errno(directory.error));
  const int flags = mode == platform::kAppendText ? O_WRONLY | O_APPEND : O_RDONLY;
  int fd = posix::open_entry(directory.handle, name, flags);
  if (fd < 0 && errno == ENOENT) {
    char spelling[posix::kNameBytes];
    if (!posix::other_spelling(directory, name, spelling)) {
      return refuse(-1, status, platform::kMissing);
    }
    fd = posix::open_entry(directory.handle, spelling, flags);
  }
  if (fd < 0) return refuse(-1, status, status_from_errno(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      (flags != O_RDONLY && (info.st_mode & kWriteBits) == 0)) {
    return refuse(fd, status, platform::kRefused);
  }
  // The open's O_NONBLOCK (which keeps it from waiting on a FIFO) stays:
  // it changes nothing in the reads and writes of a regular file.
  *status = platform::kOpened;
  return fd;
}

int create(const platform::Directory& directory, const char* name, const platform::Target* model,
           platform::OpenStatus* status) {
  if (directory.handle < 0) return refuse(-1, status, status_from_errno(directory.error));
  // A name taken in any letter case counts as taken.
  char spelling[posix::kNameBytes];
  if (posix::other_spelling(directory, name, spelling)) {
    return refuse(-1, status, platform::kExists);
  }
  const mode_t mode = model != nullptr && model->exists ? model->mode & 0777 : kNewFileMode;
  const int fd = posix::create_locked(directory.handle, name, mode);
  if (fd < 0) {
    return refuse(-1, status, errno == EEXIST ? platform::kExists : status_from_errno(errno));
  }
  give_to_directory_owner(fd, directory);
  *status = platform::kOpened;
  return fd;
}

bool remove(const platform::Directory& directory, const char* name) {
  return directory.handle >= 0 && unlinkat(directory.handle, name, 0) == 0;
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
