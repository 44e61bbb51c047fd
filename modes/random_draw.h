// The program's only source of random numbers: a linear congruential
// generator seeded from the clock, and draws scaled to a range.
#pragma once

#include <stdint.h>

// Sets the generator from the low 16 bits of the calendar time.
void seed_from_clock();
void seed_generator(uint32_t seed);

// Advances the generator; a value 0..32767.
int32_t raw_draw();

// The value that truncate(raw / 32767.1 * count) gives, 0..count-1 for a
// count of 1 or more and 0 for none; exact integer arithmetic, so that it is
// the same on every target.
int32_t scale_draw(int32_t raw, int32_t count);

// One raw draw scaled over `count`.
int32_t scaled_draw(int32_t count);

// Mixed mode's choice: one raw draw scaled over 10, plus one (1..10).
int32_t choice_draw();
