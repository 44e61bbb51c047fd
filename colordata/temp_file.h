// Temporary files in the color directory: new sets are written whole under a
// name that none of the program's search patterns matches, then put in place.
#pragma once

#include "cli/program_state.h"
#include "platform/platform.h"

// Creates the first free ~~~~~~nn.$$$ (nn = 00..99) in the color directory.
// On kOpened, `path` holds its name and *file its slot; otherwise the status
// says why no file could be made there.
platform::OpenStatus create_temp_file(char (&path)[kPathSize], int* file);
