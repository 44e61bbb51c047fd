/* The benchmark's frozen clock, preloaded into kr_tints and the floor alike
 * (LD_PRELOAD): time(), gettimeofday() and clock_gettime() of the real-time
 * clocks give the instant in KR_FROZEN_EPOCH (seconds since 1970), every
 * other clock is the kernel's. It does nothing else: no files, no shared
 * memory, nothing at start-up (libfaketime 0.9.10, Debian's, makes and
 * removes a semaphore and a shared-memory file in every process it is
 * loaded into, whatever FAKETIME_DISABLE_SHM says).
 * Build: gcc -O2 -shared -fPIC -o freeze.so freeze.c (bench/bench.py does).
 */
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static time_t frozen(void) {
  static time_t epoch = -1;
  if (epoch < 0) {
    const char* text = getenv("KR_FROZEN_EPOCH");
    epoch = text != NULL ? (time_t)strtoll(text, NULL, 10) : 0;
  }
  return epoch;
}

time_t time(time_t* out) {
  const time_t now = frozen();
  if (out != NULL) *out = now;
  return now;
}

int gettimeofday(struct timeval* out, void* zone) {
  (void)zone;
  out->tv_sec = frozen();
  out->tv_usec = 0;
  return 0;
}

int clock_gettime(clockid_t clock, struct timespec* out) {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    out->tv_sec = frozen();
    out->tv_nsec = 0;
    return 0;
  }
  return (int)syscall(SYS_clock_gettime, clock, out);
}
