// The one error exit of kr_tints.
#pragma once

#include "common/program_state.h"

// Stores `code`, prints its message (with the names of the program state
// that its row of the console texts names) and ends the program with
// status 1.
[[noreturn]] void fail(ErrorCode code);

// Fails with `code` once `name` is the name its message shows from `slot`
// (an empty name should it not fit: the message never shows a part of one).
[[noreturn]] void fail_naming(ErrorCode code, char (&slot)[kSourceNameSize], const char* name);
