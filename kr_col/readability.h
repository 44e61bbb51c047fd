// How readable the records of a collection file are: each record's colors
// read from its lines as the file holds them, and the records whose pairs
// fall below a contrast threshold (kr_col check --contrast, prune).
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "hosted/collection_structure.h"
#include "hosted/contrast.h"

namespace kr_col {

struct RecordColors {
  hosted::Palette palette;
  hosted::Attributes attributes;
};

// The colors of record `index` (from 0) of a structure, from the lines the
// file holds; a headerless record's 15th palette line is 12,12,12, as a
// draw copies it. Values a line does not hold are hosted::kUnread.
RecordColors record_colors(const hosted::Structure& structure, int32_t index);

// The colors of a record of the current layout given as its 18 lines,
// CR LF each.
RecordColors record_colors(std::string_view record);

// True when record `index` has at least threshold.pairs pairs at
// threshold.ratio.
bool record_readable(const hosted::Structure& structure, int32_t index,
                     const hosted::Threshold& threshold);

// A record below the threshold: which pairs miss it, with their ratios.
struct Unreadable {
  int32_t record;  // from 1
  std::array<hosted::Pair, hosted::kPairs> pairs;
  std::vector<int> below;  // pair numbers from 1 under the ratio or unknown
  std::string text;        // "unreadable: 3 of 8 pairs at 3:1, 6 wanted: ..."
};

// The held records of a file below the threshold, in record order.
std::vector<Unreadable> unreadable_records(const hosted::Structure& structure,
                                           const hosted::Threshold& threshold);

// The record's entry in check's JSON problems: kind "unreadable", its
// text, and "pairs": the pairs below the ratio with their contrast.
std::string unreadable_json(const Unreadable& record);

// The value of --contrast: R[:K]; false, after a usage message, when the
// word is none.
bool read_threshold(const std::string& command, const std::string& word,
                    hosted::Threshold* threshold);

}  // namespace kr_col
