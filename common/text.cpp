// Bounded text helpers of the core (no C library in the core).
#include "common/text.h"

int text_length(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

bool text_equal(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

bool starts_with(const char* text, const char* prefix, int count) {
  for (int i = 0; i < count; ++i) {
    if (text[i] != prefix[i]) return false;
    if (text[i] == '\0') return i + 1 == count;
  }
  return true;
}

bool ends_with_line_end(const char* text) {
  const int length = text_length(text);
  return length > 0 && text[length - 1] == '\n';
}

bool append_bytes(char* buffer, int capacity, const char* source, int count) {
  const int length = text_length(buffer);
  if (count < 0 || length + count >= capacity) return false;
  for (int i = 0; i < count; ++i) buffer[length + i] = source[i];
  buffer[length + count] = '\0';
  return true;
}

bool append_text(char* buffer, int capacity, const char* source) {
  return append_bytes(buffer, capacity, source, text_length(source));
}

bool copy_text(char* buffer, int capacity, const char* source) {
  if (capacity <= 0) return false;
  buffer[0] = '\0';
  return append_text(buffer, capacity, source);
}

bool append_decimal(char* buffer, int capacity, int32_t value) {
  char digits[12];
  int count = 0;
  // Work in the negative range so that the smallest value needs no special case.
  int32_t rest = value < 0 ? value : -value;
  do {
    digits[count++] = static_cast<char>('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) digits[count++] = '-';
  char text[12];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  return append_bytes(buffer, capacity, text, count);
}

bool append_two_digits(char* buffer, int capacity, int value) {
  if (value >= 0 && value < 10 && !append_text(buffer, capacity, "0")) return false;
  return append_decimal(buffer, capacity, value);
}
