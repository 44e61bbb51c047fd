// What the directory search's listing tells the rest of the POSIX backend.
#pragma once

#include "platform/platform.h"
#include "platform/posix/folder.h"

namespace posix {

// True when `dos_path` names an entry of a directory that a search of this
// run has read, and that read (with the names this run has made there
// since, see note_made) holds every spelling of the name and none of them:
// the name is missing in every letter case. A read holds every spelling of the temporary names
// (extension $$$) and of the names that begin with its pattern's fixed
// characters. False whenever the read cannot tell.
//
// Debris is what runs that died left behind: a read made earlier in this
// run saw all there was, and what a run dying after it leaves is the next
// run's to clear, so a sweep need not look for a temporary name again. A
// new name that the read shows missing (under the filing's hold, no other
// filing makes one) is made without a case-blind look through the
// directory; the no-replace creation and rename still refuse it as
// spelled.
bool listing_shows_missing(const char* dos_path);

// Tells the listing that this run has made an entry `dos_path`.
void note_made(const char* dos_path);

// Tells the listing that this run has taken the entry `dos_path` away (a
// rename's old name): later searches no longer list it.
void note_gone(const char* dos_path);

// Forgets the listing and lets go of its memory (forget_run_state).
void forget_listing();

// The temporary files (platform::temp_name) of `folder` and whether its
// hold file is there, from this run's listing of it: false when there is
// none, or it could not keep track of them all.
bool listed_temporaries(const Folder& folder, bool (&taken)[platform::kTempNames],
                        bool* hold_taken);

// The same from a read of the directory made for them; false when it
// could not be read.
bool read_temporaries(const Folder& folder, bool (&taken)[platform::kTempNames], bool* hold_taken);

}  // namespace posix
