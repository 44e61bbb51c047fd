// Spellings of names on a case-sensitive host.
#include "platform/posix/names.h"

#include "platform/posix/directory.h"
#include "platform/posix/host_path.h"

namespace posix {

bool spelling_on_disk(const Folder& folder, const char* dos_path, const char* leaf,
                      Leaf* spelling) {
  // A name without ASCII letters, such as "123", has no other letter case, so neither listing nor
  // folder is consulted.
  if (!has_ascii_letter(leaf) || listing_shows_missing(dos_path)) return false;
  return other_spelling(folder, leaf, spelling);
}

// Callers catch a name taken exactly as spelled separately, through EEXIST from the create or
// rename.
bool taken_in_other_case(const Folder& folder, const char* dos_path, const char* leaf) {
  Leaf spelling;
  return spelling_on_disk(folder, dos_path, leaf, &spelling);
}

}  // namespace posix
