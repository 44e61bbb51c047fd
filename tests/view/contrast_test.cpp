// The readability figure: WCAG 2.x contrast ratios against published
// pairs, the reading of a set's values as pairs, the count of pairs at a
// threshold and the threshold's text.
#include "hosted/contrast.h"

#include <gtest/gtest.h>

namespace hosted {
namespace {

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

TEST(Contrast, PublishedPairs) {
  const struct {
    Rgb a, b;
    double ratio;
  } cases[] = {
      {kBlack, kWhite, 21.0},               // the largest ratio there is
      {kWhite, kBlack, 21.0},               // either way round
      {kWhite, kWhite, 1.0},                // equal colors
      {Rgb{17, 34, 51}, Rgb{17, 34, 51}, 1.0},
      {Rgb{0x76, 0x76, 0x76}, kWhite, 4.54},  // the lightest gray that passes AA on white
      {Rgb{0x77, 0x77, 0x77}, kWhite, 4.48},  // #777 just fails it
      {Rgb{0x94, 0x94, 0x94}, kWhite, 3.03},  // large text, AA
      {Rgb{255, 0, 0}, kWhite, 4.00},
      {Rgb{0, 0, 255}, kWhite, 8.59},
      {Rgb{0, 255, 0}, kBlack, 15.3},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.005)
        << c.a.r << "," << c.a.g << "," << c.a.b << " on " << c.b.r << "," << c.b.g << "," << c.b.b;
  }
}

TEST(Contrast, LuminanceFollowsTheSrgbCurve) {
  // Below the knee a channel is divided by 12.92, above it raised to 2.4.
  EXPECT_NEAR(relative_luminance(Rgb{10, 10, 10}), 10 / 255.0 / 12.92, 1e-12);
  EXPECT_NEAR(relative_luminance(Rgb{136, 136, 136}), 0.24620, 1e-5);
  EXPECT_NEAR(relative_luminance(Rgb{255, 0, 0}), 0.2126, 1e-12);
  EXPECT_NEAR(relative_luminance(Rgb{0, 255, 0}), 0.7152, 1e-12);
  EXPECT_NEAR(relative_luminance(Rgb{0, 0, 255}), 0.0722, 1e-12);
}

Palette gray_palette() {
  Palette palette;
  for (int i = 0; i < kPaletteLines; ++i) palette[i] = {i + 1, i + 1, i + 1};  // color n: n*17
  return palette;
}

TEST(Contrast, PairsAreTheAttributeValuesTwoByTwo) {
  const Palette palette = gray_palette();
  const Attributes attributes = {7, 0, 0, 7, 1, 1, 3, 2, 6, 5, 4, 0, 7, 7, 2, 7};
  const auto pairs = pairs_of(palette, attributes);
  EXPECT_EQ(pairs[0].foreground_number, 7);
  EXPECT_EQ(pairs[0].background_number, 0);
  EXPECT_EQ(*pairs[0].background, kBlack) << "color 0 is black";
  EXPECT_EQ(*pairs[0].foreground, (Rgb{119, 119, 119})) << "color 7 is palette line 7";
  EXPECT_NEAR(*pairs[0].ratio, contrast_ratio(Rgb{119, 119, 119}, kBlack), 1e-12);
  EXPECT_DOUBLE_EQ(*pairs[2].ratio, 1.0);
}

TEST(Contrast, WorstRatioAndReadablePairs) {
  Palette palette{};
  for (auto& line : palette) line = {0, 0, 0};
  palette[0] = {15, 15, 15};  // color 1 white
  palette[1] = {8, 8, 8};     // color 2 gray
  // Pairs: white on black (21), black on white (21), gray on black, gray
  // on white, and four of black on black (1).
  const Attributes attributes = {1, 0, 0, 1, 2, 0, 2, 1, 0, 0, 3, 3, 4, 4, 5, 5};
  const double gray_black = contrast_ratio(Rgb{136, 136, 136}, kBlack);
  const double gray_white = contrast_ratio(Rgb{136, 136, 136}, kWhite);
  const struct {
    double ratio;
    int readable;
  } cases[] = {{1.0, 8}, {1.01, 4}, {gray_white, 4}, {gray_white + 0.001, 3}, {gray_black, 3},
               {21.0, 2}};
  for (const auto& c : cases) {
    const Readability r = readability(palette, attributes, c.ratio);
    EXPECT_EQ(r.readable, c.readable) << c.ratio;
    EXPECT_DOUBLE_EQ(*r.worst, 1.0);
  }
  EXPECT_TRUE(passes(palette, attributes, {1.5, 4}));
  EXPECT_FALSE(passes(palette, attributes, {1.5, 5}));
}

TEST(Contrast, UnknownColorsAreNeitherWorstNorReadable) {
  Palette palette = gray_palette();
  palette[6][2] = kUnread;  // color 7 unknown
  const Attributes attributes = {7, 0, 7, 7, 7, 1, 7, 2, 7, 3, 7, 4, 7, 5, kUnread, 15};
  const Readability r = readability(palette, attributes, 1.0);
  EXPECT_EQ(r.readable, 0);
  EXPECT_FALSE(r.worst);
  for (const auto& ratio : r.ratios) EXPECT_FALSE(ratio);
}

TEST(Contrast, ThresholdWords) {
  const struct {
    const char* text;
    bool valid;
    double ratio;
    int pairs;
  } cases[] = {
      {"3", true, 3.0, 8},    {"4.5", true, 4.5, 8}, {"1.5:6", true, 1.5, 6},
      {"21:1", true, 21, 1},  {"1", true, 1, 8},     {"0.9", false, 0, 0},
      {"21.5", false, 0, 0},  {"3:0", false, 0, 0},  {"3:9", false, 0, 0},
      {"3:", false, 0, 0},    {":3", false, 0, 0},   {"-3", false, 0, 0},
      {"3e0", false, 0, 0},   {"3.", false, 0, 0},   {".5", false, 0, 0},
      {"1.2.3", false, 0, 0}, {"", false, 0, 0},     {"3:44", false, 0, 0},
      {"nan", false, 0, 0},   {"3 ", false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto threshold = parse_threshold(c.text);
    ASSERT_EQ(threshold.has_value(), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_DOUBLE_EQ(threshold->ratio, c.ratio) << c.text;
    EXPECT_EQ(threshold->pairs, c.pairs) << c.text;
  }
  EXPECT_EQ(threshold_text({1.5, 8}), "1.5:8");
  EXPECT_EQ(threshold_text({3, 6}), "3:6");
}

TEST(Contrast, ShownRatiosNeverRoundUpPastTheirValue) {
  EXPECT_EQ(ratio_text(21.0), "21.00");
  EXPECT_EQ(ratio_text(1.0), "1.00");
  EXPECT_EQ(ratio_text(2.999), "2.99") << "never shown as 3.00";
  EXPECT_EQ(ratio_text(4.5), "4.50");
}

}  // namespace
}  // namespace hosted
