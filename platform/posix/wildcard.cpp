// DOS 8.3 name check and wildcard matching on blank-padded fields.
#include "platform/posix/wildcard.h"

namespace posix {
namespace {

constexpr int kBaseWidth = 8;
constexpr int kExtensionWidth = 3;

constexpr char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// For each byte: its uppercase form where it may stand in the base or the
// extension of an 8.3 name, else 0 (the terminator, the dot, blanks and
// control characters, DEL and *?/\:<>|+,;="[]).
struct NameTable {
  char field[256];
  constexpr NameTable() : field() {
    for (int c = 0x21; c < 0x100; ++c) field[c] = upper(static_cast<char>(c));
    field[0x7F] = 0;
    const char forbidden[] = "*?/\\:<>|+,;=[]\".";
    for (const char* p = forbidden; *p != '\0'; ++p) field[static_cast<unsigned char>(*p)] = 0;
  }
};
constexpr NameTable kNameTable;

char field_char(char c) {
  return kNameTable.field[static_cast<unsigned char>(c)];
}

}  // namespace

bool name_fields(const char* name, Fields* fields) {
  for (char& c : fields->c) c = ' ';
  int base = 0;
  for (char c; (c = field_char(name[base])) != 0; ++base) {
    if (base == kBaseWidth) return false;
    fields->c[base] = c;
  }
  if (base == 0) return false;
  if (name[base] == '\0') return true;
  if (name[base] != '.') return false;
  const char* extension = name + base + 1;
  int length = 0;
  for (char c; (c = field_char(extension[length])) != 0; ++length) {
    if (length == kExtensionWidth) return false;
    fields->c[kBaseWidth + length] = c;
  }
  return length > 0 && extension[length] == '\0';
}

void pattern_fields(const char* pattern, Fields* fields) {
  for (char& c : fields->c) c = ' ';
  const char* p = pattern;
  int field_start = 0;
  int width = kBaseWidth;
  for (int pass = 0; pass < 2; ++pass) {
    int used = 0;
    while (*p != '\0' && *p != '.') {
      if (*p == '*') {
        while (used < width) fields->c[field_start + used++] = '?';
      } else if (used < width) {
        fields->c[field_start + used++] = upper(*p);
      }
      ++p;
    }
    if (*p != '.') break;
    ++p;
    field_start = kBaseWidth;
    width = kExtensionWidth;
  }
}

bool is_dos_8_3_name(const char* name) {
  Fields fields;
  return name_fields(name, &fields);
}

bool dos_wildcard_match(const char* pattern, const char* name) {
  Fields given;
  if (!name_fields(name, &given)) return false;
  Fields wanted;
  pattern_fields(pattern, &wanted);
  return fields_match(wanted, given);
}

}  // namespace posix
