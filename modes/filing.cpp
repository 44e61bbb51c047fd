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
constexpr int kDayPrefixLength = 7;  // "GD", month, day, "_"
constexpr char kCtrlZ = 26;

// `prefix`, the digit of `number` (or the letter n) and "." and `extension`
// as `name`; false when that does not fit.
[[nodiscard]] bool numbered_name(char (&name)[kSourceNameSize], const char* prefix,
                                 char number, const char* extension) {
  const char digit[3] = {number, '.', '\0'};
  return copy_text(name, prefix) && append_text(name, digit) && append_text(name, extension);
}

// Error 4, shown with the name `prefix`, "n" and ".COL".
[[noreturn]] void fail_no_more_names(const char* prefix) {
  char name[kSourceNameSize];
  if (!numbered_name(name, prefix, 'n', kCollectionExtension)) name[0] = '\0';
  fail_naming(kNoMorePendingNames, state.source_name, name);
}

// The names of one day's prefix ("GD", month, day, "_") in the color
// directory: how many files have it and at most one more character (any
// extension or none), and which numbers 0..9 have their .DAT or .COL name
// taken, one bit per number. `vacant`: the search left out no entry it
// matched, so the names of a number with neither bit are free in every
// letter case. `pending`: the search found a pending file.
struct DayNames {
  int count;
  uint16_t dat_taken;
  uint16_t col_taken;
  bool vacant;
  bool pending;
};

// Lists the names of the day's prefix `prefix`. With `size`, the same
// search looks for the pending files first: the first one in directory
// order becomes the source name, *size its size as listed (under the hold
// no other filing changes it), and the search ends there, as the day's
// names are needed only for a new pending file.
DayNames xlist_day_names(const char* prefix, int32_t* size = nullptr) {
  char pattern[kSourceNameSize];
  if (!copy_text(pattern, prefix) || !append_text(pattern, "*.*")) fail_no_more_names(prefix);
  const bool pending = size != nullptr;
  DayNames names = {0, 0, 0, false, false};
  platform::FindRecord found = {};
  while (!names.pending &&
         detail::xfound_or_fail(platform::find_file(&state.color_directory,
                                                    pending ? kPendingPattern : pattern, &found,
                                                    pending ? pattern : nullptr))) {
    if (pending && (found.matched & platform::kMatchesPattern) != 0) {
      names.pending = true;
      *size = found.size;
      if (!copy_text(state.source_name, found.name)) fail(kCannotOpenCollection);
      continue;
    }
    ++names.count;
    // The search matched the prefix: what follows it tells a numbered name.
    const char* rest = found.name + kDayPrefixLength;
    if (text_length(found.name) <= kDayPrefixLength || rest[0] < '0' || rest[0] > '9' ||
        rest[1] != '.') {
      continue;
    }
    const uint16_t bit = static_cast<uint16_t>(1u << (rest[0] - '0'));
    if (equal_ignoring_ascii_case(rest + 2, kPendingExtension)) names.dat_taken |= bit;
    if (equal_ignoring_ascii_case(rest + 2, kCollectionExtension)) names.col_taken |= bit;
  }
  names.vacant = found.all_listed;
  return names;
}

// Sets the source name to the pending file, the first one in directory
// order (with `size`: see xlist_day_names), or else to a new pending
// file's name: "GD", month, day, "_", a number and ".DAT". The number is
// that of the files of the prefix made before, moved up to the first whose
// .DAT and .COL names are both free, so that the file can become a
// collection at eight records. Ten such files, or no free number, end the
// program with error 4. *names: what the search found.
void xchoose_pending_file(DayNames* names, int32_t* size = nullptr) {
  platform::LocalTime now;
  platform::read_clock(&now);
  char prefix[kSourceNameSize];
  if (!copy_text(prefix, kPendingPrefix) || !append_two_digits(prefix, kSourceNameSize, now.month) ||
      !append_two_digits(prefix, kSourceNameSize, now.day) || !append_text(prefix, "_")) {
    fail_no_more_names("");
  }
  *names = xlist_day_names(prefix, size);
  if (names->pending) return;
  int number = names->count;
  while (number < kNamesPerDay && ((names->dat_taken | names->col_taken) >> number & 1u) != 0) {
    ++number;
  }
  if (number >= kNamesPerDay ||
      !numbered_name(state.source_name, prefix, static_cast<char>('0' + number),
                     kPendingExtension)) {
    fail_no_more_names(prefix);
  }
}

