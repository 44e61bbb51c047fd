// Collection files (*.COL and pending GDmmdd_k.DAT): a header line, a blank
// line and 18-line color records; an older headerless layout of 17-line
// records is read too.
#pragma once

#include <stdint.h>

#include "common/program_state.h"
#include "colordata/color_file.h"

enum class Layout { kCurrent, kHeaderless };

extern const char kCollectionHeaderLine[];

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

// Reads record `index` of an open collection file whose first line has just
// been read. False when any copied line is missing or lacks its line end.
bool read_record(int file, const char* first_line, Layout layout, int32_t index,
                 ColorRecord* record);

// A collection file read record after record, for listings that go on past
// a damaged record: every line of each record is read, whatever it holds.
struct RecordSequence {
  int file;
  Layout layout;
  int32_t records_read;
  char first_line[kLineSize];  // the file's first line, as read
};

// Begins the records of the open collection file `file`, whose first line
// has just been read.
void begin_records(RecordSequence* records, int file, const char* first_line);

// Reads the next record's lines: the data name line, the palette lines (15,
// or 14 in the headerless layout), the attribute line and the separator,
// which is read past unseen. A line the file no longer holds comes back
// empty. False when any line but the separator is missing or lacks its line
// end.
bool read_next_record(RecordSequence* records, ColorRecord* record);

// Writes one record from a color file's lines (data name line, lines 1 to
// 16, a blank separator), after the header and blank line when asked.
void write_record(int file, const ColorFileLines& lines, bool with_header);
