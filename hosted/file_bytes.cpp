// Whole files through the platform's byte reads.
#include "hosted/file_bytes.h"

#include "platform/hosted.h"

namespace hosted {

// Reads a file in 4096-byte pieces until a read brings nothing more, and closes it before judging
// the result.
platform::OpenStatus read_file_bytes(const platform::Directory& directory, const char* name,
                                     std::string* bytes) {
  bytes->clear();
  int file = -1;
  const platform::OpenStatus status =
      platform::open_file(directory, name, platform::kReadBinary, &file);
  if (status != platform::kOpened) return status;
  const int32_t size = hosted::file_size(file);
  if (size > 0) bytes->reserve(static_cast<size_t>(size));
  char buffer[4096];
  int32_t got;
  while ((got = read_bytes(file, buffer, static_cast<int32_t>(sizeof buffer))) > 0) {
    bytes->append(buffer, static_cast<size_t>(got));
  }
  platform::close_file(file);
  // The size taken at opening must match the bytes gathered; on a refusal *bytes keeps what was
  // read so far.
  if (got < 0 || size < 0 || bytes->size() != static_cast<size_t>(size)) return platform::kRefused;
  return platform::kOpened;
}

}  // namespace hosted
