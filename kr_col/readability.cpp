// The records of a collection file measured against a contrast threshold.
#include "kr_col/readability.h"

#include <cstdio>
#include <cstring>

#include "colordata/collection.h"
#include "hosted/safe_text.h"
#include "kr_col/commands.h"

namespace kr_col {
namespace {

// Line `line` of record `index` with its line end, as a line read takes
// it; an empty line past the file's end.
void line_of(const hosted::Structure& structure, int32_t index, int line,
             char (&buffer)[kLineSize]) {
  // The buffer is made empty first, so that a line past the file's end is still a valid string for
  // the parsers.
  buffer[0] = '\0';
  const size_t at = structure.line_of(index, line);
  if (at >= structure.lines.size()) return;
  const std::string_view text = structure.line_text(at);
  // Two bytes are kept for the line feed and the terminating NUL; a longer line is cut to fit.
  const size_t length = text.size() < kLineSize - 2 ? text.size() : kLineSize - 2;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
}

}  // namespace

RecordColors record_colors(const hosted::Structure& structure, int32_t index) {
  const hosted::LayoutWidths& widths = hosted::widths_of(structure.layout);
  RecordColors colors;
  char line[kLineSize];
  for (int i = 0; i < kPaletteLines; ++i) {
    if (i < widths.palette_lines) {
      line_of(structure, index, 1 + i, line);
    } else {
      // The layout has no such line in the file, so the fixed text goes through the same parser as
      // the lines that were read.
      std::snprintf(line, sizeof line, "%s", kHeaderlessPaletteLine15);
    }
    // The values are preset so that whatever the parser does not fill in stays marked as unread,
    // rather than holding leftovers of an earlier line.
    int values[kPaletteValues] = {hosted::kUnread, hosted::kUnread, hosted::kUnread};
    parse_palette_line(line, values);
    for (int v = 0; v < kPaletteValues; ++v) colors.palette[i][v] = values[v];
  }
  line_of(structure, index, 1 + widths.palette_lines, line);
  int values[kAttributeValues];
  for (int& value : values) value = hosted::kUnread;
  parse_attribute_line(line, values);
  for (int v = 0; v < kAttributeValues; ++v) colors.attributes[v] = values[v];
  return colors;
}

RecordColors record_colors(std::string_view record) {
  RecordColors colors;
  // Zeroing the array leaves empty strings for the lines a short record does not have. It has room
  // for the first line, the palette and the attributes; whatever follows in the record is not
  // looked at.
  char lines[kPaletteLines + 2][kLineSize] = {};
  size_t at = 0;
  for (auto& line : lines) {
    const size_t end = record.find("\r\n", at);
    const std::string_view text = record.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    const size_t length = text.size() < kLineSize - 2 ? text.size() : kLineSize - 2;
    std::memcpy(line, text.data(), length);
    line[length] = '\n';
    line[length + 1] = '\0';
    // A last line without CR LF has been copied by now; the loop stops here because there is no
    // next start to move to.
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  for (int i = 0; i < kPaletteLines; ++i) {
    int values[kPaletteValues] = {hosted::kUnread, hosted::kUnread, hosted::kUnread};
    parse_palette_line(lines[1 + i], values);
    for (int v = 0; v < kPaletteValues; ++v) colors.palette[i][v] = values[v];
  }
  int values[kAttributeValues];
  for (int& value : values) value = hosted::kUnread;
  parse_attribute_line(lines[1 + kPaletteLines], values);
  for (int v = 0; v < kAttributeValues; ++v) colors.attributes[v] = values[v];
  return colors;
}

bool record_readable(const hosted::Structure& structure, int32_t index,
                     const hosted::Threshold& threshold) {
  const RecordColors colors = record_colors(structure, index);
  return hosted::passes(colors.palette, colors.attributes, threshold);
}

std::vector<Unreadable> unreadable_records(const hosted::Structure& structure,
                                           const hosted::Threshold& threshold) {
  std::vector<Unreadable> found;
  for (int32_t index = 0; index < structure.records_in_file; ++index) {
    const RecordColors colors = record_colors(structure, index);
    Unreadable record{index + 1, hosted::pairs_of(colors.palette, colors.attributes), {}, {}};
    const hosted::Readability r = hosted::readability(record.pairs, threshold.ratio);
    // Records that reach the wanted number of pairs are left out, so the text below is only built
    // for those that miss it. With a threshold of 6 pairs at 3, a record with 3 readable pairs is
    // reported and one with 6 is not.
    if (r.readable >= threshold.pairs) continue;
    std::string missing;
    for (int i = 0; i < hosted::kPairs; ++i) {
      const hosted::Pair& pair = record.pairs[i];
      // A pair without a ratio counts as missed, so unknown colors are listed next to those with
      // too little contrast.
      if (pair.ratio && *pair.ratio >= threshold.ratio) continue;
      record.below.push_back(i + 1);
      // A negative color number is shown as "?".
      const auto value = [](int v) { return v < 0 ? std::string("?") : std::to_string(v); };
      missing += (missing.empty() ? "" : ", ") + std::string("pair ") + std::to_string(i + 1) +
                 " (" + value(pair.foreground_number) + " on " + value(pair.background_number) +
                 ") " + (pair.ratio ? hosted::ratio_text(*pair.ratio) + ":1" : "unknown colors");
    }
    char ratio[32];
    // %g writes the ratio without trailing zeros: 3 gives "3" and 4.5 gives "4.5".
    std::snprintf(ratio, sizeof ratio, "%g", threshold.ratio);
    record.text = "unreadable: " + std::to_string(r.readable) + " of 8 pairs at " + ratio +
                  ":1, " + std::to_string(threshold.pairs) + " wanted: " + missing;
    found.push_back(std::move(record));
  }
  return found;
}

std::string unreadable_json(const Unreadable& record) {
  std::string pairs;
  for (int number : record.below) {
    const hosted::Pair& pair = record.pairs[number - 1];
    // The buffer starts as null, which stays in the JSON for a pair whose ratio is unknown.
    // Otherwise 17 significant digits let a reader get the same double back, where the text shows
    // a ratio formatted for people.
    char ratio[32] = "null";
    if (pair.ratio) std::snprintf(ratio, sizeof ratio, "%.17g", *pair.ratio);
    pairs += (pairs.empty() ? "" : ", ") + std::string("{\"pair\": ") + std::to_string(number) +
             ", \"contrast\": " + ratio + "}";
  }
  return "{\"record\": " + std::to_string(record.record) +
         ", \"kind\": \"unreadable\", \"problem\": " + hosted::json_string(record.text) +
         ", \"pairs\": [" + pairs + "]}";
}

bool read_threshold(const std::string& command, const std::string& word,
                    hosted::Threshold* threshold) {
  // *threshold is only assigned after a successful parse, so a refused word leaves the caller's
  // value as it was.
  const std::optional<hosted::Threshold> found = hosted::parse_threshold(word);
  if (!found) {
    usage_error(command + ": --contrast " + word + ": not R or R:K (R 1 to 21, K 1 to 8)");
    return false;
  }
  *threshold = *found;
  return true;
}

}  // namespace kr_col
