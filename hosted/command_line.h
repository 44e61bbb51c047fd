// The options of a hosted program's command line, read by the C library's
// getopt_long as every Linux tool reads them: long options only, each
// written out or cut to any beginning that names one option (--js for
// --json), a value as the next word or after '=' (--html=page.html),
// options before or after the other words, and "--" ending the options.
// The messages stay the program's own.
#pragma once

#include <string>
#include <vector>

namespace hosted {

struct OptionSpec {
  const char* name;  // without its dashes: "html"
  // What its value is called in messages ("FILE"); nullptr: it takes none.
  const char* value_name = nullptr;
  // --help, --version: the words after it are not read.
  bool ends_reading = false;
};

// How a program words what is wrong with its command line.
struct Wording {
  std::string prefix;      // before the messages about an option: "" or "check: "
  std::string not_option;  // after a word that is no option: "not an option here"
};

struct GivenOption {
  std::string name;
  std::string value;  // "" for an option that takes none
};

struct CommandLine {
  std::vector<GivenOption> options;   // as given, each once
  std::vector<std::string> operands;  // the other words, in their order

  bool given(const std::string& name) const;
  // The value of the option `name`; "" when it was not given.
  std::string value(const std::string& name) const;
};

// Reads `words` (those after the program's or the command's name) against
// `specs`. False, with the message in *problem (without the program's
// name), for an unknown, ambiguous or repeated option, a value missing or
// one given to an option that takes none.
bool read_command_line(const std::vector<std::string>& words, const std::vector<OptionSpec>& specs,
                       const Wording& wording, CommandLine* line, std::string* problem);

}  // namespace hosted
