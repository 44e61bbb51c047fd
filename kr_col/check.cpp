// kr_col check: every record of every collection and pending file that
// random-select mode would not draw as it stands, one line each, or as a
// JSON document.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosted/collection_structure.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/messages.h"
#include "kr_col/readability.h"
#include "hosted/safe_text.h"

namespace kr_col {
namespace {

const char* layout_name(Layout layout) {
  return layout == Layout::kCurrent ? "current" : "headerless";
}

std::string json_file(const CollectionFile& file, const hosted::Structure& s,
                      const std::vector<Unreadable>& unreadable) {
  std::string text = "  {\"file\": " + hosted::json_string(file.name) +
                     ", \"path\": " + hosted::json_string(file.shown) +
                     ", \"pending\": " + (file.pending ? "true" : "false") +
                     ", \"layout\": \"" + layout_name(s.layout) + "\", \"read_as\": \"" +
                     layout_name(s.layout_read) +
                     "\", \"records_in_file\": " + std::to_string(s.records_in_file) +
                     ", \"records_drawn\": " + std::to_string(s.records_drawn) +
                     ", \"problems\": [";
  for (size_t i = 0; i < s.problems.size(); ++i) {
    const hosted::Problem& problem = s.problems[i];
    text += std::string(i == 0 ? "\n" : ",\n") + "    {\"record\": " +
            std::to_string(problem.record) + ", \"kind\": \"" + hosted::kind_name(problem.kind) +
            "\", \"problem\": " + hosted::json_string(problem.text) + "}";
  }
  for (size_t i = 0; i < unreadable.size(); ++i) {
    text += std::string(i == 0 && s.problems.empty() ? "\n" : ",\n") + "    " +
            unreadable_json(unreadable[i]);
  }
  return text + (s.problems.empty() && unreadable.empty() ? "]}" : "\n  ]}");
}

}  // namespace

int run_check(const std::vector<std::string>& words) {
  bool json = false;
  bool only_paths = false;
  std::optional<hosted::Threshold> contrast;
  bool contrast_next = false;
  std::vector<std::string> paths;
  for (const std::string& word : words) {
    if (contrast_next) {
      contrast_next = false;
      contrast.emplace();
      if (!read_threshold("check", word, &*contrast)) return kExitUsage;
    } else if (only_paths || word.size() < 2 || word[0] != '-') {
      paths.push_back(word);
    } else if (word == "--") {
      only_paths = true;
    } else if (word == "--json" && !json) {
      json = true;
    } else if (word == "--contrast" && !contrast) {
      contrast_next = true;
    } else {
      return usage_error(word + ": not an option of check");
    }
  }
  if (contrast_next) return usage_error("check: --contrast: R[:K] is missing");

  std::vector<CollectionFile> files;
  bool readable = gather_collection_files(paths, Wanted::kCollectionsAndPending, &files);
  bool drawn = true;
  if (json) std::fputs("{\"files\": [", stdout);
  bool first = true;
  std::string bytes;
  for (const CollectionFile& file : files) {
    if (!read_collection_file(file, &bytes)) {
      readable = false;
      continue;
    }
    const hosted::Structure structure = hosted::examine_collection(bytes);
    if (!structure.clean()) drawn = false;
    const std::vector<Unreadable> unreadable =
        contrast ? unreadable_records(structure, *contrast) : std::vector<Unreadable>();
    if (!unreadable.empty()) drawn = false;
    if (json) {
      const std::string text = (first ? "\n" : ",\n") + json_file(file, structure, unreadable);
      std::fwrite(text.data(), 1, text.size(), stdout);
      first = false;
      continue;
    }
    for (const hosted::Problem& problem : structure.problems) {
      print_line(file.shown + ": record " + std::to_string(problem.record) + ": " + problem.text);
    }
    for (const Unreadable& record : unreadable) {
      print_line(file.shown + ": record " + std::to_string(record.record) + ": " + record.text);
    }
  }
  if (json) std::fputs(first ? "]}\n" : "\n]}\n", stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    print_error("standard output could not be written");
    return kExitUsage;
  }
  if (!readable) return kExitUsage;
  return drawn ? kExitFine : kExitProblems;
}

}  // namespace kr_col
