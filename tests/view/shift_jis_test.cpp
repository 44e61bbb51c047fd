// The console's Shift-JIS to UTF-8 conversion as kr_view uses it.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/console.h"

namespace {

const char kReplacement[] = "\xef\xbf\xbd";

std::string converted(const std::string& shift_jis, const char* unconvertible) {
  return posix::utf8_from_shift_jis(shift_jis.data(), shift_jis.size(), unconvertible);
}

TEST(ShiftJis, ConvertsTheTextsOfColorFiles) {
  const struct {
    std::string shift_jis, utf8;
  } cases[] = {
      {"G_Color 12/24 18:30:05", "G_Color 12/24 18:30:05"},
      {"\x90\x5f\x82\xcc\x8e\x76\x82\xb5\x8f\xa2\x82\xb5", "神の思し召し"},
      {"\xb6\xd7\xb0", "ｶﾗｰ"},                   // half-width katakana stay half-width
      {"\x95\x5c\x8e\xa6 \x83\x5c", "表示 ソ"},  // trail bytes 0x5C are no backslash
      {"C:\\KR", "C:\\KR"},                      // a backslash stays one
      {"\x81\x60", "～"},
  };
  for (const auto& c : cases) EXPECT_EQ(converted(c.shift_jis, kReplacement), c.utf8);
}

TEST(ShiftJis, BytesThatDoNotConvert) {
  // A byte that is no character, and a lead byte cut off at the end.
  EXPECT_EQ(converted("a\xff"
                      "b\x82",
                      kReplacement),
            std::string("a") + kReplacement + "b" + kReplacement);
  // As the console shows them: unchanged.
  EXPECT_EQ(converted("a\xff"
                      "b\x82",
                      nullptr),
            "a\xff"
            "b\x82");
}

TEST(ShiftJis, LongTextConvertsWhole) {
  std::string shift_jis, utf8;
  for (int i = 0; i < 2000; ++i) {
    shift_jis += "\x89\xc4";  // 夏, 3 bytes in UTF-8: more than one output buffer
    utf8 += "夏";
  }
  EXPECT_EQ(converted(shift_jis, kReplacement), utf8);
}

}  // namespace
