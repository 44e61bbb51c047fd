// Which names of a color directory the POSIX backend reads, appends to and
// replaces when links stand there: every link of a chain judged, at most 8
// of them, and files of several hard links only where the directory's owner
// alone can have made them. Root runs these cases, with links and files of
// another user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kHer = 65534;  // nobody
constexpr gid_t kHerGroup = 65534;

class Links : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!running_as_root()) GTEST_SKIP() << "links of another user need root";
  }

  void own(const std::string& name, uid_t owner) const {
    ASSERT_EQ(lchown(host(name).c_str(), owner, owner == kRoot ? 0 : kHerGroup), 0) << name;
  }

  // The directory of `name` (a path in the test directory), opened, and
  // the name in it.
  platform::Directory& directory_of(const std::string& name, std::string* leaf) {
    const size_t slash = name.rfind('/');
    *leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    return directory(slash == std::string::npos ? "" : name.substr(0, slash));
  }

  platform::OpenStatus open_status(const std::string& name, platform::OpenMode mode) {
    std::string leaf;
    platform::Directory& in = directory_of(name, &leaf);
    int file = -1;
    const platform::OpenStatus status = platform::open_file(in, leaf.c_str(), mode, &file);
    if (status == platform::kOpened) platform::close_file(file);
    return status;
  }

  bool can_replace(const std::string& name) {
    std::string leaf;
    platform::Directory& in = directory_of(name, &leaf);
    platform::Target target;
    return platform::can_replace(in, leaf.c_str(), &target);
  }

  // Replaces `name` as the program does (a temporary file beside it,
  // installed over what can_replace found).
  platform::InstallStatus replace(const std::string& name) {
    std::string leaf;
    platform::Directory& in = directory_of(name, &leaf);
    platform::Target target;
    platform::can_replace(in, leaf.c_str(), &target);
    int file = -1;
    if (platform::create_temp_file(in, &target, &file) != platform::kOpened) {
      return platform::kNotInstalled;
    }
    platform::write_text(file, "new\n");
    return platform::install_file(file, leaf.c_str(), &target);
  }

  // Every way the program uses a name: read, appended to, replaced. All
  // three succeed or all three are refused, and none leaves a descriptor
  // open.
  void expect_used(const std::string& name, bool used) {
    const platform::OpenStatus opened = used ? platform::kOpened : platform::kRefused;
    EXPECT_EQ(open_status(name, platform::kReadText), opened) << name;
    // (The run keeps its color directory open from its first step on.)
    const int open_before = open_descriptors();
    EXPECT_EQ(open_status(name, platform::kAppendText), opened) << name;
    EXPECT_EQ(can_replace(name), used) << name;
    EXPECT_EQ(replace(name), used ? platform::kInstalled : platform::kNotInstalled) << name;
    EXPECT_EQ(open_descriptors(), open_before) << name;
  }

  static int open_descriptors() {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
  }
};

