// A fresh directory per test, removed afterwards, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of `name` inside the directory.
  std::string host(const std::string& name) const { return dir_ + "/" + name; }
  // The same path as the program would spell it: backslashes throughout.
  std::string dos(const std::string& name) const;

  // The directory (or its subdirectory `sub`, a DOS text) as the program
  // opens it, opened on first use and closed when the case ends.
  platform::Directory& directory(const std::string& sub = "");

  // A new temporary file (as the program makes one, with the bits of
  // `model` where that is a file) holding `text`, installed at `name`
  // without replacing; its status.
  platform::InstallStatus install_new(const std::string& name, const std::string& text,
                                      const std::string& model = "");

  void write_file(const std::string& name, const std::string& bytes, mode_t mode = 0644) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;
  void make_dir(const std::string& name) const;
  void make_fifo(const std::string& name) const;
  // A symbolic link `name` whose text is `target`.
  void make_link(const std::string& target, const std::string& name) const;
  // Permission bits of `name` itself (a link is not followed), or -1.
  int mode_of(const std::string& name) const;
  bool is_link(const std::string& name) const;
  // The names in the directory (or its subdirectory `sub`), sorted, without
  // "." and "..".
  std::vector<std::string> listing(const std::string& sub = "") const;

  std::string dir_;

 private:
  struct Opened;
  std::vector<Opened*> opened_;
};

// A new directory PREFIX_XXXXXX in $TMPDIR (or /tmp); empty when it could
// not be made.
std::string make_temp_directory(const char* prefix);

bool running_as_root();

// Runs `body` in a child process without the superuser's right to read,
// search and write whatever the permission bits say, and returns its
// result (0 to 255); -1 when the child could not give that right up, and
// 256 + n when it was ended by signal n.
int in_unprivileged_child(const std::function<int()>& body);

// Waits for child `pid`; its exit status, or 256 + the signal that ended it.
int wait_for(pid_t pid);

// Reads every line through platform::read_line until it reports the end.
std::vector<std::string> read_all_lines(int file, int limit);
