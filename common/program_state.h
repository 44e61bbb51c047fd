// The program state: what the entry prepares for the modes and what the
// messages and reports show. It lives from start to exit.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

constexpr int kPathSize = 128;
constexpr int kMaxDirectoryText = 114;  // leaves room for "\" and an 8.3 name
constexpr int kLineSize = 64;           // every color and collection line
constexpr int kDataNameSize = 64;
constexpr int kSourceNameSize = 32;
constexpr int kDefaultDivineWillRatio = 3;

// Error codes: each has its message in the console texts.
enum ErrorCode : int16_t {
  kBadParameters = 1,
  kNoDataFile = 2,
  kNoCollectionFile = 3,
  kNoMorePendingNames = 4,
  kCannotOpenCollection = 5,
  kCannotOpenColorFile = 6,
  kNotDivineWill = 7,
  kBadRatio = 8,
  kNoKeyLine = 9,
  kIncompleteRecord = 10,
  kWriteFailed = 11,
  kRenameFailed = 12,
  kUnreadableDirectory = 13,
  kDirectoryBusy = 14,
};

struct ProgramState {
  char directory[kPathSize];        // the color directory and "\"
  char color_file_path[kPathSize];  // the color directory and KR_COLOR.DAT
  char data_name[kDataNameSize];
  char source_name[kSourceNameSize];
  char unwritten_name[kSourceNameSize];  // the file a failed write names
  char new_name[kSourceNameSize];        // the name a refused rename names
  int16_t error_code;
  int16_t divine_will_ratio;  // set by the entry before a mode runs
};

extern ProgramState state;

// The path of the file (or pattern) `name` in the color directory; false
// when it would not fit.
[[nodiscard]] bool path_in_color_directory(char (&path)[kPathSize], const char* name);
