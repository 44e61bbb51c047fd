// Files locked by their writer (flock on the writer's descriptor) for as
// long as they exist: a temporary file, or the hold file of a color
// directory. One that no live run has locked is debris.
#pragma once

#include <sys/types.h>

#include "platform/platform.h"

namespace posix {

// No letters, so one spelling; a temporary file's extension, so that the
// program's searches never list it.
constexpr char kHoldName[] = "~~~~~~~~.$$$";

// flock, tried again after a signal.
int lock(int fd, int how);

// The file open as `fd` is still the entry `name` of `dir_fd`.
bool still_named(int fd, int dir_fd, const char* name);

// Creates the new file `name` in `dir_fd` with `mode` (less the umask) and
// locks it. A run clearing debris may take the file away before the lock;
// then it is no longer ours and -1 comes back with EEXIST, as for a taken
// name, so that another name is tried.
int create_locked(int dir_fd, const char* name, mode_t mode);

// Removes the entry `name` of `dir_fd` when it is a regular file that no
// live run has locked, and only while this run has it locked, so that a
// writer that has just made it notices. `flags`: how it may be opened
// (O_RDONLY, or O_WRONLY for a file that has no read bits).
void remove_if_unlocked(int dir_fd, const char* name, int flags);

}  // namespace posix
