// Replacing the color file for the modes that write one: each step succeeds
// or ends the program.
#pragma once

#include "colordata/color_file.h"

// Error 6 unless the color file may be replaced.
void xcheck_color_file();

// Writes `lines` as the color file: error 6 when no file can be made in the
// color directory, error 11 when the new file could not be put in place.
void xwrite_color_file(const ColorFileLines& lines);
