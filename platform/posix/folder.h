// The directories a run works in: each found once (letter case ignored) and
// opened once, so that every later step names its files relative to the
// directory it opened, never through the path again.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace posix {

struct Folder {
  std::string dos;   // the directory text, slashed, with its final '/' ("" for the current one)
  std::string host;  // the host path as found ("." for the current one)
  bool found;        // opened: fd is the directory
  bool readable;     // fd is open for reading (else O_PATH: it may not be read)
  int error;         // why not, where not found (errno)
  int fd;            // the directory
  struct stat info;  // its status when it was opened
};

// The folder of the directory part of `dos_path`; *leaf: the rest, the
// name of the entry as the program spells it.
const Folder& folder_of(const char* dos_path, std::string* leaf);

// The folder of a directory text, with or without its final separator.
const Folder& folder(const std::string& dos_directory);

// The entry of `folder` whose name equals `leaf` but for ASCII letter case,
// when no entry is spelled `leaf`: the first such name in byte order, or
// empty. A directory read; only for a name that was missing as spelled.
std::string other_spelling(const Folder& folder, const std::string& leaf);

// A read of the directory `dir_fd` from its start, on a descriptor of its
// own; nullptr when it cannot be opened. Inlined into each reader, so that
// a trace of the calls tells the reads apart by the code that made them.
__attribute__((always_inline)) inline DIR* read_directory(int dir_fd) {
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) ::close(fd);
  return dir;
}

// Closes every folder and forgets what this run decided of names in them
// (the listing, the kept decision of replacement.h): a new run in the same
// process, as the unit tests start one per case.
void forget_run_state();

// Makes what was renamed into or made in `folder` reach the disk.
void sync_folder(const Folder& folder);
void sync_directory(int fd);

}  // namespace posix
