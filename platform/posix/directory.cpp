// Directory search: the 8.3-named regular files of one directory that match
// a DOS wildcard, in ascending order of their uppercased names.
//
// One read of a directory serves every later search of it while it stays
// unchanged (random-select mode counts, then walks to the file it drew;
// filing looks for a pending file, then counts the day's names). The read
// keeps the entries whose 8.3 name (checked once, by table) begins with the
// fixed first characters of the pattern, with the type each entry gives:
// only regular files, links and entries of unknown type may be listed, and
// nothing else is stat-ed. A search stats its matches once each: the
// listing leaves out a regular file whose size does not fit a signed 32-bit
// count, and only a stat tells a file's size. The matches move to the front
// and are put in order. The read also tells the rest of the backend which
// names it saw (directory.h).
#include "platform/posix/directory.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "platform/posix/entry_read.h"
#include "platform/posix/folder.h"
#include "platform/posix/held_files.h"
#include "platform/posix/host_path.h"
#include "platform/posix/wildcard.h"

namespace {

constexpr int32_t kSizeUnknown = -2;  // not stat-ed yet
constexpr int32_t kNotListed = -1;    // not a regular file, too big, or gone
constexpr int kNameBytes = 12;        // an 8.3 name without its terminator
constexpr int kTemporaries = 128;     // temporary names a read keeps track of
constexpr size_t kMostReserved = size_t{1} << 20;

// An entry a search may list: 32 bytes, so a listing of 50,000 files takes
// 1.6 MB. Its name uppercased is its sort key, made once as two numbers
// whose order is that of the bytes: sorting compares numbers, not letters.
struct Entry {
  uint64_t key_high;      // uppercased bytes 0-7, the first the most significant
  uint32_t key_low;       // uppercased bytes 8-11
  int32_t size;           // bytes, kSizeUnknown or kNotListed
  char name[kNameBytes];  // as stored, padded with NULs
};
static_assert(sizeof(Entry) == 32, "entries stay small");

// The one read of a directory, and the one search over it.
struct Listing {
  bool valid;
  const posix::Folder* folder;  // the directory read; its text is the patterns' directory part
  int dir_fd;                   // the directory, as the run opened it
  dev_t device;
  ino_t inode;
  struct timespec modified;
  posix::Fields prefix;  // the fixed first characters every entry held has
  int prefix_length;
  // Its entries: in first_entries, or grown with realloc past them; kept
  // from one read to the next.
  Entry* entries;
  size_t count;
  size_t capacity;
  // A name this run made that could not be held (no memory): the entries
  // no longer tell a missing name.
  bool names_lost;
  // The current search's matches: entries[0, matches), in order.
  bool searched;
  posix::Fields pattern;
  size_t matches;
  // Entries with the extension $$$, of any type.
  posix::Fields temporaries[kTemporaries];
  int temporary_count;
  bool temporaries_overflow;
};

Listing listing;
uint32_t search_number = 0;

// Room for the entries of most directories: 32 KiB.
constexpr size_t kFirstEntries = 1024;
Entry first_entries[kFirstEntries];

struct Position {
  uint32_t search;
  uint32_t next;
};
static_assert(sizeof(Position) <= sizeof(platform::FindRecord::backend), "search state fits");

void terminated(const Entry& entry, char (&name)[kNameBytes + 1]) {
  memcpy(name, entry.name, kNameBytes);
  name[kNameBytes] = '\0';
}

// Order of the uppercased names; names equal but for case by their bytes.
// Padded with NULs, a shorter name comes first, as its end would.
// (A type, not a function: the sort inlines it.)
struct ListedBefore {
  bool operator()(const Entry& a, const Entry& b) const {
    if (a.key_high != b.key_high) return a.key_high < b.key_high;
    if (a.key_low != b.key_low) return a.key_low < b.key_low;
    return memcmp(a.name, b.name, kNameBytes) < 0;
  }
};

uint8_t upper_byte(char c) { return static_cast<uint8_t>(platform::ascii_upper(c)); }

Entry held(const char* name, int32_t size) {
  Entry entry = {};
  memcpy(entry.name, name, strnlen(name, kNameBytes));
  entry.size = size;
  for (int i = 0; i < 8; ++i) entry.key_high = entry.key_high << 8 | upper_byte(entry.name[i]);
  for (int i = 8; i < kNameBytes; ++i) entry.key_low = entry.key_low << 8 | upper_byte(entry.name[i]);
  return entry;
}

// Room for `wanted` entries; false when there is no memory for them. The
// first room is a block held in place, so that most listings allocate
// nothing; more moves them to memory allocated, then reallocated.
bool reserve(size_t wanted) {
  if (wanted <= listing.capacity) return true;
  if (listing.entries == nullptr && wanted <= kFirstEntries) {
    listing.entries = first_entries;
    listing.capacity = kFirstEntries;
    return true;
  }
  if (wanted > SIZE_MAX / sizeof(Entry)) return false;
  const bool in_place = listing.entries == first_entries;
  void* grown = in_place ? malloc(wanted * sizeof(Entry))
                         : realloc(listing.entries, wanted * sizeof(Entry));
  if (grown == nullptr) return false;
  if (in_place) memcpy(grown, first_entries, listing.count * sizeof(Entry));
  listing.entries = static_cast<Entry*>(grown);
  listing.capacity = wanted;
  return true;
}

// Adds an entry, the room doubling as it fills; false when there is no
// memory for it.
bool append(const Entry& entry) {
  if (listing.count == listing.capacity &&
      !reserve(listing.capacity == 0 ? kFirstEntries : 2 * listing.capacity)) {
    return false;
  }
  listing.entries[listing.count++] = entry;
  return true;
}

// How many of a pattern's first fields are fixed characters.
int fixed_length(const posix::Fields& pattern) {
  int length = 0;
  while (length < posix::kFieldsWidth && pattern.c[length] != '?') ++length;
  return length;
}

bool is_temporary(const posix::Fields& fields) {
  return fields.c[8] == '$' && fields.c[9] == '$' && fields.c[10] == '$';
}

// Notes a temporary name the directory holds; past the table's end, only
// that the table no longer holds them all.
void keep_temporary(const posix::Fields& fields) {
  if (listing.temporary_count < kTemporaries) {
    listing.temporaries[listing.temporary_count++] = fields;
  } else {
    listing.temporaries_overflow = true;
  }
}

// The size under which the entry `name` is listed, or kNotListed: a regular
// file (links followed) of less than 2 GiB.
int32_t listed_size(const char* name) {
  struct stat info;
  if (fstatat(listing.dir_fd, name, &info, 0) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > INT32_MAX) {
    return kNotListed;
  }
  return static_cast<int32_t>(info.st_size);
}

// Puts entries[0, matches) in order and makes them the listing's search.
void order(const posix::Fields& pattern, size_t matches) {
  std::sort(listing.entries, listing.entries + matches, ListedBefore());
  listing.searched = true;
  listing.pattern = pattern;
  listing.matches = matches;
}

// Makes `pattern` the search of a listing already read: its matches,
// stat-ed where not yet, to the front, in order.
void search(const posix::Fields& pattern) {
  Entry* const entries = listing.entries;
  size_t matches = 0;
  for (size_t i = 0; i < listing.count; ++i) {
    char name[kNameBytes + 1];
    terminated(entries[i], name);
    posix::Fields fields;
    if (!posix::name_fields(name, &fields) || !posix::fields_match(pattern, fields)) continue;
    if (entries[i].size == kSizeUnknown) entries[i].size = listed_size(name);
    if (entries[i].size == kNotListed) continue;
    std::swap(entries[matches++], entries[i]);
  }
  order(pattern, matches);
}

// Reads the directory, keeping the entries whose fields begin with the
// pattern's fixed ones, and makes `pattern` its search. kUnreadable when it
// could not be read, or there was no memory for its entries. `hint`: about
// how many entries it has.
platform::SearchStatus list_directory(const posix::Folder& folder, const posix::Fields& pattern,
                                      size_t hint) {
  posix::EntryRead read;
  if (!posix::start_entry_read(folder, &read)) return platform::kUnreadable;
  const int prefix_length = fixed_length(pattern);
  listing.count = 0;
  listing.names_lost = false;
  // Only room: a failure here leaves the entries to grow as they come.
  reserve(hint < kMostReserved ? hint : kMostReserved);
  listing.temporary_count = 0;
  listing.temporaries_overflow = false;
  // This search's matches are held with their sizes, the others with
  // kSizeUnknown or kNotListed; the matches go to the front afterwards.
  bool held_all = true;
  while (const struct dirent64* entry = posix::next_entry(&read)) {
    posix::Fields fields;
    if (!posix::name_fields(entry->d_name, &fields)) continue;
    if (is_temporary(fields)) keep_temporary(fields);
    if (memcmp(fields.c, pattern.c, static_cast<size_t>(prefix_length)) != 0) continue;
    // Entries of other types are never listed; they are kept all the same,
    // to tell which names are taken. This search's matches are stat-ed now.
    const unsigned char type = entry->d_type;
    const bool may_list = type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
    int32_t size = may_list ? kSizeUnknown : kNotListed;
    if (may_list && posix::fields_match(pattern, fields)) {
      const int32_t listed = listed_size(entry->d_name);
      if (listed != kNotListed) size = listed;
    }
    if (!append(held(entry->d_name, size))) {
      held_all = false;
      break;
    }
  }
  const bool complete = held_all && read.error == 0;
  posix::finish_entry_read(&read);
  if (!complete) {
    listing.count = 0;
    return platform::kUnreadable;
  }
  listing.prefix = pattern;
  listing.prefix_length = prefix_length;
  Entry* const entries = listing.entries;
  size_t matches = 0;
  for (size_t i = 0; i < listing.count; ++i) {
    if (entries[i].size >= 0) std::swap(entries[matches++], entries[i]);
  }
  order(pattern, matches);
  listing.valid = true;
  return platform::kFound;
}

// Fills `record` from the search at `index`; kNoMatch past its end.
platform::SearchStatus report(platform::FindRecord* record, uint32_t index) {
  if (index >= listing.matches) return platform::kNoMatch;
  const Entry& found = listing.entries[index];
  char name[kNameBytes + 1];
  terminated(found, name);
  memcpy(record->name, name, sizeof record->name);
  record->size = found.size;
  const Position position{search_number, index + 1};
  memcpy(record->backend, &position, sizeof(position));
  return platform::kFound;
}

void drop_listing() {
  listing.valid = false;
  listing.searched = false;
  listing.matches = 0;
  listing.count = 0;
}

// The name part of a DOS path and its fields, when the listing is of the
// path's directory and the name is an 8.3 name.
bool in_listing(const char* dos_path, const char** name, posix::Fields* fields) {
  if (!listing.valid) return false;
  // The directory part, slashed, must be the listing's directory text.
  const char* const directory = listing.folder->dos;
  const size_t name_start = static_cast<size_t>(posix::name_part(dos_path) - dos_path);
  for (size_t i = 0; i < name_start; ++i) {
    const char c = dos_path[i] == '\\' ? '/' : dos_path[i];
    if (directory[i] != c) return false;
  }
  if (directory[name_start] != '\0') return false;
  *name = dos_path + name_start;
  return posix::name_fields(*name, fields);
}

bool holds_every_spelling(const posix::Fields& fields) {
  return memcmp(fields.c, listing.prefix.c, static_cast<size_t>(listing.prefix_length)) == 0;
}

}  // namespace

