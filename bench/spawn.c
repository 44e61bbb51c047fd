/* Runs one command and reports, on standard error, its wall time in
 * nanoseconds from the spawn to its exit, its peak resident set in KiB and
 * its exit status: "ns kib status".
 *
 *   spawn COMMAND [ARGUMENTS...]
 *
 * Linked statically and tiny, so that the resident set the child has before
 * its exec (a spawned child starts in its parent's memory) stays below that
 * of any command measured: the peak reported is the command's own. The
 * command inherits the environment, the working directory and standard
 * output. Build: gcc -O2 -static -o spawn spawn.c (bench/bench.py does).
 */
#define _GNU_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  if (posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ) != 0) return 2;
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns =
      (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  fprintf(stderr, "%lld %ld %d\n", ns, usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
