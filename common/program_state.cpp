// The one instance of the program state, zero-initialized (no start-up code
// runs for it, and it takes no room in the DOS program's file).
#include "common/program_state.h"

#include "common/text.h"

ProgramState state;
