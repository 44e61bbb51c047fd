// Replacing the color file for the modes that write one: each step succeeds
// or ends the program.
#pragma once

#include "colordata/color_file.h"

// Error 6 unless the color file may be replaced; *target: what is there.
void xcheck_color_file(platform::Target* target);

// Writes `lines` as the color file in place of `target` (xcheck_color_file):
// error 6 when no file can be made in the color directory, error 11 when
// the new file could not be put in place.
void xwrite_color_file(const platform::Target& target, const ColorFileLines& lines);
