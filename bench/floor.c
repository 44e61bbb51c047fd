/* The floor of the benchmark: the least work each mode of kr_tints needs,
 * done with system calls and nothing else in between (no stdio, no
 * directory streams, no heap), so that bench/bench.py can set the program's
 * time and memory beside it.
 *
 *   floor /RS DIR   floor /GS DIR   floor /FS DIR   (floor /RS DIR unsized)
 *
 * It runs in the same current directory and under the same frozen clock as
 * the program, writes the same report to standard output and leaves the
 * same files; the benchmark checks that before it times anything. It does
 * every step the program's promises need and no other:
 *
 * - the listing reads the directory with getdents64 and takes each entry's
 *   type from it; a name is checked once (8.3 form and pattern, one table
 *   look-up per character); each matching file is stat-ed, because the
 *   listing leaves out files whose size does not fit a signed 32-bit count
 *   and no other call gives a file's size; /RS picks its file by selection
 *   (no sort), /FS keeps the first match in uppercased-name order;
 * - temporary files (~~~~~~nn.$$$) are held with flock while they exist, and
 *   debris is swept before a name is picked: /RS and a new /FS file take the
 *   temporary names present from the listing they make anyway (debris that
 *   appears after it is the next run's to sweep), /GS probes the 100 names
 *   (one fstatat each, the cheapest look-up);
 * - a new color file is created with O_EXCL and the old file's mode, its
 *   owner and mode carried over where they differ, written in one write,
 *   synced, renamed into place, and the directory is synced;
 * - filing holds the directory with flock, appends one record in one write
 *   and syncs it, and a new pending file goes through a temporary file and a
 *   no-replace rename;
 * - lines are skipped by scanning 64 bytes at a time for line feeds and
 *   Ctrl-Z (SSE2, the instruction set kr_tints is built for), byte by byte
 *   only around lines of more than 63 bytes, where a 64-byte line buffer
 *   reads a line as several pieces.
 *
 * Links, foreign owners and the other rare cases are handled only as far as
 * the benchmark's directories need (there are none there); the common path
 * is the one measured. Build: gcc -O2 -finput-charset=UTF-8
 * -fexec-charset=CP932 -o floor floor.c (bench/bench.py does).
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <emmintrin.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h> /* renameat2 only */
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kRead = 65536, kLine = 64, kMaxEntries = 1 << 18 };

static const char kSourceLine[] = "神の思し召し\n";
static const char kHeader[] = "<<Color Data for KRHUE>>\n";

static int dir_fd = -1;

static _Noreturn void fail(void) {
  _exit(1);
}

/* ---- Text out: LF becomes CR LF ----------------------------------------- */

struct out {
  char bytes[1024];
  int length;
};

static void put(struct out* o, const char* text) {
  for (; *text != '\0' && o->length < (int)sizeof o->bytes - 1; ++text) {
    if (*text == '\n') o->bytes[o->length++] = '\r';
    o->bytes[o->length++] = *text;
  }
}

static void say(struct out* o, const char* text) { /* console text: no CRs */
  for (; *text != '\0' && o->length < (int)sizeof o->bytes; ++text) o->bytes[o->length++] = *text;
}

static void say_number(struct out* o, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  while (n > 0 && o->length < (int)sizeof o->bytes) o->bytes[o->length++] = digits[--n];
}

static void write_all(int fd, const char* bytes, int length) {
  while (length > 0) {
    const ssize_t put_count = write(fd, bytes, (size_t)length);
    if (put_count <= 0) fail();
    bytes += put_count;
    length -= (int)put_count;
  }
}

/* ---- Names: the 8.3 form and DOS wildcards on 8 + 3 fields --------------- */

static uint8_t name_char[256]; /* 1: may stand in an 8.3 name */

static void init_names(void) {
  for (int c = 0x21; c < 256; ++c) name_char[c] = c != 0x7F;
  for (const char* p = "*?/\\:<>|+,;=[]\"."; *p != '\0'; ++p) name_char[(uint8_t)*p] = 0;
}

static char upper(char c) {
  return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
}

