// Collection files (*.COL and pending GDmmdd_k.DAT): a header line, a blank
// line and 18-line color records; an older headerless layout of 17-line
// records is read too.
#pragma once

#include <stdint.h>

#include "common/program_state.h"
#include "colordata/color_file.h"

enum class Layout { kCurrent, kHeaderless };

extern const char kCollectionHeaderLine[];
// Headerless records hold 14 palette lines: the color set takes this line as
// its 15th.
extern const char kHeaderlessPaletteLine15[];

// The bytes on disk of the header and blank line, of a current record and
// of a headerless one (every line at its written length, CR LF ends).
constexpr int32_t kHeaderBytes = 28;
constexpr int32_t kRecordBytes = 227;
constexpr int32_t kHeaderlessRecordBytes = 214;

// The layout, told by the first line exactly as read (with its line end).
Layout layout_of(const char* first_line);

// Records in a file of `size` bytes on disk (the directory's 32-bit count);
// truncating division, as the count has always been taken.
int32_t record_count(int32_t size, Layout layout);

// Records a pending file holds once one more is appended to `size` bytes.
int32_t count_after_append(int32_t size);

struct ColorRecord {
  char data_name[kLineSize];
  char palette[kPaletteLines][kLineSize];  // 14 used in the headerless layout
  char attribute[kLineSize];
  int palette_count;
};

// The records of an open collection file, read in order: every line of each
// record is read, whatever it holds, so that a listing can go on past a
// damaged record.
struct RecordReader {
  int file;
  Layout layout;
  bool first_line_unread;  // headerless: the first line is record 1's name
  int32_t records_read;
  char first_line[kLineSize];  // the file's first line, as read
};

// Begins the records of the open collection file `file`, whose first line
// has just been read (the blank line after a header is read here). False
// when that line does not fit a line buffer: its first record, if the line
// is one, is then not whole.
bool begin_records(RecordReader* reader, int file, const char* first_line);

// Reads past `count` records unseen, leaving the file where reading them
// would. False when the file ended before the last of their lines.
bool skip_records(RecordReader* reader, int32_t count);

// Reads past `count` lines of `file` as read_line with `limit` reads them;
// false when the file ended (or a read failed) before the last of them.
bool drop_lines(int file, int32_t count, int limit);

// Reads the next record's lines: the data name line, the palette lines (15,
// or 14 in the headerless layout), the attribute line and the separator,
// which is read past unseen. A line the file no longer holds comes back
// empty. False when any line but the separator is missing or lacks its line
// end.
bool read_next_record(RecordReader* reader, ColorRecord* record);

// Record `index` of the open collection file whose first line has just been
// read: the records before it skipped, then it read. False as above, or when
// the file ends before it.
bool read_record(int file, const char* first_line, int32_t index, ColorRecord* record);

// The color set random-select mode writes for `record` of the collection
// file `source_name`; false when a line of it does not fit a line buffer.
[[nodiscard]] bool color_set_of_record(const ColorRecord& record, const char* source_name,
                         ColorFileLines* lines);

// Writes one record from a color file's lines (data name line, lines 1 to
// 16, a blank separator), after the header and blank line when asked.
void write_record(int file, const ColorFileLines& lines, bool with_header);
