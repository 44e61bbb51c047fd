// The collection files behind kr_col's PATHs: a directory gives its *.COL
// files in directory order, then its pending GDmmdd_k.DAT files; a file is
// taken when its name has either form. Files are found through the
// directory search, so that each comes with its name as stored and its size
// as random-select mode sees them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hosted/collection_structure.h"
#include "platform/hosted.h"
#include "platform/platform.h"

namespace kr_col {

struct CollectionFile {
  std::string directory;  // the host path of its directory
  std::string name;       // 8.3, as stored
  std::string shown;      // the host path that messages name it by
  bool pending;
  int32_t size;  // as the directory search reports it
};

// Which files of a directory a PATH gives.
enum class Wanted { kCollectionsAndPending, kCollections };

// The collection files of every PATH (host paths, taken as they are) in
// order, or of the color directory that the KR_HUE line of KR_DATA.DAT in
// the current directory names when there is none (with the messages of
// kr_tints). Each PATH that cannot be read is reported on standard error;
// false when any could not.
bool gather_collection_files(const std::vector<std::string>& paths, Wanted wanted,
                             std::vector<CollectionFile>* files);

// The one collection file at `path`; false, after a message, when it is
// none or cannot be found.
bool find_collection_file(const std::string& path, Wanted wanted, CollectionFile* file);

// Sources of the bytes of `file` as they are on disk, for the readings of
// hosted/collection_structure.h, in `directory`, the file's directory
// opened (both must outlive the sources, as *identity must). Each opens the
// file afresh at its start; one fails when the file cannot be opened, or no
// longer has the size and the bytes of the first whole reading, which
// *identity keeps.
struct FileIdentity {
  bool known = false;
  uint64_t hash = 0;
  bool changed = false;  // a source found other bytes
};
hosted::SourceMaker sources_of(const platform::Directory& directory, const CollectionFile& file,
                               FileIdentity* identity);

// "FILE: cannot be read" or "FILE: changed while it was read", on standard
// error, for a reading that failed.
void report_unread(const CollectionFile& file, const FileIdentity& identity);

// The bytes of `file` as they are on disk, read whole (the readability
// readings take a whole file); false, after a message, when it cannot be read.
bool read_collection_file(const CollectionFile& file, std::string* bytes);

// Puts the bytes of `source` (CR LF lines, no NUL) in place as the file
// `name` of `directory`: over the file there, or, with `only_new`, where
// nothing has the name. False, with nothing left behind, when that cannot
// be done or `changed` (when given) is true once the bytes are read.
bool put_file_in_place(const platform::Directory& directory, const std::string& name,
                       hosted::ByteSource* source, bool only_new, const bool* changed = nullptr);

}  // namespace kr_col
