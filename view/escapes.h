// The escapes of kr_view's own outputs: the terminal's color escapes, and
// text made safe for a terminal line and for HTML. Messages and JSON
// strings, which kr_col writes too, are made safe by hosted/safe_text.h.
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

// UTF-8 text (each byte that is not part of a valid sequence becomes
// U+FFFD) for an HTML text node or a quoted attribute value.
std::string html_text(std::string_view text);

}  // namespace view
