// Divine-will mode: a freshly drawn color set, named after the local date
// and time.
#include "colordata/color_file.h"
#include "common/console_texts.h"
#include "common/error_exit.h"
#include "common/output.h"
#include "common/program_state.h"
#include "common/text.h"
#include "modes/modes.h"
#include "modes/random_draw.h"
#include "modes/xcolor_file.h"
#include "platform/platform.h"

namespace {

// "G_Color mm/dd hh:mm:ss " and a line end.
void xname_after_clock() {
  platform::LocalTime now;
  platform::local_time(&now);
  char* name = state.data_name;
  bool whole = copy_text(name, kDataNameSize, "G_Color ");
  const struct {
    int value;
    const char* after;
  } fields[] = {
      {now.month, "/"}, {now.day, " "}, {now.hour, ":"}, {now.minute, ":"}, {now.second, " \n"}};
  for (const auto& field : fields) {
    whole = whole && append_two_digits(name, kDataNameSize, field.value) &&
            append_text(name, kDataNameSize, field.after);
  }
  if (!whole) fail(kCannotOpenColorFile);
}

}  // namespace

void xrun_divine_will_mode() {
  if (!copy_text(state.source_name, texts::kDivineWillSourceName)) fail(kCannotOpenColorFile);
  xname_after_clock();
  seed_from_clock();
  xcheck_color_file();

  static ColorFileLines lines;  // kept off the small DOS stack
  for (int i = 0; i < kPaletteLines; ++i) {
    int values[kPaletteValues];
    for (int& value : values) value = scaled_draw(kPaletteRange);
    if (!make_palette_line(lines.line[i], values)) fail(kCannotOpenColorFile);
  }
  int attributes[kAttributeValues];
  for (int& value : attributes) value = scaled_draw(kAttributeRange);
  if (!make_attribute_line(lines.line[kPaletteLines], attributes) ||
      !copy_text(lines.line[kDataNameLine], state.data_name) ||
      !copy_text(lines.line[kSourceNameLine], texts::kDivineWillSourceNameLine)) {
    fail(kCannotOpenColorFile);
  }
  xwrite_color_file(lines);

  print_format(texts::kResultReport, state.source_name, state.data_name);
}
