// Start-up on a POSIX host: hands the argument words to the program.
#include <signal.h>

#include "platform/platform.h"
#include "platform/start.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output must not end the run before its files
  // are complete.
  signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit must fail like any other, so that the
  // run can restore its files, rather than end the run in the middle.
  signal(SIGXFSZ, SIG_IGN);
  program_entry(argc - 1, argv + 1, false);
  platform::exit_program(0);
}
