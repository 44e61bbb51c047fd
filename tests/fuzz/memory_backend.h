// A test-only backend for the fuzz targets: files and directories in memory,
// a directory search over them, a fixed clock, console text into a buffer,
// and an exit that jumps back to the fuzz target instead of ending the
// process. It implements platform/backend.h and the parts of
// platform/platform.h that a backend provides; the shared text layer
// (platform/files.cpp) runs over it unchanged.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace memory {

// Empties the file system and the console, sets the clock to 2026-03-14
// 14:05:07 UTC and clears the counters.
void reset();

// Directories are DOS paths without the trailing backslash ("C", "C\\SUB");
// the current directory always exists.
void add_directory(const std::string& path);
// A directory search there reports that the directory could not be read.
void make_unreadable(const std::string& path);

// A file at a DOS path.
void put_file(const std::string& path, const std::string& bytes, bool read_only = false);
// The same, with the size that the directory search reports for it instead
// of the real one (any value, negative ones too).
void put_file_claiming(const std::string& path, const std::string& bytes, int32_t claimed_size);
// The bytes of the file at `path`; false if there is none.
bool get_file(const std::string& path, std::string* bytes);
// Every file path, as stored, in ascending order.
std::vector<std::string> file_paths();

// The clock: calendar time and the local date and time it stands for (UTC).
void set_clock(uint32_t calendar_time);

// Console text written since reset (at most the first 64 KiB are kept).
const std::string& console();

// Files opened by the backend and not yet closed, and every open so far.
int open_handles();
int opens_so_far();

// Runs `body` until it returns or the program exits. Returns the exit status,
// or kReturned when `body` returned. Nothing in the frames that an exit
// leaves may need a destructor: the core has none.
constexpr int kReturned = -1;
int run(void (*body)(void*), void* context);

// Puts the program state and the open file table back to their start-up
// values, as a fresh process would have them.
void reset_program();

}  // namespace memory
