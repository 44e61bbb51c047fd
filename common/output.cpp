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
// The pieces of the report that are names from files, which a terminal
// shows safely; a report has fewer than this.
constexpr int kMostNames = 4;
platform::ConsoleName names[kMostNames];
int name_count = 0;

void write_report() {
  platform::console_write_with_names(report, report_length, names, name_count);
  report_length = 0;
  name_count = 0;
}

void add_to_report(const char* text, int length, bool is_name) {
  while (length > 0) {
    if (report_length == kReportSize || (is_name && name_count == kMostNames)) write_report();
    const int room = kReportSize - report_length;
    const int taken = length < room ? length : room;
    if (is_name) names[name_count++] = {report_length, taken};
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
  name_count = 0;
  const char* run = format;  // start of the literal text not yet added
  const char* at = format;
  while (*at != '\0') {
    if (at[0] == '%' && (at[1] == 's' || at[1] == 'd')) {
      add_to_report(run, static_cast<int>(at - run), false);
      if (at[1] == 's') {
        const char* text = va_arg(arguments, const char*);
        add_to_report(text, text_length(text), true);
      } else {
        char number[12] = "";  // any 32-bit value
        if (append_decimal(number, sizeof number, va_arg(arguments, int))) {
          add_to_report(number, text_length(number), false);
        }
      }
      at += 2;
      run = at;
    } else {
      ++at;
    }
  }
  add_to_report(run, static_cast<int>(at - run), false);
  va_end(arguments);
  write_report();
}