/* The blank-padded uppercased fields of an 8.3 name; 0 if it is none. */
static int fields_of(const char* name, char fields[11]) {
  memset(fields, ' ', 11);
  int i = 0;
  for (; name_char[(uint8_t)name[i]]; ++i) {
    if (i == 8) return 0;
    fields[i] = upper(name[i]);
  }
  if (i == 0) return 0;
  if (name[i] == '\0') return 1;
  if (name[i] != '.') return 0;
  const char* ext = name + i + 1;
  int e = 0;
  for (; name_char[(uint8_t)ext[e]]; ++e) {
    if (e == 3) return 0;
    fields[8 + e] = upper(ext[e]);
  }
  return e > 0 && ext[e] == '\0';
}

/* A pattern's fields: '?' matches anything, '*' fills its field with '?'. */
static void pattern_fields(const char* pattern, char fields[11]) {
  memset(fields, ' ', 11);
  int start = 0, width = 8;
  for (int pass = 0; pass < 2; ++pass) {
    int used = 0;
    for (; *pattern != '\0' && *pattern != '.'; ++pattern) {
      if (*pattern == '*') {
        while (used < width) fields[start + used++] = '?';
      } else if (used < width) {
        fields[start + used++] = upper(*pattern);
      }
    }
    if (*pattern != '.') break;
    ++pattern;
    start = 8;
    width = 3;
  }
}

static int fields_match(const char pattern[11], const char fields[11]) {
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != fields[i]) return 0;
  }
  return 1;
}

/* Order of the uppercased names, then of the names as stored. */
static int before(const char* a, const char* b) {
  for (int i = 0; i < 12; ++i) {
    const char x = upper(a[i]), y = upper(b[i]);
    if (x != y) return (uint8_t)x < (uint8_t)y;
  }
  return memcmp(a, b, 12) < 0;
}

/* A listed file: its name (NUL-padded) and size. */
struct entry {
  char name[12];
  int32_t size;
};

static struct entry entries[kMaxEntries];
static int entry_count;
static uint8_t temp_present[100];

static int is_temp_name(const char* name) {
  return memcmp(name, "~~~~~~", 6) == 0 && name[6] >= '0' && name[6] <= '9' && name[7] >= '0' &&
         name[7] <= '9' && strcmp(name + 8, ".$$$") == 0;
}

/* With "unsized" (not a floor, for comparison only): regular files are
 * listed without a stat, whatever their size; the drawn one's size comes
 * from its open file. That listing cannot leave out files of 2 GiB. */
static int unsized;

/* The size of a matching entry when it is listed (a regular file, links
 * followed, of less than 2 GiB), else -1. */
static int32_t listed_size(const char* name, unsigned type) {
  if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return -1;
  if (unsized && type == DT_REG) return 0;
  struct stat info;
  if (fstatat(dir_fd, name, &info, 0) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX) {
    return -1;
  }
  return (int32_t)info.st_size;
}

/* Names matching the second pattern of a listing, to be counted if need be. */
enum { kMaxSide = 256 };
static char side_names[kMaxSide][13];
static unsigned char side_types[kMaxSide];
static int side_count;

/* Reads the directory once. Entries matching `pattern` go to `entries`
 * (keep_all) or only the first in name order to entries[0]; the names
 * matching `side_pattern` go to side_names. */
