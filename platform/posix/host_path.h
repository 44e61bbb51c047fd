// Host paths found regardless of ASCII letter case, component by component.
#pragma once

#include <limits.h>
#include <stddef.h>

namespace posix {

// A host path and its terminator: the host's limit, past which no call
// takes a path (ENAMETOOLONG).
constexpr size_t kPathBytes = PATH_MAX;

// Resolves the host path path[0, length) ('/' separates components, a
// terminator follows it) component by component, in place. A component
// that does not exist as spelled is looked up without regard to ASCII
// letter case in its directory and takes the spelling found there (the
// first in byte order, of the same length); from the first one that cannot
// be found on, the components keep the given spelling. True when every
// component exists, in some letter case (false for an empty path).
bool resolve_in_place(char* path, size_t length);

}  // namespace posix
