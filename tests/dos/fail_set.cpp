// SETFAIL.EXE, test-only: tells FAILCALL.COM which file call of the next
// program's run to fault, and prints its log of the last run.
//   SETFAIL n A [code]   the nth file call (from 1) gets action A (E, S, C,
//                        B or K, see failcall.s); E fails it with `code`
//                        (decimal); n = 0 only counts and logs
//   SETFAIL OFF          counts nothing any more
//   SETFAIL LOG          the last run: "COUNT n FIRED f ANSWER a", then one
//                        line per file call: function, AL, BX, AX after the
//                        call and carry (hexadecimal), F when it was the
//                        faulted one, the name and the new name
#include "platform/start.h"
#include "platform/dos/intcall.h"
#include "tests/dos/dos_test_io.h"

namespace {

constexpr uint16_t kSignature = 0x4B52;
constexpr uint16_t kAnswer = 0x524B;
constexpr int kEntryBytes = 32;

[[noreturn]] void fail(const char* why) {
  dos_test::say("SETFAIL: ");
  dos_test::say(why);
  dos_test::say("\n");
  platform::exit_program(1);
}

dos::Registers control(uint8_t function, uint16_t cx, uint16_t dx, uint16_t si) {
  dos::Registers regs = {static_cast<uint16_t>(0xFA00 | function), kSignature, cx, dx, si, 0, false};
  dos::intcall(&regs);
  if (regs.ax != kAnswer) fail("FAILCALL.COM is not resident");
  return regs;
}

// A decimal number; -1 if the word is not one.
int32_t number_of(const char* word) {
  int32_t value = 0;
  if (*word == '\0') return -1;
  for (; *word != '\0'; ++word) {
    if (*word < '0' || *word > '9' || value > 100000) return -1;
    value = value * 10 + (*word - '0');
  }
  return value;
}

void say_hex(uint32_t value, int digits) {
  char text[9];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  text[digits] = '\0';
  dos_test::say(text);
}

// A name of the entry: at most 12 characters, "-" when there is none.
void say_name(const uint8_t* name) {
  char text[13];
  int length = 0;
  while (length < 12 && name[length] != 0) {
    text[length] = static_cast<char>(name[length]);
    ++length;
  }
  text[length] = '\0';
  dos_test::say(length > 0 ? text : "-");
}

void print_log() {
  dos::Registers status = control(2, 0, 0, 0);
  dos_test::say("COUNT ");
  dos_test::say_number(status.cx);
  dos_test::say(" FIRED ");
  dos_test::say_number(status.dx & 0xFF);
  dos_test::say(" ANSWER ");
  dos_test::say_number(status.dx >> 8);
  dos_test::say("\n");
  static uint8_t entry[kEntryBytes];
  for (uint16_t i = 0;; ++i) {
    dos::Registers regs = {0xFA03, kSignature, i, dos::offset_of(entry), 0, 0, false};
    dos::intcall(&regs);
    if (regs.carry) break;
    say_hex(entry[0], 2);
    dos_test::say(" ");
    say_hex(entry[1], 2);
    dos_test::say(" ");
    say_hex(static_cast<uint32_t>(entry[2] | entry[3] << 8), 4);
    dos_test::say(" ");
    say_hex(static_cast<uint32_t>(entry[4] | entry[5] << 8), 4);
    dos_test::say(" ");
    say_hex(entry[6], 1);
    dos_test::say(entry[7] != 0 ? " F " : " - ");
    say_name(entry + 8);
    dos_test::say(" ");
    say_name(entry + 20);
    dos_test::say("\n");
  }
}

}  // namespace

void program_entry(int count, const char* const* words, bool) {
  if (count == 1 && dos_test::same(words[0], "OFF")) {
    control(1, 0, 0, 0);
  } else if (count == 1 && dos_test::same(words[0], "LOG")) {
    print_log();
  } else if (count >= 2 && count <= 3) {
    const int32_t call = number_of(words[0]);
    const char action = words[1][0];
    const int32_t code = count == 3 ? number_of(words[2]) : 5;
    bool known = words[1][1] == '\0' && (action == 'E' || action == 'S' || action == 'C' ||
                                         action == 'B' || action == 'K');
    if (call < 0 || call > 0xFFFF || code < 0 || code > 0xFFFF || !known) {
      fail("usage: SETFAIL n E|S|C|B|K [code] | OFF | LOG");
    }
    control(0, static_cast<uint16_t>(call), static_cast<uint16_t>(action),
            static_cast<uint16_t>(code));
  } else {
    fail("usage: SETFAIL n E|S|C|B|K [code] | OFF | LOG");
  }
}