static int list(const char* pattern, int keep_all, const char* side_pattern) {
  static char buffer[32768] __attribute__((aligned(8))); /* as glibc's readdir */
  char want[11], side_want[11];
  pattern_fields(pattern, want);
  if (side_pattern != NULL) pattern_fields(side_pattern, side_want);
  entry_count = 0;
  for (;;) {
    const ssize_t got = getdents64(dir_fd, buffer, sizeof buffer);
    if (got < 0) fail();
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const struct dirent64* d = (const struct dirent64*)(buffer + at);
      at += d->d_reclen;
      char fields[11];
      if (!fields_of(d->d_name, fields)) continue;
      if (fields[8] == '$' && is_temp_name(d->d_name)) {
        temp_present[(d->d_name[6] - '0') * 10 + d->d_name[7] - '0'] = 1;
      }
      if (side_pattern != NULL && fields_match(side_want, fields)) {
        if (side_count == kMaxSide) fail();
        strcpy(side_names[side_count], d->d_name);
        side_types[side_count++] = d->d_type;
      }
      if (!fields_match(want, fields)) continue;
      const int32_t size = listed_size(d->d_name, d->d_type);
      if (size < 0) continue;
      struct entry e;
      memset(e.name, 0, sizeof e.name);
      memcpy(e.name, d->d_name, strlen(d->d_name));
      e.size = size;
      if (keep_all) {
        if (entry_count == kMaxEntries) fail();
        entries[entry_count++] = e;
      } else if (entry_count == 0 || before(e.name, entries[0].name)) {
        entries[0] = e;
        entry_count = 1;
      }
    }
  }
  return entry_count;
}

/* Puts the k-th entry in name order at entries[k] (quickselect). */
static void select_kth(int k) {
  int lo = 0, hi = entry_count - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    struct entry pivot = entries[mid];
    int i = lo, j = hi;
    while (i <= j) {
      while (before(entries[i].name, pivot.name)) ++i;
      while (before(pivot.name, entries[j].name)) --j;
      if (i <= j) {
        const struct entry t = entries[i];
        entries[i++] = entries[j];
        entries[j--] = t;
      }
    }
    if (k <= j) {
      hi = j;
    } else if (k >= i) {
      lo = i;
    } else {
      return;
    }
  }
}

/* ---- Temporary files ----------------------------------------------------- */

static void temp_name(char name[13], int number) {
  memcpy(name, "~~~~~~00.$$$", 13);
  name[6] = (char)('0' + number / 10);
  name[7] = (char)('0' + number % 10);
}

/* Removes a temporary file that no live run holds; a name that is not
 * there costs one failed look-up (fstatat, the cheapest). */
static void remove_stale(const char* name) {
  struct stat there;
  if (fstatat(dir_fd, name, &there, AT_SYMLINK_NOFOLLOW) != 0) return;
  const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, named;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == named.st_ino &&
      held.st_dev == named.st_dev) {
    unlinkat(dir_fd, name, 0);
  }
  close(fd);
}

static void sweep(int from_listing) {
  for (int n = 0; n < 100; ++n) {
    if (from_listing && !temp_present[n]) continue;
    char name[13];
    temp_name(name, n);
    remove_stale(name);
  }
}

/* Creates and holds the first free temporary name; its stat in *info. */
static int create_temp(char name[13], mode_t mode, struct stat* info) {
  for (int n = 0; n < 100; ++n) {
    temp_name(name, n);
    const int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      fail();
    }
    /* Held, and still linked: no sweeper took it before the hold. */
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, info) == 0 && info->st_nlink > 0) return fd;
    close(fd);
  }
  fail();
}

/* Writes `o` as the new KR_COLOR.DAT: a temporary file synced, given the old
 * file's owner and mode, renamed into place, the directory synced. */
static void replace_color_file(const struct out* o) {
  struct stat old;
  const int exists = fstatat(dir_fd, "KR_COLOR.DAT", &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0)) fail();
  char name[13];
  struct stat mine;
  const int fd = create_temp(name, exists ? (old.st_mode & 0777) : 0666, &mine);
  write_all(fd, o->bytes, o->length);
  if (fsync(fd) != 0) fail();
  if (exists) {
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
      fchown(fd, (uid_t)-1, old.st_gid);
    }
    if ((mine.st_mode & 07777) != (old.st_mode & 07777) && fchmod(fd, old.st_mode & 07777) != 0) {
      fail();
    }
  }
  if (renameat(dir_fd, name, dir_fd, "KR_COLOR.DAT") != 0) fail();
  close(fd);
  fsync(dir_fd);
}

/* ---- Reading text: CRs dropped, Ctrl-Z ends, 63-character pieces ------- */

struct reader {
  int fd;
  int pos, len;
  int at_end;
  char bytes[kRead] __attribute__((aligned(16)));
};

