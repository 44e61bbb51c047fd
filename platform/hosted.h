// What the hosted programs (kr_view, kr_col) take from the host: how
// Shift-JIS text is shown on a terminal or converted for a document, how a
// path names a file, and host directories opened for the services of
// platform/platform.h, through which they reach everything else.
#pragma once

#include <stddef.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace hosted {

// ---- Text for a terminal --------------------------------------------------

// The codeset a terminal is written in: the locale's where it can hold
// Japanese; UTF-8 where the locale's is plain ASCII.
struct Codeset {
  enum Kind {
    kUtf8,      // also for a plain ASCII locale (C, POSIX, LANG unset)
    kEucJp,     // converted to `name`
    kShiftJis,  // Shift-JIS or CP932: the bytes as they are
    kOther,     // a codeset without Japanese: converted to `name`, '?' for
                // what it cannot hold
  };
  Kind kind;
  std::string name;  // the locale's codeset name, as the host spells it
};

// How the codeset named `locale_codeset` (nl_langinfo(CODESET)) is written.
Codeset codeset_named(const char* locale_codeset);

// The codeset of the user's locale (LC_ALL, LC_CTYPE, LANG).
Codeset locale_codeset();

// What text to a terminal must be made of.
enum class Origin {
  kProgram,  // the program's own text: its escapes stay
  kFile,     // from a file (a name): control characters become '?'
};

// Shift-JIS text as a terminal of `codeset` shows it. Bytes that are no
// Shift-JIS character (and characters the codeset cannot hold) become
// U+FFFD on a UTF-8 terminal, '?' on others. Text from a file also has its
// control characters (C0 but line feed, DEL) shown as '?'.
std::string terminal_text(std::string_view shift_jis, const Codeset& codeset, Origin origin);

// True when `fd` is a terminal.
bool is_terminal(int fd);

// ---- Text for documents ---------------------------------------------------

// Shift-JIS (CP932) text as UTF-8, as a UTF-8 terminal shows the program's
// own text: a byte or a code that is no character becomes U+FFFD.
std::string utf8_from_shift_jis(std::string_view shift_jis);

// ---- Files ----------------------------------------------------------------

// Size of the file open as `file` (a slot of platform::open_file) on disk,
// in bytes, or -1.
int32_t file_size(int file);

// Reads up to `count` bytes of the file open as `file` (a slot of
// platform::open_file, opened kReadBinary and read by no line read), every
// byte as it is: how many, 0 at the end, -1 when the read failed.
int32_t read_bytes(int file, char* bytes, int32_t count);

// ---- Paths ----------------------------------------------------------------

struct HostPath {
  std::string path;  // the host path, spelled as found on disk where found
  bool found;        // every component exists, in some letter case
};

// Finds a host path, taken as it is (a backslash is a character of a
// name). A component that does not exist as spelled is looked up without
// regard to ASCII letter case in its directory and takes the spelling
// found there; from the first one that cannot be found on, the components
// keep the given spelling.
HostPath find_host_path(const std::string& host_path);

// Finds a DOS path (backslashes separate its components), as kr_tints
// finds it.
HostPath find_dos_path(const char* dos_path);

// Opens the host directory `host_path` for the calls of platform/platform.h,
// which then take bare names in it: the path is taken as it is (a
// backslash is a character of a name), found as find_host_path finds it.
// Its text is `host_path`, which must last as long as it.
void open_host_directory(const char* host_path, platform::Directory* directory);

// Closes what open_host_directory opened: its descriptor, the listing of
// its last search and its hold.
void close_host_directory(platform::Directory* directory);

// Removes the debris of runs that died from `directory`: the temporary
// files and the hold file that no live run holds (as a new temporary file
// does first).
void clear_debris(const platform::Directory& directory);

// Closes the temporary file open as `file` (from create_temp_file) and
// removes it: a new version that is not to be put in place.
void discard_temp_file(int file);

// Removes the file `name` of `directory`, as spelled or in the letter case
// found on disk; false when it cannot be removed.
bool remove_file(const platform::Directory& directory, const char* name);

// A host directory opened by open_host_directory and closed when this ends.
class HostDirectory {
 public:
  explicit HostDirectory(const std::string& host_path);
  ~HostDirectory();
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;

  platform::Directory& get() { return *directory_; }
  bool opened() const { return directory_->handle >= 0; }
  int error() const { return directory_->error; }  // errno when not opened

 private:
  std::string path_;
  platform::Directory* directory_;
};

// True when `name` is a DOS 8.3 name that the DOS wildcard `pattern`
// matches, as the directory search of kr_tints matches it.
bool matches_dos_wildcard(const char* pattern, const char* name);

// ---- Files put in place whole ---------------------------------------------

// What stands at the name of a file that a new version is to replace,
// judged as kr_tints judges its color file: on what was opened, relative to
// the directory, a link followed only by the link rule.
enum class Standing {
  kNothing,   // nothing has the name (in any letter case): a new file is made
  kFile,      // a regular file, replaced at its name
  kLinked,    // a link the run may follow: the file it leads to is replaced
  kReadOnly,  // such a file without any write permission bit
  kNotAFile,  // a directory, a device, a FIFO, a socket, a dangling link, a
              // link the run may not follow or one that leads to no file
  kUnknown,   // the look failed (`error`)
};

struct Replaced {
  Standing standing = Standing::kUnknown;
  int error = 0;               // kUnknown: errno
  std::string name;            // kFile, kLinked: the name of the file replaced
                               // (as on disk, or where the link leads)
  unsigned long long device = 0, inode = 0;  // kFile, kLinked: that file
};

// A new version of a file, written under a temporary name in the file's
// directory and put in place whole, as kr_tints puts its color file in
// place: the temporary file is held while it exists (so that a run that
// dies leaves debris the next run removes), synced, renamed over the name
// (or over the file a link leads to), and the directory synced.
class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Judges what stands at `name` in the host directory `host_directory`
  // (opened as HostDirectory opens it); the judgement is kept for
  // install().
  Replaced judge(const std::string& host_directory, const std::string& name);
  // Removes the debris of runs that died from the directory and creates
  // the temporary file: its descriptor, or -1 with errno set.
  int create();
  // Syncs the temporary file, puts it in place and syncs the directory;
  // the descriptor is closed. False, with errno set, when it is not in
  // place (the temporary file is gone then too).
  bool install();
  // Removes the temporary file; the old file stays as it was.
  void abandon();

 private:
  std::unique_ptr<HostDirectory> directory_;  // the file's, from judge()
  std::string name_;                          // the file's name there
  platform::Target target_;                   // what judge() found there
  std::string temporary_;                     // the temporary file's name; empty
                                              // when there is none
  int fd_ = -1;
};

// True when `name` (no directory) is one of the names of the files the
// programs keep their work in while they write: the temporary names and
// the name of the hold file.
bool is_work_file_name(const std::string& name);
}  // namespace hosted
