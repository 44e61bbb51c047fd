#include "colordata/directory_lookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// Runs each case in a fresh current directory holding its KR_DATA.DAT.
class DataFileLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kr_lookup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    unlink((directory_ + "/KR_DATA.DAT").c_str());
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    rmdir(directory_.c_str());
  }
  static void write_data_file(const std::string& bytes) {
    std::ofstream(kDataFile, std::ios::binary) << bytes;
  }
  static constexpr const char* kDataFile = "KR_DATA.DAT";
  std::string directory_, previous_;
};

TEST_F(DataFileLookup, TheKeyLineGivesTheDirectoryText) {
  struct Case {
    const char* what;
    std::string bytes;
    Lookup expected;
    const char* text;
  } cases[] = {
      {"CR LF", "KR_MENU=   A\r\nKR_HUE=    B:\\KR\\COLOR\r\n", Lookup::kFound, "B:\\KR\\COLOR"},
      {"bare LF", "KR_HUE=    COLOR\nKR_EDIT=   B\n", Lookup::kFound, "COLOR"},
      {"no line end at the end", "KR_HUE=    COLOR", Lookup::kFound, "COLOR"},
      {"the first key line", "KR_HUE=    ONE\r\nKR_HUE=    TWO\r\n", Lookup::kFound, "ONE"},
      {"bytes 7 to 11 skipped", "KR_HUEOTHERCOLOR\r\n", Lookup::kFound, "COLOR"},
      {"a key in the second piece", std::string(127, 'A') + "KR_HUE=    C\r\n", Lookup::kFound,
       "C"},
      {"blanks kept", "KR_HUE=    COLOR \r\n", Lookup::kFound, "COLOR "},
      {"lower-case key", "kr_hue=    COLOR\r\n", Lookup::kNoKeyLine, ""},
      {"no key line", "KR_MENU=   A\r\n", Lookup::kNoKeyLine, ""},
      {"empty data file", "", Lookup::kNoKeyLine, ""},
      {"the padding alone", "KR_HUE=    \r\n", Lookup::kNoKeyLine, ""},
      {"ten bytes", "KR_HUE1234\r\n", Lookup::kNoKeyLine, ""},
      {"115 characters", "KR_HUE=    " + std::string(115, 'A') + "\n", Lookup::kNoKeyLine, ""},
      {"114 characters", "KR_HUE=    " + std::string(114, 'A') + "\r\n", Lookup::kFound,
       nullptr},
  };
  for (const auto& c : cases) {
    write_data_file(c.bytes);
    char text[kPathSize] = "untouched";
    EXPECT_EQ(look_up_color_directory(text), c.expected) << c.what;
    if (c.expected != Lookup::kFound) continue;
    const std::string expected = c.text != nullptr ? c.text : std::string(114, 'A');
    EXPECT_EQ(std::string(text), expected) << c.what;
  }
}

TEST_F(DataFileLookup, NoDataFile) {
  char text[kPathSize];
  EXPECT_EQ(look_up_color_directory(text), Lookup::kNoDataFile);
}

TEST(BuildPaths, TheDirectoryAndTheColorFilePath) {
  char directory[kPathSize], color_file[kPathSize];
  ASSERT_TRUE(build_paths("B:\\KR\\COLOR", directory, color_file));
  EXPECT_STREQ(directory, "B:\\KR\\COLOR\\");
  EXPECT_STREQ(color_file, "B:\\KR\\COLOR\\KR_COLOR.DAT");
  ASSERT_TRUE(build_paths("B:\\", directory, color_file));
  EXPECT_STREQ(color_file, "B:\\\\KR_COLOR.DAT");

  const std::string longest(kMaxDirectoryText, 'A');
  ASSERT_TRUE(build_paths(longest.c_str(), directory, color_file));
  EXPECT_EQ(std::string(color_file), longest + "\\KR_COLOR.DAT");

  // Empty (it would be the root) or too long: nothing is formed.
  for (const std::string& refused : {std::string(), std::string(kMaxDirectoryText + 1, 'A')}) {
    EXPECT_FALSE(build_paths(refused.c_str(), directory, color_file)) << refused.size();
    EXPECT_STREQ(directory, "");
    EXPECT_STREQ(color_file, "");
  }
}

}  // namespace
