// The structural reading of a collection file, beside the positional one.
//
// Random-select mode takes a file's record count from its size on disk and
// finds a record by counting 64-byte line reads. The structural reading takes
// the lines as text mode reads them (CRs dropped, a Ctrl-Z ends the text),
// whole, and cuts them into records as the layout says: the header line and
// a blank line, then 18 lines a record, or 17 lines a record without the
// header. Set side by side, the two tell for each record whether a draw can
// reach it and whether it then copies the record as it stands in the file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "colordata/collection.h"

namespace hosted {

// The widths the record arithmetic counts with, taken from the core's
// record sizes and line writers.
struct LayoutWidths {
  int32_t record_bytes;   // one record on disk: 227, or 214 headerless
  int data_name_width;    // characters of a data name line: 23, or 20
  int palette_width;      // characters of a palette line
  int attribute_width;    // characters of the attribute line
  int record_lines;       // 18, or 17
  int palette_lines;      // 15, or 14
};
const LayoutWidths& widths_of(Layout layout);

// The longest line a 64-byte line read takes whole.
constexpr size_t kLongestWholeLine = 62;

// One line as text mode reads it.
struct TextLine {
  size_t start;            // offset in Structure::text
  size_t length;           // characters before the line end
  bool line_end;           // false only for a last line cut short
  bool bare_line_feed;     // its line end is a line feed without a CR
  uint32_t stray_crs;      // other CRs on disk, which text mode drops
  bool holds_nul;          // a NUL byte cuts the line short for its reader
};

enum class ProblemKind {
  kNeverDrawn,   // a held record no draw reaches
  kNotInFile,    // a draw reaches a record the file does not hold
  kReadShifted,  // drawn, but other lines are copied than the record's
  kIncomplete,   // lines of the record are missing or cut short
  kUnreadable,   // a NUL byte cuts a line of the record short
};

// Words for a kind, as the JSON document names it.
const char* kind_name(ProblemKind kind);

struct Problem {
  int32_t record;  // from 1, as kr_view counts
  ProblemKind kind;
  std::string text;  // "never drawn: the file counts 7 records by its size (bare line feeds)"
};

struct Structure {
  Layout layout_read = Layout::kHeaderless;  // what random-select mode takes from line 1
  Layout layout = Layout::kHeaderless;       // what the lines show
  std::string header_fault;     // when the two differ: how line 1 misses the header
  int64_t size = 0;             // bytes on disk
  int32_t records_in_file = 0;  // by lines
  int32_t records_drawn = 0;    // by size, as random-select mode counts
  int32_t records_reached = 0;  // of those, the ones a draw can yield
  std::string text;             // CRs dropped, up to the first Ctrl-Z
  std::vector<TextLine> lines;
  bool has_ctrl_z = false;
  bool text_after_ctrl_z = false;  // anything but Ctrl-Zs and blanks behind it
  size_t trailing_blank_lines = 0;  // blank lines after the last record
  std::vector<Problem> problems;    // in record order

  bool clean() const { return problems.empty(); }
  std::string_view line_text(size_t index) const {
    return std::string_view(text).substr(lines[index].start, lines[index].length);
  }
  // Index in `lines` of line `line` (from 0) of record `record` (from 0).
  size_t line_of(int32_t record, int line) const;
};

// Reads the bytes of a collection file as they are on disk.
Structure examine_collection(std::string_view bytes);

}  // namespace hosted
