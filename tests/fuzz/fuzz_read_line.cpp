// Fuzzes the line reader of the text layer: any bytes, text or binary mode,
// any limit, one file or two read in turns. Input: a flags byte (bit 0
// binary, bit 1 a second file read in turns), the limit as a little-endian
// 16-bit signed value, then the file's bytes.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "memory_backend.h"
#include "platform/platform.h"

namespace {

struct Reader {
  int file = -1;
  std::vector<std::string> expected;
  size_t next = 0;
  bool ended = false;
};

// One read_line into a buffer of exactly `limit` bytes (so that the address
// sanitizer sees a write past it), checked against the model.
void read_once(Reader* reader, int limit) {
  const size_t size = limit > 0 ? static_cast<size_t>(limit) : 1;
  std::unique_ptr<char[]> buffer(new char[size]);
  memset(buffer.get(), 'Q', size);
  const bool got = platform::read_line(reader->file, buffer.get(), limit);
  if (limit <= 0) {
    FUZZ_CHECK(!got);
    reader->ended = true;
    return;
  }
  const std::string text(buffer.get(), strnlen(buffer.get(), size));
  FUZZ_CHECK(text.size() < size);  // terminated inside the buffer
  if (reader->next >= reader->expected.size()) {
    FUZZ_CHECK(!got);
    FUZZ_CHECK(text.empty());
    reader->ended = true;
    return;
  }
  FUZZ_CHECK(got);
  const std::string& want = reader->expected[reader->next++];
  // A NUL byte in the file ends the piece as text; the bytes before it count.
  FUZZ_CHECK(text == want.substr(0, want.find('\0')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool binary = (data[0] & 1) != 0;
  const bool two_files = (data[0] & 2) != 0;
  const int limit = static_cast<int16_t>(static_cast<uint16_t>(data[1] | (data[2] << 8)));
  if (limit > 4096) return 0;  // larger buffers read no differently
  const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);

  fresh_run();
  memory::put_file("A.TXT", bytes);
  const platform::OpenMode mode = binary ? platform::kReadBinary : platform::kReadText;
  Reader readers[2];
  const int count = two_files ? 2 : 1;
  platform::Directory here;
  platform::open_directory("", &here);
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(platform::open_file(here, "A.TXT", mode, &readers[i].file) == platform::kOpened);
    readers[i].expected = model_lines(bytes, limit, binary);
  }
  // Every line, then two reads past the end, which must stay empty.
  const size_t reads = readers[0].expected.size() + 2;
  for (size_t n = 0; n < reads; ++n) {
    for (int i = 0; i < count; ++i) read_once(&readers[i], limit);
  }
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(readers[i].ended);
    FUZZ_CHECK(platform::close_file(readers[i].file));
  }
  FUZZ_CHECK(memory::open_handles() == 0);
  return 0;
}
