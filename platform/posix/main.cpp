// Start-up on a POSIX host: hands the argument words to the program.
#include <signal.h>

#include "cli/entry.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output must not end the run before its files
  // are complete.
  signal(SIGPIPE, SIG_IGN);
  run_entry(argc - 1, argv + 1);
  platform::exit_program(0);
}
