// Moves of records between collection files and the parked file.
#include "kr_col/moves.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "colordata/collection.h"
#include "colordata/directory_lookup.h"
#include "common/program_state.h"
#include "hosted/collection_structure.h"
#include "hosted/file_bytes.h"
#include "hosted/source_path.h"
#include "kr_col/collection_files.h"
#include "kr_col/messages.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

constexpr int kRecordLines = 18;


// The widths of the lines of a record as filing writes it: the data name,
// 15 palette lines, the attribute line and the blank separator.
bool written_widths(std::string_view record) {
  static const size_t kWidths[kRecordLines] = {23, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 48, 0};
  size_t at = 0;
  for (const size_t width : kWidths) {
    if (record.size() < at + width + 2 || record[at + width] != '\r' || record[at + width + 1] != '\n') {
      return false;
    }
    for (size_t i = at; i < at + width; ++i) {
      const char c = record[i];
      if (c == '\r' || c == '\n' || c == '\0' || c == '\x1a') return false;
    }
    at += width + 2;
  }
  return at == record.size();
}

// The records of a file of records of kRecordBytes in their written widths
// after the header: a draw counts them all by the size and copies each as
// it stands, so no structural reading is needed. False for any other file.
bool fixed_records_of(const std::string& bytes, std::vector<std::string>* records) {
  const std::string head = collection_bytes({});
  const size_t body = bytes.size() - head.size();
  if (bytes.size() <= head.size() || bytes.compare(0, head.size(), head) != 0 ||
      body % kRecordBytes != 0) {
    return false;
  }
  records->clear();
  for (size_t at = head.size(); at < bytes.size(); at += kRecordBytes) {
    const std::string_view record(bytes.data() + at, kRecordBytes);
    if (!written_widths(record)) return false;
    records->emplace_back(record);
  }
  return true;
}

// Writes `bytes` (CR LF lines, no NUL) in place of the file `name` of
// `directory`, or as a new file where nothing has the name (`only_new`).
bool put_bytes(const platform::Directory& directory, const std::string& name,
               const std::string& bytes, bool only_new) {
  hosted::StringSource source(bytes);
  return put_file_in_place(directory, name, &source, only_new);
}

bool remove_if_there(const platform::Directory& directory, const std::string& name) {
  std::string bytes;
  if (hosted::read_file_bytes(directory, name.c_str(), &bytes) == platform::kMissing) return true;
  return hosted::remove_file(directory, name.c_str());
}

}  // namespace

// The records of `bytes` when they are a collection file as filing writes
// it and random-select mode draws every record as it stands.
bool records_of(const std::string& bytes, std::vector<std::string>* records) {
  if (fixed_records_of(bytes, records)) return true;
  const hosted::Structure s = hosted::examine_collection(bytes);
  if (s.layout != Layout::kCurrent || s.layout_read != Layout::kCurrent || !s.clean() ||
      s.records_in_file < 1) {
    return false;
  }
  records->clear();
  for (int32_t r = 0; r < s.records_in_file; ++r) {
    std::string record;
    for (int line = 0; line < kRecordLines; ++line) {
      const size_t at = s.line_of(r, line);
      if (at >= s.lines.size()) return false;
      record.append(s.line_text(at));
      record += "\r\n";
    }
    records->push_back(std::move(record));
  }
  // Nothing else: no bare line feeds, no Ctrl-Z, no blank lines after.
  return collection_bytes(*records) == bytes;
}

std::string collection_bytes(const std::vector<std::string>& records) {
  std::string bytes = std::string(kCollectionHeaderLine);
  bytes.pop_back();  // its line feed
  bytes += "\r\n\r\n";
  for (const std::string& record : records) bytes += record;
  return bytes;
}

MoveDirectory::MoveDirectory(const std::string& host_directory, const std::string& shown)
    : host_directory_(host_directory), shown_(shown) {}

std::string MoveDirectory::shown(const std::string& name) const {
  return shown_.empty() || shown_ == "." ? name : hosted::joined_path(shown_, name);
}

bool MoveDirectory::open() {
  inside_ = std::make_unique<hosted::HostDirectory>(host_directory_);
  if (!inside_->opened()) {
    print_error(shown_ + ": the directory cannot be entered");
    return false;
  }
  if (!platform::hold_directory(&directory())) {
    print_error(shown_ + ": another run of kr_tints holds the directory; nothing is moved");
    return false;
  }
  // What runs that died left, whether or not this one writes.
  hosted::clear_debris(directory());
  std::string bytes;
  const platform::OpenStatus status =
      hosted::read_file_bytes(directory(), std::string(kParkedName).c_str(), &bytes);
  if (status == platform::kMissing) return true;
  std::string problem;
  if (status != platform::kOpened) {
    print_error(shown(kParkedName) + ": cannot be read; nothing is moved");
    return false;
  }
  if (!parse_parked(bytes, &entries_, &problem)) {
    print_error(shown(kParkedName) + ": not a parked file as kr_col writes it (" + problem +
                "); nothing is moved");
    return false;
  }
  parked_exists_ = true;
  for (const ParkedEntry& entry : entries_) {
    if (entry.state != ParkedEntry::State::kParked) return finish();
  }
  return true;
}

