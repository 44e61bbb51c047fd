// kr_col mend: rewrites collection and pending files so that random-select
// mode draws every record they hold, replacing each as the color file is
// replaced; a file that needs nothing is not touched.
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "colordata/directory_lookup.h"
#include "colordata/temp_file.h"
#include "common/program_state.h"
#include "hosted/collection_structure.h"
#include "hosted/inside_directory.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/mend_plan.h"
#include "kr_col/messages.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

struct Options {
  bool dry_run = false;
  bool cut_names = false;
  std::vector<std::string> files;
};

// The color directories this run holds, by device and inode: a second hold
// of one would wait for the first.
std::set<std::pair<dev_t, ino_t>> held;

// Holds the current directory against filing runs, which append to pending
// files and rename them; false when another run holds it too long.
bool hold_current_directory(const char* directory) {
  struct stat info;
  if (stat(".", &info) == 0 && !held.insert({info.st_dev, info.st_ino}).second) return true;
  return platform::hold_directory(directory);
}

// Writes `bytes` (CR LF lines, no NUL) in place of the file `name` of the
// color directory `directory`.
bool replace_file(const char* directory, const std::string& name, const std::string& bytes) {
  if (!platform::can_replace(name.c_str())) return false;
  clear_debris(directory);
  char temp_path[kPathSize];
  int file = -1;
  if (create_temp_file(temp_path, directory, name.c_str(), &file) != platform::kOpened) {
    return false;
  }
  // The text layer writes each line end as CR LF.
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    if (c != '\r') text.push_back(c);
  }
  platform::write_text(file, text.c_str());
  return install_temp_file(file, temp_path, name.c_str(), true) == platform::kInstalled;
}

enum class Outcome { kClean, kMended, kLeft, kFailed };

Outcome mend_file(const CollectionFile& file, const Options& options) {
  const hosted::InsideDirectory inside(home_directory(), file.directory);
  char directory[kPathSize];
  char color_file_path[kPathSize];
  if (!inside.entered() || !build_paths(".", directory, color_file_path)) {
    print_error(file.shown + ": cannot be read");
    return Outcome::kFailed;
  }
  if (!options.dry_run && !hold_current_directory(directory)) {
    print_error(file.shown + ": another run of kr_tints holds its directory; left as it is");
    return Outcome::kFailed;
  }
  // Read once held, so that no filing run appends between the read and the
  // replacement.
  std::string bytes;
  if (!read_collection_file(file, &bytes)) return Outcome::kFailed;
  const hosted::Structure structure = hosted::examine_collection(bytes);
  if (structure.clean()) return Outcome::kClean;

  const MendPlan plan = plan_mend(structure, options.cut_names, shown_name);
  if (!plan.refusals.empty()) {
    for (const std::string& refusal : plan.refusals) {
      print_line(file.shown + ": cannot mend: " + refusal);
    }
    print_line(file.shown + ": left as it is");
    return Outcome::kLeft;
  }
  for (const std::string& change : plan.changes) print_line(file.shown + ": " + change);
  const hosted::Structure after = hosted::examine_collection(plan.bytes);
  const std::string all = std::to_string(after.records_in_file);
  if (options.dry_run) {
    print_line(file.shown + ": not written (--dry-run): random-select mode would draw all " + all +
               " records");
    return Outcome::kMended;
  }
  if (!replace_file(directory, path_here(file.name), plan.bytes)) {
    print_error(file.shown + ": could not be replaced; left as it is");
    return Outcome::kFailed;
  }
  print_line(file.shown + ": mended: random-select mode now draws all " + all + " records");
  return Outcome::kMended;
}

}  // namespace

int run_mend(const std::vector<std::string>& words) {
  Options options;
  bool only_files = false;
  for (const std::string& word : words) {
    if (only_files || word.size() < 2 || word[0] != '-') {
      options.files.push_back(word);
    } else if (word == "--") {
      only_files = true;
    } else if (word == "--dry-run" && !options.dry_run) {
      options.dry_run = true;
    } else if (word == "--cut-names" && !options.cut_names) {
      options.cut_names = true;
    } else {
      return usage_error(word + ": not an option of mend");
    }
  }
  if (options.files.empty()) return usage_error("mend: FILE is missing");

  std::vector<CollectionFile> files;
  bool usable = true;
  for (const std::string& path : options.files) {
    CollectionFile file;
    if (find_collection_file(path, Wanted::kCollectionsAndPending, &file)) {
      files.push_back(file);
    } else {
      usable = false;
    }
  }
  if (!usable) return kExitUsage;
  bool left = false;
  bool failed = false;
  for (const CollectionFile& file : files) {
    switch (mend_file(file, options)) {
      case Outcome::kClean:
      case Outcome::kMended:
        break;
      case Outcome::kLeft:
        left = true;
        break;
      case Outcome::kFailed:
        failed = true;
        break;
    }
  }
  if (std::fflush(stdout) != 0) failed = true;
  return left || failed ? kExitProblems : kExitFine;
}

}  // namespace kr_col
