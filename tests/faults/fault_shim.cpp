// An LD_PRELOAD library that makes chosen file calls of a program fail, for
// the fault-injection tests of kr_tints. Nothing of it is in the program.
//
// KR_FAULTS: a comma-separated list of faults, each CALL:N:ERRNO[:short]
//   CALL   write, close, ftruncate, fsync, fdatasync (on files the program
//          opened), open, openat, rename, renameat, renameat2, link, linkat,
//          unlink, unlinkat, readlinkat, opendir, fdopendir, readdir,
//          readdir64 (on directories it opened so), getdents64 (on
//          directories it opened)
//   N      the occurrence of that call that fails, from 1; "N+" fails that
//          one and every later one
//   ERRNO  ENOSPC, EIO, EACCES, EFBIG, ENOSYS, EINVAL, EPERM; or SIGKILL:
//          the process is killed at that call, before it is made
//   short  (write only) the failing write first puts half its bytes and
//          returns their count; every later write then fails: a disk that
//          fills up in the middle of a write
// KR_FAULT_LOG: a file to which every counted call is appended as one line,
//   "CALL N DETAIL" (DETAIL: the path, relative to its directory descriptor
//   for the *at calls, or for calls on a file "fd=F r|w PATH", for reads of
//   a directory "dir PATH"), and each injected fault as "inject CALL N
//   ERRNO". Opens, opens of a directory listing and its reads also name the
//   code that made them, "from=FILE+0xOFFSET" (the return address within
//   its executable), so that a test can tell the listings apart.
//
// A failing close still closes (as on Linux); a failing readdir returns
// NULL with errno set; a failing getdents64 reads nothing; the other calls
// do nothing when they fail.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum Call {
  kWrite,
  kClose,
  kFtruncate,
  kOpen,
  kOpenat,
  kRename,
  kRenameat,
  kRenameat2,
  kLink,
  kLinkat,
  kUnlink,
  kUnlinkat,
  kReadlinkat,
  kFsync,
  kFdatasync,
  kOpendir,
  kFdopendir,
  kReaddir,
  kReaddir64,
  kGetdents64,
  kCalls
};
const char* const kCallNames[kCalls] = {
    "write",     "close",    "ftruncate", "open",       "openat",  "rename",
    "renameat",  "renameat2", "link",     "linkat",     "unlink",  "unlinkat",
    "readlinkat", "fsync",   "fdatasync", "opendir",    "fdopendir", "readdir",
    "readdir64", "getdents64"};

// A fault whose error is this kills the process instead.
constexpr int kKill = -1;

struct Fault {
  Call call;
  long occurrence;
  bool onwards;
  int error;
  bool short_write;
};

constexpr int kMaxFaults = 8;
constexpr int kMaxTracked = 1024;
constexpr size_t kPathKept = 256;
constexpr int kMaxDirectories = 16;

Fault faults[kMaxFaults];
int fault_count = 0;
long seen[kCalls];
bool parsed = false;
bool disk_full = false;  // set by a short write
int log_fd = -1;

// Files the program opened through the wrapped calls: only their writes,
// closes and truncations are counted.
struct Tracked {
  bool open;
  bool writing;
  char path[kPathKept];
};
Tracked tracked[kMaxTracked];

// Directory listings opened through opendir or fdopendir, and who opened
// them.
struct Listing {
  DIR* dir;
  char detail[kPathKept + 72];  // "dir " and a caller's detail
};
Listing listings[kMaxDirectories];

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);

int error_named(const char* name) {
  const struct {
    const char* name;
    int value;
  } names[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES},
               {"EFBIG", EFBIG},   {"ENOSYS", ENOSYS}, {"EINVAL", EINVAL},
               {"EPERM", EPERM},   {"SIGKILL", kKill}};
  for (const auto& entry : names) {
    if (strcmp(entry.name, name) == 0) return entry.value;
  }
  fprintf(stderr, "fault_shim: unknown errno %s\n", name);
  abort();
}

