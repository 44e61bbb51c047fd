// Reading and writing the parked file.
#include "kr_col/parked_file.h"

#include <cstdlib>

#include "colordata/file_names.h"
#include "platform/hosted.h"

namespace kr_col {
namespace {

constexpr int kRecordLines = 18;
constexpr int32_t kMostCopies = 1820;  // the most records a collection file holds

// Each word has four letters because parse_state cuts a state line after five characters, the word
// and its space. A new state needs a word of that length and a branch there.
const char* state_word(ParkedEntry::State state) {
  switch (state) {
    case ParkedEntry::State::kParked:
      return "FROM";
    case ParkedEntry::State::kParking:
      return "PARK";
    case ParkedEntry::State::kReturning:
      return "BACK";
  }
  return "";
}

// The next CR LF line of `bytes` from *at, without its line end; false at
// the end or at a line without CR LF.
bool next_line(const std::string& bytes, size_t* at, std::string* line) {
  const size_t end = bytes.find("\r\n", *at);
  if (end == std::string::npos) return false;
  *line = bytes.substr(*at, end - *at);
  *at = end + 2;
  // A stray CR or LF inside the line is refused here, after *at has already moved on. "a\nb\r\n"
  // is found as one line, "a\nb", and fails.
  return line->find('\r') == std::string::npos && line->find('\n') == std::string::npos;
}

// "PARK AB.COL 2" splits into the word "PARK ", the name AB.COL and the count 2. A FROM line has
// no count, so everything after its word must be the name.
bool parse_state(const std::string& line, ParkedEntry* entry) {
  const std::string word = line.substr(0, 5);
  const std::string rest = line.size() > 5 ? line.substr(5) : "";
  if (word == "FROM ") {
    entry->state = ParkedEntry::State::kParked;
    entry->collection = rest;
    entry->copies_before = 0;
    return collection_name(rest);
  }
  if (word != "PARK " && word != "BACK ") return false;
  entry->state = word == "PARK " ? ParkedEntry::State::kParking : ParkedEntry::State::kReturning;
  // The name ends at the first space. A second space would fall into the count and fail its digit
  // test.
  const size_t space = rest.find(' ');
  if (space == std::string::npos) return false;
  entry->collection = rest.substr(0, space);
  const std::string count = rest.substr(space + 1);
  // Four digits at most keep the conversion in range; the limit itself is tested below, so 1820
  // passes and 1821 does not.
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  entry->copies_before = static_cast<int32_t>(std::strtol(count.c_str(), nullptr, 10));
  return collection_name(entry->collection) && entry->copies_before <= kMostCopies;
}

}  // namespace

bool collection_name(const std::string& name) {
  // The wildcard match sees a C string and would stop at a NUL, accepting a name with more bytes
  // behind it, so such names are refused first.
  return name.find('\0') == std::string::npos &&
         (hosted::matches_dos_wildcard(kCollectionPattern, name.c_str()) ||
          hosted::matches_dos_wildcard(kPendingPattern, name.c_str()));
}

bool parse_parked(const std::string& bytes, std::vector<ParkedEntry>* entries,
                  std::string* problem) {
  // When parsing fails later on, *entries keeps those read before the bad one, so callers must go
  // by the return value.
  entries->clear();
  if (bytes.find('\0') != std::string::npos) {
    *problem = "it holds a NUL byte";
    return false;
  }
  size_t at = 0;
  std::string line;
  if (!next_line(bytes, &at, &line) || line != kParkedHeader || !next_line(bytes, &at, &line) ||
      !line.empty()) {
    *problem = "its first lines are not the parked file's header";
    return false;
  }
  // Each pass uses up one state line and one whole record, so a file of header and blank line
  // alone gives no entries and still succeeds.
  while (at < bytes.size()) {
    ParkedEntry entry;
    const size_t number = entries->size() + 1;
    if (!next_line(bytes, &at, &line) || !parse_state(line, &entry)) {
      *problem = "entry " + std::to_string(number) + ": not a state line kr_col writes";
      return false;
    }
    const size_t start = at;
    for (int i = 0; i < kRecordLines; ++i) {
      // The last of the 18 lines must be empty. This catches a record with a line too many before
      // its remainder is taken for the next state line.
      if (!next_line(bytes, &at, &line) || (i == kRecordLines - 1 && !line.empty())) {
        *problem = "entry " + std::to_string(number) + ": not a whole record";
        return false;
      }
    }
    // The record is cut from the file as one span, line ends included, so it stays equal byte for
    // byte to the copy in its collection.
    entry.record = bytes.substr(start, at - start);
    entries->push_back(std::move(entry));
  }
  return true;
}

// This must stay the inverse of parse_parked. The record is appended as it is because it already
// ends in CR LF; the count is left out for FROM, where the parser would read it as part of the
// name.
std::string parked_bytes(const std::vector<ParkedEntry>& entries) {
  std::string bytes = std::string(kParkedHeader) + "\r\n\r\n";
  for (const ParkedEntry& entry : entries) {
    bytes += std::string(state_word(entry.state)) + " " + entry.collection;
    if (entry.state != ParkedEntry::State::kParked) bytes += " " + std::to_string(entry.copies_before);
    bytes += "\r\n" + entry.record;
  }
  return bytes;
}

}  // namespace kr_col
