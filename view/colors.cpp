// Color arithmetic of kr_view.
#include "view/colors.h"

#include <cmath>

namespace view {
namespace {

// Turns the numbers of a color set into screen colors, rates color pairs by WCAG 2 contrast and
// finds close matches in the 256-color palette. sample_pairs joins the first two: it looks up both
// numbers with color_number and hands the colors to contrast_ratio, which works through
// relative_luminance on a table of linear values. nearest_256 stands apart and compares plain
// channel values. A number that names no color, or rests on an unread value, travels as an empty
// optional.
constexpr int kScale = 17;  // 15 * 17 = 255
constexpr int kCubeLevels[] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGrayStart = 232;
constexpr int kGrays = 24;

// sRGB channel 0..255 to linear light, as WCAG 2 gives it.
double linear_of(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The same, looked up: a listing measures every color of every set.
double linear(int channel) {
  // Filled on the first call and kept, so later calls need no std::pow.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> values{};
    for (int c = 0; c < 256; ++c) values[c] = linear_of(c);
    return values;
  }();
  // The mask keeps the index inside the table: a channel of 256 would read entry 0, not past the
  // end.
  return table[static_cast<size_t>(channel & 0xFF)];
}

int distance(const Rgb& a, const Rgb& b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // The square root is left out because it would not change which color is nearest.
  return dr * dr + dg * dg + db * db;
}

Rgb color_of_256(int index) {
  if (index >= kGrayStart) {
    // The ramp runs from 8 at index 232 to 238 at index 255.
    const int level = 8 + 10 * (index - kGrayStart);
    return {level, level, level};
  }
  const int cube = index - kCubeStart;
  // Red changes slowest and blue fastest. Index 208 is cube entry 192: 192 / 36 = 5, 192 / 6 % 6 =
  // 2 and 192 % 6 = 0, so 255, 135, 0.
  return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

}  // namespace

int scaled(int value) {
  return value * kScale;
}

std::optional<Rgb> color_number(const Palette& palette, int number) {
  if (number == 0) return Rgb{0, 0, 0};
  if (number < 1 || number > kPaletteLines) return std::nullopt;
  const auto& line = palette[number - 1];
  for (int value : line) {
    // One unread or out-of-range value drops the whole color.
    if (value < 0 || value >= kPaletteRange) return std::nullopt;
  }
  return Rgb{scaled(line[0]), scaled(line[1]), scaled(line[2])};
}

std::string hex(const Rgb& color) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int channel : {color.r, color.g, color.b}) {
    text += kDigits[(channel >> 4) & 0xF];
    text += kDigits[channel & 0xF];
  }
  return text;
}

double relative_luminance(const Rgb& color) {
  return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

double contrast_ratio(const Rgb& a, const Rgb& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  const double lighter = la > lb ? la : lb, darker = la > lb ? lb : la;
  // The 0.05 keeps the divisor above zero for black: white against black is 1.05 / 0.05 = 21.
  return (lighter + 0.05) / (darker + 0.05);
}

int nearest_256(const Rgb& color) {
  int best = kCubeStart;
  int best_distance = distance(color, color_of_256(best));
  for (int index = kCubeStart + 1; index < kGrayStart + kGrays; ++index) {
    const int d = distance(color, color_of_256(index));
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  }
  return best;
}

Rgb readable_on(const Rgb& background) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

std::array<SamplePair, kSamplePairs> sample_pairs(const Palette& palette,
                                                  const Attributes& attributes) {
  std::array<SamplePair, kSamplePairs> pairs{};
  for (int i = 0; i < kSamplePairs; ++i) {
    SamplePair& pair = pairs[i];
    pair.foreground_number = attributes[2 * i];
    pair.background_number = attributes[2 * i + 1];
    // Attribute values name colors 0..7 only.
    if (pair.foreground_number >= 0 && pair.foreground_number < kAttributeRange) {
      pair.foreground = color_number(palette, pair.foreground_number);
    }
    if (pair.background_number >= 0 && pair.background_number < kAttributeRange) {
      pair.background = color_number(palette, pair.background_number);
    }
    // A pair with an unknown color keeps these values, so it is not marked as low contrast.
    pair.ratio = 0;
    pair.low = false;
    if (pair.foreground && pair.background) {
      pair.ratio = contrast_ratio(*pair.foreground, *pair.background);
      pair.low = pair.ratio < kLowContrast;
    }
  }
  return pairs;
}

}  // namespace view
