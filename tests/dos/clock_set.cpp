// SETCLK.EXE, test-only: sets the DOS date and time to "YYYY-MM-DD hh:mm:ss"
// (the two words of a scenario's clock) and checks that reading them back
// gives exactly that. With FAKECLK.COM resident the clock then stands still;
// the day of the week goes along in AL for FAKECLK to answer with.
#include "platform/start.h"
#include "platform/dos/intcall.h"
#include "tests/dos/dos_test_io.h"

namespace {

// Reads `count` digits at text[at]; -1 if any is not a digit.
int number_at(const char* text, int at, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[at + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// 0 = Sunday (Sakamoto's method).
int weekday(int year, int month, int day) {
  static const int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

dos::Registers call(uint16_t ax, uint16_t cx, uint16_t dx) {
  dos::Registers regs = {ax, 0, cx, dx, 0, 0, false};
  dos::intcall(&regs);
  return regs;
}

[[noreturn]] void fail(const char* why) {
  dos_test::say("SETCLK: ");
  dos_test::say(why);
  dos_test::say("\n");
  platform::exit_program(1);
}

}  // namespace

void program_entry(int count, const char* const* words, bool) {
  if (count != 2 || dos_test::length_of(words[0]) != 10 || dos_test::length_of(words[1]) != 8) {
    fail("usage: SETCLK YYYY-MM-DD hh:mm:ss");
  }
  int year = number_at(words[0], 0, 4), month = number_at(words[0], 5, 2);
  int day = number_at(words[0], 8, 2), hour = number_at(words[1], 0, 2);
  int minute = number_at(words[1], 3, 2), second = number_at(words[1], 6, 2);
  if (year < 1980 || month < 1 || month > 12 || day < 1 || hour < 0 || minute < 0 || second < 0) {
    fail("not a date and time");
  }
  uint16_t date_cx = static_cast<uint16_t>(year);
  uint16_t date_dx = static_cast<uint16_t>(month << 8 | day);
  uint16_t time_cx = static_cast<uint16_t>(hour << 8 | minute);
  uint16_t time_dx = static_cast<uint16_t>(second << 8);
  uint16_t set_date = static_cast<uint16_t>(0x2B00 | weekday(year, month, day));
  bool date_taken = (call(set_date, date_cx, date_dx).ax & 0xFF) == 0;
  bool time_taken = (call(0x2D00, time_cx, time_dx).ax & 0xFF) == 0;
  if (!date_taken || !time_taken) fail("DOS refused the date or time");
  dos::Registers date = call(0x2A00, 0, 0);
  dos::Registers time = call(0x2C00, 0, 0);
  if (date.cx != date_cx || date.dx != date_dx || time.cx != time_cx || (time.dx >> 8) != second) {
    fail("the clock does not read back as set");
  }
}
