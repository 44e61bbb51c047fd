// Every escape kr_view writes, in one place: the terminal's color escapes,
// and text made safe for HTML and for JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "view/colors.h"

namespace view {

// How the terminal is told colors.
enum class ColorEscapes {
  kNone,  // not a terminal, or NO_COLOR: no escapes at all
  kNearest256,
  kTrueColor,  // 24-bit
};

// The escape that sets the foreground and background (either may be left
// as it is); "" for kNone.
std::string color_escape(ColorEscapes escapes, const std::optional<Rgb>& foreground,
                         const std::optional<Rgb>& background);
// Back to the terminal's own colors; "" for kNone.
std::string reset_escape(ColorEscapes escapes);

// Text as a terminal may show it: control characters, which could move the
// cursor or change the terminal's state, become "?".
std::string terminal_text(std::string_view text);

// A name or path as a message shows it, wherever the message goes: control
// characters (C0, DEL and C1) and bytes that are not valid UTF-8 become "?".
std::string message_text(std::string_view text);

// UTF-8 text (each byte that is not part of a valid sequence becomes
// U+FFFD) for an HTML text node or a quoted attribute value.
std::string html_text(std::string_view text);

// UTF-8 text (as for HTML) as a JSON string, with its quotes.
std::string json_string(std::string_view text);

// Text whose bytes are not valid UTF-8 made so, with U+FFFD for each byte
// that does not belong to a valid sequence.
std::string valid_utf8(std::string_view text);

}  // namespace view
