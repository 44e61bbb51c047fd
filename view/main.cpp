// kr_view: shows the color sets of color files and collection files, on the
// terminal, as an HTML gallery (--html FILE) or as JSON (--json). It reads
// them as kr_tints does and writes none of them.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "colordata/directory_lookup.h"
#include "common/program_state.h"
#include "common/console_texts.h"
#include "platform/posix/console.h"
#include "view/html_writer.h"
#include "view/json_writer.h"
#include "view/model.h"
#include "view/terminal_writer.h"

namespace {

constexpr char kUsage[] = "usage: kr_view [--html FILE] [--json] [PATH ...]\n";

struct Options {
  bool json = false;
  bool html = false;
  std::string html_file;
  std::vector<std::string> paths;
};

// False, after a message, when the command line is not one kr_view takes.
bool read_options(int argc, char** argv, Options* options) {
  bool only_paths = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (only_paths || word.size() < 2 || word[0] != '-') {
      options->paths.push_back(word);
    } else if (word == "--") {
      only_paths = true;
    } else if (word == "--json" && !options->json) {
      options->json = true;
    } else if (word == "--html" && !options->html && i + 1 < argc) {
      options->html = true;
      options->html_file = argv[++i];
    } else {
      std::fprintf(stderr, "kr_view: %s: not an option here\n%s", word.c_str(), kUsage);
      return false;
    }
  }
  return true;
}

// A console text of kr_tints (Shift-JIS) on standard error, shown as UTF-8
// where a UTF-8 terminal shows it.
void print_text_to_error(const char* text) {
  std::string shown = text;
  if (isatty(STDERR_FILENO) != 0 && posix::locale_uses_utf8()) {
    shown = posix::utf8_from_shift_jis(text, strlen(text), nullptr);
  }
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

void add_failures(const std::vector<view::Failure>& found, std::vector<view::Failure>* all) {
  for (const view::Failure& failure : found) {
    if (std::find(all->begin(), all->end(), failure) == all->end()) all->push_back(failure);
  }
}

bool write_html(const Options& options, const std::vector<view::Source>& sources,
                const std::string& title, std::vector<view::Failure>* failures) {
  std::FILE* out = std::fopen(options.html_file.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "kr_view: %s: %s\n", options.html_file.c_str(), strerror(errno));
    return false;
  }
  view::HtmlWriter page(out);
  std::vector<view::Failure> found;
  page.begin(title);
  view::walk(sources, view::Part::kAll, &page, &found);
  page.end();
  add_failures(found, failures);
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "kr_view: %s: the page could not be written\n", options.html_file.c_str());
    return false;
  }
  return true;
}

void write_json(const std::vector<view::Source>& sources, std::vector<view::Failure>* failures) {
  view::JsonWriter document(stdout);
  std::vector<view::Failure> found;
  document.begin();
  view::walk(sources, view::Part::kColorFiles, &document, &found);
  document.end_color_files();
  view::walk(sources, view::Part::kCollections, &document, &found);
  document.end();
  add_failures(found, failures);
  for (const std::string& path : document.left_out()) {
    std::fprintf(stderr, "kr_view: %s: left out of the JSON document, which holds one color file\n",
                 path.c_str());
  }
}

void write_listing(const std::vector<view::Source>& sources, std::vector<view::Failure>* failures) {
  const bool utf8 = isatty(STDOUT_FILENO) != 0 && posix::locale_uses_utf8();
  view::TerminalWriter listing(stdout, view::escapes_for_standard_output(), sources.size() > 1,
                               utf8);
  std::vector<view::Failure> found;
  view::walk(sources, view::Part::kAll, &listing, &found);
  add_failures(found, failures);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!read_options(argc, argv, &options)) return 1;

  std::vector<view::Source> sources;
  std::string title;
  if (options.paths.empty()) {
    // The color directory of KR_DATA.DAT, found and completed as kr_tints
    // finds it, with its messages.
    char directory[kPathSize];
    switch (look_up_color_directory(directory)) {
      case Lookup::kNoDataFile:
        print_text_to_error(texts::kErrorMessages[kNoDataFile]);
        return 1;
      case Lookup::kNoKeyLine:
        print_text_to_error(texts::kErrorMessages[kNoKeyLine]);
        return 1;
      case Lookup::kFound:
        break;
    }
    sources.push_back({std::string(directory) + "\\", true});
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
  if (!options.html && !options.json) write_listing(sources, &failures);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "kr_view: standard output could not be written\n");
    written = false;
  }

  // What could not be read, once the rest is listed.
  for (const view::Failure& failure : failures) {
    std::fprintf(stderr, "kr_view: %s: %s\n", failure.path.c_str(), failure.reason.c_str());
  }
  return failures.empty() && written ? 0 : 1;
}
