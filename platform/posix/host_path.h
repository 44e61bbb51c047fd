// How a DOS path names a file on a POSIX host: backslashes become slashes,
// and names are found regardless of ASCII letter case.
#pragma once

#include <string>

#include "platform/ascii_case.h"

namespace posix {

struct HostPath {
  std::string path;  // the host path, spelled as found on disk where found
  bool found;        // every component exists, in some letter case
};

// Turns every backslash into '/'; nothing else is rewritten.
std::string slashed(const char* dos_path);

// True when `name` holds an ASCII letter: a name without one has a single
// spelling, so no case-blind look is needed for it.
bool has_ascii_letter(const std::string& name);

// True when the ASCII-uppercased forms of `a` and `b` are equal.
inline bool same_name_ignoring_case(const char* a, const char* b) {
  return platform::equal_ignoring_ascii_case(a, b);
}

// Resolves the host path `path` ('/' separates components) component by
// component. A component that does not exist as spelled is looked up
// without regard to ASCII letter case in its directory and takes the
// spelling found there; from the first one that cannot be found on, the
// components keep the given spelling.
HostPath resolve_host_path(const std::string& path);

// The same for a DOS path: resolve_host_path(slashed(dos_path)).
HostPath resolve(const char* dos_path);

}  // namespace posix
