// kr_view: shows the color sets of color files and collection files, on the
// terminal, as an HTML gallery (--html FILE) or as JSON (--json). It reads
// them as kr_tints does and writes none of them.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "hosted/command_line.h"
#include "hosted/safe_text.h"
#include "hosted/source_path.h"
#include "platform/hosted.h"
#include "view/html_page.h"
#include "view/json_writer.h"
#include "view/line_fit.h"
#include "view/model.h"
#include "view/readable.h"
#include "view/terminal_writer.h"

namespace {

constexpr char kUsage[] =
    "usage: kr_view [--html FILE] [--json] [--readable R[:K]] [--encoding ENCODING]\n"
    "               [--] [PATH ...]\n";
constexpr char kHelp[] =
    "Shows the color sets of Kairo's color files and collection files: those of\n"
    "each PATH (a color directory, a color file or a collection file), or without\n"
    "PATH those of the color directory that KR_DATA.DAT names.\n"
    "\n"
    "  --html FILE  write them as an HTML page to FILE (- for standard output)\n"
    "  --json       write them as a JSON document to standard output\n"
    "  --readable R[:K]  show only the records with at least K of their 8 pairs\n"
    "               (default 8) at a contrast ratio of R or more (1 to 21), and\n"
    "               count readable pairs at R\n"
    "  --encoding ENCODING\n"
    "               the listing's and messages' text: locale (the default),\n"
    "               utf-8, euc-jp or shift-jis\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           the words after it are PATHs\n"
    "\n"
    "Options may come before or after the PATHs, be cut to any beginning that\n"
    "names one option (--js for --json), and take their value after '='\n"
    "(--html=page.html).\n";

// Exit statuses.
constexpr int kFailed = 1;
constexpr int kOutOfMemory = 2;

struct Options {
  bool json = false;
  bool html = false;
  bool help = false;
  bool version = false;
  std::string encoding = "locale";
  std::string html_file;
  std::vector<std::string> paths;
};

// False, after a message, when the command line is not one kr_view takes.
bool read_options(int argc, char** argv, Options* options) {
  static const std::vector<hosted::OptionSpec> kSpecs = {
      {"html", "FILE"},           {"json"},
      {"readable", "R[:K]"},      {"encoding", "ENCODING"},
      {"help", nullptr, true},    {"version", nullptr, true},
  };
  hosted::CommandLine line;
  std::string problem;
  if (!hosted::read_command_line({argv + (argc > 0 ? 1 : 0), argv + argc}, kSpecs,
                                 {"", "not an option here"}, &line, &problem)) {
    std::fprintf(stderr, "kr_view: %s\n%s", hosted::message_text(problem).c_str(), kUsage);
    return false;
  }
  options->help = line.given("help");
  options->version = line.given("version");
  if (options->help || options->version) return true;
  options->json = line.given("json");
  options->html = line.given("html");
  options->html_file = line.value("html");
  if (line.given("encoding")) options->encoding = line.value("encoding");
  if (line.given("readable") && !view::choose_readable(line.value("readable"))) {
    std::fprintf(stderr, "kr_view: --readable: %s: not R or R:K (R 1 to 21, K 1 to 8)\n%s",
                 hosted::message_text(line.value("readable")).c_str(), kUsage);
    return false;
  }
  options->paths = line.operands;
  if (options->html && options->json && options->html_file == "-") {
    std::fprintf(stderr, "kr_view: --html - and --json both write to standard output\n%s",
                 kUsage);
    return false;
  }
  return true;
}

// The codeset of the listing and of kr_tints' texts, on a terminal or not:
// the locale's, or the one --encoding names. False for a name it does not
// take.
bool text_codeset(const std::string& encoding, hosted::Codeset* codeset) {
  static const char* const kNames[] = {"utf-8", "euc-jp", "shift-jis"};
  if (equal_ignoring_ascii_case(encoding.c_str(), "locale")) {
    *codeset = hosted::locale_codeset();
    return true;
  }
  for (const char* name : kNames) {
    if (equal_ignoring_ascii_case(encoding.c_str(), name)) {
      *codeset = hosted::codeset_named(name);
      return true;
    }
  }
  return false;
}

// "kr_view: PATH: what happened", with the path safe for any terminal.
void report(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "kr_view: %s: %s\n", hosted::message_text(path).c_str(), what.c_str());
}

