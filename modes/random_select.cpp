// Random-select mode: copies a random record of a random *.COL file of the
// color directory into the color file.
#include "colordata/collection.h"
#include "colordata/color_file.h"
#include "colordata/file_names.h"
#include "common/console_texts.h"
#include "common/error_exit.h"
#include "common/output.h"
#include "common/program_state.h"
#include "common/text.h"
#include "modes/modes.h"
#include "modes/random_draw.h"
#include "modes/xcolor_file.h"
#include "modes/xsearch.h"
#include "platform/platform.h"

namespace {

// Counts the collection files, draws one and leaves its search record in
// `found`. The directory is listed twice rather than held in a table, so any
// number of files can be drawn.
void xdraw_collection_file(const char* pattern, platform::FindRecord* found) {
  if (!xfind_first(pattern, found)) fail(kNoCollectionFile);
  int32_t count = 1;
  while (xfind_next(found)) ++count;

  seed_from_clock();
  const int32_t index = scaled_draw(count);
  if (!xfind_first(pattern, found)) fail(kNoCollectionFile);
  // Should files vanish between the listings, the last one still listed serves.
  for (int32_t i = 0; i < index && xfind_next(found); ++i) {
  }
}

}  // namespace

void xcopy_collection_record(const char* name, int32_t size, int32_t index) {
  if (!copy_text(state.source_name, name)) fail(kCannotOpenCollection);
  char path[kPathSize];
  xpath_in_color_directory(path, name, kCannotOpenCollection);
  int collection = -1;
  if (platform::open_file(path, platform::kReadText, &collection) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  // A color file that cannot be replaced is reported before the record is
  // looked at.
  xcheck_color_file();

  char first_line[kLineSize];
  platform::read_line(collection, first_line, kLineSize);
  if (index == kDrawRecord) index = scaled_draw(record_count(size, layout_of(first_line)));
  static ColorRecord record;  // kept off the small DOS stack
  const bool whole = read_record(collection, first_line, index, &record);
  platform::close_file(collection);
  if (!whole) fail(kIncompleteRecord);

  static ColorFileLines lines;
  if (!color_set_of_record(record, state.source_name, &lines) ||
      !copy_text(state.data_name, record.data_name)) {
    fail(kIncompleteRecord);
  }
  xwrite_color_file(lines);
  print_format(texts::kResultReport, state.source_name, state.data_name);
}

void xrun_random_select_mode() {
  char pattern[kPathSize];
  xpath_in_color_directory(pattern, kCollectionPattern, kNoCollectionFile);
  platform::FindRecord found;
  xdraw_collection_file(pattern, &found);
  xcopy_collection_record(found.name, found.size, kDrawRecord);
}
