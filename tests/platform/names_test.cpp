// Opening, renaming, replacing and removing through the POSIX backend:
// case-blind names, read-only files, names that are taken.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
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

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

class Names : public TempDirTest {
 protected:
  platform::OpenStatus open_status(const std::string& name, platform::OpenMode mode) {
    int file = -1;
    platform::OpenStatus status = platform::open_file(dos(name).c_str(), mode, &file);
    if (status == platform::kOpened) platform::close_file(file);
    return status;
  }
};

using platform::kAppendText;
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
// RO.DAT (r--r--r--), WO.DAT (-w-------), folder/, a dangling link, a FIFO,
// and links of this user to data.txt, to RO.DAT and to folder/.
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
    {"read a FIFO", "PIPE.DAT", kReadText, kRefused},
    {"read through a link of this user", "LINK.TXT", kReadText, kOpened},
    {"read a link to a directory", "DIRLINK", kReadBinary, kRefused},
    {"append to an existing file", "data.txt", kAppendText, kOpened},
    {"append in other case", "sub/inner.txt", kAppendText, kOpened},
    {"append to a missing file", "NONE.TXT", kAppendText, kMissing},
    {"append to a read-only file, even as root", "RO.DAT", kAppendText, kRefused},
    {"append to a write-only file", "WO.DAT", kAppendText, kOpened},
    {"append to a directory", "folder", kAppendText, kRefused},
    {"append to a FIFO", "PIPE.DAT", kAppendText, kRefused},
    {"append through a link of this user", "LINK.TXT", kAppendText, kOpened},
    {"append through a link to a read-only file", "ROLINK.DAT", kAppendText, kRefused},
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
    make_link("nowhere", "Dangling.txt");
    make_fifo("PIPE.DAT");
    make_link("data.txt", "Link.txt");
    make_link("RO.DAT", "RoLink.dat");
    make_link("folder", "DirLink");
    const std::vector<std::string> before = listing();
    EXPECT_EQ(open_status(row.name, row.mode), row.status);
    // Opening never adds, removes or changes a file.
    EXPECT_EQ(listing(), before);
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

TEST_F(Names, ARunWorksInManyDirectories) {
  // More directories than a run keeps in place: each is found once in any
  // letter case, and reached again from what was found.
  constexpr int kDirectories = 10;
  for (int i = 0; i < kDirectories; ++i) {
    make_dir("Dir" + std::to_string(i));
    write_file("Dir" + std::to_string(i) + "/Data.txt", "d" + std::to_string(i) + "\r\n");
  }
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kDirectories; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", directory " + std::to_string(i));
      const std::string directory = "DIR" + std::to_string(i) + "/";
      int file = -1;
      ASSERT_EQ(platform::open_file(dos(directory + "DATA.TXT").c_str(), kReadText, &file),
                kOpened);
      EXPECT_EQ(read_all_lines(file, 64), std::vector<std::string>{"d" + std::to_string(i) + "\n"});
      platform::close_file(file);
      platform::FindRecord record;
      ASSERT_EQ(platform::find_first(dos(directory + "*.TXT").c_str(), &record), platform::kFound);
      EXPECT_STREQ(record.name, "Data.txt");
    }
  }
}

TEST_F(Names, CreateKeepsTheProgramsSpellingAndTheUmask) {
  make_dir("Colors");
  const mode_t old_mask = umask(027);
  int file = -1;
  platform::OpenStatus status = platform::create_file(dos("COLORS/~~~~~~00.$$$").c_str(),
                                                      dos("COLORS/KR_COLOR.DAT").c_str(), &file);
  umask(old_mask);
  ASSERT_EQ(status, kOpened);
  EXPECT_TRUE(platform::write_text(file, "x\n"));
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_EQ(listing("Colors"), std::vector<std::string>{"~~~~~~00.$$$"});
  EXPECT_EQ(read_file("Colors/~~~~~~00.$$$"), "x\r\n");
  EXPECT_EQ(mode_of("Colors/~~~~~~00.$$$"), 0640);
}

