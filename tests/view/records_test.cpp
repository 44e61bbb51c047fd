// Collection files read record after record (begin_records and
// read_next_record): every record of a file, damaged ones included, with
// the lines that read_record finds for the same record; and the records the
// listing model gives for files whose records a draw does not all reach,
// each with the problem the structural reading finds for it; and the whole-file
// byte reads beneath both.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "colordata/collection.h"
#include "hosted/collection_structure.h"
#include "hosted/file_bytes.h"
#include "platform/hosted.h"
#include "platform/platform.h"
#include "view/model.h"

namespace {

const std::string kHeader = "<<Color Data for KRHUE>>\r\n\r\n";

std::string palette_line(int seed) {
  char line[16];
  std::snprintf(line, sizeof line, "%2d,%2d,%2d\r\n", seed % 16, (seed * 3) % 16, (seed * 5) % 16);
  return line;
}

std::string attribute_line(int seed) {
  std::string line;
  for (int i = 0; i < 16; ++i) line += " " + std::to_string((seed + i) % 8) + ",";
  return line + "\r\n";
}

// A line as a text-mode read returns it: the CR of its line end dropped.
std::string as_read(const std::string& line) {
  std::string text = line;
  const size_t cr = text.find('\r');
  if (cr != std::string::npos) text.erase(cr, 1);
  return text;
}

// A record of `palette_lines` lines, with its separator.
std::string record(const std::string& name, int seed, int palette_lines) {
  std::string text = name + "\r\n";
  for (int i = 0; i < palette_lines; ++i) text += palette_line(seed + i);
  return text + attribute_line(seed) + "\r\n";
}

// The collection files and sets a walk of the model hands on.
class Listing : public view::Visitor {
 public:
  void color_file(const view::FileInfo&, const view::ColorSet&) override {}
  void begin_collection(const view::FileInfo& file) override { files.push_back(file); }
  void record(const view::FileInfo&, const view::ColorSet& set) override { sets.push_back(set); }
  void end_collection(const view::FileInfo&) override {}

  std::vector<view::FileInfo> files;
  std::vector<view::ColorSet> sets;
};

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kr_view_records_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    for (const std::string& path : written_) unlink(path.c_str());
    rmdir(directory_.c_str());
  }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = directory_ + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    written_.push_back(path);
    return path;
  }

  // Opens the file at the host path `path` through the platform, as the
  // programs open their files: its directory, then its name there.
  static int open_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string text = path.substr(0, slash + 1);
    platform::Directory directory;
    platform::open_directory(text.c_str(), &directory);
    int file = -1;
    EXPECT_EQ(platform::open_file(directory, path.c_str() + slash + 1, platform::kReadText, &file),
              platform::kOpened);
    close(directory.handle);
    return file;
  }

  // Every record the sequence yields for `count` records, and whether each
  // was whole.
  static std::vector<std::pair<ColorRecord, bool>> read_all(const std::string& path,
                                                            int32_t count) {
    std::vector<std::pair<ColorRecord, bool>> records;
    const int file = open_path(path);
    char first_line[kLineSize];
    platform::read_line(file, first_line, kLineSize);
    RecordReader sequence;
    begin_records(&sequence, file, first_line);
    for (int32_t i = 0; i < count; ++i) {
      ColorRecord one;
      const bool whole = read_next_record(&sequence, &one);
      records.emplace_back(one, whole);
    }
    platform::close_file(file);
    return records;
  }

  // What read_record finds for record `index`.
  static bool read_by_index(const std::string& path, int32_t index, ColorRecord* record) {
    const int file = open_path(path);
    char first_line[kLineSize];
    platform::read_line(file, first_line, kLineSize);
    const bool whole = read_record(file, first_line, index, record);
    platform::close_file(file);
    return whole;
  }

  // What the listing model gives for the collection file at `path`.
  static Listing list(const std::string& path) {
    Listing listing;
    std::vector<view::Failure> failures;
    view::walk({view::Source{path, false}}, view::Part::kCollections, &listing, &failures);
    EXPECT_TRUE(failures.empty()) << failures[0].path << ": " << failures[0].reason;
    return listing;
  }

  static void expect_same_lines(const ColorRecord& a, const ColorRecord& b) {
    EXPECT_STREQ(a.data_name, b.data_name);
    ASSERT_EQ(a.palette_count, b.palette_count);
    for (int i = 0; i < a.palette_count; ++i) EXPECT_STREQ(a.palette[i], b.palette[i]) << i;
    EXPECT_STREQ(a.attribute, b.attribute);
  }

  std::string directory_;
  std::vector<std::string> written_;
};

