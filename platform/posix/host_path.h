// How a DOS path names a file on a POSIX host: backslashes become slashes,
// and names are found regardless of ASCII letter case.
#pragma once

#include <limits.h>
#include <stddef.h>

#include "platform/ascii_case.h"
#include "platform/posix/entry_read.h"

namespace posix {

// A host path and its terminator: the host's limit, past which no call
// takes a path (ENAMETOOLONG).
constexpr size_t kPathBytes = PATH_MAX;

// Copies the first `length` bytes of `dos_path` (no terminator among them)
// to `path` with every backslash turned into '/'; nothing else is
// rewritten. False, with errno ENAMETOOLONG, when they do not fit.
bool slashed(const char* dos_path, size_t length, char (&path)[kPathBytes]);

// True when `name` holds an ASCII letter: a name without one has a single
// spelling, so no case-blind look is needed for it.
bool has_ascii_letter(const char* name);

// Reads the rest of `read` for the entries whose names equal
// name[0, length) but for ASCII letter case; of several, the first in byte
// order. Found, its `length` bytes and a terminator go to `spelling` (which
// may be `name` itself). False when there is none.
bool first_spelling(EntryRead* read, const char* name, size_t length, char* spelling);

// Resolves the host path path[0, length) ('/' separates components, a
// terminator follows it) component by component, in place. A component
// that does not exist as spelled is looked up without regard to ASCII
// letter case in its directory and takes the spelling found there (of the
// same length); from the first one that cannot be found on, the
// components keep the given spelling. True when every component exists, in
// some letter case (false for an empty path).
bool resolve_in_place(char* path, size_t length);

}  // namespace posix
