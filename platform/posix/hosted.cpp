// The hosted programs' view of a POSIX host: Shift-JIS text for terminals
// and documents, names quoted for messages, host paths found case-blind.
#include "platform/hosted.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/ascii_case.h"
#include "platform/posix/host_path.h"
#include "platform/posix/wildcard.h"

namespace hosted {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The converter from CP932 to `codeset`, opened once per process and kept
// to its end: the table is never destroyed, so its converters stay in reach
// of the process and are not lost at exit.
iconv_t converter_to(const std::string& codeset) {
  static auto* const opened = new std::map<std::string, iconv_t>;
  const auto found = opened->find(codeset);
  if (found != opened->end()) return found->second;
  const iconv_t made = iconv_open(codeset.c_str(), "CP932");
  (*opened)[codeset] = made;
  return made;
}

// The codeset name with only its letters (uppercased) and digits, so that
// "UTF-8", "utf8" and "UTF_8" are one name.
std::string squeezed(const char* name) {
  std::string letters;
  for (; *name != '\0'; ++name) {
    const char c = platform::ascii_upper(*name);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) letters += c;
  }
  return letters;
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_trail_byte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The length of the Shift-JIS character at text[at] that is not ASCII: 1
// for a half-width katakana, 2 for a lead byte with its trail byte, 0 for a
// byte that begins no character.
size_t character_length(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte >= 0xA1 && byte <= 0xDF) return 1;
  if (is_lead_byte(byte) && at + 1 < text.size() &&
      is_trail_byte(static_cast<unsigned char>(text[at + 1]))) {
    return 2;
  }
  return 0;
}

bool is_control(unsigned char byte) {
  return (byte < 0x20 && byte != '\n') || byte == 0x7F;
}

