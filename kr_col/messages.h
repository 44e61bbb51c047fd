// How kr_col speaks: its own messages on standard error and the lines of
// its reports on standard output, in UTF-8, with names made safe to show.
#pragma once

#include <string>
#include <string_view>

namespace kr_col {

// "kr_col: TEXT" and a line end on standard error; control characters and
// bytes that are not UTF-8 (from names) shown as "?".
void print_error(const std::string& text);

// The names of collection and pending files, as kr_col's messages give
// them.
std::string collection_names();

// A line of a report on standard output, made safe as print_error does.
void print_line(const std::string& text);

}  // namespace kr_col