static int refill(struct reader* r) {
  const ssize_t got = read(r->fd, r->bytes, kRead);
  if (got <= 0) return 0;
  r->pos = 0;
  r->len = (int)got;
  return 1;
}

/* What read_line(file, line, 64) reads: one piece of a line. */
static int read_piece(struct reader* r, char* line) {
  int count = 0;
  line[0] = '\0';
  if (r->at_end) return 0;
  while (count < kLine - 1) {
    if (r->pos >= r->len && !refill(r)) {
      r->at_end = 1;
      break;
    }
    const char c = r->bytes[r->pos++];
    if (c == '\r') continue;
    if (c == 26) {
      r->at_end = 1;
      break;
    }
    line[count++] = c;
    if (c == '\n') break;
  }
  line[count] = '\0';
  return count > 0;
}

/* Skips `n` pieces; returns how many there were (fewer at the end). */
static long skip_pieces(struct reader* r, long n) {
  if (r->at_end) return 0;
  long done = 0;
  int count = 0; /* characters of the piece in progress */
  const __m128i lf = _mm_set1_epi8('\n'), ctrl_z = _mm_set1_epi8(26);
  while (done < n) {
    if (r->pos >= r->len && !refill(r)) {
      r->at_end = 1;
      return done + (count > 0);
    }
    if (count == 0) {
      /* From the start of a piece, 64 bytes at a time: a line of at most 63
       * bytes is one piece however many CRs it holds. `start` is where the
       * line in progress began. */
      int start = r->pos, block = r->pos;
      while (r->len - block >= 64) {
        const char* p = r->bytes + block;
        uint64_t feeds = 0;
        unsigned stops = 0;
        for (int i = 0; i < 4; ++i) {
          const __m128i v = _mm_loadu_si128((const __m128i*)(p + 16 * i));
          feeds |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)) << (16 * i);
          stops |= (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, ctrl_z));
        }
        if (stops != 0 || feeds == 0 || block + __builtin_ctzll(feeds) - start > 62) break;
        const int last = 63 - __builtin_clzll(feeds);
        for (; feeds != 0; feeds &= feeds - 1) {
          if (++done == n) {
            r->pos = block + __builtin_ctzll(feeds) + 1;
            return n;
          }
        }
        start = block + last + 1;
        block += 64;
      }
      r->pos = start;
      if (r->pos >= r->len) continue;
    }
    /* Byte by byte: a long line, a Ctrl-Z, the end of the buffer. */
    const char c = r->bytes[r->pos++];
    if (c == '\r') continue;
    if (c == 26) {
      r->at_end = 1;
      return done + (count > 0);
    }
    if (++count == kLine - 1 || c == '\n') {
      ++done;
      count = 0;
    }
  }
  return done;
}

/* ---- The draw ------------------------------------------------------------ */

static uint32_t generator;

static int32_t draw(int32_t n) {
  generator = generator * 1103515245u + 12345u;
  const uint64_t raw = (generator >> 16) & 0x7FFF;
  return n <= 0 ? 0 : (int32_t)(10 * raw * (uint64_t)n / 327671);
}

static void value_field(char** at, int value) {
  *(*at)++ = value >= 10 ? (char)('0' + value / 10) : ' ';
  *(*at)++ = (char)('0' + value % 10);
}

static void two_digits(char** at, int value) {
  *(*at)++ = (char)('0' + value / 10);
  *(*at)++ = (char)('0' + value % 10);
}

static struct tm local_now(void) {
  const time_t now = time(NULL);
  struct tm parts;
  localtime_r(&now, &parts);
  return parts;
}

/* ---- The modes ----------------------------------------------------------- */

static void open_directory(const char* path) {
  dir_fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) fail();
}

