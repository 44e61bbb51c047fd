// Temporary file names in the color directory.
#include "colordata/temp_file.h"

#include "common/text.h"

void clear_debris(const char* directory) {
  platform::remove_stale_temp_files(directory);
}

platform::OpenStatus create_temp_file(char (&path)[kPathSize], const char* directory,
                                      const char* model, int* file) {
  platform::OpenStatus status = platform::kRefused;
  for (int number = 0; number < platform::kTempNames; ++number) {
    char name[platform::kNameSize];
    platform::temp_name(number, name);
    if (!copy_text(path, directory) || !append_text(path, name)) return platform::kRefused;
    status = platform::create_file(path, model, file);
    if (status != platform::kExists) return status;
  }
  return status;
}

platform::InstallStatus install_temp_file(int file, const char* temp_path, const char* path,
                                          bool replace) {
  const platform::InstallStatus installed =
      platform::install_file(file, temp_path, path, replace);
  if (installed != platform::kInstalled) platform::remove_file(temp_path);
  return installed;
}
