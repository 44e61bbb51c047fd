// Contrast ratios of a color set's pairs.
#include "hosted/contrast.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hosted {
namespace {

// Takes a set's raw palette and attribute values to a verdict: color_number turns a number into an
// Rgb, pairs_of resolves the pairs and their ratios, readability finds the worst ratio and counts
// those that reach the limit, and passes compares that count with a Threshold. Values that are
// unread or out of range travel along as empty optionals, so their pair has no ratio and cannot
// count as readable. parse_threshold and threshold_text convert a Threshold from and to text.
constexpr int kScale = 17;  // 15 * 17 = 255
// White on black: (1 + 0.05) / (0 + 0.05) = 21, so parse_threshold refuses a higher ratio, which
// no pair could reach.
constexpr double kMostContrast = 21.0;

// An sRGB channel 0..255 as linear light, by WCAG 2.x's formula.
double linear_of(int channel) {
  const double c = channel / 255.0;
  // Channels 0 to 10 take the straight part (10 / 255 = 0.0392), 11 and up the power curve.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The same, looked up: a listing measures every color of every set.
double linear(int channel) {
  // Filled once, on the first call; later calls only index it.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> values{};
    for (int c = 0; c < 256; ++c) values[c] = linear_of(c);
    return values;
  }();
  // The mask keeps the index inside the 256 entries whatever the caller passes.
  return table[static_cast<size_t>(channel & 0xFF)];
}

}  // namespace

double relative_luminance(const Rgb& color) {
  return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

double contrast_ratio(const Rgb& a, const Rgb& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  // Ordering the two makes the ratio at least 1 and the same either way round.
  const double lighter = la > lb ? la : lb, darker = la > lb ? lb : la;
  return (lighter + 0.05) / (darker + 0.05);
}

std::optional<Rgb> color_number(const Palette& palette, int number) {
  if (number == 0) return Rgb{0, 0, 0};
  if (number < 1 || number > kPaletteLines) return std::nullopt;
  // Color 1 is palette[0]; color 0 has no line and was answered above.
  const auto& line = palette[number - 1];
  // One bad value voids the whole color: a guessed channel would give a false ratio.
  for (int value : line) {
    if (value < 0 || value >= kPaletteRange) return std::nullopt;
  }
  return Rgb{line[0] * kScale, line[1] * kScale, line[2] * kScale};
}

std::array<Pair, kPairs> pairs_of(const Palette& palette, const Attributes& attributes) {
  std::array<Pair, kPairs> pairs{};
  for (int i = 0; i < kPairs; ++i) {
    Pair& pair = pairs[i];
    // Pair 3, for example, takes attribute values 6 and 7.
    pair.foreground_number = attributes[2 * i];
    pair.background_number = attributes[2 * i + 1];
    // Attribute values name colors 0..7 only.
    if (pair.foreground_number >= 0 && pair.foreground_number < kAttributeRange) {
      pair.foreground = color_number(palette, pair.foreground_number);
    }
    if (pair.background_number >= 0 && pair.background_number < kAttributeRange) {
      pair.background = color_number(palette, pair.background_number);
    }
    if (pair.foreground && pair.background) {
      pair.ratio = contrast_ratio(*pair.foreground, *pair.background);
    }
  }
  return pairs;
}

std::optional<Threshold> parse_threshold(const std::string& text) {
  const size_t colon = text.find(':');
  // Without a colon, find gives npos and substr returns the whole text.
  const std::string ratio_part = text.substr(0, colon);
  // Digits, with at most one point between them: no sign, no exponent.
  if (ratio_part.empty() || ratio_part.front() == '.' || ratio_part.back() == '.' ||
      ratio_part.find_first_not_of("0123456789.") != std::string::npos ||
      ratio_part.find('.') != ratio_part.rfind('.') || ratio_part.size() > 12) {
    return std::nullopt;
  }
  Threshold threshold{std::strtod(ratio_part.c_str(), nullptr), kPairs};
  if (threshold.ratio < 1.0 || threshold.ratio > kMostContrast) return std::nullopt;
  if (colon != std::string::npos) {
    const std::string pairs_part = text.substr(colon + 1);
    // Exactly one digit from 1 to 8: "4.5:" and "4.5:08" are both refused.
    if (pairs_part.size() != 1 || pairs_part[0] < '1' || pairs_part[0] > '0' + kPairs) {
      return std::nullopt;
    }
    threshold.pairs = pairs_part[0] - '0';
  }
  return threshold;
}

std::string threshold_text(const Threshold& threshold) {
  char text[32];
  std::snprintf(text, sizeof text, "%g:%d", threshold.ratio, threshold.pairs);
  return text;
}

Readability readability(const std::array<Pair, kPairs>& pairs, double ratio) {
  Readability result{};
  for (int i = 0; i < kPairs; ++i) {
    // Unknown ratios are copied too, so that an index means the same pair here as in `pairs`.
    result.ratios[i] = pairs[i].ratio;
    if (!pairs[i].ratio) continue;
    const double value = *pairs[i].ratio;
    if (!result.worst || value < *result.worst) result.worst = value;
    if (value >= ratio) ++result.readable;
  }
  return result;
}

Readability readability(const Palette& palette, const Attributes& attributes, double ratio) {
  return readability(pairs_of(palette, attributes), ratio);
}

bool passes(const Palette& palette, const Attributes& attributes, const Threshold& threshold) {
  return readability(palette, attributes, threshold.ratio).readable >= threshold.pairs;
}

std::string ratio_text(double ratio) {
  char text[16];
  // A hair above the true value first, so that 3.0 computed as 2.9999999
  // still shows as 3.00.
  std::snprintf(text, sizeof text, "%.2f", std::floor(ratio * 100 + 1e-9) / 100);
  return text;
}

}  // namespace hosted
