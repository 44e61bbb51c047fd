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

// ---- Runs -----------------------------------------------------------------

// Ends what the platform services keep of the run so far: lets go of the
// directory it holds, closes the directories it opened and forgets what it
// listed and decided in them. Their next call opens each directory afresh,
// so that "." names the current directory again after a change of it.
void forget_directories();

}  // namespace hosted