static void random_select(void) {
  if (list("*.COL", 1, NULL) == 0) fail();
  generator = (uint32_t)time(NULL) & 0xFFFF;
  const int k = draw(entry_count);
  select_kth(k);
  const struct entry* chosen = &entries[k];
  char name[13];
  memcpy(name, chosen->name, 12);
  name[12] = '\0';
  sweep(1);

  static struct reader r;
  r.fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (r.fd < 0) fail();
  struct stat opened;
  if (unsized && (fstat(r.fd, &opened) != 0 || opened.st_size > INT32_MAX)) fail();
  if (unsized) entries[k].size = (int32_t)opened.st_size;
  char first[kLine];
  read_piece(&r, first);
  const int current = strcmp(first, kHeader) == 0;
  const uint32_t size = (uint32_t)chosen->size;
  const int32_t records =
      current ? (size < 26 ? 0 : (int32_t)((size - 26) / 227)) : (int32_t)(size / 214);
  const int32_t j = draw(records);
  const long skip = current ? 18L * j + 2 : 17L * j;
  char data_name[kLine];
  strcpy(data_name, first);
  if (skip > 0 && (skip_pieces(&r, skip - 1) != skip - 1 || !read_piece(&r, data_name))) fail();
  const int palettes = current ? 15 : 14;
  char lines[16][kLine];
  for (int i = 0; i <= palettes; ++i) {
    if (!read_piece(&r, lines[i]) || lines[i][strlen(lines[i]) - 1] != '\n') fail();
  }
  if (data_name[0] == '\0' || data_name[strlen(data_name) - 1] != '\n') fail();

  static struct out color;
  for (int i = 0; i < palettes; ++i) put(&color, lines[i]);
  if (!current) put(&color, "12,12,12\n");
  put(&color, lines[palettes]);
  put(&color, data_name);
  put(&color, name);
  put(&color, "\n");
  replace_color_file(&color);
  close(r.fd);

  static struct out report;
  say(&report, "  KR_COLOR.DAT を書き換えました。\n\n    ﾌｧｲﾙ名 = ");
  say(&report, name);
  say(&report, "\n    ﾃﾞｰﾀ名 = ");
  say(&report, data_name);
  say(&report, "\n");
  write_all(1, report.bytes, report.length);
}

static void divine_will(void) {
  const struct tm now = local_now();
  char data_name[32] = "G_Color ";
  char* at = data_name + 8;
  two_digits(&at, now.tm_mon + 1);
  *at++ = '/';
  two_digits(&at, now.tm_mday);
  *at++ = ' ';
  two_digits(&at, now.tm_hour);
  *at++ = ':';
  two_digits(&at, now.tm_min);
  *at++ = ':';
  two_digits(&at, now.tm_sec);
  memcpy(at, " \n", 3);
  generator = (uint32_t)time(NULL) & 0xFFFF;

  static struct out color;
  char line[kLine];
  for (int i = 0; i < 15; ++i) {
    at = line;
    for (int v = 0; v < 3; ++v) {
      if (v > 0) *at++ = ',';
      value_field(&at, draw(16));
    }
    memcpy(at, "\n", 2);
    put(&color, line);
  }
  at = line;
  for (int v = 0; v < 16; ++v) {
    value_field(&at, draw(8));
    *at++ = ',';
  }
  memcpy(at, "\n", 2);
  put(&color, line);
  put(&color, data_name);
  put(&color, kSourceLine);
  sweep(0);
  replace_color_file(&color);

  static struct out report;
  say(&report, "  KR_COLOR.DAT を書き換えました。\n\n    ﾌｧｲﾙ名 = 神の思し召し\n    ﾃﾞｰﾀ名 = ");
  say(&report, data_name);
  say(&report, "\n");
  write_all(1, report.bytes, report.length);
}

