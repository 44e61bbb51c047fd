// The four modes. Each expects the path buffer (color directory and "\") and
// the color file path to be set, prints its own messages and report, and
// returns when done; a failure ends the program through the error exit.
#pragma once

void run_random_select_mode();
void run_divine_will_mode();
void run_mixed_mode();
void run_filing_mode();
