#include "cli/options.h"

#include <gtest/gtest.h>

#include "modes/modes.h"

namespace {

using Mode = void (*)();

// Every shape of option word the command line knows, with what it asks for.
TEST(Options, EachWordAsksForOneThing) {
  struct Case {
    const char* word;
    bool help;
    bool needs_paths;
    Mode mode;  // nullptr: no mode
    bool title_header;
    ErrorCode error;  // when there is no mode
    int ratio;
  } cases[] = {
      {"/H", true, false, nullptr, false, kBadParameters, 0},
      {"-h", true, false, nullptr, false, kBadParameters, 0},
      {"/?", true, false, nullptr, false, kBadParameters, 0},
      {"/X", false, false, nullptr, false, kBadParameters, 0},
      {"/", false, false, nullptr, false, kBadParameters, 0},
      {"", false, false, nullptr, false, kBadParameters, 0},
      {"RN", false, false, nullptr, false, kBadParameters, 0},
      {"RNX", false, false, nullptr, false, kBadParameters, 0},
      {"/RN12", false, false, nullptr, false, kBadParameters, 0},
      {"/RN", false, true, xrun_random_select_mode, true, kBadParameters, 0},
      {"-rs", false, true, xrun_random_select_mode, false, kBadParameters, 0},
      {"/gN", false, true, xrun_divine_will_mode, true, kBadParameters, 0},
      {"/GS", false, true, xrun_divine_will_mode, false, kBadParameters, 0},
      {"/XN", false, true, xrun_mixed_mode, true, kBadParameters, 0},
      {"/xs", false, true, xrun_mixed_mode, false, kBadParameters, 0},
      {"/FN", false, true, xrun_filing_mode, true, kBadParameters, 0},
      {"-Fs", false, true, xrun_filing_mode, false, kBadParameters, 0},
      {"/ZZ", false, true, nullptr, false, kBadParameters, 0},
      {"/XN1", false, true, xrun_mixed_mode, true, kBadParameters, 1},
      {"-xs9", false, true, xrun_mixed_mode, false, kBadParameters, 9},
      {"/XN0", false, true, nullptr, false, kBadRatio, 0},
      {"/XSA", false, true, nullptr, false, kBadRatio, 0},
      {"/RN5", false, true, nullptr, false, kBadParameters, 0},
      {"/GS1", false, true, nullptr, false, kBadParameters, 0},
      {"/ZZ5", false, true, nullptr, false, kBadParameters, 0},
  };
  for (const auto& c : cases) {
    const Choice choice = choose_option(c.word);
    EXPECT_EQ(choice.help, c.help) << c.word;
    EXPECT_EQ(choice.needs_paths, c.needs_paths) << c.word;
    if (c.mode == nullptr) {
      EXPECT_EQ(choice.option, nullptr) << c.word;
      EXPECT_EQ(choice.error, c.error) << c.word;
      continue;
    }
    ASSERT_NE(choice.option, nullptr) << c.word;
    EXPECT_EQ(choice.option->mode, c.mode) << c.word;
    EXPECT_EQ(choice.option->title_header, c.title_header) << c.word;
    EXPECT_EQ(choice.ratio, c.ratio) << c.word;
  }
}

}  // namespace
