// The color file KR_COLOR.DAT: 15 palette lines, the attribute line, the
// data name line and the source name line.
#pragma once

#include "cli/program_state.h"

constexpr int kPaletteLines = 15;
constexpr int kAttributeValues = 16;
constexpr int kColorFileLines = 18;
constexpr int kDataNameLine = 16;    // index of line 17
constexpr int kSourceNameLine = 17;  // index of line 18

struct ColorFileLines {
  char line[kColorFileLines][kLineSize];
};

// Palette line of three values 0..15, each right-aligned in two characters,
// joined by commas, with its line end.
void make_palette_line(char (&line)[kLineSize], const int (&values)[3]);
// Attribute line of sixteen values 0..7, each field followed by a comma.
void make_attribute_line(char (&line)[kLineSize], const int (&values)[kAttributeValues]);

// Reads the 18 lines of the color file (missing lines come back empty).
// Ends the program with error 6 when it cannot be opened.
void read_color_file(ColorFileLines* lines);
// True when line 18 is exactly the divine-will source name and its line end.
bool holds_divine_will_set(const ColorFileLines& lines);

// A new color file is written to a temporary file that replaces KR_COLOR.DAT
// only once it is complete. begin_color_file ends the program with error 6
// when KR_COLOR.DAT is read-only or no file can be made in the color
// directory; finish_color_file with error 11 when any write, the close or the
// replacement fails. Either way the old color file stays as it was.
int begin_color_file();
void abandon_color_file(int file);
void finish_color_file(int file);
