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

enum OpenMode : uint8_t {
  kReadText,    // "rt": the file must exist; CRs dropped, Ctrl-Z ends it
  kReadBinary,  // "rb": the file must exist; bytes as stored
  kAppendText,  // "at" onto an existing file: every write lands after its
                // last byte. The file must exist (it is never created here).
                // Where runs can overlap, the backend holds the file for this
                // run until it is closed.
  kCreateText,  // a new file for writing; fails with kExists if the name is
                // taken, so two runs never share one new file
};

enum OpenStatus : uint8_t {
  kOpened,
  kMissing,  // the file (for kCreateText: its directory) does not exist
  kExists,   // kCreateText only: the name is taken
  kRefused,  // read-only, no room in the file table, or any other refusal
};

// Opens `path`; on kOpened stores the file's slot in *file.
OpenStatus open_file(const char* path, OpenMode mode, int* file);

// Reads through the next line feed (kept), at most limit - 1 bytes, or to the
// end of the file; always terminates `buffer`. Returns false, with an empty
// buffer, when nothing was left (or the read failed), and at every later call.
bool read_line(int file, char* buffer, int limit);

// Writes `text` (text files: each LF goes to disk as CR LF). Output is
// buffered; returns false once any write of this file has failed.
bool write_text(int file, const char* text);

// Writes out buffered text. False if this or any earlier write failed.
bool flush_file(int file);

// Size of the open file on disk, in bytes (buffered text not counted).
int32_t file_size(int file);

// Cuts the open file back to `size` bytes, dropping unwritten text.
bool truncate_file(int file, int32_t size);

// Writes out buffered text and closes. False if any write or the close failed.
bool close_file(int file);

// Closes every open file, ignoring failures (the error exit uses this).
void close_all_files();

// ---- Names --------------------------------------------------------------

bool remove_file(const char* path);
// Renames within one directory; never replaces: fails if `to` exists.
bool rename_file(const char* from, const char* to);
// Puts `from` in the place of `to`, which may exist (it is replaced).
bool replace_file(const char* from, const char* to);
// True when `path` names an existing read-only file.
bool is_read_only(const char* path);

// Where runs can overlap, waits until no other run holds `directory`, then
// holds it until this run ends; where they cannot (DOS) it does nothing.
// Filing mode holds its color directory, so that choosing, appending to and
// renaming a pending collection file is one step for every other filing.
void hold_directory(const char* directory);

// ---- Directory search ---------------------------------------------------
// Attribute 0: normal files only (read-only and archive ones included).
// Name and extension are matched as blank-padded 8 and 3 character fields:
// "?" matches any one character or a missing one, "*" the rest of its field,
// letters regardless of case. One search at a time.

constexpr int kNameSize = 13;  // an 8.3 name and its terminator

struct FindRecord {
  char name[kNameSize];  // as stored, no directory
  int32_t size;          // bytes on disk
  uint8_t backend[64];   // the backend's own search state
};

bool find_first(const char* pattern, FindRecord* record);
bool find_next(FindRecord* record);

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

// Closes open files and ends the program with `status`.
[[noreturn]] void exit_program(int status);

}  // namespace platform
