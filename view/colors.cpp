// Color arithmetic of kr_view.
#include "view/colors.h"


namespace view {
namespace {

constexpr int kScale = 17;  // 15 * 17 = 255
constexpr int kCubeLevels[] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGrayStart = 232;
constexpr int kGrays = 24;

// The squared distance is enough, since it is only compared. Its largest value, 3 * 255 * 255 =
// 195075, fits an int.
int distance(const Rgb& a, const Rgb& b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The index must be 16 to 255; a lower one would give a negative place in the cube. Index 110 is
// cube place 94, digits 2, 3, 4 in base 6, so {135, 175, 215}; the grays run from 8 to 238.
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

std::string hex(const Rgb& color) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int channel : {color.r, color.g, color.b}) {
    // Two digits per channel: bits above the low eight are dropped.
    text += kDigits[(channel >> 4) & 0xF];
    text += kDigits[channel & 0xF];
  }
  return text;
}

int nearest_256(const Rgb& color) {
  int best = kCubeStart;
  int best_distance = distance(color, color_of_256(best));
  for (int index = kCubeStart + 1; index < kGrayStart + kGrays; ++index) {
    const int d = distance(color, color_of_256(index));
    // Strictly less, so the lowest index wins a tie.
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  }
  return best;
}

Rgb readable_on(const Rgb& background) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  // On equal ratios black is chosen.
  return contrast_ratio(black, background) >= contrast_ratio(white, background) ? black : white;
}

std::array<SamplePair, kSamplePairs> sample_pairs(const Palette& palette,
                                                  const Attributes& attributes) {
  std::array<SamplePair, kSamplePairs> pairs{};
  const auto measured = hosted::pairs_of(palette, attributes);
  for (int i = 0; i < kSamplePairs; ++i) {
    const hosted::Pair& from = measured[i];
    SamplePair& pair = pairs[i];
    pair.foreground_number = from.foreground_number;
    pair.background_number = from.background_number;
    pair.foreground = from.foreground;
    pair.background = from.background;
    pair.ratio = from.ratio.value_or(0);
    // Tests the optional and not pair.ratio, whose 0 for an unknown color would otherwise count as
    // low contrast.
    pair.low = from.ratio && *from.ratio < kLowContrast;
  }
  return pairs;
}

}  // namespace view
