// Paths at and past the host's limit (PATH_MAX): a directory whose text
// just fits is reached, letter case ignored; one byte more, or a name past
// any path's length, is refused as the host itself refuses it, never cut
// short to some other name.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

using platform::kFound;
using platform::kOpened;
using platform::kReadText;
using platform::kRefused;
using platform::kUnreadable;

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class LongPaths : public TempDirTest {
 protected:
  void TearDown() override {
    remove_deep_directories();
    TempDirTest::TearDown();
  }

  // Makes directories inside the test directory whose host path with a
  // final '/' is `length` bytes, and in the deepest the file A.TXT;
  // returns that directory's host path. Components of up to 200 letters.
  std::string make_deep_directory(size_t length) {
    std::string path = dir_;
    while (path.size() + 1 < length) {
      size_t component = length - path.size() - 2;  // a '/' before, one after
      if (component > 200) component = 200;
      // Leaves no room too small for a component of one letter.
      if (length - (path.size() + 1 + component) == 2 && component > 1) --component;
      path += "/" + std::string(component, 'd');
      EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
      made_.push_back(path);
    }
    EXPECT_EQ(path.size() + 1, length);
    const int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(directory, 0);
    const int file = openat(directory, "A.TXT", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_EQ(write(file, "a\r\n", 3), 3);
    close(file);
    close(directory);
    return path;
  }

  // The host's own calls take no path as long as the deepest file's: it
  // is removed through its directory, the directories deepest first.
  void remove_deep_directories() {
    if (made_.empty()) return;
    const int directory = open(made_.back().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      unlinkat(directory, "A.TXT", 0);
      close(directory);
    }
    for (auto at = made_.rbegin(); at != made_.rend(); ++at) rmdir(at->c_str());
    made_.clear();
  }

  std::vector<std::string> made_;
};

TEST_F(LongPaths, DirectoriesUpToTheHostsLimit) {
  const struct {
    const char* what;
    size_t length;  // of the directory's text with its final separator
    platform::OpenStatus open;
    platform::SearchStatus search;
  } rows[] = {
      {"the text just fits", PATH_MAX - 1, kOpened, kFound},
      {"one byte more", PATH_MAX, kRefused, kUnreadable},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    const std::string deep = make_deep_directory(row.length);
    // As spelled, and with the deepest directory in capitals.
    std::string upper = deep;
    for (size_t i = upper.rfind('/') + 1; i < upper.size(); ++i) upper[i] = 'D';
    for (const std::string& directory : {deep, upper}) {
      SCOPED_TRACE(directory == deep ? "as spelled" : "in other letter case");
      const std::string text = backslashed(directory + "/");
      platform::Directory opened;
      platform::open_directory(text.c_str(), &opened);
      int file = -1;
      EXPECT_EQ(platform::open_file(opened, "a.txt", kReadText, &file), row.open);
      if (row.open == kOpened) {
        const std::vector<std::string> lines = read_all_lines(file, 64);
        EXPECT_EQ(lines, std::vector<std::string>{"a\n"});
        platform::close_file(file);
      }
      platform::FindRecord record = {};
      const platform::SearchStatus search = platform::find_file(&opened, "*.TXT", &record);
      EXPECT_EQ(search, row.search);
      if (search == kFound) {
        EXPECT_STREQ(record.name, "A.TXT");
        EXPECT_EQ(record.size, 3);
      }
      if (opened.handle >= 0) close(opened.handle);
    }
  }
}

TEST_F(LongPaths, NamesPastTheLimitsAreRefused) {
  write_file("A.COL", "a");
  const struct {
    const char* what;
    std::string directory;  // in the test directory
    std::string name;
  } rows[] = {
      {"a name longer than the host's names", "", std::string(300, 'N') + ".COL"},
      {"a name longer than any path", "", std::string(PATH_MAX + 10, 'N')},
      {"a directory text longer than any path", std::string(PATH_MAX + 10, 'D'), "A.COL"},
  };
  const std::vector<std::string> before = listing();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    platform::Directory& in = directory(row.directory);
    const char* name = row.name.c_str();
    int file = -1;
    EXPECT_EQ(platform::open_file(in, name, kReadText, &file), kRefused);
    EXPECT_EQ(platform::open_file(in, name, platform::kAppendText, &file), kRefused);
    platform::Target target;
    EXPECT_FALSE(platform::can_replace(in, name, &target));
    EXPECT_FALSE(platform::rename_file(in, "A.COL", name));
    if (row.directory.empty()) {
      EXPECT_EQ(install_new(row.name, "x\n"), platform::kNotInstalled);
    } else {
      EXPECT_EQ(platform::create_temp_file(in, nullptr, &file), kRefused);
    }
    EXPECT_EQ(listing(), before);
  }
  platform::FindRecord record = {};
  EXPECT_EQ(platform::find_file(&directory(std::string(PATH_MAX + 10, 'D')), "*.COL", &record),
            kUnreadable);
}

TEST_F(LongPaths, ALongNamePatternStillSearches) {
  // A pattern's fields take its first characters; the rest is dropped.
  write_file("A.COL", "a");
  platform::FindRecord record = {};
  const std::string pattern = "*.COL" + std::string(PATH_MAX + 10, 'X');
  ASSERT_EQ(platform::find_file(&directory(), pattern.c_str(), &record), kFound);
  EXPECT_STREQ(record.name, "A.COL");
  EXPECT_EQ(platform::find_file(&directory(), pattern.c_str(), &record), platform::kNoMatch);
}

}  // namespace
