// Listing lines fitted to a narrow terminal: the columns text takes in each
// codeset, and lines broken at the writer's marks.
#include "view/line_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace view {
namespace {

using Kind = hosted::Codeset::Kind;

TEST(LineFit, DisplayWidthByCodeset) {
  const struct {
    const char* text;
    Kind codeset;
    size_t columns;
  } cases[] = {
      {"plain", Kind::kUtf8, 5},
      {"\x1b[48;2;1;2;3m  \x1b[0m", Kind::kUtf8, 2},           // escapes take none
      {"\xe5\xa4\x8f\xe3\x81\xae", Kind::kUtf8, 4},             // 夏の: wide
      {"\xef\xbd\xb6\xef\xbe\x97", Kind::kUtf8, 2},             // ｶﾗ: half-width
      {"\xef\xbf\xbd", Kind::kUtf8, 1},                         // U+FFFD
      {"\x89\xc4\xb6", Kind::kShiftJis, 3},                     // a column per byte
      {"\xb2\xc6\x8e\xb6", Kind::kEucJp, 3},                    // 夏 and a half-width ｶ
      {"\x8f\xb0\xa1", Kind::kEucJp, 2},                        // a three-byte character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_width(c.text, c.codeset), c.columns) << c.text;
  }
}

std::string marked(const std::string& text) {
  std::string line;
  for (char c : text) line += c == '|' ? kItemMark : c == '#' ? kGroupMark : c;
  return line;
}

TEST(LineFit, MarksGoWhereTheLineFits) {
  // No limit, or a line that fits: the marks are taken out, nothing else.
  EXPECT_EQ(fitted_line(marked("head #aa|bb #cc"), 0, Kind::kUtf8, ""), "head aabb cc");
  EXPECT_EQ(fitted_line(marked("head #aa|bb #cc"), 12, Kind::kUtf8, ""), "head aabb cc");
  // A group that does not fit starts an indented line of its own.
  EXPECT_EQ(fitted_line(marked("head #aaaa|bbbb #cc"), 12, Kind::kUtf8, ""),
            "head\n    aaaabbbb\n    cc");
  // A group wider than a line breaks at its items; blanks at a line's end
  // go.
  EXPECT_EQ(fitted_line(marked("head #aaaa |bbbb |cccc"), 13, Kind::kUtf8, ""),
            "head\n    aaaa bbbb\n    cccc");
}

TEST(LineFit, ColorsEndWithTheLine) {
  const std::string red = "\x1b[41m", reset = "\x1b[0m";
  const std::string line = marked("head #|" + red + "  |" + red + "  |" + red + "  ");
  EXPECT_EQ(fitted_line(line, 9, Kind::kUtf8, reset),
            "head\n    " + red + "  " + red + "  " + reset + "\n    " + red + "  ");
}

}  // namespace
}  // namespace view
