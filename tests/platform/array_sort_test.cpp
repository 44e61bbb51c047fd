// Sorting in place without allocating: every arrangement of every length
// comes out in order and as a permutation of what went in, the fallback to
// heapsort included. std::sort over a copy is the reference.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/array_sort.h"

namespace {

// A key and where the element started, so that a lost or doubled element
// shows even among equal keys.
struct Item {
  uint32_t key;
  uint32_t origin;
};

struct KeyBefore {
  bool operator()(const Item& a, const Item& b) const { return a.key < b.key; }
};

// The arrangements that quicksorts meet badly or well.
std::vector<uint32_t> keys(const std::string& shape, size_t count, std::mt19937* random) {
  std::vector<uint32_t> made(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t n = static_cast<uint32_t>(i);
    const uint32_t c = static_cast<uint32_t>(count);
    if (shape == "random") {
      made[i] = static_cast<uint32_t>((*random)());
    } else if (shape == "ascending") {
      made[i] = n;
    } else if (shape == "descending") {
      made[i] = c - n;
    } else if (shape == "all equal") {
      made[i] = 7;
    } else if (shape == "few keys") {
      made[i] = static_cast<uint32_t>((*random)() % 3);
    } else if (shape == "organ pipe") {
      made[i] = n < c / 2 ? n : c - n;
    } else if (shape == "sawtooth") {
      made[i] = n % 17;
    }
  }
  return made;
}

// Sorts with `sort` and checks the result against std::sort's keys, and
// that every element is there once.
template <typename Sort>
void expect_sorted(const std::vector<uint32_t>& input, Sort sort) {
  std::vector<Item> items(input.size());
  for (size_t i = 0; i < input.size(); ++i) items[i] = {input[i], static_cast<uint32_t>(i)};
  sort(items.data(), items.size());
  std::vector<uint32_t> expected = input;
  std::sort(expected.begin(), expected.end());
  std::vector<uint32_t> got(items.size());
  std::vector<int> seen(items.size(), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    got[i] = items[i].key;
    ASSERT_LT(items[i].origin, items.size());
    ++seen[items[i].origin];
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(items.size()))
      << "an element was lost or doubled";
}

const char* const kShapes[] = {"random",   "ascending",  "descending", "all equal",
                               "few keys", "organ pipe", "sawtooth"};

TEST(ArraySort, EveryShapeAndLength) {
  std::mt19937 random(20260314);
  for (const size_t count : {0, 1, 2, 3, 15, 16, 17, 18, 33, 100, 1000, 50000}) {
    for (const char* shape : kShapes) {
      SCOPED_TRACE(std::string(shape) + ", " + std::to_string(count));
      expect_sorted(keys(shape, count, &random), [](Item* first, size_t n) {
        posix::sort_array(first, n, KeyBefore());
      });
    }
  }
}

TEST(ArraySort, HeapsortWhereThePartitionsGoTooDeep) {
  // With no depth left, a range is heap-sorted whole; with a little, the
  // ranges below that depth are, and the short runs are left in place for
  // the insertion sort.
  std::mt19937 random(314);
  for (const size_t depth : {0, 1, 3}) {
    for (const size_t count : {17, 100, 5000}) {
      for (const char* shape : kShapes) {
        SCOPED_TRACE(std::string(shape) + ", " + std::to_string(count) + ", depth " +
                     std::to_string(depth));
        expect_sorted(keys(shape, count, &random), [depth](Item* first, size_t n) {
          posix::sorting::sort_runs(first, n, depth, KeyBefore());
          if (depth > 0) posix::sorting::insertion_sort(first, n, KeyBefore());
        });
      }
    }
  }
}

}  // namespace
