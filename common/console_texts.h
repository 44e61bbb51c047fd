// Every fixed console text of the program, as Shift-JIS bytes.
#pragma once

#include "common/program_state.h"

namespace texts {

extern const char kFullBanner[];
extern const char kTitleHeader[];
extern const char kHowToScreen[];
extern const char kFormatScreen[];

// Result report of random-select and divine-will modes: %s source name,
// then %s data name (which carries its own line end).
extern const char kResultReport[];

// The names of the program state that fill an error message's %s, in order.
enum class ErrorNames : uint8_t {
  kNone,
  kSourceName,
  kUnwrittenName,
  kSourceAndNewName,
};

struct Error {
  ErrorCode code;
  ErrorNames names;
  const char* message;
};

// The error of `code` (that of kBadParameters for a code that has none).
const Error& error_of(ErrorCode code);

extern const char kDivineWillSourceName[];      // 神の思し召し
extern const char kDivineWillSourceNameLine[];  // the same and "\n"

extern const char kChoseRandomSelect[];
extern const char kChoseDivineWill[];

// Filing report: %s data name, %s source name, %s source name, %d count.
extern const char kFilingReport[];
// Rename report: %s old name, %s new name.
extern const char kRenameReport[];

}  // namespace texts
