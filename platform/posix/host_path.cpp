// DOS paths to host paths, with case-blind name lookup.
#include "platform/posix/host_path.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>


namespace posix {
namespace {

// True when `entry` is `length` bytes long and equals name[0, length) but
// for ASCII letter case.
bool same_ignoring_case(const char* entry, const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (entry[i] == '\0' || platform::ascii_upper(entry[i]) != platform::ascii_upper(name[i])) {
      return false;
    }
  }
  return entry[length] == '\0';
}

// Looks in `directory` for the entry that equals name[0, length) but for
// ASCII letter case (first_spelling); found, it takes the place of the name.
bool find_ignoring_case(const char* directory, char* name, size_t length) {
  const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  EntryRead read = entry_read_of(fd, true);
  const bool found = first_spelling(&read, name, length, name);
  finish_entry_read(&read);
  return found;
}

}  // namespace

bool first_spelling(EntryRead* read, const char* name, size_t length, char* spelling) {
  bool found = false;
  while (const struct dirent64* entry = next_entry(read)) {
    if (same_ignoring_case(entry->d_name, name, length) &&
        (!found || memcmp(entry->d_name, spelling, length) < 0)) {
      memcpy(spelling, entry->d_name, length);
      spelling[length] = '\0';
      found = true;
    }
  }
  return found;
}

bool has_ascii_letter(const char* name) {
  for (; *name != '\0'; ++name) {
    const char c = *name;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

bool slashed(const char* dos_path, size_t length, char (&path)[kPathBytes]) {
  if (length >= kPathBytes) {
    errno = ENAMETOOLONG;
    return false;
  }
  for (size_t i = 0; i < length; ++i) path[i] = dos_path[i] == '\\' ? '/' : dos_path[i];
  path[length] = '\0';
  return true;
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
        bool matched = false;
        // A name without letters has no other spelling to look for.
        char component[kPathBytes];
        const size_t component_length = end - start;
        if (errno == ENOENT && has_ascii_letter(path + start) &&
            component_length < sizeof component) {
          // The directory: the path before the component.
          memcpy(component, path + start, component_length + 1);
          path[start] = '\0';
          matched = find_ignoring_case(start == 0 ? "." : path, component, component_length);
          memcpy(path + start, component, component_length);
        }
        found = matched;
      }
      path[end] = after;
    }
    start = end + 1;
  }
  return found;
}

}  // namespace posix
