// The shared text layer over the POSIX backend: line reads, CR LF writes,
// appends, buffering, appends undone when they fail, and the file table.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

class Files : public TempDirTest {
 protected:
  int open_ok(const std::string& name, platform::OpenMode mode) {
    int file = -1;
    EXPECT_EQ(platform::open_file(directory(), name.c_str(), mode, &file), platform::kOpened)
        << name;
    return file;
  }
  // A new temporary file for writing, as the program makes one (no model
  // file: the host's default bits).
  int create_ok() {
    int file = -1;
    EXPECT_EQ(platform::create_temp_file(directory(), nullptr, &file), platform::kOpened);
    return file;
  }
};

struct ReadCase {
  const char* what;
  std::string bytes;
  platform::OpenMode mode;
  int limit;
  Lines lines;
};

const std::string k63(63, 'x');
const std::string k62(62, 'y');

std::vector<ReadCase> read_cases() {
  using platform::kReadBinary;
  using platform::kReadText;
  return {
      {"63 characters and LF, limit 64", k63 + "\n", kReadText, 64, {k63, "\n"}},
      {"63 characters and CR LF, limit 64", k63 + "\r\n", kReadText, 64, {k63, "\n"}},
      {"62 characters and CR LF fit in 64",
       k62 + "\r\n" + "z\r\n",
       kReadText,
       64,
       {k62 + "\n", "z\n"}},
      {"binary keeps the CR", k62 + "\r\n", kReadBinary, 64, {k62 + "\r", "\n"}},
      {"CR dropped anywhere", "a\rb\r\r\nc\r", kReadText, 64, {"ab\n", "c"}},
      {"CR kept in binary", "a\rb\r\r\nc\r", kReadBinary, 64, {"a\rb\r\r\n", "c\r"}},
      {"a line of CRs alone is no line", "\r\r\r", kReadText, 64, {}},
      {"Ctrl-Z ends text", "ab\r\n\032cd\r\n", kReadText, 64, {"ab\n"}},
      {"Ctrl-Z mid-line ends text", "ab\032cd\r\n", kReadText, 64, {"ab"}},
      {"Ctrl-Z first: empty text", "\032ab\r\n", kReadText, 64, {}},
      {"Ctrl-Z is a byte in binary", "ab\r\n\032cd\r\n", kReadBinary, 64, {"ab\r\n", "\032cd\r\n"}},
      {"last line without LF", "ab\r\ncd", kReadText, 64, {"ab\n", "cd"}},
      {"empty file", "", kReadText, 64, {}},
      {"empty lines", "\r\n\r\n", kReadText, 64, {"\n", "\n"}},
      {"limit 2 gives single bytes", "ab\n", kReadText, 2, {"a", "b", "\n"}},
      {"limit 128 pieces",
       std::string(300, 'k') + "\n",
       kReadBinary,
       128,
       {std::string(127, 'k'), std::string(127, 'k'), std::string(46, 'k') + "\n"}},
      {"CR LF across the read buffer's edge",
       std::string(511, 'e') + "\r\nf",
       kReadText,
       1024,
       {std::string(511, 'e') + "\n", "f"}},
      {"lines across the read buffer's edge",
       std::string(600, 'g') + "\nh\n",
       kReadText,
       1000,
       {std::string(600, 'g') + "\n", "h\n"}},
  };
}

TEST_F(Files, ReadLineTable) {
  for (const ReadCase& row : read_cases()) {
    SCOPED_TRACE(row.what);
    write_file("IN.TXT", row.bytes);
    int file = open_ok("IN.TXT", row.mode);
    EXPECT_EQ(read_all_lines(file, row.limit), row.lines);
    // The end stays the end, with an empty buffer each time.
    for (int again = 0; again < 2; ++again) {
      char buffer[8] = "QQQQQQQ";
      EXPECT_FALSE(platform::read_line(file, buffer, sizeof buffer));
      EXPECT_STREQ(buffer, "");
    }
    EXPECT_TRUE(platform::close_file(file));
  }
}