bool MoveDirectory::read_collection(const std::string& name, Collection* collection) {
  std::string bytes;
  collection->records.clear();
  const platform::OpenStatus status =
      hosted::read_file_bytes(directory(), std::string(name).c_str(), &bytes);
  collection->exists = status != platform::kMissing;
  if (status == platform::kMissing) return true;
  if (status != platform::kOpened) {
    print_error(shown(name) + ": cannot be read");
    return false;
  }
  if (!records_of(bytes, &collection->records)) {
    print_error(shown(name) +
                ": not in the form filing writes, with every record drawn as it stands "
                "(see kr_col check, kr_col mend); left as it is");
    return false;
  }
  return true;
}

bool MoveDirectory::write_collection(const std::string& name, const Collection& collection) {
  if (collection.records.empty()) {
    // The last record gone: the file leaves the draw. The parked file's
    // next replacement syncs the directory.
    if (remove_if_there(directory(), name)) return true;
    print_error(shown(name) + ": could not be removed");
    return false;
  }
  const std::string bytes = collection_bytes(collection.records);
  std::vector<std::string> check;
  if (!records_of(bytes, &check)) {
    print_error(shown(name) + ": its records would not all be drawn as they stand; left as it is");
    return false;
  }
  if (!put_bytes(directory(), name, bytes, false)) {
    print_error(shown(name) + ": could not be replaced; left as it is");
    return false;
  }
  return true;
}

bool MoveDirectory::create_collection(const std::string& name,
                                      const std::vector<std::string>& records) {
  const std::string bytes = collection_bytes(records);
  std::vector<std::string> check;
  return records_of(bytes, &check) && put_bytes(directory(), name, bytes, true);
}

bool MoveDirectory::write_parked() {
  if (entries_.empty()) {
    if (!parked_exists_ || remove_if_there(directory(), kParkedName)) {
      parked_exists_ = false;
      return true;
    }
    print_error(shown(kParkedName) + ": could not be removed");
    return false;
  }
  if (!put_bytes(directory(), kParkedName, parked_bytes(entries_), false)) {
    print_error(shown(kParkedName) + ": could not be written");
    return false;
  }
  parked_exists_ = true;
  return true;
}

bool MoveDirectory::commit() {
  return write_parked() && finish();
}

bool MoveDirectory::finish() {
  // The unfinished entries by collection file, then by record and state:
  // how many move, and how many copies the file held before.
  struct Group {
    int32_t moving = 0;
    int32_t copies_before = 0;
  };
  // State and record; the records stay in entries_ while the key lives.
  using Key = std::pair<ParkedEntry::State, std::string_view>;
  std::vector<std::string> order;
  std::map<std::string, std::map<Key, Group>> moves;
  for (const ParkedEntry& entry : entries_) {
    if (entry.state == ParkedEntry::State::kParked) continue;
    if (moves.find(entry.collection) == moves.end()) order.push_back(entry.collection);
    Group& group = moves[entry.collection][{entry.state, entry.record}];
    if (group.moving++ == 0) group.copies_before = entry.copies_before;
  }
  for (const std::string& name : order) {
    Collection collection;
    if (!read_collection(name, &collection)) return false;
    // Where each record stands in the file, by its bytes.
    std::unordered_map<std::string_view, std::vector<size_t>> places;
    for (size_t i = 0; i < collection.records.size(); ++i) {
      places[collection.records[i]].push_back(i);
    }
    std::vector<bool> dropped(collection.records.size(), false);
    std::vector<std::string> added;
    for (const auto& [key, group] : moves[name]) {
      const std::string_view record = key.second;
      const auto found = places.find(record);
      const std::vector<size_t> none;
      const std::vector<size_t>& at = found == places.end() ? none : found->second;
      const int32_t copies = static_cast<int32_t>(at.size());
      if (key.first == ParkedEntry::State::kParking) {
        // Done once the file holds `moving` fewer than before: the last
        // copies go.
        int32_t surplus = std::min(copies - (group.copies_before - group.moving), group.moving);
        for (size_t i = at.size(); i-- > 0 && surplus > 0; --surplus) dropped[at[i]] = true;
      } else {
        // Done once it holds `moving` more.
        int32_t missing = std::min(group.copies_before + group.moving - copies, group.moving);
        for (; missing > 0; --missing) added.emplace_back(record);
      }
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < collection.records.size(); ++i) {
      if (!dropped[i]) kept.push_back(std::move(collection.records[i]));
    }
    const bool changed = kept.size() != collection.records.size() || !added.empty();
    places.clear();
    for (std::string& record : added) kept.push_back(std::move(record));
    collection.records = std::move(kept);
    if (changed && !write_collection(name, collection)) return false;
  }
  std::vector<ParkedEntry> finished;
  for (ParkedEntry& entry : entries_) {
    if (entry.state == ParkedEntry::State::kReturning) continue;
    entry.state = ParkedEntry::State::kParked;
    entry.copies_before = 0;
    finished.push_back(std::move(entry));
  }
  entries_ = std::move(finished);
  return write_parked();
}

}  // namespace kr_col
