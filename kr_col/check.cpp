// kr_col check: every record of every collection and pending file that
// random-select mode would not draw as it stands, one line each, or as a
// JSON document.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosted/collection_structure.h"
#include "hosted/file_bytes.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/messages.h"
#include "kr_col/readability.h"
#include "hosted/safe_text.h"

namespace kr_col {
namespace {

std::string json_head(const CollectionFile& file, const hosted::Summary& s) {
  return "  {\"file\": " + hosted::json_string(file.name) +
         ", \"path\": " + hosted::json_string(file.shown) +
         ", \"pending\": " + (file.pending ? "true" : "false") +
         ", \"layout\": \"" + hosted::layout_name(s.layout) + "\", \"read_as\": \"" +
         hosted::layout_name(s.layout_read) +
         "\", \"records_in_file\": " + std::to_string(s.records_in_file) +
         ", \"records_drawn\": " + std::to_string(s.records_drawn) + ", \"problems\": [";
}

std::string json_problem(const hosted::Problem& problem, bool first) {
  return std::string(first ? "\n" : ",\n") + "    {\"record\": " +
         std::to_string(problem.record) + ", \"kind\": \"" + hosted::kind_name(problem.kind) +
         "\", \"problem\": " + hosted::json_string(problem.text) + "}";
}

void put(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

enum class Found { kClean, kProblems, kUnread };

// The problems of one file, on standard output.
// *first: no file is in the document yet.
// With `contrast`, the records below it are problems too (kind unreadable);
// that reading holds the file's bytes.
Found check_file(const CollectionFile& file, bool json,
                 const std::optional<hosted::Threshold>& contrast, bool* first) {
  hosted::HostDirectory inside(file.directory);
  FileIdentity identity;
  hosted::Examination examination(sources_of(inside.get(), file, &identity), file.pending);
  if (!inside.opened() || !examination.summarize()) {
    report_unread(file, identity);
    return Found::kUnread;
  }
  if (json) put((*first ? "\n" : ",\n") + json_head(file, examination.summary()));
  *first = false;
  bool any = false;
  const bool read = examination.judge([&](const hosted::Problem& problem) {
    if (json) {
      put(json_problem(problem, !any));
    } else {
      print_line(file.shown + ": record " + std::to_string(problem.record) + ": " + problem.text);
    }
    any = true;
  });
  bool unread = !read;
  if (read && contrast) {
    std::string bytes;
    unread = hosted::read_file_bytes(inside.get(), std::string(file.name).c_str(), &bytes) !=
             platform::kOpened;
    for (const Unreadable& record : unread ? std::vector<Unreadable>()
                                           : unreadable_records(hosted::examine_collection(bytes),
                                                                *contrast)) {
      if (json) {
        put(std::string(any ? ",\n" : "\n") + "    " + unreadable_json(record));
      } else {
        print_line(file.shown + ": record " + std::to_string(record.record) + ": " + record.text);
      }
      any = true;
    }
  }
  // A reading that failed on the way still leaves a document that parses;
  // the message and the exit status tell.
  if (json) put(any ? "\n  ]}" : "]}");
  if (unread) {
    report_unread(file, identity);
    return Found::kUnread;
  }
  return any ? Found::kProblems : Found::kClean;
}

}  // namespace

int run_check(const std::vector<std::string>& words) {
  hosted::CommandLine line;
  if (!read_command_words("check", words, {{"json"}, {"contrast", "R[:K]"}}, &line)) {
    return kExitUsage;
  }
  const bool json = line.given("json");
  std::optional<hosted::Threshold> contrast;
  if (line.given("contrast")) {
    contrast.emplace();
    if (!read_threshold("check", line.value("contrast"), &*contrast)) return kExitUsage;
  }
  const std::vector<std::string>& paths = line.operands;

  std::vector<CollectionFile> files;
  bool readable = gather_collection_files(paths, Wanted::kCollectionsAndPending, &files);
  bool drawn = true;
  if (json) std::fputs("{\"files\": [", stdout);
  bool first = true;
  for (const CollectionFile& file : files) {
    switch (check_file(file, json, contrast, &first)) {
      case Found::kUnread:
        readable = false;
        break;
      case Found::kProblems:
        drawn = false;
        break;
      case Found::kClean:
        break;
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