TEST_F(Files, EndOfFileStaysEvenWhenTheFileGrows) {
  write_file("IN.TXT", "a\n");
  int file = open_ok("IN.TXT", platform::kReadText);
  EXPECT_EQ(read_all_lines(file, 64), Lines{"a\n"});
  write_file("IN.TXT", "a\nmore\n");
  char buffer[64];
  EXPECT_FALSE(platform::read_line(file, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  platform::close_file(file);
}

TEST_F(Files, TinyLimitsNeverOverrun) {
  write_file("IN.TXT", "abc\n");
  int file = open_ok("IN.TXT", platform::kReadText);
  char buffer[4] = {'Q', 'Q', 'Q', 'Q'};
  EXPECT_FALSE(platform::read_line(file, buffer, 0));
  EXPECT_FALSE(platform::read_line(file, buffer, -5));
  EXPECT_EQ(buffer[0], 'Q');  // no room even for the terminator: untouched
  EXPECT_FALSE(platform::read_line(file, buffer, 1));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'Q');
  // Nothing was consumed by those calls.
  EXPECT_EQ(read_all_lines(file, 64), Lines{"abc\n"});
  platform::close_file(file);
}

TEST_F(Files, BadSlotsAndWrongDirections) {
  char buffer[8] = "QQQQQQQ";
  for (int bad : {-1, platform::kMaxOpenFiles, 0, 1}) {
    EXPECT_FALSE(platform::read_line(bad, buffer, sizeof buffer)) << bad;
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(platform::write_text(bad, "x")) << bad;
    EXPECT_FALSE(platform::close_file(bad)) << bad;
    EXPECT_EQ(platform::handle_of(bad), -1) << bad;
  }
  write_file("IN.TXT", "line\n");
  int reading = open_ok("IN.TXT", platform::kReadText);
  EXPECT_FALSE(platform::write_text(reading, "x"));
  EXPECT_EQ(platform::install_file(reading, "X.TXT", nullptr), platform::kNotInstalled);
  reading = open_ok("IN.TXT", platform::kReadText);
  int writing = create_ok();
  EXPECT_FALSE(platform::read_line(writing, buffer, sizeof buffer));
  EXPECT_TRUE(platform::close_file(writing));
  EXPECT_TRUE(platform::close_file(reading));
  EXPECT_FALSE(platform::close_file(reading));  // already closed
  EXPECT_EQ(read_file("IN.TXT"), "line\n");
}

TEST_F(Files, TwoSlotsAtMost) {
  write_file("A.TXT", "a");
  int first = open_ok("A.TXT", platform::kReadText);
  int second = open_ok("A.TXT", platform::kReadBinary);
  EXPECT_NE(first, second);
  int third = -7;
  EXPECT_EQ(platform::open_file(directory(), "A.TXT", platform::kReadText, &third),
            platform::kRefused);
  EXPECT_EQ(third, -7);
  // A refused create leaves no file behind.
  EXPECT_EQ(platform::create_temp_file(directory(), nullptr, &third), platform::kRefused);
  EXPECT_EQ(third, -7);
  EXPECT_FALSE(exists("~~~~~~00.$$$"));
  EXPECT_TRUE(platform::close_file(first));
  int again = open_ok("A.TXT", platform::kReadText);
  EXPECT_EQ(again, first);
  platform::close_all_files();
  EXPECT_FALSE(platform::close_file(again));
  EXPECT_FALSE(platform::close_file(second));
}

struct WriteCase {
  const char* what;
  std::vector<std::string> texts;
  std::string disk;
};

std::vector<WriteCase> write_cases() {
  std::string many_texts_disk;
  std::vector<std::string> many_texts;
  for (int i = 0; i < 300; ++i) {
    many_texts.push_back("line " + std::to_string(i) + "\n");
    many_texts_disk += "line " + std::to_string(i) + "\r\n";
  }
  return {
      {"LF becomes CR LF", {"ab\n", "\n", "c"}, "ab\r\n\r\nc"},
      {"nothing else changes", {"a\rb\x1a\t\x82\xa0\n"}, "a\rb\x1a\t\x82\xa0\r\n"},
      {"nothing written", {}, ""},
      {"empty texts", {"", ""}, ""},
      {"one text larger than the buffer",
       {std::string(1000, 'w') + "\n"},
       std::string(1000, 'w') + "\r\n"},
      {"CR LF at the buffer's edge",
       {std::string(511, 'v') + "\n\n"},
       std::string(511, 'v') + "\r\n\r\n"},
      {"many small texts", many_texts, many_texts_disk},
  };
}

TEST_F(Files, WriteTable) {
  for (const WriteCase& row : write_cases()) {
    SCOPED_TRACE(row.what);
    unlink(host("OUT.TXT").c_str());
    int file = create_ok();
    for (const std::string& text : row.texts) EXPECT_TRUE(platform::write_text(file, text.c_str()));
    EXPECT_EQ(platform::install_file(file, "OUT.TXT", nullptr), platform::kInstalled);
    EXPECT_EQ(read_file("OUT.TXT"), row.disk);
  }
}

TEST_F(Files, AppendLandsAfterTheLastByte) {
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } rows[] = {
      {"after a line end", "ab\r\n", "ab\r\ncd\r\n"},
      {"after a trailing Ctrl-Z", "ab\r\n\x1a", "ab\r\n\032cd\r\n"},
      {"onto an empty file", "", "cd\r\n"},
      {"after a last line without a line end", "ab", "abcd\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    write_file("OLD.DAT", row.before);
    int file = open_ok("OLD.DAT", platform::kAppendText);
    EXPECT_EQ(backend::size(platform::handle_of(file)), static_cast<int32_t>(row.before.size()));
    EXPECT_TRUE(platform::write_text(file, "cd\n"));
    EXPECT_TRUE(platform::close_file(file));
    EXPECT_EQ(read_file("OLD.DAT"), row.after);
  }
}

TEST_F(Files, AWholeRecordReachesDiskOnlyAtClose) {
  // The header, blank line and one record of a collection file: 255 bytes
  // on disk, which must go out in one piece.
  std::vector<std::string> record = {"<<Color Data for KRHUE>>\n", "\n",
                                     "GD03141259_00_00_00_00 \n"};
  for (int i = 0; i < 15; ++i) record.push_back(" 1, 2, 3\n");
  record.push_back(" 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,\n");
  record.push_back("\n");
  std::string disk;
  for (const std::string& line : record) disk += line.substr(0, line.size() - 1) + "\r\n";
  ASSERT_EQ(disk.size(), 255u);

  write_file("GD0314_1.DAT", "");
  int file = open_ok("GD0314_1.DAT", platform::kAppendText);
  for (const std::string& line : record) EXPECT_TRUE(platform::write_text(file, line.c_str()));
  EXPECT_EQ(read_file("GD0314_1.DAT"), "");
  EXPECT_EQ(backend::size(platform::handle_of(file)), 0);
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_EQ(read_file("GD0314_1.DAT"), disk);
}

TEST_F(Files, SizeCountsTheDisk) {
  write_file("OUT.TXT", "");
  int file = open_ok("OUT.TXT", platform::kAppendText);
  EXPECT_TRUE(platform::write_text(file, std::string(600, 'a').c_str()));
  // The first 512 bytes went out when the buffer filled.
  EXPECT_EQ(backend::size(platform::handle_of(file)), 512);
  EXPECT_TRUE(platform::close_file(file));
  EXPECT_EQ(read_file("OUT.TXT"), std::string(600, 'a'));
}

// Lets the file size limit make writes fail, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_;
  void (*old_handler_)(int);
};

