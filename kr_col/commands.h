// kr_col's commands. Each takes the words after its name and returns the
// exit status: 0 when all is well, 1 when a record is not drawn as it stands
// (check, mend) or a record could not be applied, 2 for a usage error or a
// PATH that cannot be read. apply ends as kr_tints does on its errors.
#pragma once

#include <string>
#include <vector>

#include "hosted/command_line.h"

namespace kr_col {

constexpr int kExitFine = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

int run_check(const std::vector<std::string>& words);
int run_mend(const std::vector<std::string>& words);
int run_apply(const std::vector<std::string>& words);
int run_park(const std::vector<std::string>& words);
int run_unpark(const std::vector<std::string>& words);
int run_prune(const std::vector<std::string>& words);
int run_grow(const std::vector<std::string>& words);

// "usage: ..." for the command on standard error; returns kExitUsage.
int usage_error(const std::string& problem);

// The words of `command` read against its options as getopt_long reads
// them (hosted/command_line.h); false after a usage message.
bool read_command_words(const std::string& command, const std::vector<std::string>& words,
                        const std::vector<hosted::OptionSpec>& specs, hosted::CommandLine* line);

}  // namespace kr_col
