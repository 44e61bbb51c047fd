// The one instance of the program state, constant-initialized (no start-up
// code runs for it).
#include "common/program_state.h"

#include "common/text.h"

ProgramState state = {{}, {}, {}, {}, {}, {}, 0, kDefaultDivineWillRatio};

int color_directory_length() {
  static constexpr int kColorFileNameLength = 12;  // KR_COLOR.DAT
  const int length = text_length(state.color_file_path) - kColorFileNameLength;
  return length < 0 ? 0 : length;
}
