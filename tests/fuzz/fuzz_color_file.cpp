// Fuzzes the color file reader, the line parsers, the check of filing mode
// and filing itself: the input is a flags byte choosing the pending file,
// then the whole of KR_COLOR.DAT. Only a set in the exact form divine-will
// mode writes may be filed, and each such set is filed as 227 bytes.
// Flags: bits 0-3 the records of a pending file GD0101_0.DAT (0 to 8; 9 and
// more mean none is pending), bit 4 GD0101_0.COL exists already (the rename
// at eight records is refused), bit 5 the pending file is read-only.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "colordata/color_file.h"
#include "colordata/directory_lookup.h"
#include "fuzz_support.h"
#include "memory_backend.h"

namespace {

const char kHeader[] = "<<Color Data for KRHUE>>\r\n\r\n";
const char kRecord[] =
    "G_Color 01/01 00:00:00 \r\n"
    " 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n"
    " 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n"
    " 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n"
    " 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0,\r\n"
    "\r\n";
// The half-width katakana of the report's data name line, in Shift-JIS.
const char kDataNameLabel[] = "    \xc3\xde\xb0\xc0\x96\xbc = ";

std::string as_text(const std::string& line) {
  return line.substr(0, line.find('\0'));
}

// The 18 lines filing reads: the text lines of the file, empty past its end.
std::vector<std::string> color_file_lines(const std::string& bytes) {
  std::vector<std::string> lines = model_lines(bytes, kLineSize, false);
  lines.resize(kColorFileLines);
  for (std::string& line : lines) line = as_text(line);
  return lines;
}

// The bytes of a record on disk in a collection file.
constexpr size_t kRecordBytes = 227;

// A value field of the written form: the last two characters of a space and
// the value's digits, for a value below `range`; its value, or -1.
int field_value(const std::string& line, size_t at, int range) {
  const char tens = line[at];
  const char ones = line[at + 1];
  if (ones < '0' || ones > '9') return -1;
  int value = ones - '0';
  if (tens == '1') {
    value += 10;
  } else if (tens != ' ') {
    return -1;
  }
  return value < range ? value : -1;
}

// Lines 1 to 15 as divine-will mode writes them: "vv,vv,vv" and a line end.
bool model_palette_line(const std::string& line) {
  if (line.size() != 9 || line[2] != ',' || line[5] != ',' || line[8] != '\n') return false;
  for (size_t at : {0, 3, 6}) {
    if (field_value(line, at, 16) < 0) return false;
  }
  return true;
}

// Line 16: sixteen fields " v," (v 0 to 7) and a line end.
bool model_attribute_line(const std::string& line) {
  if (line.size() != 49 || line[48] != '\n') return false;
  for (size_t at = 0; at < 48; at += 3) {
    if (field_value(line, at, 8) < 0 || line[at + 2] != ',') return false;
  }
  return true;
}

// The whole check, from the lines as the file's bytes give them (a NUL
// byte included, where there is one).
bool model_divine_will_form(const std::string& bytes) {
  std::vector<std::string> lines = model_lines(bytes, kLineSize, false);
  lines.resize(kColorFileLines);
  for (int i = 0; i < kPaletteLines; ++i) {
    if (!model_palette_line(lines[static_cast<size_t>(i)])) return false;
  }
  const std::string& name = lines[kDataNameLine];
  return model_attribute_line(lines[kPaletteLines]) && name.size() == 24 && name[23] == '\n' &&
         name.find('\0') == std::string::npos && lines[kSourceNameLine] == kDivineWillLine;
}

// Each parser reads only its line: a copy in a buffer of just its size,
// so that the address sanitizer sees any read past it.
void check_parsers(const char* line) {
  const size_t size = strlen(line) + 1;
  std::unique_ptr<char[]> copy(new char[size]);
  memcpy(copy.get(), line, size);
  int palette[kPaletteValues];
  const LineProblem palette_problem = parse_palette_line(copy.get(), palette);
  for (int value : palette) FUZZ_CHECK(value >= -1 && value < kPaletteRange);
  if (palette_problem == LineProblem::kNone) {
    for (int value : palette) FUZZ_CHECK(value >= 0);
  }
  int attributes[kAttributeValues];
  const LineProblem attribute_problem = parse_attribute_line(copy.get(), attributes);
  for (int value : attributes) FUZZ_CHECK(value >= -1 && value < kAttributeRange);
  if (attribute_problem == LineProblem::kNone) {
    for (int value : attributes) FUZZ_CHECK(value >= 0);
  }
  // A line in the written form parses without a problem, to its own values.
  if (model_palette_line(line)) {
    FUZZ_CHECK(palette_problem == LineProblem::kNone);
    for (int i = 0; i < kPaletteValues; ++i) {
      FUZZ_CHECK(palette[i] == field_value(line, static_cast<size_t>(3 * i), 16));
    }
  }
  if (model_attribute_line(line)) {
    FUZZ_CHECK(attribute_problem == LineProblem::kNone);
    for (int i = 0; i < kAttributeValues; ++i) {
      FUZZ_CHECK(attributes[i] == field_value(line, static_cast<size_t>(3 * i), 8));
    }
  }
  FUZZ_CHECK(memcmp(copy.get(), line, size) == 0);
}

void read_lines(void* context) {
  FUZZ_CHECK(read_color_file(state.color_file_path, static_cast<ColorFileLines*>(context)));
}

void check_reader(const std::string& bytes) {
  fresh_run();
  memory::add_directory("C");
  memory::put_file("C\\KR_COLOR.DAT", bytes);
  FUZZ_CHECK(build_paths("C", state.directory, state.color_file_path));
  static ColorFileLines lines;
  memset(&lines, 'Q', sizeof lines);
  FUZZ_CHECK(memory::run(read_lines, &lines) == memory::kReturned);
  FUZZ_CHECK(memory::open_handles() == 0);
  const std::vector<std::string> expected = color_file_lines(bytes);
  for (int i = 0; i < kColorFileLines; ++i) {
    FUZZ_CHECK(strnlen(lines.line[i], kLineSize) < static_cast<size_t>(kLineSize));
    FUZZ_CHECK(expected[static_cast<size_t>(i)] == lines.line[i]);
    check_parsers(lines.line[i]);
  }
  FUZZ_CHECK(holds_divine_will_set(lines) == (expected[kSourceNameLine] == kDivineWillLine));
  const bool accepted = is_divine_will_form(lines);
  FUZZ_CHECK(accepted == model_divine_will_form(bytes));
  if (accepted) {
    // Line 17, lines 1 to 16 and a blank line, with CR LF line ends.
    std::string record = lines.line[kDataNameLine];
    for (int i = 0; i < kDataNameLine; ++i) record += lines.line[i];
    FUZZ_CHECK(on_disk(record + "\n").size() == kRecordBytes);
  }
}

struct Fixture {
  int records;  // of the pending file; -1 when none is pending
  bool collection_exists;
  bool read_only;
};

void check_filing(const Fixture& fixture, const std::string& bytes) {
  fresh_run();
  memory::add_directory("C");
  memory::put_file("C\\KR_COLOR.DAT", bytes);
  std::string pending;
  if (fixture.records >= 0) {
    pending = kHeader;
    for (int i = 0; i < fixture.records; ++i) pending += kRecord;
    memory::put_file("C\\GD0101_0.DAT", pending, fixture.read_only);
  }
  if (fixture.collection_exists) memory::put_file("C\\GD0101_0.COL", kRecord);
  const std::vector<std::string> before = memory::file_paths();
  const int status = run_program({"/FS", "C"});
  FUZZ_CHECK(temporary_files().empty());
  std::string color_file;
  FUZZ_CHECK(memory::get_file("C\\KR_COLOR.DAT", &color_file) && color_file == bytes);

  const std::vector<std::string> lines = color_file_lines(bytes);
  if (!model_divine_will_form(bytes)) {
    FUZZ_CHECK(status == 1 && last_error_code() == kNotDivineWill);
    FUZZ_CHECK(memory::file_paths() == before);
    return;
  }
  if (fixture.records >= 0 && fixture.read_only) {
    FUZZ_CHECK(status == 1 && last_error_code() == kCannotOpenCollection);
    FUZZ_CHECK(memory::file_paths() == before);
    return;
  }
  // The record: line 17, then lines 1 to 16, then a blank line.
  std::string record = lines[kDataNameLine];
  for (int i = 0; i < kDataNameLine; ++i) record += lines[static_cast<size_t>(i)];
  record = on_disk(record + "\n");
  const std::string name_line = lines[kDataNameLine];
  const std::string data_name =
      name_line.size() > 2 ? name_line.substr(0, name_line.size() - 2) : "";
  FUZZ_CHECK(memory::console().find(kDataNameLabel + data_name + "\n") != std::string::npos);

  std::string filed;
  if (fixture.records < 0) {
    // A new pending file, named after the clock's date (14 March).
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(memory::get_file("C\\GD0314_0.DAT", &filed));
    FUZZ_CHECK(filed == kHeader + record);
    FUZZ_CHECK(filed.size() == strlen(kHeader) + kRecordBytes);
    return;
  }
  FUZZ_CHECK(record.size() == kRecordBytes);
  const int64_t count = (static_cast<int64_t>(pending.size()) - 26) / 227 + 1;
  if (count < 8) {
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(memory::get_file("C\\GD0101_0.DAT", &filed) && filed == pending + record);
    const std::string tail = " = " + std::to_string(count) + "\n";
    const std::string& console = memory::console();
    FUZZ_CHECK(console.size() >= tail.size() &&
               console.compare(console.size() - tail.size(), tail.size(), tail) == 0);
  } else {
    // Renamed at eight records, to the first free .COL name of its prefix;
    // a file full before the run is renamed first, and the record starts
    // a new pending file.
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(!memory::get_file("C\\GD0101_0.DAT", &filed));
    const char* collection = fixture.collection_exists ? "C\\GD0101_1.COL" : "C\\GD0101_0.COL";
    const bool full_before = fixture.records >= 8;
    FUZZ_CHECK(memory::get_file(collection, &filed) &&
               filed == (full_before ? pending : pending + record));
    if (full_before) {
      FUZZ_CHECK(memory::get_file("C\\GD0314_0.DAT", &filed) && filed == kHeader + record);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int records = data[0] & 0x0F;
  const Fixture fixture{records <= 8 ? records : -1, (data[0] & 0x10) != 0, (data[0] & 0x20) != 0};
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  check_reader(bytes);
  check_filing(fixture, bytes);
  return 0;
}
