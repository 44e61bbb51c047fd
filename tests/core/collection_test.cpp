#include "colordata/collection.h"

#include <gtest/gtest.h>

namespace {

TEST(Collection, LayoutIsToldByTheExactHeaderLine) {
  struct Case {
    const char* first_line;
    Layout expected;
  } cases[] = {
      {"<<Color Data for KRHUE>>\n", Layout::kCurrent},
      {"<<Color Data for KRHUE>> \n", Layout::kHeaderless},
      {"<<color data for krhue>>\n", Layout::kHeaderless},
      {"<<Color Data for KRHUE>>", Layout::kHeaderless},
      {"", Layout::kHeaderless},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_of(c.first_line), c.expected) << c.first_line;
}

TEST(Collection, RecordCountFromSizeOnDisk) {
  struct Case {
    int32_t size;
    Layout layout;
    int32_t expected;
  } cases[] = {
      {1844, Layout::kCurrent, 8},              // eight records written by filing
      {28 + 227 * 5 + 2, Layout::kCurrent, 5},  // one blank line too many
      {28, Layout::kCurrent, 0},
      {0, Layout::kCurrent, 0},  // (0 - 26) / 227 truncates toward zero
      {214, Layout::kHeaderless, 1},
      {213, Layout::kHeaderless, 0},
      {28 + 227 * 2000, Layout::kCurrent, 2000},  // beyond 16-bit line positions
      {static_cast<int32_t>(3000000000u), Layout::kCurrent, 13215858},  // a DOS file over 2 GiB
      {static_cast<int32_t>(3000000000u), Layout::kHeaderless, 14018691},
  };
  for (const auto& c : cases) EXPECT_EQ(record_count(c.size, c.layout), c.expected) << c.size;
}

TEST(Collection, CountAfterAppend) {
  struct Case {
    int32_t size_before, expected;
  } cases[] = {{-1, 1}, {0, 1}, {25, 1}, {255, 2}, {1617, 8}, {1844, 9}};
  for (const auto& c : cases) EXPECT_EQ(count_after_append(c.size_before), c.expected);
}

}  // namespace