// What an existing pending file holds, as its first line and size tell.
enum class Pending {
  kUnstarted,  // empty, or the header alone: filed into as a new file
  kOpen,       // the header, the blank line and fewer than eight records
  kFull,       // eight records or more: it is a collection already
};

struct PendingFile {
  Pending kind;
  int32_t size;  // bytes on disk, as inspected
  int32_t keep;  // kOpen: of them, the header and the whole records
};

// True when the last of the `size` bytes of the file `name` is a Ctrl-Z.
bool ends_in_ctrl_z(const char* name, int32_t size) {
  int file = -1;
  if (platform::open_file(state.color_directory, name, platform::kReadBinary, &file) !=
      platform::kOpened) {
    return false;
  }
  // Pieces of one byte: the bytes before the last are read past one by one.
  char last[2];
  const bool found = drop_lines(file, size - 1, 2) && platform::read_line(file, last, 2) &&
                     last[0] == kCtrlZ;
  platform::close_file(file);
  return found;
}

// Ends the program with error 5 when the file is not a pending file that
// filing wrote: its first line is not the header, or (when it is to be
// appended to) it is not the header and whole records, with at most a
// Ctrl-Z after them. Appended to, its records would be misread, or lie
// after the end of its text.
PendingFile xinspect_pending_file(const char* name, int32_t size) {
  int file = -1;
  if (platform::open_file(state.color_directory, name, platform::kReadText, &file) !=
      platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  char first_line[kLineSize];
  const bool any = platform::read_line(file, first_line, kLineSize);
  platform::close_file(file);
  const bool started = any && layout_of(first_line) == Layout::kCurrent;
  PendingFile pending = {Pending::kUnstarted, size, size};
  if (size < kHeaderBytes && (!any || started)) return pending;
  if (!started) fail(kCannotOpenCollection);
  if (count_after_append(size) - 1 >= kRecordsPerCollection) {
    pending.kind = Pending::kFull;
    return pending;
  }
  pending.kind = Pending::kOpen;
  const int32_t tail = (size - kHeaderBytes) % kRecordBytes;
  // A Ctrl-Z after the records (as DOS editors leave one) ends the text
  // anyway: it is cut off before the append.
  if (tail == 1 && ends_in_ctrl_z(name, size)) pending.keep = size - 1;
  if (size - pending.keep != tail) fail(kCannotOpenCollection);
  return pending;
}

[[noreturn]] void fail_to_write_pending() {
  fail_naming(kWriteFailed, state.unwritten_name, state.source_name);
}

// Appends the record to the existing pending file, cut first to its whole
// records; its record count after that. A failed append is cut back to the
// whole records (close_file).
int32_t xappend_to_pending(const char* name, const PendingFile& pending,
                           const ColorFileLines& lines) {
  int file = -1;
  if (platform::open_file(state.color_directory, name, platform::kAppendText, &file) !=
      platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  const int32_t size_before = pending.keep;
  // Only a file that is still as inspected is cut.
  if (size_before != pending.size && !platform::truncate_file(file, pending.size, size_before)) {
    platform::close_file(file);
    fail(kCannotOpenCollection);
  }
  write_record(file, lines, false);
  if (!platform::close_file(file)) fail_to_write_pending();
  return count_after_append(size_before);
}

// Writes a new pending file whole under a temporary name, then gives it its
// name (or, with `replace`, puts it in place of the unstarted file there),
// so that no half-written pending file is ever seen. Its count is 1. A name
// taken by anything (a directory, a link) is error 5. `vacant`: a new name
// that the search showed free in every letter case.
int32_t xcreate_pending(const char* name, const ColorFileLines& lines, bool replace,
                        bool vacant) {
  static platform::Target target;  // kept off the small DOS stack
  if (replace && !platform::can_replace(state.color_directory, name, &target)) {
    fail(kCannotOpenCollection);
  }
  const platform::Target* const replaced = replace ? &target : nullptr;
  target.vacant = !replace && vacant;
  int file = -1;
  if (platform::create_temp_file(state.color_directory, replaced, &file) != platform::kOpened) {
    fail(kCannotOpenCollection);
  }
  write_record(file, lines, true);
  const platform::InstallStatus installed = platform::install_file(file, name, target.vacant ? &target : replaced);
  if (installed != platform::kInstalled) {
    if (installed == platform::kTaken) fail(kCannotOpenCollection);
    fail_to_write_pending();
  }
  return 1;
}

// True when a file of the color directory has the name `name`.
bool xname_taken(const char* name) {
  platform::FindRecord found = {};
  return xfind_file(&state.color_directory, name, &found);
}

// Renames the pending file to its .COL name, or, when a file has that
// name, to the first free .COL name of its prefix (error 4 when none is
// free), and reports it. Error 12 when the rename fails.
void xrename_to_collection() {
  // The name ends in ".DAT": the extension becomes COL.
  state.new_name[0] = '\0';
  if (!append_bytes(state.new_name, kSourceNameSize, state.source_name,
                    text_length(state.source_name) - 3) ||
      !append_text(state.new_name, kCollectionExtension)) {
    fail(kRenameFailed);
  }
  if (!platform::rename_file(state.color_directory, state.source_name, state.new_name)) {
    if (!xname_taken(state.new_name)) fail(kRenameFailed);
    // A pending file's name is its day's prefix and one character more.
    char prefix[kSourceNameSize] = "";
    if (!append_bytes(prefix, kSourceNameSize, state.source_name, kDayPrefixLength)) {
      fail(kRenameFailed);
    }
    const DayNames names = xlist_day_names(prefix);
    int number = 0;
    while (number < kNamesPerDay && (names.col_taken >> number & 1u) != 0) ++number;
    if (number >= kNamesPerDay) fail_no_more_names(prefix);
    if (!numbered_name(state.new_name, prefix, static_cast<char>('0' + number),
                       kCollectionExtension)) {
      fail(kRenameFailed);
    }
    if (!platform::rename_file(state.color_directory, state.source_name, state.new_name)) {
      fail(kRenameFailed);
    }
  }
  print_format(texts::kRenameReport, state.source_name, state.new_name);
}

}  // namespace

void xrun_filing_mode() {
  // Other filings in this directory wait until this run has ended.
  if (!platform::hold_directory(&state.color_directory)) fail(kDirectoryBusy);
  int32_t size = 0;
  DayNames names;
  xchoose_pending_file(&names, &size);
  bool existing = names.pending;
  static ColorFileLines lines;  // kept off the small DOS stack
  if (!read_color_file(state.color_directory, kColorFileName, &lines)) fail(kCannotOpenColorFile);
  if (!is_divine_will_form(lines)) fail(kNotDivineWill);

  // The pending file's name, as the source name may change below.
  char name[kSourceNameSize];
  if (!copy_text(name, state.source_name)) fail(kCannotOpenCollection);
  const PendingFile pending =
      existing ? xinspect_pending_file(name, size) : PendingFile{Pending::kUnstarted, 0, 0};
  if (pending.kind == Pending::kFull) {
    // A run cut short before its rename left a full file: the rename comes
    // first, and this record starts the next pending file.
    xrename_to_collection();
    xchoose_pending_file(&names);
    if (!copy_text(name, state.source_name)) fail(kCannotOpenCollection);
    existing = false;
  }
  const int32_t count = pending.kind == Pending::kOpen ? xappend_to_pending(name, pending, lines)
                                                       : xcreate_pending(name, lines, existing, names.vacant);

  // The data name without its last two characters (a space and the line end).
  const char* name_line = lines.line[kDataNameLine];
  const int name_length = text_length(name_line) - 2;
  state.data_name[0] = '\0';
  if (name_length > 0 && !append_bytes(state.data_name, kDataNameSize, name_line, name_length)) {
    fail(kNotDivineWill);
  }

  print_format(texts::kFilingReport, state.data_name, state.source_name, state.source_name,
               static_cast<int>(count));
  if (count >= kRecordsPerCollection) xrename_to_collection();
}
