// kr_view's color arithmetic: scaling, colors of a set, WCAG 2 luminance
// and contrast, the nearest of the 256 colors, sample pairs.
#include "view/colors.h"

#include <gtest/gtest.h>

namespace view {
namespace {

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

Palette palette_of(std::array<int, 3> first, std::array<int, 3> rest) {
  Palette palette;
  palette.fill(rest);
  palette[0] = first;
  return palette;
}

TEST(Colors, PaletteValuesScaleBySeventeen) {
  const struct { int value, scaled; } cases[] = {{0, 0}, {1, 17}, {8, 136}, {12, 204}, {15, 255}};
  for (const auto& c : cases) EXPECT_EQ(scaled(c.value), c.scaled) << c.value;
}

TEST(Colors, ColorZeroIsBlackAndOthersArePaletteLines) {
  Palette palette = palette_of({15, 0, 1}, {2, 3, 4});
  palette[14] = {12, 12, 12};
  EXPECT_EQ(color_number(palette, 0), kBlack);
  EXPECT_EQ(color_number(palette, 1), (Rgb{255, 0, 17}));
  EXPECT_EQ(color_number(palette, 2), (Rgb{34, 51, 68}));
  EXPECT_EQ(color_number(palette, 15), (Rgb{204, 204, 204}));
  EXPECT_FALSE(color_number(palette, 16));
  EXPECT_FALSE(color_number(palette, -1));
  palette[2][1] = kUnread;
  EXPECT_FALSE(color_number(palette, 3)) << "a color resting on an unread value is unknown";
}

TEST(Colors, HexText) {
  EXPECT_EQ(hex(kBlack), "#000000");
  EXPECT_EQ(hex(Rgb{255, 0, 17}), "#FF0011");
  EXPECT_EQ(hex(Rgb{170, 187, 204}), "#AABBCC");
}

TEST(Colors, RelativeLuminance) {
  EXPECT_DOUBLE_EQ(relative_luminance(kBlack), 0.0);
  EXPECT_DOUBLE_EQ(relative_luminance(kWhite), 1.0);
  EXPECT_NEAR(relative_luminance(Rgb{255, 0, 0}), 0.2126, 1e-9);
  EXPECT_NEAR(relative_luminance(Rgb{0, 255, 0}), 0.7152, 1e-9);
  EXPECT_NEAR(relative_luminance(Rgb{0, 0, 255}), 0.0722, 1e-9);
  // Below the knee of the curve the channel is divided by 12.92.
  EXPECT_NEAR(relative_luminance(Rgb{10, 10, 10}), 10 / 255.0 / 12.92, 1e-12);
}

TEST(Colors, KnownContrastRatios) {
  const struct {
    Rgb a, b;
    double ratio;
  } cases[] = {
      {kBlack, kWhite, 21.0},
      {kWhite, kBlack, 21.0},
      {kWhite, kWhite, 1.0},
      {Rgb{119, 119, 119}, kWhite, 4.48},  // the classic #777 on white
      {Rgb{255, 0, 0}, kWhite, 4.00},
      {Rgb{0, 0, 255}, kBlack, 2.44},
      {Rgb{136, 136, 136}, kBlack, 5.92},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.005) << hex(c.a) << " " << hex(c.b);
  }
}

TEST(Colors, NearestOf256) {
  const struct {
    Rgb color;
    int index;
  } cases[] = {
      {kBlack, 16},
      {kWhite, 231},
      {Rgb{255, 0, 0}, 196},
      {Rgb{0, 255, 0}, 46},
      {Rgb{0, 0, 255}, 21},
      {Rgb{95, 135, 175}, 67},    // a cube color itself
      {Rgb{128, 128, 128}, 244},  // the gray ramp is nearer than the cube
      {Rgb{17, 17, 17}, 233},     // gray 18
      {Rgb{238, 238, 238}, 255},  // the lightest gray
      {Rgb{204, 204, 204}, 252},  // gray 208
      {Rgb{255, 136, 238}, 213},  // cube 255, 135, 255
      {Rgb{17, 34, 0}, 233},      // gray 18 is nearer than black or green
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_256(c.color), c.index) << hex(c.color);
}

TEST(Colors, ReadableOn) {
  EXPECT_EQ(readable_on(kBlack), kWhite);
  EXPECT_EQ(readable_on(kWhite), kBlack);
  EXPECT_EQ(readable_on(Rgb{0, 0, 170}), kWhite);
  EXPECT_EQ(readable_on(Rgb{255, 255, 0}), kBlack);
}

TEST(Colors, SamplePairsTakeTheAttributesTwoByTwo) {
  // Color 1 white, 2 a gray of 4.48:1 on white, 3 one of 2.85:1 on white.
  Palette palette = palette_of({15, 15, 15}, {0, 0, 0});
  palette[1] = {7, 7, 7};  // #777777
  palette[2] = {9, 9, 9};  // #999999, 2.85:1 on white
  const Attributes attributes = {0, 1, 1, 0, 2, 1, 3, 1, 1, 1, 0, 0, kUnread, 1, 8, 1};
  const auto pairs = sample_pairs(palette, attributes);
  const struct {
    int foreground, background;
    double ratio;
    bool low, known;
  } expected[] = {
      {0, 1, 21.0, false, true},     {1, 0, 21.0, false, true}, {2, 1, 4.48, false, true},
      {3, 1, 2.85, true, true},      {1, 1, 1.0, true, true},   {0, 0, 1.0, true, true},
      {kUnread, 1, 0, false, false}, {8, 1, 0, false, false},
  };
  for (int i = 0; i < kSamplePairs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pairs[i].foreground_number, expected[i].foreground);
    EXPECT_EQ(pairs[i].background_number, expected[i].background);
    EXPECT_EQ(pairs[i].foreground.has_value() && pairs[i].background.has_value(),
              expected[i].known);
    EXPECT_NEAR(pairs[i].ratio, expected[i].ratio, 0.005);
    EXPECT_EQ(pairs[i].low, expected[i].low);
  }
}

TEST(Colors, ContrastAroundTheThreeToOneLine) {
  // Gray levels on white around the 3:1 line.
  // #949494 is 3.03:1 on white, #959595 2.995:1.
  const Rgb just_above{148, 148, 148}, just_below{149, 149, 149};
  EXPECT_GE(contrast_ratio(just_above, kWhite), kLowContrast);
  EXPECT_LT(contrast_ratio(just_below, kWhite), kLowContrast);
}

}  // namespace
}  // namespace view
