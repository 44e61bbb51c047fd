// Directory search: the 8.3-named regular files of one directory that match
// a DOS wildcard, in ascending order of their uppercased names.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/host_path.h"
#include "platform/posix/wildcard.h"

namespace {

// An 8.3 name fits in place: a listing of 10,000 files takes 200 KB.
struct Found {
  char name[platform::kNameSize];
  int32_t size;
};

// The one search's listing; each FindRecord carries the search it belongs
// to and its position.
std::vector<Found> listing;
uint32_t search_number = 0;

// What the listing was made of. A search of the same pattern in a directory
// that has not changed since (random-select mode counts, then walks to the
// file it drew) reuses it instead of reading and sorting the directory again.
struct ListingSource {
  std::string directory;
  std::string wildcard;
  dev_t device;
  ino_t inode;
  struct timespec modified;
};
ListingSource listed = {};
bool have_listing = false;

bool same_source(const ListingSource& a, const ListingSource& b) {
  return a.directory == b.directory && a.wildcard == b.wildcard && a.device == b.device &&
         a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}

struct Position {
  uint32_t search;
  uint32_t next;
};
static_assert(sizeof(Position) <= sizeof(platform::FindRecord::backend), "search state fits");

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Order of the uppercased names; names equal but for case by their bytes.
bool listed_before(const Found& a, const Found& b) {
  for (int i = 0; a.name[i] != '\0' || b.name[i] != '\0'; ++i) {
    const char x = upper(a.name[i]), y = upper(b.name[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return strcmp(a.name, b.name) < 0;
}

// Lists the matching files; kNoMatch for a directory that is not there,
// kUnreadable when it could not be opened or read.
platform::SearchStatus list_directory(const std::string& directory, const char* wildcard) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return (errno == ENOENT || errno == ENOTDIR) ? platform::kNoMatch : platform::kUnreadable;
  }
  const int dir_fd = dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (!posix::is_dos_8_3_name(entry->d_name) ||
        !posix::dos_wildcard_match(wildcard, entry->d_name)) {
      continue;
    }
    struct stat info;
    if (fstatat(dir_fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > INT32_MAX) {
      continue;
    }
    const size_t length = strlen(entry->d_name);
    Found found = {};
    if (length >= sizeof found.name) continue;  // never so for an 8.3 name
    memcpy(found.name, entry->d_name, length);
    found.size = static_cast<int32_t>(info.st_size);
    listing.push_back(found);
  }
  const bool complete = errno == 0;
  closedir(dir);
  if (!complete) {
    listing.clear();
    return platform::kUnreadable;
  }
  std::sort(listing.begin(), listing.end(), listed_before);
  return platform::kFound;
}

// Fills `record` from the listing at `index`; kNoMatch past its end.
platform::SearchStatus report(platform::FindRecord* record, uint32_t index) {
  if (index >= listing.size()) return platform::kNoMatch;
  const Found& found = listing[index];
  memcpy(record->name, found.name, sizeof record->name);
  record->size = found.size;
  const Position position{search_number, index + 1};
  memcpy(record->backend, &position, sizeof(position));
  return platform::kFound;
}

}  // namespace

namespace platform {

SearchStatus find_first(const char* pattern, FindRecord* record) {
  ++search_number;
  const std::string path = posix::slashed(pattern);
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  ListingSource source = {};
  source.wildcard = slash == std::string::npos ? path : path.substr(slash + 1);
  if (directory.empty()) {
    source.directory = ".";
  } else {
    const posix::HostPath host = posix::resolve(directory.c_str());
    if (host.found) source.directory = host.path;
  }
  struct stat info;
  if (source.directory.empty() || stat(source.directory.c_str(), &info) != 0) {
    have_listing = false;
    listing.clear();
    const bool missing = source.directory.empty() || errno == ENOENT || errno == ENOTDIR;
    return missing ? kNoMatch : kUnreadable;
  }
  source.device = info.st_dev;
  source.inode = info.st_ino;
  source.modified = info.st_mtim;
  if (!have_listing || !same_source(source, listed)) {
    listing.clear();
    have_listing = false;
    const SearchStatus listed_status = list_directory(source.directory, source.wildcard.c_str());
    if (listed_status != kFound) return listed_status;
    listed = source;
    have_listing = true;
  }
  return report(record, 0);
}

SearchStatus find_next(FindRecord* record) {
  Position position;
  memcpy(&position, record->backend, sizeof(position));
  if (position.search != search_number) return kNoMatch;
  return report(record, position.next);
}

int32_t found_size(const FindRecord* record) {
  return record->size;
}

}  // namespace platform
