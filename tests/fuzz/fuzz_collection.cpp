// Fuzzes the collection file record reader, both layouts, whatever size the
// directory search claims. Input: the claimed size (little-endian 32-bit
// signed), the low 16 bits of the clock (little-endian), then the file's
// bytes. Two checks per input: the reader itself (layout, count, record
// lines against a model of the layouts), and random-select mode over the
// memory file system (KR_COLOR.DAT either a complete copy of the drawn
// record or, after error 10, untouched).
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/program_state.h"
#include "colordata/collection.h"
#include "fuzz_support.h"
#include "memory_backend.h"
#include "modes/random_draw.h"
#include "platform/platform.h"

namespace {

const char kHeader[] = "<<Color Data for KRHUE>>\n";
const char kOldColorFile[] = "old color set\r\n";

// A line as the program sees it: up to a NUL byte, if any.
std::string as_text(const std::string& line) {
  return line.substr(0, line.find('\0'));
}

struct ModelRecord {
  bool whole = false;
  std::vector<std::string> lines;  // data name, palette lines, attribute line
};

// Record `index` by the layouts: in the current layout its data name is line
// 18 * index + 3 (from 1), then 15 palette lines and the attribute line; in
// the headerless layout line 17 * index + 1, then 14 and the attribute line.
ModelRecord model_record(const std::vector<std::string>& lines, bool current, int64_t index) {
  ModelRecord record;
  const int64_t first = current ? 18 * index + 2 : 17 * index;
  const int64_t count = current ? 17 : 16;
  for (int64_t i = first; i < first + count; ++i) {
    if (i >= static_cast<int64_t>(lines.size())) return record;
    const std::string text = as_text(lines[static_cast<size_t>(i)]);
    if (text.empty() || text.back() != '\n') return record;
    record.lines.push_back(text);
  }
  record.whole = true;
  return record;
}

struct Input {
  int32_t claimed_size;
  uint32_t clock;
  std::string bytes;
};

void check_reader(const Input& input) {
  fresh_run();
  memory::add_directory("C");
  memory::put_file("C\\A.COL", input.bytes);
  int file = -1;
  platform::Directory directory;
  platform::open_directory("C\\", &directory);
  FUZZ_CHECK(platform::open_file(directory, "A.COL", platform::kReadText, &file) ==
             platform::kOpened);
  char first_line[kLineSize];
  platform::read_line(file, first_line, kLineSize);

  const std::vector<std::string> lines = model_lines(input.bytes, kLineSize, false);
  const bool current = !lines.empty() && as_text(lines[0]) == kHeader;
  const Layout layout = layout_of(first_line);
  FUZZ_CHECK((layout == Layout::kCurrent) == current);

  // The listed size is the directory's 32-bit byte count: a negative value
  // stands for a file of 2 GiB or more.
  const int64_t size = static_cast<uint32_t>(input.claimed_size);
  const int64_t count = current ? (size - 26) / 227 : size / 214;  // truncating toward zero
  FUZZ_CHECK(record_count(input.claimed_size, layout) == count);
  const int32_t raw = static_cast<int32_t>(input.clock & 0x7FFF);
  const int32_t index = scale_draw(raw, static_cast<int32_t>(count));
  FUZZ_CHECK(index == model_scale(raw, static_cast<int32_t>(count)));

  static ColorRecord record;
  memset(&record, 'Q', sizeof record);
  const bool whole = read_record(file, first_line, index, &record);
  platform::close_file(file);
  FUZZ_CHECK(memory::open_handles() == 0);

  const ModelRecord expected = model_record(lines, current, index);
  FUZZ_CHECK(whole == expected.whole);
  if (!whole) return;
  FUZZ_CHECK(record.palette_count == (current ? 15 : 14));
  FUZZ_CHECK(expected.lines[0] == record.data_name);
  for (int i = 0; i < record.palette_count; ++i) {
    FUZZ_CHECK(expected.lines[static_cast<size_t>(1 + i)] == record.palette[i]);
  }
  FUZZ_CHECK(expected.lines.back() == record.attribute);
}

void check_random_select(const Input& input) {
  fresh_run();
  memory::set_clock(input.clock);
  memory::add_directory("C");
  memory::put_file_claiming("C\\A.COL", input.bytes, input.claimed_size);
  memory::put_file("C\\KR_COLOR.DAT", kOldColorFile);
  const int status = run_program({"/RS", "C"});
  FUZZ_CHECK(temporary_files().empty());
  std::string color_file;
  FUZZ_CHECK(memory::get_file("C\\KR_COLOR.DAT", &color_file));

  // One file: the first draw picks it; the second draws the record.
  const std::vector<std::string> lines = model_lines(input.bytes, kLineSize, false);
  const bool current = !lines.empty() && as_text(lines[0]) == kHeader;
  const int64_t size = static_cast<uint32_t>(input.claimed_size);
  const int64_t count = current ? (size - 26) / 227 : size / 214;
  const int32_t index = model_scale(model_raw(input.clock, 2), static_cast<int32_t>(count));
  const ModelRecord record = model_record(lines, current, index);
  if (!record.whole) {
    FUZZ_CHECK(status == 1);
    FUZZ_CHECK(last_error_code() == kIncompleteRecord);
    FUZZ_CHECK(color_file == kOldColorFile);
    return;
  }
  FUZZ_CHECK(status == 0);
  std::string text;
  for (size_t i = 1; i < record.lines.size() - 1; ++i) text += record.lines[i];
  if (!current) text += "12,12,12\n";
  text += record.lines.back() + record.lines[0] + "A.COL\n";
  FUZZ_CHECK(color_file == on_disk(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  Input input;
  input.claimed_size =
      static_cast<int32_t>(static_cast<uint32_t>(data[0]) | (data[1] << 8) | (data[2] << 16) |
                           (static_cast<uint32_t>(data[3]) << 24));
  input.clock = 0x69B40000u | data[4] | (data[5] << 8);
  input.bytes.assign(reinterpret_cast<const char*>(data + 6), size - 6);
  check_reader(input);
  check_random_select(input);
  return 0;
}
