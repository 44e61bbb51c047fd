// Temporary file names in the color directory.
#include "colordata/temp_file.h"

#include "common/text.h"

namespace {

// No letters in it: a name of one spelling, which a case-blind file system
// finds without reading the directory for other spellings of it.
constexpr char kTempNamePrefix[] = "~~~~~~";
constexpr int kTempNames = 100;

void make_temp_name(char (&path)[kPathSize], const char* directory, int number) {
  copy_text(path, directory);
  append_text(path, kTempNamePrefix);
  append_two_digits(path, kPathSize, number);
  append_text(path, ".$$$");
}

}  // namespace

void clear_debris(const char* directory) {
  char path[kPathSize];
  for (int number = 0; number < kTempNames; ++number) {
    make_temp_name(path, directory, number);
    platform::remove_stale_file(path);
  }
}

platform::OpenStatus create_temp_file(char (&path)[kPathSize], const char* directory,
                                      const char* model, int* file) {
  platform::OpenStatus status = platform::kRefused;
  for (int number = 0; number < kTempNames; ++number) {
    make_temp_name(path, directory, number);
    status = platform::create_file(path, model, file);
    if (status != platform::kExists) return status;
  }
  return status;
}
