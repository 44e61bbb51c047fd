// kr_col apply: writes one chosen record of a collection file into the
// KR_COLOR.DAT beside it, as random-select mode writes a record it draws,
// with the same report and the same errors.
#include <stdint.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "colordata/collection.h"
#include "colordata/directory_lookup.h"
#include "common/console_texts.h"
#include "common/error_exit.h"
#include "common/output.h"
#include "common/program_state.h"
#include "common/text.h"
#include "hosted/collection_structure.h"
#include "kr_col/collection_files.h"
#include "kr_col/commands.h"
#include "kr_col/messages.h"
#include "modes/modes.h"
#include "platform/hosted.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

// Record `index` (from 0) of `file` as the color set, by random-select
// mode's own steps after its draw. Any failure ends the program through
// kr_tints' error exit.
[[noreturn]] void apply_record(const CollectionFile& file, int32_t index) {
  // The file's directory is the color directory for the rest of the run.
  hosted::open_host_directory(file.directory.c_str(), &state.color_directory);
  if (state.color_directory.handle < 0 ||
      !build_paths(".", state.directory, state.color_file_path)) {
    print_error(file.shown + ": cannot be read");
    std::exit(kExitUsage);
  }
  xcopy_collection_record(file.name.c_str(), 0, index);
  platform::exit_program(kExitFine);
}

// The records `file` holds by its lines, as check counts them; -1, after a
// message, when it cannot be read.
int32_t records_held(const CollectionFile& file) {
  hosted::HostDirectory inside(file.directory);
  FileIdentity identity;
  hosted::Examination examination(sources_of(inside.get(), file, &identity), file.pending);
  if (!inside.opened() || !examination.summarize()) {
    report_unread(file, identity);
    return -1;
  }
  return examination.summary().records_in_file;
}

// A record number from 1, as kr_view counts them; 0 when the word is none.
int32_t record_number(const std::string& word) {
  if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return static_cast<int32_t>(std::strtol(word.c_str(), nullptr, 10));
}

// A data name line as its record holds it, without its line end and
// trailing spaces.
std::string bare_name(const char* line) {
  std::string name(line);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The index of the first record of `file` whose data name is `text`, in
// Shift-JIS or in UTF-8; -1 when none is.
int32_t find_name(const CollectionFile& file, const std::string& text) {
  hosted::HostDirectory inside(file.directory);
  int handle = -1;
  if (!inside.opened() || platform::open_file(inside.get(), file.name.c_str(), platform::kReadText,
                                              &handle) != platform::kOpened) {
    print_error(file.shown + ": cannot be read");
    return -1;
  }
  char first_line[kLineSize];
  platform::read_line(handle, first_line, kLineSize);
  RecordReader reader;
  begin_records(&reader, handle, first_line);
  static ColorRecord record;
  int32_t found = -1;
  for (int32_t index = 0; found < 0; ++index) {
    read_next_record(&reader, &record);
    if (record.data_name[0] == '\0') break;  // the file has ended
    const std::string name = bare_name(record.data_name);
    if (name == text || hosted::utf8_from_shift_jis(name) == text) found = index;
  }
  platform::close_file(handle);
  return found;
}

}  // namespace

int run_apply(const std::vector<std::string>& words) {
  hosted::CommandLine line;
  if (!read_command_words("apply", words, {{"name", "TEXT"}}, &line)) return kExitUsage;
  const std::vector<std::string>& operands = line.operands;
  if (line.given("name") && operands.size() <= 1) {
    const std::string text = line.value("name");
    const std::vector<std::string>& paths = operands;
    std::vector<CollectionFile> files;
    if (!gather_collection_files(paths, Wanted::kCollections, &files)) return kExitUsage;
    for (const CollectionFile& file : files) {
      const int32_t index = find_name(file, text);
      if (index >= 0) apply_record(file, index);
    }
    print_error("no record of " + std::to_string(files.size()) +
                (files.size() == 1 ? " collection file" : " collection files") +
                " has the data name \"" + text + "\"");
    return kExitProblems;
  }
  if (line.given("name") || operands.size() != 2 || operands[0].empty()) {
    return usage_error("apply takes FILE N, or --name TEXT [PATH]");
  }
  const int32_t number = record_number(operands[1]);
  if (number < 1) return usage_error(operands[1] + ": not a record number (1, 2, ...)");
  CollectionFile file;
  if (!find_collection_file(operands[0], Wanted::kCollectionsAndPending, &file)) return kExitUsage;
  // Past what any count by the file's size reaches, the file is read to
  // count its records; otherwise the run reads as random-select mode does.
  const int32_t held = number > record_count(file.size, Layout::kHeaderless) ? records_held(file)
                                                                              : number;
  if (held < 0) return kExitUsage;
  if (number > held) {
    print_error(file.shown + ": no record " + operands[1] + ": the file holds " +
                (held == 0 ? std::string("no record")
                           : std::to_string(held) + (held == 1 ? " record" : " records")));
    return kExitProblems;
  }
  apply_record(file, number - 1);
}

}  // namespace kr_col
