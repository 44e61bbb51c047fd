// New files through the POSIX backend: temporary files held by their
// writer, debris that no live run holds, installs that keep what the user
// set up (permission bits, owner, group, a link), and which names may be
// replaced at all.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

using platform::kExists;
using platform::kInstalled;
using platform::kMissing;
using platform::kNotInstalled;
using platform::kOpened;
using platform::kTaken;

// A user and group other than root's, so that a root run can hand files, links and directories to
// somebody else with chown.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
const char kTemp[] = "~~~~~~00.$$$";

// Names go through dos() on their way to the platform calls and through host() for direct POSIX
// calls, so a test can act through the backend and then look at the real directory behind its
// back.
class NewFiles : public TempDirTest {
 protected:
  // Makes `name` with the permission bits of `model`. The model need not exist. On kOpened `*file`
  // is the slot to write to, and the caller must end it with close_file or install.
  platform::OpenStatus create(const std::string& name, const std::string& model, int* file) {
    return platform::create_file(dos(name).c_str(), dos(model).c_str(), file);
  }

  // A temporary file holding "new" and a line end, made as the program
  // makes one for `model`; its slot.
  int temp_with_new_text(const std::string& model, const std::string& name = kTemp) {
    // A failed create is only recorded here and the test goes on with slot -1, so look at the
    // first failure reported. The text is written with a bare "\n" but reaches the disk as
    // "new\r\n", which is what the tests read back.
    int file = -1;
    EXPECT_EQ(create(name, model, &file), kOpened);
    EXPECT_TRUE(platform::write_text(file, "new\n"));
    return file;
  }

  // `from` comes last here only so that it can default to kTemp; install_file takes it before
  // `to`. No test closes the slot after an install, as the install gives it up whether it succeeds
  // or not.
  platform::InstallStatus install(int file, const std::string& to, bool replace,
                                  const std::string& from = kTemp) {
    return platform::install_file(file, dos(from).c_str(), dos(to).c_str(), replace);
  }

  // True when something holds `name`: another descriptor cannot lock it.
  bool held(const std::string& name) const {
    // A flock lock belongs to the open file description, not to the process, so a fresh open()
    // conflicts with the writer's lock even inside the same process. Read access is enough to ask
    // for an exclusive flock.
    const int fd = open(host(name).c_str(), O_RDONLY | O_CLOEXEC);
    // A name that cannot be opened counts as not held, so a false result alone does not prove that
    // the file is there.
    if (fd < 0) return false;
    const bool refused = flock(fd, LOCK_EX | LOCK_NB) != 0;
    // Closing the probe also drops the lock if it was granted, so the check leaves no lock behind.
    close(fd);
    return refused;
  }

  // The same check from another process.
  bool held_for_another_process(const std::string& name) const {
    // The child inherits the writer's descriptors but opens the name anew in held(), so the answer
    // comes from a description of its own. It leaves by _exit so that it neither runs the test
    // program's exit handlers nor flushes its copied output buffers. Status 0 means held, and a
    // failed fork gives false.
    const pid_t child = fork();
    if (child == 0) _exit(held(name) ? 0 : 1);
    return child > 0 && wait_for(child) == 0;
  }

