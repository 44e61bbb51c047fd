// The option table: switch character, two letters, and for mixed mode a
// ratio digit, matched regardless of ASCII letter case.
#include "cli/options.h"

#include "common/text.h"
#include "modes/modes.h"

namespace {

constexpr Option kOptions[] = {
    {"RN", true, xrun_random_select_mode}, {"RS", false, xrun_random_select_mode},
    {"GN", true, xrun_divine_will_mode},   {"GS", false, xrun_divine_will_mode},
    {"XN", true, xrun_mixed_mode},         {"XS", false, xrun_mixed_mode},
    {"FN", true, xrun_filing_mode},        {"FS", false, xrun_filing_mode},
};

// The first option whose body matches regardless of ASCII letter case.
const Option* find_option(const char* body) {
  for (const Option& option : kOptions) {
    if (equal_ignoring_ascii_case(body, option.body)) return &option;
  }
  return nullptr;
}

}  // namespace

Choice choose_option(const char* word) {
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
  if (mixed == nullptr || mixed->mode != xrun_mixed_mode) return choice;
  const char digit = body[2];
  if (digit < '1' || digit > '9') {
    choice.error = kBadRatio;
    return choice;
  }
  choice.option = mixed;
  choice.ratio = static_cast<int16_t>(digit - '0');
  return choice;
}
