// The clock of the POSIX host: calendar time and local time.
#include <time.h>

#include "platform/platform.h"

namespace platform {

void local_time(LocalTime* now) {
  time_t seconds = time(nullptr);
  struct tm parts;
  if (localtime_r(&seconds, &parts) == nullptr) {
    *now = LocalTime{1, 1, 0, 0, 0};
    return;
  }
  now->month = static_cast<uint8_t>(parts.tm_mon + 1);
  now->day = static_cast<uint8_t>(parts.tm_mday);
  now->hour = static_cast<uint8_t>(parts.tm_hour);
  now->minute = static_cast<uint8_t>(parts.tm_min);
  now->second = static_cast<uint8_t>(parts.tm_sec);
}

uint32_t calendar_time() {
  return static_cast<uint32_t>(static_cast<uint64_t>(time(nullptr)) & 0xFFFFFFFFu);
}

}  // namespace platform
