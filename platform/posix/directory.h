// What the directory search's listing tells the rest of the POSIX backend.
#pragma once

namespace posix {

// True when `dos_path` names a temporary file (extension $$$) of a directory
// that a search of this run has read, and that read found no entry of that
// name in any letter case. Debris is what runs that died left behind; a
// read made earlier in this run sees all of it that there was, and what a
// run dying after it leaves is the next run's to clear, so a sweep need not
// look for such a name again. False whenever the read cannot tell.
bool listing_shows_absent(const char* dos_path);

}  // namespace posix
