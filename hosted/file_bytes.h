// A file's bytes as they are on disk, read through the platform interface,
// so that the hosted programs open files by the same rules as kr_tints
// (case-blind names, links followed only where they may be).
#pragma once

#include <string>

#include "platform/platform.h"

namespace hosted {

// Reads the whole file `name` of `directory` into *bytes. kOpened when it was read to its end; otherwise the
// status open_file gave (kMissing, kRefused), or kRefused when a read
// failed or the file changed size on the way.
platform::OpenStatus read_file_bytes(const platform::Directory& directory, const char* name,
                                     std::string* bytes);

}  // namespace hosted
