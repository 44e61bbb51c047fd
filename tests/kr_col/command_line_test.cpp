// The command-line reading that kr_view and kr_col share, over getopt_long:
// what each way of writing a line gives, and that one reading leaves nothing
// behind for the next.
#include "hosted/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<hosted::OptionSpec> kSpecs = {
    {"count", "N"}, {"contrast", "R[:K]"}, {"json"}, {"help", nullptr, true}};
const hosted::Wording kWording = {"grow: ", "not an option of grow"};

struct Case {
  const char* what;
  std::vector<std::string> words;
  // The options as NAME=VALUE, then the other words; or the problem.
  std::vector<std::string> options;
  std::vector<std::string> operands;
  std::string problem;
};

const Case kCases[] = {
    {"in full", {"--count", "3", "A.COL"}, {"count=3"}, {"A.COL"}, ""},
    {"a value after '='", {"--count=3", "A.COL"}, {"count=3"}, {"A.COL"}, ""},
    {"an empty value after '='", {"--count=", "A.COL"}, {"count="}, {"A.COL"}, ""},
    {"cut short", {"--cou", "3", "--j", "A.COL"}, {"count=3", "json="}, {"A.COL"}, ""},
    {"options after the other words, which keep their order",
     {"B", "--json", "A", "--contrast", "2"}, {"json=", "contrast=2"}, {"B", "A"}, ""},
    {"a value that begins with '-'", {"--contrast", "-1", "A"}, {"contrast=-1"}, {"A"}, ""},
    {"-- before words that begin with '-'", {"--json", "--", "-A.COL", "--count"}, {"json="},
     {"-A.COL", "--count"}, ""},
    {"- is a word", {"-", "--json"}, {"json="}, {"-"}, ""},
    {"the words after --help are not read", {"--help", "--bogus"}, {"help="}, {}, ""},
    {"a beginning of two options", {"--co", "3"}, {}, {}, "grow: --co: ambiguous (--count, --contrast)"},
    {"a beginning of two with a value", {"--c=3"}, {}, {}, "grow: --c=3: ambiguous (--count, --contrast)"},
    {"no such option", {"A", "--bogus=1"}, {}, {}, "--bogus=1: not an option of grow"},
    {"a value for an option that takes none", {"--js=yes"}, {}, {}, "--js=yes: not an option of grow"},
    {"a short option", {"-j"}, {}, {}, "-j: not an option of grow"},
    {"a value missing", {"A", "--cont"}, {}, {}, "grow: --contrast: R[:K] is missing"},
    {"an option twice", {"--json", "--js"}, {}, {}, "--json: not an option of grow"},
};

TEST(CommandLine, ReadsEachWayOfWritingIt) {
  for (const Case& c : kCases) {
    hosted::CommandLine line;
    std::string problem;
    const bool read = hosted::read_command_line(c.words, kSpecs, kWording, &line, &problem);
    EXPECT_EQ(read, c.problem.empty()) << c.what;
    if (!read) {
      EXPECT_EQ(problem, c.problem) << c.what;
      continue;
    }
    std::vector<std::string> options;
    for (const hosted::GivenOption& option : line.options) options.push_back(option.name + "=" + option.value);
    EXPECT_EQ(options, c.options) << c.what;
    EXPECT_EQ(line.operands, c.operands) << c.what;
  }
}

// A reading that stops inside a word ("-xy" stops at x) leaves the C
// library in the middle of it; the next reading starts afresh.
TEST(CommandLine, StartsAfreshAfterAReadingThatStopped) {
  hosted::CommandLine line;
  std::string problem;
  EXPECT_FALSE(hosted::read_command_line({"-xy", "A"}, kSpecs, kWording, &line, &problem));
  EXPECT_EQ(problem, "-x: not an option of grow");
  ASSERT_TRUE(hosted::read_command_line({"B", "--json"}, kSpecs, kWording, &line, &problem));
  ASSERT_EQ(line.options.size(), 1u);
  EXPECT_EQ(line.options[0].name, "json");
  EXPECT_EQ(line.operands, std::vector<std::string>{"B"});
  EXPECT_TRUE(line.given("json"));
  EXPECT_FALSE(line.given("count"));
  EXPECT_EQ(line.value("count"), "");
}

}  // namespace
