// The program's first own step: reads the argument words and runs one action.
#pragma once

// `words` are the command-line words after the program's name.
void run_entry(int count, const char* const* words);