TEST_F(Names, AppendTakesNoLockOfItsOwn) {
  // Filing holds the whole directory; a lock on the pending file as well
  // would only make a run wait on a descriptor that a failed close left open.
  write_file("GD0314_1.DAT", "");
  int other = open(host("GD0314_1.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // A child, so that an append that waited for the lock ends the test with
  // a failure instead of hanging it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);
    int file = -1;
    if (platform::open_file(dos("GD0314_1.DAT").c_str(), kAppendText, &file) != kOpened) _exit(2);
    if (!platform::write_text(file, "appended\n") || !platform::close_file(file)) _exit(3);
    _exit(0);
  }
  EXPECT_EQ(wait_for(child), 0);
  EXPECT_EQ(read_file("GD0314_1.DAT"), "appended\r\n");
  // And while open for appending, the file is free for anyone to lock.
  int file = -1;
  ASSERT_EQ(platform::open_file(dos("GD0314_1.DAT").c_str(), kAppendText, &file), kOpened);
  flock(other, LOCK_UN);
  int third = open(host("GD0314_1.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(third, 0);
  EXPECT_EQ(flock(third, LOCK_EX | LOCK_NB), 0);
  platform::close_file(file);
  close(third);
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

// The file by which a run holds a color directory.
const char kHoldFile[] = "~~~~~~~~.$$$";

// A child that holds `directory` as a run does, and lets go (ending as the
// program ends, so that it cleans up) once told to on `release`. Returns
// once it holds the directory (it says so on `held`); -1 when it does not.
pid_t holding_child(const std::string& directory, int* held, int* release) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return -1;
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(up[0]);
    close(down[1]);
    if (!platform::hold_directory(directory.c_str(), 0)) _exit(4);
    char byte = 'h';
    if (write(up[1], &byte, 1) != 1) _exit(2);
    if (read(down[0], &byte, 1) != 1) _exit(3);
    platform::exit_program(0);
  }
  close(up[1]);
  close(down[0]);
  *held = up[0];
  *release = down[1];
  char byte;
  return child > 0 && read(up[0], &byte, 1) == 1 ? child : -1;
}

// A child that calls hold_directory on `directory` with `tries` once told
// to go and exits 0 when it returned `expected`. Forked before the test
// holds anything, so that it shares no lock of the test's.
pid_t hold_in_child(const std::string& directory, int tries, bool expected, int* go) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[1]);
    char byte;
    if (read(pipe_fds[0], &byte, 1) != 1) _exit(2);
    alarm(120);  // a wait without end fails the test rather than hanging it
    _exit(platform::hold_directory(directory.c_str(), tries) == expected ? 0 : 1);
  }
  close(pipe_fds[0]);
  *go = pipe_fds[1];
  return child;
}

// Runs hold_directory(directory, tries) in a child; true when it returned
// `expected`.
bool hold_returns(const std::string& directory, int tries, bool expected) {
  int go = -1;
  const pid_t child = hold_in_child(directory, tries, expected, &go);
  if (child < 0) return false;
  const bool told = write(go, "g", 1) == 1;
  close(go);
  return wait_for(child) == 0 && told;
}

TEST_F(Names, HoldDirectoryKeepsOtherRunsOutUntilTheHolderEnds) {
  make_dir("Color");
  int held = -1, release = -1;
  // The program's spelling: other letter case and a trailing backslash.
  const pid_t holder = holding_child(dos("COLOR/"), &held, &release);
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(hold_returns(dos("COLOR/"), 2, false));
  // While held, the hold file is there, with no read bits for anybody.
  const int bits = mode_of("Color/" + std::string(kHoldFile));
  EXPECT_GE(bits, 0);
  EXPECT_EQ(bits & 0444, 0);
  ASSERT_EQ(write(release, "x", 1), 1);
  EXPECT_EQ(wait_for(holder), 0);
  // Once the holder has ended the next run holds it at once, and nothing
  // of the hold is left in the directory.
  EXPECT_EQ(listing("Color"), std::vector<std::string>{});
  EXPECT_TRUE(hold_returns(dos("COLOR/"), 0, true));
  close(held);
  close(release);
  // A missing directory is left for the mode to report.
  EXPECT_TRUE(hold_returns(dos("NOWHERE/"), 0, true));
}

