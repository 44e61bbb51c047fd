// Shared helpers of the fuzz targets (see fuzz_support.h).
#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/start.h"
#include "common/program_state.h"
#include "memory_backend.h"
#include "platform/platform.h"

// 神の思し召し and a line end.
const char kDivineWillLine[] = "\x90\x5f\x82\xcc\x8e\x76\x82\xb5\x8f\xa2\x82\xb5\n";

void fuzz_failure(const char* file, int line, const char* what) {
  fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  const std::string& console = memory::console();
  fprintf(stderr, "console (%zu bytes): ", console.size());
  fwrite(console.data(), 1, console.size(), stderr);
  fprintf(stderr, "\n");
  abort();
}

void fresh_run() {
  memory::reset_program();
  memory::reset();
}

namespace {

struct Words {
  std::vector<const char*> pointers;
};

void run_entry_and_exit(void* context) {
  const Words* words = static_cast<const Words*>(context);
  program_entry(static_cast<int>(words->pointers.size()), words->pointers.data(), false);
  platform::exit_program(0);
}

}  // namespace

int run_program(const std::vector<std::string>& words) {
  Words pointers;
  for (const std::string& word : words) pointers.pointers.push_back(word.c_str());
  const int status = memory::run(run_entry_and_exit, &pointers);
  FUZZ_CHECK(status != memory::kReturned);  // start-up always ends in an exit
  FUZZ_CHECK(memory::open_handles() == 0);
  return status;
}

std::vector<std::string> model_lines(const std::string& bytes, int limit, bool binary) {
  std::string text;
  for (char c : bytes) {
    if (!binary && c == '\x1a') break;
    if (!binary && c == '\r') continue;
    text += c;
  }
  std::vector<std::string> lines;
  if (limit < 2) return lines;
  const size_t most = static_cast<size_t>(limit - 1);
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '\n' || piece.size() == most) {
      lines.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) lines.push_back(piece);
  return lines;
}

std::string on_disk(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::vector<std::string> temporary_files() {
  std::vector<std::string> found;
  for (const std::string& path : memory::file_paths()) {
    const size_t slash = path.rfind('\\');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() == 12 && name.compare(0, 6, "~~~~~~") == 0 && name.compare(8, 4, ".$$$") == 0) {
      found.push_back(path);
    }
  }
  return found;
}

int last_error_code() {
  return state.error_code;
}

int32_t model_raw(uint32_t calendar_time, int nth) {
  uint32_t generator = calendar_time & 0xFFFFu;
  for (int i = 0; i < nth; ++i) generator = generator * 1103515245u + 12345u;
  return static_cast<int32_t>((generator >> 16) & 0x7FFFu);
}

int32_t model_scale(int32_t raw, int32_t n) {
  if (n < 1) return 0;
  return static_cast<int32_t>(10 * static_cast<int64_t>(raw) * n / 327671);
}
