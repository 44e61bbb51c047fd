// Fuzzes the color file check of filing mode and filing itself: the input is
// a flags byte choosing the pending file, then the whole of KR_COLOR.DAT.
// Flags: bits 0-3 the records of a pending file GD0101_0.DAT (0 to 8; 9 and
// more mean none is pending), bit 4 GD0101_0.COL exists already (the rename
// at eight records is refused), bit 5 the pending file is read-only.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli/program_state.h"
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

void read_lines(void* context) {
  read_color_file(static_cast<ColorFileLines*>(context));
}

void check_reader(const std::string& bytes) {
  fresh_run();
  memory::add_directory("C");
  memory::put_file("C\\KR_COLOR.DAT", bytes);
  FUZZ_CHECK(take_color_directory("C"));
  build_paths();
  static ColorFileLines lines;
  memset(&lines, 'Q', sizeof lines);
  FUZZ_CHECK(memory::run(read_lines, &lines) == memory::kReturned);
  FUZZ_CHECK(memory::open_handles() == 0);
  const std::vector<std::string> expected = color_file_lines(bytes);
  for (int i = 0; i < kColorFileLines; ++i) {
    FUZZ_CHECK(strnlen(lines.line[i], kLineSize) < static_cast<size_t>(kLineSize));
    FUZZ_CHECK(expected[static_cast<size_t>(i)] == lines.line[i]);
  }
  FUZZ_CHECK(holds_divine_will_set(lines) == (expected[kSourceNameLine] == kDivineWillLine));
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
  if (lines[kSourceNameLine] != kDivineWillLine) {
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
    return;
  }
  const int64_t count = (static_cast<int64_t>(pending.size()) - 26) / 227 + 1;
  if (count < 8) {
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(memory::get_file("C\\GD0101_0.DAT", &filed) && filed == pending + record);
    const std::string tail = " = " + std::to_string(count) + "\n";
    const std::string& console = memory::console();
    FUZZ_CHECK(console.size() >= tail.size() &&
               console.compare(console.size() - tail.size(), tail.size(), tail) == 0);
  } else if (fixture.collection_exists) {
    FUZZ_CHECK(status == 1 && last_error_code() == kRenameFailed);
    FUZZ_CHECK(memory::get_file("C\\GD0101_0.DAT", &filed) && filed == pending + record);
  } else {
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(!memory::get_file("C\\GD0101_0.DAT", &filed));
    FUZZ_CHECK(memory::get_file("C\\GD0101_0.COL", &filed) && filed == pending + record);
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
