// Console output: Shift-JIS bytes to standard output. On a terminal they are
// shown in the terminal's codeset, with the control characters of names
// from files made harmless; anywhere else they go as they are.
#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/hosted.h"
#include "platform/platform.h"

namespace {

struct Console {
  bool checked = false;
  bool terminal = false;
  hosted::Codeset codeset;
};

Console console;

void write_all(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t put = write(STDOUT_FILENO, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
}

// Whether standard output is a terminal, and its codeset, found once.
const Console& the_console() {
  if (!console.checked) {
    console.checked = true;
    console.terminal = hosted::is_terminal(STDOUT_FILENO);
    if (console.terminal) console.codeset = hosted::locale_codeset();
  }
  return console;
}

}  // namespace

namespace platform {

void console_write(const char* text, int length) {
  console_write_with_names(text, length, nullptr, 0);
}

void console_write_with_names(const char* text, int length, const ConsoleName* names,
                              int name_count) {
  if (text == nullptr || length <= 0) return;
  const Console& out = the_console();
  if (!out.terminal) {
    write_all(text, static_cast<size_t>(length));
    return;
  }
  const std::string_view whole(text, static_cast<size_t>(length));
  std::string shown;
  int at = 0;  // the start of the program's text not yet shown
  for (int i = 0; i < name_count; ++i) {
    const int start = names[i].start < at ? at : names[i].start;
    const int end = start + names[i].length < length ? start + names[i].length : length;
    if (start >= end) continue;
    shown += hosted::terminal_text(whole.substr(at, start - at), out.codeset,
                                   hosted::Origin::kProgram);
    shown += hosted::terminal_text(whole.substr(start, end - start), out.codeset,
                                   hosted::Origin::kFile);
    at = end;
  }
  shown += hosted::terminal_text(whole.substr(at), out.codeset, hosted::Origin::kProgram);
  write_all(shown.data(), shown.size());
}

}  // namespace platform