/* The color file's 18 lines, checked for the exact divine-will form. */
static void read_divine_set(char lines[18][kLine]) {
  static struct reader r;
  r.fd = openat(dir_fd, "KR_COLOR.DAT", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (r.fd < 0 || fstat(r.fd, &info) != 0 || !S_ISREG(info.st_mode)) fail();
  for (int i = 0; i < 18; ++i) read_piece(&r, lines[i]);
  close(r.fd);
  for (int i = 0; i < 16; ++i) {
    const int values = i < 15 ? 3 : 16;
    const char* p = lines[i];
    for (int v = 0; v < values; ++v) {
      const int range = i < 15 ? 16 : 8;
      const int value = (p[0] == ' ' ? 0 : (p[0] - '0') * 10) + (p[1] - '0');
      if ((p[0] != ' ' && (p[0] < '1' || p[0] > '9')) || p[1] < '0' || p[1] > '9' ||
          value >= range) {
        fail();
      }
      p += 2;
      if (i < 15 ? v < 2 : 1) {
        if (*p++ != ',') fail();
      }
    }
    if (strcmp(p, "\n") != 0) fail();
  }
  if (strlen(lines[16]) != 24 || lines[16][23] != '\n' || strcmp(lines[17], kSourceLine) != 0) {
    fail();
  }
}

static void filing(void) {
  if (flock(dir_fd, LOCK_EX | LOCK_NB) != 0) fail();
  const struct tm now = local_now();
  char prefix[16] = "GD";
  char* at = prefix + 2;
  two_digits(&at, now.tm_mon + 1);
  two_digits(&at, now.tm_mday);
  memcpy(at, "_*.*", 5);
  const int existing = list("GD????_?.DAT", 0, prefix) > 0;
  char name[13];
  if (existing) {
    memcpy(name, entries[0].name, 12);
    name[12] = '\0';
  } else {
    int taken = 0;
    for (int i = 0; i < side_count; ++i) taken += listed_size(side_names[i], side_types[i]) >= 0;
    if (taken >= 10) fail();
    memcpy(name, prefix, 7);
    name[7] = (char)('0' + taken);
    memcpy(name + 8, ".DAT", 5);
  }
  sweep(1); /* every filing clears debris, from the same listing */
  char lines[18][kLine];
  read_divine_set(lines);

  static struct out record;
  if (!existing) {
    put(&record, kHeader);
    put(&record, "\n");
  }
  put(&record, lines[16]);
  for (int i = 0; i < 16; ++i) put(&record, lines[i]);
  put(&record, "\n");

  int count = 1;
  if (existing) {
    const int fd = openat(dir_fd, name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail();
    write_all(fd, record.bytes, record.length);
    if (fsync(fd) != 0 || close(fd) != 0) fail();
    const int32_t before_size = entries[0].size;
    count = before_size < 26 ? 1 : (before_size - 26) / 227 + 1;
  } else {
    char temp[13];
    struct stat mine;
    const int fd = create_temp(temp, 0666, &mine);
    write_all(fd, record.bytes, record.length);
    if (fsync(fd) != 0 || renameat2(dir_fd, temp, dir_fd, name, RENAME_NOREPLACE) != 0) fail();
    close(fd);
    fsync(dir_fd);
  }

  static struct out report;
  say(&report, "  神の思し召しカラーをファイルしました。\n\n    ﾃﾞｰﾀ名 = ");
  lines[16][22] = '\0';
  say(&report, lines[16]);
  say(&report, "\n    ﾌｧｲﾙ名 = ");
  say(&report, name);
  say(&report, "\n\n    ");
  say(&report, name);
  say(&report, " の ｶﾗｰﾃﾞｰﾀ数 = ");
  say_number(&report, count);
  say(&report, "\n");
  if (count >= 8) {
    char renamed[13];
    memcpy(renamed, name, 13);
    memcpy(renamed + 9, "COL", 3);
    if (renameat2(dir_fd, name, dir_fd, renamed, RENAME_NOREPLACE) != 0) fail();
    fsync(dir_fd);
    say(&report, "\n  神の思し召しファイルをリネームしました。\n\n    ");
    say(&report, name);
    say(&report, " → ");
    say(&report, renamed);
    say(&report, "\n");
  }
  write_all(1, report.bytes, report.length);
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[3], "unsized") == 0) unsized = 1;
  if (argc != 3 && !unsized) fail();
  init_names();
  open_directory(argv[2]);
  if (strcmp(argv[1], "/RS") == 0) {
    random_select();
  } else if (strcmp(argv[1], "/GS") == 0) {
    divine_will();
  } else if (strcmp(argv[1], "/FS") == 0) {
    filing();
  } else {
    fail();
  }
  return 0;
}
