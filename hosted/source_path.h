// Where a PATH of a hosted program's command line (a host path, taken as it
// is) or the directory text of KR_DATA.DAT (a DOS path) leads, and the
// parts of a host path.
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

// The directory text of the KR_HUE line of KR_DATA.DAT in the current
// directory, read as kr_tints reads it, into *directory. False when there
// is none, after kr_tints' message for it on standard error, in `codeset`.
bool read_kr_hue_directory(const Codeset& codeset, std::string* directory);

// `name` in the host directory `directory`.
std::string joined_path(const std::string& directory, const std::string& name);

// The directory part of a host path: "." for a bare name, "/" for a name
// in the root.
std::string directory_part(const std::string& host_path);

// The last component of a host path.
std::string name_part(const std::string& host_path);

// True when a host name ends in the extension of collection files, in any
// letter case: how a PATH names a collection file, 8.3 name or not.
bool has_collection_extension(const std::string& name);

}  // namespace hosted
