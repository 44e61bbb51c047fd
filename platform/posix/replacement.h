// The one decision per run on what a name to be replaced is (a file, or a
// link the run may follow to one), kept from the check to the replacement.
#pragma once

#include "platform/posix/links.h"

namespace posix {

// What the DOS path `dos_path` is, decided the first time it is asked for
// (can_replace decides afresh) and then kept: the model of a new file's
// permission bits and the target of its replacement are the file that
// was checked.
const Pin& pinned(const char* dos_path);

// Forgets the kept decision (a new run in the same process: tests).
void forget_pin();

}  // namespace posix
