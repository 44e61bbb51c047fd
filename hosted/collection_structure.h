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

#include <functional>
#include <memory>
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

// The word of a layout, as the JSON documents name it.
const char* layout_name(Layout layout);

// The header line of the current layout without its line end.
std::string_view header_text();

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
  kNotFiled,     // a pending file that filing appends nothing to
};

// Words for a kind, as the JSON document names it.
const char* kind_name(ProblemKind kind);

struct Problem {
  int32_t record;  // from 1, as kr_view counts
  ProblemKind kind;
  std::string text;  // "never drawn: the file counts 7 records by its size (bare line feeds)"
};

// What the whole file shows, before its records are judged one by one.
struct Summary {
  Layout layout_read = Layout::kHeaderless;  // what random-select mode takes from line 1
  Layout layout = Layout::kHeaderless;       // what the lines show
  std::string header_fault;     // when the two differ: how line 1 misses the header
  int64_t size = 0;             // bytes on disk
  int32_t records_in_file = 0;  // by lines
  int32_t records_drawn = 0;    // by size, as random-select mode counts
  int32_t records_reached = 0;  // of those, the ones a draw can yield
  size_t line_count = 0;        // lines as text mode reads them
  size_t bare_line_feeds = 0;   // line ends without their CR
  size_t stray_crs = 0;         // CRs within lines, which text mode drops
  bool last_line_cut_short = false;  // the last line has no line end
  bool has_ctrl_z = false;
  bool text_after_ctrl_z = false;  // anything but Ctrl-Zs and blanks behind it
  size_t trailing_blank_lines = 0;  // blank lines after the last record

  // Index among the lines of line `line` (from 0) of record `record` (from 0).
  size_t line_of(int32_t record, int line) const;
};

struct Structure : Summary {
  std::string text;             // CRs dropped, up to the first Ctrl-Z
  std::vector<TextLine> lines;
  std::vector<Problem> problems;    // in record order

  bool clean() const { return problems.empty(); }
  std::string_view line_text(size_t index) const {
    return std::string_view(text).substr(lines[index].start, lines[index].length);
  }
};

// Reads the bytes of a collection file as they are on disk.
Structure examine_collection(std::string_view bytes);

// ---- Reading a file in passes -----------------------------------------------
// A file of any size is read a few times from its start, a line at a time,
// so that what the reading keeps does not grow with the file.

// The bytes of a file, from its start each time it is restarted.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Back to the first byte; false when the bytes cannot be had.
  virtual bool restart() = 0;
  // Up to `count` bytes into `bytes`: how many, 0 at the end (or on a
  // failure, which failed() then tells).
  virtual size_t read(char* bytes, size_t count) = 0;
  virtual bool failed() const = 0;
};

// The bytes of a string, as a source.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  bool restart() override;
  size_t read(char* bytes, size_t count) override;
  bool failed() const override { return false; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// A source of its own for each of the readings that run side by side.
using SourceMaker = std::function<std::unique_ptr<ByteSource>()>;

// What a line keeps of its text: its start, and what the rest is made of.
constexpr size_t kKeptCharacters = 256;

struct StreamLine {
  uint64_t length = 0;        // characters before the line end
  bool line_end = false;      // false only for a last line cut short
  bool bare_line_feed = false;
  uint32_t stray_crs = 0;
  bool holds_nul = false;
  std::string kept;           // the first kKeptCharacters characters
  bool spaces_after = true;   // every character past `kept` is a space
  bool blanks_after = true;   // every character past `kept` is a space or a tab
  std::string last_piece;     // what the last line read of it takes

  bool whole() const { return length == kept.size(); }
  // The text without trailing spaces (`blanks`: spaces and tabs), when it
  // is kept whole that way; false when it is not.
  bool trimmed(bool blanks, std::string_view* text) const;
};

// The lines of a source as text mode reads them (CRs dropped, a Ctrl-Z
// ends the text).
class LineStream {
 public:
  explicit LineStream(ByteSource* source) : source_(source), buffer_(new char[kBufferSize]) {}
  bool restart();
  // The next line; false after the last.
  bool next(StreamLine* line);
  bool failed() const { return source_->failed(); }

  // Known once next() has returned false.
  uint64_t size = 0;             // bytes read
  bool has_ctrl_z = false;
  bool text_after_ctrl_z = false;
  uint64_t after_ctrl_z = 0;     // bytes from the Ctrl-Z on
  uint32_t stray_crs_at_end = 0; // CRs after the last line end

 private:
  bool fill();  // bytes in the buffer; false at the end
  int get();   // the next byte, or -1 at the end
  void take_text(StreamLine* line, std::string* tail);
  static constexpr size_t kBufferSize = 1 << 16;
  ByteSource* source_;
  std::unique_ptr<char[]> buffer_;  // not on the stack: a stack that cannot grow is no message
  size_t at_ = 0;
  size_t end_ = 0;
  bool done_ = false;
};

// A file's structure, read in passes from sources made by `make`: the
// summary first, then each problem in record order. `pending`: a pending
// file, which filing appends to only at the header and whole records.
class Examination {
 public:
  Examination(SourceMaker make, bool pending);
  ~Examination();
  // False when a source failed or the bytes changed between passes.
  bool summarize();
  const Summary& summary() const;
  // Each problem, in record order; false as summarize().
  bool judge(const std::function<void(const Problem&)>& each);

 private:
  class Examiner;
  std::unique_ptr<Examiner> examiner_;
};

}  // namespace hosted
