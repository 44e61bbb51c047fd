// The structural reading against small collection files made here, record
// by record: what the lines hold, what the size counts, and what a draw of
// each record copies.
#include "hosted/collection_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosted::ProblemKind;

constexpr char kHeader[] = "<<Color Data for KRHUE>>";

std::string lines_of(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// One record's lines: data name, palette lines, attribute line, separator.
std::vector<std::string> record(const std::string& name, int palette_lines = 15,
                                const std::string& separator = "") {
  std::vector<std::string> lines{name};
  for (int i = 0; i < palette_lines; ++i) lines.push_back(" 1,12, 3");
  lines.push_back(" 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,");
  lines.push_back(separator);
  return lines;
}

std::string name23(const std::string& text) {
  return text + std::string(23 - text.size(), ' ');
}

std::string current(const std::vector<std::vector<std::string>>& records,
                    const std::string& header = kHeader) {
  std::vector<std::string> lines{header, ""};
  for (const auto& rec : records) lines.insert(lines.end(), rec.begin(), rec.end());
  return lines_of(lines);
}

struct Found {
  int32_t record;
  ProblemKind kind;
};

std::vector<Found> found(const hosted::Structure& s) {
  std::vector<Found> all;
  for (const hosted::Problem& p : s.problems) all.push_back(Found{p.record, p.kind});
  return all;
}

bool operator==(const Found& a, const Found& b) {
  return a.record == b.record && a.kind == b.kind;
}

TEST(LayoutWidths, AreThoseTheRecordSizesCountWith) {
  const hosted::LayoutWidths& c = hosted::widths_of(Layout::kCurrent);
  EXPECT_EQ(c.record_bytes, 227);
  EXPECT_EQ(c.data_name_width, 23);
  EXPECT_EQ(c.palette_width, 8);
  EXPECT_EQ(c.attribute_width, 48);
  EXPECT_EQ(c.record_lines, 18);
  const hosted::LayoutWidths& h = hosted::widths_of(Layout::kHeaderless);
  EXPECT_EQ(h.record_bytes, 214);
  EXPECT_EQ(h.data_name_width, 20);
  EXPECT_EQ(h.record_lines, 17);
  EXPECT_EQ(h.palette_lines, 14);
}

struct Row {
  const char* name;
  std::string bytes;
  Layout layout;
  Layout read_as;
  int32_t in_file;
  int32_t drawn;
  std::vector<Found> problems;
};

std::vector<Row> rows() {
  const auto two = std::vector<std::vector<std::string>>{record(name23("One")), record(name23("Two"))};
  return {
      {"two whole records", current(two), Layout::kCurrent, Layout::kCurrent, 2, 2, {}},
      {"a blank line too many at the end", current(two) + "\r\n", Layout::kCurrent,
       Layout::kCurrent, 2, 2, {}},
      {"a separator of 62 characters is one line",
       current({record(name23("One"), 15, std::string(62, '-')), record(name23("Two"))}),
       Layout::kCurrent, Layout::kCurrent, 2, 2, {}},
      {"one of 63 characters is two, and shifts the next record",
       current({record(name23("One"), 15, std::string(63, '-')), record(name23("Two"))}),
       Layout::kCurrent, Layout::kCurrent, 2, 2, {{2, ProblemKind::kReadShifted}}},
      {"a header in other letter case", current(two, "<<color data for krhue>>"),
       Layout::kCurrent, Layout::kHeaderless, 2, 2,
       {{1, ProblemKind::kReadShifted}, {2, ProblemKind::kReadShifted}}},
      {"bare line feeds", lines_of({kHeader, ""}, "\n") + lines_of(record(name23("One")), "\n") +
                              lines_of(record(name23("Two")), "\n"),
       Layout::kCurrent, Layout::kCurrent, 2, 1, {{2, ProblemKind::kNeverDrawn}}},
      {"stray carriage returns make up for bare line feeds",
       lines_of({kHeader, ""}, "\r\r\n") + lines_of(record(name23("One")), "\n") +
           lines_of(record(name23("Two")), "\r\r\n"),
       Layout::kCurrent, Layout::kCurrent, 2, 2, {}},
      {"a count of 0 still draws the first record", current({record("Short")}), Layout::kCurrent,
       Layout::kCurrent, 1, 0, {}},
      {"an empty file", "", Layout::kHeaderless, Layout::kHeaderless, 0, 0,
       {{1, ProblemKind::kNotInFile}}},
      {"headerless, 20-character names", lines_of(record("Old style record 001", 14)) +
                                             lines_of(record("Old style record 002", 14)),
       Layout::kHeaderless, Layout::kHeaderless, 2, 2, {}},
      {"a record cut short", current(two).substr(0, current(two).size() - 60), Layout::kCurrent,
       Layout::kCurrent, 2, 1, {{2, ProblemKind::kIncomplete}, {2, ProblemKind::kNeverDrawn}}},
  };
}

TEST(CollectionStructure, TellsRecordByRecordWhatADrawCopies) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const hosted::Structure s = hosted::examine_collection(row.bytes);
    EXPECT_EQ(s.layout, row.layout);
    EXPECT_EQ(s.layout_read, row.read_as);
    EXPECT_EQ(s.records_in_file, row.in_file);
    EXPECT_EQ(s.records_drawn, row.drawn);
    EXPECT_EQ(found(s), row.problems);
  }
}

