// Console output: texts and reports, each report in one write.
#include "common/output.h"

#include <stdarg.h>

#include "common/text.h"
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
