// Entering a file's directory for the core's readers and writers.
#include "hosted/inside_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace hosted {

InsideDirectory::InsideDirectory(int home, const std::string& host_directory) : home_(home) {
  if (home_ < 0) {
    error_ = ENOENT;  // the program's own directory is gone: nothing relative can be found
    return;
  }
  // Relative to home, so that one may be entered from inside another.
  const int directory = openat(home_, host_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  entered_ = directory >= 0 && fchdir(directory) == 0;
  error_ = errno;
  if (directory >= 0) close(directory);
}

InsideDirectory::~InsideDirectory() {
  if (entered_ && fchdir(home_) != 0) entered_ = false;
}

int open_home_directory() {
  return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace hosted
