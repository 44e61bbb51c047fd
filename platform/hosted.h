// What the hosted programs (kr_view) take from the host: how Shift-JIS text
// is shown on a terminal or converted for a document, and how a path names
// a file. Everything else of the host they reach through platform/platform.h.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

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

// Shift-JIS (CP932) text as UTF-8. A byte that does not convert becomes
// `unconvertible`, or stays as it is when that is null.
std::string utf8_from_shift_jis(const char* text, size_t length, const char* unconvertible);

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

// A DOS path for the host directory `host_directory`, as the platform
// services take paths (a backslash separates names there): the path itself
// when it holds no backslash, else a name of the directory, opened once,
// that lasts while the program runs. Empty, with errno set, when there is
// none.
std::string dos_path_of_directory(const std::string& host_directory);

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
  ~WholeFile() { abandon(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Judges what stands at `name` in the directory `dos_directory` (a DOS
  // directory text as dos_path_of_directory gives it, "" for the current
  // one); the judgement is kept for install().
  Replaced judge(const std::string& dos_directory, const std::string& name);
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
  std::string directory_;  // with its final separator, or ""
  std::string path_;       // the DOS path of the file replaced
  std::string temporary_;  // its DOS path; empty when there is none (made
                           // before the page is written, so that removing
                           // it needs no memory)
  int fd_ = -1;
};

// True when `name` (no directory) is one of the names of the files the
// programs keep their work in while they write: the temporary names and
// the name of the hold file.
bool is_work_file_name(const std::string& name);
// ---- Runs -----------------------------------------------------------------
// Ends what the platform services keep of the run so far: lets go of the
// directory it holds, closes the directories it opened and forgets what it
// listed and decided in them. Their next call opens each directory afresh,
// so that "." names the current directory again after a change of it.
void forget_directories();

}  // namespace hosted
