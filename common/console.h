// Console output and the one error exit.
#pragma once

#include <stdint.h>

#include "common/program_state.h"

void print(const char* text);
// Prints `format`, filling each %s with a text and each %d with an int.
void print_format(const char* format, ...);

// Stores `code`, prints its message and ends the program with status 1.
// Messages with names take them from the program state: 4, 5 and 10 the
// source name; 11 the unwritten name; 12 the source name and the new name.
[[noreturn]] void fail(ErrorCode code);