const char* name_of_error(int error) {
  switch (error) {
    case ENOSPC:
      return "ENOSPC";
    case EIO:
      return "EIO";
    case EACCES:
      return "EACCES";
    case EFBIG:
      return "EFBIG";
    case ENOSYS:
      return "ENOSYS";
    case EINVAL:
      return "EINVAL";
    case EPERM:
      return "EPERM";
    case kKill:
      return "SIGKILL";
    default:
      return "?";
  }
}

void parse_one(char* spec) {
  char* parts[4] = {nullptr, nullptr, nullptr, nullptr};
  int count = 0;
  char* state = nullptr;
  for (char* part = strtok_r(spec, ":", &state); part != nullptr && count < 4;
       part = strtok_r(nullptr, ":", &state)) {
    parts[count++] = part;
  }
  if (count < 3 || fault_count == kMaxFaults) {
    fprintf(stderr, "fault_shim: bad fault %s\n", spec);
    abort();
  }
  Fault& fault = faults[fault_count++];
  fault.call = kCalls;
  for (int i = 0; i < kCalls; ++i) {
    if (strcmp(parts[0], kCallNames[i]) == 0) fault.call = static_cast<Call>(i);
  }
  if (fault.call == kCalls) {
    fprintf(stderr, "fault_shim: unknown call %s\n", parts[0]);
    abort();
  }
  char* end = nullptr;
  fault.occurrence = strtol(parts[1], &end, 10);
  fault.onwards = end != nullptr && *end == '+';
  fault.error = error_named(parts[2]);
  fault.short_write = count == 4 && strcmp(parts[3], "short") == 0;
}

void parse() {
  if (parsed) return;
  parsed = true;
  const char* log_path = getenv("KR_FAULT_LOG");
  if (log_path != nullptr) {
    log_fd = real<OpenFn>("open")(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  const char* text = getenv("KR_FAULTS");
  if (text == nullptr) return;
  static char copy[512];
  snprintf(copy, sizeof copy, "%s", text);
  char* state = nullptr;
  for (char* spec = strtok_r(copy, ",", &state); spec != nullptr;
       spec = strtok_r(nullptr, ",", &state)) {
    parse_one(spec);
  }
}

void log_line(const char* line) {
  if (log_fd < 0) return;
  real<WriteFn>("write")(log_fd, line, strlen(line));
}

// Counts one call; returns the fault to inject for it, if any.
const Fault* count_call(Call call, const char* detail) {
  parse();
  const long occurrence = ++seen[call];
  char line[kPathKept + 64];
  snprintf(line, sizeof line, "%s %ld %s\n", kCallNames[call], occurrence, detail);
  log_line(line);
  for (int i = 0; i < fault_count; ++i) {
    const Fault& fault = faults[i];
    if (fault.call == call &&
        (occurrence == fault.occurrence || (fault.onwards && occurrence > fault.occurrence))) {
      snprintf(line, sizeof line, "inject %s %ld %s%s\n", kCallNames[call], occurrence,
               name_of_error(fault.error), fault.short_write ? " short" : "");
      log_line(line);
      if (fault.error == kKill) raise(SIGKILL);
      return &fault;
    }
  }
  return nullptr;
}

bool is_tracked(int fd) {
  return fd >= 0 && fd < kMaxTracked && tracked[fd].open;
}

const char* fd_detail(int fd, char* buffer, size_t size) {
  snprintf(buffer, size, "fd=%d %s %s", fd, tracked[fd].writing ? "w" : "r", tracked[fd].path);
  return buffer;
}

void track(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= kMaxTracked) return;
  tracked[fd].open = true;
  tracked[fd].writing = (flags & O_ACCMODE) != O_RDONLY;
  snprintf(tracked[fd].path, kPathKept, "%s", path);
}

int fail_with(int error) {
  errno = error;
  return -1;
}

// "PATH from=FILE+0xOFFSET": a path and the code that called for it.
void describe_caller(char* buffer, size_t size, const char* path, const void* caller) {
  Dl_info info;
  if (caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr) {
    const char* file = strrchr(info.dli_fname, '/');
    snprintf(buffer, size, "%s from=%s+0x%lx", path, file != nullptr ? file + 1 : info.dli_fname,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(caller) -
                                        reinterpret_cast<uintptr_t>(info.dli_fbase)));
  } else {
    snprintf(buffer, size, "%s from=?", path);
  }
}

