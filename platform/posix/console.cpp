// Console output: Shift-JIS bytes to standard output, shown as UTF-8 when
// standard output is a terminal whose locale uses UTF-8.
#include "platform/posix/console.h"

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

void write_all(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t put = write(STDOUT_FILENO, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The one CP932 to UTF-8 converter of the process, opened when first needed.
iconv_t converter() {
  static iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  return to_utf8;
}

void check_terminal() {
  checked = true;
  if (isatty(STDOUT_FILENO) == 0) return;
  if (!posix::locale_uses_utf8()) return;
  converting = converter() != kNoConverter;
}

}  // namespace

namespace posix {

bool locale_uses_utf8() {
  setlocale(LC_CTYPE, "");
  return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string utf8_from_shift_jis(const char* text, size_t length, const char* unconvertible) {
  std::string converted;
  const iconv_t to_utf8 = converter();
  if (to_utf8 == kNoConverter) {
    for (size_t i = 0; i < length; ++i) {
      const bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
      if (ascii || unconvertible == nullptr) {
        converted += text[i];
      } else {
        converted += unconvertible;
      }
    }
    return converted;
  }
  char out[1024];
  char* in = const_cast<char*>(text);
  size_t in_left = length;
  while (in_left > 0) {
    char* out_next = out;
    size_t out_left = sizeof(out);
    size_t result = iconv(to_utf8, &in, &in_left, &out_next, &out_left);
    int error = errno;
    converted.append(out, static_cast<size_t>(out_next - out));
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      // A byte that is no character, or a lead byte cut off at the end.
      if (unconvertible == nullptr) {
        converted += *in;
      } else {
        converted += unconvertible;
      }
      ++in;
      --in_left;
      iconv(to_utf8, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return converted;
}

}  // namespace posix

namespace platform {

void console_write(const char* text, int length) {
  if (text == nullptr || length <= 0) return;
  if (!checked) check_terminal();
  if (converting) {
    const std::string shown =
        posix::utf8_from_shift_jis(text, static_cast<size_t>(length), nullptr);
    write_all(shown.data(), shown.size());
  } else {
    write_all(text, static_cast<size_t>(length));
  }
}

}  // namespace platform
