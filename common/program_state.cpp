// The one instance of the program state, constant-initialized (no start-up
// code runs for it).
#include "common/program_state.h"

#include "common/text.h"

ProgramState state = {{}, {}, {}, {}, {}, {}, {}, 0, kDefaultDivineWillRatio};
