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
#include "platform/posix/directory.h"
#include "platform/posix/host_path.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr int kHoldTries = 1000;       // 10 seconds in steps of 10 ms
constexpr long kHoldStepNanoseconds = 10 * 1000 * 1000;

bool has_no_write_bit(const struct stat& info) {
  return (info.st_mode & kWriteBits) == 0;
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

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The protected-symlinks rule: a link is followed only when it belongs to
// the user running the program or to the owner of its directory, so that a
// link planted in a shared color directory leads nowhere.
bool may_follow(const std::string& path) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  if (link.st_uid == geteuid()) return true;
  struct stat directory;
  return stat(directory_of(path).c_str(), &directory) == 0 && directory.st_uid == link.st_uid;
}

void sync_directory_of(const std::string& path) {
  const int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done and shows; a directory that cannot be synced only
  // leaves it to the file system when it reaches the disk.
  fsync(fd);
  ::close(fd);
}

int open_existing(const posix::HostPath& host, int flags, platform::OpenStatus* status) {
  if (!host.found) {
    *status = platform::kMissing;
    return -1;
  }
  if (!may_follow(host.path)) {
    *status = platform::kRefused;
    return -1;
  }
  // Non-blocking, so that a FIFO in the file's place cannot hold the run.
  int fd = ::open(host.path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *status = status_from_errno(errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ((flags & O_ACCMODE) != O_RDONLY && has_no_write_bit(info))) {
    *status = platform::kRefused;
    return close_quietly(fd);
  }
  int fd_flags = fcntl(fd, F_GETFL);
  if (fd_flags >= 0) fcntl(fd, F_SETFL, fd_flags & ~O_NONBLOCK);
  return fd;
}

int lock(int fd, int how) {
  int result;
  do {
    result = flock(fd, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a replacement goes to: `host` itself, or where a link there
// leads; false when that is no writable file the run may replace.
bool replacement_target(const posix::HostPath& host, std::string* target, struct stat* info) {
  if (!may_follow(host.path)) return false;
  *target = host.path;
  struct stat link;
  if (lstat(host.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = realpath(host.path.c_str(), nullptr);
    if (real == nullptr) return false;
    *target = real;
    free(real);
  }
  return stat(target->c_str(), info) == 0 && S_ISREG(info->st_mode) && !has_no_write_bit(*info);
}

// A rename that never replaces; a taken name is EEXIST.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  // No atomic no-replace rename here: a hard link refuses an existing
  // target just the same.
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  if (unlink(from.c_str()) != 0) {
    const int saved = errno;
    unlink(to.c_str());
    errno = saved;
    return -1;
  }
  return 0;
}

// Removes the file at host path `path` when no live run holds it, and only
// while this run holds it, so that a writer that has just made it notices.
void remove_stale_host_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, named;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lock(fd, LOCK_EX | LOCK_NB) == 0 &&
      lstat(path.c_str(), &named) == 0 && same_file(held, named)) {
    unlink(path.c_str());
  }
  ::close(fd);
}

// Creates the new file `path` and holds it for as long as it exists: a file
// nobody holds is debris. A run clearing debris may have taken the file away
// before the hold; then it is no longer ours and -1 comes back with EEXIST,
// so that another name is tried.
int create_held_file(const std::string& path, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat mine, named;
  if (lock(fd, LOCK_EX) != 0 || fstat(fd, &mine) != 0 || lstat(path.c_str(), &named) != 0 ||
      !same_file(mine, named)) {
    close_quietly(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}

// What the user set up for the file being replaced carries over to `fd`:
// owner and group where this run may set them, then the permission bits
// (which a change of owner could clear).
bool take_over_settings(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return fchmod(fd, old.st_mode & 07777) == 0;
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
// color directory: the new bytes are copied to a temporary file beside the
// file it leads to, which then replaces that file in one step. The file
// written in the color directory is removed once it has been copied in.
bool replace_beside(const std::string& written, const std::string& destination,
                    const struct stat& old) {
  const std::string directory = directory_of(destination);
  std::string temp;
  int fd = -1;
  for (int number = 0; number < 100 && fd < 0; ++number) {
    const char digits[3] = {static_cast<char>('0' + number / 10),
                            static_cast<char>('0' + number % 10), '\0'};
    temp = directory + "~~~~~~" + digits + ".$$$";
    remove_stale_host_file(temp);
    fd = create_held_file(temp, old.st_mode & 0777);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const int source = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
  bool done = source >= 0 && copy_bytes(source, fd) && backend::sync(fd);
  if (source >= 0) ::close(source);
  done = done && take_over_settings(fd, old) && rename(temp.c_str(), destination.c_str()) == 0;
  if (!done) unlink(temp.c_str());
  ::close(fd);
  if (!done) return false;
  sync_directory_of(destination);
  unlink(written.c_str());
  sync_directory_of(written);
  return true;
}

// The host path of a name about to be made: what posix::resolve finds,
// except that a name which this run's listing of its directory shows missing
// is not looked for again (no case-blind read of the whole directory).
posix::HostPath resolve_new_name(const char* path) {
  posix::HostPath listed{std::string(), false};
  if (posix::listing_shows_missing(path, &listed.path)) return listed;
  return posix::resolve(path);
}

}  // namespace

namespace backend {

int open(const char* path, platform::OpenMode mode, platform::OpenStatus* status) {
  const posix::HostPath host = posix::resolve(path);
  int fd = -1;
  switch (mode) {
    case platform::kReadText:
    case platform::kReadBinary:
      fd = open_existing(host, O_RDONLY, status);
      break;
    case platform::kAppendText:
      fd = open_existing(host, O_WRONLY | O_APPEND, status);
      break;
    default:
      *status = platform::kRefused;
      break;
  }
  if (fd >= 0) *status = platform::kOpened;
  return fd;
}

int create(const char* path, const char* model, platform::OpenStatus* status) {
  const posix::HostPath host = resolve_new_name(path);
  // A name taken in any letter case counts as taken.
  if (host.found) {
    *status = platform::kExists;
    return -1;
  }
  mode_t mode = kNewFileMode;
  struct stat info;
  const posix::HostPath like = resolve_new_name(model);
  if (like.found && may_follow(like.path) && stat(like.path.c_str(), &info) == 0) {
    mode = info.st_mode & 0777;
  }
  const int fd = create_held_file(host.path, mode);
  if (fd < 0) {
    *status = errno == EEXIST ? platform::kExists : status_from_errno(errno);
    return -1;
  }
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

platform::InstallStatus install(int handle, const char* from, const char* to, bool replace) {
  const posix::HostPath source = posix::resolve(from);
  const posix::HostPath target = resolve_new_name(to);
  platform::InstallStatus result = platform::kNotInstalled;
  std::string destination = target.path;
  if (!sync(handle) || !source.found) {
    // nothing is renamed
  } else if (!replace) {
    if (target.found) {
      result = platform::kTaken;
    } else if (rename_no_replace(source.path, destination) == 0) {
      result = platform::kInstalled;
    } else if (errno == EEXIST) {
      result = platform::kTaken;
    }
  } else {
    struct stat old;
    bool ready = true;
    if (target.found) {
      ready = replacement_target(target, &destination, &old) && take_over_settings(handle, old);
    }
    if (ready && rename(source.path.c_str(), destination.c_str()) == 0) {
      result = platform::kInstalled;
    } else if (ready && errno == EXDEV && replace_beside(source.path, destination, old)) {
      // The color directory's own file has gone; the directory it left
      // has been synced already.
      close(handle);
      return platform::kInstalled;
    }
  }
  // The temporary name is gone before the hold ends. A renamed file is in
  // place and reached the disk before the rename, so a failing close changes
  // nothing of it: the run must not report it unwritten.
  close(handle);
  if (result == platform::kInstalled) {
    posix::note_made(to);
    sync_directory_of(destination);
  }
  return result;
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

void remove_stale_file(const char* path) {
  // A temporary name that a listing of this run found missing needs no look.
  std::string missing;
  if (posix::listing_shows_missing(path, &missing)) return;
  // A name without letters has one spelling: in a directory found as spelled
  // one look at it tells whether it is there.
  static std::string found_as_spelled;
  const std::string spelled = posix::slashed(path);
  const size_t slash = spelled.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : spelled.substr(0, slash + 1);
  if (!directory.empty() && !posix::has_ascii_letter(spelled.substr(directory.size()))) {
    if (directory != found_as_spelled) {
      const posix::HostPath host = posix::resolve(directory.c_str());
      if (host.found && host.path == directory) found_as_spelled = directory;
    }
    if (directory == found_as_spelled) {
      struct stat there;
      if (lstat(spelled.c_str(), &there) == 0) remove_stale_host_file(spelled);
      return;
    }
  }
  const posix::HostPath host = posix::resolve(path);
  if (host.found) remove_stale_host_file(host.path);
}

void recover_file(const char*) {
  // A rename replaces in one step here: nothing is ever left half-done.
}

bool rename_file(const char* from, const char* to) {
  const posix::HostPath source = posix::resolve(from);
  const posix::HostPath target = resolve_new_name(to);
  if (!source.found) return false;
  if (target.found) {
    // Where a rename is a link and a removal, a run cut short between the
    // two leaves one file under both names: finishing it is the rename.
    struct stat old_name, new_name;
    if (lstat(source.path.c_str(), &old_name) != 0 || lstat(target.path.c_str(), &new_name) != 0 ||
        !S_ISREG(old_name.st_mode) || !same_file(old_name, new_name) ||
        unlink(source.path.c_str()) != 0) {
      return false;
    }
  } else if (rename_no_replace(source.path, target.path) != 0) {
    return false;
  }
  posix::note_gone(from);
  posix::note_made(to);
  sync_directory_of(target.path);
  return true;
}

bool can_replace(const char* path) {
  const posix::HostPath host = posix::resolve(path);
  if (!host.found) return true;
  std::string target;
  struct stat info;
  return replacement_target(host, &target, &info);
}

bool hold_directory(const char* directory) {
  const posix::HostPath host = posix::resolve(directory);
  if (!host.found) return true;  // the mode's own steps report a missing directory
  // The descriptor stays open, and the lock with it, until the process ends.
  const std::string self = host.path + ".";
  const int fd = ::open(self.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // a run that cannot lock works on alone
  for (int tries = 0; tries < kHoldTries; ++tries) {
    if (lock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return true;
    // Counted steps rather than a clock: a frozen or stepped clock cannot
    // make the wait endless.
    struct timespec step = {0, kHoldStepNanoseconds};
    nanosleep(&step, nullptr);
  }
  return false;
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
