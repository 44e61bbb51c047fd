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

// The path of `name` in the color directory, or the end of the program with
// `error` when it does not fit.
inline void xpath_in_color_directory(char (&path)[kPathSize], const char* name, ErrorCode error) {
  if (!path_in_color_directory(path, name)) fail(error);
}

// True when a file matches `pattern`, false when none does.
inline bool xfind_first(const char* pattern, platform::FindRecord* found) {
  return detail::xfound_or_fail(platform::find_first(pattern, found));
}

// True when one more file matches, false when no further one does.
inline bool xfind_next(platform::FindRecord* found) {
  return detail::xfound_or_fail(platform::find_next(found));
}
