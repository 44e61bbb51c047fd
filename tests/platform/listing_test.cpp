// What a directory search's read of a directory answers for the rest of a
// run: a name it saw in any letter case stays taken, a name the run made
// after it is taken, debris it saw is still swept.
#include <sys/stat.h>

#include <string>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

const char kTemp[] = "~~~~~~00.$$$";

class Listing : public TempDirTest {
 protected:
  // Reads the directory through a search of `pattern`, as the modes do
  // before they make files.
  void search(const std::string& pattern) {
    platform::FindRecord record;
    platform::find_first(dos(pattern).c_str(), &record);
  }

  platform::OpenStatus create(const std::string& name, int* file) {
    return platform::create_file(dos(name).c_str(), dos(name).c_str(), file);
  }
};

TEST_F(Listing, ANameTakenInAnotherLetterCaseStaysTaken) {
  for (const char* pattern : {"*.COL", "GD????_?.DAT", "GD0314_*.*"}) {
    SCOPED_TRACE(pattern);
    TearDown();
    SetUp();
    write_file("A.COL", "a");
    write_file("gd0314_0.dat", "pending");
    make_dir("Gd0314_1.Dat");
    search(pattern);
    int file = -1;
    EXPECT_EQ(create("GD0314_0.DAT", &file), platform::kExists);
    EXPECT_EQ(create("GD0314_1.DAT", &file), platform::kExists);
    ASSERT_EQ(create(kTemp, &file), platform::kOpened);
    EXPECT_EQ(platform::install_file(file, dos(kTemp).c_str(), dos("GD0314_0.DAT").c_str(), false),
              platform::kTaken);
    platform::remove_file(dos(kTemp).c_str());
    EXPECT_EQ(read_file("gd0314_0.dat"), "pending");
    EXPECT_FALSE(exists("GD0314_0.DAT"));
  }
}

TEST_F(Listing, ANameMadeAfterTheSearchIsTaken) {
  write_file("A.COL", "a");
  search("GD????_?.DAT");
  int file = -1;
  ASSERT_EQ(create(kTemp, &file), platform::kOpened);
  ASSERT_TRUE(platform::write_text(file, "first\n"));
  ASSERT_EQ(platform::install_file(file, dos(kTemp).c_str(), dos("GD0314_0.DAT").c_str(), false),
            platform::kInstalled);
  // Made by this run: taken in every spelling, by a new file and a rename.
  EXPECT_EQ(create("gd0314_0.dat", &file), platform::kExists);
  write_file("B.DAT", "b");
  EXPECT_FALSE(platform::rename_file(dos("B.DAT").c_str(), dos("Gd0314_0.dat").c_str()));
  ASSERT_TRUE(platform::rename_file(dos("B.DAT").c_str(), dos("GD0314_0.COL").c_str()));
  EXPECT_EQ(create("gd0314_0.col", &file), platform::kExists);
  // A temporary name made after the search is taken too.
  ASSERT_EQ(create(kTemp, &file), platform::kOpened);
  int second = -1;
  EXPECT_EQ(create(kTemp, &second), platform::kExists);
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_EQ(read_file("GD0314_0.DAT"), "first\r\n");
  EXPECT_EQ(read_file("GD0314_0.COL"), "b");
}

TEST_F(Listing, DebrisTheSearchSawIsSwept) {
  write_file("A.COL", "a");
  write_file("~~~~~~05.$$$", "left by a run that died");
  write_file("~~~~~~99.$$$", "and another");
  search("*.COL");
  platform::remove_stale_temp_files(dos("").c_str());
  EXPECT_FALSE(exists("~~~~~~05.$$$"));
  EXPECT_FALSE(exists("~~~~~~99.$$$"));
  EXPECT_EQ(read_file("A.COL"), "a");
}

TEST_F(Listing, DebrisOfADirectoryNotSearchedIsSwept) {
  // A small directory is read for its temporary files; a big one is looked
  // at name by name. Both ways find every file that nobody holds.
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
    struct stat directory;
    ASSERT_EQ(stat(dir_.c_str(), &directory), 0);
    if (others > 0) {
      ASSERT_GE(directory.st_size, 16384) << "not big enough to be looked at by name";
    }
    platform::remove_stale_temp_files(dos("").c_str());
    EXPECT_FALSE(exists("~~~~~~00.$$$"));
    EXPECT_FALSE(exists("~~~~~~42.$$$"));
    EXPECT_FALSE(exists("~~~~~~~~.$$$"));
    EXPECT_TRUE(exists("~~~~~~7.$$$"));
    EXPECT_EQ(read_file("A.COL"), "a");
  }
}

}  // namespace
