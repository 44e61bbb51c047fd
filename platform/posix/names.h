// A name of a folder as it is spelled on disk: the program's spelling, or
// where nothing is spelled so, the one that differs in letter case only.
#pragma once

#include "platform/posix/folder.h"

namespace posix {

// The spelling on disk, in *spelling, of the name `leaf` (of the DOS path
// `dos_path`) that is missing as spelled: false when it is missing in every
// letter case. This run's listing of the folder answers where it can; else
// a read of it.
bool spelling_on_disk(const Folder& folder, const char* dos_path, const char* leaf,
                      Leaf* spelling);

// True when something has the name `leaf` in another letter case.
bool taken_in_other_case(const Folder& folder, const char* dos_path, const char* leaf);

}  // namespace posix
