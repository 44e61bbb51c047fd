// Directory searches and paths for the modes: a directory that could not be
// read ends the program with error 13, a path that does not fit with the
// error its caller names.
#pragma once

#include "common/error_exit.h"
#include "platform/platform.h"

namespace detail {
inline bool xfound_or_fail(platform::SearchStatus status) {
  if (status == platform::kUnreadable) fail(kUnreadableDirectory);
  return status == platform::kFound;
}
}  // namespace detail

// True when one more file of `directory` matches `pattern` (the first one
// for a new FindRecord{}), false when no further one does.
inline bool xfind_file(platform::Directory* directory, const char* pattern,
                       platform::FindRecord* found) {
  return detail::xfound_or_fail(platform::find_file(directory, pattern, found));
}
