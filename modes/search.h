// What the modes make of a directory search's answer.
#pragma once

#include "common/console.h"
#include "platform/platform.h"

// True when the search reported a file, false when nothing (more) matches;
// a directory that could not be read ends the program with error 13.
inline bool search_found(platform::SearchStatus status) {
  if (status == platform::kUnreadable) fail(kUnreadableDirectory);
  return status == platform::kFound;
}
