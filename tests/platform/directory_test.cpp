// Directory search on the POSIX backend: which entries are listed, in what
// order, with what sizes.
#include <alloca.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

using Listing = std::vector<std::pair<std::string, int32_t>>;

class Search : public TempDirTest {
 protected:
  // Every file a search of the directory `sub` reports, with its size;
  // the search must end in kNoMatch.
  Listing search(const std::string& sub, const std::string& pattern) {
    return search_in(&directory(sub), pattern);
  }
  Listing search(const std::string& pattern) { return search("", pattern); }

  static Listing search_in(platform::Directory* directory, const std::string& pattern) {
    Listing found;
    platform::FindRecord record = {};
    platform::SearchStatus status;
    while ((status = platform::find_file(directory, pattern.c_str(), &record)) ==
               platform::kFound &&
           found.size() < 1000) {
      found.emplace_back(record.name, record.size);
    }
    EXPECT_EQ(status, platform::kNoMatch) << pattern;
    return found;
  }
};

using platform::kFound;
using platform::kNoMatch;
using platform::kUnreadable;

TEST_F(Search, ListsMatchingRegularFilesByUppercasedName) {
  make_dir("Colors");
  write_file("Colors/b.col", "bb");
  write_file("Colors/A.COL", "a");
  write_file("Colors/C.col", "cccc");
  write_file("Colors/_.COL", "");             // '_' sorts after the letters
  write_file("Colors/2.COL", "22222");        // digits before them
  write_file("Colors/RO.COL", "ro", 0444);    // read-only files are listed
  write_file("Colors/TOOLONGNAME.COL", "x");  // not an 8.3 name
  write_file("Colors/TWO.DOTS.COL", "x");     // nor this
  write_file("Colors/SP ACE.COL", "x");       // nor this
  write_file("Colors/A.COLR", "x");           // four-character extension
  write_file("Colors/KR_COLOR.DAT", "x");     // another extension
  make_dir("Colors/SUB.COL");                 // a directory
  write_file("Colors/target.txt", "linked");
  ASSERT_EQ(symlink("target.txt", host("Colors/LINK.COL").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", host("Colors/DANGLE.COL").c_str()), 0);
  ASSERT_EQ(symlink("SUB.COL", host("Colors/DIRLINK.COL").c_str()), 0);
  ASSERT_EQ(mkfifo(host("Colors/FIFO.COL").c_str(), 0644), 0);

  const Listing expected = {{"2.COL", 5},    {"A.COL", 1},  {"b.col", 2}, {"C.col", 4},
                            {"LINK.COL", 6}, {"RO.COL", 2}, {"_.COL", 0}};
  EXPECT_EQ(search("Colors", "*.COL"), expected);
  // Pattern and directory in other letter case find the same.
  EXPECT_EQ(search("COLORS", "*.col"), expected);
}

TEST_F(Search, PendingCollectionPatterns) {
  for (const char* name : {"GD0314_1.DAT", "GD0314_.DAT", "gd0314_2.dat", "GD314_3.DAT",
                           "GD0314_3.COL", "GD0314_12.DAT", "GD0315_1.DAT", "GD0314_4"}) {
    write_file(name, "x");
  }
  EXPECT_EQ(
      search("GD????_?.DAT"),
      (Listing{{"GD0314_.DAT", 1}, {"GD0314_1.DAT", 1}, {"gd0314_2.dat", 1}, {"GD0315_1.DAT", 1}}));
  EXPECT_EQ(search("GD0314_*.*"), (Listing{{"GD0314_.DAT", 1},
                                                {"GD0314_1.DAT", 1},
                                                {"gd0314_2.dat", 1},
                                                {"GD0314_3.COL", 1},
                                                {"GD0314_4", 1}}));
}

TEST_F(Search, NothingFound) {
  write_file("A.DAT", "x");
  EXPECT_EQ(search("*.COL"), Listing{});
  EXPECT_EQ(search("NODIR", "*.*"), Listing{});
  EXPECT_EQ(search("A.DAT", "*.*"), Listing{});
  // An empty name pattern matches no name.
  EXPECT_EQ(search(""), Listing{});
}

TEST_F(Search, RelativePatternsSearchTheCurrentDirectory) {
  make_dir("Sub");
  write_file("Sub/KR_COLOR.DAT", "abc");
  write_file("HERE.COL", "x");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  platform::Directory current, sub;
  platform::open_directory("", &current);
  platform::open_directory("SUB\\", &sub);
  const Listing here = search_in(&current, "*.COL");
  const Listing below = search_in(&sub, "KR_COLOR.DAT");
  ASSERT_EQ(chdir(old), 0);
  close(current.handle);
  close(sub.handle);
  EXPECT_EQ(here, (Listing{{"HERE.COL", 1}}));
  EXPECT_EQ(below, (Listing{{"KR_COLOR.DAT", 3}}));
}

TEST_F(Search, SizesUpToTheLargestSignedCount) {
  const off_t largest = 0x7FFFFFFF;
  for (const auto& row :
       {std::make_pair("FITS.COL", largest), std::make_pair("BIG.COL", largest + 1)}) {
    write_file(row.first, "");
    ASSERT_EQ(truncate(host(row.first).c_str(), row.second), 0);
  }
  EXPECT_EQ(search("*.COL"), (Listing{{"FITS.COL", 0x7FFFFFFF}}));
}

TEST_F(Search, TwoPatternsAreListedTogetherEachFileOnce) {
  write_file("GD0313_0.DAT", "a");   // the first pattern
  write_file("GD0314_1.COL", "bb");  // the second
  write_file("gd0314_0.dat", "c");   // both
  write_file("X.COL", "");           // neither
  using Marked = std::vector<std::pair<std::string, int>>;
  const auto both = platform::kMatchesPattern | platform::kMatchesAlso;
  for (const bool with_second : {false, true}) {
    SCOPED_TRACE(with_second);
    Marked found;
    platform::FindRecord record = {};
    while (platform::find_file(&directory(), "GD????_?.DAT", &record,
                               with_second ? "GD0314_*.*" : nullptr) == kFound) {
      found.emplace_back(record.name, record.matched);
    }
    EXPECT_EQ(found, with_second ? (Marked{{"GD0313_0.DAT", platform::kMatchesPattern},
                                           {"gd0314_0.dat", both},
                                           {"GD0314_1.COL", platform::kMatchesAlso}})
                                 : (Marked{{"GD0313_0.DAT", platform::kMatchesPattern},
                                           {"gd0314_0.dat", platform::kMatchesPattern}}));
  }
}

TEST_F(Search, ANewSearchEndsTheOldOne) {
  write_file("A.COL", "x");
  write_file("B.COL", "x");
  platform::FindRecord first = {};
  ASSERT_EQ(platform::find_file(&directory(), "*.COL", &first), kFound);
  platform::FindRecord second = {};
  ASSERT_EQ(platform::find_file(&directory(), "B.COL", &second), kFound);
  EXPECT_EQ(platform::find_file(&directory(), "*.COL", &first), kNoMatch);
  EXPECT_EQ(platform::find_file(&directory(), "B.COL", &second), kNoMatch);
}

TEST_F(Search, ASearchAgainSeesEveryChangeToTheDirectory) {
  write_file("A.COL", "x");
  write_file("C.COL", "xyz");
  const Listing before = {{"A.COL", 1}, {"C.COL", 3}};
  EXPECT_EQ(search("*.COL"), before);
  EXPECT_EQ(search("*.COL"), before);  // unchanged: the same listing
  write_file("B.COL", "xy");
  EXPECT_EQ(search("*.COL"), (Listing{{"A.COL", 1}, {"B.COL", 2}, {"C.COL", 3}}));
  ASSERT_EQ(rename(host("A.COL").c_str(), host("A.DAT").c_str()), 0);
  EXPECT_EQ(search("*.COL"), (Listing{{"B.COL", 2}, {"C.COL", 3}}));
  EXPECT_EQ(search("*.DAT"), (Listing{{"A.DAT", 1}}));
}

TEST_F(Search, NoMatchIsToldApartFromAnUnreadableDirectory) {
  make_dir("Colors");
  write_file("Colors/A.COL", "x");
  make_dir("Empty");
  const struct {
    const char* what;
    const char* directory;
    const char* pattern;
    platform::SearchStatus status;
  } rows[] = {
      {"a file matches", "Colors", "*.COL", kFound},
      {"nothing matches", "Colors", "*.DAT", kNoMatch},
      {"an empty directory", "Empty", "*.COL", kNoMatch},
      {"a missing directory", "NODIR", "*.COL", kNoMatch},
      {"a file in the directory's place", "Colors/A.COL", "*.COL", kNoMatch},
  };
  for (const auto& row : rows) {
    platform::FindRecord record = {};
    EXPECT_EQ(platform::find_file(&directory(row.directory), row.pattern, &record), row.status)
        << row.what;
  }
}

TEST_F(Search, ADirectoryThatCannotBeReadIsUnreadable) {
  make_dir("Locked");
  write_file("Locked/A.COL", "x");
  const struct {
    const char* what;
    mode_t mode;
  } rows[] = {
      {"no permission at all", 0},
      {"search but no read permission", 0311},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(chmod(host("Locked").c_str(), row.mode), 0);
    const std::string text = dos("LOCKED") + "\\";
    const int result = in_unprivileged_child([&text] {
      platform::Directory locked;
      platform::open_directory(text.c_str(), &locked);
      platform::FindRecord record = {};
      return static_cast<int>(platform::find_file(&locked, "*.COL", &record));
    });
    if (result < 0) GTEST_SKIP() << "this process cannot give up its file privilege";
    EXPECT_EQ(result, static_cast<int>(kUnreadable));
  }
  ASSERT_EQ(chmod(host("Locked").c_str(), 0755), 0);
  EXPECT_EQ(search("LOCKED", "*.COL"), (Listing{{"A.COL", 1}}));
}

// A directory of 50,000 names, made once for the tests that need one: hard
// links to a file of 1 byte and one of 2, made in shuffled order. Every
// tenth name is a collection file, some spelled in small letters.
class ManyFiles : public ::testing::Test {
 protected:
  static constexpr int kNames = 50000;

  static void SetUpTestSuite() {
    dir_ = make_temp_directory("kr_many");
    ASSERT_FALSE(dir_.empty());
    for (const char* file : {"ONE.BIN", "TWO.BIN"}) {
      FILE* made = fopen((dir_ + "/" + file).c_str(), "wb");
      ASSERT_NE(made, nullptr);
      fputs(file[0] == 'O' ? "1" : "22", made);
      fclose(made);
    }
    std::vector<int> order(kNames);
    for (int i = 0; i < kNames; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(50000));
    const int directory = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    for (const int i : order) {
      ASSERT_EQ(linkat(directory, i % 3 == 0 ? "ONE.BIN" : "TWO.BIN", directory,
                       name_of(i).c_str(), 0),
                0);
    }
    close(directory);
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void SetUp() override {
    text_ = dir_ + "/";
    std::replace(text_.begin(), text_.end(), '/', '\\');
    platform::open_directory(text_.c_str(), &directory_);
  }
  void TearDown() override { close(directory_.handle); }

  static std::string name_of(int i) {
    char name[16];
    snprintf(name, sizeof name, i % 7 == 0 ? "f%05d.%s" : "F%05d.%s", i,
             i % 10 == 0 ? (i % 7 == 0 ? "col" : "COL") : "DAT");
    return name;
  }

  // The names of one extension in the order of their uppercased names
  // (here, of their numbers), with their sizes.
  static Listing expected(bool collections) {
    Listing names;
    for (int i = 0; i < kNames; ++i) {
      if ((i % 10 == 0) == collections) names.emplace_back(name_of(i), i % 3 == 0 ? 1 : 2);
    }
    return names;
  }

  // Every file a search reports; it must end in kNoMatch.
  Listing search(const char* wildcard) {
    Listing found;
    platform::FindRecord record = {};
    platform::SearchStatus status;
    while ((status = platform::find_file(&directory_, wildcard, &record)) == kFound &&
           found.size() <= kNames) {
      found.emplace_back(record.name, record.size);
    }
    EXPECT_EQ(status, kNoMatch) << wildcard;
    return found;
  }

  static std::string dir_;
  std::string text_;
  platform::Directory directory_;
};

std::string ManyFiles::dir_;

TEST_F(ManyFiles, EveryMatchIsListedInOrder) {
  EXPECT_EQ(search("*.COL"), expected(true));
  EXPECT_EQ(search("F*.DAT"), expected(false));
}

#if !defined(__SANITIZE_ADDRESS__)
// Grows the stack by `bytes`, so that what comes later needs no more of it.
__attribute__((noinline)) void touch_stack(size_t bytes) {
  char* volatile room = static_cast<char*>(alloca(bytes));
  for (size_t i = 0; i < bytes; i += 4096) room[i] = 0;
}
#endif

TEST_F(ManyFiles, AListingWithoutMemoryIsUnreadable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the listing's entries must come from new mappings: the
    // address space is held to what is mapped now and a little more.
    touch_stack(256 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    malloc_trim(0);
    FILE* statm = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || fscanf(statm, "%lu", &pages) != 1) _exit(10);
    fclose(statm);
    struct rlimit old;
    if (getrlimit(RLIMIT_AS, &old) != 0) _exit(11);
    struct rlimit held = old;
    held.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 16 * 1024;
    if (setrlimit(RLIMIT_AS, &held) != 0) _exit(12);
    platform::FindRecord record = {};
    const platform::SearchStatus limited = platform::find_file(&directory_, "*.COL", &record);
    // With the memory back, the same search lists every match.
    if (setrlimit(RLIMIT_AS, &old) != 0) _exit(13);
    size_t found = 0;
    record = {};
    while (platform::find_file(&directory_, "*.COL", &record) == kFound) ++found;
    if (limited != kUnreadable) _exit(20 + limited);
    _exit(found == expected(true).size() ? 0 : 30);
  }
  // 0: unreadable without memory, then every match; 20 + a status: the
  // search without memory ended so; 30: the search afterwards missed
  // matches; 256 + a signal: the run was ended.
  EXPECT_EQ(wait_for(child), 0);
#endif
}

}  // namespace
