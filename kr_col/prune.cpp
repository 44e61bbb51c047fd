// kr_col prune --contrast R[:K] [--dry-run] [PATH...]: parks every record of
// the collection files (*.COL) of each PATH that has fewer than K pairs at
// a contrast ratio of R, so that random-select mode no longer draws it.
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hosted/collection_structure.h"
#include "hosted/source_path.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/messages.h"
#include "kr_col/moves.h"
#include "kr_col/parked_file.h"
#include "kr_col/readability.h"

namespace kr_col {
namespace {

struct Options {
  std::optional<hosted::Threshold> contrast;
  bool dry_run = false;
  std::vector<std::string> paths;
};

std::string number_list(const std::vector<int32_t>& numbers) {
  std::string text;
  for (const int32_t number : numbers) text += (text.empty() ? "" : ", ") + std::to_string(number);
  return text;
}

// The records of `collection` below the threshold, from 1.
std::vector<int32_t> below(const Collection& collection, const hosted::Threshold& threshold) {
  std::vector<int32_t> numbers;
  for (size_t i = 0; i < collection.records.size(); ++i) {
    const RecordColors colors = record_colors(collection.records[i]);
    if (!hosted::passes(colors.palette, colors.attributes, threshold)) {
      numbers.push_back(static_cast<int32_t>(i + 1));
    }
  }
  return numbers;
}

struct Directory {
  std::string host;   // the host path files name as their directory
  std::string shown;  // how messages name it, with its slash
  std::vector<CollectionFile> files;
};

// Prunes the files of one directory; false when any could not be. A
// directory without collection files may still hold an unfinished move,
// which is finished all the same.
bool prune_directory(const Directory& directory, const Options& options) {
  const std::vector<CollectionFile>& files = directory.files;
  MoveDirectory moves(directory.host, directory.shown);
  if (!options.dry_run && !moves.open()) return false;
  bool all = true;
  struct Pruned {
    std::string name;
    std::vector<int32_t> numbers;
    size_t held;
  };
  std::vector<Pruned> pruned;
  for (const CollectionFile& file : files) {
    Collection collection;
    if (!options.dry_run) {
      if (!moves.read_collection(file.name, &collection)) {
        all = false;
        continue;
      }
    } else {
      // A dry run holds nothing and reads the file as it stands, by the
      // same rules as a move.
      std::string bytes;
      if (!read_collection_file(file, &bytes)) {
        all = false;
        continue;
      }
      if (!records_of(bytes, &collection.records)) {
        print_error(file.shown +
                    ": not in the form filing writes, with every record drawn as it stands "
                    "(see kr_col check, kr_col mend); left as it is");
        all = false;
        continue;
      }
      const std::vector<int32_t> numbers = below(collection, *options.contrast);
      if (!numbers.empty()) {
        print_line(file.shown + ": would park " + (numbers.size() == 1 ? "record " : "records ") +
                   number_list(numbers) + " of " + std::to_string(collection.records.size()) +
                   " (not written: --dry-run)");
      }
      continue;
    }
    if (!collection.exists) continue;
    const std::vector<int32_t> numbers = below(collection, *options.contrast);
    std::unordered_map<std::string_view, int32_t> copies;
    if (!numbers.empty()) {
      for (const std::string& record : collection.records) ++copies[record];
    }
    for (const int32_t number : numbers) {
      const std::string& record = collection.records[number - 1];
      moves.entries().push_back({ParkedEntry::State::kParking, file.name, copies[record], record});
    }
    if (!numbers.empty()) pruned.push_back({file.name, numbers, collection.records.size()});
  }
  if (options.dry_run || pruned.empty()) return all;
  if (!moves.commit()) return false;
  for (const Pruned& file : pruned) {
    const size_t left = file.held - file.numbers.size();
    print_line(moves.shown(file.name) + ": parked " +
               (file.numbers.size() == 1 ? "record " : "records ") + number_list(file.numbers) +
               " in " + moves.shown(kParkedName) +
               (left == 0 ? "; it held no more records and is removed from the draw"
                          : "; " + std::to_string(left) + " left"));
  }
  return all;
}

}  // namespace

int run_prune(const std::vector<std::string>& words) {
  hosted::CommandLine line;
  if (!read_command_words("prune", words, {{"contrast", "R[:K]"}, {"dry-run"}}, &line)) {
    return kExitUsage;
  }
  if (!line.given("contrast")) return usage_error("prune: --contrast R[:K] is missing");
  Options options;
  options.contrast.emplace();
  if (!read_threshold("prune", line.value("contrast"), &*options.contrast)) return kExitUsage;
  options.dry_run = line.given("dry-run");
  options.paths = line.operands;

  std::vector<CollectionFile> files;
  bool all = gather_collection_files(options.paths, Wanted::kCollections, &files);
  // One move per directory, its files in the order they were found.
  std::vector<Directory> directories;
  for (const std::string& path : options.paths) {
    const hosted::FoundSource found = hosted::find_source(path, false);
    if (found.error == 0 && S_ISDIR(found.info.st_mode)) {
      directories.push_back({found.host.path, path.back() == '/' ? path : path + "/", {}});
    }
  }
  for (const CollectionFile& file : files) {
    bool placed = false;
    for (Directory& directory : directories) {
      if (directory.host == file.directory) {
        directory.files.push_back(file);
        placed = true;
        break;
      }
    }
    if (!placed) {
      directories.push_back({file.directory, file.shown.substr(0, file.shown.size() - file.name.size()),
                             {file}});
    }
  }
  for (const Directory& directory : directories) {
    if (!prune_directory(directory, options)) all = false;
  }
  if (std::fflush(stdout) != 0) all = false;
  return all ? kExitFine : kExitProblems;
}

}  // namespace kr_col
