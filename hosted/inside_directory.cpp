// Entering a file's directory for the core's readers and writers.
#include "hosted/inside_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hosted.h"

namespace hosted {

InsideDirectory::InsideDirectory(int home, const std::string& host_directory) : home_(home) {
  if (home_ < 0) {
    error_ = ENOENT;  // the program's own directory is gone: nothing relative can be found
    return;
  }
  // The platform services name the current directory "."; what they
  // opened and decided under that name was another directory's.
  forget_directories();
  // Relative to home, where the host paths of the arguments start.
  const int directory = openat(home_, host_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  entered_ = directory >= 0 && fchdir(directory) == 0;
  error_ = errno;
  if (directory >= 0) close(directory);
}

InsideDirectory::~InsideDirectory() {
  forget_directories();
  if (entered_ && fchdir(home_) != 0) entered_ = false;
}

int open_home_directory() {
  return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace hosted
