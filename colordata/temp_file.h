// Temporary files in the color directory: new files are written whole under
// a name that none of the program's search patterns matches, then put in
// place.
#pragma once

#include "common/program_state.h"
#include "platform/platform.h"

// Removes the debris of runs that died: the temporary files of the color
// directory that no live run holds. Every run that writes does this first,
// so that killed runs can never use the names up. `directory` ends in a
// backslash.
void clear_debris(const char* directory);

// Creates the first free temporary name in `directory` (which ends in a
// backslash), with the permission bits of `model` where that exists. On
// kOpened, `path` holds its path and *file its slot; otherwise the status
// says why no file could be made there.
platform::OpenStatus create_temp_file(char (&path)[kPathSize], const char* directory,
                                      const char* model, int* file);

// Puts the temporary file `temp_path`, open as `file`, at `path` (with
// `replace`, in place of what is there) and closes it; unless that worked,
// the temporary file is removed.
platform::InstallStatus install_temp_file(int file, const char* temp_path, const char* path,
                                          bool replace);
