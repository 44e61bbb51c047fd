// What the POSIX backend does with directories: opens them and host paths
// regardless of letter case, reads their entries, finds the other spelling
// of a name, and syncs them.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "platform/platform.h"

namespace posix {

// A host path and its terminator: the host's limit, past which no call
// takes a path (ENAMETOOLONG).
constexpr size_t kPathBytes = PATH_MAX;

// A name of an entry and its terminator.
constexpr size_t kNameBytes = NAME_MAX + 1;

// Resolves the host path path[0, length) ('/' separates components, a
// terminator follows it) component by component, in place. A component
// that does not exist as spelled is looked up without regard to ASCII
// letter case in its directory and takes the spelling found there (the
// first in byte order, of the same length); from the first one that cannot
// be found on, the components keep the given spelling. True when every
// component exists, in some letter case (false for an empty path).
bool resolve_in_place(char* path, size_t length);

// Opens the directory at the host path `host` (as spelled, or where that is
// missing, as found regardless of ASCII letter case) as `directory`, whose
// text is `text`.
void open_host_directory(const char* host, const char* text, platform::Directory* directory);

// Reads the entries of the directory open as `dir_fd` from its start, on a
// descriptor of its own, handing each to `take`, which returns false to
// stop. False when the directory could not be read.
template <typename Take>
bool read_entries(int dir_fd, Take take) {
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(struct dirent64) char buffer[32768];  // as glibc's readdir reads
  ssize_t got = 0;
  bool more = true;
  while (more && (got = getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; more && at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (entry->d_ino != 0) more = take(*entry);
    }
  }
  // A directory removed while it is read has simply ended.
  const int error = got < 0 && errno != ENOENT ? errno : 0;
  ::close(fd);
  errno = error;
  return error == 0;
}

// True when `name` holds an ASCII letter: a name without one has a single
// spelling.
bool has_ascii_letter(const char* name);

// True when `entry` equals `name` but for ASCII letter case.
bool same_ignoring_case(const char* entry, const char* name);

// The entry of `directory` whose name equals `name` but for ASCII letter
// case, for a name missing as spelled: the first such name in byte order,
// in `spelling`. False when there is none (or `name` has no letter).
bool other_spelling(const platform::Directory& directory, const char* name,
                    char (&spelling)[kNameBytes]);

// Makes what was renamed into or made in the directory open as `fd` reach
// the disk.
void sync_directory(int fd);

// The same for `directory`, which may be open as a place only.
void sync_directory(const platform::Directory& directory);

// Lets go of the matches of the last search of `directory` (search.cpp).
void release_listing(platform::Directory* directory);

// Lets go of the hold of `directory`, where this run holds it (hold.cpp).
void release_hold(platform::Directory* directory);

}  // namespace posix
