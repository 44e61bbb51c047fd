// Terminal escapes and HTML text.
#include "view/escapes.h"

#include <cstdio>

#include "hosted/safe_text.h"

namespace view {
namespace {

// Builds the color escapes for the terminal and cleans text for terminal lines and HTML.
// color_escape picks which layers to set and leaves the parameters of each to sgr_color, which
// writes the channels directly or goes through nearest_256. The two text functions work byte by
// byte and leave UTF-8 sequences whole.
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

std::string sgr_color(ColorEscapes escapes, int layer, const Rgb& color) {
  // layer 38 sets the foreground, 48 the background.
  char text[32];
  if (escapes == ColorEscapes::kTrueColor) {
    std::snprintf(text, sizeof text, "%d;2;%d;%d;%d", layer, color.r, color.g, color.b);
  } else {
    std::snprintf(text, sizeof text, "%d;5;%d", layer, nearest_256(color));
  }
  return text;
}

}  // namespace

std::string color_escape(ColorEscapes escapes, const std::optional<Rgb>& foreground,
                         const std::optional<Rgb>& background) {
  if (escapes == ColorEscapes::kNone || (!foreground && !background)) return "";
  std::string escape = "\x1b[";
  if (foreground) escape += sgr_color(escapes, 38, *foreground);
  // Both layers share one escape: black on white with kNearest256 gives 38;5;16;48;5;231 between
  // the bracket and the m.
  if (foreground && background) escape += ';';
  if (background) escape += sgr_color(escapes, 48, *background);
  return escape + "m";
}

std::string reset_escape(ColorEscapes escapes) {
  return escapes == ColorEscapes::kNone ? "" : "\x1b[0m";
}

std::string terminal_text(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass for
    // control characters and UTF-8 text would turn into question marks.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string html_text(std::string_view text) {
  std::string escaped;
  for (char c : hosted::valid_utf8(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        // Control characters have no place in an HTML page.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
          // A line feed ends up here too; only the tab is kept.
          escaped += kReplacement;
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

}  // namespace view
