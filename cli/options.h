// The option words of the command line and what each asks for.
#pragma once

#include <stdint.h>

#include "common/program_state.h"

struct Option {
  char body[3];        // the two letters after the switch character
  bool title_header;   // N: the header variant; S: the quiet one
  void (*mode)();
};

// What an option word asks for.
struct Choice {
  bool help;             // /H, /? (or -H, -?)
  bool needs_paths;      // a switch and three or four characters: the paths
                         // are set before the body is matched, so that their
                         // errors come first
  const Option* option;  // the mode to run, or none
  ErrorCode error;       // why there is none
  int16_t ratio;         // /XNn, /XSn: the divine-will ratio n, else 0
};

// Judges an option word by every rule of the command line, in one place.
Choice choose_option(const char* word);
