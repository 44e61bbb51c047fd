// How readable a color set is: WCAG 2.x relative luminance and contrast
// ratio, and the reading of a set's values as colors that kr_view and
// kr_col share. The reading is this program's, not Kairo's: a palette
// line's values 0..15 are red, green and blue, each times 17; color 0 is
// black and colors 1 to 15 are palette lines 1 to 15; each attribute value
// v names color v, and the 16 attribute values, two by two, are 8
// foreground and background pairs.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "colordata/color_file.h"

namespace hosted {

struct Rgb {
  int r, g, b;  // 0..255
  bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

constexpr int kUnread = -1;  // a value that could not be read
constexpr int kPairs = kAttributeValues / 2;

// Palette line values as the file holds them, kUnread where unread.
using Palette = std::array<std::array<int, kPaletteValues>, kPaletteLines>;
using Attributes = std::array<int, kAttributeValues>;

// WCAG 2.x relative luminance of an sRGB color (0 for black, 1 for white)
// and the contrast ratio (L1 + 0.05) / (L2 + 0.05) of two colors, the
// lighter one's luminance on top: 1 to 21, the same either way round.
double relative_luminance(const Rgb& color);
double contrast_ratio(const Rgb& a, const Rgb& b);

// Color `number` (0..15) of a palette; nothing when it rests on an unread
// value or the number is no color.
std::optional<Rgb> color_number(const Palette& palette, int number);

struct Pair {
  int foreground_number, background_number;  // attribute values, or kUnread
  std::optional<Rgb> foreground, background;  // nothing when unknown
  std::optional<double> ratio;                // known when both colors are
};

// The 8 pairs of the attribute values taken two by two.
std::array<Pair, kPairs> pairs_of(const Palette& palette, const Attributes& attributes);

// What a reader asks of a set: at least `pairs` of its 8 pairs with a
// contrast ratio of `ratio` or more.
struct Threshold {
  double ratio;
  int pairs;
};

// "R" or "R:K": R a decimal number from 1 to 21, K a whole number from 1
// to 8 (8 when left out). Nothing when the text is none of these.
std::optional<Threshold> parse_threshold(const std::string& text);

// "R:K" as the reports show it (R with the digits it needs).
std::string threshold_text(const Threshold& threshold);

struct Readability {
  std::array<std::optional<double>, kPairs> ratios;
  std::optional<double> worst;  // the lowest known ratio; nothing when none is
  int readable;                 // known pairs at or above the ratio asked
};

// The readability of a set's pairs, counted against `ratio`.
Readability readability(const std::array<Pair, kPairs>& pairs, double ratio);
Readability readability(const Palette& palette, const Attributes& attributes, double ratio);

// True when the set has at least threshold.pairs pairs at threshold.ratio.
bool passes(const Palette& palette, const Attributes& attributes, const Threshold& threshold);

// A ratio as the reports show it: two decimals, rounded down so that a
// shown "3.00" never stands for a ratio below 3.
std::string ratio_text(double ratio);

}  // namespace hosted
