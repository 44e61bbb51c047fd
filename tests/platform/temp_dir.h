// A fresh directory per test, removed afterwards, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of `name` inside the directory.
  std::string host(const std::string& name) const { return dir_ + "/" + name; }
  // The same path as the program would spell it: backslashes throughout.
  std::string dos(const std::string& name) const;

  void write_file(const std::string& name, const std::string& bytes, mode_t mode = 0644) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;
  void make_dir(const std::string& name) const;

  std::string dir_;
};

// Reads every line through platform::read_line until it reports the end.
std::vector<std::string> read_all_lines(int file, int limit);