TEST_F(Links, EveryLinkOfAChainIsJudged) {
  // Hers: the color directory. Root's: Secret/, a directory only root may
  // enter, and the file in it.
  const struct {
    const char* what;
    // The chain from Color/NAME.DAT: each link's text and owner; the last
    // leads to `target`.
    struct Hop {
      const char* name;
      const char* text;
      uid_t owner;
    } hops[3];
    uid_t target_owner;
    bool followed;
  } rows[] = {
      {"root's link to her link to root's file",
       {{"Color/NAME.DAT", "CURRENT.DAT", kRoot}, {"Color/CURRENT.DAT", "../Secret/s.dat", kHer}},
       kRoot, false},
      {"root's link to root's link to root's file",
       {{"Color/NAME.DAT", "CURRENT.DAT", kRoot}, {"Color/CURRENT.DAT", "../Secret/s.dat", kRoot}},
       kRoot, true},
      {"root's link to her link to her file",
       {{"Color/NAME.DAT", "CURRENT.DAT", kRoot}, {"Color/CURRENT.DAT", "../Secret/s.dat", kHer}},
       kHer, true},
      {"her link to her link to her file",
       {{"Color/NAME.DAT", "CURRENT.DAT", kHer}, {"Color/CURRENT.DAT", "../Secret/s.dat", kHer}},
       kHer, true},
      {"her link to root's link to her file",
       {{"Color/NAME.DAT", "CURRENT.DAT", kHer}, {"Color/CURRENT.DAT", "../Secret/s.dat", kRoot}},
       kHer, false},
      {"root's link through her link to root's directory",
       {{"Color/NAME.DAT", "Dir/s.dat", kRoot}, {"Color/Dir", "../Secret", kHer}}, kRoot, false},
      {"root's link through root's link to root's directory",
       {{"Color/NAME.DAT", "Dir/s.dat", kRoot}, {"Color/Dir", "../Secret", kRoot}}, kRoot, true},
      {"root's link to root's link beside its file",
       {{"Color/NAME.DAT", "../Secret/L.DAT", kRoot}, {"Secret/L.DAT", "s.dat", kRoot}}, kRoot,
       true},
      {"her link through her link to root's directory, to her file",
       {{"Color/NAME.DAT", "Dir/s.dat", kHer}, {"Color/Dir", "../Secret", kHer}}, kHer, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    make_dir("Color");
    own("Color", kHer);
    make_dir("Secret");
    ASSERT_EQ(chmod(host("Secret").c_str(), 0700), 0);
    write_file("Secret/s.dat", "secret\r\n", 0600);
    own("Secret/s.dat", row.target_owner);
    for (const auto& hop : row.hops) {
      if (hop.name == nullptr) continue;
      make_link(hop.text, hop.name);
      own(hop.name, hop.owner);
    }
    expect_used("Color/NAME.DAT", row.followed);
    EXPECT_EQ(read_file("Secret/s.dat"), row.followed ? "new\r\n" : "secret\r\n");
    if (row.followed) {
      // Replaced at the chain's end: every link stays.
      for (const auto& hop : row.hops) {
        if (hop.name != nullptr) {
          EXPECT_TRUE(is_link(hop.name)) << hop.name;
        }
      }
    }
  }
}

TEST_F(Links, AChainOfMoreThanEightLinksLeadsNowhere) {
  for (int links : {8, 9}) {
    SCOPED_TRACE(links);
    TearDown();
    SetUp();
    make_dir("Color");
    write_file("Color/end.dat", "old\r\n");
    // L1 -> L2 -> ... -> Ln -> end.dat, all of this user.
    for (int i = 1; i <= links; ++i) {
      const std::string next = i == links ? "end.dat" : "L" + std::to_string(i + 1) + ".DAT";
      make_link(next, "Color/L" + std::to_string(i) + ".DAT");
    }
    expect_used("Color/L1.DAT", links <= 8);
    EXPECT_EQ(read_file("Color/end.dat"), links <= 8 ? "new\r\n" : "old\r\n");
  }
}

TEST_F(Links, FilesOfSeveralHardLinksOnlyWhereTheDirectorysOwnerMadeThem) {
  const struct {
    const char* what;
    uid_t directory_owner;
    mode_t directory_mode;
    uid_t file_owner;
    bool hard_link;  // a second name outside the color directory
    bool used;
  } rows[] = {
      {"one link: any file", kHer, 0755, kRoot, false, true},
      {"her directory, root's file of two links", kHer, 0755, kRoot, true, false},
      {"her directory, her file of two links", kHer, 0755, kHer, true, true},
      {"root's directory, root's file of two links", kRoot, 0755, kRoot, true, true},
      {"root's directory that its group may write", kRoot, 0775, kRoot, true, false},
      {"root's directory that anyone may write", kRoot, 01777, kRoot, true, false},
      {"root's directory, her file of two links", kRoot, 0755, kHer, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    make_dir("Color");
    own("Color", row.directory_owner);
    ASSERT_EQ(chmod(host("Color").c_str(), row.directory_mode), 0);
    write_file("Color/S.COL", "secret\r\n", 0600);
    own("Color/S.COL", row.file_owner);
    if (row.hard_link) {
      ASSERT_EQ(link(host("Color/S.COL").c_str(), host("other.dat").c_str()), 0);
    }
    // Reads and appends only: a replacement leaves the other name behind.
    const platform::OpenStatus opened = row.used ? platform::kOpened : platform::kRefused;
    EXPECT_EQ(open_status("Color/S.COL", platform::kReadText), opened);
    EXPECT_EQ(open_status("Color/S.COL", platform::kAppendText), opened);
    EXPECT_EQ(can_replace("Color/S.COL"), row.used);
    if (row.hard_link) {
      EXPECT_EQ(read_file("other.dat"), "secret\r\n");
      // The same file behind a link of this user: the rule is the file's.
      make_link("S.COL", "Color/LINKED.COL");
      EXPECT_EQ(open_status("Color/LINKED.COL", platform::kReadText), opened);
    }
  }
}

TEST_F(Links, AReplacementNeverTakesSetIdOrStickyBits) {
  // Her KR_COLOR.DAT: a second name of a set-user-ID program of root's.
  // Refused in her directory; in root's own, replaced as a plain file.
  for (const bool hers : {true, false}) {
    SCOPED_TRACE(hers ? "her directory" : "root's directory");
    TearDown();
    SetUp();
    make_dir("Color");
    if (hers) own("Color", kHer);
    write_file("program", "#!/bin/sh\r\n", 04755);
    ASSERT_EQ(link(host("program").c_str(), host("Color/KR_COLOR.DAT").c_str()), 0);
    ASSERT_EQ(chmod(host("program").c_str(), 07755), 0);
    EXPECT_EQ(replace("Color/KR_COLOR.DAT"), hers ? platform::kNotInstalled : platform::kInstalled);
    EXPECT_EQ(read_file("program"), "#!/bin/sh\r\n");
    EXPECT_EQ(read_file("Color/KR_COLOR.DAT"), hers ? "#!/bin/sh\r\n" : "new\r\n");
    EXPECT_EQ(mode_of("Color/KR_COLOR.DAT"), hers ? 07755 : 0755);
  }
}

}  // namespace
