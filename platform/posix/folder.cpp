// Directories found and opened once per run, and the case-blind look for a
// name in one.
#include "platform/posix/folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/ascii_case.h"

namespace posix {
namespace {

// A run works in one or two directories: a few folders are kept in place,
// any more (the hosted programs walk many) are allocated.
constexpr int kKeptFolders = 4;
Folder kept_folders[kKeptFolders];
int kept_used = 0;
Folder* folders = nullptr;  // every folder of the run, the latest first

// Stands for a directory that could not be given a folder: its text does
// not fit a host path (ENAMETOOLONG), or there is no memory for one. Not
// kept, so that the next step tries again; one per error, so that two
// held at once keep their own.
Folder unreachable_folders[2];

const Folder& unreachable(int error) {
  Folder& folder = unreachable_folders[error == ENAMETOOLONG ? 0 : 1];
  folder.dos[0] = '\0';
  folder.host[0] = '\0';
  folder.found = false;
  folder.readable = false;
  folder.error = error;
  folder.fd = -1;
  folder.read_before = false;
  folder.next = nullptr;
  return folder;
}

bool is_kept(const Folder* folder) {
  for (const Folder& kept : kept_folders) {
    if (folder == &kept) return true;
  }
  return false;
}

// Opens the directory for reading where it may be read, else as a place
// only (O_PATH: its entries can still be named, not listed).
int open_directory(const char* host, bool* readable) {
  int fd = ::open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(host, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// `dos`: a directory text, slashed, with its final '/', `length` bytes.
const Folder& open_folder(const char (&dos)[kPathBytes], size_t length) {
  Folder* made = kept_used < kKeptFolders ? &kept_folders[kept_used++]
                                          : static_cast<Folder*>(malloc(sizeof(Folder)));
  if (made == nullptr) return unreachable(ENOMEM);
  memcpy(made->dos, dos, length + 1);
  made->found = true;
  made->readable = false;
  made->error = 0;
  made->fd = -1;
  made->info = {};
  made->read_before = false;
  // As spelled first; where that is missing, as found regardless of letter
  // case. Not found, the open tells why: missing, or behind a directory
  // that may not be searched.
  if (length == 0) {
    memcpy(made->host, ".", 2);
  } else {
    memcpy(made->host, dos, length + 1);
  }
  made->fd = open_directory(made->host, &made->readable);
  if (made->fd < 0 && errno == ENOENT && length != 0) {
    char found[kPathBytes];
    memcpy(found, dos, length + 1);
    resolve_in_place(found, length);
    if (memcmp(found, dos, length) != 0) {
      memcpy(made->host, found, length + 1);
      made->fd = open_directory(made->host, &made->readable);
    }
  }
  made->error = errno;
  if (made->fd < 0 || fstat(made->fd, &made->info) != 0) {
    // Left for each step that needs it to report, as decided now.
    if (made->fd >= 0) ::close(made->fd);
    made->found = false;
    made->fd = -1;
  } else {
    made->error = 0;
  }
  made->next = folders;
  folders = made;
  return *made;
}

}  // namespace

const Folder& folder(const char* dos_directory, size_t length) {
  char dos[kPathBytes];
  if (!slashed(dos_directory, length, dos)) return unreachable(ENAMETOOLONG);
  if (length > 0 && dos[length - 1] != '/') {
    if (length + 1 >= kPathBytes) return unreachable(ENAMETOOLONG);
    dos[length++] = '/';
    dos[length] = '\0';
  }
  for (const Folder* known = folders; known != nullptr; known = known->next) {
    if (strcmp(known->dos, dos) == 0) return *known;
  }
  return open_folder(dos, length);
}

const Folder& folder(const char* dos_directory) {
  return folder(dos_directory, strlen(dos_directory));
}

const char* name_part(const char* dos_path) {
  const char* name = dos_path;
  for (const char* at = dos_path; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  return name;
}

const Folder& folder_of(const char* dos_path, Leaf* leaf) {
  const char* name = name_part(dos_path);
  const size_t name_length = strlen(name);
  if (name_length >= sizeof leaf->name) {
    leaf->name[0] = '\0';
    return unreachable(ENAMETOOLONG);
  }
  memcpy(leaf->name, name, name_length + 1);
  return folder(dos_path, static_cast<size_t>(name - dos_path));
}

bool other_spelling(const Folder& folder, const char* leaf, Leaf* spelling) {
  if (!folder.found || !has_ascii_letter(leaf)) return false;
  EntryRead read;
  if (!start_entry_read(folder, &read)) return false;
  // The leaf fits a Leaf, so a spelling of its length does too.
  const bool found = first_spelling(&read, leaf, strnlen(leaf, sizeof spelling->name - 1),
                                    spelling->name);
  finish_entry_read(&read);
  return found;
}

void forget_folders() {
  while (folders != nullptr) {
    Folder* known = folders;
    folders = known->next;
    if (known->fd >= 0) ::close(known->fd);
    if (!is_kept(known)) free(known);
  }
  kept_used = 0;
}

void sync_directory(int fd) {
  // The rename is done and shows; a directory that cannot be synced only
  // leaves it to the file system when it reaches the disk.
  if (fd >= 0) fsync(fd);
}

void sync_folder(const Folder& folder) {
  if (!folder.found) return;
  if (folder.readable) {
    sync_directory(folder.fd);
    return;
  }
  const int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  sync_directory(fd);
  ::close(fd);
}

}  // namespace posix
