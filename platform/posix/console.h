// The console's Shift-JIS to UTF-8 conversion, for hosted programs of the
// POSIX build that show the same texts (kr_view).
#pragma once

#include <stddef.h>

#include <string>

namespace posix {

// True when the user's locale (LC_CTYPE from the environment) uses UTF-8.
bool locale_uses_utf8();

// Shift-JIS (CP932) text as UTF-8. A byte that does not convert becomes
// `unconvertible`, or stays as it is when that is null (as the console
// shows it); so does every non-ASCII byte when the host has no converter.
std::string utf8_from_shift_jis(const char* text, size_t length, const char* unconvertible);

}  // namespace posix