TEST(CollectionStructure, NamesTheLongLineAndTheHeaderFault) {
  const hosted::Structure shifted = hosted::examine_collection(
      current({record(name23("One"), 15, std::string(63, '-')), record(name23("Two"))}));
  ASSERT_EQ(shifted.problems.size(), 1u);
  EXPECT_EQ(shifted.problems[0].text, "read shifted: line 20 is longer than 62 characters");
  // Far longer than what the reading keeps of a line's text.
  const hosted::Structure far = hosted::examine_collection(
      current({record(name23("One"), 15, std::string(5000, '-')), record(name23("Two"))}));
  EXPECT_EQ(far.records_drawn, 24);  // (28 + 2 * 227 + 5000 - 26) / 227
  ASSERT_EQ(far.problems.size(), 23u);
  EXPECT_EQ(far.problems[0].text, "read shifted: line 20 is longer than 62 characters");
  EXPECT_EQ(far.problems[1].kind, ProblemKind::kNotInFile);

  const hosted::Structure spaced =
      hosted::examine_collection(current({record(name23("One"))}, std::string(kHeader) + "  "));
  EXPECT_EQ(spaced.header_fault, "trailing blanks");
  const hosted::Structure upper =
      hosted::examine_collection(lines_of({"<<COLOR DATA FOR KRHUE>> "}));
  EXPECT_EQ(upper.header_fault, "a trailing space and other letter case");
}

TEST(CollectionStructure, ADrawOverMoreThan32767RecordsSkipsSome) {
  // 33000 headerless records: a draw has 32768 raw values for them.
  const int32_t count = 33000;
  const std::string one = lines_of(record("Old style record 001", 14));
  std::string bytes;
  bytes.reserve(one.size() * count);
  for (int32_t i = 0; i < count; ++i) bytes += one;
  const hosted::Structure s = hosted::examine_collection(bytes);
  EXPECT_EQ(s.records_drawn, count);
  // Raw value r draws floor(10 r n / 327671); count the distinct results.
  std::vector<bool> seen(count, false);
  int32_t distinct = 0;
  for (int64_t raw = 0; raw < 32768; ++raw) {
    const int64_t index = 10 * raw * count / 327671;
    if (!seen[index]) {
      seen[index] = true;
      ++distinct;
    }
  }
  EXPECT_EQ(s.records_reached, distinct);
  ASSERT_EQ(static_cast<int32_t>(s.problems.size()), count - distinct);
  EXPECT_EQ(s.problems[0].kind, ProblemKind::kNeverDrawn);
  EXPECT_EQ(s.problems[0].text, "never drawn: a draw over 33000 records reaches only " +
                                    std::to_string(distinct) + " of them");
  EXPECT_FALSE(seen[s.problems[0].record - 1]);
}

}  // namespace
