// Directory search: the 8.3-named regular files of one directory that match
// a DOS wildcard, in ascending order of their uppercased names. Each search
// reads the directory once and keeps its matches with the Directory until
// the next search of it. Only a stat tells a file's size, and the listing
// leaves out a regular file whose size does not fit a signed 32-bit count,
// so each match is stat-ed once.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "platform/posix/directory.h"
#include "platform/posix/wildcard.h"

namespace {

struct Match {
  char name[platform::kNameSize];  // as stored
  int32_t size;
  uint8_t matched;  // platform::kMatchesPattern, kMatchesAlso or both
};

// The matches of a search, in an anonymous mapping of their own: kr_tints
// takes no memory from an allocator, so it never moves the program break.
struct Listing {
  size_t bytes;  // of the mapping, this header included
  size_t count;
  bool all_listed;  // no entry the patterns match was left out
  Match* matches() { return reinterpret_cast<Match*>(this + 1); }
  size_t room() const { return (bytes - sizeof(Listing)) / sizeof(Match); }
};

constexpr size_t kFirstBytes = 65536;

Listing* listing_of(platform::Directory* directory) {
  return static_cast<Listing*>(directory->listing);
}

// An empty listing with room for at least one more match than `listing`
// holds (which it takes the place of); nullptr when there is no memory.
Listing* with_room(Listing* listing) {
  if (listing == nullptr) {
    void* made = mmap(nullptr, kFirstBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
    if (made == MAP_FAILED) return nullptr;
    listing = static_cast<Listing*>(made);
    listing->bytes = kFirstBytes;
    listing->count = 0;
    return listing;
  }
  if (listing->count < listing->room()) return listing;
  void* grown = mremap(listing, listing->bytes, 2 * listing->bytes, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) return nullptr;
  listing = static_cast<Listing*>(grown);
  listing->bytes *= 2;
  return listing;
}

// Order of the uppercased names; names equal but for case by their bytes.
int listed_before(const void* a, const void* b) {
  const char* x = static_cast<const Match*>(a)->name;
  const char* y = static_cast<const Match*>(b)->name;
  for (int i = 0;; ++i) {
    const auto p = static_cast<unsigned char>(platform::ascii_upper(x[i]));
    const auto q = static_cast<unsigned char>(platform::ascii_upper(y[i]));
    if (p != q) return p < q ? -1 : 1;
    if (p == 0) break;
  }
  return strcmp(x, y);
}

// Reads the directory for the matches of `pattern` and of `also` (may be
// null); kUnreadable when it could not be read, or there was no memory for
// its matches.
platform::SearchStatus list_directory(platform::Directory* directory, const char* pattern,
                                      const char* also) {
  posix::PaddedName wanted, also_wanted;
  posix::pattern_name(pattern, &wanted);
  if (also != nullptr) posix::pattern_name(also, &also_wanted);
  Listing* listing = with_room(listing_of(directory));
  if (listing == nullptr) {
    errno = ENOMEM;
    return platform::kUnreadable;
  }
  listing->count = 0;
  listing->all_listed = true;
  bool room = true;
  const bool read = posix::read_entries(directory->handle, [&](const struct dirent64& entry) {
    posix::PaddedName name;
    if (!posix::padded_name(entry.d_name, &name)) return true;
    const uint8_t matched = static_cast<uint8_t>(
        (posix::name_matches(wanted, name) ? platform::kMatchesPattern : 0) |
        (also != nullptr && posix::name_matches(also_wanted, name) ? platform::kMatchesAlso : 0));
    if (matched == 0) return true;
    const unsigned char type = entry.d_type;
    struct stat info;
    if ((type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) ||
        fstatat(directory->handle, entry.d_name, &info, 0) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > INT32_MAX) {
      listing->all_listed = false;
      return true;
    }
    Listing* grown = with_room(listing);
    room = grown != nullptr;
    if (!room) return false;
    listing = grown;
    Match& match = listing->matches()[listing->count++];
    memcpy(match.name, entry.d_name, strlen(entry.d_name) + 1);  // an 8.3 name fits
    match.size = static_cast<int32_t>(info.st_size);
    match.matched = matched;
    return true;
  });
  directory->listing = listing;
  if (!read || !room) {
    listing->count = 0;
    if (!room) errno = ENOMEM;
    return platform::kUnreadable;
  }
  qsort(listing->matches(), listing->count, sizeof(Match), listed_before);
  return platform::kFound;
}

// Fills `record` from the listing at `index`; kNoMatch past its end.
platform::SearchStatus report(platform::Directory* directory, platform::FindRecord* record,
                              uint32_t index) {
  Listing* listing = listing_of(directory);
  record->all_listed = listing != nullptr && listing->all_listed;
  if (listing == nullptr || index >= listing->count) return platform::kNoMatch;
  const Match& match = listing->matches()[index];
  memcpy(record->name, match.name, sizeof record->name);
  record->size = match.size;
  record->matches = static_cast<int32_t>(listing->count);
  record->matched = match.matched;
  const uint32_t next = index + 1;
  memcpy(record->backend, &next, sizeof next);
  return platform::kFound;
}

}  // namespace

namespace posix {

void release_listing(platform::Directory* directory) {
  Listing* listing = listing_of(directory);
  if (listing != nullptr) munmap(listing, listing->bytes);
  directory->listing = nullptr;
}

}  // namespace posix

namespace platform {

SearchStatus find_file(Directory* directory, const char* pattern, FindRecord* record,
                       const char* also) {
  if (record->name[0] != '\0') {
    uint32_t next;
    memcpy(&next, record->backend, sizeof next);
    return report(directory, record, next);
  }
  if (directory->handle < 0) {
    if (Listing* listing = listing_of(directory)) listing->count = 0;
    record->all_listed = false;
    const int error = directory->error;
    return (error == ENOENT || error == ENOTDIR) ? kNoMatch : kUnreadable;
  }
  const SearchStatus status = list_directory(directory, pattern, also);
  return status == kFound ? report(directory, record, 0) : status;
}

}  // namespace platform
