// The error exit: the code's message, then the end of the program.
#include "common/error_exit.h"

#include "common/console_texts.h"
#include "common/output.h"
#include "platform/platform.h"

void fail(ErrorCode code) {
  state.error_code = code;
  const char* message = (code > 0 && code < texts::kErrorMessageCount)
                            ? texts::kErrorMessages[code]
                            : texts::kErrorMessages[kBadParameters];
  switch (code) {
    case kNoMorePendingNames:
    case kCannotOpenCollection:
    case kIncompleteRecord:
      print_format(message, state.source_name);
      break;
    case kWriteFailed:
      print_format(message, state.unwritten_name);
      break;
    case kRenameFailed:
      print_format(message, state.source_name, state.new_name);
      break;
    default:
      print(message);
  }
  platform::exit_program(1);
}
