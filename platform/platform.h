// The file, directory, clock and console services: all the program knows of
// its host. Paths are DOS paths (backslashes, 8.3 names). Every function here
// is freestanding-safe to call; backends live in platform/posix and
// platform/dos, the buffered text layer in platform/files.cpp is shared.
#pragma once

#include <stdint.h>

namespace platform {

// ---- Open files ---------------------------------------------------------
// At most kMaxOpenFiles are open at once; a file is a small slot number.

constexpr int kMaxOpenFiles = 2;

constexpr int kNameSize = 13;  // an 8.3 name and its terminator

enum OpenMode : uint8_t {
  kReadText,    // "rt": the file must exist; CRs dropped, Ctrl-Z ends it
  kReadBinary,  // "rb": the file must exist; bytes as stored
  kAppendText,  // "at" onto an existing file: every write lands after its
                // last byte. The file must exist (it is never created here).
};

enum OpenStatus : uint8_t {
  kOpened,
  kMissing,  // the file (for create_file: its directory) does not exist
  kExists,   // create_file only: the name is taken
  kRefused,  // read-only, not a file, a link the run may not follow, no
             // room in the file table, or any other refusal
};

// Opens `path`; on kOpened stores the file's slot in *file.
OpenStatus open_file(const char* path, OpenMode mode, int* file);

// Reads through the next line feed (kept), at most limit - 1 bytes, or to the
// end of the file; always terminates `buffer`. Returns false, with an empty
// buffer, when nothing was left (or the read failed), and at every later call.
bool read_line(int file, char* buffer, int limit);

// Reads and drops `count` lines as `count` calls of read_line(file, buffer,
// limit) would read them (a line longer than limit - 1 bytes counts as
// several), without copying them anywhere, and leaves the file where those
// calls would. False when the file ended (or a read failed) before the last
// of them: when one of those calls would have returned false.
bool skip_lines(int file, int32_t count, int limit);

// Writes `text` (text files: each LF goes to disk as CR LF). Output is
// buffered; returns false once any write of this file has failed.
bool write_text(int file, const char* text);

// Writes out buffered text. False if this or any earlier write failed.
bool flush_file(int file);

// Size of the open file on disk, in bytes (buffered text not counted).
int32_t file_size(int file);

// Cuts the open file back to `size` bytes, dropping unwritten text.
bool truncate_file(int file, int32_t size);

// Writes out buffered text and closes; a file written to reaches the disk
// first. False if any write, the sync or the close failed.
bool close_file(int file);

// Closes every open file, ignoring failures (the error exit uses this).
void close_all_files();

// ---- New files and names ------------------------------------------------
// A new version of a file is written under a temporary name and put in place
// whole. Temporary files are held by their writer for as long as they exist,
// so one that no live run holds is debris of a run that died.

// Creates the new file `path` for writing (kExists when the name is taken,
// in any letter case) and holds it for this run. Its permission bits are
// those of `model` where that file exists (never more open), else the
// host's default for a new file.
OpenStatus create_file(const char* path, const char* model, int* file);

// Temporary names: ~~~~~~nn.$$$, nn = 00..99. No letters in them, so each
// has one spelling; no search pattern of the program matches them.
constexpr int kTempNames = 100;

constexpr char kTempNameForm[kNameSize] = "~~~~~~00.$$$";  // digits 6 and 7 vary

// The temporary name of `number` (0..kTempNames - 1), without a directory.
inline void temp_name(int number, char (&name)[kNameSize]) {
  for (int i = 0; i < kNameSize; ++i) name[i] = kTempNameForm[i];
  name[6] = static_cast<char>('0' + number / 10 % 10);
  name[7] = static_cast<char>('0' + number % 10);
}

// The number of the temporary name `name` (no directory), or -1.
inline int temp_name_number(const char* name) {
  for (int i = 0; i < kNameSize; ++i) {
    const bool digit = i == 6 || i == 7;
    if (digit ? (name[i] < '0' || name[i] > '9') : name[i] != kTempNameForm[i]) return -1;
  }
  return (name[6] - '0') * 10 + (name[7] - '0');
}

// Removes the temporary files of `directory` (a directory text as in the
// path buffer, ending in a separator, or empty for the current directory)
// that no live run holds: the debris of runs that died.
void remove_stale_temp_files(const char* directory);

enum InstallStatus : uint8_t {
  kInstalled,
  kTaken,         // replace == false and something has the name `to`
  kNotInstalled,  // a write, the sync, the close or the rename failed
};

// Puts the file `from`, open as `file` from create_file, at `to`, and
// closes it; on any outcome the slot is free afterwards and, unless
// kInstalled, `from` is still there for the caller to remove. The file
// reaches the disk before it is renamed, the directory after. With
// `replace`, an existing `to` is replaced: its permission bits, owner and
// group carry over (owner and group where the run may set them), and where
// `to` is a link, the file it leads to is replaced and the link stays.
InstallStatus install_file(int file, const char* from, const char* to, bool replace);

// Where a replacement can be cut short between its steps (DOS), puts back
// what an interrupted replacement of `path` left; elsewhere does nothing.
void recover_file(const char* path);

bool remove_file(const char* path);
// Renames within one directory; never replaces: fails if `to` exists. The
// directory reaches the disk afterwards.
bool rename_file(const char* from, const char* to);
// True when a new version of `path` may be put in its place: it is missing,
// or a writable file (a link to one that the run may follow). False for a
// read-only file, a directory or device, a dangling link or a link the run
// may not follow.
bool can_replace(const char* path);

// Where runs can overlap, waits until no other run holds `directory`, then
// holds it until this run ends; where they cannot (DOS) it does nothing.
// Filing mode holds its color directory, so that choosing, appending to and
// renaming a pending collection file is one step for every other filing.
// Only a user who may write the directory's files can hold it. False when
// another run still holds it after `tries` waits of 10 ms (10 seconds).
constexpr int kHoldTries = 1000;
bool hold_directory(const char* directory, int tries = kHoldTries);

// ---- Directory search ---------------------------------------------------
// Attribute 0: normal files only (read-only and archive ones included).
// Name and extension are matched as blank-padded 8 and 3 character fields:
// "?" matches any one character or a missing one, "*" the rest of its field,
// letters regardless of case. One search at a time.

struct FindRecord {
  char name[kNameSize];  // as stored, no directory
  int32_t size;          // bytes on disk
  uint8_t backend[64];   // the backend's own search state
};

enum SearchStatus : uint8_t {
  kFound,
  kNoMatch,     // no (further) file matches, or the directory is missing
  kUnreadable,  // the directory exists but could not be read
};

SearchStatus find_first(const char* pattern, FindRecord* record);
SearchStatus find_next(FindRecord* record);

// ---- Clock --------------------------------------------------------------

struct LocalTime {
  uint8_t month, day, hour, minute, second;
};

void local_time(LocalTime* now);
// Whole seconds since the start of 1970 (any count that advances once a
// second serves: it only seeds the random draw).
uint32_t calendar_time();

// ---- Console and exit ---------------------------------------------------

// Writes Shift-JIS text with LF line ends to standard output.
void console_write(const char* text, int length);

// A piece of a console text that came from a file (a data, source or file
// name): a terminal shows its control characters harmlessly.
struct ConsoleName {
  int start;  // offset in the text
  int length;
};

// Writes text as console_write does; `names` are its pieces from files, in
// order and apart. Wherever the bytes are not shown on a terminal they are
// the same as console_write's.
void console_write_with_names(const char* text, int length, const ConsoleName* names,
                              int name_count);

// Closes open files and ends the program with `status`.
[[noreturn]] void exit_program(int status);

}  // namespace platform
