// The hold of a color directory against other filings: a file in it that
// its holder creates (or finds) and holds with flock while the run lasts,
// and removes before it lets go. Its permission bits give write access to
// the classes of users who may write the directory's files and read access
// to nobody; only a descriptor open for writing can be had, so a user who
// may only read the directory cannot hold it. A hold file that nobody holds
// (its run was killed) is taken over by the next filing, or swept away as
// debris by any run that writes.
#pragma once

#include "platform/posix/folder.h"

namespace posix {

// No letters, so one spelling; a temporary file's extension, so that the
// program's searches never list it.
constexpr char kHoldName[] = "~~~~~~~~.$$$";

// Removes the hold file of `folder` when nobody holds it.
void remove_unheld_hold(const Folder& folder);

// Lets go of the directory this run holds, as the end of the run does.
void let_go_of_hold();

}  // namespace posix
