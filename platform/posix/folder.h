// The directories a run works in: each found once (letter case ignored) and
// opened once, so that every later step names its files relative to the
// directory it opened, never through the path again.
#pragma once

#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/entry_read.h"
#include "platform/posix/host_path.h"

namespace posix {

// (The short fields first: they share a page with the start of the texts.)
struct Folder {
  bool found;                // opened: fd is the directory
  bool readable;             // fd is open for reading (else O_PATH: it may not be read)
  mutable bool read_before;  // fd's offset has moved: a read starts with a rewind
  int error;                 // why not, where not found (errno)
  int fd;                    // the directory
  struct stat info;          // its status when it was opened
  Folder* next;              // the run's next folder
  char dos[kPathBytes];   // the directory text, slashed, with its final '/' ("" for the current one)
  char host[kPathBytes];  // the host path as found ("." for the current one)
};

// A name of an entry, as the program spells it or as found on disk.
struct Leaf {
  char name[kPathBytes];
};

// Where the name of `dos_path` begins: after its last separator (either
// kind), or at its start.
const char* name_part(const char* dos_path);

// The folder of the directory part of `dos_path`; *leaf: the rest, the
// name of the entry as the program spells it. Where either does not fit a
// host path, a folder that was not found, for ENAMETOOLONG.
const Folder& folder_of(const char* dos_path, Leaf* leaf);

// The folder of a directory text, with or without its final separator.
const Folder& folder(const char* dos_directory);

// The folder of the directory text dos_directory[0, length).
const Folder& folder(const char* dos_directory, size_t length);

// The entry of `folder` whose name equals `leaf` but for ASCII letter case,
// when no entry is spelled `leaf`: the first such name in byte order, in
// *spelling. False when there is none. A directory read; only for a name
// that was missing as spelled.
bool other_spelling(const Folder& folder, const char* leaf, Leaf* spelling);

// Starts a read of the entries of `folder` from its start: on its own
// descriptor where it is open for reading, else on one opened for the read
// (the open tells whether it may be read). False when it cannot be read.
// Inlined into each reader, as the reading calls are.
__attribute__((always_inline)) inline bool start_entry_read(const Folder& folder,
                                                            EntryRead* read) {
  if (folder.readable) {
    if (folder.read_before && lseek(folder.fd, 0, SEEK_SET) != 0) return false;
    folder.read_before = true;
    *read = entry_read_of(folder.fd, false);
    return true;
  }
  const int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  *read = entry_read_of(fd, true);
  return true;
}

// Closes every folder (forget_run_state).
void forget_folders();

// Makes what was renamed into or made in `folder` reach the disk.
void sync_folder(const Folder& folder);
void sync_directory(int fd);

}  // namespace posix