// The HTML and JSON outputs each walk the same sources and can meet the same failure twice.
// Dropping repeats here lets main report each once, in the order first found.
void add_failures(const std::vector<view::Failure>& found, std::vector<view::Failure>* all) {
  for (const view::Failure& failure : found) {
    if (std::find(all->begin(), all->end(), failure) == all->end()) all->push_back(failure);
  }
}

// False, after a message, when the page was not put in place.
bool write_html(const Options& options, const std::vector<view::Source>& sources,
                const std::string& title, std::vector<view::Failure>* failures) {
  view::HtmlPage page(options.html_file);
  if (!page.open()) {
    report(options.html_file, page.error());
    return false;
  }
  std::vector<view::Failure> found;
  page.write(sources, title, &found);
  add_failures(found, failures);
  const std::string refusal = page.refusal(sources);
  if (!refusal.empty()) {
    page.abandon();
    report(options.html_file, refusal);
    return false;
  }
  if (!page.install()) {
    report(options.html_file, "the page could not be written: " + page.error());
    return false;
  }
  // Where the page went, on standard error: standard output may carry the
  // JSON document.
  if (!page.to_standard_output()) {
    const int sets = page.sets();
    report(options.html_file, "the page is written, with " + std::to_string(sets) +
                                  (sets == 1 ? " color set" : " color sets"));
  }
  return true;
}

void write_json(const std::vector<view::Source>& sources, std::vector<view::Failure>* failures) {
  view::JsonWriter document(stdout);
  std::vector<view::Failure> found;
  document.begin();
  view::walk(sources, view::Part::kColorFiles, &document, &found, view::record_shown);
  document.end_color_files();
  view::walk(sources, view::Part::kCollections, &document, &found, view::record_shown);
  document.end();
  add_failures(found, failures);
  for (const std::string& path : document.left_out()) {
    report(path, "left out of the JSON document, which holds one color file");
  }
}

void write_listing(const std::vector<view::Source>& sources, const hosted::Codeset& codeset,
                   std::vector<view::Failure>* failures) {
  view::TerminalWriter listing(stdout, view::escapes_for_standard_output(), sources.size() > 1,
                               codeset);
  listing.fit_to(view::listing_columns(STDOUT_FILENO));
  std::vector<view::Failure> found;
  view::walk(sources, view::Part::kAll, &listing, &found, view::record_shown);
  add_failures(found, failures);
}

int run(int argc, char** argv) {
  Options options;
  if (!read_options(argc, argv, &options)) return kFailed;
  if (options.help || options.version) {
    if (options.help) std::printf("%s%s", kUsage, kHelp);
    if (options.version) std::printf("kr_view %s\n", KR_VERSION);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : kFailed;
  }
  hosted::Codeset codeset;
  if (!text_codeset(options.encoding, &codeset)) {
    std::fprintf(stderr, "kr_view: %s: not an encoding kr_view writes\n%s",
                 hosted::message_text(options.encoding).c_str(), kUsage);
    return kFailed;
  }

  std::vector<view::Source> sources;
  std::string title;
  if (options.paths.empty()) {
    // The color directory of KR_DATA.DAT, found and completed as kr_tints
    // finds it, with its messages in the text's codeset.
    std::string directory;
    if (!hosted::read_kr_hue_directory(codeset, &directory)) return kFailed;
    sources.push_back({directory + "\\", true});
    title = directory;
  } else {
    for (const std::string& path : options.paths) {
      sources.push_back({path, false});
      title += (title.empty() ? "" : " ") + path;
    }
  }

  std::vector<view::Failure> failures;
  bool written = true;
  if (options.html && !write_html(options, sources, title, &failures)) written = false;
  if (options.json) write_json(sources, &failures);
  if (!options.html && !options.json) write_listing(sources, codeset, &failures);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "kr_view: standard output could not be written\n");
    written = false;
  }

  // What could not be read, once the rest is listed.
  for (const view::Failure& failure : failures) report(failure.path, failure.reason);
  return failures.empty() && written ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit fails the write (EFBIG) instead of ending the run,
  // so that the page's temporary file is removed.
  signal(SIGXFSZ, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Unwound: the page's temporary file is gone.
    std::fputs("kr_view: out of memory\n", stderr);
    return kOutOfMemory;
  }
}
