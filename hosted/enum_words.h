// Words for the values of an enum, from a table the enum indexes.
#pragma once

#include <stddef.h>

namespace hosted {

// The word of `value` in `words`, which holds one for each value of its
// enum from the first (0) to `kLast`.
template <auto kLast, size_t kCount>
const char* word_of(const char* const (&words)[kCount], decltype(kLast) value) {
  static_assert(kCount == static_cast<size_t>(kLast) + 1, "a word for every value");
  return words[static_cast<size_t>(value)];
}

}  // namespace hosted
