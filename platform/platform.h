// The file, directory, clock and console services: all the program knows of
// its host. A directory is opened once from its text (a DOS path ending in a
// backslash); every later call names a file in it by its bare name.
// Every function here is freestanding-safe to call; backends live in
// platform/posix and platform/dos, the buffered text layer in
// platform/files.cpp is shared.
#pragma once

#include <stdint.h>

namespace platform {

constexpr int kNameSize = 13;  // an 8.3 name and its terminator

// ---- Directories --------------------------------------------------------

// A directory, opened once. On POSIX a descriptor with what the directory
// was when it was opened; on DOS the text itself, which every call joins
// with a name. The listing of its current search and its hold (see
// hold_directory) belong to it.
struct Directory {
  const char* text;  // as opened: ends in a separator, or "" for the current
                     // directory; the caller keeps it for as long as this
  int handle;        // POSIX: its descriptor, -1 when it could not be opened
  int error;         // POSIX: why not (errno)
  bool readable;     // POSIX: its entries may be listed (else a place only)
  uint32_t owner;    // POSIX: its owner, group and mode bits when opened
  uint32_t group;
  uint32_t mode;
  void* listing;     // POSIX: the matches of its current search
  int hold;          // POSIX: its hold file's descriptor while this run
                     // holds it (hold_directory), else -1
};

// Opens the directory `text` (as above). A directory that cannot be opened
// still gives a Directory: every call in it then fails as for a missing or
// refused file.
void open_directory(const char* text, Directory* directory);

// ---- Open files ---------------------------------------------------------
// At most kMaxOpenFiles are open at once; a file is a small slot number.

constexpr int kMaxOpenFiles = 2;

enum OpenMode : uint8_t {
  kReadText,    // "rt": the file must exist; CRs dropped, Ctrl-Z ends it
  kReadBinary,  // "rb": the file must exist; bytes as stored
  kAppendText,  // "at" onto an existing file: every write lands after its
                // last byte, and the append lands whole or not at all (see
                // close_file). The file must exist (it is never created here).
};

enum OpenStatus : uint8_t {
  kOpened,
  kMissing,  // the file (or its directory) does not exist
  kExists,   // a new file's name is taken
  kRefused,  // read-only, not a file, a link the run may not follow, no
             // room in the file table, or any other refusal
};

// Opens the file `name` of `directory`; on kOpened stores its slot in *file.
// A name missing as spelled is found regardless of ASCII letter case.
OpenStatus open_file(const Directory& directory, const char* name, OpenMode mode, int* file);

// Reads through the next line feed (kept), at most limit - 1 bytes, or to the
// end of the file; always terminates `buffer`. Returns false, with an empty
// buffer, when nothing was left (or the read failed), and at every later call.
// With a null `buffer` the line is read past and dropped (a line longer
// than limit - 1 bytes counts as several, as it does when kept).
bool read_line(int file, char* buffer, int limit);

// Writes `text` (text files: each LF goes to disk as CR LF). Output is
// buffered; returns false once any write of this file has failed.
bool write_text(int file, const char* text);

// Cuts the file open for appending as `file`, nothing written to it yet,
// back to `size` bytes where it still has the `expected` bytes it was
// looked at with: the append then lands after them, and a failed append is
// cut back to them. False, with the file as it was, when it has another
// size, and when the cut fails.
bool truncate_file(int file, int32_t expected, int32_t size);

// Writes out buffered text and closes; a file written to reaches the disk
// first. False if any write, the sync or the close failed; an append that
// failed so is cut back to the size the file had when it was opened.
bool close_file(int file);

// ---- New files and names ------------------------------------------------
// A new version of a file is written under a temporary name (~~~~~~nn.$$$,
// which no search pattern of the program matches) and put in place whole.
// Temporary files are held by their writer for as long as they exist, so
// one that no live run holds is debris of a run that died.

// What can_replace found at a name: the file a replacement goes to. A value
// that the calls after the check take, so that they act on the file that
// was checked and never look the name up again.
struct Target {
  bool replaceable; // what can_replace answered: install_file replaces
                    // nothing when it said no
  bool exists;      // a file, or a link the run may follow to one, is there
  bool linked;      // POSIX: it is reached through a link
  uint32_t mode;    // POSIX: its permission bits, owner and group
  uint32_t owner;
  uint32_t group;
  uint64_t device;  // POSIX: the file itself
  uint64_t inode;
  char name[kNameSize];  // the name as spelled on disk (any letter case)
  bool vacant;      // POSIX, set by the caller, not by can_replace: a
                    // search with all_listed showed no file of this name,
                    // so it is free in every letter case and install_file
                    // only puts the file there, never in place of another
};

// True when a new version of `name` may be put in its place: it is missing,
// or a writable file (a link to one that the run may follow); *target is
// what was found. False for a read-only file, a directory or device, a
// dangling link or a link the run may not follow.
bool can_replace(const Directory& directory, const char* name, Target* target);

// Removes the debris of runs that died (temporary files no live run holds),
// then creates the first free temporary name of `directory` for writing,
// held for this run. Its permission bits are those of `model` where that is
// a file (never more open), else the host's default for a new file.
OpenStatus create_temp_file(const Directory& directory, const Target* model, int* file);

enum InstallStatus : uint8_t {
  kInstalled,
  kTaken,         // no target and something has the name `to`, in any case
  kNotInstalled,  // a write, the sync, the close or the rename failed
};

// Puts the temporary file open as `file` at `to` in its directory, and
// closes it; the slot is free afterwards and, unless kInstalled, the
// temporary file is gone. The file reaches the disk before it is renamed,
// the directory after. Without a target, a name taken in any letter case is
// never replaced; with a vacant target (see Target) neither, and the name is
// not looked for again. With `target` (from can_replace of `to`), the file found
// there is replaced: its permission bits, owner and group carry over (owner
// and group where the run may set them), and where `to` is a link, the file
// it leads to is replaced and the link stays.
InstallStatus install_file(int file, const char* to, const Target* target);

// Where a replacement can be cut short between its steps (DOS), puts back
// what an interrupted replacement of `name` left; elsewhere does nothing.
void recover_file(const Directory& directory, const char* name);

// Renames within one directory; never replaces: fails if `to` exists in any
// letter case. The directory reaches the disk afterwards.
bool rename_file(const Directory& directory, const char* from, const char* to);

// Where runs can overlap, waits until no other run holds `directory`, then
// holds it until this run ends; where they cannot (DOS) it only clears the
// debris. Filing mode holds its color directory, so that choosing,
// appending to and renaming a pending collection file is one step for every
// other filing. Only a user who may write the directory's files can hold
// it. False when another run still holds it after `tries` waits of 10 ms
// (10 seconds). Debris of dead runs is cleared once it is held.
constexpr int kHoldTries = 1000;
bool hold_directory(Directory* directory, int tries = kHoldTries);

// ---- Directory search ---------------------------------------------------
// Attribute 0: normal files only (read-only and archive ones included).
// Name and extension are matched as blank-padded 8 and 3 character fields:
// "?" matches any one character or a missing one, "*" the rest of its field,
// letters regardless of case. One search per directory at a time.

// Which pattern of a search a record matches (both, where the host lists
// the two in one pass).
constexpr uint8_t kMatchesPattern = 1;
constexpr uint8_t kMatchesAlso = 2;

struct FindRecord {
  char name[kNameSize];  // as stored, no directory; empty before the first
  int32_t size;          // bytes on disk
  int32_t matches;       // how many files the search lists in all, where the
                         // host tells it with the first one (POSIX), else -1
  uint8_t matched;       // kMatchesPattern, kMatchesAlso or both
  bool all_listed;       // POSIX: no entry the patterns match was left out
                         // (a directory, a device, a file too large), so a
                         // name they match that none of the files has is
                         // free in every letter case; else false. Set by
                         // every answer, the last kNoMatch included
  uint8_t backend[64];   // the backend's own search state
};

enum SearchStatus : uint8_t {
  kFound,
  kNoMatch,     // no (further) file matches, or the directory is missing
  kUnreadable,  // the directory exists but could not be read (POSIX: errno
                // ENOMEM when there was no memory for its listing)
};

// The next file of `directory` after `record` that `pattern` (a name
// pattern, no directory) matches: a record with an empty name (a new
// FindRecord{}) starts the search, and each later call with it gives the
// next match, each once. With `also`, a second pattern, the search gives
// the files either matches: on POSIX from one listing, each file once; on
// DOS those of `pattern`, then those of `also`.
SearchStatus find_file(Directory* directory, const char* pattern, FindRecord* record,
                       const char* also = nullptr);

// ---- Clock --------------------------------------------------------------

struct LocalTime {
  uint8_t month, day, hour, minute, second;
};

// Whole seconds since the start of 1970 (any count that advances once a
// second serves: it only seeds the random draw); with `local`, the local
// time as well.
uint32_t read_clock(LocalTime* local = nullptr);

// ---- Console and exit ---------------------------------------------------

// A piece of a console text that came from a file (a data, source or file
// name): a terminal shows its control characters harmlessly.
struct ConsoleName {
  int start;  // offset in the text
  int length;
};

// Writes Shift-JIS text with LF line ends to standard output; `names` are
// its pieces from files, in order and apart. Wherever the bytes are not
// shown on a terminal they go as they are.
void console_write(const char* text, int length, const ConsoleName* names = nullptr,
                   int name_count = 0);

// Closes open files and ends the program with `status`.
[[noreturn]] void exit_program(int status);

}  // namespace platform
