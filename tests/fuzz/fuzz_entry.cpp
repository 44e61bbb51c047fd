// Fuzzes the command line: the input, split at NUL bytes, is the argument
// words (up to eight). The program runs over a small color directory C that
// KR_DATA.DAT names: one collection file and a divine-will KR_COLOR.DAT.
// Every run must end with status 0 or 1 and every file closed; where the
// words are those of a known action its effect is checked too.
#include <stdint.h>

#include <string>
#include <vector>

#include "common/program_state.h"
#include "fuzz_support.h"
#include "memory_backend.h"

namespace {

const char kDataFile[] = "KR_MENU=    MENU.DAT\r\nKR_HUE=    C\r\n";
const char kCollection[] =
    "<<Color Data for KRHUE>>\r\n\r\n"
    "G_Color 06/01 20:30:10 \r\n"
    "15, 8,15\r\n 1,12,10\r\n 0,15,10\r\n10,15, 4\r\n 3,13,12\r\n 4, 0,14\r\n 6, 1, 3\r\n"
    " 6, 0, 3\r\n14,14, 1\r\n 2, 4, 4\r\n14,11, 8\r\n 6, 1,14\r\n 9,15,10\r\n12, 0,12\r\n"
    "13, 1, 6\r\n"
    " 1, 2, 4, 1, 0, 6, 2, 5, 7, 3, 2, 7, 2, 3, 0, 3,\r\n\r\n";
const char kColorFile[] =
    " 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n"
    " 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n"
    " 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n 1, 2, 3\r\n"
    " 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0,\r\n"
    "G_Color 01/01 00:00:00 \r\n"
    "\x90\x5f\x82\xcc\x8e\x76\x82\xb5\x8f\xa2\x82\xb5\r\n";
const char kClearScreen[] = "\x1b[2J";
const char kTitleStart[] = "  KR_TINTS.EXE";

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(const std::string& text) {
  std::string result;
  for (char c : text) result += upper(c);
  return result;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// What a command line asks for, by the option rules: 'H' help, 'R', 'G',
// 'X', 'F' a mode, or 0 with the error code it must end with.
struct Expected {
  char action;
  int error;
  bool title;
};

Expected expected_action(const std::vector<std::string>& words) {
  const Expected bad{0, kBadParameters, false};
  if (words.empty()) return Expected{'H', 0, false};
  if (words.size() > 2) return bad;
  const std::string& word = words[0];
  if (word.empty() || (word[0] != '/' && word[0] != '-')) return bad;
  // A path word must name a directory: not empty, and short enough.
  if (words.size() == 2 &&
      (words[1].empty() || words[1].size() > static_cast<size_t>(kMaxDirectoryText))) {
    return bad;
  }
  if (word.size() == 2) {
    const char help = word[1];
    return words.size() == 1 && (help == 'H' || help == 'h' || help == '?')
               ? Expected{'H', 0, false}
               : bad;
  }
  const std::string body = upper(word.substr(1));
  if (word.size() == 3) {
    for (const char* option : {"RN", "RS", "GN", "GS", "XN", "XS", "FN", "FS"}) {
      if (body == option) return Expected{body[0], 0, body[1] == 'N'};
    }
    return bad;
  }
  if (word.size() == 4 && (starts_with(body, "XN") || starts_with(body, "XS"))) {
    if (body[2] < '1' || body[2] > '9') return Expected{0, kBadRatio, false};
    return Expected{'X', 0, body[1] == 'N'};
  }
  return bad;
}

std::vector<std::string> split_words(const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  if (size == 0) return words;
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> words = split_words(data, size);
  if (words.size() > 8) return 0;
  fresh_run();
  memory::add_directory("C");
  memory::put_file("KR_DATA.DAT", kDataFile);
  memory::put_file("C\\A.COL", kCollection);
  memory::put_file("C\\KR_COLOR.DAT", kColorFile);
  const std::vector<std::string> before = memory::file_paths();

  const int status = run_program(words);
  const std::string& console = memory::console();
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(!console.empty());
  FUZZ_CHECK(temporary_files().empty());
  if (status == 1) FUZZ_CHECK(last_error_code() >= 1 && last_error_code() <= kDirectoryBusy);

  const Expected expected = expected_action(words);
  if (expected.action == 0) {
    FUZZ_CHECK(status == 1 && last_error_code() == expected.error);
    FUZZ_CHECK(memory::file_paths() == before);
    std::string color_file;
    FUZZ_CHECK(memory::get_file("C\\KR_COLOR.DAT", &color_file) && color_file == kColorFile);
    // Only a lone option word of three or four characters has KR_DATA.DAT
    // read before its body is matched; no other wrong line reads anything.
    const std::string& word = words[0];
    const bool looked_up = words.size() == 1 && word.size() >= 3 && word.size() <= 4 &&
                           (word[0] == '/' || word[0] == '-');
    FUZZ_CHECK(memory::opens_so_far() == (looked_up ? 1 : 0));
    return 0;
  }
  if (expected.action == 'H') {
    FUZZ_CHECK(status == 0 && starts_with(console, kClearScreen));
    FUZZ_CHECK(memory::opens_so_far() == 0);
    return 0;
  }
  // A mode: certain only when it works in C, by KR_DATA.DAT or by the path.
  if (words.size() == 2 && upper(words[1]) != "C") return 0;
  FUZZ_CHECK(status == 0);
  FUZZ_CHECK(starts_with(console, kTitleStart) == expected.title);
  std::string color_file;
  FUZZ_CHECK(memory::get_file("C\\KR_COLOR.DAT", &color_file));
  const bool selected =
      color_file.size() > 7 && color_file.substr(color_file.size() - 7) == "A.COL\r\n";
  const bool divine =
      color_file.size() > 14 &&
      color_file.substr(color_file.size() - 14, 12) == std::string(kDivineWillLine, 12) &&
      color_file != kColorFile;
  std::string filed;
  switch (expected.action) {
    case 'R':
      FUZZ_CHECK(selected);
      break;
    case 'G':
      FUZZ_CHECK(divine);
      break;
    case 'X':
      FUZZ_CHECK(selected || divine);
      break;
    case 'F':
      FUZZ_CHECK(color_file == kColorFile);
      FUZZ_CHECK(memory::get_file("C\\GD0314_0.DAT", &filed));
      break;
    default:
      FUZZ_CHECK(false);
  }
  return 0;
}