// Converts whole Shift-JIS characters (no byte that begins none) with
// `to`, each character it cannot convert as `replacement`.
void append_converted(iconv_t to, std::string_view characters, const char* replacement,
                      std::string* shown) {
  char out[1024];
  char* in = const_cast<char*>(characters.data());
  size_t in_left = characters.size();
  while (in_left > 0) {
    char* out_next = out;
    size_t out_left = sizeof(out);
    const size_t result = iconv(to, &in, &in_left, &out_next, &out_left);
    const int error = errno;
    shown->append(out, static_cast<size_t>(out_next - out));
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      // A character the codeset cannot hold.
      const std::string_view rest(in, in_left);
      const size_t length = (static_cast<unsigned char>(*in) < 0x80) ? 1 : character_length(rest, 0);
      *shown += replacement;
      const size_t skipped = length == 0 ? 1 : length;
      in += skipped;
      in_left -= skipped;
      iconv(to, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

Codeset codeset_named(const char* locale_codeset) {
  const std::string name = squeezed(locale_codeset);
  static const char* const kAscii[] = {"ANSIX341968", "ANSIX341986", "ASCII", "USASCII",
                                       "ISO646US", "646", ""};
  for (const char* ascii : kAscii) {
    if (name == ascii) return {Codeset::kUtf8, "UTF-8"};
  }
  if (name == "UTF8") return {Codeset::kUtf8, "UTF-8"};
  if (starts_with(name, "EUCJP") || starts_with(name, "EUCJIS")) {
    return {Codeset::kEucJp, locale_codeset};
  }
  static const char* const kShiftJis[] = {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI",
                                          "SHIFTJISX0213"};
  for (const char* shift_jis : kShiftJis) {
    if (name == shift_jis) return {Codeset::kShiftJis, locale_codeset};
  }
  return {Codeset::kOther, locale_codeset};
}

Codeset locale_codeset() {
  setlocale(LC_CTYPE, "");
  return codeset_named(nl_langinfo(CODESET));
}

bool is_terminal(int fd) {
  return isatty(fd) != 0;
}

std::string terminal_text(std::string_view shift_jis, const Codeset& codeset, Origin origin) {
  const char* replacement = codeset.kind == Codeset::kUtf8 ? kReplacement : "?";
  const iconv_t to = codeset.kind == Codeset::kShiftJis ? kNoConverter : converter_to(codeset.name);
  std::string shown;
  shown.reserve(shift_jis.size());
  // Runs of whole characters go to the converter together.
  size_t run = 0;
  const auto end_run = [&](size_t at) {
    const std::string_view characters = shift_jis.substr(run, at - run);
    if (codeset.kind == Codeset::kShiftJis) {
      shown.append(characters);
    } else if (to != kNoConverter) {
      append_converted(to, characters, replacement, &shown);
    } else {
      // No converter on this host: ASCII only.
      for (char c : characters) {
        if (static_cast<unsigned char>(c) < 0x80) {
          shown += c;
        } else {
          shown += replacement;
        }
      }
    }
  };
  size_t at = 0;
  while (at < shift_jis.size()) {
    const auto byte = static_cast<unsigned char>(shift_jis[at]);
    size_t length = 1;
    bool replaced = false;
    const char* instead = replacement;
    if (byte < 0x80) {
      replaced = origin == Origin::kFile && is_control(byte);
      instead = "?";
    } else {
      length = character_length(shift_jis, at);
      replaced = length == 0;
      if (replaced) length = 1;
    }
    if (replaced) {
      end_run(at);
      shown += instead;
      run = at + length;
    }
    at += length;
  }
  end_run(at);
  return shown;
}

std::string utf8_from_shift_jis(const char* text, size_t length, const char* unconvertible) {
  std::string converted;
  const iconv_t to_utf8 = converter_to("UTF-8");
  if (to_utf8 == kNoConverter) {
    for (size_t i = 0; i < length; ++i) {
      const bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
      if (ascii || unconvertible == nullptr) {
        converted += text[i];
      } else {
        converted += unconvertible;
      }
    }
    return converted;
  }
  char out[1024];
  char* in = const_cast<char*>(text);
  size_t in_left = length;
  while (in_left > 0) {
    char* out_next = out;
    size_t out_left = sizeof(out);
    size_t result = iconv(to_utf8, &in, &in_left, &out_next, &out_left);
    int error = errno;
    converted.append(out, static_cast<size_t>(out_next - out));
    if (result == static_cast<size_t>(-1) && error != E2BIG) {
      // A byte that is no character, or a lead byte cut off at the end.
      if (unconvertible == nullptr) {
        converted += *in;
      } else {
        converted += unconvertible;
      }
      ++in;
      --in_left;
      iconv(to_utf8, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return converted;
}

HostPath find_host_path(const std::string& path) {
  const posix::HostPath found = posix::resolve_host_path(path);
  return HostPath{found.path, found.found};
}

HostPath find_dos_path(const char* dos_path) {
  const posix::HostPath found = posix::resolve(dos_path);
  return HostPath{found.path, found.found};
}

std::string dos_path_of_directory(const std::string& host_directory) {
  if (host_directory.find('\\') == std::string::npos) return host_directory;
  // The directory open on a descriptor that is never closed: its name under
  // /proc/self/fd holds no backslash and always means this directory.
  static std::map<std::string, std::string> opened;
  const auto found = opened.find(host_directory);
  if (found != opened.end()) return found->second;
  const int fd = open(host_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();
  const std::string alias = "/proc/self/fd/" + std::to_string(fd);
  struct stat by_alias, by_fd;
  if (stat(alias.c_str(), &by_alias) != 0 || fstat(fd, &by_fd) != 0 ||
      by_alias.st_ino != by_fd.st_ino || by_alias.st_dev != by_fd.st_dev) {
    const int error = errno != 0 ? errno : ENOENT;
    close(fd);
    errno = error;
    return std::string();
  }
  opened[host_directory] = alias;
  return alias;
}

bool matches_dos_wildcard(const char* pattern, const char* name) {
  return posix::dos_wildcard_match(pattern, name);
}

}  // namespace hosted