namespace posix {

bool listing_shows_missing(const char* dos_path) {
  const char* name = nullptr;
  Fields fields;
  if (!in_listing(dos_path, &name, &fields)) return false;
  if (is_temporary(fields)) {
    if (listing.temporaries_overflow) return false;
    for (int i = 0; i < listing.temporary_count; ++i) {
      if (memcmp(listing.temporaries[i].c, fields.c, kFieldsWidth) == 0) return false;
    }
  } else {
    if (listing.names_lost || !holds_every_spelling(fields)) return false;
    for (size_t i = 0; i < listing.count; ++i) {
      char entry_name[kNameBytes + 1];
      terminated(listing.entries[i], entry_name);
      Fields entry_fields;
      if (name_fields(entry_name, &entry_fields) &&
          memcmp(entry_fields.c, fields.c, kFieldsWidth) == 0) {
        return false;
      }
    }
  }
  return true;
}

void note_made(const char* dos_path) {
  const char* name = nullptr;
  Fields fields;
  if (!in_listing(dos_path, &name, &fields)) return;
  if (is_temporary(fields)) {
    keep_temporary(fields);
  } else if (holds_every_spelling(fields)) {
    // After the current search's matches: its order stays as it is.
    if (!append(held(name, kSizeUnknown))) listing.names_lost = true;
  }
}

void note_gone(const char* dos_path) {
  const char* name = nullptr;
  Fields fields;
  if (!in_listing(dos_path, &name, &fields)) return;
  for (size_t i = 0; i < listing.count; ++i) {
    Entry& entry = listing.entries[i];
    char entry_name[kNameBytes + 1];
    terminated(entry, entry_name);
    Fields entry_fields;
    if (name_fields(entry_name, &entry_fields) &&
        memcmp(entry_fields.c, fields.c, kFieldsWidth) == 0) {
      entry.size = kNotListed;
    }
  }
  // The next search picks its matches afresh, without the entry.
  listing.pattern = Fields{};
}

// Notes what a temporary name of the fields `fields` says: its number, or
// the hold file.
void note_temporary(const Fields& fields, bool (&taken)[platform::kTempNames], bool* hold_taken) {
  char name[kNameBytes + 1];
  memcpy(name, fields.c, 8);
  name[8] = '.';
  memcpy(name + 9, fields.c + 8, 3);
  name[12] = '\0';
  const int number = platform::temp_name_number(name);
  if (number >= 0) taken[number] = true;
  if (strcmp(name, kHoldName) == 0) *hold_taken = true;
}

void forget_listing() {
  drop_listing();
  listing.dir_fd = -1;
  listing.folder = nullptr;
  if (listing.entries != first_entries) free(listing.entries);
  listing.entries = nullptr;
  listing.capacity = 0;
}

bool listed_temporaries(const Folder& folder, bool (&taken)[platform::kTempNames],
                        bool* hold_taken) {
  if (!listing.valid || listing.dir_fd != folder.fd || listing.temporaries_overflow) return false;
  for (int i = 0; i < listing.temporary_count; ++i) {
    note_temporary(listing.temporaries[i], taken, hold_taken);
  }
  return true;
}

bool read_temporaries(const Folder& folder, bool (&taken)[platform::kTempNames], bool* hold_taken) {
  EntryRead read;
  if (!start_entry_read(folder, &read)) return false;
  while (const struct dirent64* entry = next_entry(&read)) {
    Fields fields;
    if (name_fields(entry->d_name, &fields) && is_temporary(fields)) {
      note_temporary(fields, taken, hold_taken);
    }
  }
  const bool complete = read.error == 0;
  finish_entry_read(&read);
  return complete;
}

}  // namespace posix

