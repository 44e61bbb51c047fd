// Shift-JIS (CP932) byte classes, the one rule by which text is cut or
// shown a character at a time. Freestanding, for every layer.
#pragma once

namespace platform {

// A byte that begins a double-byte character.
constexpr bool is_shift_jis_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A byte that may follow a lead byte.
constexpr bool is_shift_jis_trail_byte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

}  // namespace platform
