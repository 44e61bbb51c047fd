// Color file layout, reading, and safe replacement.
#include "colordata/color_file.h"

#include "cli/console.h"
#include "cli/text.h"
#include "cli/texts.h"
#include "colordata/temp_file.h"
#include "platform/platform.h"

namespace {

char temp_path[kPathSize];

// A value as the last two characters of a space and its decimal digits.
void append_value_field(char (&line)[kLineSize], int value) {
  char field[12] = " ";
  append_decimal(field, sizeof field, value);
  const int length = text_length(field);
  append_bytes(line, kLineSize, field + length - 2, 2);
}

}  // namespace

void make_palette_line(char (&line)[kLineSize], const int (&values)[3]) {
  line[0] = '\0';
  for (int i = 0; i < 3; ++i) {
    if (i > 0) append_text(line, ",");
    append_value_field(line, values[i]);
  }
  append_text(line, "\n");
}

void make_attribute_line(char (&line)[kLineSize], const int (&values)[kAttributeValues]) {
  line[0] = '\0';
  for (int value : values) {
    append_value_field(line, value);
    append_text(line, ",");
  }
  append_text(line, "\n");
}

void read_color_file(ColorFileLines* lines) {
  int file = -1;
  if (platform::open_file(state.color_file_path, platform::kReadText, &file) != platform::kOpened) {
    fail(kCannotOpenColorFile);
  }
  for (auto& line : lines->line) platform::read_line(file, line, kLineSize);
  platform::close_file(file);
}

bool holds_divine_will_set(const ColorFileLines& lines) {
  return text_equal(lines.line[kSourceNameLine], texts::kDivineWillSourceNameLine);
}

int begin_color_file() {
  if (platform::is_read_only(state.color_file_path)) fail(kCannotOpenColorFile);
  int file = -1;
  if (create_temp_file(temp_path, &file) != platform::kOpened) fail(kCannotOpenColorFile);
  return file;
}

void abandon_color_file(int file) {
  platform::close_file(file);
  platform::remove_file(temp_path);
}

void finish_color_file(int file) {
  const bool written = platform::close_file(file);
  if (!written || !platform::replace_file(temp_path, state.color_file_path)) {
    platform::remove_file(temp_path);
    copy_text(state.unwritten_name, "KR_COLOR.DAT");
    fail(kWriteFailed);
  }
}
