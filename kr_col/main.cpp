// kr_col: checks collection files for records that random-select mode of
// kr_tints never draws or reads shifted, mends them, and applies a chosen
// record as the color set.
#include <signal.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "kr_col/commands.h"
#include "kr_col/messages.h"

namespace {

constexpr char kUsage[] =
    "usage: kr_col check [--json] [--contrast R[:K]] [--] [PATH ...]\n"
    "       kr_col mend [--dry-run] [--cut-names] [--] FILE ...\n"
    "       kr_col apply [--] FILE N\n"
    "       kr_col apply --name TEXT [--] [PATH]\n"
    "       kr_col park [--] FILE N...\n"
    "       kr_col unpark [--into NAME] [--] PARKED N...\n"
    "       kr_col prune --contrast R[:K] [--dry-run] [--] [PATH ...]\n"
    "       kr_col grow --count N [--contrast R[:K]] [--from DATE-TIME] [--] FILE\n";
constexpr char kHelp[] =
    "Checks, mends and applies the color sets of Kairo's collection files (*.COL)\n"
    "and pending files (GDmmdd_k.DAT) as random-select mode of kr_tints reads them.\n"
    "A PATH is a color directory or a collection file; without PATH, the color\n"
    "directory that KR_DATA.DAT names.\n"
    "\n"
    "  check        list each record that random-select mode never draws, or reads\n"
    "               other than it stands in the file: FILE: record N: PROBLEM\n"
    "    --json     the same as a JSON document\n"
    "    --contrast R[:K]  also each record with fewer than K of its 8 pairs (default\n"
    "               8) at a contrast ratio of R or more (1 to 21): unreadable\n"
    "  mend         rewrite each FILE so that every record it holds is drawn\n"
    "    --dry-run  show what would change, write nothing\n"
    "    --cut-names  cut data names longer than the layout's width to it\n"
    "  apply        write record N of FILE, or the first record named TEXT, into\n"
    "               the KR_COLOR.DAT beside it, as random-select mode does\n"
    "  park         move records N of FILE out of the draw, into the parked file\n"
    "               PARKED.KRP beside it\n"
    "  unpark       put records N of the parked file back into the file they came\n"
    "               from, or into the collection file NAME beside it\n"
    "  prune        park every record of the *.COL files with fewer than K of its\n"
    "               8 pairs (default 8) at a contrast ratio of R or more\n"
    "    --dry-run  show what would be parked, write nothing\n"
    "  grow         make the collection FILE of N sets that divine-will mode draws\n"
    "               at successive seconds from DATE-TIME (default: now) and that\n"
    "               pass --contrast (default 1.5:8)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "A command's options may come before or after its other words, be cut to any\n"
    "beginning that names one option (--dry for --dry-run), and take their value\n"
    "after '=' (--count=8); -- ends them, so that the words after it are PATHs,\n"
    "FILEs or numbers even where they begin with '-'.\n"
    "\n"
    "Exit status: 0 all is well, 1 records not drawn as they stand or unreadable\n"
    "(check, mend), an error of apply, or a move or collection not made (park,\n"
    "unpark, prune, grow), 2 a usage error or a PATH that cannot be read.\n";

bool written() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace

namespace kr_col {

int usage_error(const std::string& problem) {
  print_error(problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

bool read_command_words(const std::string& command, const std::vector<std::string>& words,
                        const std::vector<hosted::OptionSpec>& specs, hosted::CommandLine* line) {
  std::string problem;
  if (hosted::read_command_line(words, specs, {command + ": ", "not an option of " + command}, line,
                                &problem)) {
    return true;
  }
  usage_error(problem);
  return false;
}

}  // namespace kr_col

int run_command(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (words.empty()) return kr_col::usage_error("a command is missing");
  const std::string& command = words[0];
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // Before a command word, only --help and --version.
  if (command.size() > 1 && command[0] == '-') {
    hosted::CommandLine line;
    std::string problem;
    if (!hosted::read_command_line(words, {{"help", nullptr, true}, {"version", nullptr, true}},
                                   {"", "not a command"}, &line, &problem)) {
      return kr_col::usage_error(problem);
    }
    if (line.given("help")) std::printf("%s\n%s", kUsage, kHelp);
    if (line.given("version")) std::printf("kr_col %s\n", KR_VERSION);
    if (line.options.empty()) return kr_col::usage_error(command + ": not a command");
    return written() ? kr_col::kExitFine : kr_col::kExitUsage;
  }
  if (command == "check") return kr_col::run_check(rest);
  if (command == "mend") return kr_col::run_mend(rest);
  if (command == "apply") return kr_col::run_apply(rest);
  if (command == "park") return kr_col::run_park(rest);
  if (command == "unpark") return kr_col::run_unpark(rest);
  if (command == "prune") return kr_col::run_prune(rest);
  if (command == "grow") return kr_col::run_grow(rest);
  return kr_col::usage_error(command + ": not a command");
}

int main(int argc, char** argv) {
  // A closed pipe on standard output must not end a run before its files
  // are complete, nor a write past the file-size limit.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  try {
    return run_command(argc, argv);
  } catch (const std::bad_alloc&) {
    // Unwound: no temporary file is left, and the hold goes at the exit.
    std::fputs("kr_col: out of memory\n", stderr);
    return kr_col::kExitUsage;
  }
}
