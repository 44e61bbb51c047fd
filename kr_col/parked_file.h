// The parked file: records taken out of the draw, each byte for byte with
// the name of the collection file it came from. It lives in the color
// directory under a name that no search of kr_tints lists (not *.COL, not
// GD????_?.DAT, not KR_COLOR.DAT, no temporary or hold name) and that is
// 8.3, so that it travels to DOS as it is.
//
// Its text, CR LF lines: the header line, a blank line, then one entry per
// record: a state line and the record's 18 lines as its collection file
// held them. The state line says where the record stands in its move:
//   FROM NAME          parked: the record came from NAME
//   PARK NAME C        being parked: NAME held C copies of it before
//   BACK NAME C        being put back into NAME, which held C copies before
// A move writes its entries first, then the collection files, then the
// finished entries, so that a run cut short leaves each record in its
// collection, in the parked file, or in both, and the copies before tell
// the next run how far the move came.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace kr_col {

constexpr char kParkedName[] = "PARKED.KRP";
constexpr char kParkedHeader[] = "<<Parked Color Data for KRHUE>>";

struct ParkedEntry {
  enum class State { kParked, kParking, kReturning };
  State state;
  std::string collection;  // the 8.3 name of the collection file it moves from or to
  int32_t copies_before;   // kParking, kReturning: copies the collection held
  std::string record;      // the 18 lines, CR LF each
};

// True when `name` is a name the parked file may name as a collection
// file: an 8.3 name that *.COL or GD????_?.DAT matches (no directory).
bool collection_name(const std::string& name);

// Reads the bytes of a parked file into *entries; false, with *problem
// saying where it goes wrong, when they are not what kr_col writes.
bool parse_parked(const std::string& bytes, std::vector<ParkedEntry>* entries,
                  std::string* problem);

// The bytes of a parked file of `entries` (the header alone when none).
std::string parked_bytes(const std::vector<ParkedEntry>& entries);

}  // namespace kr_col
