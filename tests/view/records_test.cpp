// Collection files read record after record (begin_records and
// read_next_record): every record of a file, damaged ones included, with
// the lines that read_record finds for the same record.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "colordata/collection.h"
#include "platform/platform.h"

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

  // Every record the sequence yields for `count` records, and whether each
  // was whole.
  static std::vector<std::pair<ColorRecord, bool>> read_all(const std::string& path,
                                                            int32_t count) {
    std::vector<std::pair<ColorRecord, bool>> records;
    int file = -1;
    EXPECT_EQ(platform::open_file(path.c_str(), platform::kReadText, &file), platform::kOpened);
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
    int file = -1;
    EXPECT_EQ(platform::open_file(path.c_str(), platform::kReadText, &file), platform::kOpened);
    char first_line[kLineSize];
    platform::read_line(file, first_line, kLineSize);
    const bool whole = read_record(file, first_line, index, record);
    platform::close_file(file);
    return whole;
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

}  // namespace