TEST_F(Files, AFailedWriteSticks) {
  int file = create_ok();
  {
    FileSizeLimit limit(100);
    // 600 bytes do not fit the buffer, so the first 512 go out and fail.
    EXPECT_FALSE(platform::write_text(file, std::string(600, 'a').c_str()));
  }
  EXPECT_FALSE(platform::write_text(file, "b\n"));
  EXPECT_FALSE(platform::close_file(file));
}

TEST_F(Files, AFailedWriteAtCloseIsReported) {
  int file = create_ok();
  EXPECT_TRUE(platform::write_text(file, std::string(200, 'a').c_str()));
  FileSizeLimit limit(100);
  EXPECT_FALSE(platform::close_file(file));
  // The slot is free again all the same.
  write_file("OUT.TXT", "");
  int other = open_ok("OUT.TXT", platform::kReadBinary);
  EXPECT_EQ(other, file);
}

TEST_F(Files, AFailedAppendIsCutBackToTheOldSize) {
  const struct {
    const char* what;
    int written;  // bytes of text, written where the limit lets them
  } rows[] = {
      {"failing as the buffer fills", 600},
      {"failing at the close", 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    write_file("OLD.DAT", std::string(90, 'k'));
    int file = open_ok("OLD.DAT", platform::kAppendText);
    {
      FileSizeLimit limit(100);
      platform::write_text(file, std::string(static_cast<size_t>(row.written), 'a').c_str());
      EXPECT_FALSE(platform::close_file(file));
    }
    EXPECT_EQ(read_file("OLD.DAT"), std::string(90, 'k'));
  }
}

TEST_F(Files, ExitClosesAndWritesOutOpenFiles) {
  write_file("OLD.DAT", "x\r\n");
  EXPECT_EXIT(
      {
        int created = -1;
        int appended = -1;
        platform::create_temp_file(directory(), nullptr, &created);
        platform::open_file(directory(), "OLD.DAT", platform::kAppendText, &appended);
        platform::write_text(created, "new\n");
        platform::write_text(appended, "more\n");
        platform::exit_program(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read_file("~~~~~~00.$$$"), "new\r\n");
  EXPECT_EQ(read_file("OLD.DAT"), "x\r\nmore\r\n");
}

}  // namespace
