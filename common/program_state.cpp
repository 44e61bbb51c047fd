// The one instance of the program state, zero-initialized (no start-up code
// runs for it, and it takes no room in the DOS program's file).
#include "common/program_state.h"

#include "common/text.h"

ProgramState state;

bool path_in_color_directory(char (&path)[kPathSize], const char* name) {
  return copy_text(path, state.directory) && append_text(path, name);
}
