// Raw byte services that each backend provides to the shared text layer
// (platform/files.cpp). Only platform/ includes this header.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace backend {

// Opens `path` in `mode` (text conversion is the text layer's job: the
// backend moves bytes). Returns a handle >= 0, or -1 with *status set.
int open(const char* path, platform::OpenMode mode, platform::OpenStatus* status);

// Creates the new file `path` for writing, held for this run while it
// exists (platform::create_file). A handle >= 0, or -1 with *status set.
int create(const char* path, const char* model, platform::OpenStatus* status);

// Reads up to `count` bytes: the number read, 0 at the end, -1 on failure.
int32_t read(int handle, char* bytes, int32_t count);

// Writes all `count` bytes; false on any failure or short write.
bool write(int handle, const char* bytes, int32_t count);

// Size of the file on disk, or -1.
int32_t size(int handle);

bool truncate(int handle, int32_t size);

// Makes what was written to the file reach the disk.
bool sync(int handle);

bool close(int handle);

// Syncs, puts `from` at `to` and closes `handle` (platform::install_file);
// the handle is closed on every outcome.
platform::InstallStatus install(int handle, const char* from, const char* to, bool replace);

[[noreturn]] void exit(int status);

}  // namespace backend
