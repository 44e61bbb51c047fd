// Finding a PATH or the KR_HUE directory on the host, case-blind as the core
// finds its names.
#include "hosted/source_path.h"

#include <errno.h>

namespace hosted {

FoundSource find_source(const std::string& path, bool dos_path) {
  FoundSource found{dos_path ? find_dos_path(path.c_str()) : find_host_path(path), {}, 0};
  if (stat(found.host.path.c_str(), &found.info) != 0) {
    found.error = errno;
  } else if (!found.host.found) {
    found.error = ENOENT;
  }
  return found;
}

}  // namespace hosted
