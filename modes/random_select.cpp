// Random-select mode: copies a random record of a random *.COL file of the
// color directory into the color file.
#include "colordata/collection.h"
#include "colordata/color_file.h"
#include "common/console.h"
#include "common/program_state.h"
#include "common/text.h"
#include "common/texts.h"
#include "modes/modes.h"
#include "modes/random_draw.h"
#include "modes/search.h"
#include "platform/platform.h"

namespace {

constexpr char kFixedPaletteLine[] = "12,12,12\n";  // headerless records lack line 15

// Counts the collection files, draws one and leaves its search record in
// `found`. The directory is listed twice rather than held in a table, so any
// number of files can be drawn.
void draw_collection_file(const char* pattern, platform::FindRecord* found) {
  if (!search_found(platform::find_first(pattern, found))) fail(kNoCollectionFile);
  int32_t count = 1;
  while (search_found(platform::find_next(found))) ++count;

  seed_from_clock();
  const int32_t index = scaled_draw(count);
  if (!search_found(platform::find_first(pattern, found))) fail(kNoCollectionFile);
  // Should files vanish between the listings, the last one still listed serves.
  for (int32_t i = 0; i < index && search_found(platform::find_next(found)); ++i) {
  }
}

void write_record_as_color_set(int file, const ColorRecord& record) {
  for (int i = 0; i < record.palette_count; ++i) platform::write_text(file, record.palette[i]);
  if (record.palette_count < kPaletteLines) platform::write_text(file, kFixedPaletteLine);
  platform::write_text(file, record.attribute);
  platform::write_text(file, record.data_name);
  platform::write_text(file, state.source_name);
  platform::write_text(file, "\n");
}

}  // namespace

void run_random_select_mode() {
  char pattern[kPathSize];
  copy_text(pattern, state.path);
  append_text(pattern, "*.COL");
  platform::FindRecord found;
  draw_collection_file(pattern, &found);

  copy_text(state.source_name, found.name);
  append_text(state.path, found.name);
  int collection = -1;
  if (platform::open_file(state.path, platform::kReadText, &collection) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  const int color_file = begin_color_file();

  char first_line[kLineSize];
  platform::read_line(collection, first_line, kLineSize);
  const Layout layout = layout_of(first_line);
  const int32_t index = scaled_draw(record_count(platform::found_size(&found), layout));
  static ColorRecord record;  // kept off the small DOS stack
  if (!read_record(collection, first_line, layout, index, &record)) {
    abandon_color_file(color_file);
    fail(kIncompleteRecord);
  }
  copy_text(state.data_name, record.data_name);
  write_record_as_color_set(color_file, record);
  finish_color_file(color_file);
  platform::close_file(collection);

  print_format(texts::kResultReport, state.source_name, state.data_name);
}
