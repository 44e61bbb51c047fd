// Random draw. The generator is the widely published portable example one;
// a draw over n takes floor(10 * raw * n / 327671), the exact value of
// raw / 32767.1 * n truncated, which is what the scaled draw has always
// yielded for the counts the program meets.
#include "modes/random_draw.h"

#include "platform/platform.h"

namespace {

uint32_t generator_state = 1;

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;
constexpr uint32_t kTenTimesDivisor = 327671u;  // 10 * 32767.1

// floor(10 * value / 327671) for any 64-bit value below 2^60, by long
// division in 8-bit digits so that no 64-bit division (a library call on
// 16-bit targets) is needed.
uint32_t tenfold_quotient(uint64_t value) {
  value *= 10u;
  uint64_t quotient = 0;
  uint32_t remainder = 0;
  for (int shift = 56; shift >= 0; shift -= 8) {
    remainder = (remainder << 8) | static_cast<uint32_t>((value >> shift) & 0xFFu);
    const uint32_t digit = remainder / kTenTimesDivisor;
    remainder -= digit * kTenTimesDivisor;
    quotient = (quotient << 8) | digit;
  }
  return static_cast<uint32_t>(quotient);
}

}  // namespace

void seed_generator(uint32_t seed) {
  generator_state = seed;
}

void seed_from_clock() {
  seed_generator(platform::read_clock() & 0xFFFFu);
}

int32_t raw_draw() {
  generator_state = generator_state * kMultiplier + kIncrement;
  return static_cast<int32_t>((generator_state >> 16) & 0x7FFFu);
}

int32_t scale_draw(int32_t raw, int32_t count) {
  if (count <= 0 || raw <= 0) return 0;
  return static_cast<int32_t>(
      tenfold_quotient(static_cast<uint64_t>(raw) * static_cast<uint32_t>(count)));
}

int32_t scaled_draw(int32_t count) {
  return scale_draw(raw_draw(), count);
}

int32_t choice_draw() {
  return scaled_draw(10) + 1;
}
