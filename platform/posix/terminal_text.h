// Shift-JIS text as a terminal shows it, written in pieces through a
// bounded buffer: converted to the terminal's codeset, bytes that are no
// Shift-JIS character (and characters the codeset cannot hold) as U+FFFD on
// a UTF-8 terminal and '?' on others, and in text from a file, control
// characters (C0 but line feed, DEL) as '?'.
#pragma once

#include <iconv.h>
#include <stddef.h>

namespace posix {

// How a terminal's codeset is written.
enum class TerminalCodeset {
  kUtf8,      // also for a plain ASCII locale (C, POSIX, LANG unset)
  kEucJp,     // converted to the locale's codeset
  kShiftJis,  // Shift-JIS or CP932: the bytes as they are, but for codes
              // that name no character
  kOther,     // a codeset without Japanese: converted, '?' for what it
              // cannot hold
};

// How the codeset named `locale_codeset` (nl_langinfo(CODESET)) is written.
TerminalCodeset terminal_codeset(const char* locale_codeset);

// The name of the codeset to convert to: "UTF-8" for kUtf8, else the
// locale's own name.
inline const char* conversion_codeset(TerminalCodeset codeset, const char* locale_codeset) {
  return codeset == TerminalCodeset::kUtf8 ? "UTF-8" : locale_codeset;
}

// No converter: none is needed (kShiftJis), or the host has none for the
// codeset (ASCII then passes, and every other character is replaced).
inline iconv_t no_converter() {
  return reinterpret_cast<iconv_t>(-1);
}

// What text to a terminal is made of.
enum class TextOrigin {
  kProgram,  // the program's own text: its escapes stay
  kFile,     // from a file (a name): control characters become '?'
};

// Where shown text goes: `bytes` (`size` of them) fill up, then go to
// `put` whole.
struct ShownText {
  char* bytes;
  size_t size;  // at least 16
  size_t used;
  void (*put)(void* context, const char* bytes, size_t length);
  void* context;
};

// Hands what `out` holds to its put function.
void flush_shown(ShownText* out);

// Adds the terminal form of shift_jis[0, length) to `out`, converted with
// `converter` (opened from CP932 to conversion_codeset).
void show_on_terminal(const char* shift_jis, size_t length, TerminalCodeset codeset,
                      iconv_t converter, TextOrigin origin, ShownText* out);

}  // namespace posix
