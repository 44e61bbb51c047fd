// Console output: Shift-JIS bytes unchanged when redirected, shown as UTF-8
// on a terminal with a UTF-8 locale. Each case runs in a child process,
// since the terminal check is made once per process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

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

void write_in_child(int out_fd, const char* locale) {
  setenv("LC_ALL", locale, 1);
  dup2(out_fd, STDOUT_FILENO);
  close(out_fd);
  // Two calls, so that the pieces are handled alike.
  platform::console_write(kShiftJis.data(), 3);
  platform::console_write(kShiftJis.data() + 3, static_cast<int>(kShiftJis.size()) - 3);
  platform::console_write("ignored", 0);
  _exit(0);
}

void expect_child_done(pid_t child) {
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
      write_in_child(pipe_fds[1], locale);
    }
    close(pipe_fds[1]);
    EXPECT_EQ(read_until_closed(pipe_fds[0]), kShiftJis);
    close(pipe_fds[0]);
    expect_child_done(child);
  }
}

TEST(Console, TerminalOutput) {
  const struct {
    const char* locale;
    std::string shown;
  } rows[] = {
      {"C.UTF-8", "\xe3\x81\x82\xef\xbd\xb1\x5c\n\xff\x82"},
      {"C", kShiftJis},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    struct termios raw;
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    cfmakeraw(&raw);  // no LF to CR LF on the way to the reader
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(master);
      write_in_child(terminal, row.locale);
    }
    close(terminal);
    EXPECT_EQ(read_until_closed(master), row.shown);
    close(master);
    expect_child_done(child);
  }
}

}  // namespace
