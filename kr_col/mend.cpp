// kr_col mend: rewrites collection and pending files so that random-select
// mode draws every record they hold, replacing each as the color file is
// replaced; a file that needs nothing is not touched.
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/program_state.h"
#include "hosted/collection_structure.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/mend_plan.h"
#include "kr_col/messages.h"
#include "platform/hosted.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

struct Options {
  bool dry_run = false;
  bool cut_names = false;
  std::vector<std::string> files;
};

// The directories this run holds, each once, by device and inode (a second
// hold of one would wait for the first), open until the run ends.
std::map<std::pair<dev_t, ino_t>, std::unique_ptr<hosted::HostDirectory>> held;

enum class Held { kHeld, kUnreadable, kBusy };

// Holds the directory `host_directory` against filing runs, which append
// to pending files and rename them, and sets *directory to it.
Held hold(const std::string& host_directory, platform::Directory** directory) {
  auto opened = std::make_unique<hosted::HostDirectory>(host_directory);
  struct stat info;
  if (!opened->opened() || fstat(opened->get().handle, &info) != 0) return Held::kUnreadable;
  std::unique_ptr<hosted::HostDirectory>& kept = held[{info.st_dev, info.st_ino}];
  if (kept == nullptr) {
    if (!platform::hold_directory(&opened->get())) return Held::kBusy;
    kept = std::move(opened);
  }
  *directory = &kept->get();
  return Held::kHeld;
}

// Writes `bytes` (CR LF lines, no NUL) in place of the file `name` of
// `directory`.
bool replace_file(const platform::Directory& directory, const std::string& name,
                  const std::string& bytes) {
  platform::Target target;
  if (!platform::can_replace(directory, name.c_str(), &target)) return false;
  int file = -1;
  if (platform::create_temp_file(directory, &target, &file) != platform::kOpened) return false;
  // The text layer writes each line end as CR LF.
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    if (c != '\r') text.push_back(c);
  }
  platform::write_text(file, text.c_str());
  return platform::install_file(file, name.c_str(), &target) == platform::kInstalled;
}

enum class Outcome { kClean, kMended, kLeft, kFailed };

Outcome mend_file(const CollectionFile& file, const Options& options) {
  platform::Directory* directory = nullptr;
  const Held state = options.dry_run ? Held::kHeld : hold(file.directory, &directory);
  if (state == Held::kUnreadable) {
    print_error(file.shown + ": cannot be read");
    return Outcome::kFailed;
  }
  if (state == Held::kBusy) {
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
  if (!replace_file(*directory, file.name, plan.bytes)) {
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
