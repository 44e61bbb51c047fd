// Small helpers shared by the test-only DOS programs: output, words, numbers.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace dos_test {

inline int length_of(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

inline void say(const char* text) {
  platform::console_write(text, length_of(text));
}

inline void say_number(uint32_t value) {
  char digits[11];
  int at = 10;
  digits[at] = '\0';
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  say(digits + at);
}

inline bool same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace dos_test
