// The program's start on MS-DOS, once the start-up code has set up its one
// segment: splits the command tail that DOS left in the PSP into words at
// blanks and hands them to the program.
#include "platform/platform.h"
#include "platform/start.h"

// The 128 bytes of the PSP from offset 80h (length byte, text, CR), copied
// here by the start-up code.
extern "C" char dos_command_tail[128];
char dos_command_tail[128];

namespace {

constexpr int kTailSize = sizeof(dos_command_tail);
// The most the PSP holds between its length byte and the closing CR. A
// longer tail (DOS 7 and 4DOS pass one, with the whole line elsewhere) would
// reach the program cut, perhaps without a word that makes it an error.
constexpr int kLongestTail = 126;
constexpr int kMaxWords = kTailSize / 2;

char text[kTailSize];
const char* words[kMaxWords];

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Copies the tail into `text` with a terminator after each word; returns the
// number of words.
int split_tail(int length) {
  const char* tail = dos_command_tail + 1;
  int count = 0;
  int used = 0;
  int i = 0;
  while (i < length && tail[i] != '\r') {
    if (is_blank(tail[i])) {
      ++i;
      continue;
    }
    words[count++] = text + used;
    while (i < length && tail[i] != '\r' && !is_blank(tail[i])) text[used++] = tail[i++];
    text[used++] = '\0';
  }
  return count;
}

}  // namespace

// Called by the start-up code; never returns.
extern "C" [[noreturn]] void dos_main() {
  const int length = static_cast<unsigned char>(dos_command_tail[0]);
  const bool cut_short = length > kLongestTail;
  const int count = cut_short ? 0 : split_tail(length);
  program_entry(count, words, cut_short);
  platform::exit_program(0);
}
