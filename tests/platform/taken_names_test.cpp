// Names taken in any letter case, whatever a run did before, and the
// debris that every new temporary file sweeps first.
#include <sys/stat.h>

#include <string>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

class TakenNames : public TempDirTest {};

TEST_F(TakenNames, ANameTakenInAnotherLetterCaseIsTaken) {
  write_file("A.COL", "a");
  write_file("gd0314_0.dat", "pending");
  make_dir("Gd0314_1.Dat");
  // Whether or not a search read the directory before.
  for (const bool searched : {false, true}) {
    SCOPED_TRACE(searched);
    if (searched) {
      platform::FindRecord record = {};
      platform::find_file(&directory(), "GD????_?.DAT", &record);
    }
    EXPECT_EQ(install_new("GD0314_0.DAT", "new\n"), platform::kTaken);
    EXPECT_EQ(install_new("GD0314_1.DAT", "new\n"), platform::kTaken);
    EXPECT_EQ(read_file("gd0314_0.dat"), "pending");
    EXPECT_FALSE(exists("GD0314_0.DAT"));
    EXPECT_FALSE(exists("~~~~~~00.$$$"));
  }
}

// A search tells whether it left out an entry its pattern matches; only
// when it left out none is a name it shows no file of free in every case,
// and a vacant target then skips the look-up but never replaces.
TEST_F(TakenNames, ASearchThatLeftNothingOutShowsANameVacant) {
  write_file("gd0314_0.dat", "pending");
  write_file("A.COL", "a");
  for (const bool with_other : {false, true}) {
    SCOPED_TRACE(with_other);
    if (with_other) make_dir("Gd0314_1.Dat");
    for (const char* pattern : {"GD0314_*.*", "XX*.*"}) {
      platform::FindRecord record = {};
      while (platform::find_file(&directory(), pattern, &record) == platform::kFound) {
      }
      const bool matches_dir = pattern[0] == 'G' && with_other;
      EXPECT_EQ(record.all_listed, !matches_dir) << pattern;
    }
  }
  make_fifo("gd0314_2.dat");
  platform::FindRecord record = {};
  while (platform::find_file(&directory(), "GD0314_*.*", &record) == platform::kFound) {
  }
  EXPECT_FALSE(record.all_listed);

  // A vacant name is put in place; its own spelling taken is still kTaken.
  platform::Target vacant = {};
  vacant.vacant = true;
  for (const auto& row : {std::make_pair("GD0314_3.DAT", platform::kInstalled),
                          std::make_pair("GD0314_3.DAT", platform::kTaken)}) {
    int temp = -1;
    ASSERT_EQ(platform::create_temp_file(directory(), nullptr, &temp), platform::kOpened);
    platform::write_text(temp, "new\n");
    EXPECT_EQ(platform::install_file(temp, row.first, &vacant), row.second);
  }
  EXPECT_EQ(read_file("GD0314_3.DAT"), "new\r\n");
  EXPECT_FALSE(exists("~~~~~~00.$$$"));
}

TEST_F(TakenNames, ANameThisRunMadeIsTaken) {
  write_file("A.COL", "a");
  platform::FindRecord record = {};
  platform::find_file(&directory(), "GD????_?.DAT", &record);
  ASSERT_EQ(install_new("GD0314_0.DAT", "first\n"), platform::kInstalled);
  // Taken in every spelling, by a new file and a rename.
  EXPECT_EQ(install_new("gd0314_0.dat", "second\n"), platform::kTaken);
  write_file("B.DAT", "b");
  EXPECT_FALSE(platform::rename_file(directory(), "B.DAT", "Gd0314_0.dat"));
  ASSERT_TRUE(platform::rename_file(directory(), "B.DAT", "GD0314_0.COL"));
  EXPECT_EQ(install_new("gd0314_0.col", "third\n"), platform::kTaken);
  // A temporary file made is taken for the next one.
  int file = -1;
  ASSERT_EQ(platform::create_temp_file(directory(), nullptr, &file), platform::kOpened);
  int second = -1;
  ASSERT_EQ(platform::create_temp_file(directory(), nullptr, &second), platform::kOpened);
  EXPECT_TRUE(exists("~~~~~~00.$$$"));
  EXPECT_TRUE(exists("~~~~~~01.$$$"));
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_TRUE(platform::close_file(second));
  EXPECT_EQ(read_file("GD0314_0.DAT"), "first\r\n");
  EXPECT_EQ(read_file("GD0314_0.COL"), "b");
}

TEST_F(TakenNames, DebrisIsSweptBeforeANewTemporaryFile) {
  // However many other files the directory holds, every temporary file
  // that nobody holds goes, and the hold of a killed filing.
  for (const int others : {0, 2000}) {
    SCOPED_TRACE(others);
    TearDown();
    SetUp();
    write_file("A.COL", "a");
    for (int n = 0; n < others; ++n) write_file("F" + std::to_string(n) + ".COL", "");
    write_file("~~~~~~00.$$$", "left by a run that died");
    write_file("~~~~~~42.$$$", "and another");
    write_file("~~~~~~~~.$$$", "", 0200);  // the hold of a killed filing
    write_file("~~~~~~7.$$$", "no temporary name");
    int file = -1;
    ASSERT_EQ(platform::create_temp_file(directory(), nullptr, &file), platform::kOpened);
    EXPECT_TRUE(platform::close_file(file));
    EXPECT_EQ(read_file("~~~~~~00.$$$"), "");  // made afresh
    EXPECT_FALSE(exists("~~~~~~42.$$$"));
    EXPECT_FALSE(exists("~~~~~~~~.$$$"));
    EXPECT_TRUE(exists("~~~~~~7.$$$"));
    EXPECT_EQ(read_file("A.COL"), "a");
  }
}

}  // namespace
