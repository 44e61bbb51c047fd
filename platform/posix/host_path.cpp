// Host paths with case-blind name lookup.
#include "platform/posix/host_path.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/directory.h"

namespace posix {
namespace {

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

}  // namespace posix
