// The raw file services of the POSIX host, and the name operations and clock
// of the platform interface.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/posix/host_path.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // less the umask

bool has_no_write_bit(const struct stat& info) {
  return (info.st_mode & kWriteBits) == 0;
}

// Regular file at `path` (symbolic links followed).
bool stat_regular(const std::string& path, struct stat* info) {
  return stat(path.c_str(), info) == 0 && S_ISREG(info->st_mode);
}

platform::OpenStatus status_from_errno(int error) {
  return (error == ENOENT || error == ENOTDIR) ? platform::kMissing : platform::kRefused;
}

int close_quietly(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

int open_for_reading(const posix::HostPath& host, platform::OpenStatus* status) {
  if (!host.found) {
    *status = platform::kMissing;
    return -1;
  }
  // Non-blocking, so that a FIFO in the file's place cannot hold the run.
  int fd = ::open(host.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *status = status_from_errno(errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *status = platform::kRefused;
    return close_quietly(fd);
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int lock_exclusive(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result;
}

// An existing file, every write at its end, held for this run until closed.
int open_for_appending(const char* dos_path, const posix::HostPath& host,
                       platform::OpenStatus* status) {
  struct stat info;
  if (!host.found) {
    *status = platform::kMissing;
    return -1;
  }
  if (!stat_regular(host.path, &info) || has_no_write_bit(info)) {
    *status = platform::kRefused;
    return -1;
  }
  int fd = ::open(host.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *status = status_from_errno(errno);
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || has_no_write_bit(info) ||
      lock_exclusive(fd) != 0) {
    *status = platform::kRefused;
    return close_quietly(fd);
  }
  // Another run may have renamed or replaced the file while this one waited
  // for the lock: then the name no longer leads here and the caller must look
  // for its file again.
  struct stat now;
  const posix::HostPath again = posix::resolve(dos_path);
  if (!again.found || stat(again.path.c_str(), &now) != 0 || now.st_dev != info.st_dev ||
      now.st_ino != info.st_ino) {
    *status = platform::kMissing;
    return close_quietly(fd);
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// A new file; a name taken in any letter case counts as taken.
int open_new(const posix::HostPath& host, platform::OpenStatus* status) {
  if (host.found) {
    *status = platform::kExists;
    return -1;
  }
  int fd = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    *status = errno == EEXIST ? platform::kExists : status_from_errno(errno);
    return -1;
  }
  return fd;
}

}  // namespace

namespace backend {

int open(const char* path, platform::OpenMode mode, platform::OpenStatus* status) {
  const posix::HostPath host = posix::resolve(path);
  int fd = -1;
  switch (mode) {
    case platform::kReadText:
    case platform::kReadBinary:
      fd = open_for_reading(host, status);
      break;
    case platform::kAppendText:
      fd = open_for_appending(path, host, status);
      break;
    case platform::kCreateText:
      fd = open_new(host, status);
      break;
    default:
      *status = platform::kRefused;
      break;
  }
  if (fd >= 0) *status = platform::kOpened;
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

bool close(int handle) {
  return ::close(handle) == 0;
}

void exit(int status) {
  ::exit(status);
}

}  // namespace backend

namespace platform {

bool remove_file(const char* path) {
  const posix::HostPath host = posix::resolve(path);
  return host.found && unlink(host.path.c_str()) == 0;
}

bool rename_file(const char* from, const char* to) {
  const posix::HostPath source = posix::resolve(from);
  const posix::HostPath target = posix::resolve(to);
  if (!source.found || target.found) return false;
  if (renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE) ==
      0) {
    return true;
  }
  if (errno != ENOSYS && errno != EINVAL) return false;
  // No atomic no-replace rename here: a hard link refuses an existing
  // target just the same.
  if (link(source.path.c_str(), target.path.c_str()) != 0) return false;
  if (unlink(source.path.c_str()) != 0) {
    unlink(target.path.c_str());
    return false;
  }
  return true;
}

bool replace_file(const char* from, const char* to) {
  const posix::HostPath source = posix::resolve(from);
  const posix::HostPath target = posix::resolve(to);
  if (!source.found) return false;
  // As on DOS, a read-only file cannot be replaced.
  struct stat info;
  if (target.found && stat(target.path.c_str(), &info) == 0 && has_no_write_bit(info)) {
    return false;
  }
  return rename(source.path.c_str(), target.path.c_str()) == 0;
}

bool is_read_only(const char* path) {
  const posix::HostPath host = posix::resolve(path);
  struct stat info;
  return host.found && stat_regular(host.path, &info) && has_no_write_bit(info);
}

void hold_directory(const char* directory) {
  const posix::HostPath host = posix::resolve(directory);
  if (!host.found) return;  // the mode's own steps report a missing directory
  // The descriptor stays open, and the lock with it, until the process ends.
  const int fd = ::open(host.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void local_time(LocalTime* now) {
  time_t seconds = time(nullptr);
  struct tm parts;
  if (localtime_r(&seconds, &parts) == nullptr) {
    *now = LocalTime{1, 1, 0, 0, 0};
    return;
  }
  now->month = static_cast<uint8_t>(parts.tm_mon + 1);
  now->day = static_cast<uint8_t>(parts.tm_mday);
  now->hour = static_cast<uint8_t>(parts.tm_hour);
  now->minute = static_cast<uint8_t>(parts.tm_min);
  now->second = static_cast<uint8_t>(parts.tm_sec);
}

uint32_t calendar_time() {
  return static_cast<uint32_t>(static_cast<uint64_t>(time(nullptr)) & 0xFFFFFFFFu);
}

}  // namespace platform
