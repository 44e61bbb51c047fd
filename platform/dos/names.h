// What the DOS backend knows of names on disk: a lookup that sees every kind
// of directory entry, the one backup name of an unfinished replacement, the
// DOS version, and whether a Ctrl-C has come.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace dos {

constexpr int kPathSize = 128;  // every path the program forms fits

// The path of `name` in `directory`: its text and the name. False when it
// would not fit.
bool join(const platform::Directory& directory, const char* name, char (&path)[kPathSize]);

enum class NameState : uint8_t {
  kFree,          // nothing has the name (or its directory is missing)
  kFile,          // a file that may be written (hidden and system ones too)
  kReadOnlyFile,  // a file with the read-only attribute
  kOther,         // a directory, volume label or device
  kUnknown,       // the lookup failed for another reason (a disk error)
};

// Looks `path` up with find first and the attributes of hidden and system
// files and of directories, so that anything holding the name shows.
NameState name_state(const char* path);

// The backup name a replacement of `path` moves the old file to: the same
// directory and ~~~~~~KR.OLD, which no search pattern of the program matches
// (*.COL, GD????_?.DAT, GDmmdd_*.*, the temporary names ~~~~~~nn.$$$).
// False when it would not fit.
bool backup_path_of(const char* path, char (&backup)[kPathSize]);

// INT 21h 56h and 41h as they are: no Ctrl-C check, no lookup.
bool rename_name(const char* from, const char* to);
bool delete_name(const char* path);

// True on DOS 3.3 or later (INT 21h 68h, commit file, exists).
bool can_commit();

// Set by the Ctrl-C handler of the start-up code. Once set, every call that
// would change a file fails (creating, writing, renaming into place), while
// the calls that undo a run's work (removing its temporary file, cutting an
// append back, putting a backup back) still work: the mode's ordinary
// failure path then cleans up and ends the run through the one error exit.
bool break_seen();

}  // namespace dos
