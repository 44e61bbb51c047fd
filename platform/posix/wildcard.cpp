// DOS 8.3 name check and wildcard matching on blank-padded fields.
#include "platform/posix/wildcard.h"

#include <string.h>

#include "platform/ascii_case.h"

namespace posix {
namespace {

constexpr int kBaseWidth = 8;
constexpr int kExtensionWidth = 3;

// The character as it stands in a padded name, or 0 where it may not stand
// in an 8.3 name (the terminator, the dot, blanks and control characters,
// DEL and *?/\:<>|+,;="[]).
char name_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return 0;
  switch (c) {
    case '*': case '?': case '/': case '\\': case ':': case '<': case '>': case '|':
    case '+': case ',': case ';': case '=': case '[': case ']': case '"': case '.':
      return 0;
    default:
      return platform::ascii_upper(c);
  }
}

// Copies the characters of one field of `name` into padded->c from `start`,
// at most `width` of them; the number copied, or -1 when there are more.
int copy_field(const char* name, PaddedName* padded, int start, int width) {
  int length = 0;
  for (char c; (c = name_char(name[length])) != 0; ++length) {
    if (length == width) return -1;
    padded->c[start + length] = c;
  }
  return length;
}

}  // namespace

bool padded_name(const char* name, PaddedName* padded) {
  memset(padded->c, ' ', sizeof padded->c);
  const int base = copy_field(name, padded, 0, kBaseWidth);
  if (base <= 0) return false;
  if (name[base] == '\0') return true;
  if (name[base] != '.') return false;
  const char* extension = name + base + 1;
  const int length = copy_field(extension, padded, kBaseWidth, kExtensionWidth);
  return length > 0 && extension[length] == '\0';
}

void pattern_name(const char* pattern, PaddedName* padded) {
  memset(padded->c, ' ', sizeof padded->c);
  const char* p = pattern;
  int field_start = 0;
  int width = kBaseWidth;
  for (int pass = 0; pass < 2; ++pass) {
    int used = 0;
    while (*p != '\0' && *p != '.') {
      if (*p == '*') {
        while (used < width) padded->c[field_start + used++] = '?';
      } else if (used < width) {
        padded->c[field_start + used++] = platform::ascii_upper(*p);
      }
      ++p;
    }
    if (*p != '.') break;
    ++p;
    field_start = kBaseWidth;
    width = kExtensionWidth;
  }
}

bool name_matches(const PaddedName& pattern, const PaddedName& name) {
  for (int i = 0; i < kPaddedWidth; ++i) {
    if (pattern.c[i] != '?' && pattern.c[i] != name.c[i]) return false;
  }
  return true;
}

bool dos_wildcard_match(const char* pattern, const char* name) {
  PaddedName given;
  if (!padded_name(name, &given)) return false;
  PaddedName wanted;
  pattern_name(pattern, &wanted);
  return name_matches(wanted, given);
}

}  // namespace posix
