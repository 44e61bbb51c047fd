// Fuzzes the color directory lookup and path building: the input is the
// whole of KR_DATA.DAT. The result is checked against the lookup's rules:
// the first piece (at most 127 bytes, ending after a line feed) that begins
// with KR_HUE gives the directory text from its 12th byte up to its line
// end; no such piece, or a text that is empty or over 114 characters, is reported
// as no usable key line.
#include <stdint.h>

#include <string>

#include "common/program_state.h"
#include "colordata/directory_lookup.h"
#include "fuzz_support.h"
#include "memory_backend.h"

namespace {

constexpr size_t kPieceBytes = 127;

// The directory text the rules give, or false for error 9.
bool expected_directory(const std::string& bytes, std::string* directory) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && end - at < kPieceBytes) {
      if (bytes[end++] == '\n') break;
    }
    std::string piece = bytes.substr(at, end - at);
    at = end;
    piece = piece.substr(0, piece.find('\0'));  // the piece as text
    if (piece.compare(0, 6, "KR_HUE") != 0 || piece.size() < 6) continue;
    if (!piece.empty() && piece.back() == '\n') {
      piece.pop_back();
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    }
    // An empty directory text is no directory either.
    if (piece.size() <= 11 || piece.size() - 11 > static_cast<size_t>(kMaxDirectoryText)) {
      return false;
    }
    *directory = piece.substr(11);
    return true;
  }
  return false;
}

void look_up(void* result) {
  static char directory_text[kPathSize];
  *static_cast<Lookup*>(result) = look_up_color_directory(directory_text);
  if (*static_cast<Lookup*>(result) == Lookup::kFound) {
    FUZZ_CHECK(build_paths(directory_text, state.directory, state.color_file_path));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fresh_run();
  memory::put_file("KR_DATA.DAT", bytes);
  Lookup result = Lookup::kNoDataFile;
  // The lookup reports to its caller: it never ends the program itself.
  FUZZ_CHECK(memory::run(look_up, &result) == memory::kReturned);
  FUZZ_CHECK(memory::open_handles() == 0);
  FUZZ_CHECK(last_error_code() == 0);

  std::string directory;
  if (!expected_directory(bytes, &directory)) {
    FUZZ_CHECK(result == Lookup::kNoKeyLine);
    return 0;
  }
  FUZZ_CHECK(result == Lookup::kFound);
  FUZZ_CHECK(std::string(state.directory) == directory + "\\");
  FUZZ_CHECK(std::string(state.color_file_path) == directory + "\\KR_COLOR.DAT");
  FUZZ_CHECK(std::string(state.color_file_path).size() < sizeof state.color_file_path);
  return 0;
}
