// Directories opened once, found regardless of letter case, and the
// case-blind look for a name in one.
#include "platform/posix/directory.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii_case.h"

namespace posix {
namespace {

// Opens the directory for reading where it may be read, else as a place
// only (O_PATH: its entries can still be named, not listed).
int open_directory_fd(const char* host, bool* readable) {
  int fd = ::open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(host, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}


// Looks in `directory` for the entry that equals `name` but for ASCII
// letter case; found, it takes the place of the name (same length).
bool resolve_component(const char* directory, char* name) {
  const int fd = open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  char spelling[kNameBytes];
  bool found = false;
  read_entries(fd, [&](const struct dirent64& entry) {
    if (same_ignoring_case(entry.d_name, name) && (!found || strcmp(entry.d_name, spelling) < 0)) {
      memcpy(spelling, entry.d_name, strlen(entry.d_name) + 1);
      found = true;
    }
    return true;
  });
  close(fd);
  if (found) memcpy(name, spelling, strlen(name));
  return found;
}

}  // namespace

bool same_ignoring_case(const char* entry, const char* name) {
  return platform::equal_ignoring_ascii_case(entry, name);
}

bool has_ascii_letter(const char* name) {
  for (; *name != '\0'; ++name) {
    if ((*name >= 'a' && *name <= 'z') || (*name >= 'A' && *name <= 'Z')) return true;
  }
  return false;
}

void open_host_directory(const char* host, const char* text, platform::Directory* directory) {
  *directory = platform::Directory{text, -1, 0, false, 0, 0, 0, nullptr, -1};
  int fd = open_directory_fd(host, &directory->readable);
  if (fd < 0 && errno == ENOENT) {
    // Not found as spelled, the open tells why: missing, or behind a
    // directory that may not be searched.
    char found[kPathBytes];
    const size_t length = strnlen(host, sizeof found);
    if (length < sizeof found) {
      memcpy(found, host, length + 1);
      if (resolve_in_place(found, length) && strcmp(found, host) != 0) {
        fd = open_directory_fd(found, &directory->readable);
      } else {
        errno = ENOENT;
      }
    }
  }
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    directory->error = errno;
    if (fd >= 0) ::close(fd);
    directory->readable = false;
    return;
  }
  directory->handle = fd;
  directory->owner = info.st_uid;
  directory->group = info.st_gid;
  directory->mode = info.st_mode;
}

bool other_spelling(const platform::Directory& directory, const char* name,
                    char (&spelling)[kNameBytes]) {
  if (directory.handle < 0 || !has_ascii_letter(name) || strlen(name) >= kNameBytes) return false;
  bool found = false;
  read_entries(directory.handle, [&](const struct dirent64& entry) {
    if (same_ignoring_case(entry.d_name, name) &&
        (!found || strcmp(entry.d_name, spelling) < 0)) {
      memcpy(spelling, entry.d_name, strlen(entry.d_name) + 1);
      found = true;
    }
    return true;
  });
  return found;
}

bool resolve_in_place(char* path, size_t length) {
  bool found = length > 0;
  size_t start = 0;
  while (found && start <= length) {
    const char* slash = static_cast<const char*>(memchr(path + start, '/', length - start));
    const size_t end = slash == nullptr ? length : static_cast<size_t>(slash - path);
    if (end > start) {
      // The path so far, ending with this component, as it stands.
      const char after = path[end];
      path[end] = '\0';
      struct stat info;
      if (fstatat(AT_FDCWD, path, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        char component[kNameBytes];
        const size_t component_length = end - start;
        found = errno == ENOENT && has_ascii_letter(path + start) &&
                component_length < sizeof component;
        if (found) {
          // The directory: the path before the component.
          memcpy(component, path + start, component_length + 1);
          path[start] = '\0';
          found = resolve_component(start == 0 ? "." : path, component);
          memcpy(path + start, component, component_length);
        }
      }
      path[end] = after;
    }
    start = end + 1;
  }
  return found;
}

void sync_directory(int fd) {
  // The rename is done and shows; a directory that cannot be synced only
  // leaves it to the file system when it reaches the disk.
  if (fd >= 0) fsync(fd);
}

void sync_directory(const platform::Directory& directory) {
  if (directory.handle < 0) return;
  if (directory.readable) {
    sync_directory(directory.handle);
    return;
  }
  const int fd = openat(directory.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sync_directory(fd);
  ::close(fd);
}

}  // namespace posix

namespace platform {

void open_directory(const char* text, Directory* directory) {
  // A DOS directory text: backslashes become slashes; "" is the current
  // directory.
  char host[posix::kPathBytes];
  const size_t length = strnlen(text, sizeof host);
  if (length == sizeof host) {
    *directory = Directory{text, -1, ENAMETOOLONG, false, 0, 0, 0, nullptr, -1};
    return;
  }
  memcpy(host, text, length + 1);
  for (char* at = host; (at = strchr(at, '\\')) != nullptr; ++at) *at = '/';
  if (length == 0) memcpy(host, ".", 2);
  posix::open_host_directory(host, text, directory);
}

}  // namespace platform
