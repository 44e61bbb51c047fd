// Lines of the terminal listing fitted to the terminal's width: a line
// wider than the terminal is broken where the writer marked it, into lines
// that each fit 80 columns, the later ones indented.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

#include "platform/hosted.h"

namespace view {

// Marks in a listing line (no file's text holds them: the writers show
// control characters from files as "?"). A group (the palette, the
// attribute cells, the samples, a problem) starts on a new line where it
// does not fit on the current one whole; within a group a line may break
// at each item.
constexpr char kGroupMark = '\x1e';
constexpr char kItemMark = '\x1f';

// Columns `text` takes on a terminal of `codeset`; escape sequences take
// none.
size_t display_width(std::string_view text, hosted::Codeset::Kind codeset);

// `line` (without its line end) with its marks taken out; where it is
// wider than `columns` (0: no limit), broken at them. `reset` (the escape
// back to the terminal's own colors, or "") ends each line that is broken.
std::string fitted_line(std::string_view line, size_t columns, hosted::Codeset::Kind codeset,
                        const std::string& reset);

// The width the listing is fitted to: COLUMNS where it is a number, else
// the window size of the terminal on `fd`; 0 (no limit) where neither
// says.
size_t listing_columns(int fd);

}  // namespace view
