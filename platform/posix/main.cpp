// Start-up on a POSIX host: hands the argument words to the program.
#include <signal.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/start.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output must not end the run before its files
  // are complete.
  signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit must fail like any other, so that the
  // run can restore its files, rather than end the run in the middle.
  signal(SIGXFSZ, SIG_IGN);
  // The GNU convention of a Linux command, which the DOS program does not
  // follow: these two exact words alone show the how-to screen and the
  // version; every other word goes to the program as it is.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    const char* const how_to[] = {"/H"};
    program_entry(1, how_to, false);
    platform::exit_program(0);
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    static const char kVersion[] = "kr_tints " KR_VERSION "\n";
    platform::console_write(kVersion, static_cast<int>(sizeof kVersion - 1));
    platform::exit_program(0);
  }
  program_entry(argc - 1, argv + 1, false);
  platform::exit_program(0);
}
