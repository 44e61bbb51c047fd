// Entry and option dispatch: the only reader of the command line.
#include "cli/options.h"
#include "colordata/directory_lookup.h"
#include "common/console_texts.h"
#include "common/error_exit.h"
#include "common/output.h"
#include "common/program_state.h"
#include "platform/start.h"

namespace {

void xset_paths(const char* directory_text) {
  if (!build_paths(directory_text, state.directory, state.color_file_path)) {
    fail(kBadParameters);
  }
}

void xlook_up_paths() {
  char directory_text[kPathSize];
  switch (look_up_color_directory(directory_text)) {
    case Lookup::kNoDataFile:
      fail(kNoDataFile);
    case Lookup::kNoKeyLine:
      fail(kNoKeyLine);
    case Lookup::kFound:
      break;
  }
  xset_paths(directory_text);
}

// Runs the chosen mode once the paths are set.
void xrun_choice(const Choice& choice) {
  if (choice.option == nullptr) fail(choice.error);
  state.divine_will_ratio = choice.ratio != 0 ? choice.ratio : kDefaultDivineWillRatio;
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
  const Choice choice = choose_option(words[0]);
  if (count == 1 && choice.help) {
    print(texts::kFullBanner);
    print(texts::kHowToScreen);
    return;
  }
  if (!choice.needs_paths) fail(kBadParameters);
  if (count == 1) {
    xlook_up_paths();
  } else {
    xset_paths(words[1]);
  }
  xrun_choice(choice);
}