TEST_F(Records, EachLayoutRecordByRecordAsReadRecordFindsThem) {
  const struct {
    const char* name;
    std::string bytes;
    Layout layout;
    int palette_lines;
    int first_seed;
  } files[] = {
      {"CURRENT.COL",
       kHeader + record("G_Color 01/01 01:01:01 ", 1, 15) +
           record("G_Color 02/02 02:02:02 ", 2, 15) + record("G_Color 03/03 03:03:03 ", 3, 15),
       Layout::kCurrent, 15, 1},
      {"OLD.COL", record("Old One 1990        ", 4, 14) + record("Old Two 1991        ", 5, 14),
       Layout::kHeaderless, 14, 4},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = write(f.name, f.bytes);
    const int32_t count = record_count(static_cast<int32_t>(f.bytes.size()), f.layout);
    ASSERT_EQ(count, f.layout == Layout::kCurrent ? 3 : 2);
    const auto records = read_all(path, count);
    for (int32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(records[i].second);
      EXPECT_EQ(records[i].first.palette_count, f.palette_lines);
      EXPECT_EQ(records[i].first.palette[0], as_read(palette_line(f.first_seed + i)));
      ColorRecord expected;
      ASSERT_TRUE(read_by_index(path, i, &expected));
      expect_same_lines(records[i].first, expected);
    }
  }
}

TEST_F(Records, ADamagedRecordDoesNotStopTheNextOne) {
  std::string damaged = record("Damaged               ", 2, 15);
  damaged.replace(damaged.find(palette_line(4)), palette_line(4).size(), " x,\r\n");
  const std::string path =
      write("DAMAGED.COL", kHeader + record("First                 ", 1, 15) + damaged +
                               record("After                 ", 3, 15));
  const auto records = read_all(path, 3);
  EXPECT_STREQ(records[1].first.palette[2], " x,\n");
  EXPECT_TRUE(records[1].second) << "a line in a wrong form is still a whole line";
  EXPECT_STREQ(records[2].first.data_name, "After                 \n");
  EXPECT_EQ(records[2].first.attribute, as_read(attribute_line(3)));
}

TEST_F(Records, LinesPastTheEndComeBackEmpty) {
  // The second record stops after two palette lines, the last without its
  // line end.
  std::string cut = record("Cut                   ", 2, 15);
  cut = cut.substr(0, cut.find(palette_line(4)) - 2);
  const std::string path =
      write("CUT.COL", kHeader + record("Whole                 ", 1, 15) + cut);
  const auto records = read_all(path, 3);
  EXPECT_TRUE(records[0].second);
  EXPECT_FALSE(records[1].second);
  EXPECT_EQ(records[1].first.palette[0], as_read(palette_line(2)));
  EXPECT_EQ(records[1].first.palette[1], palette_line(3).substr(0, 8)) << "no line end";
  EXPECT_STREQ(records[1].first.palette[2], "");
  EXPECT_STREQ(records[1].first.attribute, "");
  EXPECT_FALSE(records[2].second);
  EXPECT_STREQ(records[2].first.data_name, "");
}

TEST_F(Records, AnEmptyFileIsHeaderlessAndHoldsNothing) {
  const std::string path = write("EMPTY.COL", "");
  const auto records = read_all(path, 1);
  EXPECT_FALSE(records[0].second);
  EXPECT_STREQ(records[0].first.data_name, "");
  EXPECT_EQ(records[0].first.palette_count, 14);
}

