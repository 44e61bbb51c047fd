// Standard error and standard output of kr_col.
#include "kr_col/messages.h"

#include <cstdio>

#include "colordata/file_names.h"
#include "hosted/safe_text.h"

namespace kr_col {

void print_error(const std::string& text) {
  const std::string shown = "kr_col: " + hosted::message_text(text) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

std::string collection_names() {
  return std::string(kCollectionPattern) + " or GDmmdd_k.DAT";
}

void print_line(const std::string& text) {
  const std::string shown = hosted::message_text(text) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

}  // namespace kr_col
