// Entry and option dispatch: the only reader of the command line.
#include "colordata/directory_lookup.h"
#include "common/console_texts.h"
#include "common/error_exit.h"
#include "common/output.h"
#include "common/program_state.h"
#include "common/text.h"
#include "modes/modes.h"
#include "platform/start.h"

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

// What an option word asks for.
struct Choice {
  bool help;          // /H, /? (or -H, -?)
  bool needs_paths;   // a switch and three or four characters: the paths are
                      // set before the body is matched, so that their errors
                      // come first
  const Option* option;  // the mode to run, or none
  ErrorCode error;       // why there is none
  int16_t ratio;         // /XNn, /XSn: the divine-will ratio n
};

// The first option whose body matches regardless of ASCII letter case.
const Option* find_option(const char* body) {
  for (const Option& option : kOptions) {
    if (equal_ignoring_ascii_case(body, option.body)) return &option;
  }
  return nullptr;
}

// Judges an option word by every rule of the command line, in one place.
Choice choose(const char* word) {
  Choice choice{false, false, nullptr, kBadParameters, 0};
  if (word[0] != '/' && word[0] != '-') return choice;
  const char* body = word + 1;
  const int length = text_length(word);
  if (length == 2) {
    choice.help = body[0] == 'H' || body[0] == 'h' || body[0] == '?';
    return choice;
  }
  if (length != 3 && length != 4) return choice;
  choice.needs_paths = true;
  if (length == 3) {
    choice.option = find_option(body);
    return choice;
  }
  // Four characters: XN or XS, then the divine-will ratio as one digit.
  const char prefix[3] = {body[0], body[1], '\0'};
  const Option* mixed = find_option(prefix);
  if (mixed == nullptr || mixed->mode != run_mixed_mode) return choice;
  const char digit = body[2];
  if (digit < '1' || digit > '9') {
    choice.error = kBadRatio;
    return choice;
  }
  choice.option = mixed;
  choice.ratio = static_cast<int16_t>(digit - '0');
  return choice;
}

void set_paths(const char* directory_text) {
  if (!build_paths(directory_text, state.directory, state.color_file_path)) {
    fail(kBadParameters);
  }
}

void look_up_paths() {
  char directory_text[kPathSize];
  switch (look_up_color_directory(directory_text)) {
    case Lookup::kNoDataFile:
      fail(kNoDataFile);
    case Lookup::kNoKeyLine:
      fail(kNoKeyLine);
    case Lookup::kFound:
      break;
  }
  set_paths(directory_text);
}

// Runs the chosen mode once the paths are set.
void run_choice(const Choice& choice) {
  if (choice.option == nullptr) fail(choice.error);
  if (choice.ratio != 0) state.divine_will_ratio = choice.ratio;
  if (choice.option->title_header) print(texts::kTitleHeader);
  choice.option->mode();
}

}  // namespace

void program_entry(int count, const char* const* words, bool cut_short) {
  // A command line that did not arrive whole may have lost the word that
  // makes it wrong.
  if (cut_short) fail(kBadParameters);
  if (count == 0) {
    print(texts::kFullBanner);
    print(texts::kFormatScreen);
    return;
  }
  if (count > 2) fail(kBadParameters);
  const Choice choice = choose(words[0]);
  if (count == 1 && choice.help) {
    print(texts::kFullBanner);
    print(texts::kHowToScreen);
    return;
  }
  if (!choice.needs_paths) fail(kBadParameters);
  if (count == 1) {
    look_up_paths();
  } else {
    set_paths(words[1]);
  }
  run_choice(choice);
}
