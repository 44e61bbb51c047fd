// What a name in a color directory is, decided once on what was opened: a
// file, a link the run may follow to a file, or something that cannot be
// opened. Each link of a chain (at most 8) is followed only when its owner
// is the user running the program or also owns what it leads to, so that a
// link never lends one user's files to another who runs the program; a
// file with other hard links is used only where no one but its owner may
// have made them (may_use_links_of). The kernel's own rules for links in
// shared directories may be off and are not relied on.
#pragma once

#include <sys/stat.h>

#include "platform/posix/host_path.h"

namespace posix {

enum class Kind {
  kMissing,   // nothing has the name
  kFile,      // a regular file
  kLinked,    // a link the run may follow, to a regular file
  kRefused,   // anything else: a directory, a FIFO, a dangling link, a link
              // of another user, a chain of more than 8 links, a link to
              // something that is no file, a file of other hard links that
              // may_use_links_of refuses
  kUnknown,   // the look failed (errno says why)
};

struct Pin {
  Kind kind;
  int error;
  // The regular file itself (kFile, kLinked): the directory that holds it
  // (the color directory's own descriptor, or one opened for a link's
  // target, which the pin then owns), its status and its name there.
  int dir_fd;
  bool owns_dir_fd;
  struct stat file;
  char name[kPathBytes];  // last: the short fields share a page
};

// Makes *pin a pin of nothing yet (kUnknown, no directory).
void clear_pin(Pin* pin);

// Closes the directory the pin owns, errno left as it was, and clears it.
void release_pin(Pin* pin);

// Pins the entry `name` of the directory `dir_fd` without opening what it
// is (an O_PATH descriptor, links not followed), then where it is a link
// the run may follow, the file it leads to. *pin holds nothing before
// (cleared or released); release_pin lets go of it.
void pin_entry(int dir_fd, const char* name, Pin* pin);

// Opens the entry `name` of `dir_fd` with `flags` (O_RDONLY, or O_WRONLY |
// O_APPEND): a regular file as it is, a link the run may follow at the file
// it leads to. -1 with errno set (ELOOP: a link the run may not follow,
// EINVAL: no regular file, EPERM: a file of other hard links refused).
int open_entry(int dir_fd, const char* name, int flags);

// Opens the pinned file with `flags`, checking that the name still leads to
// the file that was pinned; -1 otherwise.
int open_pinned(const Pin& pin, int flags);

bool same_file(const struct stat& a, const struct stat& b);

// A regular file `file` of the directory `dir_fd` may be read, appended to
// or replaced: it has no other hard link, or its owner owns the directory
// and no one else may write the directory (no group or other write bit),
// so that no other user can have made its other names.
bool may_use_links_of(int dir_fd, const struct stat& file);

}  // namespace posix
