// Every fixed console text of the program, as Shift-JIS bytes.
#pragma once

namespace texts {

extern const char kFullBanner[];
extern const char kTitleHeader[];
extern const char kHowToScreen[];
extern const char kFormatScreen[];

// Result report of random-select and divine-will modes: %s source name,
// then %s data name (which carries its own line end).
extern const char kResultReport[];

// Indexed by error code; %s placeholders are filled by the error exit.
extern const char* const kErrorMessages[];
extern const int kErrorMessageCount;

extern const char kDivineWillSourceName[];      // 神の思し召し
extern const char kDivineWillSourceNameLine[];  // the same and "\n"

extern const char kChoseRandomSelect[];
extern const char kChoseDivineWill[];

// Filing report: %s data name, %s source name, %s source name, %d count.
extern const char kFilingReport[];
// Rename report: %s old name, %s new name.
extern const char kRenameReport[];

}  // namespace texts