namespace platform {

SearchStatus find_first(const char* pattern, FindRecord* record) {
  ++search_number;
  // The directory part (through the last separator of either kind) and the
  // name pattern after it.
  const size_t name_start = static_cast<size_t>(posix::name_part(pattern) - pattern);
  const posix::Folder& folder = posix::folder(pattern, name_start);
  struct stat info;
  if (!folder.found || fstat(folder.fd, &info) != 0) {
    const int error = folder.found ? errno : folder.error;
    drop_listing();
    return (error == ENOENT || error == ENOTDIR) ? kNoMatch : kUnreadable;
  }
  posix::Fields wanted;
  posix::pattern_fields(pattern + name_start, &wanted);
  const bool unchanged = listing.valid && listing.dir_fd == folder.fd &&
                         listing.device == info.st_dev && listing.inode == info.st_ino &&
                         listing.modified.tv_sec == info.st_mtim.tv_sec &&
                         listing.modified.tv_nsec == info.st_mtim.tv_nsec;
  const bool held =
      unchanged && fixed_length(wanted) >= listing.prefix_length &&
      memcmp(wanted.c, listing.prefix.c, static_cast<size_t>(listing.prefix_length)) == 0;
  if (held) {
    if (memcmp(wanted.c, listing.pattern.c, posix::kFieldsWidth) != 0) search(wanted);
  } else {
    drop_listing();
    listing.folder = &folder;
    listing.dir_fd = folder.fd;
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.modified = info.st_mtim;
    // A directory's size on the host is about 20 to 30 bytes per entry.
    const SearchStatus status = list_directory(
        folder, wanted, static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) / 16 + 16);
    if (status != kFound) return status;
  }
  return report(record, 0);
}

SearchStatus find_next(FindRecord* record) {
  Position position;
  memcpy(&position, record->backend, sizeof(position));
  if (position.search != search_number) return kNoMatch;
  return report(record, position.next);
}

}  // namespace platform
