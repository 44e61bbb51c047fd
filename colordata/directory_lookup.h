// Finding the color directory and forming the paths the modes work with.
#pragma once

#include "common/program_state.h"

enum class Lookup {
  kFound,
  kNoDataFile,  // KR_DATA.DAT cannot be opened
  kNoKeyLine,   // it holds no usable KR_HUE line (an empty directory text
                // included)
};

// Reads the directory text of the KR_HUE line of KR_DATA.DAT in the current
// directory into `directory`.
Lookup look_up_color_directory(char (&directory)[kPathSize]);

// Takes a directory text given on the command line; false if it is empty or
// longer than the path buffer can hold with a file name after it.
bool take_color_directory(const char* directory);

// Appends one backslash to the path buffer and forms the color file path.
void build_paths();
