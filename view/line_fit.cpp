// Fitting listing lines to a narrow terminal.
#include "view/line_fit.h"

#include <stdlib.h>
#include <sys/ioctl.h>

#include <vector>

namespace view {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kIndent[] = "    ";
constexpr size_t kIndentColumns = sizeof kIndent - 1;

// The length of the escape sequence at text[at] (CSI: ESC [ parameters
// and a final byte), or 0 where none starts there.
size_t escape_length(std::string_view text, size_t at) {
  if (text[at] != kEscape || at + 1 >= text.size() || text[at + 1] != '[') return 0;
  size_t end = at + 2;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x40 ||
                               static_cast<unsigned char>(text[end]) > 0x7E)) {
    ++end;
  }
  return end < text.size() ? end + 1 - at : text.size() - at;
}

// East Asian wide and full-width characters take two columns.
bool is_wide(unsigned long code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// Columns of the character at text[at] and its length in bytes.
size_t character(std::string_view text, size_t at, hosted::Codeset::Kind codeset,
                 size_t* columns) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  *columns = 1;
  if (lead < 0x80) return 1;
  if (codeset == hosted::Codeset::kEucJp) {
    // 8E: a half-width katakana; 8F: a character of three bytes.
    if (lead == 0x8E) return at + 2 <= text.size() ? 2 : 1;
    *columns = 2;
    if (lead == 0x8F) return at + 3 <= text.size() ? 3 : 1;
    return at + 2 <= text.size() ? 2 : 1;
  }
  if (codeset != hosted::Codeset::kUtf8) return 1;  // a column per byte
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size()) length = 1;
  unsigned long code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
  if (is_wide(code)) *columns = 2;
  return length;
}

// Whether the colors set by the escapes of `text` are still in effect at
// its end: the last escape that sets colors is no reset.
bool colored_at_end(std::string_view text) {
  bool colored = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t length = escape_length(text, at);
    if (length == 0) continue;
    const std::string_view sequence = text.substr(at, length);
    colored = !(sequence == "\x1b[0m" || sequence == "\x1b[m");
    at += length - 1;
  }
  return colored;
}

// The columns a piece needs at the end of a line: its trailing blanks go
// there, unless colored.
size_t fit_width(std::string_view text, hosted::Codeset::Kind codeset) {
  if (text.find(kEscape) == std::string_view::npos) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  return display_width(text, codeset);
}

struct Piece {
  bool starts_group;
  std::string_view text;
};

// The pieces between the marks, each noted as the start of a group or not.
std::vector<Piece> pieces_of(std::string_view line) {
  std::vector<Piece> pieces;
  bool group = true;  // the line starts a group
  size_t start = 0;
  for (size_t at = 0; at <= line.size(); ++at) {
    if (at < line.size() && line[at] != kGroupMark && line[at] != kItemMark) continue;
    if (at > start) {
      pieces.push_back({group, line.substr(start, at - start)});
      group = false;
    }
    if (at < line.size() && line[at] == kGroupMark) group = true;
    start = at + 1;
  }
  return pieces;
}

}  // namespace

size_t display_width(std::string_view text, hosted::Codeset::Kind codeset) {
  size_t width = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t escape = escape_length(text, at);
    if (escape > 0) {
      at += escape;
      continue;
    }
    size_t columns = 0;
    at += character(text, at, codeset, &columns);
    width += columns;
  }
  return width;
}

std::string fitted_line(std::string_view line, size_t columns, hosted::Codeset::Kind codeset,
                        const std::string& reset) {
  const std::vector<Piece> pieces = pieces_of(line);
  std::string whole;
  for (const Piece& piece : pieces) whole += piece.text;
  if (columns == 0 || display_width(whole, codeset) <= columns) return whole;

  std::string fitted;
  size_t used = 0;  // columns of the current line
  const auto new_line = [&]() {
    if (colored_at_end(fitted)) fitted += reset;
    while (!fitted.empty() && fitted.back() == ' ' && !colored_at_end(fitted)) fitted.pop_back();
    fitted += "\n";
    fitted += kIndent;
    used = kIndentColumns;
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view text = pieces[i].text;
    size_t needed = fit_width(text, codeset);
    if (pieces[i].starts_group) {
      // The whole group goes on a new line where it does not fit here.
      size_t end = i + 1;
      while (end < pieces.size() && !pieces[end].starts_group) ++end;
      needed = 0;
      for (size_t j = i; j + 1 < end; ++j) needed += display_width(pieces[j].text, codeset);
      needed += fit_width(pieces[end - 1].text, codeset);
    }
    if (used > kIndentColumns && used + needed > columns) new_line();
    if (used == kIndentColumns) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    fitted += text;
    used += display_width(text, codeset);
  }
  return fitted;
}

size_t listing_columns(int fd) {
  const char* given = getenv("COLUMNS");
  if (given != nullptr && given[0] != '\0') {
    char* end = nullptr;
    const unsigned long columns = strtoul(given, &end, 10);
    if (*end == '\0' && columns > 0 && given[0] != '-') return columns;
  }
  struct winsize window;
  if (ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_col > 0) return window.ws_col;
  return 0;
}

}  // namespace view
