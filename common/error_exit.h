// The one error exit of kr_tints.
#pragma once

#include "common/program_state.h"

// Stores `code`, prints its message and ends the program with status 1.
// Messages with names take them from the program state: 4, 5 and 10 the
// source name; 11 the unwritten name; 12 the source name and the new name.
[[noreturn]] void fail(ErrorCode code);
