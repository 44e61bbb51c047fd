// Raw byte services that each backend provides to the shared text layer
// (platform/files.cpp). Only platform/ and a test backend include this header.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace backend {

// Temporary names: ~~~~~~nn.$$$, nn = 00..99. No letters in them, so each
// has one spelling; no search pattern of the program matches them.
constexpr int kTempNames = 100;
constexpr char kTempNameForm[platform::kNameSize] = "~~~~~~00.$$$";  // digits 6 and 7 vary

// The temporary name of `number` (0..kTempNames - 1).
inline void temp_name(int number, char (&name)[platform::kNameSize]) {
  for (int i = 0; i < platform::kNameSize; ++i) name[i] = kTempNameForm[i];
  name[6] = static_cast<char>('0' + number / 10 % 10);
  name[7] = static_cast<char>('0' + number % 10);
}

// Opens the file `name` of `directory` in `mode` (text conversion is the
// text layer's job: the backend moves bytes). Returns a handle >= 0, or -1
// with *status set.
int open(const platform::Directory& directory, const char* name, platform::OpenMode mode,
         platform::OpenStatus* status);

// Creates the new file `name` of `directory` for writing, held for this run
// while it exists, with the permission bits of `model` (may be null). A
// handle >= 0, or -1 with *status set (kExists when the name is taken).
int create(const platform::Directory& directory, const char* name, const platform::Target* model,
           platform::OpenStatus* status);

// Removes the temporary files of `directory` that no live run holds.
void clear_debris(const platform::Directory& directory);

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

// Syncs, puts `from` at `to` in `directory` and closes `handle`
// (platform::install_file); the handle is closed on every outcome.
platform::InstallStatus install(int handle, const platform::Directory& directory, const char* from,
                                const char* to, const platform::Target* target);

// Removes the file `name` of `directory` (a temporary file not installed).
bool remove(const platform::Directory& directory, const char* name);

[[noreturn]] void exit(int status);

}  // namespace backend

namespace platform {

// Closes every open file, ignoring failures (the error exit, and test
// backends starting a new run).
void close_all_files();

// The backend's handle of the open file `file`, or -1.
int handle_of(int file);

}  // namespace platform
