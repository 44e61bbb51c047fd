// How kr_col speaks: its own messages on standard error and the lines of
// its reports on standard output, in UTF-8, with names made safe to show.
#pragma once

#include <string>
#include <string_view>

namespace kr_col {

// "kr_col: TEXT" and a line end on standard error; control characters and
// bytes that are not UTF-8 (from names) shown as "?".
void print_error(const std::string& text);

// A console text of kr_tints (Shift-JIS) on standard error, shown in the
// terminal's codeset where standard error is a terminal.
void print_kr_tints_text_to_error(const char* text);

// A line of a report on standard output, made safe as print_error does.
void print_line(const std::string& text);

// A data name (Shift-JIS) in UTF-8, as kr_col's reports show it.
std::string shown_name(std::string_view shift_jis);

}  // namespace kr_col
