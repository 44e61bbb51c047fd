// How readable each set kr_view shows is: its worst contrast ratio and how
// many of its 8 pairs reach the ratio kr_view counts at, for every writer;
// and --readable R[:K], which keeps only the records with K pairs at R.
#pragma once

#include <optional>
#include <string>

#include "hosted/contrast.h"
#include "view/model.h"

namespace view {

// The ratio pairs are counted at without --readable: 3:1, where the
// listing marks a pair as hard to read.
constexpr double kCountedRatio = 3.0;

// What the run asks: set once by main, before anything is walked.
struct ReadableChoice {
  double counted_ratio = kCountedRatio;
  std::optional<hosted::Threshold> only;  // --readable
};
ReadableChoice& readable_choice();

// Takes --readable's word R[:K]; false when it is not one.
bool choose_readable(const std::string& word);

hosted::Readability readability_of(const ColorSet& set);

// False for a record that --readable leaves out.
bool record_shown(const ColorSet& set);

// "worst 1.23:1, 5 of 8 at 3:1" for the listing; "worst ?:1" when no pair's
// colors are known.
std::string readability_words(const ColorSet& set);

// The JSON members "pairs", "worst_contrast" and "readable_pairs".
std::string readability_json(const ColorSet& set);

}  // namespace view
