// The four modes. Each expects the path buffer (color directory and "\") and
// the color file path to be set, prints its own messages and report, and
// returns when done; a failure ends the program through the error exit.
#pragma once

#include <stdint.h>

void xrun_random_select_mode();
void xrun_divine_will_mode();
void xrun_mixed_mode();
void xrun_filing_mode();

// Random-select mode's steps once a collection file is chosen: record
// `index` of the file `name` in the color directory copied into the color
// file and reported; with kDrawRecord, the record is drawn by the file's
// `size` on disk. Any failure ends the program.
constexpr int32_t kDrawRecord = -1;
void xcopy_collection_record(const char* name, int32_t size, int32_t index);
