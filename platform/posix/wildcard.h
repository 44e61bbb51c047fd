// DOS file name rules for the directory search: which host names pass as
// 8.3 names, and how a DOS wildcard pattern matches one.
#pragma once

namespace posix {

// A name or a pattern laid out as blank-padded fields of 8 and 3
// characters, ASCII letters uppercased; in a pattern '?' stands for any
// character.
constexpr int kFieldsWidth = 11;
struct Fields {
  char c[kFieldsWidth];
};

// True when `name` is a valid DOS 8.3 name: a base of 1 to 8 characters,
// optionally a dot and an extension of 1 to 3 characters, no second dot, and
// no blank, control character or any of *?/\:<>|+,;="[]
bool is_dos_8_3_name(const char* name);

// True when the 8.3 name `name` matches the DOS wildcard `pattern`. Both are
// laid out as blank-padded fields of 8 and 3 characters; "?" matches any one
// character (a blank pad included), "*" fills the rest of its field with
// "?", ASCII letters match regardless of case. Pattern characters beyond a
// field's width are ignored. A name that is not a valid 8.3 name never
// matches.
bool dos_wildcard_match(const char* pattern, const char* name);

// The fields of `name` when it is a valid 8.3 name (is_dos_8_3_name), in
// one pass of one table look-up per character; false when it is none.
bool name_fields(const char* name, Fields* fields);

// The fields of a wildcard pattern: "*" fills the rest of its field with
// '?', characters past a field's width are dropped.
void pattern_fields(const char* pattern, Fields* fields);

// True when a name's fields match a pattern's.
inline bool fields_match(const Fields& pattern, const Fields& name) {
  for (int i = 0; i < kFieldsWidth; ++i) {
    if (pattern.c[i] != '?' && pattern.c[i] != name.c[i]) return false;
  }
  return true;
}

}  // namespace posix
