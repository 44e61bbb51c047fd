// Filing mode: appends the divine-will color set of the color file to the
// pending collection file GDmmdd_k.DAT, and makes that a .COL file once it
// holds eight records.
#include "colordata/collection.h"
#include "colordata/color_file.h"
#include "colordata/temp_file.h"
#include "common/console.h"
#include "common/program_state.h"
#include "common/text.h"
#include "common/texts.h"
#include "modes/modes.h"
#include "modes/search.h"
#include "platform/platform.h"

namespace {

constexpr int kRecordsPerCollection = 8;
constexpr int kNamesPerDay = 10;  // digits 0..9
constexpr int32_t kPendingHeaderBytes = 28;  // the header line, the blank line

// A new pending file's name: "GD", month, day, "_" and the number of files
// of that prefix made before (ending the program when ten exist), ".DAT".
void name_new_pending_file() {
  platform::LocalTime now;
  platform::local_time(&now);
  copy_text(state.source_name, "GD");
  append_two_digits(state.source_name, kSourceNameSize, now.month);
  append_two_digits(state.source_name, kSourceNameSize, now.day);
  append_text(state.source_name, "_");
  char pattern[kPathSize];
  copy_text(pattern, state.path);
  append_text(pattern, state.source_name);
  append_text(pattern, "*.*");
  int taken = 0;
  platform::FindRecord found;
  for (bool more = search_found(platform::find_first(pattern, &found)); more;
       more = search_found(platform::find_next(&found))) {
    ++taken;
  }
  if (taken >= kNamesPerDay) {
    append_text(state.source_name, "n.COL");
    fail(kNoMorePendingNames);
  }
  const char digit[2] = {static_cast<char>('0' + taken), '\0'};
  append_text(state.source_name, digit);
  append_text(state.source_name, ".DAT");
}

// Sets the source name to the pending file, the first one in directory order
// or a new name, and appends it to the path buffer; true when it exists.
bool choose_pending_file() {
  char pattern[kPathSize];
  copy_text(pattern, state.path);
  append_text(pattern, "GD????_?.DAT");
  platform::FindRecord found;
  const bool existing = search_found(platform::find_first(pattern, &found));
  if (existing) {
    copy_text(state.source_name, found.name);
  } else {
    name_new_pending_file();
  }
  append_text(state.path, state.source_name);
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
Pending xinspect_pending_file(int32_t* size) {
  int file = -1;
  if (platform::open_file(state.path, platform::kReadText, &file) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  char first_line[kLineSize];
  const bool any = platform::read_line(file, first_line, kLineSize);
  *size = platform::file_size(file);
  platform::close_file(file);
  const bool started = any && layout_of(first_line) == Layout::kCurrent;
  if (*size < kPendingHeaderBytes && (!any || started)) return Pending::kUnstarted;
  if (!started) fail(kCannotOpenCollection);
  return count_after_append(*size) - 1 >= kRecordsPerCollection ? Pending::kFull : Pending::kOpen;
}

[[noreturn]] void fail_to_write_pending() {
  copy_text(state.unwritten_name, state.source_name);
  fail(kWriteFailed);
}

// Appends the record to the existing pending file; its record count after
// that. A failed append is cut back to the file's old size.
int32_t append_to_pending(const ColorFileLines& lines) {
  int file = -1;
  if (platform::open_file(state.path, platform::kAppendText, &file) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  const int32_t size_before = platform::file_size(file);
  write_record(file, lines, false);
  if (!platform::flush_file(file)) {
    platform::truncate_file(file, size_before);
    platform::close_file(file);
    fail_to_write_pending();
  }
  if (!platform::close_file(file)) {
    if (platform::open_file(state.path, platform::kAppendText, &file) == platform::kOpened) {
      platform::truncate_file(file, size_before);
      platform::close_file(file);
    }
    fail_to_write_pending();
  }
  return count_after_append(size_before);
}

// Writes a new pending file whole under a temporary name, then gives it its
// name (or, with `replace`, puts it in place of the unstarted file there),
// so that no half-written pending file is ever seen. Its count is 1. A name
// taken by anything (a directory, a link) is error 5.
int32_t create_pending(const ColorFileLines& lines, bool replace) {
  if (replace && !platform::can_replace(state.path)) fail(kCannotOpenCollection);
  char temp_path[kPathSize];
  int file = -1;
  if (create_temp_file(temp_path, state.path, &file) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  write_record(file, lines, true);
  const platform::InstallStatus installed =
      platform::install_file(file, temp_path, state.path, replace);
  if (installed != platform::kInstalled) {
    platform::remove_file(temp_path);
    if (installed == platform::kTaken) fail(kCannotOpenCollection);
    fail_to_write_pending();
  }
  return 1;
}

void rename_to_collection() {
  char new_path[kPathSize];
  copy_text(new_path, state.path);
  copy_text(state.new_name, state.source_name);
  // Both names end in ".DAT": the extension becomes COL.
  copy_text(new_path + text_length(new_path) - 3, 4, "COL");
  copy_text(state.new_name + text_length(state.new_name) - 3, 4, "COL");
  if (!platform::rename_file(state.path, new_path)) fail(kRenameFailed);
  print_format(texts::kRenameReport, state.source_name, state.new_name);
}

}  // namespace

void run_filing_mode() {
  // Other filings in this directory wait until this run has ended.
  if (!platform::hold_directory(state.path)) fail(kDirectoryBusy);
  char directory[kPathSize];
  copy_text(directory, state.path);
  bool existing = choose_pending_file();
  // After the search, whose read of the directory already saw any debris.
  clear_debris();
  static ColorFileLines lines;  // kept off the small DOS stack
  if (!read_color_file(state.color_file_path, &lines)) fail(kCannotOpenColorFile);
  if (!is_divine_will_form(lines)) fail(kNotDivineWill);

  int32_t size = 0;
  const Pending pending = existing ? xinspect_pending_file(&size) : Pending::kUnstarted;
  if (pending == Pending::kFull) {
    // A run cut short before its rename left a full file: the rename comes
    // first, and this record starts the next pending file.
    rename_to_collection();
    copy_text(state.path, directory);
    name_new_pending_file();
    append_text(state.path, state.source_name);
    existing = false;
  }
  const int32_t count = pending == Pending::kOpen ? append_to_pending(lines)
                                                  : create_pending(lines, existing);

  // The data name without its last two characters (a space and the line end).
  const char* name_line = lines.line[kDataNameLine];
  const int name_length = text_length(name_line) - 2;
  state.data_name[0] = '\0';
  if (name_length > 0) append_bytes(state.data_name, kDataNameSize, name_line, name_length);

  print_format(texts::kFilingReport, state.data_name, state.source_name, state.source_name,
               static_cast<int>(count));
  if (count >= kRecordsPerCollection) rename_to_collection();
}