TEST_F(Names, HoldDirectoryWaitsForTheHolderToLetGo) {
  make_dir("Color");
  int go = -1;
  const pid_t waiter = hold_in_child(dos("COLOR/"), platform::kHoldTries, true, &go);
  ASSERT_GT(waiter, 0);
  int held = -1, release = -1;
  const pid_t holder = holding_child(dos("COLOR/"), &held, &release);
  ASSERT_GT(holder, 0);
  ASSERT_EQ(write(go, "g", 1), 1);
  close(go);
  // Once the waiter has the hold file open it is waiting for it.
  bool waiting = false;
  for (int tries = 0; tries < 5000 && !waiting; ++tries) {
    waiting = has_open(waiter, host("Color/" + std::string(kHoldFile)));
    if (!waiting) usleep(1000);
  }
  EXPECT_TRUE(waiting);
  ASSERT_EQ(write(release, "x", 1), 1);
  EXPECT_EQ(wait_for(holder), 0);
  EXPECT_EQ(wait_for(waiter), 0);
  close(held);
  close(release);
}

TEST_F(Names, HoldDirectoryGivesUpWhileAnotherRunHoldsIt) {
  // A stalled filing must not stall every later one: after its bounded wait
  // the run is told the directory is busy.
  make_dir("Color");
  int held = -1, release = -1;
  const pid_t holder = holding_child(dos("COLOR/"), &held, &release);
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(hold_returns(dos("COLOR/"), 20, false));
  // The holder still holds it: giving up took nothing away.
  EXPECT_TRUE(hold_returns(dos("COLOR/"), 0, false));
  ASSERT_EQ(write(release, "x", 1), 1);
  EXPECT_EQ(wait_for(holder), 0);
  close(held);
  close(release);
}

TEST_F(Names, AHoldFileNobodyHoldsIsTakenOverAndRemoved) {
  // What a killed filing leaves: the hold file, held by nobody.
  make_dir("Color");
  write_file("Color/" + std::string(kHoldFile), "", 0200);
  int held = -1, release = -1;
  const pid_t holder = holding_child(dos("COLOR/"), &held, &release);
  ASSERT_GT(holder, 0);
  ASSERT_EQ(write(release, "x", 1), 1);
  EXPECT_EQ(wait_for(holder), 0);
  EXPECT_EQ(listing("Color"), std::vector<std::string>{});
  close(held);
  close(release);
}

TEST_F(Names, WhateverElseStandsAtTheHoldNameIsDebris) {
  // Only a regular file of one link, of the runner or the directory's
  // owner, with the hold's bits, is taken over; anything else is removed
  // and the hold made afresh, and nothing it led to changes.
  enum Plant { kLeftHold, kSymlink, kHardLink, kOtherOwner, kOtherBits, kEmptyDir, kFifo };
  const struct {
    const char* what;
    Plant plant;
    bool taken_over;  // the standing file is the hold, else a new file is
  } rows[] = {
      {"a hold left standing", kLeftHold, true},
      {"a link to a file outside", kSymlink, false},
      {"a second name of a file outside", kHardLink, false},
      {"a file of another owner", kOtherOwner, false},
      {"a file of other bits", kOtherBits, false},
      {"an empty directory", kEmptyDir, false},
      {"a FIFO", kFifo, false},
  };
  const std::string hold = "Color/" + std::string(kHoldFile);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.plant == kOtherOwner && !running_as_root()) continue;
    TearDown();
    SetUp();
    make_dir("Color");
    write_file("outside.dat", "left", 0600);
    switch (row.plant) {
      case kLeftHold:
        write_file(hold, "left", 0200);
        break;
      case kSymlink:
        make_link("../outside.dat", hold);
        break;
      case kHardLink:
        ASSERT_EQ(link(host("outside.dat").c_str(), host(hold).c_str()), 0);
        break;
      case kOtherOwner:
        write_file(hold, "left", 0200);
        ASSERT_EQ(chown(host(hold).c_str(), kNobody, kNoGroup), 0);
        break;
      case kOtherBits:
        write_file(hold, "left", 0644);
        break;
      case kEmptyDir:
        make_dir(hold);
        break;
      case kFifo:
        make_fifo(hold);
        break;
    }
    struct stat outside;
    ASSERT_EQ(stat(host("outside.dat").c_str(), &outside), 0);
    int held = -1, release = -1;
    const pid_t holder = holding_child(dos("COLOR/"), &held, &release);
    ASSERT_GT(holder, 0);
    // While held: a regular file of one link with the hold's bits, that no
    // other run can lock.
    struct stat now;
    ASSERT_EQ(lstat(host(hold).c_str(), &now), 0);
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_EQ(now.st_nlink, 1u);
    EXPECT_EQ(now.st_mode & 07777, 0200u);
    // (An inode number may come again: the planted file's text tells it.)
    EXPECT_EQ(now.st_size == 4, row.taken_over);
    EXPECT_TRUE(hold_returns(dos("COLOR/"), 0, false));
    ASSERT_EQ(write(release, "x", 1), 1);
    EXPECT_EQ(wait_for(holder), 0);
    close(held);
    close(release);
    EXPECT_EQ(listing("Color"), std::vector<std::string>{});
    struct stat after;
    ASSERT_EQ(stat(host("outside.dat").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, outside.st_uid);
    EXPECT_EQ(after.st_gid, outside.st_gid);
    EXPECT_EQ(after.st_mode, outside.st_mode);
    EXPECT_EQ(read_file("outside.dat"), "left");
  }
}