void track_listing(DIR* dir, const char* detail) {
  if (dir == nullptr) return;
  for (Listing& listing : listings) {
    if (listing.dir == nullptr || listing.dir == dir) {
      listing.dir = dir;
      snprintf(listing.detail, sizeof listing.detail, "dir %s", detail);
      return;
    }
  }
}

Listing* listing_of(DIR* dir) {
  for (Listing& listing : listings) {
    if (dir != nullptr && listing.dir == dir) return &listing;
  }
  return nullptr;
}

// Counts a read of a tracked listing; true when it is to fail (errno set).
bool read_fails(Call call, DIR* dir) {
  Listing* listing = listing_of(dir);
  if (listing == nullptr) return false;
  const Fault* fault = count_call(call, listing->detail);
  if (fault == nullptr) return false;
  errno = fault->error;
  return true;
}

// Counts a sync of a file the program opened; -1 when it is to fail.
int sync_call(Call call, int fd, const char* name) {
  using Fn = int (*)(int);
  if (!is_tracked(fd)) return real<Fn>(name)(fd);
  char detail[kPathKept + 32];
  const Fault* fault = count_call(call, fd_detail(fd, detail, sizeof detail));
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>(name)(fd);
}

int open_common(int dirfd, bool at, const char* path, int flags, mode_t mode,
                const void* caller) {
  char detail[kPathKept + 64];
  describe_caller(detail, sizeof detail, path, caller);
  const Fault* fault = count_call(at ? kOpenat : kOpen, detail);
  if (fault != nullptr) return fail_with(fault->error);
  const int fd = at ? real<OpenatFn>("openat")(dirfd, path, flags, mode)
                    : real<OpenFn>("open")(path, flags, mode);
  track(fd, path, flags);
  return fd;
}

mode_t mode_argument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
  if (!is_tracked(fd)) return real<WriteFn>("write")(fd, bytes, count);
  char detail[kPathKept + 32];
  const Fault* fault = count_call(kWrite, fd_detail(fd, detail, sizeof detail));
  if (disk_full) return fail_with(ENOSPC);
  if (fault == nullptr) return real<WriteFn>("write")(fd, bytes, count);
  if (fault->short_write && count > 1) {
    disk_full = true;
    return real<WriteFn>("write")(fd, bytes, count / 2);
  }
  return fail_with(fault->error);
}

int close(int fd) {
  if (!is_tracked(fd)) return real<CloseFn>("close")(fd);
  char detail[kPathKept + 32];
  const Fault* fault = count_call(kClose, fd_detail(fd, detail, sizeof detail));
  tracked[fd].open = false;
  const int result = real<CloseFn>("close")(fd);
  return fault != nullptr ? fail_with(fault->error) : result;
}

int ftruncate(int fd, off_t length) {
  using Fn = int (*)(int, off_t);
  if (!is_tracked(fd)) return real<Fn>("ftruncate")(fd, length);
  char detail[kPathKept + 32];
  const Fault* fault = count_call(kFtruncate, fd_detail(fd, detail, sizeof detail));
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("ftruncate")(fd, length);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_common(AT_FDCWD, false, path, flags, mode, __builtin_return_address(0));
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_common(AT_FDCWD, false, path, flags, mode, __builtin_return_address(0));
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_common(dirfd, true, path, flags, mode, __builtin_return_address(0));
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_common(dirfd, true, path, flags, mode, __builtin_return_address(0));
}

// What a build with _FORTIFY_SOURCE calls where a program passes no mode.
int __open_2(const char* path, int flags) {
  return open_common(AT_FDCWD, false, path, flags, 0, __builtin_return_address(0));
}

int __open64_2(const char* path, int flags) {
  return open_common(AT_FDCWD, false, path, flags, 0, __builtin_return_address(0));
}

int __openat_2(int dirfd, const char* path, int flags) {
  return open_common(dirfd, true, path, flags, 0, __builtin_return_address(0));
}

int __openat64_2(int dirfd, const char* path, int flags) {
  return open_common(dirfd, true, path, flags, 0, __builtin_return_address(0));
}

