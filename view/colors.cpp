// Color arithmetic of kr_view.
#include "view/colors.h"

#include <cmath>
#include <cstdio>

namespace view {
namespace {

constexpr int kScale = 17;  // 15 * 17 = 255
constexpr int kCubeLevels[] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGrayStart = 232;
constexpr int kGrays = 24;

// sRGB channel 0..255 to linear light, as WCAG 2 gives it.
double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int distance(const Rgb& a, const Rgb& b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

Rgb color_of_256(int index) {
  if (index >= kGrayStart) {
    const int level = 8 + 10 * (index - kGrayStart);
    return {level, level, level};
  }
  const int cube = index - kCubeStart;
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
    if (value < 0 || value >= kPaletteRange) return std::nullopt;
  }
  return Rgb{scaled(line[0]), scaled(line[1]), scaled(line[2])};
}

std::string hex(const Rgb& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r & 0xFF, color.g & 0xFF,
                color.b & 0xFF);
  return text;
}

double relative_luminance(const Rgb& color) {
  return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

double contrast_ratio(const Rgb& a, const Rgb& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  const double lighter = la > lb ? la : lb, darker = la > lb ? lb : la;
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
