// ASCII letter case, the one rule by which names and option words compare
// regardless of case: only A-Z and a-z fold, every other byte is itself.
// Freestanding, for every layer.
#pragma once

namespace platform {

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool equal_ignoring_ascii_case(const char* a, const char* b) {
  while (*a != '\0' && ascii_upper(*a) == ascii_upper(*b)) {
    ++a;
    ++b;
  }
  return ascii_upper(*a) == ascii_upper(*b);
}

}  // namespace platform
