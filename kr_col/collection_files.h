// The collection files behind kr_col's PATHs: a directory gives its *.COL
// files in directory order, then its pending GDmmdd_k.DAT files; a file is
// taken when its name has either form. Files are found through the
// directory search, so that each comes with its name as stored and its size
// as random-select mode sees them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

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

// The bytes of `file` as they are on disk; false, after a message, when it
// cannot be read.
bool read_collection_file(const CollectionFile& file, std::string* bytes);

}  // namespace kr_col
