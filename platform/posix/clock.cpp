// The clock of the POSIX host: calendar time and local time.
#include <time.h>

#include "platform/platform.h"

namespace platform {

// Reads the clock once, so the returned count and the fields of `local` describe the same second;
// a failed conversion still leaves `local` a valid date.
uint32_t read_clock(LocalTime* local) {
  const time_t seconds = time(nullptr);
  struct tm parts;
  if (local != nullptr && localtime_r(&seconds, &parts) == nullptr) {
    *local = LocalTime{1, 1, 0, 0, 0};
  } else if (local != nullptr) {
    // tm_mon counts from 0: December, 11, is stored as 12.
    local->month = static_cast<uint8_t>(parts.tm_mon + 1);
    local->day = static_cast<uint8_t>(parts.tm_mday);
    local->hour = static_cast<uint8_t>(parts.tm_hour);
    local->minute = static_cast<uint8_t>(parts.tm_min);
    local->second = static_cast<uint8_t>(parts.tm_sec);
  }
  // Only the low 32 bits are kept, so the count wraps to 0 in 2106.
  return static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFFFFFu);
}

}  // namespace platform
