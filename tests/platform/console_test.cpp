// Console output: Shift-JIS bytes unchanged when redirected; on a terminal,
// shown in the locale's codeset (UTF-8 for a plain ASCII one), bytes that
// are no character as U+FFFD, and control characters of names from files
// as "?". Each case runs in a child process, since the terminal check is
// made once per process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal_text.h"

namespace {

// "あｱ\" and a line end, then a byte that is no Shift-JIS character, then
// a lead byte cut off at the end.
const std::string kShiftJis = "\x82\xa0\xb1\x5c\n\xff\x82";

std::string read_until_closed(int fd) {
  std::string bytes;
  char buffer[256];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;  // end of a pipe; EIO once a terminal's last user is gone
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// A report as the core writes it: the program's own escape, then a name
// from a file holding escapes, a DEL, "表" and a byte that is no character.
const std::string kReport = "\x1b[2J= \x1b]0;T\x07\x1b[31m\x7f\x95\x5c\xff.\n";
const platform::ConsoleName kReportName[] = {{6, 15}};

// Runs `write` in a child whose standard output is `out_fd`, in `locale`.
void write_in_child(int out_fd, const char* locale, void (*write)()) {
  if (locale == nullptr) {
    unsetenv("LC_ALL");
  } else {
    setenv("LC_ALL", locale, 1);
  }
  unsetenv("LC_CTYPE");
  unsetenv("LANG");
  dup2(out_fd, STDOUT_FILENO);
  close(out_fd);
  write();
  _exit(0);
}

void write_report() {
  // Two calls, so that the pieces are handled alike.
  platform::console_write(kShiftJis.data(), 3);
  platform::console_write(kShiftJis.data() + 3, static_cast<int>(kShiftJis.size()) - 3);
  platform::console_write("ignored", 0);
  platform::console_write_with_names(kReport.data(), static_cast<int>(kReport.size()), kReportName,
                                     1);
}

void expect_child_done(pid_t child) {
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What a terminal shows of what `write` writes in `locale` (null: none in
// the environment): a child writes to a pseudo-terminal that passes bytes
// as they are. The parent holds the terminal open until it has read the
// `expected` bytes (or none came for a second), so that the child's exit
// cannot hang the terminal up while its last bytes are on their way; what
// comes after them is read too.
std::string terminal_output(const char* locale, void (*write)(), size_t expected) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  if (master < 0) return "";
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal, 0);
  struct termios raw;
  EXPECT_EQ(tcgetattr(terminal, &raw), 0);
  cfmakeraw(&raw);  // no LF to CR LF on the way to the reader
  EXPECT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
  const pid_t child = fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    close(master);
    write_in_child(terminal, locale, write);
  }
  std::string shown;
  while (shown.size() < expected) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 1000) <= 0) break;
    char buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<size_t>(got));
  }
  close(terminal);
  shown += read_until_closed(master);
  close(master);
  expect_child_done(child);
  return shown;
}

TEST(Console, RedirectedOutputKeepsTheBytes) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      write_in_child(pipe_fds[1], locale, write_report);
    }
    close(pipe_fds[1]);
    EXPECT_EQ(read_until_closed(pipe_fds[0]), kShiftJis + kReport);
    close(pipe_fds[0]);
    expect_child_done(child);
  }
}

TEST(Console, TerminalOutput) {
  // What the terminal shows of kReport: the banner's escape as it is, the
  // name's escapes and DEL as "?", the byte that is no character as U+FFFD.
  const std::string report = "\x1b[2J= ?]0;T??[31m?\xe8\xa1\xa8\xef\xbf\xbd.\n";
  const std::string utf8 = "\xe3\x81\x82\xef\xbd\xb1\x5c\n\xef\xbf\xbd\xef\xbf\xbd" + report;
  const struct {
    const char* locale;  // null: no locale in the environment
    std::string shown;
  } rows[] = {
      {"C.UTF-8", utf8},
      // A plain ASCII codeset: no terminal shows Shift-JIS there, UTF-8 it is.
      {"C", utf8},
      {"POSIX", utf8},
      {nullptr, utf8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale == nullptr ? "no locale" : row.locale);
    EXPECT_EQ(terminal_output(row.locale, write_report, row.shown.size()), row.shown);
  }
}

// Text of many times the console's piece, converted and with a name from
// a file: what the terminal shows is the same whole, whatever the pieces.
const std::string kLongProgramText = [] {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\x82\xa0";  // あ
  return text;
}();
const std::string kLongName = [] {
  std::string text = "\x1b";
  for (int i = 0; i < 1500; ++i) text += "\x95\x5c";  // 表
  return text + "\xff";
}();

void write_long_text() {
  const std::string text = kLongProgramText + kLongName + "\n";
  const platform::ConsoleName name[] = {
      {static_cast<int>(kLongProgramText.size()), static_cast<int>(kLongName.size())}};
  platform::console_write_with_names(text.data(), static_cast<int>(text.size()), name, 1);
}

TEST(Console, LongTerminalTextIsShownWhole) {
  std::string shown;
  for (int i = 0; i < 3000; ++i) shown += "\xe3\x81\x82";
  shown += "?";
  for (int i = 0; i < 1500; ++i) shown += "\xe8\xa1\xa8";
  shown += "\xef\xbf\xbd\n";
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(terminal_output(locale, write_long_text, shown.size()), shown);
  }
}

// A Shift-JIS terminal takes the bytes as they are, but a double-byte code
// that names no character (rows 85 and 86 are empty in CP932) must show as
// one "?", as a byte that begins no character does.
TEST(Console, AShiftJisTerminalShowsUnassignedCodesAsQuestionMarks) {
  const struct {
    const char* what;
    std::string text;
    std::string program_shown;  // as the program's own text
    std::string name_shown;     // as a name from a file
  } rows[] = {
      {"an empty row", "\x85\x9b", "?", "?"},
      {"between characters", "\x82\xa0\x86\x40\x95\x5c", "\x82\xa0?\x95\x5c", "\x82\xa0?\x95\x5c"},
      {"after an escape", "\x1b\x85\xfc\n", "\x1b?\n", "??\n"},
      {"assigned codes stay", "\x81\x60\x87\x40\xf0\x40\xb1\x5c", "\x81\x60\x87\x40\xf0\x40\xb1\x5c",
       "\x81\x60\x87\x40\xf0\x40\xb1\x5c"},
      {"bytes that begin none", "\xff\x82", "??", "??"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto origin : {posix::TextOrigin::kProgram, posix::TextOrigin::kFile}) {
      std::string shown;
      char bytes[16];
      posix::ShownText out{bytes, sizeof bytes, 0,
                           [](void* context, const char* text, size_t length) {
                             static_cast<std::string*>(context)->append(text, length);
                           },
                           &shown};
      posix::show_on_terminal(row.text.data(), row.text.size(), posix::TerminalCodeset::kShiftJis,
                              posix::no_converter(), origin, &out);
      posix::flush_shown(&out);
      EXPECT_EQ(shown, origin == posix::TextOrigin::kFile ? row.name_shown : row.program_shown);
    }
  }
}

}  // namespace
