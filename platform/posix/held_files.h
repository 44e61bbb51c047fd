// Files held by their writer for as long as they exist (flock on the
// writer's descriptor): a temporary file, or the file that holds a color
// directory against other filings. One that no live run holds is debris.
#pragma once

#include <sys/types.h>

namespace posix {

// The file by which a filing holds its color directory (hold.cpp): no
// letters, so one spelling; a temporary file's extension, so that the
// program's searches never list it.
constexpr char kHoldName[] = "~~~~~~~~.$$$";

// Creates the new file `name` in `dir_fd` with `mode` (less the umask) and
// holds it. A run clearing debris may take the file away before the hold;
// then it is no longer ours and -1 comes back with EEXIST, as for a taken
// name, so that another name is tried.
int create_held(int dir_fd, const char* name, mode_t mode);

// Removes the entry `name` of `dir_fd` when it is a regular file that no
// live run holds, and only while this run holds it, so that a writer that
// has just made it notices. `flags`: how it may be opened (O_RDONLY, or
// O_WRONLY for a file that has no read bits).
void remove_if_unheld(int dir_fd, const char* name, int flags);

// The file open as `fd` is still the entry `name` of `dir_fd`.
bool still_named(int fd, int dir_fd, const char* name);

// flock, tried again after a signal.
int lock(int fd, int how);

}  // namespace posix