  // lstat looks at a link itself and not at its target. The value -1 stands for a name that cannot
  // be examined, so it cannot match an expected owner by accident.
  uid_t owner_of(const std::string& name) const {
    struct stat info;
    return lstat(host(name).c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
  }
  gid_t group_of(const std::string& name) const {
    struct stat info;
    return lstat(host(name).c_str(), &info) == 0 ? info.st_gid : static_cast<gid_t>(-1);
  }

  // Both slots of the file table are free.
  bool slots_free() {
    // Opens one file twice and keeps both slots busy at once: if an earlier step leaked a slot,
    // the second open fails.
    write_file("SLOTS.TXT", "");
    int a = -1, b = -1;
    const bool free =
        platform::open_file(dos("SLOTS.TXT").c_str(), platform::kReadText, &a) == kOpened &&
        platform::open_file(dos("SLOTS.TXT").c_str(), platform::kReadText, &b) == kOpened;
    // This closes whatever the caller still had open too, so ask only when the test is done with
    // its slots. It also frees a leaked slot, which keeps one failing row from upsetting the next.
    platform::close_all_files();
    unlink(host("SLOTS.TXT").c_str());
    return free;
  }
};

// Sets the umask for one scope.
class Umask {
 public:
  // umask() can only be read by setting it, so the old mask is taken from the same call that
  // installs the new one. The mask belongs to the whole process, hence the restore at the end of
  // the scope.
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

// ---- create_file -----------------------------------------------------------

TEST_F(NewFiles, CreateTable) {
  // Each row asks for one name in the same directory. Names match without regard to case, so
  // "kr_color.dat" collides with KR_COLOR.DAT, and "SUB/" finds the existing "Sub" and puts the
  // file there.
  const struct {
    const char* what;
    const char* name;
    platform::OpenStatus status;
    const char* made;  // where the new file appears, for kOpened
  } rows[] = {
      {"a free name", kTemp, kOpened, kTemp},
      {"a file's name", "KR_COLOR.DAT", kExists, nullptr},
      {"a file's name in other case", "kr_color.dat", kExists, nullptr},
      {"a directory's name", "FOLDER", kExists, nullptr},
      {"a dangling link's name", "DANGLING.DAT", kExists, nullptr},
      {"a link's name", "LINK.DAT", kExists, nullptr},
      {"a FIFO's name", "pipe.dat", kExists, nullptr},
      {"in a missing directory", "NODIR/~~~~~~00.$$$", kMissing, nullptr},
      {"in a directory of other case", "SUB/~~~~~~00.$$$", kOpened, "Sub/~~~~~~00.$$$"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh directory for the row, so that files and links of the previous row cannot affect it.
    // The table tests below do the same.
    TearDown();
    SetUp();
    write_file("KR_COLOR.DAT", "old\r\n");
    make_dir("folder");
    make_dir("Sub");
    // The target "nowhere" is deliberately not made. A create that followed the link would bring
    // it into being, which the check for "nowhere" further down would catch.
    make_link("nowhere", "Dangling.dat");
    make_link("KR_COLOR.DAT", "Link.dat");
    make_fifo("PIPE.DAT");
    const std::vector<std::string> before = listing();
    int file = -1;
    EXPECT_EQ(create(row.name, "KR_COLOR.DAT", &file), row.status);
    if (row.status == kOpened) {
      EXPECT_TRUE(exists(row.made));
      EXPECT_TRUE(held(row.made));
      EXPECT_TRUE(platform::close_file(file));
    } else {
      // A refused create must leave the directory as it was, with no half-made file under any
      // name.
      EXPECT_EQ(listing(), before);
      EXPECT_FALSE(exists("nowhere"));
    }
    EXPECT_EQ(read_file("KR_COLOR.DAT"), "old\r\n");
  }
}

TEST_F(NewFiles, ACreatedFileIsHeldUntilItIsClosedOrInstalled) {
  int file = -1;
  ASSERT_EQ(create(kTemp, "KR_COLOR.DAT", &file), kOpened);
  EXPECT_TRUE(held(kTemp));
  // Two views of the same lock: one from this process through a second descriptor, one from a
  // forked child. Both must change when the slot is closed.
  EXPECT_TRUE(held_for_another_process(kTemp));
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_FALSE(held(kTemp));
  EXPECT_FALSE(held_for_another_process(kTemp));

  file = temp_with_new_text("GD0314_0.DAT", "~~~~~~01.$$$");
  EXPECT_TRUE(held("~~~~~~01.$$$"));
  EXPECT_EQ(install(file, "GD0314_0.DAT", false, "~~~~~~01.$$$"), kInstalled);
  // There is no close_file before this check, so it shows that the install itself lets go of the
  // lock, and that the lock does not follow the file to its new name.
  EXPECT_FALSE(held("GD0314_0.DAT"));
}

TEST_F(NewFiles, CreateTakesTheModelsPermissionBits) {
  // The expected mode is the model's bits less those in the umask: 0664 under 077 gives 0600.
  // Without a model the results fit a base of 0666: under 022 that gives 0644, under 027 it gives
  // 0640.
  const struct {
    const char* what;
    int model_mode;  // -1: no model file
    bool model_is_link;
    mode_t mask;
    int mode;
  } rows[] = {
      {"a 0600 model", 0600, false, 022, 0600},
      {"a 0640 model", 0640, false, 022, 0640},
      {"a 0666 model", 0666, false, 0, 0666},
      {"the umask makes it closer still", 0664, false, 077, 0600},
      {"no model: the default for a new file", -1, false, 022, 0644},
      {"no model, another umask", -1, false, 027, 0640},
      {"a model that is a link: its file's bits", 0600, true, 022, 0600},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    if (row.model_mode >= 0) {
      // In the link row the bits sit on kairo.dat and KR_COLOR.DAT only leads there. A link's own
      // mode says nothing useful, so create_file has to look at the target.
      write_file(row.model_is_link ? "kairo.dat" : "KR_COLOR.DAT", "old\r\n",
                 static_cast<mode_t>(row.model_mode));
      if (row.model_is_link) make_link("kairo.dat", "KR_COLOR.DAT");
    }
    int file = -1;
    {
      // The mask covers only the create; the model above is written under the umask of the test
      // run.
      Umask mask(row.mask);
      ASSERT_EQ(create(kTemp, "KR_COLOR.DAT", &file), kOpened);
    }
    EXPECT_EQ(mode_of(kTemp), row.mode);
    EXPECT_TRUE(platform::close_file(file));
  }
}

TEST_F(NewFiles, ANewFileOfARootRunInAnotherUsersDirectoryIsHers) {
  if (!running_as_root()) GTEST_SKIP() << "needs root";
  // Owner and group are taken from the directory only when the directory belongs to somebody other
  // than root. The last row shows the limit: a foreign group on root's own directory is not passed
  // on, and the file stays 0:0.
  const struct {
    const char* what;
    uid_t directory_owner;
    gid_t directory_group;
    uid_t owner;  // of the new file
    gid_t group;
  } rows[] = {
      {"her directory", kNobody, kNoGroup, kNobody, kNoGroup},
      {"her directory of root's group", kNobody, 0, kNobody, 0},
      {"root's own directory of another group", 0, kNoGroup, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    make_dir("Color");
    ASSERT_EQ(chown(host("Color").c_str(), row.directory_owner, row.directory_group), 0);
    Umask mask(022);
    const int file = temp_with_new_text("Color/GD0314_0.DAT", "Color/~~~~~~00.$$$");
    // Ownership is checked on the temporary file before the install and again on the installed
    // name, so it must be right from the start and survive the move.
    EXPECT_EQ(owner_of("Color/~~~~~~00.$$$"), row.owner);
    EXPECT_EQ(group_of("Color/~~~~~~00.$$$"), row.group);
    EXPECT_EQ(install(file, "Color/GD0314_0.DAT", false, "Color/~~~~~~00.$$$"), kInstalled);
    EXPECT_EQ(owner_of("Color/GD0314_0.DAT"), row.owner);
    EXPECT_EQ(group_of("Color/GD0314_0.DAT"), row.group);
    EXPECT_EQ(mode_of("Color/GD0314_0.DAT"), 0644);
  }
}

// ---- remove_stale_temp_files -----------------------------------------------

TEST_F(NewFiles, RemoveStaleTable) {
  enum Kind {
    kFree,
    kLockedHere,
    kCreatedHere,
    kReadOnly,
    kDirectory,
    kLink,
    kDangling,
    kFifo,
    kNone
  };
  // Only a plain file that nobody holds is debris. Read-only bits do not protect it, since
  // removing a name needs write permission on the directory and not on the file.
  const struct {
    const char* what;
    Kind kind;
    bool removed;
  } rows[] = {
      {"a file that nobody holds", kFree, true},
      {"a read-only file that nobody holds", kReadOnly, true},
      {"a file another descriptor holds", kLockedHere, false},
      {"a file a live writer made and holds", kCreatedHere, false},
      {"a directory", kDirectory, false},
      {"a link to a file", kLink, false},
      {"a dangling link", kDangling, false},
      {"a FIFO", kFifo, false},
      {"nothing of that name", kNone, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    write_file("KEEP.DAT", "kept\r\n");
    // Both stay -1 unless the row opens something, and the cleanup at the end goes by that.
    int locker = -1;
    int file = -1;
    switch (row.kind) {
      case kFree:
        write_file(kTemp, "left\r\n");
        break;
      case kReadOnly:
        write_file(kTemp, "left\r\n", 0444);
        break;
      case kLockedHere:
        write_file(kTemp, "left\r\n");
        // A lock taken directly, without the platform's file table, so the sweep has to honour the
        // lock itself and cannot rely on knowing its own slots.
        locker = open(host(kTemp).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(locker, LOCK_EX | LOCK_NB), 0);
        break;
      case kCreatedHere:
        ASSERT_EQ(create(kTemp, "KR_COLOR.DAT", &file), kOpened);
        break;
      case kDirectory:
        make_dir(kTemp);
        break;
      case kLink:
        make_link("KEEP.DAT", kTemp);
        break;
      case kDangling:
        make_link("nowhere", kTemp);
        break;
      case kFifo:
        make_fifo(kTemp);
        break;
      case kNone:
        break;
    }
    const std::vector<std::string> before = listing();
    platform::remove_stale_temp_files(dos("").c_str());
    std::vector<std::string> after = before;
    // erase() needs a valid iterator, so `removed` may be true only in rows that put a file named
    // kTemp in the directory.
    if (row.removed) after.erase(std::find(after.begin(), after.end(), kTemp));
    EXPECT_EQ(listing(), after);
    EXPECT_EQ(read_file("KEEP.DAT"), "kept\r\n");
    // The survivors must still be locked too: a sweep that left the file but lost its holder's
    // lock would expose it to the next sweep. The descriptors are therefore closed only after this
    // check.
    if (row.kind == kLockedHere || row.kind == kCreatedHere) {
      EXPECT_TRUE(held(kTemp));
    }
    if (locker >= 0) close(locker);
    if (file >= 0) {
      EXPECT_TRUE(platform::close_file(file));
    }
  }
}

TEST_F(NewFiles, TheFileOfAKilledWriterIsDebris) {
  // The child sends one byte through this pipe once its file exists and is locked, so the parent
  // does not sweep too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    int file = -1;
    // The child leaves only by _exit or by the kill, so it does not return into the test
    // framework. Codes 2 and 3 tell a failed create from a failed write to the pipe.
    if (create(kTemp, "KR_COLOR.DAT", &file) != kOpened) _exit(2);
    platform::write_text(file, "half a color set\n");
    platform::flush_file(file);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    // pause() returns after a handled signal, so the loop keeps the writer, and with it the lock,
    // alive until SIGKILL.
    for (;;) pause();
  }
  // With the parent's copy of the write end closed, a child that dies early makes the read below
  // return 0 and fail the test instead of blocking it for good.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  // While the writer lives its file stays.
  platform::remove_stale_temp_files(dos("").c_str());
  EXPECT_TRUE(exists(kTemp));
  kill(writer, SIGKILL);
  // wait_for gives 256 plus the signal number for a killed child, so this is 256 + 9 = 265.
  // Waiting also comes before the second sweep for a reason: once the child is reaped its
  // descriptors are closed and the kernel has dropped the lock.
  EXPECT_EQ(wait_for(writer), 256 + SIGKILL);
  platform::remove_stale_temp_files(dos("").c_str());
  EXPECT_FALSE(exists(kTemp));
}

// ---- install_file ----------------------------------------------------------

TEST_F(NewFiles, ReplaceKeepsWhatTheUserSetUp) {
  // The final bits are those of the file replaced, even where the umask narrows the temporary
  // file: 0664 under 077 would be 0600, and 0644 under 0222 would be 0444, yet the results must be
  // 0664 and 0644. Only the row without an old file shows the default, 0666 less 022.
  const struct {
    const char* what;
    const char* existing;  // the file KR_COLOR.DAT is (or leads to), or nullptr
    const char* link;      // a link KR_COLOR.DAT leading to `existing`, or nullptr
    int mode;              // of `existing`
    mode_t mask;           // umask of the run
    const char* result;    // the name that then holds the new text
    int result_mode;
  } rows[] = {
      {"a 0600 file stays 0600", "KR_COLOR.DAT", nullptr, 0600, 022, "KR_COLOR.DAT", 0600},
      {"a 0640 file stays 0640", "KR_COLOR.DAT", nullptr, 0640, 022, "KR_COLOR.DAT", 0640},
      {"a 0666 file stays 0666", "KR_COLOR.DAT", nullptr, 0666, 022, "KR_COLOR.DAT", 0666},
      {"a closer umask does not narrow it", "KR_COLOR.DAT", nullptr, 0664, 077, "KR_COLOR.DAT",
       0664},
      {"under umask 0222 the file stays writable", "KR_COLOR.DAT", nullptr, 0644, 0222,
       "KR_COLOR.DAT", 0644},
      {"another spelling keeps its name", "kr_color.dat", nullptr, 0600, 022, "kr_color.dat", 0600},
      {"where there was none: the default", nullptr, nullptr, 0, 022, "KR_COLOR.DAT", 0644},
      {"a link: the file it leads to is replaced", "kairo.dat", "kairo.dat", 0600, 022, "kairo.dat",
       0600},
      {"a link into another directory", "Real/colors.dat", "Real/colors.dat", 0640, 022,
       "Real/colors.dat", 0640},
      {"a link with a path of its own", "Real/colors.dat", "Link/../Real/colors.dat", 0600, 022,
       "Real/colors.dat", 0600},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    make_dir("Real");
    // Needed by the row whose link text is "Link/../Real/colors.dat": the system can resolve that
    // path only if Link exists.
    make_dir("Link");
    if (row.existing != nullptr) {
      write_file(row.existing, "old\r\n", static_cast<mode_t>(row.mode));
    }
    if (row.link != nullptr) make_link(row.link, "KR_COLOR.DAT");
    int file = -1;
    {
      // The mask holds over both the create and the install, as it would for a whole run of the
      // program.
      Umask mask(row.mask);
      file = temp_with_new_text("KR_COLOR.DAT");
      EXPECT_EQ(install(file, "KR_COLOR.DAT", true), kInstalled);
    }
    EXPECT_FALSE(exists(kTemp));
    EXPECT_EQ(read_file(row.result), "new\r\n");
    EXPECT_EQ(mode_of(row.result), row.result_mode);
    EXPECT_EQ(is_link("KR_COLOR.DAT"), row.link != nullptr);
    if (row.link != nullptr) {
      // readlink() does not end its text with a zero byte, so the buffer starts zeroed and its
      // last byte is kept out of reach.
      char text[256] = {};
      ASSERT_GT(readlink(host("KR_COLOR.DAT").c_str(), text, sizeof text - 1), 0);
      EXPECT_STREQ(text, row.link);
    }
    // The installed file must itself be open to a further replacement, so a save can be repeated.
    EXPECT_TRUE(platform::can_replace(dos("KR_COLOR.DAT").c_str()));
    EXPECT_TRUE(slots_free());
  }
}

TEST_F(NewFiles, ALinkToAnotherFileSystemIsReplacedAtItsTarget) {
  // A rename cannot cross file systems: the new text must still reach the
  // file the link leads to, and nothing may be left on either side.
  char other[] = "/dev/shm/kr_other_fs_XXXXXX";
  // mkdtemp writes the chosen name over the X's, so `other` is the real directory from here on.
  if (mkdtemp(other) == nullptr) GTEST_SKIP() << "no /dev/shm to link into";
  const std::string target = std::string(other) + "/colors.dat";
  struct stat here, there;
  ASSERT_EQ(stat(dir_.c_str(), &here), 0);
  ASSERT_EQ(stat(other, &there), 0);
  // Equal device numbers mean that a plain rename would work, and the case this test is about
  // would not arise.
  if (here.st_dev == there.st_dev) {
    rmdir(other);
    GTEST_SKIP() << "/dev/shm is on the test directory's file system";
  }
  {
    FILE* old = fopen(target.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    fputs("old\r\n", old);
    fclose(old);
    // The mode is set by chmod after the file is made, so the umask cannot alter the 0640 expected
    // at the end.
    chmod(target.c_str(), 0640);
  }
  make_link(target, "KR_COLOR.DAT");
  const int file = temp_with_new_text("KR_COLOR.DAT");
  EXPECT_EQ(install(file, "KR_COLOR.DAT", true), kInstalled);
  EXPECT_TRUE(is_link("KR_COLOR.DAT"));
  EXPECT_EQ(read_file("KR_COLOR.DAT"), "new\r\n");
  struct stat result;
  ASSERT_EQ(stat(target.c_str(), &result), 0);
  // st_mode also carries the file type; the mask 07777 leaves just the permission bits.
  EXPECT_EQ(result.st_mode & 07777, 0640u);
  EXPECT_FALSE(exists(kTemp));
  DIR* dir = opendir(other);
  ASSERT_NE(dir, nullptr);
  // Names that begin with a dot are not counted, which drops "." and "..". The one entry expected
  // is colors.dat.
  int entries = 0;
  while (const dirent* entry = readdir(dir)) entries += entry->d_name[0] != '.';
  closedir(dir);
  EXPECT_EQ(entries, 1) << "a temporary file was left beside the target";
  // This directory lies outside the test's own, so it is removed here, and rmdir works only once
  // it is empty.
  unlink(target.c_str());
  rmdir(other);
  EXPECT_TRUE(slots_free());
}

TEST_F(NewFiles, ReplaceKeepsOwnerAndGroup) {
  if (!running_as_root()) GTEST_SKIP() << "setting another owner needs root";
  // The new text arrives in a different file made by root, so owner and group have to be carried
  // over from the old one. In the link row they come from the target, which is not the link's
  // owner.
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    bool through_link;
  } rows[] = {
      {"another user's file", kNobody, kNoGroup, false},
      {"this user's file of another group", 0, 100, false},
      {"another user's file behind this user's link", kNobody, kNoGroup, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    const char* target = row.through_link ? "kairo.dat" : "KR_COLOR.DAT";
    write_file(target, "old\r\n", 0640);
    ASSERT_EQ(chown(host(target).c_str(), row.owner, row.group), 0);
    if (row.through_link) make_link(target, "KR_COLOR.DAT");
    const int file = temp_with_new_text("KR_COLOR.DAT");
    EXPECT_EQ(install(file, "KR_COLOR.DAT", true), kInstalled);
    EXPECT_EQ(read_file(target), "new\r\n");
    EXPECT_EQ(owner_of(target), row.owner);
    EXPECT_EQ(group_of(target), row.group);
    EXPECT_EQ(mode_of(target), 0640);
    EXPECT_EQ(is_link("KR_COLOR.DAT"), row.through_link);
  }
}

TEST_F(NewFiles, ReplaceRefusals) {
  enum Kind { kReadOnly, kDirectory, kDangling, kLinkToReadOnly, kFifo };
  const struct {
    // These rows also run as root, whom the kernel lets write to a 0444 file, so the refusal has
    // to go by the permission bits and not by whether an open succeeds.
    const char* what;
    Kind kind;
  } rows[] = {
      {"a read-only file stays, as on DOS", kReadOnly},
      {"a directory", kDirectory},
      {"a dangling link", kDangling},
      {"a link to a read-only file", kLinkToReadOnly},
      {"a FIFO", kFifo},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    switch (row.kind) {
      case kReadOnly:
        write_file("KR_COLOR.DAT", "old\r\n", 0444);
        break;
      case kDirectory:
        make_dir("KR_COLOR.DAT");
        break;
      case kDangling:
        make_link("nowhere", "KR_COLOR.DAT");
        break;
      case kLinkToReadOnly:
        write_file("kairo.dat", "old\r\n", 0444);
        make_link("kairo.dat", "KR_COLOR.DAT");
        break;
      case kFifo:
        make_fifo("KR_COLOR.DAT");
        break;
    }
    const std::vector<std::string> before = listing();
    const int file = temp_with_new_text("KR_COLOR.DAT");
    EXPECT_EQ(install(file, "KR_COLOR.DAT", true), kNotInstalled);
    // The temporary file is left, whole, for the caller to remove.
    EXPECT_EQ(read_file(kTemp), "new\r\n");
    // The expected listing is the old one plus the temporary file. It is sorted because listing()
    // is compared element by element.
    std::vector<std::string> after = before;
    after.push_back(kTemp);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(listing(), after);
    if (row.kind == kReadOnly) {
      EXPECT_EQ(read_file("KR_COLOR.DAT"), "old\r\n");
    }
    if (row.kind == kLinkToReadOnly) {
      EXPECT_EQ(read_file("kairo.dat"), "old\r\n");
    }
    EXPECT_FALSE(exists("nowhere"));
    // The slot is given up even when the install fails. The caller has the temporary file to
    // remove, but no slot left to close.
    EXPECT_TRUE(slots_free());
  }
}

TEST_F(NewFiles, InstallWithoutReplacing) {
  enum Kind { kFree, kFile, kOtherCase, kDirectory, kFifo, kDangling, kLink };
  // Anything that holds the name, whatever its type or case, gives kTaken, which is kept apart
  // from the kNotInstalled of other failures. A plain rename() would not do here, since it
  // silently replaces an existing file.
  const struct {
    const char* what;
    Kind kind;
    platform::InstallStatus status;
  } rows[] = {
      {"a free name", kFree, kInstalled},
      {"a file's name", kFile, kTaken},
      {"a file's name in other case", kOtherCase, kTaken},
      {"a directory's name", kDirectory, kTaken},
      {"a FIFO's name", kFifo, kTaken},
      {"a dangling link's name", kDangling, kTaken},
      {"a link's name", kLink, kTaken},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    write_file("OTHER.COL", "other\r\n");
    switch (row.kind) {
      case kFree:
        break;
      case kFile:
        write_file("GD0314_0.DAT", "old\r\n");
        break;
      case kOtherCase:
        write_file("gd0314_0.dat", "old\r\n");
        break;
      case kDirectory:
        make_dir("GD0314_0.DAT");
        break;
      case kFifo:
        make_fifo("GD0314_0.DAT");
        break;
      case kDangling:
        make_link("nowhere", "GD0314_0.DAT");
        break;
      case kLink:
        make_link("OTHER.COL", "GD0314_0.DAT");
        break;
    }
    const std::vector<std::string> before = listing();
    const int file = temp_with_new_text("GD0314_0.DAT");
    EXPECT_EQ(install(file, "GD0314_0.DAT", false), row.status);
    EXPECT_EQ(read_file("OTHER.COL"), "other\r\n");
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_TRUE(slots_free());
    if (row.status == kInstalled) {
      EXPECT_EQ(read_file("GD0314_0.DAT"), "new\r\n");
      EXPECT_FALSE(exists(kTemp));
      // The temporary file has become the installed one, so the checks for leftovers below do not
      // apply.
      continue;
    }
    EXPECT_EQ(read_file(kTemp), "new\r\n");
    std::vector<std::string> after = before;
    after.push_back(kTemp);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(listing(), after);
    if (row.kind == kFile) {
      EXPECT_EQ(read_file("GD0314_0.DAT"), "old\r\n");
    }
    if (row.kind == kOtherCase) {
      EXPECT_EQ(read_file("gd0314_0.dat"), "old\r\n");
    }
  }
}

TEST_F(NewFiles, AFailedWriteInstallsNothing) {
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replacing" : "a new name");
    TearDown();
    SetUp();
    if (replace) write_file("KR_COLOR.DAT", "old\r\n");
    int file = -1;
    ASSERT_EQ(create(kTemp, "KR_COLOR.DAT", &file), kOpened);
    // Stays in the write buffer until the install writes it out.
    EXPECT_TRUE(platform::write_text(file, std::string(300, 'a').c_str()));
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // The 300 bytes in the buffer exceed this limit of 100, so writing them out during the install
    // must fail partway. Only the soft limit is lowered, which lets the process raise it again
    // afterwards.
    small.rlim_cur = 100;
    // SIGXFSZ ends the process by default. Ignored, it lets the write fail with an error that the
    // install can report.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const platform::InstallStatus status = install(file, "KR_COLOR.DAT", replace);
    // The limit counts for every file this process writes, including test output sent to a file,
    // so it is lifted before the first check that could print.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(status, kNotInstalled);
    EXPECT_TRUE(exists(kTemp));
    if (replace) {
      EXPECT_EQ(read_file("KR_COLOR.DAT"), "old\r\n");
    } else {
      EXPECT_FALSE(exists("KR_COLOR.DAT"));
    }
    EXPECT_TRUE(slots_free());
  }
}

// ---- can_replace and links -------------------------------------------------

TEST_F(NewFiles, CanReplaceTable) {
  write_file("RW.DAT", "");
  write_file("lower.dat", "");
  write_file("RO.DAT", "", 0444);
  write_file("OWNER_RO.DAT", "", 0400);
  // Mode 0424 has a write bit for the group only (0424 & 0222 = 0020) and still counts as
  // replaceable, while 0400 and 0444 have none and do not. Any write bit is enough; it need not be
  // the owner's.
  write_file("GROUP_W.DAT", "", 0424);
  make_dir("folder");
  make_fifo("PIPE.DAT");
  make_link("nowhere", "DANGLING.DAT");
  make_link("RW.DAT", "LINK.DAT");
  make_link("RO.DAT", "ROLINK.DAT");
  make_link("folder", "DIRLINK.DAT");
  // A free name is replaceable, even in a directory that does not exist: true means that nothing
  // stands in the way, not that an install would succeed. Links are judged by what they lead to.
  const struct {
    const char* name;
    bool replaceable;
  } rows[] = {
      {"NONE.DAT", true},    {"RW.DAT", true},      {"LOWER.DAT", true},
      {"GROUP_W.DAT", true}, {"RO.DAT", false},     {"OWNER_RO.DAT", false},
      {"FOLDER", false},     {"PIPE.DAT", false},   {"DANGLING.DAT", false},
      {"LINK.DAT", true},    {"ROLINK.DAT", false}, {"DIRLINK.DAT", false},
      {"NODIR/X.DAT", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::can_replace(dos(row.name).c_str()), row.replaceable) << row.name;
  }
}

// A link in the color directory is followed only when it belongs to the
// user running the program or its owner also owns the file it leads to:
// the directory's owner is no exception, she is who would plant it.
TEST_F(NewFiles, LinksOfOtherUsersLeadNowhere) {
  if (!running_as_root()) GTEST_SKIP() << "giving a link another owner needs root";
  // The run is root's, so a link is followed when link_owner is 0 or equals file_owner. In the
  // third row the link is kNobody's and the file is root's, so it is refused although kNobody owns
  // the directory.
  const struct {
    const char* what;
    uid_t link_owner;
    uid_t directory_owner;
    uid_t file_owner;
    bool followed;
  } rows[] = {
      {"this user's link", 0, 0, 0, true},
      {"another user's link", kNobody, 0, 0, false},
      {"the directory owner's link to this user's file", kNobody, kNobody, 0, false},
      {"another user's link to her own file", kNobody, kNobody, kNobody, true},
      {"another user's link to her own file, in this user's directory", kNobody, 0, kNobody,
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    write_file("secret.dat", "secret\r\n", 0600);
    ASSERT_EQ(chown(host("secret.dat").c_str(), row.file_owner, 0), 0);
    make_dir("Color");
    ASSERT_EQ(chown(host("Color").c_str(), row.directory_owner, 0), 0);
    // The link text is relative to Color, where the link lives, so "../secret.dat" reaches the
    // file in the test directory. Each of the three ways in, replace, read and append, gets a link
    // of its own.
    make_link("../secret.dat", "Color/KR_COLOR.DAT");
    make_link("../secret.dat", "Color/LINKED.COL");
    make_link("../secret.dat", "Color/GD0314_0.DAT");
    for (const char* link : {"Color/KR_COLOR.DAT", "Color/LINKED.COL", "Color/GD0314_0.DAT"}) {
      // lchown changes the link itself. chown would follow it and change the owner of secret.dat,
      // which the row has already set.
      ASSERT_EQ(lchown(host(link).c_str(), row.link_owner, 0), 0);
    }
    EXPECT_EQ(platform::can_replace(dos("Color/KR_COLOR.DAT").c_str()), row.followed);
    int file = -1;
    const platform::OpenStatus read =
        platform::open_file(dos("Color/LINKED.COL").c_str(), platform::kReadText, &file);
    EXPECT_EQ(read, row.followed ? kOpened : platform::kRefused);
    if (read == kOpened) platform::close_file(file);
    const platform::OpenStatus append =
        platform::open_file(dos("Color/GD0314_0.DAT").c_str(), platform::kAppendText, &file);
    EXPECT_EQ(append, row.followed ? kOpened : platform::kRefused);
    if (append == kOpened) platform::close_file(file);
    // The install is tried only where it must be refused; where the link is followed it would
    // rightly overwrite secret.dat and break the last check.
    if (!row.followed) {
      // With this mask the two outcomes differ: 0644 is the default for no model, while bits taken
      // through the link would give the 0600 of secret.dat.
      Umask mask(022);
      const int temp = temp_with_new_text("Color/KR_COLOR.DAT", "Color/~~~~~~00.$$$");
      EXPECT_EQ(install(temp, "Color/KR_COLOR.DAT", true, "Color/~~~~~~00.$$$"), kNotInstalled);
      EXPECT_TRUE(is_link("Color/KR_COLOR.DAT"));
      // Nothing of the file behind the link leaks into the new file's bits.
      EXPECT_EQ(mode_of("Color/~~~~~~00.$$$"), 0644);
    }
    EXPECT_EQ(read_file("secret.dat"), "secret\r\n");
  }
}

}  // namespace
