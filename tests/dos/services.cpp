// SVCTEST.EXE, test-only: exercises each DOS service of the platform layer
// inside DOSBox. The first word picks a group; FILES checks itself and
// prints PASS/FAIL lines, the others print what the host test compares
// (clock values, words, console bytes, a full disk, directory listings, files
// left behind, exit status, what the calls do after a critical error or a
// Ctrl-C that FAILCALL.COM raises, a program started with a given tail).
#include "platform/start.h"
#include "platform/dos/intcall.h"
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

void check(const char* name, bool ok) {
  say(ok ? "PASS " : "FAIL ");
  say(name);
  say("\n");
  if (!ok) all_passed = false;
}

platform::OpenStatus open_status(const char* path, platform::OpenMode mode) {
  int file = -1;
  platform::OpenStatus status = platform::open_file(path, mode, &file);
  if (status == platform::kOpened) platform::close_file(file);
  return status;
}

// The whole file read through the text layer in `mode`, or "(missing)".
const char* contents(const char* path, platform::OpenMode mode) {
  static char all[256];
  int file = -1;
  if (platform::open_file(path, mode, &file) != platform::kOpened) return "(missing)";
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

// A new file made with create_file and closed.
bool create_with(const char* path, const char* text) {
  int file = -1;
  if (platform::create_file(path, "NONE.DAT", &file) != platform::kOpened) return false;
  bool written = platform::write_text(file, text);
  return platform::close_file(file) && written;
}

platform::OpenStatus create_status(const char* path) {
  int file = -1;
  platform::OpenStatus status = platform::create_file(path, "A.DAT", &file);
  if (status == platform::kOpened) platform::close_file(file);
  return status;
}

// Writes `text` to the new file `from` and installs it at `to`.
platform::InstallStatus install_new(const char* from, const char* text, const char* to,
                                    bool replace) {
  int file = -1;
  if (platform::create_file(from, to, &file) != platform::kOpened) return platform::kNotInstalled;
  platform::write_text(file, text);
  return platform::install_file(file, from, to, replace);
}

bool missing(const char* path) {
  return open_status(path, platform::kReadBinary) == platform::kMissing;
}

// True when `pattern` lists exactly the `count` names and sizes given.
bool lists_exactly(const char* pattern, const char* const* names, const int32_t* sizes, int count) {
  FindRecord record;
  int found = 0;
  bool seen[8] = {};
  platform::SearchStatus status = platform::find_first(pattern, &record);
  for (; status == platform::kFound; status = platform::find_next(&record)) {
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
  check("search *.DAT: files only, names and sizes", lists_exactly("*.DAT", kDat, kDatSizes, 5));
  static const char* const kPending[] = {"GD0314_3.DAT", "GD0314_.DAT"};
  static const int32_t kPendingSizes[] = {3, 2};
  check("search GD????_?.DAT", lists_exactly("GD????_?.DAT", kPending, kPendingSizes, 2));
  static const char* const kBase[] = {"GD0314_3.DAT", "GD0314_3.COL"};
  static const int32_t kBaseSizes[] = {3, 1};
  check("search in lower case, any extension", lists_exactly("gd0314_3.*", kBase, kBaseSizes, 2));
  check("search with no match", lists_exactly("*.XYZ", nullptr, nullptr, 0));
  check("search in a missing directory", lists_exactly("NODIR\\*.DAT", nullptr, nullptr, 0));
}

void check_reading() {
  check("text read drops CR, stops at Ctrl-Z",
        same(contents("T.TXT", platform::kReadText), "one\ntwo"));
  check("binary read keeps CR", same(contents("A.DAT", platform::kReadBinary), "abc\r\n"));
  check("open missing file", open_status("NONE.DAT", platform::kReadText) == platform::kMissing);
  check("open in missing directory",
        open_status("NODIR\\A.DAT", platform::kReadBinary) == platform::kMissing);
  check("open a device is refused", open_status("NUL", platform::kReadText) == platform::kRefused);
}

void check_writing() {
  check("create new", create_with("NEW.TXT", "x\ny\n"));
  check("created text has CR LF", same(contents("NEW.TXT", platform::kReadBinary), "x\r\ny\r\n"));
  check("create over existing name", create_status("NEW.TXT") == platform::kExists);
  check("create over a directory's name", create_status("D.DAT") == platform::kExists);
  check("create in missing directory", create_status("NODIR\\NEW.TXT") == platform::kMissing);
  const platform::OpenStatus device = create_status("NUL");
  check("create a device's name makes no file",
        device == platform::kExists || device == platform::kRefused);
  int file = -1;
  bool opened = platform::open_file("A.DAT", platform::kAppendText, &file) == platform::kOpened;
  check("append: size right after opening", opened && platform::file_size(file) == 5);
  bool written = opened && platform::write_text(file, "d\n");
  check("append lands after the last byte",
        opened && platform::close_file(file) && written &&
            same(contents("A.DAT", platform::kReadBinary), "abc\r\nd\r\n"));
  opened = platform::open_file("A.DAT", platform::kAppendText, &file) == platform::kOpened;
  bool cut = opened && platform::truncate_file(file, 5) && platform::file_size(file) == 5;
  written = opened && platform::write_text(file, "e\n");
  check("truncate, then write at the new end",
        opened && platform::close_file(file) && cut && written &&
            same(contents("A.DAT", platform::kReadBinary), "abc\r\ne\r\n"));
  check("append to missing file",
        open_status("NONE.DAT", platform::kAppendText) == platform::kMissing);
  check("append to a directory is refused",
        open_status("D.DAT", platform::kAppendText) == platform::kRefused);
}

void check_names() {
  check("rename", platform::rename_file("NEW.TXT", "REN.TXT") && missing("NEW.TXT") &&
                      same(contents("REN.TXT", platform::kReadBinary), "x\r\ny\r\n"));
  check("rename onto existing name fails, both kept",
        !platform::rename_file("REN.TXT", "A.DAT") &&
            same(contents("REN.TXT", platform::kReadBinary), "x\r\ny\r\n") &&
            same(contents("A.DAT", platform::kReadBinary), "abc\r\ne\r\n"));
  check("rename missing file fails", !platform::rename_file("NONE.DAT", "X.DAT"));
  check("install onto a free name",
        install_new("Q.TXT", "q\n", "Q2.TXT", false) == platform::kInstalled &&
            missing("Q.TXT") && same(contents("Q2.TXT", platform::kReadText), "q\n"));
  check("install onto a taken name: taken, both kept",
        install_new("R.TXT", "r\n", "REN.TXT", false) == platform::kTaken &&
            same(contents("R.TXT", platform::kReadBinary), "r\r\n") &&
            same(contents("REN.TXT", platform::kReadBinary), "x\r\ny\r\n"));
  check("install onto a directory's name: taken",
        install_new("R2.TXT", "r\n", "D.DAT", false) == platform::kTaken &&
            same(contents("R2.TXT", platform::kReadBinary), "r\r\n"));
  check("replace an existing file, no backup left",
        install_new("S.TXT", "s\n", "B.DAT", true) == platform::kInstalled && missing("S.TXT") &&
            same(contents("B.DAT", platform::kReadBinary), "s\r\n") && missing("~~~~~~KR.OLD"));
  check("replace onto a free name",
        install_new("S.TXT", "t\n", "S2.TXT", true) == platform::kInstalled &&
            missing("S.TXT") && same(contents("S2.TXT", platform::kReadBinary), "t\r\n"));
  check("replace a directory fails, the new file kept",
        install_new("S.TXT", "u\n", "D.DAT", true) == platform::kNotInstalled &&
            same(contents("S.TXT", platform::kReadBinary), "u\r\n") &&
            missing("~~~~~~KR.OLD"));
  check("remove", platform::remove_file("REN.TXT") && platform::remove_file("R.TXT") &&
                      platform::remove_file("R2.TXT") && platform::remove_file("S.TXT") &&
                      missing("REN.TXT"));
  check("remove missing file fails", !platform::remove_file("REN.TXT"));
  check("stale temporary files removed, the other files kept",
        create_with("~~~~~~05.$$$", "v\n") && create_with("~~~~~~99.$$$", "w\n") &&
            (platform::remove_stale_temp_files(""), missing("~~~~~~05.$$$")) &&
            missing("~~~~~~99.$$$") && !missing("S2.TXT"));
  check("recover: backup and no file, the backup goes back",
        create_with("SUB\\~~~~~~KR.OLD", "old\n") &&
            (platform::recover_file("SUB\\C.DAT"), missing("SUB\\~~~~~~KR.OLD")) &&
            same(contents("SUB\\C.DAT", platform::kReadBinary), "old\r\n"));
  check("recover: backup and file, the backup goes",
        create_with("SUB\\~~~~~~KR.OLD", "older\n") &&
            (platform::recover_file("SUB\\C.DAT"), missing("SUB\\~~~~~~KR.OLD")) &&
            same(contents("SUB\\C.DAT", platform::kReadBinary), "old\r\n"));
  check("recover: a backup of another directory stays",
        create_with("~~~~~~KR.OLD", "keep\n") &&
            (platform::recover_file("SUB\\C.DAT"), !missing("~~~~~~KR.OLD")) &&
            platform::remove_file("~~~~~~KR.OLD"));
  check("recover: nothing to do", (platform::recover_file("SUB\\C.DAT"), true) &&
                                      same(contents("SUB\\C.DAT", platform::kReadBinary),
                                           "old\r\n") &&
                                      platform::remove_file("SUB\\C.DAT"));
  check("can replace: a file, a missing name", platform::can_replace("A.DAT") &&
                                                    platform::can_replace("NONE.DAT") &&
                                                    platform::can_replace("NODIR\\X.DAT"));
  check("cannot replace: a directory, a device", !platform::can_replace("D.DAT") &&
                                                      !platform::can_replace("NUL"));
  check("directory hold", platform::hold_directory("SUB\\"));
}

void print_clock() {
  platform::LocalTime now;
  platform::local_time(&now);
  uint8_t fields[] = {now.month, now.day, now.hour, now.minute, now.second};
  for (uint8_t field : fields) {
    dos_test::say_number(field);
    say(" ");
  }
  dos_test::say_number(platform::calendar_time());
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

// Writes to a new file until the disk is full; a short write must show as a
// failed write and a failed close.
void fill_disk(const char* path) {
  int file = -1;
  if (platform::create_file(path, "NONE.DAT", &file) != platform::kOpened) {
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
}

// After a Ctrl-C during the create (FAILCALL.COM raises it at the run's
// first file call), the run goes on, but nothing changes files any more
// except what undoes its work.
void after_break() {
  int file = -1;
  const bool created = platform::create_file("BRK.TXT", "NONE.DAT", &file) == platform::kOpened;
  const bool written = created && platform::write_text(file, "x\n") && platform::flush_file(file);
  const bool cut = created && platform::truncate_file(file, 0);
  if (created) platform::close_file(file);
  const bool renamed = platform::rename_file("BRK.TXT", "BRK2.TXT");
  int other = -1;
  const platform::OpenStatus again = platform::create_file("BRK3.TXT", "NONE.DAT", &other);
  const bool removed = platform::remove_file("BRK.TXT");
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

void list(const char* pattern) {
  FindRecord record;
  platform::SearchStatus status = platform::find_first(pattern, &record);
  for (; status == platform::kFound; status = platform::find_next(&record)) {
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
    int file = -1;
    if (platform::create_file("EXIT.TXT", "NONE.DAT", &file) == platform::kOpened) {
      platform::write_text(file, "z\n");
    }
    platform::exit_program(words[1][0] - '0');
  } else if (same(group, "FILL") && count == 2) {
    fill_disk(words[1]);
  } else if (same(group, "LIST") && count == 2) {
    list(words[1]);
  } else if (same(group, "OPEN") && count == 2) {
    dos_test::say_number(open_status(words[1], platform::kReadText));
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
