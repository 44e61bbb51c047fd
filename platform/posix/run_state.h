// What a run of the POSIX backend keeps: its folders, its listing and its
// kept decision of a name to be replaced.
#pragma once

namespace posix {

// Closes every folder and forgets what this run decided of names in them:
// a new run in the same process, as the unit tests start one per case.
void forget_run_state();

// Lets go of the directory this run holds, as the end of the run does: a
// hosted program that moves on to another directory (hold.cpp).
void let_go_of_hold();

}  // namespace posix
