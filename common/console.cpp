// Console output and the error exit.
#include "common/console.h"

#include <stdarg.h>

#include "common/text.h"
#include "common/texts.h"
#include "platform/platform.h"

void print(const char* text) {
  platform::console_write(text, text_length(text));
}

namespace {

// A report is put together here and goes to the console in one write (one
// longer than this goes in pieces of this size). Static, off the small DOS
// stack.
constexpr int kReportSize = 256;
char report[kReportSize];
int report_length = 0;

void write_report() {
  platform::console_write(report, report_length);
  report_length = 0;
}

void add_to_report(const char* text, int length) {
  while (length > 0) {
    if (report_length == kReportSize) write_report();
    const int room = kReportSize - report_length;
    const int taken = length < room ? length : room;
    for (int i = 0; i < taken; ++i) report[report_length + i] = text[i];
    report_length += taken;
    text += taken;
    length -= taken;
  }
}

}  // namespace

void print_format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  report_length = 0;
  const char* run = format;  // start of the literal text not yet added
  const char* at = format;
  while (*at != '\0') {
    if (at[0] == '%' && (at[1] == 's' || at[1] == 'd')) {
      add_to_report(run, static_cast<int>(at - run));
      if (at[1] == 's') {
        const char* text = va_arg(arguments, const char*);
        add_to_report(text, text_length(text));
      } else {
        char number[12] = "";
        append_decimal(number, sizeof number, va_arg(arguments, int));
        add_to_report(number, text_length(number));
      }
      at += 2;
      run = at;
    } else {
      ++at;
    }
  }
  add_to_report(run, static_cast<int>(at - run));
  va_end(arguments);
  write_report();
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