int rename(const char* from, const char* to) {
  using Fn = int (*)(const char*, const char*);
  const Fault* fault = count_call(kRename, from);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("rename")(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  using Fn = int (*)(int, const char*, int, const char*, unsigned int);
  const Fault* fault = count_call(kRenameat2, from);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("renameat2")(from_dir, from, to_dir, to, flags);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  using Fn = int (*)(int, const char*, int, const char*);
  const Fault* fault = count_call(kRenameat, from);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("renameat")(from_dir, from, to_dir, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  using Fn = int (*)(int, const char*, int, const char*, int);
  const Fault* fault = count_call(kLinkat, from);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("linkat")(from_dir, from, to_dir, to, flags);
}

int unlinkat(int dir, const char* path, int flags) {
  using Fn = int (*)(int, const char*, int);
  const Fault* fault = count_call(kUnlinkat, path);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("unlinkat")(dir, path, flags);
}

ssize_t readlinkat(int dir, const char* path, char* buffer, size_t size) {
  using Fn = ssize_t (*)(int, const char*, char*, size_t);
  const Fault* fault = count_call(kReadlinkat, path);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("readlinkat")(dir, path, buffer, size);
}

int link(const char* from, const char* to) {
  using Fn = int (*)(const char*, const char*);
  const Fault* fault = count_call(kLink, from);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("link")(from, to);
}

int unlink(const char* path) {
  using Fn = int (*)(const char*);
  const Fault* fault = count_call(kUnlink, path);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("unlink")(path);
}

int fsync(int fd) {
  return sync_call(kFsync, fd, "fsync");
}

int fdatasync(int fd) {
  return sync_call(kFdatasync, fd, "fdatasync");
}

DIR* opendir(const char* path) {
  using Fn = DIR* (*)(const char*);
  char detail[kPathKept + 64];
  describe_caller(detail, sizeof detail, path, __builtin_return_address(0));
  const Fault* fault = count_call(kOpendir, detail);
  if (fault != nullptr) {
    errno = fault->error;
    return nullptr;
  }
  DIR* dir = real<Fn>("opendir")(path);
  track_listing(dir, detail);
  return dir;
}

DIR* fdopendir(int fd) {
  using Fn = DIR* (*)(int);
  if (!is_tracked(fd)) return real<Fn>("fdopendir")(fd);
  char detail[kPathKept + 64];
  describe_caller(detail, sizeof detail, tracked[fd].path, __builtin_return_address(0));
  const Fault* fault = count_call(kFdopendir, detail);
  if (fault != nullptr) {
    errno = fault->error;
    return nullptr;
  }
  DIR* dir = real<Fn>("fdopendir")(fd);
  // The listing owns the descriptor now: closedir closes it unseen.
  if (dir != nullptr) tracked[fd].open = false;
  track_listing(dir, detail);
  return dir;
}

struct dirent* readdir(DIR* dir) {
  using Fn = struct dirent* (*)(DIR*);
  if (read_fails(kReaddir, dir)) return nullptr;
  return real<Fn>("readdir")(dir);
}

struct dirent64* readdir64(DIR* dir) {
  using Fn = struct dirent64* (*)(DIR*);
  if (read_fails(kReaddir64, dir)) return nullptr;
  return real<Fn>("readdir64")(dir);
}

ssize_t getdents64(int fd, void* buffer, size_t length) {
  using Fn = ssize_t (*)(int, void*, size_t);
  if (!is_tracked(fd)) return real<Fn>("getdents64")(fd, buffer, length);
  char path[kPathKept + 8];
  snprintf(path, sizeof path, "dir %s", tracked[fd].path);
  char detail[kPathKept + 72];
  describe_caller(detail, sizeof detail, path, __builtin_return_address(0));
  const Fault* fault = count_call(kGetdents64, detail);
  if (fault != nullptr) return fail_with(fault->error);
  return real<Fn>("getdents64")(fd, buffer, length);
}

int closedir(DIR* dir) {
  using Fn = int (*)(DIR*);
  Listing* listing = listing_of(dir);
  if (listing != nullptr) listing->dir = nullptr;
  return real<Fn>("closedir")(dir);
}

}  // extern "C"
