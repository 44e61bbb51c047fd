// Whole files through the platform's binary line reads.
#include "hosted/file_bytes.h"

#include <string.h>

#include "platform/hosted.h"

namespace hosted {
namespace {

// A binary line read stops at a line feed or after kChunk - 1 bytes and
// ends what it read with a NUL; the bytes after that NUL are left as they
// were. With the buffer filled beyond it by a byte other than NUL, the last
// NUL in the buffer tells how many bytes were read, NUL bytes of the file
// included.
constexpr int kChunk = 128;
constexpr char kFill = 1;

}  // namespace

platform::OpenStatus read_file_bytes(const platform::Directory& directory, const char* name,
                                     std::string* bytes) {
  bytes->clear();
  int file = -1;
  const platform::OpenStatus status =
      platform::open_file(directory, name, platform::kReadBinary, &file);
  if (status != platform::kOpened) return status;
  const int32_t size = hosted::file_size(file);
  if (size > 0) bytes->reserve(static_cast<size_t>(size));
  char buffer[kChunk];
  memset(buffer, kFill, sizeof buffer);
  while (platform::read_line(file, buffer, kChunk)) {
    const void* end = memrchr(buffer, '\0', sizeof buffer);
    const size_t count = static_cast<size_t>(static_cast<const char*>(end) - buffer);
    bytes->append(buffer, count);
    memset(buffer, kFill, count + 1);
  }
  platform::close_file(file);
  // A read that failed ends the reads as the end of the file does.
  if (size < 0 || bytes->size() != static_cast<size_t>(size)) return platform::kRefused;
  return platform::kOpened;
}

}  // namespace hosted