TEST_F(Names, DebrisAtTheHoldNameThatCannotGoIsError14) {
  // A directory with something in it cannot be removed: no hold, so no
  // filing, rather than a filing without one.
  make_dir("Color");
  make_dir("Color/" + std::string(kHoldFile));
  write_file("Color/" + std::string(kHoldFile) + "/x", "");
  EXPECT_TRUE(hold_returns(dos("COLOR/"), 0, false));
  EXPECT_EQ(listing("Color"), std::vector<std::string>{kHoldFile});
}

TEST_F(Names, AReaderOfTheDirectoryCannotHoldItUp) {
  if (!running_as_root()) GTEST_SKIP() << "needs a second user";
  make_dir("Color");
  ASSERT_EQ(chmod(host("Color").c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // Another user, who may read the directory but not write it, locks what
  // she can open: the directory itself, and the hold file of a run.
  int held = -1, release = -1;
  const pid_t holder = holding_child(dos("COLOR/"), &held, &release);
  ASSERT_GT(holder, 0);
  char byte;
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    if (setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(5);
    const std::string hold = host("Color/" + std::string(kHoldFile));
    if (open(hold.c_str(), O_WRONLY) >= 0 || open(hold.c_str(), O_RDONLY) >= 0) _exit(6);
    const int dir = open(host("Color").c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || flock(dir, LOCK_EX | LOCK_NB) != 0) _exit(7);
    if (write(ready[1], "r", 1) != 1) _exit(8);
    if (read(done[0], &byte, 1) != 1) _exit(9);
    _exit(0);
  }
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(write(release, "x", 1), 1);
  EXPECT_EQ(wait_for(holder), 0);
  // While she holds her lock, a filing holds the directory at once.
  EXPECT_TRUE(hold_returns(dos("COLOR/"), 0, true));
  ASSERT_EQ(write(done[1], "d", 1), 1);
  EXPECT_EQ(wait_for(reader), 0);
  for (int fd : {ready[0], ready[1], done[0], done[1], held, release}) close(fd);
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

TEST_F(Names, RemoveFile) {
  write_file("KR_TMP00.$$$", "x");
  write_file("Kr_Tmp01.$$$", "x");
  EXPECT_TRUE(platform::remove_file(dos("KR_TMP00.$$$").c_str()));
  EXPECT_TRUE(platform::remove_file(dos("KR_TMP01.$$$").c_str()));
  EXPECT_FALSE(platform::remove_file(dos("KR_TMP02.$$$").c_str()));
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

}  // namespace
