// Mending plans for files made here: names padded and cut at Shift-JIS
// character boundaries, palette lines put in form with their values.
#include "kr_col/mend_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the mending planner over a table of small collection texts and compares the bytes it plans.
// file_of builds the text before and the text expected after, so a row differs only in its names
// or one palette line. Each input must be found faulty first; then the plan must either match and
// examine as clean, or be refused. The function here is handed over as shown_name and returns
// names unchanged.
std::string same(std::string_view text) {
  return std::string(text);
}

// Names go in as given, without padding. palette_line replaces only the fifth of the 15 palette
// lines in every record, so one odd line sits among good ones.
std::string file_of(const std::vector<std::string>& names, const std::string& palette_line = " 1,12, 3") {
  std::string text = "<<Color Data for KRHUE>>\r\n\r\n";
  for (const std::string& name : names) {
    text += name + "\r\n";
    for (int i = 0; i < 15; ++i) text += (i == 4 ? palette_line : std::string(" 1,12, 3")) + "\r\n";
    text += " 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,\r\n\r\n";
  }
  return text;
}

// Two letters, then twelve double-byte characters (あ to し) across the
// width of 23, then letters: 62 bytes, so that six such names make the count
// one too high.
const std::string kWide =
    "xy\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1\x82\xb3"
    "\x82\xb5" + std::string(36, 'z');

struct Row {
  const char* name;
  std::string before;
  bool cut_names;
  std::string after;  // empty: refused
};

TEST(MendPlan, KeepsTextAndValuesWhereItCan) {
  // Exactly the full width, so it needs neither padding nor cutting. In kWide, the 2 letters and
  // 10 double-byte characters fill 22 bytes; the next character would take bytes 23 and 24, so the
  // cut name ends in a blank.
  const std::string name23(23, 'N');
  const std::vector<Row> rows = {
      {"short names padded", file_of({"Short", "Shorter"}), false,
       file_of({"Short" + std::string(18, ' '), "Shorter" + std::string(16, ' ')})},
      {"a double-byte character is never cut in two",
       file_of(std::vector<std::string>(6, kWide)), true,
       file_of(std::vector<std::string>(6, kWide.substr(0, 22) + " "))},
      {"without --cut-names, long names stay and the file too",
       file_of(std::vector<std::string>(6, kWide)), false, ""},
      {"trailing blanks past the width go without --cut-names",
       file_of(std::vector<std::string>(12, name23 + std::string(30, ' '))), false,
       file_of(std::vector<std::string>(12, name23))},
      {"blanks far past what a line keeps of its text go too",
       file_of(std::vector<std::string>(2, name23 + std::string(1000, ' '))), false,
       file_of(std::vector<std::string>(2, name23))},
      {"a name far past what a line keeps is cut", file_of({name23 + std::string(1000, 'x')}),
       true, file_of({name23})},
      {"a name far past what a line keeps is no line read's whole",
       file_of({name23 + std::string(1000, 'x')}), false, ""},
      {"a short palette line put in form", file_of({"A", name23}, "1,12,3"), false,
       file_of({"A" + std::string(22, ' '), name23})},
      {"a line that is no palette line and too short stays", file_of({"A", name23}, "x"), false,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A row whose input is already clean would prove nothing about mending.
    ASSERT_FALSE(hosted::examine_collection(row.before).clean());
    kr_col::MendOptions options;
    options.cut_names = row.cut_names;
    options.shown_name = same;
    const kr_col::MendPlan plan = kr_col::plan_mend(row.before, options);
    if (row.after.empty()) {
      EXPECT_FALSE(plan.refusals.empty());
    } else {
      // Comparing with an empty list makes a failure print the refusals.
      EXPECT_EQ(plan.refusals, std::vector<std::string>{});
      EXPECT_EQ(plan.bytes, row.after);
      EXPECT_TRUE(hosted::examine_collection(plan.bytes).clean());
    }
  }
}

}  // namespace
