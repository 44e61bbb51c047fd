// The one instance of the program state, constant-initialized (no start-up
// code runs for it).
#include "common/program_state.h"

#include "common/text.h"

ProgramState state = {{}, {}, {}, {}, {}, {}, 0, kDefaultDivineWillRatio};

bool path_in_color_directory(char (&path)[kPathSize], const char* name) {
  return copy_text(path, state.directory) && append_text(path, name);
}
