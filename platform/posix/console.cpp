// Console output: Shift-JIS bytes to standard output, shown as UTF-8 when
// standard output is a terminal whose locale uses UTF-8.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

bool checked = false;
bool converting = false;
iconv_t to_utf8;

void write_all(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t put = write(STDOUT_FILENO, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
}

void check_terminal() {
  checked = true;
  if (isatty(STDOUT_FILENO) == 0) return;
  setlocale(LC_CTYPE, "");
  if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) return;
  to_utf8 = iconv_open("UTF-8", "CP932");
  converting = to_utf8 != reinterpret_cast<iconv_t>(-1);
}

// Converts and writes; a byte that does not convert goes out unchanged.
void write_converted(const char* text, size_t length) {
  char out[1024];
  char* in = const_cast<char*>(text);
  size_t in_left = length;
  while (in_left > 0) {
    char* out_next = out;
    size_t out_left = sizeof(out);
    size_t result = iconv(to_utf8, &in, &in_left, &out_next, &out_left);
    int error = errno;
    write_all(out, static_cast<size_t>(out_next - out));
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      write_all(in, 1);
      ++in;
      --in_left;
      iconv(to_utf8, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

namespace platform {

void console_write(const char* text, int length) {
  if (text == nullptr || length <= 0) return;
  if (!checked) check_terminal();
  if (converting) {
    write_converted(text, static_cast<size_t>(length));
  } else {
    write_all(text, static_cast<size_t>(length));
  }
}

}  // namespace platform
