// kr_col mend: rewrites collection and pending files so that random-select
// mode draws every record they hold, replacing each as the color file is
// replaced; a file that needs nothing is not touched.
#include <new>
#include <string>
#include <vector>

#include "colordata/directory_lookup.h"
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

// Carries out the mend command for the files named on the command line. run_mend reads the words
// into Options, looks up every path before it mends a file, then turns the outcomes into one exit
// code. For each file, mend_file holds the directory, examines the file, asks mend_refusals
// whether mending can work, prints the changes and puts the mended file in place. Each of these
// readings takes a fresh source from the same SourceMaker.
struct Options {
  bool dry_run = false;
  bool cut_names = false;
  std::vector<std::string> files;
};

// kLeft is a file that mending refuses, kFailed one that could not be read, held or replaced; both
// make the exit code kExitProblems. A dry run that finds nothing to refuse counts as kMended.
enum class Outcome { kClean, kMended, kLeft, kFailed };

Outcome mend_file(const CollectionFile& file, const Options& options) {
  hosted::HostDirectory inside(file.directory);
  if (!inside.opened()) {
    print_error(file.shown + ": cannot be read");
    return Outcome::kFailed;
  }
  // A dry run writes nothing, so it takes no hold on the directory.
  if (!options.dry_run && !platform::hold_directory(&inside.get())) {
    print_error(file.shown + ": another run of kr_tints holds its directory; left as it is");
    return Outcome::kFailed;
  }
  // Read once held, so that no filing run appends between the reading and
  // the replacement.
  FileIdentity identity;
  const hosted::SourceMaker input = sources_of(inside.get(), file, &identity);
  hosted::Examination before(input, file.pending);
  bool problems = false;
  if (!before.summarize() ||
      !before.judge([&problems](const hosted::Problem&) { problems = true; })) {
    report_unread(file, identity);
    return Outcome::kFailed;
  }
  // A file without problems ends here, before anything is written.
  if (!problems) return Outcome::kClean;

  MendOptions mending;
  mending.cut_names = options.cut_names;
  mending.shown_name = hosted::utf8_from_shift_jis;
  int32_t records = 0;
  bool readable = true;
  const size_t refusals = mend_refusals(
      input, before.summary(), mending, file.pending,
      [&file](const std::string& refusal) { print_line(file.shown + ": cannot mend: " + refusal); },
      &records, &readable);
  if (!readable) {
    report_unread(file, identity);
    return Outcome::kFailed;
  }
  if (refusals > 0) {
    print_line(file.shown + ": left as it is");
    return Outcome::kLeft;
  }
  // The changes shown first, then made: a replacement that fails says so
  // after them.
  {
    // This pass throws its bytes away; it is read through for the change lines it prints.
    MendedSource shown(input(), before.summary(), mending, [&file](const std::string& change) {
      print_line(file.shown + ": " + change);
    });
    std::vector<char> chunk(1 << 14);
    bool read = shown.restart();
    while (read && shown.read(chunk.data(), chunk.size()) > 0) {
    }
    if (!read || shown.failed()) {
      report_unread(file, identity);
      return Outcome::kFailed;
    }
  }
  const std::string all = std::to_string(records);
  if (options.dry_run) {
    print_line(file.shown + ": not written (--dry-run): random-select mode would draw all " + all +
               " records");
    return Outcome::kMended;
  }
  // A new source without notes, so that the changes are not printed a second time.
  MendedSource mended(input(), before.summary(), mending);
  if (!put_file_in_place(inside.get(), file.name, &mended, false, &identity.changed)) {
    if (identity.changed) {
      print_error(file.shown + ": changed while it was read; left as it is");
    } else {
      print_error(file.shown + ": could not be replaced; left as it is");
    }
    return Outcome::kFailed;
  }
  print_line(file.shown + ": mended: random-select mode now draws all " + all + " records");
  return Outcome::kMended;
}

}  // namespace

int run_mend(const std::vector<std::string>& words) {
  hosted::CommandLine line;
  if (!read_command_words("mend", words, {{"dry-run"}, {"cut-names"}}, &line)) return kExitUsage;
  Options options;
  options.dry_run = line.given("dry-run");
  options.cut_names = line.given("cut-names");
  options.files = line.operands;
  if (options.files.empty()) return usage_error("mend: FILE is missing");

  // One unusable path stops the command before a file is touched, but the loop goes on so that the
  // other paths are looked up too.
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
    // A file that fails or is left as it is does not stop the ones after it.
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
  // Report lines may still sit in the buffer, so a failed write can first show here and has to
  // count as a failure.
  if (std::fflush(stdout) != 0) failed = true;
  return left || failed ? kExitProblems : kExitFine;
}

}  // namespace kr_col
