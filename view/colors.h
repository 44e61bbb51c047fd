// Color arithmetic: how kr_view turns a set's values into screen colors, and
// what it measures of them. This is kr_view's own reading of the values, not
// Kairo's: a palette line's values 0..15 are red, green and blue, each times
// 17; color 0 is black and colors 1 to 15 are palette lines 1 to 15; each
// attribute value v names color v, and the 16 attribute values, two by two,
// are 8 foreground and background pairs.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "colordata/color_file.h"
#include "hosted/contrast.h"

namespace view {

using hosted::Rgb;
using hosted::kUnread;
constexpr int kSamplePairs = kAttributeValues / 2;
constexpr double kLowContrast = 3.0;  // WCAG 2: below 3:1 is hard to read

// A palette value 0..15 on the 0..255 scale.
int scaled(int value);

// Palette line values as the file holds them, kUnread where unread.
using hosted::Palette;
using hosted::Attributes;

// Color `number` (0..15) of a palette; nothing when it rests on an unread
// value or the number is no color.
using hosted::color_number;

// "#RRGGBB".
std::string hex(const Rgb& color);

// WCAG 2 relative luminance (0 for black, 1 for white) and contrast ratio
// (1 to 21, the same either way round).
using hosted::relative_luminance;
using hosted::contrast_ratio;

// The color of the 256-color palette nearest to `color` (16..255: the 6x6x6
// cube and the gray ramp, whose values are fixed; colors 0..15 are left out
// because every terminal sets its own).
int nearest_256(const Rgb& color);

// Black or white, whichever reads better on `background`.
Rgb readable_on(const Rgb& background);

struct SamplePair {
  int foreground_number, background_number;  // attribute values, or kUnread
  std::optional<Rgb> foreground, background;
  double ratio;  // 0 when either color is unknown
  bool low;      // known, and below 3:1
};

// The 8 pairs of the attribute values taken two by two.
std::array<SamplePair, kSamplePairs> sample_pairs(const Palette& palette,
                                                  const Attributes& attributes);

}  // namespace view
