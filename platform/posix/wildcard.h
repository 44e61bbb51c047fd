// DOS file name rules for the directory search: which host names pass as
// 8.3 names, and how a DOS wildcard pattern matches one.
#pragma once

namespace posix {

// A name or a pattern laid out as blank-padded fields of 8 and 3
// characters, ASCII letters uppercased; in a pattern '?' stands for any
// character.
constexpr int kPaddedWidth = 11;
struct PaddedName {
  char c[kPaddedWidth];
};

// The padded form of `name` when it is a valid DOS 8.3 name: a base of 1 to
// 8 characters, optionally a dot and an extension of 1 to 3 characters, no
// second dot, and no blank, control character or any of *?/\:<>|+,;="[]
// False when it is none.
bool padded_name(const char* name, PaddedName* padded);

// The padded form of a wildcard pattern: "*" fills the rest of its field
// with '?', characters past a field's width are dropped.
void pattern_name(const char* pattern, PaddedName* padded);

// True when a padded name matches a padded pattern.
bool name_matches(const PaddedName& pattern, const PaddedName& name);

// True when the 8.3 name `name` matches the DOS wildcard `pattern`: "?"
// matches any one character (a blank pad included), "*" the rest of its
// field, ASCII letters regardless of case. A name that is not a valid 8.3
// name never matches.
bool dos_wildcard_match(const char* pattern, const char* name);

}  // namespace posix
