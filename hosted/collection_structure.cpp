// The structural reading of a collection file and its comparison with what
// random-select mode reads, record by record.
#include "hosted/collection_structure.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "colordata/color_file.h"
#include "common/program_state.h"
#include "common/text.h"
#include "hosted/enum_words.h"
#include "modes/random_draw.h"

namespace hosted {
namespace {

constexpr char kCtrlZ = 26;
constexpr size_t kPieceLength = kLineSize - 1;  // what one line read takes at most
constexpr int32_t kRawValues = 32768;           // a raw draw is 0..32767

LayoutWidths measure(Layout layout) {
  char line[kLineSize];
  const int palette_values[kPaletteValues] = {};
  make_palette_line(line, palette_values);
  const int palette_width = static_cast<int>(strlen(line)) - 1;
  const int attribute_values[kAttributeValues] = {};
  make_attribute_line(line, attribute_values);
  const int attribute_width = static_cast<int>(strlen(line)) - 1;

  LayoutWidths widths{};
  const bool current = layout == Layout::kCurrent;
  widths.record_bytes = current ? kRecordBytes : kHeaderlessRecordBytes;
  widths.palette_lines = current ? kPaletteLines : kPaletteLines - 1;
  widths.record_lines = widths.palette_lines + 3;  // data name, attribute, separator
  widths.palette_width = palette_width;
  widths.attribute_width = attribute_width;
  // What a record leaves for its data name line once the other lines and
  // every CR LF are counted.
  widths.data_name_width = widths.record_bytes - 2 * widths.record_lines -
                           widths.palette_lines * palette_width - attribute_width;
  return widths;
}

// The header line without its line end.
std::string_view header_text() {
  std::string_view header = kCollectionHeaderLine;
  return header.substr(0, header.size() - 1);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string records_text(int64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

// One line of a color set as a reader holds it: a slice of the text, or the
// fixed 15th palette line that headerless records lack.
struct SetLine {
  bool fixed = false;
  bool present = false;
  std::string_view text;
  bool line_end = false;
  bool holds_nul = false;

  bool whole() const { return fixed || (present && line_end && !holds_nul); }
  bool operator==(const SetLine& other) const {
    if (fixed || other.fixed) return fixed == other.fixed;
    return present == other.present && line_end == other.line_end && text == other.text;
  }
};

// The 17 lines a draw copies: data name, 15 palette lines, attribute line.
using ColorSetLines = std::array<SetLine, kPaletteLines + 2>;

// Sizes that differ from the layout's, by cause, in bytes on disk.
enum Cause {
  kBareLineFeeds,
  kStrayCrs,
  kShortNames,
  kLongNames,
  kShortLines,
  kLongLines,
  kTextOnBlankLines,
  kMissingLines,
  kBlankLinesAtEnd,
  kAfterCtrlZ,
  kCauseCount,
};

const char* const kCauseWords[kCauseCount] = {
    "bare line feeds",   "stray carriage returns", "short data names",
    "longer data names", "short lines",            "longer lines",
    "text on blank lines", "missing lines",        "blank lines at its end",
    "text after a Ctrl-Z",
};

class Examiner {
 public:
  explicit Examiner(std::string_view bytes) : bytes_(bytes) {}

  Structure run() {
    s_.size = static_cast<int64_t>(bytes_.size());
    split_lines();
    tell_layouts();
    cut_records();
    count_pieces();
    s_.records_drawn = record_count(static_cast<int32_t>(s_.size), s_.layout_read);
    find_reachable();
    weigh_causes();
    judge_records();
    return std::move(s_);
  }

 private:
  void split_lines() {
    size_t begin = 0;  // on disk, where the line in progress began
    TextLine line{0, 0, false, false, 0, false};
    size_t at = 0;
    for (; at < bytes_.size(); ++at) {
      const char byte = bytes_[at];
      if (byte == kCtrlZ) {
        s_.has_ctrl_z = true;
        break;
      }
      if (byte == '\r') {
        ++line.stray_crs;  // taken back below when a line feed follows
        continue;
      }
      if (byte == '\n') {
        line.line_end = true;
        line.bare_line_feed = at == begin || bytes_[at - 1] != '\r';
        if (!line.bare_line_feed) --line.stray_crs;
        line.length = s_.text.size() - line.start;
        s_.lines.push_back(line);
        line = TextLine{s_.text.size(), 0, false, false, 0, false};
        begin = at + 1;
        continue;
      }
      if (byte == '\0') line.holds_nul = true;
      s_.text.push_back(byte);
    }
    line.length = s_.text.size() - line.start;
    if (line.length > 0) s_.lines.push_back(line);
    else stray_crs_at_end_ = line.stray_crs;
    for (size_t rest = at + 1; s_.has_ctrl_z && rest < bytes_.size(); ++rest) {
      const char byte = bytes_[rest];
      if (byte != kCtrlZ && byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n') {
        s_.text_after_ctrl_z = true;
      }
    }
    after_ctrl_z_ = s_.has_ctrl_z ? bytes_.size() - at : 0;
  }

  // Line 1 as the first line read takes it.
  void tell_layouts() {
    if (s_.lines.empty()) return;
    const TextLine& first = s_.lines[0];
    const std::string_view text = s_.line_text(0);
    std::string piece(text.substr(0, std::min(text.size(), kPieceLength)));
    if (first.line_end && text.size() < kPieceLength) piece.push_back('\n');
    s_.layout_read = layout_of(piece.c_str());
    s_.layout = s_.layout_read;
    if (s_.layout_read == Layout::kCurrent) return;
    // A header line that only misses by blanks, letter case or its line end
    // still says the file was meant in the current layout.
    const std::string_view trimmed = without_trailing_blanks(text);
    if (!equal_ignoring_case(trimmed, header_text())) return;
    s_.layout = Layout::kCurrent;
    std::vector<std::string> faults;
    if (trimmed.size() < text.size()) {
      faults.push_back(text.size() - trimmed.size() == 1 ? "a trailing space" : "trailing blanks");
    }
    if (trimmed != header_text()) faults.push_back("other letter case");
    if (!first.line_end) faults.push_back("no line end");
    if (first.holds_nul) faults.push_back("a NUL byte");
    for (size_t i = 0; i < faults.size(); ++i) {
      s_.header_fault += (i == 0 ? "" : " and ") + faults[i];
    }
  }

  void cut_records() {
    const LayoutWidths& w = widths_of(s_.layout);
    header_lines_ = s_.layout == Layout::kCurrent ? 2 : 0;
    const size_t body = s_.lines.size() > header_lines_ ? s_.lines.size() - header_lines_ : 0;
    const size_t full = body / w.record_lines;
    const size_t rest = body % w.record_lines;
    bool blank_rest = true;
    for (size_t i = s_.lines.size() - rest; i < s_.lines.size(); ++i) {
      if (s_.lines[i].length != 0) blank_rest = false;
    }
    if (rest > 0 && blank_rest) s_.trailing_blank_lines = rest;
    s_.records_in_file = static_cast<int32_t>(full + (rest > 0 && !blank_rest ? 1 : 0));
  }

  // Where each line's first piece falls among the line reads.
  void count_pieces() {
    piece_start_.reserve(s_.lines.size() + 1);
    int64_t pieces = 0;
    for (const TextLine& line : s_.lines) {
      piece_start_.push_back(pieces);
      pieces += line.line_end ? static_cast<int64_t>(line.length / kPieceLength) + 1
                              : static_cast<int64_t>((line.length + kPieceLength - 1) / kPieceLength);
    }
    piece_start_.push_back(pieces);
  }

  // Past 32767 records a draw, which has 32768 raw values, skips some.
  void find_reachable() {
    const int32_t n = s_.records_drawn;
    if (n < kRawValues) {
      s_.records_reached = n;
      return;
    }
    reachable_.assign(static_cast<size_t>(n), false);
    int32_t reached = 0;
    for (int32_t raw = 0; raw < kRawValues; ++raw) {
      const int32_t index = scale_draw(raw, n);
      if (index >= 0 && index < n && !reachable_[index]) {
        reachable_[index] = true;
        ++reached;
      }
    }
    s_.records_reached = reached;
  }

  // A count of 0 still draws record 0.
  int32_t drawn_count() const { return std::max<int32_t>(s_.records_drawn, 1); }

  bool reached(int32_t index) const {
    return reachable_.empty() ? index < drawn_count() : reachable_[index];
  }

  // The bytes each line takes beyond (or short of) what its place in the
  // layout counts with.
  void weigh_causes() {
    const LayoutWidths& w = widths_of(s_.layout);
    for (size_t i = 0; i < s_.lines.size(); ++i) {
      const TextLine& line = s_.lines[i];
      if (line.line_end && line.bare_line_feed) causes_[kBareLineFeeds] -= 1;
      if (!line.line_end) causes_[kMissingLines] -= 2;
      causes_[kStrayCrs] += line.stray_crs;
      const int64_t length = static_cast<int64_t>(line.length);
      int64_t wanted = 0;
      Cause shorter = kShortLines;
      Cause longer = kLongLines;
      if (i < header_lines_) {
        wanted = i == 0 ? static_cast<int64_t>(header_text().size()) : 0;
        if (i == 1) longer = kTextOnBlankLines;
      } else {
        const size_t role = (i - header_lines_) % w.record_lines;
        const bool past_records = i - header_lines_ >=
                                  static_cast<size_t>(s_.records_in_file) * w.record_lines;
        if (past_records) {
          causes_[kBlankLinesAtEnd] += 2 + length;
          continue;
        }
        if (role == 0) {
          wanted = w.data_name_width;
          shorter = kShortNames;
          longer = kLongNames;
        } else if (role <= static_cast<size_t>(w.palette_lines)) {
          wanted = w.palette_width;
        } else if (role == static_cast<size_t>(w.palette_lines) + 1) {
          wanted = w.attribute_width;
        } else {
          longer = kTextOnBlankLines;
        }
      }
      if (length < wanted) causes_[shorter] -= wanted - length;
      if (length > wanted) causes_[longer] += length - wanted;
    }
    causes_[kStrayCrs] += stray_crs_at_end_;
    // Lines the last record lacks.
    const size_t held = header_lines_ + static_cast<size_t>(s_.records_in_file) * w.record_lines;
    for (size_t i = s_.lines.size(); i < held; ++i) {
      const size_t role = (i - header_lines_) % w.record_lines;
      int64_t bytes = 2;
      if (role == 0) bytes += w.data_name_width;
      else if (role <= static_cast<size_t>(w.palette_lines)) bytes += w.palette_width;
      else if (role == static_cast<size_t>(w.palette_lines) + 1) bytes += w.attribute_width;
      causes_[kMissingLines] -= bytes;
    }
    causes_[kAfterCtrlZ] += static_cast<int64_t>(after_ctrl_z_);
  }

  // Why the count by size comes out lower (sign < 0) or higher than the
  // records held.
  std::string causes_text(int sign) const {
    std::string words;
    if (s_.layout != s_.layout_read) words = "line 1 is not exactly the header line";
    for (int cause = 0; cause < kCauseCount; ++cause) {
      if (causes_[cause] * sign > 0) {
        words += (words.empty() ? "" : ", ") + std::string(kCauseWords[cause]);
      }
    }
    return words.empty() ? "its size does not match its lines" : words;
  }

  std::string count_text(int sign) const {
    return "the file counts " + records_text(s_.records_drawn) + " by its size (" +
           causes_text(sign) + ")";
  }

  SetLine text_line(size_t index) const {
    SetLine line;
    if (index >= s_.lines.size()) return line;
    line.present = true;
    line.text = s_.line_text(index);
    line.line_end = s_.lines[index].line_end;
    line.holds_nul = s_.lines[index].holds_nul;
    return line;
  }

  // What line read number `piece` (from 0) returns.
  SetLine piece_line(int64_t piece) const {
    SetLine line;
    if (piece < 0 || piece >= piece_start_.back()) return line;
    const size_t index = static_cast<size_t>(
        std::upper_bound(piece_start_.begin(), piece_start_.end(), piece) - piece_start_.begin() -
        1);
    const TextLine& source = s_.lines[index];
    const size_t from = static_cast<size_t>(piece - piece_start_[index]) * kPieceLength;
    const size_t length = std::min(kPieceLength, source.length - from);
    line.present = true;
    line.text = std::string_view(s_.text).substr(source.start + from, length);
    line.line_end = source.line_end && length < kPieceLength;
    line.holds_nul = line.text.find('\0') != std::string_view::npos;
    return line;
  }

  // The lines a draw of record `index` copies, read by position.
  ColorSetLines drawn_set(int32_t index) const {
    const LayoutWidths& w = widths_of(s_.layout_read);
    const int64_t first = s_.layout_read == Layout::kCurrent
                              ? static_cast<int64_t>(w.record_lines) * index + 2
                              : static_cast<int64_t>(w.record_lines) * index;
    ColorSetLines set;
    set[0] = piece_line(first);
    for (int i = 0; i < w.palette_lines; ++i) set[1 + i] = piece_line(first + 1 + i);
    if (w.palette_lines < kPaletteLines) set[kPaletteLines].fixed = true;
    set[kPaletteLines + 1] = piece_line(first + 1 + w.palette_lines);
    return set;
  }

  // The record's own lines.
  ColorSetLines held_set(int32_t index) const {
    const LayoutWidths& w = widths_of(s_.layout);
    ColorSetLines set;
    set[0] = text_line(s_.line_of(index, 0));
    for (int i = 0; i < w.palette_lines; ++i) set[1 + i] = text_line(s_.line_of(index, 1 + i));
    if (w.palette_lines < kPaletteLines) set[kPaletteLines].fixed = true;
    set[kPaletteLines + 1] = text_line(s_.line_of(index, 1 + w.palette_lines));
    return set;
  }

  void add(int32_t index, ProblemKind kind, const std::string& text) {
    s_.problems.push_back(Problem{index + 1, kind, text});
  }

  // The first line, up to `last`, that a line read takes in pieces.
  size_t first_long_line(size_t last) const {
    for (size_t i = 0; i <= last && i < s_.lines.size(); ++i) {
      if (s_.lines[i].length > kLongestWholeLine) return i;
    }
    return s_.lines.size();
  }

  std::string shift_cause(int32_t index) const {
    if (s_.layout != s_.layout_read) {
      return "line 1 is not exactly the header line (" + s_.header_fault +
             "), so the file is read without one";
    }
    const LayoutWidths& w = widths_of(s_.layout);
    const size_t long_line = first_long_line(s_.line_of(index, w.palette_lines + 1));
    if (long_line < s_.lines.size()) {
      return "line " + std::to_string(long_line + 1) + " is longer than " +
             std::to_string(kLongestWholeLine) + " characters";
    }
    return "its lines are not where the layout puts them";
  }

  void judge_held(int32_t index) {
    const LayoutWidths& w = widths_of(s_.layout);
    const ColorSetLines held = held_set(index);
    bool whole = true;
    for (int i = 0; i < kPaletteLines + 2; ++i) {
      const SetLine& line = held[i];
      if (line.fixed) continue;
      // Set line i is line i of the record, but for the attribute line.
      const int record_line = i == kPaletteLines + 1 ? w.palette_lines + 1 : i;
      const size_t number = s_.line_of(index, record_line) + 1;
      if (!line.present) {
        const std::string end = s_.has_ctrl_z && s_.text_after_ctrl_z ? "a Ctrl-Z ends the text"
                                                                      : "the file ends";
        add(index, ProblemKind::kIncomplete,
            "incomplete: " + end + " after line " + std::to_string(s_.lines.size()));
        whole = false;
        break;
      }
      if (line.holds_nul) {
        add(index, ProblemKind::kUnreadable,
            "unreadable: line " + std::to_string(number) + " holds a NUL byte");
        whole = false;
        break;
      }
      if (!line.line_end) {
        add(index, ProblemKind::kIncomplete,
            "incomplete: line " + std::to_string(number) + " has no line end");
        whole = false;
        break;
      }
    }
    if (index >= drawn_count()) {
      add(index, ProblemKind::kNeverDrawn, "never drawn: " + count_text(-1));
      return;
    }
    if (!reached(index)) {
      add(index, ProblemKind::kNeverDrawn,
          "never drawn: a draw over " + records_text(s_.records_drawn) + " reaches only " +
              std::to_string(s_.records_reached) + " of them");
      return;
    }
    if (whole && !(drawn_set(index) == held)) {
      add(index, ProblemKind::kReadShifted, "read shifted: " + shift_cause(index));
    }
  }

  void judge_records() {
    for (int32_t index = 0; index < s_.records_in_file; ++index) judge_held(index);
    if (s_.records_in_file == 0) {
      // Drawn, the file yields record 0 all the same, and has none to give.
      add(0, ProblemKind::kNotInFile, "not in the file: the file holds no record, so a draw of it fails");
      return;
    }
    for (int32_t index = s_.records_in_file; index < s_.records_drawn; ++index) {
      if (!reached(index)) continue;
      add(index, ProblemKind::kNotInFile, "not in the file: " + count_text(1));
    }
  }

  std::string_view bytes_;
  Structure s_;
  size_t header_lines_ = 0;
  uint32_t stray_crs_at_end_ = 0;
  size_t after_ctrl_z_ = 0;
  std::vector<int64_t> piece_start_;
  std::vector<bool> reachable_;
  std::array<int64_t, kCauseCount> causes_{};
};

}  // namespace

const LayoutWidths& widths_of(Layout layout) {
  static const LayoutWidths current = measure(Layout::kCurrent);
  static const LayoutWidths headerless = measure(Layout::kHeaderless);
  return layout == Layout::kCurrent ? current : headerless;
}

constexpr const char* kKindNames[] = {"never drawn", "not in the file", "read shifted",
                                      "incomplete", "unreadable"};

const char* kind_name(ProblemKind kind) {
  return word_of<ProblemKind::kUnreadable>(kKindNames, kind);
}

size_t Structure::line_of(int32_t record, int line) const {
  const LayoutWidths& w = widths_of(layout);
  const size_t header_lines = layout == Layout::kCurrent ? 2 : 0;
  return header_lines + static_cast<size_t>(record) * w.record_lines + static_cast<size_t>(line);
}

Structure examine_collection(std::string_view bytes) {
  return Examiner(bytes).run();
}

}  // namespace hosted
