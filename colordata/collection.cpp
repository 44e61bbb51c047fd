// Collection file layout, record arithmetic and the record reader.
#include "colordata/collection.h"

#include "common/text.h"
#include "platform/platform.h"

const char kCollectionHeaderLine[] = "<<Color Data for KRHUE>>\n";
const char kHeaderlessPaletteLine15[] = "12,12,12\n";

namespace {

constexpr int32_t kHeaderLineBytes = 26;  // header line and CR LF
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
  return bytes < kHeaderLineBytes ? 0
                                  : static_cast<int32_t>((bytes - kHeaderLineBytes) / kRecordBytes);
}

int32_t count_after_append(int32_t size) {
  // (size - 26) / 227 truncates toward zero, so a file of under 26 bytes
  // (or an unknown size) held no record yet.
  return size < kHeaderLineBytes ? 1 : (size - kHeaderLineBytes) / kRecordBytes + 1;
}

bool begin_records(RecordReader* reader, int file, const char* first_line) {
  reader->file = file;
  reader->layout = layout_of(first_line);
  reader->first_line_unread = reader->layout == Layout::kHeaderless;
  reader->records_read = 0;
  const bool kept = copy_text(reader->first_line, first_line);
  if (reader->layout == Layout::kCurrent) {
    char blank[kLineSize];
    platform::read_line(file, blank, kLineSize);  // the blank line after the header
  }
  return kept;
}

bool drop_lines(int file, int32_t count, int limit) {
  bool read = true;
  for (int32_t i = 0; read && i < count; ++i) read = platform::read_line(file, nullptr, limit);
  return read;
}

bool skip_records(RecordReader* reader, int32_t count) {
  if (count <= 0) return true;
  const int32_t lines_per_record =
      reader->layout == Layout::kCurrent ? kRecordLines : kHeaderlessRecordLines;
  // The first headerless record's name is the first line, already read.
  const int32_t lines = lines_per_record * count - (reader->first_line_unread ? 1 : 0);
  reader->first_line_unread = false;
  reader->records_read += count;
  return drop_lines(reader->file, lines, kLineSize);
}

bool read_next_record(RecordReader* reader, ColorRecord* record) {
  const int file = reader->file;
  bool named = true;
  if (reader->first_line_unread) {
    named = copy_text(record->data_name, reader->first_line);
    reader->first_line_unread = false;
  } else {
    platform::read_line(file, record->data_name, kLineSize);
  }
  named = named && ends_with_line_end(record->data_name);
  const bool whole = read_record_body(file, reader->layout, record) && named;
  char separator[kLineSize];
  platform::read_line(file, separator, kLineSize);
  ++reader->records_read;
  return whole;
}

bool read_record(int file, const char* first_line, int32_t index, ColorRecord* record) {
  static RecordReader reader;  // kept off the small DOS stack
  return begin_records(&reader, file, first_line) && skip_records(&reader, index) &&
         read_next_record(&reader, record);
}

bool color_set_of_record(const ColorRecord& record, const char* source_name,
                         ColorFileLines* lines) {
  bool whole = true;
  for (int i = 0; i < kPaletteLines; ++i) {
    whole = copy_text(lines->line[i], i < record.palette_count ? record.palette[i]
                                                               : kHeaderlessPaletteLine15) &&
            whole;
  }
  return copy_text(lines->line[kPaletteLines], record.attribute) &&
         copy_text(lines->line[kDataNameLine], record.data_name) &&
         copy_text(lines->line[kSourceNameLine], source_name) &&
         append_text(lines->line[kSourceNameLine], "\n") && whole;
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
