// The core's readers take DOS paths, where a backslash separates names; a
// host path may hold one as a character, and may be longer than the
// core's path buffers. So a hosted program works inside the directory of a
// file and hands the core bare names and "." as the color directory.
// Entering and leaving end what the platform services hold and keep of the
// directory they knew as "." (hosted::forget_directories), so one is never
// held or opened once another is entered.
#pragma once

#include <string>

namespace hosted {

class InsideDirectory {
 public:
  // Makes `host_directory` (relative to `home`, a descriptor of the
  // directory to go back to) the current directory while this lives, with
  // the platform services starting afresh in it.
  InsideDirectory(int home, const std::string& host_directory);
  ~InsideDirectory();
  InsideDirectory(const InsideDirectory&) = delete;
  InsideDirectory& operator=(const InsideDirectory&) = delete;

  bool entered() const { return entered_; }
  int error() const { return error_; }  // errno when not entered

 private:
  int home_;
  bool entered_ = false;
  int error_ = 0;
};

// A descriptor of the current directory to come back to (-1 when it
// cannot be opened), closed by the caller.
int open_home_directory();

}  // namespace hosted
