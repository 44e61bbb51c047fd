/* The floor of the benchmark: for one color directory and one mode, the
 * system calls that mode cannot avoid, and nothing else in between.
 *
 *   floor PLAN        (PLAN: a name from the plan table, e.g. RS, GS, FS)
 *
 * bench/bench.py computes each run's data beforehand from the test model
 * (the names the listing's 2 GiB rule stats, how far the drawn collection
 * file is read, the bytes of the new color or pending file, the report)
 * and writes it as a plan: a list of the steps below with their data,
 * compiled in (-DFLOOR_PLAN="plan.h"), so that no byte of it is read,
 * parsed, drawn or sorted at run time. Each step is the calls a correct
 * run needs for it:
 *
 * - the listing: getdents64 over the directory with a 32 KiB buffer (as
 *   glibc's readdir), and an fstatat of each matching name, which the rule
 *   that leaves out files of 2 GiB or more needs (only a stat tells a size);
 *   the temporary names and the hold file come from the same read;
 * - debris where a mode lists nothing (/GS): one look-up of each of the
 *   hundred temporary names and of the hold file, or one read of the
 *   directory; bench.py runs both and counts the cheaper as the floor;
 * - the drawn collection file: opened, checked (fstat: decided on what was
 *   opened) and read in 64 KiB blocks, each filled as the program fills
 *   its buffer, until the block holding the end of the drawn record;
 * - a new color file: the old one's status (one fstatat), a temporary file
 *   made with O_EXCL and its mode, held (flock) and checked still linked
 *   (one fstat), written in one write, synced, given the old owner and
 *   mode only where they differ, renamed into place, the directory synced;
 * - filing: the directory's status (the hold's bits and group), the hold
 *   file made or opened, locked and checked still linked, the color set
 *   read (open, fstat, one read), the pending file opened once for its
 *   header and the append (open, fstat, one read, one write, fsync), or a
 *   new one made as a temporary file and renamed without replacing; the
 *   hold removed at the end;
 * - the local time zone where a mode reports the local time (tzset: glibc
 *   reads the zone file TZ names), SIGXFSZ ignored so that a file-size
 *   limit is an error rather than the end of the run, one write of the
 *   report (for the start-up row, of the message about a wrong parameter).
 *
 * What it leaves out is below what any correct program must do: the CPU
 * work of every step (matching names against the pattern, putting the
 * listing in order, drawing, counting line feeds through the bytes it
 * reads, checking the color set's form, building the output), since its
 * results are compiled in; a second read that only meets the end of a
 * small file; checks a run needs only when something is odd (a link, a
 * name in another letter case, a check that the hold is still its own
 * before it is removed, which no other run can change while it is held);
 * the closes that the end of the process makes anyway; the terminal check
 * of standard output. It handles only the benchmark's directories: links,
 * debris, full pending files and errors are not there.
 *
 * Build: gcc -O2 -DFLOOR_PLAN='"plan.h"' -o floor floor.c (bench.py does).
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h> /* renameat2 only */
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 65536, kListBuffer = 32768 };

static int dir_fd = -1;
static struct stat directory;

static _Noreturn void fail(void) {
  _exit(1);
}

static void write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t put = write(fd, bytes, length);
    if (put <= 0) fail();
    bytes += put;
    length -= (size_t)put;
  }
}

/* ---- Steps ---------------------------------------------------------------- */

static void ignore_file_size_signal(void) {
  signal(SIGXFSZ, SIG_IGN);
}

static void learn_time_zone(void) {
  tzset();
}

static void open_directory(const char* path) {
  dir_fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) fail();
}

static void directory_status(void) {
  if (fstat(dir_fd, &directory) != 0) fail();
}

static void read_directory(void) {
  static char buffer[kListBuffer] __attribute__((aligned(8)));
  for (;;) {
    const ssize_t got = getdents64(dir_fd, buffer, sizeof buffer);
    if (got < 0) fail();
    if (got == 0) return;
  }
}

/* The listing's stats: each name a regular file (links followed). */
static void stat_each(const char* names, size_t width, size_t count) {
  struct stat info;
  for (size_t i = 0; i < count; ++i) {
    if (fstatat(dir_fd, names + i * width, &info, 0) != 0) fail();
  }
}

/* Look-ups of names that are not there. */
static void look_up_each(const char* names, size_t width, size_t count) {
  struct stat info;
  for (size_t i = 0; i < count; ++i) fstatat(dir_fd, names + i * width, &info, AT_SYMLINK_NOFOLLOW);
}

static char block[kBlock] __attribute__((aligned(16)));

