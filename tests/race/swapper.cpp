// Her side of the race: swaps two names of the color directory over and
// over (renameat2 with RENAME_EXCHANGE), each swap after a pause of a
// random length up to about 3 microseconds, so that the instants at which
// a name changes fall anywhere between a run's steps. Runs until killed.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace {

constexpr long kLongestPause = 3000;  // nanoseconds

void pause_briefly(unsigned* seed) {
  const long nanoseconds = rand_r(seed) % kLongestPause;
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) <
           nanoseconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  unsigned seed = static_cast<unsigned>(time(nullptr));
  for (;;) {
    renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE);
    pause_briefly(&seed);
  }
}
