// The program's entry, defined by the program above the platform: each
// backend's start-up calls it, and ends the program with status 0 when it
// returns.
#pragma once

// `words` are the command-line words after the program's name. `cut_short`:
// the host could not hand over the whole command line (on DOS, a command
// tail longer than the PSP holds), so `words` may lack some of it.
void program_entry(int count, const char* const* words, bool cut_short);