TEST_F(Records, ARecordPastTheCountIsListedAsTheFileHoldsItWithinItsLines) {
  // Eight records with bare line feeds, which a draw counts as seven; the
  // eighth holds a NUL byte and an attribute line longer than a line read.
  std::string last = record("G_Color 08/08          ", 8, 15);
  last.replace(last.find(palette_line(9)), palette_line(9).size(), std::string(" 1,\0 2, 3\r\n", 11));
  last.insert(last.find(attribute_line(8)) + attribute_line(8).size() - 2, std::string(100, ' '));
  std::string bytes = kHeader;
  for (int i = 1; i <= 7; ++i) bytes += record("G_Color 08/0" + std::to_string(i) + "          ", i, 15);
  bytes += last;
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());

  const Listing listing = list(write("BARE_LF.COL", bytes));
  ASSERT_EQ(listing.files.size(), 1u);
  EXPECT_EQ(listing.files[0].records_in_file, 8);
  EXPECT_EQ(listing.files[0].records_drawn, 7);
  ASSERT_EQ(listing.sets.size(), 8u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(listing.sets[i].draw_problems.empty()) << i;
    EXPECT_EQ(listing.sets[i].problem, "") << i;
  }
  const view::ColorSet& eighth = listing.sets[7];
  EXPECT_EQ(eighth.number, 8);
  EXPECT_EQ(eighth.data_name, "G_Color 08/08");
  EXPECT_EQ(eighth.palette[0][0], 8);  // palette line 1 of seed 8
  EXPECT_EQ(eighth.palette[2][0], 10);
  ASSERT_EQ(eighth.draw_problems.size(), 1u);
  EXPECT_EQ(eighth.draw_problems[0],
            "never drawn: the file counts 7 records by its size (bare line feeds)");
  EXPECT_EQ(eighth.problem, "palette line 2: holds a NUL byte");
  EXPECT_EQ(view::problem_text(eighth), eighth.draw_problems[0] + "; " + eighth.problem);
}

TEST_F(Records, RecordsADrawOverMoreThan32767SkipsCarryTheirProblemInTheirPlace) {
  constexpr int kRecords = 40000;
  std::string bytes = kHeader;
  for (int i = 1; i <= kRecords; ++i) {
    const std::string name = "R" + std::to_string(i);
    bytes += record(name + std::string(23 - name.size(), ' '), i, 15);
  }
  const hosted::Structure structure = hosted::examine_collection(bytes);
  std::vector<bool> skipped(kRecords, false);
  for (const hosted::Problem& problem : structure.problems) {
    ASSERT_EQ(problem.kind, hosted::ProblemKind::kNeverDrawn);
    skipped[problem.record - 1] = true;
  }
  ASSERT_GT(structure.problems.size(), 0u);
  ASSERT_LT(structure.problems.back().record, kRecords) << "some are skipped before the last";

  const Listing listing = list(write("MANY.COL", bytes));
  ASSERT_EQ(listing.sets.size(), static_cast<size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) {
    const view::ColorSet& set = listing.sets[i];
    ASSERT_EQ(set.data_name, "R" + std::to_string(i + 1));
    ASSERT_EQ(set.draw_problems.size(), skipped[i] ? 1u : 0u) << i + 1;
    if (skipped[i]) {
      ASSERT_EQ(set.draw_problems[0].rfind("never drawn: a draw over 40000 records reaches only ", 0),
                0u)
          << set.draw_problems[0];
    }
  }
}

// The bytes under the records: whole files read through the platform's byte
// reads, every byte as it is on disk (NUL, CR, Ctrl-Z and bytes above 0x7F
// included), across reads of any length.
TEST_F(Records, WholeFilesReadEveryByteAsItIs) {
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"line ends of every kind and a Ctrl-Z",
       "a\r\nb\nc\rd\x1A"
       "e"},
      {"NUL bytes, one last", std::string("x\0y\0", 4)},
      {"every byte value", every},
      {"a line longer than any read", std::string(10000, 'L') + "\n" + every},
      {"many short lines",
       [] {
         std::string lines;
         for (int i = 0; i < 3000; ++i) lines += std::string(1, static_cast<char>(i)) + "\r\n";
         return lines;
       }()},
  };
  for (const auto& c : cases) {
    write("A.COL", c.bytes);
    hosted::HostDirectory in(directory_);
    ASSERT_TRUE(in.opened());
    std::string read;
    EXPECT_EQ(hosted::read_file_bytes(in.get(), "a.col", &read), platform::kOpened) << c.what;
    EXPECT_EQ(read, c.bytes) << c.what;
  }
}

TEST_F(Records, ByteReadsStopAtTheEndAndFailOnNoFile) {
  write("A.COL", "ab");
  hosted::HostDirectory in(directory_);
  int file = -1;
  ASSERT_EQ(platform::open_file(in.get(), "A.COL", platform::kReadBinary, &file),
            platform::kOpened);
  char bytes[8];
  EXPECT_EQ(hosted::read_bytes(file, bytes, sizeof bytes), 2);
  EXPECT_EQ(std::string(bytes, 2), "ab");
  EXPECT_EQ(hosted::read_bytes(file, bytes, sizeof bytes), 0);
  platform::close_file(file);
  EXPECT_EQ(hosted::read_bytes(file, bytes, sizeof bytes), -1);  // closed
  EXPECT_EQ(hosted::read_bytes(-1, bytes, sizeof bytes), -1);
}

}  // namespace
