// Filing mode: appends the divine-will color set of the color file to the
// pending collection file GDmmdd_k.DAT, and makes that a .COL file once it
// holds eight records.
#include "colordata/collection.h"
#include "colordata/color_file.h"
#include "colordata/file_names.h"
#include "common/console_texts.h"
#include "common/error_exit.h"
#include "common/output.h"
#include "common/program_state.h"
#include "common/text.h"
#include "modes/modes.h"
#include "modes/xsearch.h"
#include "platform/platform.h"

namespace {

constexpr int kRecordsPerCollection = 8;
constexpr int kNamesPerDay = 10;  // digits 0..9

// A new pending file's name: "GD", month, day, "_" and the number of files
// of that prefix made before (ending the program when ten exist), ".DAT".
void name_new_pending_file() {
  platform::LocalTime now;
  platform::read_clock(&now);
  copy_text(state.source_name, kPendingPrefix);
  append_two_digits(state.source_name, kSourceNameSize, now.month);
  append_two_digits(state.source_name, kSourceNameSize, now.day);
  append_text(state.source_name, "_");
  char pattern[kSourceNameSize];
  copy_text(pattern, state.source_name);
  append_text(pattern, "*.*");
  int taken = 0;
  platform::FindRecord found = {};
  while (xfind_file(&state.color_directory, pattern, &found)) ++taken;
  if (taken >= kNamesPerDay) {
    append_text(state.source_name, "n.");
    append_text(state.source_name, kCollectionExtension);
    fail(kNoMorePendingNames);
  }
  const char digit[2] = {static_cast<char>('0' + taken), '\0'};
  append_text(state.source_name, digit);
  append_text(state.source_name, ".");
  append_text(state.source_name, kPendingExtension);
}

// Sets the source name to the pending file: the first one in directory
// order, or a new name. True when it exists; *size: its size as listed
// (under the hold no other filing changes it).
bool choose_pending_file(int32_t* size) {
  platform::FindRecord found = {};
  const bool existing = xfind_file(&state.color_directory, kPendingPattern, &found);
  *size = found.size;
  if (existing) {
    copy_text(state.source_name, found.name);
  } else {
    name_new_pending_file();
  }
  return existing;
}

// What an existing pending file holds, as its first line and size tell.
enum class Pending {
  kUnstarted,  // empty, or the header alone: filed into as a new file
  kOpen,       // the header, the blank line and fewer than eight records
  kFull,       // eight records or more: it is a collection already
};

// Ends the program with error 5 when the file is not a pending file that
// filing wrote (its first line is not the header): appended to, its records
// would be misread.
Pending xinspect_pending_file(const char* name, int32_t size) {
  int file = -1;
  if (platform::open_file(state.color_directory, name, platform::kReadText, &file) !=
      platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  char first_line[kLineSize];
  const bool any = platform::read_line(file, first_line, kLineSize);
  platform::close_file(file);
  const bool started = any && layout_of(first_line) == Layout::kCurrent;
  if (size < kHeaderBytes && (!any || started)) return Pending::kUnstarted;
  if (!started) fail(kCannotOpenCollection);
  return count_after_append(size) - 1 >= kRecordsPerCollection ? Pending::kFull : Pending::kOpen;
}

[[noreturn]] void fail_to_write_pending() {
  copy_text(state.unwritten_name, state.source_name);
  fail(kWriteFailed);
}

// Appends the record to the existing pending file; its record count after
// that, from its size before. A failed append is cut back to that size
// (close_file).
int32_t append_to_pending(const char* name, int32_t size_before, const ColorFileLines& lines) {
  int file = -1;
  if (platform::open_file(state.color_directory, name, platform::kAppendText, &file) !=
      platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  write_record(file, lines, false);
  if (!platform::close_file(file)) fail_to_write_pending();
  return count_after_append(size_before);
}

// Writes a new pending file whole under a temporary name, then gives it its
// name (or, with `replace`, puts it in place of the unstarted file there),
// so that no half-written pending file is ever seen. Its count is 1. A name
// taken by anything (a directory, a link) is error 5.
int32_t create_pending(const char* name, const ColorFileLines& lines, bool replace) {
  static platform::Target target;  // kept off the small DOS stack
  if (replace && !platform::can_replace(state.color_directory, name, &target)) {
    fail(kCannotOpenCollection);
  }
  const platform::Target* const replaced = replace ? &target : nullptr;
  int file = -1;
  if (platform::create_temp_file(state.color_directory, replaced, &file) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  write_record(file, lines, true);
  const platform::InstallStatus installed = platform::install_file(file, name, replaced);
  if (installed != platform::kInstalled) {
    if (installed == platform::kTaken) fail(kCannotOpenCollection);
    fail_to_write_pending();
  }
  return 1;
}

// Renames the pending file to its .COL name (error 12 when refused) and
// reports it.
void rename_to_collection() {
  copy_text(state.new_name, state.source_name);
  // The name ends in ".DAT": the extension becomes COL.
  copy_text(state.new_name + text_length(state.new_name) - 3, 4, kCollectionExtension);
  if (!platform::rename_file(state.color_directory, state.source_name, state.new_name)) {
    fail(kRenameFailed);
  }
  print_format(texts::kRenameReport, state.source_name, state.new_name);
}

}  // namespace

void run_filing_mode() {
  // Other filings in this directory wait until this run has ended.
  if (!platform::hold_directory(&state.color_directory)) fail(kDirectoryBusy);
  int32_t size = 0;
  bool existing = choose_pending_file(&size);
  static ColorFileLines lines;  // kept off the small DOS stack
  if (!read_color_file(state.color_directory, kColorFileName, &lines)) fail(kCannotOpenColorFile);
  if (!is_divine_will_form(lines)) fail(kNotDivineWill);

  // The pending file's name, as the source name may change below.
  char name[kSourceNameSize];
  copy_text(name, state.source_name);
  const Pending pending = existing ? xinspect_pending_file(name, size) : Pending::kUnstarted;
  if (pending == Pending::kFull) {
    // A run cut short before its rename left a full file: the rename comes
    // first, and this record starts the next pending file.
    rename_to_collection();
    name_new_pending_file();
    copy_text(name, state.source_name);
    existing = false;
  }
  const int32_t count =
      pending == Pending::kOpen ? append_to_pending(name, size, lines)
                                : create_pending(name, lines, existing);

  // The data name without its last two characters (a space and the line end).
  const char* name_line = lines.line[kDataNameLine];
  const int name_length = text_length(name_line) - 2;
  state.data_name[0] = '\0';
  if (name_length > 0) append_bytes(state.data_name, kDataNameSize, name_line, name_length);

  print_format(texts::kFilingReport, state.data_name, state.source_name, state.source_name,
               static_cast<int>(count));
  if (count >= kRecordsPerCollection) rename_to_collection();
}