/* One block filled as far as the file goes: the reads the program makes. */
static size_t fill(int fd) {
  size_t total = 0;
  while (total < sizeof block) {
    const ssize_t got = read(fd, block + total, sizeof block - total);
    if (got < 0) fail();
    if (got == 0) break;
    total += (size_t)got;
  }
  return total;
}

static int open_checked(const char* name, int flags) {
  const int fd = openat(dir_fd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) fail();
  return fd;
}

/* The drawn collection file, read through the block that holds `bytes`. */
static void read_through(const char* name, size_t bytes) {
  const int fd = open_checked(name, O_RDONLY);
  size_t done = 0;
  do {
    const size_t got = fill(fd);
    if (got == 0) fail();
    done += got;
  } while (done < bytes);
}

/* The floor of a draw from a big file: the same reads with the plainest
 * count of their line feeds, a byte at a time (no check of line lengths or
 * Ctrl-Z): the draw must find its line. */
static size_t line_feeds(size_t got) {
  size_t count = 0;
  for (size_t i = 0; i < got; ++i) count += block[i] == '\n';
  return count;
}

static void read_through_counting(const char* name, size_t bytes) {
  const int fd = open_checked(name, O_RDONLY);
  size_t done = 0;
  volatile size_t lines = 0;
  do {
    const size_t got = fill(fd);
    if (got == 0) fail();
    lines += line_feeds(got);
    done += got;
  } while (done < bytes);
}

/* The color set that filing takes: all of it in one read. */
static void read_color_set(const char* name) {
  const int fd = open_checked(name, O_RDONLY);
  if (read(fd, block, sizeof block) <= 0) fail();
}

/* Makes `name` with O_EXCL and holds it; *mine: its status. */
static int create_held(const char* name, mode_t mode, struct stat* mine) {
  const int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 || flock(fd, LOCK_EX) != 0 || fstat(fd, mine) != 0 || mine->st_nlink == 0) fail();
  return fd;
}

static void replace_color_file(const char* temp, const char* bytes, size_t length) {
  struct stat old, mine;
  if (fstatat(dir_fd, "KR_COLOR.DAT", &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode) ||
      (old.st_mode & 0222) == 0) {
    fail();
  }
  const int fd = create_held(temp, old.st_mode & 0777, &mine);
  write_all(fd, bytes, length);
  if (fsync(fd) != 0) fail();
  if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    fail();
  }
  if ((mine.st_mode & 07777) != (old.st_mode & 07777) && fchmod(fd, old.st_mode & 07777) != 0) {
    fail();
  }
  if (renameat(dir_fd, temp, dir_fd, "KR_COLOR.DAT") != 0) fail();
  fsync(dir_fd);
}

/* Filing's hold: write bits for the classes that may write the directory,
 * the directory's group. */
static void hold_directory(const char* name) {
  mode_t mode = S_IWUSR;
  if ((directory.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP)) mode |= S_IWGRP;
  if ((directory.st_mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH)) mode |= S_IWOTH;
  const int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  struct stat mine;
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 || mine.st_nlink == 0) {
    fail();
  }
  if (mine.st_gid != directory.st_gid && fchown(fd, (uid_t)-1, directory.st_gid) != 0) fail();
  if ((mine.st_mode & 07777) != mode && fchmod(fd, mode) != 0) fail();
}

static void let_go(const char* name) {
  unlinkat(dir_fd, name, 0);
}

/* The pending file: its header read, the record appended and synced. */
static void append(const char* name, const char* bytes, size_t length) {
  const int fd = open_checked(name, O_RDWR | O_APPEND);
  if (read(fd, block, sizeof block) <= 0) fail();
  write_all(fd, bytes, length);
  if (fsync(fd) != 0) fail();
}

/* A new pending file: a temporary file renamed to a name not taken. */
static void new_file(const char* temp, const char* name, const char* bytes, size_t length) {
  struct stat mine;
  const int fd = create_held(temp, 0666, &mine);
  write_all(fd, bytes, length);
  if (fsync(fd) != 0 || renameat2(dir_fd, temp, dir_fd, name, RENAME_NOREPLACE) != 0) fail();
  fsync(dir_fd);
}

static void report(const char* bytes, size_t length) {
  write_all(1, bytes, length);
}

static _Noreturn void end_with_error(const char* bytes, size_t length) {
  write_all(1, bytes, length);
  _exit(1);
}

/* ---- The plans ------------------------------------------------------------ */

struct plan {
  const char* name;
  void (*run)(void);
};

/* Defines `plans`, a table of struct plan ending with {0, 0}. */
#include FLOOR_PLAN

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (const struct plan* p = plans; p->name != NULL; ++p) {
    if (strcmp(p->name, argv[1]) == 0) {
      p->run();
      return 0;
    }
  }
  return 2;
}
