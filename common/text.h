// Small helpers for the core's fixed-size, zero-terminated text buffers.
// Every write into a buffer is bounded by its capacity; a copy that would not
// fit is refused whole (false) and leaves a terminated buffer behind. Every
// result is used: a text that does not fit is an error, never a shorter text.
#pragma once

#include <stdint.h>

#include "platform/ascii_case.h"

int text_length(const char* text);
bool text_equal(const char* a, const char* b);
// True when `text` begins with the `count` bytes of `prefix`.
bool starts_with(const char* text, const char* prefix, int count);
bool ends_with_line_end(const char* text);
// Letter case has one rule for every layer (platform/ascii_case.h).
using platform::ascii_upper;
using platform::equal_ignoring_ascii_case;

// Copies `source` into `buffer` (capacity bytes, terminator included).
[[nodiscard]] bool copy_text(char* buffer, int capacity, const char* source);
[[nodiscard]] bool append_text(char* buffer, int capacity, const char* source);
// Appends `count` bytes of `source` (no terminator needed in the source).
[[nodiscard]] bool append_bytes(char* buffer, int capacity, const char* source, int count);

// Decimal text of `value`, with a minus sign when negative.
[[nodiscard]] bool append_decimal(char* buffer, int capacity, int32_t value);
// Decimal text with "0" put in front when the value is below 10.
[[nodiscard]] bool append_two_digits(char* buffer, int capacity, int value);

// Array forms take the capacity from the array itself.
template <int N>
[[nodiscard]] bool copy_text(char (&buffer)[N], const char* source) {
  return copy_text(buffer, N, source);
}
template <int N>
[[nodiscard]] bool append_text(char (&buffer)[N], const char* source) {
  return append_text(buffer, N, source);
}
