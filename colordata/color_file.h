// The color file KR_COLOR.DAT: 15 palette lines, the attribute line, the
// data name line and the source name line.
#pragma once

#include "platform/platform.h"

#include "common/program_state.h"

constexpr int kPaletteLines = 15;
constexpr int kPaletteValues = 3;
constexpr int kAttributeValues = 16;
constexpr int kColorFileLines = 18;
constexpr int kDataNameLine = 16;    // index of line 17
constexpr int kSourceNameLine = 17;  // index of line 18
constexpr int kPaletteRange = 16;    // palette values 0..15
constexpr int kAttributeRange = 8;   // attribute values 0..7

struct ColorFileLines {
  char line[kColorFileLines][kLineSize];
};

// Palette line of three values 0..15, each right-aligned in two characters,
// joined by commas, with its line end. Every field is two characters, so
// the line always fits (true).
bool make_palette_line(char (&line)[kLineSize], const int (&values)[kPaletteValues]);
// Attribute line of sixteen values 0..7, each field followed by a comma.
bool make_attribute_line(char (&line)[kLineSize], const int (&values)[kAttributeValues]);

// What is wrong with a palette or attribute line, as its reader found it.
enum class LineProblem {
  kNone,
  kMissing,     // the file ended before the line
  kNoLineEnd,   // the line is cut short (the file's end, a NUL, or too long)
  kNotNumber,   // a field holds something other than blanks and digits
  kOutOfRange,  // a value past the line's range
  kFieldCount,  // too few or too many fields
};

// Reads the values of a line as its fields hold them: comma-separated
// fields of blanks and decimal digits (on the attribute line each field is
// followed by its comma). Every value that could be read is stored, the
// others are -1; the first problem found is returned.
LineProblem parse_palette_line(const char* line, int (&values)[kPaletteValues]);
LineProblem parse_attribute_line(const char* line, int (&values)[kAttributeValues]);

// The written form of a palette (`palette`) or attribute line, what make_*
// writes for the values its fields hold, into `made`. False when they do
// not hold values in range.
inline bool written_form(const char* line, bool palette, char (&made)[kLineSize]) {
  if (palette) {
    int values[kPaletteValues];
    return parse_palette_line(line, values) == LineProblem::kNone &&
           make_palette_line(made, values);
  }
  int values[kAttributeValues];
  return parse_attribute_line(line, values) == LineProblem::kNone &&
         make_attribute_line(made, values);
}

// Reads the 18 lines of the color file `name` of `directory` (missing lines
// come back empty). False when it cannot be opened.
bool read_color_file(const platform::Directory& directory, const char* name,
                     ColorFileLines* lines);
// True when line 18 is exactly the divine-will source name and its line end.
bool holds_divine_will_set(const ColorFileLines& lines);
// True when the lines are exactly what divine-will mode writes: 15 palette
// lines and the attribute line in its own form and ranges, a data name line
// of its 23 characters, and the source name line, each whole with its line
// end. Only such a set can be filed: every record of a collection file then
// has the size that its record arithmetic counts with.
bool is_divine_will_form(const ColorFileLines& lines);

// A new color file is written to a temporary file that replaces the old one
// only once it is complete; whatever happens, the old color file stays as it
// was until then.

// Whether a new color file may be put in place of the color file of
// `directory` (it is missing, or a file the run may replace); *target: what
// is there, for write_color_file. Puts back first what an interrupted
// replacement left there.
bool color_file_replaceable(const platform::Directory& directory, platform::Target* target);

enum class ColorFileWrite {
  kWritten,
  kNoTempFile,  // no file could be made in the color directory
  kNotWritten,  // a write, the sync, the close or the replacement failed
};

// Writes `lines` as the color file of `directory`, in place of `target`
// (from color_file_replaceable), clearing the directory's debris first.
ColorFileWrite write_color_file(const platform::Directory& directory,
                                const platform::Target& target, const ColorFileLines& lines);
