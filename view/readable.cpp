// The readability figures of kr_view's sets.
#include "view/readable.h"

#include <cstdio>

namespace view {
namespace {

std::string number_or_null(int value) {
  return value < 0 ? std::string("null") : std::to_string(value);
}

// A ratio in a JSON document: enough digits to give the double back.
std::string ratio_or_null(const std::optional<double>& ratio) {
  if (!ratio) return "null";
  // Seventeen significant digits with sign, point and exponent take at most 24 characters, so 32
  // bytes hold any finite double.
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", *ratio);
  return text;
}

}  // namespace

// One object serves the whole process, built on the first call. The reference lets choose_readable
// change what the filter and both writers' figures use.
ReadableChoice& readable_choice() {
  static ReadableChoice choice;
  return choice;
}

bool choose_readable(const std::string& word) {
  const std::optional<hosted::Threshold> threshold = hosted::parse_threshold(word);
  // Leaves before anything is stored, so a rejected word keeps the earlier choice.
  if (!threshold) return false;
  readable_choice().only = threshold;
  // The filter's ratio also becomes the counting ratio: after 4.5:6 the figures count pairs at 4.5
  // instead of 3.
  readable_choice().counted_ratio = threshold->ratio;
  return true;
}

hosted::Readability readability_of(const ColorSet& set) {
  return hosted::readability(set.palette, set.attributes, readable_choice().counted_ratio);
}

// Has the signature of RecordFilter, so walk can take it. Without a threshold the left side is
// true and the empty optional is not read.
bool record_shown(const ColorSet& set) {
  const ReadableChoice& choice = readable_choice();
  return !choice.only || hosted::passes(set.palette, set.attributes, *choice.only);
}

std::string readability_words(const ColorSet& set) {
  const hosted::Readability r = readability_of(set);
  char counted[16];
  // %g drops trailing zeros, so 3.0 prints as 3 and 4.5 as 4.5.
  std::snprintf(counted, sizeof counted, "%g", readable_choice().counted_ratio);
  return "worst " + (r.worst ? hosted::ratio_text(*r.worst) : std::string("?")) + ":1, " +
         std::to_string(r.readable) + " of " + std::to_string(hosted::kPairs) + " at " + counted +
         ":1";
}

std::string readability_json(const ColorSet& set) {
  // The pairs are worked out once and the totals taken from them, so the list and its summary
  // agree.
  const auto pairs = hosted::pairs_of(set.palette, set.attributes);
  const hosted::Readability r = hosted::readability(pairs, readable_choice().counted_ratio);
  std::string text = "\"pairs\": [";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) text += ", ";
    text += "{\"foreground\": " + number_or_null(pairs[i].foreground_number) +
            ", \"background\": " + number_or_null(pairs[i].background_number) +
            ", \"contrast\": " + ratio_or_null(pairs[i].ratio) + "}";
  }
  // The text has no enclosing braces: the caller puts it inside an object.
  return text + "], \"worst_contrast\": " + ratio_or_null(r.worst) +
         ", \"readable_pairs\": " + std::to_string(r.readable);
}

}  // namespace view
