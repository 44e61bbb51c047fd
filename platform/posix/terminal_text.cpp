// Shift-JIS text for a terminal, through a bounded buffer.
#include "platform/posix/terminal_text.h"

#include <errno.h>
#include <string.h>

#include "platform/ascii_case.h"
#include "platform/shift_jis.h"

namespace posix {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// A codeset name with only its letters (uppercased) and digits, so that
// "UTF-8", "utf8" and "UTF_8" are one name. Only its first letters are
// kept: every name it is compared with is shorter.
struct Squeezed {
  char letters[16];
  bool longer;  // it had more letters than were kept

  explicit Squeezed(const char* name) : letters(), longer(false) {
    size_t kept = 0;
    for (; *name != '\0'; ++name) {
      const char c = platform::ascii_upper(*name);
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) continue;
      if (kept + 1 == sizeof letters) {
        longer = true;
        break;
      }
      letters[kept++] = c;
    }
    letters[kept] = '\0';
  }

  bool is(const char* word) const { return !longer && strcmp(letters, word) == 0; }
  bool starts_with(const char* prefix) const {
    return strncmp(letters, prefix, strlen(prefix)) == 0;
  }
};

// The length of the Shift-JIS character at text[at] (of `length` bytes)
// that is not ASCII: 1 for a half-width katakana, 2 for a lead byte with
// its trail byte, 0 for a byte that begins no character.
size_t character_length(const char* text, size_t length, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte >= 0xA1 && byte <= 0xDF) return 1;
  if (platform::is_shift_jis_lead_byte(byte) && at + 1 < length &&
      platform::is_shift_jis_trail_byte(static_cast<unsigned char>(text[at + 1]))) {
    return 2;
  }
  return 0;
}

// A terminal in a Shift-JIS codeset takes the bytes as they are, so a
// double-byte code is checked against the CP932 table: one that names no
// character must not reach it. The checker is opened once and kept to the
// end of the process; where the host has none, every code passes.
// (No initial value but zero: kr_tints starts without running initializers.)
bool shift_jis_checker_opened = false;
iconv_t shift_jis_checker;

bool is_assigned(const char* pair) {
  if (!shift_jis_checker_opened) {
    shift_jis_checker_opened = true;
    shift_jis_checker = iconv_open("UTF-8", "CP932");
  }
  if (shift_jis_checker == no_converter()) return true;
  char* in = const_cast<char*>(pair);
  size_t in_left = 2;
  char bytes[8];
  char* out = bytes;
  size_t out_left = sizeof bytes;
  const bool converted =
      iconv(shift_jis_checker, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
      in_left == 0;
  iconv(shift_jis_checker, nullptr, nullptr, nullptr, nullptr);
  return converted;
}

bool is_control(unsigned char byte) {
  return (byte < 0x20 && byte != '\n') || byte == 0x7F;
}

void add(ShownText* out, const char* bytes, size_t length) {
  while (length > 0) {
    if (out->used == out->size) flush_shown(out);
    const size_t room = out->size - out->used;
    const size_t piece = length < room ? length : room;
    memcpy(out->bytes + out->used, bytes, piece);
    out->used += piece;
    bytes += piece;
    length -= piece;
  }
}

// Converts whole Shift-JIS characters (no byte that begins none) with
// `to`, each character it cannot convert as `replacement`.
void add_converted(iconv_t to, const char* characters, size_t length, const char* replacement,
                   ShownText* out) {
  char* in = const_cast<char*>(characters);
  size_t in_left = length;
  while (in_left > 0) {
    char* const start = out->bytes + out->used;
    char* out_next = start;
    size_t out_left = out->size - out->used;
    const size_t result = iconv(to, &in, &in_left, &out_next, &out_left);
    const int error = errno;
    const size_t made = static_cast<size_t>(out_next - start);
    out->used += made;
    if (result != static_cast<size_t>(-1)) continue;
    if (error == E2BIG) {
      // The buffer is full: on with an empty one. (An empty one holds
      // any character.)
      if (made == 0 && out->used == 0) return;
      if (made == 0) flush_shown(out);
      continue;
    }
    // A character the codeset cannot hold.
    const size_t character =
        static_cast<unsigned char>(*in) < 0x80 ? 1 : character_length(in, in_left, 0);
    add(out, replacement, strlen(replacement));
    const size_t skipped = character == 0 ? 1 : character;
    in += skipped;
    in_left -= skipped;
    iconv(to, nullptr, nullptr, nullptr, nullptr);
  }
}

// Adds shift_jis[from, to): whole characters, none replaced.
void add_run(const char* shift_jis, size_t from, size_t to, TerminalCodeset codeset,
             iconv_t converter, const char* replacement, ShownText* out) {
  const char* const characters = shift_jis + from;
  const size_t length = to - from;
  if (codeset == TerminalCodeset::kShiftJis) {
    add(out, characters, length);
  } else if (converter != no_converter()) {
    add_converted(converter, characters, length, replacement, out);
  } else {
    // No converter on this host: ASCII only.
    for (size_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(characters[i]) < 0x80) {
        add(out, characters + i, 1);
      } else {
        add(out, replacement, strlen(replacement));
      }
    }
  }
}

}  // namespace

TerminalCodeset terminal_codeset(const char* locale_codeset) {
  const Squeezed name(locale_codeset);
  static const char* const kAscii[] = {"ANSIX341968", "ANSIX341986", "ASCII", "USASCII",
                                       "ISO646US", "646", ""};
  for (const char* ascii : kAscii) {
    if (name.is(ascii)) return TerminalCodeset::kUtf8;
  }
  if (name.is("UTF8")) return TerminalCodeset::kUtf8;
  if (name.starts_with("EUCJP") || name.starts_with("EUCJIS")) return TerminalCodeset::kEucJp;
  static const char* const kShiftJis[] = {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI",
                                          "SHIFTJISX0213"};
  for (const char* shift_jis : kShiftJis) {
    if (name.is(shift_jis)) return TerminalCodeset::kShiftJis;
  }
  return TerminalCodeset::kOther;
}

void flush_shown(ShownText* out) {
  if (out->used > 0) out->put(out->context, out->bytes, out->used);
  out->used = 0;
}

void show_on_terminal(const char* shift_jis, size_t length, TerminalCodeset codeset,
                      iconv_t converter, TextOrigin origin, ShownText* out) {
  const char* replacement = codeset == TerminalCodeset::kUtf8 ? kReplacement : "?";
  if (codeset == TerminalCodeset::kShiftJis) converter = no_converter();
  // Runs of whole characters go to the converter together.
  size_t run = 0;
  size_t at = 0;
  while (at < length) {
    const auto byte = static_cast<unsigned char>(shift_jis[at]);
    size_t character = 1;
    bool replaced = false;
    const char* instead = replacement;
    if (byte < 0x80) {
      replaced = origin == TextOrigin::kFile && is_control(byte);
      instead = "?";
    } else {
      character = character_length(shift_jis, length, at);
      // A code that names no character shows as one replacement.
      replaced = character == 0 || (character == 2 && codeset == TerminalCodeset::kShiftJis &&
                                    !is_assigned(shift_jis + at));
      if (character == 0) character = 1;
    }
    if (replaced) {
      add_run(shift_jis, run, at, codeset, converter, replacement, out);
      add(out, instead, strlen(instead));
      run = at + character;
    }
    at += character;
  }
  add_run(shift_jis, run, at, codeset, converter, replacement, out);
}

}  // namespace posix
