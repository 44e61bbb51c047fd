// Entry and option dispatch: the only reader of the command line.
#include "cli/entry.h"

#include "common/console.h"
#include "common/program_state.h"
#include "common/text.h"
#include "common/texts.h"
#include "colordata/directory_lookup.h"
#include "modes/modes.h"

namespace {

struct Option {
  char body[3];
  bool title_header;
  void (*mode)();
};

// Three-character option words; N is the header variant, S the quiet one.
constexpr Option kOptions[] = {
    {"RN", true, run_random_select_mode}, {"RS", false, run_random_select_mode},
    {"GN", true, run_divine_will_mode},   {"GS", false, run_divine_will_mode},
    {"XN", true, run_mixed_mode},         {"XS", false, run_mixed_mode},
    {"FN", true, run_filing_mode},        {"FS", false, run_filing_mode},
};

bool has_switch_character(const char* word) {
  return word[0] == '/' || word[0] == '-';
}

void run_option(const Option& option) {
  if (option.title_header) print(texts::kTitleHeader);
  option.mode();
}

// The first option whose body matches regardless of ASCII letter case.
const Option* find_option(const char* body) {
  for (const Option& option : kOptions) {
    if (equal_ignoring_ascii_case(body, option.body)) return &option;
  }
  return nullptr;
}

// Matches a three- or four-character option word, once the paths are set.
void dispatch(const char* word) {
  const char* body = word + 1;
  if (text_length(word) == 3) {
    const Option* option = find_option(body);
    if (option == nullptr) fail(kBadParameters);
    run_option(*option);
    return;
  }
  // Four characters: XN or XS, then the divine-will ratio as one digit.
  const char prefix[3] = {body[0], body[1], '\0'};
  const Option* mixed = find_option(prefix);
  if (mixed == nullptr || mixed->mode != run_mixed_mode) fail(kBadParameters);
  const char digit = body[2];
  state.divine_will_ratio = static_cast<int16_t>((digit >= '1' && digit <= '9') ? digit - '0' : 0);
  if (state.divine_will_ratio == 0) fail(kBadRatio);
  run_option(*mixed);
}

void run_one_word(const char* word) {
  if (!has_switch_character(word)) fail(kBadParameters);
  switch (text_length(word)) {
    case 2: {
      const char help = word[1];
      if (help != 'H' && help != 'h' && help != '?') fail(kBadParameters);
      print(texts::kFullBanner);
      print(texts::kHowToScreen);
      return;
    }
    case 3:
    case 4:
      switch (look_up_color_directory(state.path)) {
        case Lookup::kNoDataFile:
          fail(kNoDataFile);
        case Lookup::kNoKeyLine:
          fail(kNoKeyLine);
        case Lookup::kFound:
          break;
      }
      build_paths();
      dispatch(word);
      return;
    default:
      fail(kBadParameters);
  }
}

void run_two_words(const char* word, const char* directory) {
  if (!has_switch_character(word)) fail(kBadParameters);
  if (!take_color_directory(directory)) fail(kBadParameters);
  build_paths();
  const int length = text_length(word);
  if (length != 3 && length != 4) fail(kBadParameters);
  dispatch(word);
}

}  // namespace

void run_entry(int count, const char* const* words) {
  switch (count) {
    case 0:
      print(texts::kFullBanner);
      print(texts::kFormatScreen);
      return;
    case 1:
      run_one_word(words[0]);
      return;
    case 2:
      run_two_words(words[0], words[1]);
      return;
    default:
      fail(kBadParameters);
  }
}
