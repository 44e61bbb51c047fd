#include "common/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(Text, DecimalAndTwoDigitForms) {
  struct Case {
    int32_t value;
    bool two_digits;
    const char* expected;
  } cases[] = {
      {0, false, "0"},
      {7, true, "07"},
      {10, true, "10"},
      {-26, false, "-26"},
      {INT32_MIN, false, "-2147483648"},
      {123, true, "123"},
  };
  for (const auto& c : cases) {
    char buffer[16] = "";
    ASSERT_TRUE(c.two_digits ? append_two_digits(buffer, sizeof buffer, c.value)
                             : append_decimal(buffer, sizeof buffer, c.value));
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(Text, CopyThatWouldNotFitIsRefusedAndBufferStaysTerminated) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_TRUE(copy_text(buffer, "1234567"));
  EXPECT_FALSE(append_text(buffer, "8"));
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_FALSE(copy_text(buffer, "12345678"));
  EXPECT_STREQ(buffer, "");
  char guard[4] = "ab";
  EXPECT_FALSE(append_decimal(guard, sizeof guard, 1234));
  EXPECT_STREQ(guard, "ab");
}

TEST(Text, OptionComparisonFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equal_ignoring_ascii_case("rn", "RN"));
  EXPECT_TRUE(equal_ignoring_ascii_case("Xs", "XS"));
  EXPECT_FALSE(equal_ignoring_ascii_case("R", "RN"));
  EXPECT_FALSE(equal_ignoring_ascii_case("\xe1N", "\xc1N"));  // no folding beyond ASCII
  EXPECT_TRUE(starts_with("KR_HUE = x", "KR_HUE", 6));
  EXPECT_FALSE(starts_with("kr_hue = x", "KR_HUE", 6));
  EXPECT_FALSE(starts_with("KR_HU", "KR_HUE", 6));
}

}  // namespace
