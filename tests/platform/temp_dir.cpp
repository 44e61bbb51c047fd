#include "temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/platform.h"

void TempDirTest::SetUp() {
  const char* base = getenv("TMPDIR");
  std::string name =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kr_platform_XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  ASSERT_NE(mkdtemp(buffer.data()), nullptr);
  dir_ = buffer.data();
}

void TempDirTest::TearDown() {
  platform::close_all_files();
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDirTest::dos(const std::string& name) const {
  std::string path = host(name);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void TempDirTest::write_file(const std::string& name, const std::string& bytes, mode_t mode) const {
  const std::string path = host(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  ASSERT_TRUE(out.good()) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string TempDirTest::read_file(const std::string& name) const {
  std::ifstream in(host(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDirTest::exists(const std::string& name) const {
  struct stat info;
  return lstat(host(name).c_str(), &info) == 0;
}

void TempDirTest::make_dir(const std::string& name) const {
  ASSERT_EQ(mkdir(host(name).c_str(), 0755), 0) << name;
}

std::vector<std::string> read_all_lines(int file, int limit) {
  std::vector<std::string> lines;
  std::vector<char> buffer(static_cast<size_t>(limit) + 16, 'Q');
  // A bound far above any test file's line count, so a read that never
  // reports the end fails the test instead of hanging it.
  for (int i = 0; i < 100000 && platform::read_line(file, buffer.data(), limit); ++i) {
    lines.emplace_back(buffer.data());
  }
  return lines;
}
