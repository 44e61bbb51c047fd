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
// directory into `directory_text`.
Lookup look_up_color_directory(char (&directory_text)[kPathSize]);

// Forms the color directory (the text and one backslash) and the color file
// path from a directory text. False, leaving both empty, when the text is
// empty (it would name the root directory) or longer than the path buffer
// can hold with a file name after it.
[[nodiscard]] bool build_paths(const char* directory_text, char (&directory)[kPathSize],
                 char (&color_file_path)[kPathSize]);
