// Terminal escapes, and text made safe for the terminal, HTML and JSON
// (the last with the shared helpers of hosted/).
#include "view/escapes.h"

#include <gtest/gtest.h>

#include "hosted/safe_text.h"

namespace view {
namespace {

TEST(Escapes, ColorEscapesOfEachKind) {
  const Rgb red{255, 0, 0}, gray{128, 128, 128};
  const struct {
    ColorEscapes escapes;
    std::optional<Rgb> foreground, background;
    const char* escape;
  } cases[] = {
      {ColorEscapes::kTrueColor, red, gray, "\x1b[38;2;255;0;0;48;2;128;128;128m"},
      {ColorEscapes::kTrueColor, std::nullopt, gray, "\x1b[48;2;128;128;128m"},
      {ColorEscapes::kTrueColor, red, std::nullopt, "\x1b[38;2;255;0;0m"},
      {ColorEscapes::kNearest256, red, gray, "\x1b[38;5;196;48;5;244m"},
      {ColorEscapes::kNearest256, std::nullopt, red, "\x1b[48;5;196m"},
      {ColorEscapes::kNone, red, gray, ""},
      {ColorEscapes::kTrueColor, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_escape(c.escapes, c.foreground, c.background), c.escape);
  }
  EXPECT_EQ(reset_escape(ColorEscapes::kTrueColor), "\x1b[0m");
  EXPECT_EQ(reset_escape(ColorEscapes::kNearest256), "\x1b[0m");
  EXPECT_EQ(reset_escape(ColorEscapes::kNone), "");
}

TEST(Escapes, TerminalTextHasNoControlCharacters) {
  EXPECT_EQ(terminal_text("esc \x1b[2J bell \a del \x7f tab \t"), "esc ?[2J bell ? del ? tab ?");
  // Shift-JIS bytes, trail bytes 0x5C and 0x7E among them, stay as they are.
  const std::string shift_jis = "\x95\x5c\x8e\xa6 \x83\x5c \xb6\xd7\xb0";
  EXPECT_EQ(terminal_text(shift_jis), shift_jis);
}

TEST(Escapes, ValidUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xe5\xa4\x8f\xe3\x81\xae", "\xe5\xa4\x8f\xe3\x81\xae"},  // 夏の
      {"\xf0\x9f\x8e\xa8", "\xf0\x9f\x8e\xa8"},                  // four bytes
      {"a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},                                                                     // no lead byte
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                  // overlong
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // a surrogate
      {"\xe3\x81", "\xef\xbf\xbd\xef\xbf\xbd"},                                  // cut short
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(hosted::valid_utf8(c.in), c.out) << c.in;
}

TEST(Escapes, HtmlText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
      {"</style><script>", "&lt;/style&gt;&lt;script&gt;"},
      {"a\x1b[2Jb", "a\xef\xbf\xbd[2Jb"},
      {"\xe5\xa4\x8f \xff", "\xe5\xa4\x8f \xef\xbf\xbd"},
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_text(c.in), c.out) << c.in;
}

TEST(Escapes, JsonString) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"say \"hi\" \\ ok", "\"say \\\"hi\\\" \\\\ ok\""},
      {"esc \x1b, nl \n, nul", "\"esc \\u001b, nl \\u000a, nul\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"del \x7f", "\"del \\u007f\""},
      {"\xe7\xa5\x9e \xff", "\"\xe7\xa5\x9e \xef\xbf\xbd\""},
      {"</script>", "\"</script>\""},
  };
  for (const auto& c : cases) EXPECT_EQ(hosted::json_string(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace view
