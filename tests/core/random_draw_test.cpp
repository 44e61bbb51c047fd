#include "modes/random_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct SeedCase {
  uint32_t seed;
  int32_t first[3];
};

TEST(RandomDraw, FirstRawValuesAfterSeed) {
  const SeedCase cases[] = {
      {0, {0, 21468, 9988}},
      {1, {16838, 5758, 10113}},
      {65535, {3238, 11170, 25403}},
  };
  for (const auto& c : cases) {
    seed_generator(c.seed);
    for (int32_t expected : c.first) EXPECT_EQ(raw_draw(), expected) << "seed " << c.seed;
  }
}

// The draw as the tool has always evaluated it: 80-bit extended reals,
// raw / 32767.1 * count, truncated (x86 long double is that format).
int32_t extended_draw(int32_t raw, int32_t count) {
  const long double divisor = 32767.1L;
  const long double quotient = static_cast<long double>(raw) / divisor;
  return static_cast<int32_t>(quotient * static_cast<long double>(count));
}

// The first count * 32768 + raw, over the counts part, part + step, ...,
// where the two draws differ; -1 when they never do.
int64_t first_mismatch(int32_t part, int32_t step) {
  constexpr int32_t kMostCount = 11298;  // the most the modes meet in 16-bit counts
  for (int32_t count = part; count <= kMostCount; count += step) {
    for (int32_t raw = 0; raw <= 32767; ++raw) {
      if (scale_draw(raw, count) != extended_draw(raw, count)) return int64_t{count} * 32768 + raw;
    }
  }
  return -1;
}

TEST(RandomDraw, ScaledDrawMatchesExtendedEvaluationForEveryRawValueAndCount) {
  static_assert(sizeof(long double) >= 10, "needs extended reals");
  // Every count, shared out over the threads the test is given
  // (KR_TEST_THREADS).
  const char* given = std::getenv("KR_TEST_THREADS");
  const int32_t threads = given != nullptr && std::atoi(given) > 0 ? std::atoi(given) : 1;
  std::vector<int64_t> found(static_cast<size_t>(threads), -1);
  std::vector<std::thread> workers;
  for (int32_t part = 0; part < threads; ++part) {
    workers.emplace_back([part, threads, &found] {
      found[static_cast<size_t>(part)] = first_mismatch(part, threads);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const int64_t mismatch : found) {
    EXPECT_EQ(mismatch, -1) << "raw " << mismatch % 32768 << " count " << mismatch / 32768;
  }
}

TEST(RandomDraw, ScaledDrawBoundaries) {
  struct Case {
    int32_t raw, count, expected;
  } cases[] = {
      {0, 512, 0},   {32767, 10, 9},  {32767, 512, 511},      {2047, 16, 0},
      {2048, 16, 1}, {4095, 8, 0},    {4096, 8, 1},           {32767, 1, 0},
      {32767, 0, 0}, {32767, 16, 15}, {32767, 100000, 99999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scale_draw(c.raw, c.count), c.expected) << c.raw << " over " << c.count;
  }
}

TEST(RandomDraw, ChoiceIsDrawOverTenPlusOne) {
  // Raw value r is the first draw after seeding; find seeds giving the
  // boundary raw values by searching, then check the choice they make.
  struct Case {
    int32_t raw, choice;
  } cases[] = {{3276, 1}, {3277, 2}, {9830, 3}, {9831, 4}, {32767, 10}, {29491, 10}};
  for (const auto& c : cases) {
    bool found = false;
    for (uint32_t seed = 0; seed < 65536 && !found; ++seed) {
      seed_generator(seed);
      if (raw_draw() != c.raw) continue;
      found = true;
      seed_generator(seed);
      EXPECT_EQ(choice_draw(), c.choice) << "raw " << c.raw;
      seed_generator(seed);
      const long double extended = static_cast<long double>(c.raw) / 32767.1L * 10.0L + 1.0L;
      EXPECT_EQ(choice_draw(), static_cast<int32_t>(extended)) << "raw " << c.raw;
    }
    EXPECT_TRUE(found) << "no seed gives raw " << c.raw;
  }
}

}  // namespace
