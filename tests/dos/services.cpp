// SVCTEST.EXE, test-only: exercises each DOS service of the platform layer
// inside DOSBox. The first word picks a group; FILES checks itself and
// prints PASS/FAIL lines, the others print what the host test compares
// (clock values, words, console bytes, a full disk, directory listings, files
// left behind, exit status, what the calls do after a critical error or a
// Ctrl-C that FAILCALL.COM raises, a program started with a given tail).
#include "platform/backend.h"
#include "platform/dos/intcall.h"
#include "platform/start.h"
#include "tests/dos/dos_test_io.h"

using dos_test::same;
using dos_test::say;
using platform::FindRecord;

// The PSP, where an EXE's image begins 100h bytes (10h paragraphs) later.
extern "C" uint16_t dos_psp_segment;
// The area the start-up code clears, and its last three bytes (bss_tail.cpp).
extern "C" uint8_t __bss_start[], __bss_end[];
extern "C" uint8_t dos_test_bss_tail[3];

namespace {

bool all_passed = true;

// The directories the checks work in, opened from their texts.
platform::Directory here, sub, nodir;

void open_directories() {
  platform::open_directory("", &here);
  platform::open_directory("SUB\\", &sub);
  platform::open_directory("NODIR\\", &nodir);
}

void check(const char* name, bool ok) {
  say(ok ? "PASS " : "FAIL ");
  say(name);
  say("\n");
  if (!ok) all_passed = false;
}

platform::OpenStatus open_status(const platform::Directory& directory, const char* name,
                                 platform::OpenMode mode) {
  int file = -1;
  platform::OpenStatus status = platform::open_file(directory, name, mode, &file);
  if (status == platform::kOpened) platform::close_file(file);
  return status;
}

// The whole file read through the text layer in `mode`, or "(missing)".
const char* contents(const platform::Directory& directory, const char* name,
                     platform::OpenMode mode) {
  static char all[256];
  int file = -1;
  if (platform::open_file(directory, name, mode, &file) != platform::kOpened) return "(missing)";
  int used = 0;
  char line[64];
  while (platform::read_line(file, line, sizeof(line))) {
    for (int i = 0; line[i] != '\0' && used < static_cast<int>(sizeof(all)) - 1; ++i) {
      all[used++] = line[i];
    }
  }
  all[used] = '\0';
  platform::close_file(file);
  return all;
}

// Writes `text` to a new temporary file and installs it at `name`, never
// replacing; with `target` (from can_replace), in place of what is there.
platform::InstallStatus install_new(const platform::Directory& directory, const char* text,
                                    const char* name, const platform::Target* target = nullptr) {
  int file = -1;
  if (platform::create_temp_file(directory, target, &file) != platform::kOpened) {
    return platform::kNotInstalled;
  }
  platform::write_text(file, text);
  return platform::install_file(file, name, target);
}

// A new file `name` holding `text`.
bool create_with(const platform::Directory& directory, const char* name, const char* text) {
  return install_new(directory, text, name) == platform::kInstalled;
}

// Replaces `name` by a file holding `text`.
platform::InstallStatus replace_with(const platform::Directory& directory, const char* text,
                                     const char* name) {
  platform::Target target;
  if (!platform::can_replace(directory, name, &target)) return platform::kNotInstalled;
  return install_new(directory, text, name, &target);
}

// What the backend's create of the new file `name` says; the file is
// removed again.
platform::OpenStatus create_status(const platform::Directory& directory, const char* name) {
  platform::OpenStatus status = platform::kRefused;
  const int handle = backend::create(directory, name, nullptr, &status);
  if (handle >= 0) {
    backend::close(handle);
    backend::remove(directory, name);
  }
  return status;
}

bool missing(const platform::Directory& directory, const char* name) {
  return open_status(directory, name, platform::kReadBinary) == platform::kMissing;
}

bool can_replace(const platform::Directory& directory, const char* name) {
  platform::Target target;
  return platform::can_replace(directory, name, &target);
}

// True when `pattern` lists exactly the `count` names and sizes given.
bool lists_exactly(platform::Directory* directory, const char* pattern, const char* const* names,
                   const int32_t* sizes, int count) {
  FindRecord record = {};
  int found = 0;
  bool seen[8] = {};
  platform::SearchStatus status;
  while ((status = platform::find_file(directory, pattern, &record)) == platform::kFound) {
    ++found;
    bool known = false;
    for (int i = 0; i < count; ++i) {
      if (same(record.name, names[i]) && record.size == sizes[i] && !seen[i]) {
        seen[i] = known = true;
      }
    }
    if (!known) return false;
  }
  return status == platform::kNoMatch && found == count;
}

void check_search() {
  static const char* const kDat[] = {"A.DAT", "B.DAT", "GD0314_3.DAT", "GD0314_.DAT",
                                     "GD314_3.DAT"};
  static const int32_t kDatSizes[] = {5, 10, 3, 2, 1};
  check("search *.DAT: files only, names and sizes",
        lists_exactly(&here, "*.DAT", kDat, kDatSizes, 5));
  static const char* const kPending[] = {"GD0314_3.DAT", "GD0314_.DAT"};
  static const int32_t kPendingSizes[] = {3, 2};
  check("search GD????_?.DAT", lists_exactly(&here, "GD????_?.DAT", kPending, kPendingSizes, 2));
  static const char* const kBase[] = {"GD0314_3.DAT", "GD0314_3.COL"};
  static const int32_t kBaseSizes[] = {3, 1};
  check("search in lower case, any extension",
        lists_exactly(&here, "gd0314_3.*", kBase, kBaseSizes, 2));
  check("search with no match", lists_exactly(&here, "*.XYZ", nullptr, nullptr, 0));
  check("search in a missing directory", lists_exactly(&nodir, "*.DAT", nullptr, nullptr, 0));
}

void check_reading() {
  check("text read drops CR, stops at Ctrl-Z",
        same(contents(here, "T.TXT", platform::kReadText), "one\ntwo"));
  check("binary read keeps CR", same(contents(here, "A.DAT", platform::kReadBinary), "abc\r\n"));
  check("open missing file",
        open_status(here, "NONE.DAT", platform::kReadText) == platform::kMissing);
  check("open in missing directory",
        open_status(nodir, "A.DAT", platform::kReadBinary) == platform::kMissing);
  check("open a device is refused",
        open_status(here, "NUL", platform::kReadText) == platform::kRefused);
}

void check_writing() {
  check("create new", create_with(here, "NEW.TXT", "x\ny\n"));
  check("created text has CR LF",
        same(contents(here, "NEW.TXT", platform::kReadBinary), "x\r\ny\r\n"));
  check("create over existing name", create_status(here, "NEW.TXT") == platform::kExists);
  check("create over a directory's name", create_status(here, "D.DAT") == platform::kExists);
  check("create in missing directory", create_status(nodir, "NEW.TXT") == platform::kMissing);
  const platform::OpenStatus device = create_status(here, "NUL");
  check("create a device's name makes no file",
        device == platform::kExists || device == platform::kRefused);
  int file = -1;
  bool opened =
      platform::open_file(here, "A.DAT", platform::kAppendText, &file) == platform::kOpened;
  check("append: size right after opening",
        opened && backend::size(platform::handle_of(file)) == 5);
  bool written = opened && platform::write_text(file, "d\n");
  check("append lands after the last byte",
        opened && platform::close_file(file) && written &&
            same(contents(here, "A.DAT", platform::kReadBinary), "abc\r\nd\r\n"));
  // Cut back by the backend, then appended to through the text layer.
  platform::OpenStatus status = platform::kRefused;
  const int handle = backend::open(here, "A.DAT", platform::kAppendText, &status);
  const bool cut = handle >= 0 && backend::truncate(handle, 5) && backend::size(handle) == 5 &&
                   backend::close(handle);
  opened = platform::open_file(here, "A.DAT", platform::kAppendText, &file) == platform::kOpened;
  written = opened && platform::write_text(file, "e\n");
  check("truncate, then write at the new end",
        opened && platform::close_file(file) && cut && written &&
            same(contents(here, "A.DAT", platform::kReadBinary), "abc\r\ne\r\n"));
  check("append to missing file",
        open_status(here, "NONE.DAT", platform::kAppendText) == platform::kMissing);
  check("append to a directory is refused",
        open_status(here, "D.DAT", platform::kAppendText) == platform::kRefused);
}

void check_names() {
  check("rename", platform::rename_file(here, "NEW.TXT", "REN.TXT") && missing(here, "NEW.TXT") &&
                      same(contents(here, "REN.TXT", platform::kReadBinary), "x\r\ny\r\n"));
  check("rename onto existing name fails, both kept",
        !platform::rename_file(here, "REN.TXT", "A.DAT") &&
            same(contents(here, "REN.TXT", platform::kReadBinary), "x\r\ny\r\n") &&
            same(contents(here, "A.DAT", platform::kReadBinary), "abc\r\ne\r\n"));
  check("rename missing file fails", !platform::rename_file(here, "NONE.DAT", "X.DAT"));
  check("install onto a free name, no temporary file left",
        install_new(here, "q\n", "Q2.TXT") == platform::kInstalled &&
            missing(here, "~~~~~~00.$$$") &&
            same(contents(here, "Q2.TXT", platform::kReadText), "q\n"));
  check("install onto a taken name: taken, the name kept, the new file gone",
        install_new(here, "r\n", "REN.TXT") == platform::kTaken && missing(here, "~~~~~~00.$$$") &&
            same(contents(here, "REN.TXT", platform::kReadBinary), "x\r\ny\r\n"));
  check("install onto a directory's name: taken",
        install_new(here, "r\n", "D.DAT") == platform::kTaken && missing(here, "~~~~~~00.$$$"));
  check("replace an existing file, no backup left",
        replace_with(here, "s\n", "B.DAT") == platform::kInstalled &&
            missing(here, "~~~~~~00.$$$") &&
            same(contents(here, "B.DAT", platform::kReadBinary), "s\r\n") &&
            missing(here, "~~~~~~KR.OLD"));
  check("replace onto a free name",
        replace_with(here, "t\n", "S2.TXT") == platform::kInstalled &&
            same(contents(here, "S2.TXT", platform::kReadBinary), "t\r\n"));
  platform::Target directory_target = {};
  check("replace a directory fails, nothing left",
        install_new(here, "u\n", "D.DAT", &directory_target) == platform::kNotInstalled &&
            missing(here, "~~~~~~00.$$$") && missing(here, "~~~~~~KR.OLD"));
  check("remove", backend::remove(here, "REN.TXT") && missing(here, "REN.TXT"));
  check("remove missing file fails", !backend::remove(here, "REN.TXT"));
  check("stale temporary files removed, the other files kept",
        create_with(here, "~~~~~~05.$$$", "v\n") && create_with(here, "~~~~~~99.$$$", "w\n") &&
            (backend::clear_debris(here), missing(here, "~~~~~~05.$$$")) &&
            missing(here, "~~~~~~99.$$$") && !missing(here, "S2.TXT"));
  check("recover: backup and no file, the backup goes back",
        create_with(sub, "~~~~~~KR.OLD", "old\n") &&
            (platform::recover_file(sub, "C.DAT"), missing(sub, "~~~~~~KR.OLD")) &&
            same(contents(sub, "C.DAT", platform::kReadBinary), "old\r\n"));
  check("recover: backup and file, the backup goes",
        create_with(sub, "~~~~~~KR.OLD", "older\n") &&
            (platform::recover_file(sub, "C.DAT"), missing(sub, "~~~~~~KR.OLD")) &&
            same(contents(sub, "C.DAT", platform::kReadBinary), "old\r\n"));
  check("recover: a backup of another directory stays",
        create_with(here, "~~~~~~KR.OLD", "keep\n") &&
            (platform::recover_file(sub, "C.DAT"), !missing(here, "~~~~~~KR.OLD")) &&
            backend::remove(here, "~~~~~~KR.OLD"));
  check("recover: nothing to do",
        (platform::recover_file(sub, "C.DAT"), true) &&
            same(contents(sub, "C.DAT", platform::kReadBinary), "old\r\n") &&
            backend::remove(sub, "C.DAT"));
  check("can replace: a file, a missing name",
        can_replace(here, "A.DAT") && can_replace(here, "NONE.DAT") && can_replace(nodir, "X.DAT"));
  check("cannot replace: a directory, a device",
        !can_replace(here, "D.DAT") && !can_replace(here, "NUL"));
  check("directory hold", platform::hold_directory(&sub));
}

void print_clock() {
  platform::LocalTime now;
  const uint32_t seconds = platform::read_clock(&now);
  uint8_t fields[] = {now.month, now.day, now.hour, now.minute, now.second};
  for (uint8_t field : fields) {
    dos_test::say_number(field);
    say(" ");
  }
  dos_test::say_number(seconds);
  say("\n");
}

dos::Registers call(uint16_t ax) {
  dos::Registers regs = {ax, 0, 0, 0, 0, 0, false};
  dos::intcall(&regs);
  return regs;
}

// Reads the clock, waits until the real clock (FAKECLK's pass-through, or
// DOS itself when FAKECLK is absent) has moved on twice, more than a second,
// and reads the clock again.
void hold_clock() {
  dos::Registers date = call(0x2A00), time = call(0x2C00);
  uint16_t real = call(0x2CA5).dx;
  int changes = 0;
  for (uint32_t spins = 0; changes < 2 && spins < 50000000; ++spins) {
    uint16_t now = call(0x2CA5).dx;
    if ((now >> 8) != (real >> 8)) ++changes;
    real = now;
  }
  if (changes < 2) {
    say("REAL CLOCK STOPPED\n");
    return;
  }
  dos::Registers date_after = call(0x2A00), time_after = call(0x2C00);
  bool held = date.cx == date_after.cx && date.dx == date_after.dx && time.cx == time_after.cx &&
              time.dx == time_after.dx;
  say(held ? "SAME\n" : "MOVED\n");
}

// The directory of a DOS path, opened, and where its name begins.
const char* open_directory_of(const char* path, platform::Directory* directory) {
  static char text[128];
  int name = 0;
  for (int i = 0; path[i] != '\0' && i < 127; ++i) {
    if (path[i] == '\\' || path[i] == ':') name = i + 1;
  }
  for (int i = 0; i < name; ++i) text[i] = path[i];
  text[name] = '\0';
  platform::open_directory(text, directory);
  return path + name;
}

// Writes to a new file until the disk is full; a short write must show as a
// failed write and a failed close. The file then takes the name of `path`.
void fill_disk(const char* path) {
  platform::Directory directory;
  const char* name = open_directory_of(path, &directory);
  int file = -1;
  if (platform::create_temp_file(directory, nullptr, &file) != platform::kOpened) {
    say("NOT CREATED\n");
    return;
  }
  char line[101];
  for (int i = 0; i < 100; ++i) line[i] = 'f';
  line[100] = '\0';
  bool written = true;
  for (int i = 0; i < 5000 && written; ++i) written = platform::write_text(file, line);
  say(written ? "NEVER FULL\n" : "WRITE FAILED\n");
  say(platform::close_file(file) ? "CLOSED\n" : "CLOSE FAILED\n");
  platform::rename_file(directory, "~~~~~~00.$$$", name);
}

// After a Ctrl-C during the create (FAILCALL.COM raises it at the run's
// first file call), the run goes on, but nothing changes files any more
// except what undoes its work.
void after_break() {
  platform::OpenStatus status = platform::kRefused;
  const int file = backend::create(here, "BRK.TXT", nullptr, &status);
  const bool created = file >= 0;
  const bool written = created && backend::write(file, "x\r\n", 3);
  const bool cut = created && backend::truncate(file, 0);
  if (created) backend::close(file);
  const bool renamed = platform::rename_file(here, "BRK.TXT", "BRK2.TXT");
  platform::OpenStatus again = platform::kOpened;
  const int other = backend::create(here, "BRK3.TXT", nullptr, &again);
  if (other >= 0) backend::close(other);
  const bool removed = backend::remove(here, "BRK.TXT");
  say(created ? "CREATED " : "NOT CREATED ");
  say(written ? "WRITTEN " : "NOT WRITTEN ");
  say(cut ? "CUT " : "NOT CUT ");
  say(renamed ? "RENAMED " : "NOT RENAMED ");
  say(again == platform::kRefused ? "REFUSED " : "NOT REFUSED ");
  say(removed ? "REMOVED\n" : "NOT REMOVED\n");
  say("CONTINUED\n");
}

// Starts `program` with a command tail of `length` bytes as the PSP holds
// it (length byte, then the text, then CR where it fits): `text` padded with
// blanks. Ends with the program's exit status.
[[noreturn]] void start_with_tail(int length, const char* program, const char* text) {
  static char tail[128];
  static uint8_t fcb[16];
  static uint16_t block[7];
  tail[0] = static_cast<char>(length);
  int at = 1;
  for (; text[at - 1] != '\0' && at < 128; ++at) tail[at] = text[at - 1];
  for (; at < 128; ++at) tail[at] = ' ';
  if (length < 127) tail[1 + length] = '\r';
  const uint16_t segment = static_cast<uint16_t>(dos_psp_segment + 0x10);
  block[0] = 0;  // the environment of this program
  block[1] = dos::offset_of(tail);
  block[2] = segment;
  block[3] = dos::offset_of(fcb);
  block[4] = segment;
  block[5] = dos::offset_of(fcb);
  block[6] = segment;
  dos::Registers exec = {0x4B00, dos::offset_of(block), 0, dos::offset_of(program), 0, 0, false};
  dos::intcall(&exec);
  if (exec.carry) {
    say("NOT STARTED\n");
    platform::exit_program(9);
  }
  dos::Registers code = call(0x4D00);
  platform::exit_program(code.ax & 0xFF);
}

// A large array of .bss that SOIL fills and ZERO finds cleared.
uint8_t soiled[4099];

// Fills all of .bss and ends at once, leaving the memory as it is for the
// next program that DOS loads in the same place.
[[noreturn]] void soil_memory() {
  dos_test::say_number(dos_psp_segment);
  say("\n");
  for (uint8_t* at = __bss_start; at < __bss_end; ++at) *at = 0xA5;
  dos::Registers regs = {0x4C00, 0, 0, 0, 0, 0, false};
  dos::intcall(&regs);
  for (;;) {
  }
}

void check_cleared() {
  dos_test::say_number(dos_psp_segment);
  say("\n");
  bool zero = true;
  for (uint8_t byte : soiled) zero = zero && byte == 0;
  for (uint8_t byte : dos_test_bss_tail) zero = zero && byte == 0;
  dos_test::say_number(static_cast<uint32_t>(__bss_end - __bss_start) % 4);
  say(zero ? " CLEARED\n" : " NOT CLEARED\n");
}

// Lists the files that `path` (a directory text, then a pattern) matches.
void list(const char* path) {
  platform::Directory directory;
  const char* pattern = open_directory_of(path, &directory);
  FindRecord record = {};
  platform::SearchStatus status;
  while ((status = platform::find_file(&directory, pattern, &record)) == platform::kFound) {
    say(record.name);
    say(" ");
    dos_test::say_number(static_cast<uint32_t>(record.size));
    say("\n");
  }
  if (status == platform::kUnreadable) say("UNREADABLE\n");
}

}  // namespace

