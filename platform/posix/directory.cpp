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

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "platform/posix/folder.h"
#include "platform/posix/hold.h"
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
  bool valid = false;
  std::string dos_directory;   // the patterns' directory part, slashed
  int dir_fd = -1;             // the directory, as the run opened it
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {};
  posix::Fields prefix = {};  // the fixed first characters every entry held has
  int prefix_length = 0;
  std::vector<Entry> entries;
  // The current search's matches: entries[0, matches), in order.
  bool searched = false;
  posix::Fields pattern = {};
  size_t matches = 0;
  // Entries with the extension $$$, of any type.
  posix::Fields temporaries[kTemporaries] = {};
  int temporary_count = 0;
  bool temporaries_overflow = false;
};

Listing listing;
uint32_t search_number = 0;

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
  std::vector<Entry>& entries = listing.entries;
  std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(matches), ListedBefore());
  listing.searched = true;
  listing.pattern = pattern;
  listing.matches = matches;
}

// Makes `pattern` the search of a listing already read: its matches,
// stat-ed where not yet, to the front, in order.
void search(const posix::Fields& pattern) {
  std::vector<Entry>& entries = listing.entries;
  size_t matches = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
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
// pattern's fixed ones, and makes `pattern` its search. kNoMatch for a
// directory that is not there, kUnreadable when it could not be opened or
// read. `hint`: about how many entries it has.
platform::SearchStatus list_directory(const posix::Fields& pattern, size_t hint) {
  DIR* dir = posix::read_directory(listing.dir_fd);
  if (dir == nullptr) return platform::kUnreadable;
  const int prefix_length = fixed_length(pattern);
  std::vector<Entry>& entries = listing.entries;
  entries.clear();
  entries.reserve(std::min(hint, kMostReserved));
  listing.temporary_count = 0;
  listing.temporaries_overflow = false;
  std::vector<Entry> others;  // held, but not listed by this search
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    posix::Fields fields;
    if (!posix::name_fields(entry->d_name, &fields)) continue;
    if (is_temporary(fields)) keep_temporary(fields);
    if (memcmp(fields.c, pattern.c, static_cast<size_t>(prefix_length)) != 0) continue;
    // Entries of other types are never listed; they are kept all the same,
    // to tell which names are taken. This search's matches are stat-ed now.
    const unsigned char type = entry->d_type;
    const bool may_list = type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
    if (may_list && posix::fields_match(pattern, fields)) {
      const int32_t size = listed_size(entry->d_name);
      if (size != kNotListed) {
        entries.push_back(held(entry->d_name, size));
        continue;
      }
    }
    others.push_back(held(entry->d_name, may_list ? kSizeUnknown : kNotListed));
  }
  const bool complete = errno == 0;
  closedir(dir);
  if (!complete) {
    entries.clear();
    return platform::kUnreadable;
  }
  listing.prefix = pattern;
  listing.prefix_length = prefix_length;
  const size_t matches = entries.size();
  entries.insert(entries.end(), others.begin(), others.end());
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
  listing.entries.clear();
}

// The directory part of a DOS path and the fields of its name, when the
// listing is of that directory and the name is an 8.3 name.
bool in_listing(const char* dos_path, std::string* name, posix::Fields* fields) {
  if (!listing.valid) return false;
  const std::string path = posix::slashed(dos_path);
  const size_t slash = path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  if (path.compare(0, name_start, listing.dos_directory) != 0 ||
      listing.dos_directory.size() != name_start) {
    return false;
  }
  *name = path.substr(name_start);
  return posix::name_fields(name->c_str(), fields);
}

bool holds_every_spelling(const posix::Fields& fields) {
  return memcmp(fields.c, listing.prefix.c, static_cast<size_t>(listing.prefix_length)) == 0;
}

}  // namespace

namespace posix {

bool listing_shows_missing(const char* dos_path) {
  std::string name;
  Fields fields;
  if (!in_listing(dos_path, &name, &fields)) return false;
  if (is_temporary(fields)) {
    if (listing.temporaries_overflow) return false;
    for (int i = 0; i < listing.temporary_count; ++i) {
      if (memcmp(listing.temporaries[i].c, fields.c, kFieldsWidth) == 0) return false;
    }
  } else {
    if (!holds_every_spelling(fields)) return false;
    for (const Entry& entry : listing.entries) {
      char entry_name[kNameBytes + 1];
      terminated(entry, entry_name);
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
  std::string name;
  Fields fields;
  if (!in_listing(dos_path, &name, &fields)) return;
  if (is_temporary(fields)) {
    keep_temporary(fields);
  } else if (holds_every_spelling(fields)) {
    // After the current search's matches: its order stays as it is.
    listing.entries.push_back(held(name.c_str(), kSizeUnknown));
  }
}

void note_gone(const char* dos_path) {
  std::string name;
  Fields fields;
  if (!in_listing(dos_path, &name, &fields)) return;
  for (Entry& entry : listing.entries) {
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
  DIR* dir = read_directory(folder.fd);
  if (dir == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    Fields fields;
    if (name_fields(entry->d_name, &fields) && is_temporary(fields)) {
      note_temporary(fields, taken, hold_taken);
    }
  }
  const bool complete = errno == 0;
  closedir(dir);
  return complete;
}

}  // namespace posix

namespace platform {

SearchStatus find_first(const char* pattern, FindRecord* record) {
  ++search_number;
  const std::string path = posix::slashed(pattern);
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const posix::Folder& folder = posix::folder(directory);
  struct stat info;
  if (!folder.found || fstat(folder.fd, &info) != 0) {
    const int error = folder.found ? errno : folder.error;
    drop_listing();
    return (error == ENOENT || error == ENOTDIR) ? kNoMatch : kUnreadable;
  }
  posix::Fields wanted;
  posix::pattern_fields(path.c_str() + directory.size(), &wanted);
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
    listing.dos_directory = folder.dos;
    listing.dir_fd = folder.fd;
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.modified = info.st_mtim;
    // A directory's size on the host is about 20 to 30 bytes per entry.
    const SearchStatus status =
        list_directory(wanted, static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) / 16 + 16);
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
