// getopt_long over a copy of the words, with the C library's own messages
// turned off (opterr = 0) so that each problem is worded by the program.
#include "hosted/command_line.h"

#include <getopt.h>

namespace hosted {
namespace {

// getopt_long's codes for the options: above every byte, so that none is
// taken for a short option.
constexpr int kFirstCode = 256;

// The options whose names begin with the name of `word` ("--co" or
// "--co=5"), as "--count, --contrast".
std::string options_beginning(const std::string& word, const std::vector<OptionSpec>& specs,
                              int* count) {
  const std::string name = word.substr(2, word.find('=') - 2);
  std::string found;
  *count = 0;
  for (const OptionSpec& spec : specs) {
    if (!name.empty() && std::string(spec.name).compare(0, name.size(), name) == 0) {
      found += (found.empty() ? "--" : ", --") + std::string(spec.name);
      ++*count;
    }
  }
  return found;
}

}  // namespace

bool CommandLine::given(const std::string& name) const {
  for (const GivenOption& option : options) {
    if (option.name == name) return true;
  }
  return false;
}

std::string CommandLine::value(const std::string& name) const {
  for (const GivenOption& option : options) {
    if (option.name == name) return option.value;
  }
  return "";
}

bool read_command_line(const std::vector<std::string>& words, const std::vector<OptionSpec>& specs,
                       const Wording& wording, CommandLine* line, std::string* problem) {
  // getopt_long reorders the words it is given: it works on copies, behind
  // a name in argv[0].
  std::vector<std::string> copies(1, "");
  copies.insert(copies.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  std::vector<option> longs;
  for (size_t i = 0; i < specs.size(); ++i) {
    longs.push_back({specs[i].name, specs[i].value_name ? required_argument : no_argument,
                     nullptr, kFirstCode + static_cast<int>(i)});
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  *line = CommandLine();
  opterr = 0;
  // 0, not 1: the C library starts afresh, also after a reading that
  // stopped inside a word.
  optind = 0;
  // ':' first: a missing value is told apart from an unknown option.
  for (int code; (code = getopt_long(argc, argv.data(), ":", longs.data(), nullptr)) != -1;) {
    if (code >= kFirstCode) {
      const OptionSpec& spec = specs[code - kFirstCode];
      if (line->given(spec.name)) {
        *problem = "--" + std::string(spec.name) + ": " + wording.not_option;
        return false;
      }
      line->options.push_back({spec.name, optarg != nullptr ? optarg : ""});
      if (spec.ends_reading) return true;
    } else if (code == ':' && optopt >= kFirstCode) {
      const OptionSpec& spec = specs[optopt - kFirstCode];
      *problem = wording.prefix + "--" + spec.name + ": " + spec.value_name + " is missing";
      return false;
    } else if (optopt >= kFirstCode) {
      // A value given to an option that takes none: "--json=x".
      *problem = std::string(argv[optind - 1]) + ": " + wording.not_option;
      return false;
    } else if (optopt != 0) {
      // A short option: this program has none.
      *problem = std::string("-") + static_cast<char>(optopt) + ": " + wording.not_option;
      return false;
    } else {
      // A long option that is none of these, or the beginning of several.
      const std::string word = argv[optind - 1];
      int count = 0;
      const std::string beginning = options_beginning(word, specs, &count);
      *problem = count > 1 ? wording.prefix + word + ": ambiguous (" + beginning + ")"
                           : word + ": " + wording.not_option;
      return false;
    }
  }
  line->operands.assign(argv.begin() + optind, argv.begin() + argc);
  return true;
}

}  // namespace hosted
