// Console output and the error exit.
#include "common/console.h"

#include <stdarg.h>

#include "common/text.h"
#include "common/texts.h"
#include "platform/platform.h"

void print(const char* text) {
  platform::console_write(text, text_length(text));
}

void print_format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const char* run = format;  // start of the literal text not yet written
  const char* at = format;
  while (*at != '\0') {
    if (at[0] == '%' && (at[1] == 's' || at[1] == 'd')) {
      platform::console_write(run, static_cast<int>(at - run));
      if (at[1] == 's') {
        print(va_arg(arguments, const char*));
      } else {
        char number[12] = "";
        append_decimal(number, sizeof number, va_arg(arguments, int));
        print(number);
      }
      at += 2;
      run = at;
    } else {
      ++at;
    }
  }
  platform::console_write(run, static_cast<int>(at - run));
  va_end(arguments);
}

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
