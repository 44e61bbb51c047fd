// Color file layout, reading, and safe replacement.
#include "colordata/color_file.h"

#include "common/console_texts.h"
#include "common/text.h"
#include "colordata/file_names.h"
#include "platform/platform.h"

namespace {

constexpr int kDivineWillDataNameLength = 23;  // "G_Color mm/dd hh:mm:ss "

// A value as the last two characters of a space and its decimal digits.
bool append_value_field(char (&line)[kLineSize], int value) {
  char field[13] = " ";  // a space and any 32-bit value
  return append_decimal(field, sizeof field, value) &&
         append_bytes(line, kLineSize, field + text_length(field) - 2, 2);
}

// The value of one field of blanks and digits, [from, to); -1 with
// *problem set when it holds anything else or a value past `range`.
int parse_field(const char* from, const char* to, int range, LineProblem* problem) {
  int value = 0;
  bool digits = false;
  for (const char* at = from; at < to; ++at) {
    if (*at >= '0' && *at <= '9') {
      digits = true;
      if (value < range) value = value * 10 + (*at - '0');
    } else if (*at != ' ') {
      digits = false;
      break;
    }
  }
  if (!digits) {
    *problem = LineProblem::kNotNumber;
    return -1;
  }
  if (value >= range) {
    *problem = LineProblem::kOutOfRange;
    return -1;
  }
  return value;
}

// `count` fields; with `comma_after_each` every field ends in a comma,
// otherwise commas stand between them.
LineProblem parse_fields(const char* line, int* values, int count, int range,
                         bool comma_after_each) {
  for (int i = 0; i < count; ++i) values[i] = -1;
  if (line[0] == '\0') return LineProblem::kMissing;
  LineProblem problem = LineProblem::kNone;
  int fields = 0;
  const char* at = line;
  for (;;) {
    const char* const start = at;
    while (*at != '\0' && *at != ',' && *at != '\n') ++at;
    const bool last_piece = *at != ',';
    if (comma_after_each && last_piece) {
      // Text after the last comma is a field without its comma: the line
      // is not in its form, however many fields it holds.
      if (at != start) {
        ++fields;
        if (problem == LineProblem::kNone) problem = LineProblem::kFieldCount;
      }
      break;
    }
    LineProblem found = LineProblem::kNone;
    const int value = parse_field(start, at, range, &found);
    if (fields < count) values[fields] = value;
    if (problem == LineProblem::kNone) problem = found;
    ++fields;
    if (last_piece) break;
    ++at;
  }
  if (!ends_with_line_end(line)) return LineProblem::kNoLineEnd;
  if (problem == LineProblem::kNone && fields != count) return LineProblem::kFieldCount;
  return problem;
}

// A line equal to what make_* writes for its own values.
bool in_written_form(const char* line, bool palette) {
  char made[kLineSize];
  return written_form(line, palette, made) && text_equal(made, line);
}

}  // namespace

bool make_palette_line(char (&line)[kLineSize], const int (&values)[kPaletteValues]) {
  line[0] = '\0';
  bool whole = true;
  for (int i = 0; i < kPaletteValues; ++i) {
    whole = (i == 0 || append_text(line, ",")) && append_value_field(line, values[i]) && whole;
  }
  return append_text(line, "\n") && whole;
}

bool make_attribute_line(char (&line)[kLineSize], const int (&values)[kAttributeValues]) {
  line[0] = '\0';
  bool whole = true;
  for (int value : values) {
    whole = append_value_field(line, value) && append_text(line, ",") && whole;
  }
  return append_text(line, "\n") && whole;
}

LineProblem parse_palette_line(const char* line, int (&values)[kPaletteValues]) {
  return parse_fields(line, values, kPaletteValues, kPaletteRange, false);
}

LineProblem parse_attribute_line(const char* line, int (&values)[kAttributeValues]) {
  return parse_fields(line, values, kAttributeValues, kAttributeRange, true);
}

bool read_color_file(const platform::Directory& directory, const char* name,
                     ColorFileLines* lines) {
  platform::recover_file(directory, name);
  int file = -1;
  if (platform::open_file(directory, name, platform::kReadText, &file) != platform::kOpened) {
    return false;
  }
  for (auto& line : lines->line) platform::read_line(file, line, kLineSize);
  platform::close_file(file);
  return true;
}

bool holds_divine_will_set(const ColorFileLines& lines) {
  return text_equal(lines.line[kSourceNameLine], texts::kDivineWillSourceNameLine);
}

bool is_divine_will_form(const ColorFileLines& lines) {
  for (int i = 0; i < kPaletteLines; ++i) {
    if (!in_written_form(lines.line[i], true)) return false;
  }
  const char* name = lines.line[kDataNameLine];
  return in_written_form(lines.line[kPaletteLines], false) &&
         text_length(name) == kDivineWillDataNameLength + 1 && ends_with_line_end(name) &&
         holds_divine_will_set(lines);
}

bool color_file_replaceable(const platform::Directory& directory, platform::Target* target) {
  platform::recover_file(directory, kColorFileName);
  return platform::can_replace(directory, kColorFileName, target);
}

ColorFileWrite write_color_file(const platform::Directory& directory,
                                const platform::Target& target, const ColorFileLines& lines) {
  int file = -1;
  if (platform::create_temp_file(directory, &target, &file) != platform::kOpened) {
    return ColorFileWrite::kNoTempFile;
  }
  for (const auto& line : lines.line) platform::write_text(file, line);
  if (platform::install_file(file, kColorFileName, &target) != platform::kInstalled) {
    return ColorFileWrite::kNotWritten;
  }
  return ColorFileWrite::kWritten;
}