void program_entry(int count, const char* const* words, bool) {
  const char* group = count > 0 ? words[0] : "";
  open_directories();
  if (same(group, "FILES")) {
    check_search();
    check_reading();
    check_writing();
    check_names();
    say(all_passed ? "DONE\n" : "DONE WITH FAILURES\n");
  } else if (same(group, "CLOCK")) {
    print_clock();
  } else if (same(group, "HOLD")) {
    hold_clock();
  } else if (same(group, "ARGS")) {
    for (int i = 0; i < count; ++i) {
      say("[");
      say(words[i]);
      say("]");
    }
    say("\n");
  } else if (same(group, "EXIT") && count == 2) {
    // Buffered text must reach the disk: exit closes open files.
    platform::OpenStatus status = platform::kRefused;
    const int made = backend::create(here, "EXIT.TXT", nullptr, &status);
    if (made >= 0) backend::close(made);
    int file = -1;
    if (platform::open_file(here, "EXIT.TXT", platform::kAppendText, &file) == platform::kOpened) {
      platform::write_text(file, "z\n");
    }
    platform::exit_program(words[1][0] - '0');
  } else if (same(group, "FILL") && count == 2) {
    fill_disk(words[1]);
  } else if (same(group, "LIST") && count == 2) {
    list(words[1]);
  } else if (same(group, "OPEN") && count == 2) {
    dos_test::say_number(open_status(here, words[1], platform::kReadText));
    say("\nCONTINUED\n");
  } else if (same(group, "SOIL")) {
    soil_memory();
  } else if (same(group, "ZERO")) {
    check_cleared();
  } else if (same(group, "BREAK")) {
    after_break();
  } else if (same(group, "TAIL") && count >= 4) {
    // TAIL length program words...: the words after the program, blank
    // separated, begin the tail.
    static char text[128];
    int used = 0;
    for (int i = 3; i < count && used < 127; ++i) {
      text[used++] = ' ';
      for (const char* p = words[i]; *p != '\0' && used < 127; ++p) text[used++] = *p;
    }
    text[used] = '\0';
    int length = 0;
    for (const char* p = words[1]; *p >= '0' && *p <= '9'; ++p) length = length * 10 + (*p - '0');
    start_with_tail(length, words[2], text);
  } else if (same(group, "CONSOLE")) {
    say("a\nb\n\n");
    char line[200];
    for (int i = 0; i < 127; ++i) line[i] = 'c';
    line[127] = '\n';
    line[128] = 'd';
    line[129] = '\0';
    say(line);
    say("\n");
  } else {
    say("usage: SVCTEST FILES|CLOCK|HOLD|ARGS ...|EXIT n|FILL file|LIST pattern|CONSOLE|"
        "OPEN file|BREAK|TAIL length program words...|SOIL|ZERO\n");
    platform::exit_program(2);
  }
}
