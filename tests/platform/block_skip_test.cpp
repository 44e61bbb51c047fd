// Both block scanners of the line skip (SSE2 everywhere on x86-64, AVX2
// where the processor has it) against a byte-by-byte count, whichever one
// this machine's skip_lines uses.
#include "platform/processor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

#if defined(__x86_64__) && defined(__SSE2__)

// The reference: from `start`, whole 64-byte blocks while each holds a line
// feed, the first within `longest` bytes of the line's start and (in text)
// no Ctrl-Z; lines counted up to `count`.
int32_t by_bytes(const std::string& bytes, int32_t start, bool text, int32_t count,
                 int32_t longest, int32_t* done) {
  int32_t block = start;
  while (static_cast<int32_t>(bytes.size()) - block >= 64) {
    int32_t first = -1, last = -1, feeds = 0;
    bool ctrl_z = false;
    for (int32_t i = 0; i < 64; ++i) {
      const char c = bytes[static_cast<size_t>(block + i)];
      if (c == '\n') {
        if (first < 0) first = i;
        last = i;
        ++feeds;
      }
      if (c == 26) ctrl_z = true;
    }
    if (feeds == 0 || (text && ctrl_z) || block + first - start >= longest) break;
    for (int32_t i = 0; i < 64; ++i) {
      if (bytes[static_cast<size_t>(block + i)] == '\n' && ++*done == count) return block + i + 1;
    }
    start = block + last + 1;
    block += 64;
  }
  return start;
}

__attribute__((target("avx2,popcnt"))) int32_t by_avx2(const std::string& bytes,
                                                       int32_t start, bool text, int32_t count,
                                                       int32_t longest, int32_t* done) {
  return platform::processor::skip_blocks_avx2(bytes.data(), static_cast<int32_t>(bytes.size()),
                                               start, text, count, longest, done);
}

TEST(BlockSkip, BothScannersCountAsTheBytesDo) {
  std::mt19937 random(20261220);
  const bool avx2 = platform::processor::has_avx2();
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int size = 64 + static_cast<int>(random() % 4000);
    const int line = 1 + static_cast<int>(random() % 70);  // lines around 63 bytes
    while (static_cast<int>(bytes.size()) < size) {
      const int roll = static_cast<int>(random() % 1000);
      bytes += roll < 1000 / line ? '\n' : roll == 999 ? '\x1a' : roll == 998 ? '\r' : 'a';
    }
    const bool text = round % 2 == 0;
    const int32_t count = static_cast<int32_t>(random() % 200);
    int32_t want_done = 0;
    const int32_t want = by_bytes(bytes, 0, text, count, 63, &want_done);
    int32_t sse2_done = 0;
    EXPECT_EQ(platform::processor::skip_blocks_sse2(bytes.data(), static_cast<int32_t>(bytes.size()),
                                                    0, text, count, 63, &sse2_done),
              want)
        << round;
    EXPECT_EQ(sse2_done, want_done) << round;
    if (!avx2) continue;
    int32_t avx2_done = 0;
    EXPECT_EQ(by_avx2(bytes, 0, text, count, 63, &avx2_done), want) << round;
    EXPECT_EQ(avx2_done, want_done) << round;
  }
}
#endif

}  // namespace
