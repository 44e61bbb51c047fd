// Temporary file names in the color directory.
#include "colordata/temp_file.h"

#include "cli/text.h"

namespace {

// No letters in it: a name of one spelling, which a case-blind file system
// finds without reading the directory for other spellings of it.
constexpr char kTempNamePrefix[] = "~~~~~~";

}  // namespace

platform::OpenStatus create_temp_file(char (&path)[kPathSize], int* file) {
  platform::OpenStatus status = platform::kRefused;
  for (int number = 0; number < 100; ++number) {
    path[0] = '\0';
    append_bytes(path, kPathSize, state.color_file_path, color_directory_length());
    append_text(path, kTempNamePrefix);
    append_two_digits(path, kPathSize, number);
    append_text(path, ".$$$");
    status = platform::open_file(path, platform::kCreateText, file);
    if (status != platform::kExists) return status;
  }
  return status;
}
