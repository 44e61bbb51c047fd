// The clock on MS-DOS: the local date (2Ah) and time (2Ch), and calendar time
// reckoned from them, since DOS keeps no other.
#include "platform/dos/intcall.h"
#include "platform/platform.h"

namespace {

struct DateTime {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
};

dos::Registers call(uint16_t ax) {
  dos::Registers regs = {ax, 0, 0, 0, 0, 0, false};
  dos::intcall(&regs);
  return regs;
}

// Date and time of one moment: if the date changed while the time was read
// (midnight), the time is read again so that both belong to the new day.
DateTime read_date_time() {
  dos::Registers date = call(0x2A00);
  dos::Registers time = call(0x2C00);
  dos::Registers date_after = call(0x2A00);
  if (date_after.dx != date.dx || date_after.cx != date.cx) {
    date = date_after;
    time = call(0x2C00);
  }
  DateTime now;
  now.year = date.cx;
  now.month = static_cast<uint8_t>(date.dx >> 8);
  now.day = static_cast<uint8_t>(date.dx);
  now.hour = static_cast<uint8_t>(time.cx >> 8);
  now.minute = static_cast<uint8_t>(time.cx);
  now.second = static_cast<uint8_t>(time.dx >> 8);
  return now;
}

bool is_leap(uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1 January 1970 to the given date (DOS dates start in 1980).
uint32_t days_since_1970(uint32_t year, uint32_t month, uint32_t day) {
  static const uint16_t kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                                181, 212, 243, 273, 304, 334};
  uint32_t days = 0;
  for (uint32_t y = 1970; y < year; ++y) days += is_leap(y) ? 366 : 365;
  if (month >= 1 && month <= 12) days += kDaysBeforeMonth[month - 1];
  if (month > 2 && is_leap(year)) days += 1;
  return days + day - 1;
}

}  // namespace

namespace platform {

// The local time read as if it were UTC, the count a POSIX host gives for the
// same local time with TZ=UTC, so that both draw the same random values.
uint32_t read_clock(LocalTime* local) {
  const DateTime clock = read_date_time();
  if (local != nullptr) {
    local->month = clock.month;
    local->day = clock.day;
    local->hour = clock.hour;
    local->minute = clock.minute;
    local->second = clock.second;
  }
  const uint32_t days = days_since_1970(clock.year, clock.month, clock.day);
  return ((days * 24 + clock.hour) * 60 + clock.minute) * 60 + clock.second;
}

}  // namespace platform
