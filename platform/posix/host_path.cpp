// DOS paths to host paths, with case-blind name lookup.
#include "platform/posix/host_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

namespace posix {
namespace {

// The entry of `directory` that equals `name` but for ASCII letter case; of
// several, the first in byte order. Empty when there is none.
std::string find_ignoring_case(const std::string& directory, const std::string& name) {
  std::string best;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return best;
  while (const dirent* entry = readdir(dir)) {
    if (same_name_ignoring_case(entry->d_name, name.c_str()) &&
        (best.empty() || strcmp(entry->d_name, best.c_str()) < 0)) {
      best = entry->d_name;
    }
  }
  closedir(dir);
  return best;
}

}  // namespace

bool has_ascii_letter(const std::string& name) {
  for (char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

std::string slashed(const char* dos_path) {
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

HostPath resolve(const char* dos_path) {
  return resolve_host_path(slashed(dos_path));
}

HostPath resolve_host_path(const std::string& path) {
  HostPath result{std::string(), !path.empty()};
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (!component.empty() && result.found) {
      const std::string spelled = result.path + component;
      struct stat info;
      if (fstatat(AT_FDCWD, spelled.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        result.path = spelled;
      } else {
        std::string match;
        // A name without letters has no other spelling to look for.
        if (errno == ENOENT && has_ascii_letter(component)) {
          match =
              find_ignoring_case(result.path.empty() ? std::string(".") : result.path, component);
        }
        if (match.empty()) {
          result.found = false;
          result.path = spelled;
        } else {
          result.path += match;
        }
      }
    } else {
      result.path += component;
    }
    if (end == path.size()) break;
    result.path += '/';
    start = end + 1;
  }
  return result;
}

}  // namespace posix
