// Directories found and opened once per run, and the case-blind look for a
// name in one.
#include "platform/posix/folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/posix/directory.h"
#include "platform/posix/host_path.h"
#include "platform/posix/replacement.h"

namespace posix {
namespace {

// A run works in one or two directories: a short list is all it needs.
std::vector<std::unique_ptr<Folder>> folders;

// Opens the directory for reading where it may be read, else as a place
// only (O_PATH: its entries can still be named, not listed).
int open_directory(const std::string& host, bool* readable) {
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

Folder* open_folder(const std::string& dos) {
  std::unique_ptr<Folder> made(new Folder{dos, ".", true, false, 0, -1, {}});
  // As spelled first; where that is missing, as found regardless of letter
  // case. Not found, the open tells why: missing, or behind a directory
  // that may not be searched.
  if (!dos.empty()) made->host = dos;
  made->fd = open_directory(made->host, &made->readable);
  if (made->fd < 0 && errno == ENOENT && !dos.empty()) {
    made->host = resolve(dos.c_str()).path;
    if (made->host != dos) made->fd = open_directory(made->host, &made->readable);
  }
  made->error = errno;
  if (made->fd < 0 || fstat(made->fd, &made->info) != 0) {
    // Left for each step that needs it to report, as decided now.
    if (made->fd >= 0) ::close(made->fd);
    made->found = false;
    made->fd = -1;
  } else {
    made->error = 0;
  }
  folders.push_back(std::move(made));
  return folders.back().get();
}

}  // namespace

const Folder& folder(const std::string& dos_directory) {
  std::string dos = slashed(dos_directory.c_str());
  if (!dos.empty() && dos.back() != '/') dos += '/';
  for (const auto& known : folders) {
    if (known->dos == dos) return *known;
  }
  return *open_folder(dos);
}

const Folder& folder_of(const char* dos_path, std::string* leaf) {
  const std::string path = slashed(dos_path);
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  *leaf = path.substr(start);
  return folder(path.substr(0, start));
}

std::string other_spelling(const Folder& folder, const std::string& leaf) {
  std::string best;
  if (!folder.found || !has_ascii_letter(leaf)) return best;
  DIR* dir = read_directory(folder.fd);
  if (dir == nullptr) return best;
  while (const dirent* entry = readdir(dir)) {
    if (platform::equal_ignoring_ascii_case(entry->d_name, leaf.c_str()) &&
        (best.empty() || strcmp(entry->d_name, best.c_str()) < 0)) {
      best = entry->d_name;
    }
  }
  closedir(dir);
  return best;
}

void forget_run_state() {
  forget_pin();
  forget_listing();
  for (const auto& known : folders) {
    if (known->fd >= 0) ::close(known->fd);
  }
  folders.clear();
}

void sync_directory(int fd) {
  // The rename is done and shows; a directory that cannot be synced only
  // leaves it to the file system when it reaches the disk.
  if (fd >= 0) fsync(fd);
}

void sync_folder(const Folder& folder) {
  if (!folder.found) return;
  if (folder.readable) {
    sync_directory(folder.fd);
    return;
  }
  const int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sync_directory(fd);
  ::close(fd);
}

}  // namespace posix
