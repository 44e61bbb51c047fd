// Standard error and standard output of kr_col.
#include "kr_col/messages.h"

#include <unistd.h>

#include <cstdio>

#include "platform/hosted.h"
#include "hosted/safe_text.h"

namespace kr_col {

void print_error(const std::string& text) {
  const std::string shown = "kr_col: " + hosted::message_text(text) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void print_kr_tints_text_to_error(const char* text) {
  std::string shown = text;
  if (hosted::is_terminal(STDERR_FILENO)) {
    shown = hosted::terminal_text(shown, hosted::locale_codeset(), hosted::Origin::kProgram);
  }
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void print_line(const std::string& text) {
  const std::string shown = hosted::message_text(text) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

std::string shown_name(std::string_view shift_jis) {
  return hosted::utf8_from_shift_jis(shift_jis.data(), shift_jis.size(), "\xEF\xBF\xBD");
}

}  // namespace kr_col
