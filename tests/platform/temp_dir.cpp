#include "temp_dir.h"

#include "platform/posix/run_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/platform.h"

std::string make_temp_directory(const char* prefix) {
  const char* base = getenv("TMPDIR");
  const std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                           prefix + "_XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

void TempDirTest::SetUp() {
  // Each case is a run of its own: no directory or decision of the last.
  posix::forget_run_state();
  dir_ = make_temp_directory("kr_platform");
  ASSERT_FALSE(dir_.empty());
}

void TempDirTest::TearDown() {
  platform::close_all_files();
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> TempDirTest::listing(const std::string& sub) const {
  std::vector<std::string> names;
  DIR* dir = opendir(sub.empty() ? dir_.c_str() : host(sub).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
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

void TempDirTest::make_fifo(const std::string& name) const {
  ASSERT_EQ(mkfifo(host(name).c_str(), 0644), 0) << name;
}

void TempDirTest::make_link(const std::string& target, const std::string& name) const {
  ASSERT_EQ(symlink(target.c_str(), host(name).c_str()), 0) << name;
}

int TempDirTest::mode_of(const std::string& name) const {
  struct stat info;
  if (lstat(host(name).c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

bool TempDirTest::is_link(const std::string& name) const {
  struct stat info;
  return lstat(host(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool running_as_root() {
  return geteuid() == 0;
}

namespace {

// Takes the overriding of permission bits out of the effective set.
bool drop_file_privilege() {
  if (geteuid() != 0) return true;
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned dropped = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~dropped;
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  if (WIFSIGNALED(status)) return 256 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int in_unprivileged_child(const std::function<int()>& body) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(ready[0]);
    const char dropped = drop_file_privilege() ? 'y' : 'n';
    if (write(ready[1], &dropped, 1) != 1) _exit(255);
    close(ready[1]);
    if (dropped != 'y') _exit(255);
    _exit(body() & 0xFF);
  }
  close(ready[1]);
  char dropped = 'n';
  if (read(ready[0], &dropped, 1) != 1) dropped = 'n';
  close(ready[0]);
  const int result = wait_for(child);
  return dropped == 'y' ? result : -1;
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
