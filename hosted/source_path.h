// Where a PATH of a hosted program's command line (a host path, taken as it
// is) or the directory text of KR_DATA.DAT (a DOS path) leads.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/hosted.h"

namespace hosted {

struct FoundSource {
  HostPath host;
  struct stat info;  // valid when error is 0
  int error;         // 0, or why it cannot be used (an errno value)
};

FoundSource find_source(const std::string& path, bool dos_path);

}  // namespace hosted
