// Console output on MS-DOS: standard output (handle 1) in text mode. This is
// the one place where a line feed becomes carriage return plus line feed on
// the way to the console.
#include "platform/dos/intcall.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kStandardOutput = 1;
constexpr int kChunk = 128;

// Failed console writes are ignored, as the program never checks them.
void write_bytes(const char* bytes, int count) {
  if (count <= 0) return;
  dos::Registers regs = {
      0x4000, kStandardOutput, static_cast<uint16_t>(count), dos::offset_of(bytes), 0, 0, false};
  dos::intcall(&regs);
}

}  // namespace

namespace platform {

// DOS shows names from files as they are.
void console_write(const char* text, int length, const ConsoleName*, int) {
  if (text == nullptr) return;
  char chunk[kChunk + 1];  // room for a CR LF pair at the end
  int used = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') chunk[used++] = '\r';
    chunk[used++] = text[i];
    if (used >= kChunk) {
      write_bytes(chunk, used);
      used = 0;
    }
  }
  write_bytes(chunk, used);
}

}  // namespace platform
