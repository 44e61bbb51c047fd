// DOS 8.3 name check and wildcard matching on blank-padded fields.
#include "platform/posix/wildcard.h"

namespace posix {
namespace {

constexpr int kBaseWidth = 8;
constexpr int kExtensionWidth = 3;
constexpr int kFieldsWidth = kBaseWidth + kExtensionWidth;

bool is_forbidden(unsigned char c) {
  if (c <= ' ' || c == 0x7F) return true;
  for (const char* p = "*?/\\:<>|+,;=[]\""; *p != '\0'; ++p) {
    if (c == static_cast<unsigned char>(*p)) return true;
  }
  return false;
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lays out `text` as 8 + 3 blank-padded fields. With `wild`, "*" fills the
// rest of its field with "?"; characters past a field's width are dropped.
void to_fields(const char* text, bool wild, char fields[kFieldsWidth]) {
  for (int i = 0; i < kFieldsWidth; ++i) fields[i] = ' ';
  const char* p = text;
  int field_start = 0;
  int width = kBaseWidth;
  for (int pass = 0; pass < 2; ++pass) {
    int used = 0;
    while (*p != '\0' && *p != '.') {
      if (wild && *p == '*') {
        while (used < width) fields[field_start + used++] = '?';
      } else if (used < width) {
        fields[field_start + used++] = upper(*p);
      }
      ++p;
    }
    if (*p != '.') break;
    ++p;
    field_start = kBaseWidth;
    width = kExtensionWidth;
  }
}

}  // namespace

bool is_dos_8_3_name(const char* name) {
  int base = 0;
  while (name[base] != '\0' && name[base] != '.') {
    if (is_forbidden(static_cast<unsigned char>(name[base]))) return false;
    ++base;
  }
  if (base < 1 || base > kBaseWidth) return false;
  if (name[base] == '\0') return true;
  const char* extension = name + base + 1;
  int length = 0;
  while (extension[length] != '\0') {
    if (extension[length] == '.' || is_forbidden(static_cast<unsigned char>(extension[length]))) {
      return false;
    }
    ++length;
  }
  return length >= 1 && length <= kExtensionWidth;
}

bool dos_wildcard_match(const char* pattern, const char* name) {
  if (!is_dos_8_3_name(name)) return false;
  char wanted[kFieldsWidth];
  char given[kFieldsWidth];
  to_fields(pattern, true, wanted);
  to_fields(name, false, given);
  for (int i = 0; i < kFieldsWidth; ++i) {
    if (wanted[i] != '?' && wanted[i] != given[i]) return false;
  }
  return true;
}

}  // namespace posix
