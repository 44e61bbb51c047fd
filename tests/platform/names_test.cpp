// Opening, renaming, replacing and removing through the POSIX backend:
// case-blind names, read-only files, names that are taken.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

class Names : public TempDirTest {
 protected:
  std::vector<std::string> listing(const std::string& sub = "") const {
    std::vector<std::string> names;
    DIR* dir = opendir(sub.empty() ? dir_.c_str() : host(sub).c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
  platform::OpenStatus open_status(const std::string& name, platform::OpenMode mode) {
    int file = -1;
    platform::OpenStatus status = platform::open_file(dos(name).c_str(), mode, &file);
    if (status == platform::kOpened) platform::close_file(file);
    return status;
  }
};

using platform::kAppendText;
using platform::kCreateText;
using platform::kExists;
using platform::kMissing;
using platform::kOpened;
using platform::kReadBinary;
using platform::kReadText;
using platform::kRefused;

struct OpenCase {
  const char* what;
  const char* name;
  platform::OpenMode mode;
  platform::OpenStatus status;
};

// The directory each open case sees: data.txt (rw), Sub/Inner.Txt (rw),
// RO.DAT (r--r--r--), WO.DAT (-w-------), folder/ and a dangling link.
const OpenCase kOpenCases[] = {
    {"read as spelled", "data.txt", kReadText, kOpened},
    {"read in other case", "DATA.TXT", kReadText, kOpened},
    {"binary in other case", "Data.Txt", kReadBinary, kOpened},
    {"directory and name in other case", "SUB/INNER.TXT", kReadText, kOpened},
    {"read a missing file", "NONE.TXT", kReadText, kMissing},
    {"read in a missing directory", "NODIR/DATA.TXT", kReadBinary, kMissing},
    {"read through a file as directory", "data.txt/X", kReadText, kMissing},
    {"read a directory", "folder", kReadText, kRefused},
    {"read a read-only file", "RO.DAT", kReadText, kOpened},
    {"read a dangling link", "DANGLING.TXT", kReadText, kMissing},
    {"create a new name", "NEW.TXT", kCreateText, kOpened},
    {"create an existing name", "data.txt", kCreateText, kExists},
    {"create a name taken in other case", "DATA.TXT", kCreateText, kExists},
    {"create over a dangling link", "dangling.txt", kCreateText, kExists},
    {"create a directory's name", "FOLDER", kCreateText, kExists},
    {"create in a missing directory", "NODIR/NEW.TXT", kCreateText, kMissing},
    {"create in a directory of other case", "sub/NEW.TXT", kCreateText, kOpened},
    {"append to an existing file", "data.txt", kAppendText, kOpened},
    {"append in other case", "sub/inner.txt", kAppendText, kOpened},
    {"append to a missing file", "NONE.TXT", kAppendText, kMissing},
    {"append to a read-only file, even as root", "RO.DAT", kAppendText, kRefused},
    {"append to a write-only file", "WO.DAT", kAppendText, kOpened},
    {"append to a directory", "folder", kAppendText, kRefused},
};

TEST_F(Names, OpenTable) {
  for (const OpenCase& row : kOpenCases) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    write_file("data.txt", "data\r\n");
    make_dir("Sub");
    write_file("Sub/Inner.Txt", "inner\r\n");
    write_file("RO.DAT", "ro\r\n", 0444);
    write_file("WO.DAT", "wo\r\n", 0200);
    make_dir("folder");
    ASSERT_EQ(symlink("nowhere", host("Dangling.txt").c_str()), 0);
    const std::vector<std::string> before = listing();
    EXPECT_EQ(open_status(row.name, row.mode), row.status);
    // Only a successful create adds a file; nothing ever changes a file.
    if (row.mode != kCreateText || row.status != kOpened) {
      EXPECT_EQ(listing(), before);
    }
    EXPECT_EQ(read_file("data.txt"), "data\r\n");
    EXPECT_EQ(read_file("RO.DAT"), "ro\r\n");
  }
}

TEST_F(Names, ReadingInOtherCaseFindsTheFile) {
  make_dir("Colors");
  write_file("Colors/kr_color.dat", "first\r\n");
  int file = -1;
  ASSERT_EQ(platform::open_file(dos("COLORS/KR_COLOR.DAT").c_str(), kReadText, &file), kOpened);
  char line[64];
  EXPECT_TRUE(platform::read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "first\n");
  platform::close_file(file);
}

TEST_F(Names, CreateKeepsTheProgramsSpellingAndTheUmask) {
  make_dir("Colors");
  const mode_t old_mask = umask(027);
  int file = -1;
  platform::OpenStatus status =
      platform::open_file(dos("COLORS/KR_TMP00.$$$").c_str(), kCreateText, &file);
  umask(old_mask);
  ASSERT_EQ(status, kOpened);
  EXPECT_TRUE(platform::write_text(file, "x\n"));
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_EQ(listing("Colors"), std::vector<std::string>{"KR_TMP00.$$$"});
  EXPECT_EQ(read_file("Colors/KR_TMP00.$$$"), "x\r\n");
  struct stat info;
  ASSERT_EQ(stat(host("Colors/KR_TMP00.$$$").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(Names, AppendHoldsTheFileUntilClosed) {
  write_file("GD0314_1.DAT", "");
  int file = -1;
  ASSERT_EQ(platform::open_file(dos("GD0314_1.DAT").c_str(), kAppendText, &file), kOpened);
  int other = open(host("GD0314_1.DAT").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  platform::close_file(file);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

// True once process `pid` has `path` open.
bool has_open(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    char target[4096];
    ssize_t length = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) found = true;
  }
  closedir(dir);
  return found;
}

TEST_F(Names, AppendAfterWaitingFindsTheFileRenamedAway) {
  // Another run holds the pending file, renames it to .COL and puts a new
  // file under the old name; a run that waited must not append to either.
  write_file("GD0314_1.DAT", "seven records\r\n");
  const std::string path = dos("GD0314_1.DAT");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    int file = -1;
    platform::OpenStatus status = platform::open_file(path.c_str(), kAppendText, &file);
    _exit(status == kMissing ? 0 : 10 + status);
  }
  close(go[0]);
  // The holder is opened after the fork, so only the child's own open of
  // the file shows in its descriptor table.
  int holder = open(host("GD0314_1.DAT").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  bool waiting = false;
  for (int tries = 0; tries < 20000 && !waiting; ++tries) {
    waiting = has_open(child, host("GD0314_1.DAT"));
    if (!waiting) usleep(1000);
  }
  EXPECT_TRUE(waiting);
  ASSERT_EQ(rename(host("GD0314_1.DAT").c_str(), host("GD0314_1.COL").c_str()), 0);
  write_file("GD0314_1.DAT", "");
  close(holder);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file("GD0314_1.COL"), "seven records\r\n");
  EXPECT_EQ(read_file("GD0314_1.DAT"), "");
}

TEST_F(Names, HoldDirectoryKeepsOtherRunsOutUntilTheHolderEnds) {
  make_dir("Color");
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program's spelling: other letter case and a trailing backslash.
    platform::hold_directory(dos("COLOR/").c_str());
    char byte = 'h';
    if (write(go[1], &byte, 1) != 1) _exit(2);
    if (read(done[0], &byte, 1) != 1) _exit(3);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(go[0], &byte, 1), 1);
  int other = open(host("Color").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
  // A missing directory is left for the mode to report.
  platform::hold_directory(dos("NOWHERE/").c_str());
}

struct RenameCase {
  const char* what;
  const char* from;
  const char* to;
  bool done;
  std::vector<std::string> after;
};

TEST_F(Names, RenameTable) {
  const RenameCase rows[] = {
      {"to a free name", "KR_TMP00.$$$", "GD0314_1.DAT", true, {"GD0314_1.DAT", "OTHER.COL"}},
      {"from a name in other case",
       "kr_tmp00.$$$",
       "GD0314_1.DAT",
       true,
       {"GD0314_1.DAT", "OTHER.COL"}},
      {"onto an existing name", "KR_TMP00.$$$", "OTHER.COL", false, {"KR_TMP00.$$$", "OTHER.COL"}},
      {"onto an existing name in other case",
       "KR_TMP00.$$$",
       "other.col",
       false,
       {"KR_TMP00.$$$", "OTHER.COL"}},
      {"a missing file", "NONE.DAT", "GD0314_1.DAT", false, {"KR_TMP00.$$$", "OTHER.COL"}},
      {"into a missing directory",
       "KR_TMP00.$$$",
       "NODIR/GD0314_1.DAT",
       false,
       {"KR_TMP00.$$$", "OTHER.COL"}},
  };
  for (const RenameCase& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    write_file("KR_TMP00.$$$", "new\r\n");
    write_file("OTHER.COL", "other\r\n");
    EXPECT_EQ(platform::rename_file(dos(row.from).c_str(), dos(row.to).c_str()), row.done);
    EXPECT_EQ(listing(), row.after);
    EXPECT_EQ(read_file("OTHER.COL"), "other\r\n");
    EXPECT_EQ(read_file(row.done ? "GD0314_1.DAT" : "KR_TMP00.$$$"), "new\r\n");
  }
}

TEST_F(Names, ReplacePutsTheFileInPlace) {
  const struct {
    const char* what;
    const char* existing;  // the color file as it is on disk, or nullptr
    const char* to;
    const char* result;  // the name that then holds the new text
  } rows[] = {
      {"over the same spelling", "KR_COLOR.DAT", "KR_COLOR.DAT", "KR_COLOR.DAT"},
      {"over another spelling", "kr_color.dat", "KR_COLOR.DAT", "kr_color.dat"},
      {"where there was none", nullptr, "KR_COLOR.DAT", "KR_COLOR.DAT"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    write_file("KR_TMP00.$$$", "new\r\n");
    if (row.existing != nullptr) write_file(row.existing, "old\r\n");
    EXPECT_TRUE(platform::replace_file(dos("KR_TMP00.$$$").c_str(), dos(row.to).c_str()));
    EXPECT_EQ(listing(), std::vector<std::string>{row.result});
    EXPECT_EQ(read_file(row.result), "new\r\n");
  }
}

TEST_F(Names, ReplaceRefusals) {
  write_file("KR_TMP00.$$$", "new\r\n");
  write_file("KR_COLOR.DAT", "old\r\n", 0444);
  EXPECT_FALSE(platform::replace_file(dos("NONE.$$$").c_str(), dos("KR_COLOR.DAT").c_str()));
  // A read-only color file stays, as on DOS.
  EXPECT_FALSE(platform::replace_file(dos("KR_TMP00.$$$").c_str(), dos("kr_color.dat").c_str()));
  EXPECT_EQ(read_file("KR_COLOR.DAT"), "old\r\n");
  EXPECT_EQ(read_file("KR_TMP00.$$$"), "new\r\n");
}

TEST_F(Names, RemoveFile) {
  write_file("KR_TMP00.$$$", "x");
  write_file("Kr_Tmp01.$$$", "x");
  EXPECT_TRUE(platform::remove_file(dos("KR_TMP00.$$$").c_str()));
  EXPECT_TRUE(platform::remove_file(dos("KR_TMP01.$$$").c_str()));
  EXPECT_FALSE(platform::remove_file(dos("KR_TMP02.$$$").c_str()));
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(Names, ReadOnlyTable) {
  write_file("RO.DAT", "", 0444);
  write_file("OWNER_RO.DAT", "", 0400);
  write_file("RW.DAT", "", 0644);
  write_file("GROUP_W.DAT", "", 0424);
  write_file("lower.dat", "", 0444);
  make_dir("folder");
  chmod(host("folder").c_str(), 0555);
  const struct {
    const char* name;
    bool read_only;
  } rows[] = {
      {"RO.DAT", true},    {"OWNER_RO.DAT", true}, {"RW.DAT", false}, {"GROUP_W.DAT", false},
      {"LOWER.DAT", true}, {"NONE.DAT", false},    {"FOLDER", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::is_read_only(dos(row.name).c_str()), row.read_only) << row.name;
  }
}

}  // namespace
