// Console output: Shift-JIS bytes to standard output. On a terminal they are
// shown in the terminal's codeset, with the control characters of names
// from files made harmless; anywhere else they go as they are.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/terminal_text.h"

namespace {

// Text shown on a terminal goes out in pieces of this size at most.
constexpr size_t kShownBytes = 4096;

void write_all(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t put = write(STDOUT_FILENO, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
}

void put_to_standard_output(void*, const char* bytes, size_t length) {
  write_all(bytes, length);
}

}  // namespace

namespace platform {

void console_write(const char* text, int length, const ConsoleName* names, int name_count) {
  if (text == nullptr || length <= 0) return;
  if (isatty(STDOUT_FILENO) == 0) {
    write_all(text, static_cast<size_t>(length));
    return;
  }
  // A run writes its console text once or twice: the terminal's codeset is
  // looked up for each text.
  setlocale(LC_CTYPE, "");
  const char* codeset_name = nl_langinfo(CODESET);
  const posix::TerminalCodeset codeset = posix::terminal_codeset(codeset_name);
  const iconv_t converter =
      codeset == posix::TerminalCodeset::kShiftJis
          ? posix::no_converter()
          : iconv_open(posix::conversion_codeset(codeset, codeset_name), "CP932");
  char bytes[kShownBytes];
  posix::ShownText shown{bytes, sizeof bytes, 0, put_to_standard_output, nullptr};
  const auto show = [&](int from, int to, posix::TextOrigin origin) {
    posix::show_on_terminal(text + from, static_cast<size_t>(to - from), codeset, converter,
                            origin, &shown);
  };
  int at = 0;  // the start of the program's text not yet shown
  for (int i = 0; i < name_count; ++i) {
    const int start = names[i].start < at ? at : names[i].start;
    const int end = start + names[i].length < length ? start + names[i].length : length;
    if (start >= end) continue;
    show(at, start, posix::TextOrigin::kProgram);
    show(start, end, posix::TextOrigin::kFile);
    at = end;
  }
  show(at, length, posix::TextOrigin::kProgram);
  posix::flush_shown(&shown);
  if (converter != posix::no_converter()) iconv_close(converter);
}

}  // namespace platform
