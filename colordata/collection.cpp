// Collection file layout and record arithmetic.
#include "colordata/collection.h"

#include "common/text.h"
#include "platform/platform.h"

const char kCollectionHeaderLine[] = "<<Color Data for KRHUE>>\n";

namespace {

constexpr int32_t kHeaderBytes = 26;   // header line and CR LF
constexpr int32_t kRecordBytes = 227;  // 18 lines of a current record
constexpr int32_t kHeaderlessRecordBytes = 214;
constexpr int32_t kRecordLines = 18;
constexpr int32_t kHeaderlessRecordLines = 17;

bool read_whole_line(int file, char (&line)[kLineSize]) {
  return platform::read_line(file, line, kLineSize) && ends_with_line_end(line);
}

// Reads the palette lines (15, or 14 in the headerless layout) and the
// attribute line that follow a record's data name line; false when any of
// them is missing or lacks its line end. Every line is read, so that what
// follows the record starts where it should.
bool read_record_body(int file, Layout layout, ColorRecord* record) {
  record->palette_count = layout == Layout::kCurrent ? kPaletteLines : kPaletteLines - 1;
  bool whole = true;
  for (int i = 0; i < record->palette_count; ++i) {
    if (!read_whole_line(file, record->palette[i])) whole = false;
  }
  return read_whole_line(file, record->attribute) && whole;
}

}  // namespace

Layout layout_of(const char* first_line) {
  return text_equal(first_line, kCollectionHeaderLine) ? Layout::kCurrent : Layout::kHeaderless;
}

int32_t record_count(int32_t size, Layout layout) {
  // The directory's 32-bit byte count, read as unsigned: a file of 2 GiB or
  // more counts its records too, and no subtraction can overflow.
  const uint32_t bytes = static_cast<uint32_t>(size);
  if (layout == Layout::kHeaderless) return static_cast<int32_t>(bytes / kHeaderlessRecordBytes);
  return bytes < kHeaderBytes ? 0 : static_cast<int32_t>((bytes - kHeaderBytes) / kRecordBytes);
}

int32_t count_after_append(int32_t size) {
  // (size - 26) / 227 truncates toward zero, so a file of under 26 bytes
  // (or an unknown size) held no record yet.
  return size < kHeaderBytes ? 1 : (size - kHeaderBytes) / kRecordBytes + 1;
}

bool read_record(int file, const char* first_line, Layout layout, int32_t index,
                 ColorRecord* record) {
  // Lines to read after the first one to reach the record's data name line:
  // the blank line after the header and the lines of every earlier record.
  const int32_t skip =
      layout == Layout::kCurrent ? kRecordLines * index + 2 : kHeaderlessRecordLines * index;
  if (skip == 0) copy_text(record->data_name, first_line);
  // Skipped lines are dropped unseen; only the end of the file stops us. The
  // last line read is the data name line.
  if (skip > 0 && (!platform::skip_lines(file, skip - 1, kLineSize) ||
                   !platform::read_line(file, record->data_name, kLineSize))) {
    return false;
  }
  const bool named = ends_with_line_end(record->data_name);
  return read_record_body(file, layout, record) && named;
}

void begin_records(RecordSequence* records, int file, const char* first_line) {
  records->file = file;
  records->layout = layout_of(first_line);
  records->records_read = 0;
  copy_text(records->first_line, first_line);
}

bool read_next_record(RecordSequence* records, ColorRecord* record) {
  const int file = records->file;
  const bool current = records->layout == Layout::kCurrent;
  char separator[kLineSize];
  if (records->records_read == 0 && current) {
    platform::read_line(file, separator, kLineSize);  // the blank line after the header
  }
  if (records->records_read == 0 && !current) {
    copy_text(record->data_name, records->first_line);
  } else {
    platform::read_line(file, record->data_name, kLineSize);
  }
  const bool named = ends_with_line_end(record->data_name);
  const bool whole = read_record_body(file, records->layout, record) && named;
  platform::read_line(file, separator, kLineSize);
  ++records->records_read;
  return whole;
}

void write_record(int file, const ColorFileLines& lines, bool with_header) {
  if (with_header) {
    platform::write_text(file, kCollectionHeaderLine);
    platform::write_text(file, "\n");
  }
  platform::write_text(file, lines.line[kDataNameLine]);
  for (int i = 0; i < kDataNameLine; ++i) platform::write_text(file, lines.line[i]);
  platform::write_text(file, "\n");
}
