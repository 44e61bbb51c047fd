// Directory searches for the modes: a directory that could not be read ends
// the program with error 13.
#pragma once

#include "common/error_exit.h"
#include "platform/platform.h"

namespace detail {
inline bool found_or_fail(platform::SearchStatus status) {
  if (status == platform::kUnreadable) fail(kUnreadableDirectory);
  return status == platform::kFound;
}
}  // namespace detail

// True when a file matches `pattern`, false when none does.
inline bool xfind_first(const char* pattern, platform::FindRecord* found) {
  return detail::found_or_fail(platform::find_first(pattern, found));
}

// True when one more file matches, false when no further one does.
inline bool xfind_next(platform::FindRecord* found) {
  return detail::found_or_fail(platform::find_next(found));
}
