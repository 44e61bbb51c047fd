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

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string records_text(int64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

// One line of a color set as a reader holds it, or the fixed 15th palette
// line that headerless records lack. `known`: `text` is all of it.
struct SetLine {
  bool fixed = false;
  bool present = false;
  std::string text;
  uint64_t length = 0;
  bool known = false;
  bool line_end = false;
  bool holds_nul = false;

  bool whole() const { return fixed || (present && line_end && !holds_nul); }
  bool operator==(const SetLine& other) const {
    if (fixed || other.fixed) return fixed == other.fixed;
    if (present != other.present) return false;
    if (!present) return true;
    return line_end == other.line_end && length == other.length && known && other.known &&
           text == other.text;
  }
};

// The 17 lines a draw copies: data name, 15 palette lines, attribute line.
using ColorSetLines = std::array<SetLine, kPaletteLines + 2>;

SetLine held_line(const StreamLine& line) {
  SetLine held;
  held.present = true;
  held.text = line.kept;
  held.length = line.length;
  held.known = line.whole();
  held.line_end = line.line_end;
  held.holds_nul = line.holds_nul;
  return held;
}

uint64_t pieces_of(const StreamLine& line) {
  return line.line_end ? line.length / kPieceLength + 1
                       : (line.length + kPieceLength - 1) / kPieceLength;
}

// The line reads of a source, taken forward one by one.
class PieceCursor {
 public:
  explicit PieceCursor(ByteSource* source) : lines_(source) {}
  bool restart() { return lines_.restart(); }
  bool failed() const { return lines_.failed(); }

  // What line read number `piece` (from 0, never less than the last asked)
  // returns.
  SetLine at(uint64_t piece) {
    while (!ended_ && (!has_line_ || piece >= start_ + pieces_)) {
      if (has_line_) start_ += pieces_;
      has_line_ = lines_.next(&line_);
      if (!has_line_) {
        ended_ = true;
        break;
      }
      pieces_ = pieces_of(line_);
    }
    SetLine read;
    if (ended_) return read;
    const uint64_t index = piece - start_;
    read.present = true;
    if (index + 1 == pieces_) {
      read.text = line_.last_piece;
      read.length = read.text.size();
      read.known = true;
      read.line_end = line_.line_end && read.length < kPieceLength;
    } else {
      read.length = kPieceLength;
      const uint64_t from = index * kPieceLength;
      read.known = from + kPieceLength <= line_.kept.size();
      if (read.known) read.text = line_.kept.substr(from, kPieceLength);
    }
    read.holds_nul = read.known ? read.text.find('\0') != std::string::npos : line_.holds_nul;
    return read;
  }

 private:
  LineStream lines_;
  StreamLine line_;
  bool has_line_ = false;
  bool ended_ = false;
  uint64_t start_ = 0;   // the first piece of line_
  uint64_t pieces_ = 0;  // how many line_ takes
};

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

// A pending file takes a record only at these sizes.
bool whole_records(int64_t size) {
  return size >= kHeaderBytes && (size - kHeaderBytes) % kRecordBytes == 0;
}

}  // namespace

class Examination::Examiner {
 public:
  Examiner(SourceMaker make, bool pending) : make_(std::move(make)), pending_(pending) {}

  bool summarize() {
    const std::unique_ptr<ByteSource> source = make_();
    LineStream lines(source.get());
    if (!lines.restart() || !read_lines(&lines)) return false;
    s_.records_drawn = record_count(static_cast<int32_t>(s_.size), s_.layout_read);
    find_reachable();
    lines.restart();
    return weigh_causes(&lines);
  }

  const Summary& summary() const { return s_; }

  bool judge(const std::function<void(const Problem&)>& each) {
    each_ = &each;
    const std::unique_ptr<ByteSource> held_source = make_();
    const std::unique_ptr<ByteSource> drawn_source = make_();
    LineStream held(held_source.get());
    PieceCursor drawn(drawn_source.get());
    if (!held.restart() || !drawn.restart()) return false;
    judge_records(&held, &drawn);
    if (pending_ && !whole_records(s_.size)) {
      add(s_.records_in_file, ProblemKind::kNotFiled,
          "cannot be filed: filing appends only to a pending file of 28 + 227 * n bytes, and "
          "this one has " + std::to_string(s_.size));
    }
    return !held.failed() && !drawn.failed();
  }

 private:
  // The first pass: the lines, counted; line 1; what follows the last.
  bool read_lines(LineStream* lines) {
    StreamLine line;
    size_t trailing_blanks = 0;
    while (lines->next(&line)) {
      if (s_.line_count == 0) tell_layouts(line);
      if (line.line_end && line.bare_line_feed) ++s_.bare_line_feeds;
      s_.stray_crs += line.stray_crs;
      s_.last_line_cut_short = !line.line_end;
      if (line.length > kLongestWholeLine && first_long_line_ == kNone) {
        first_long_line_ = s_.line_count;
      }
      trailing_blanks = line.length == 0 ? trailing_blanks + 1 : 0;
      ++s_.line_count;
    }
    if (lines->failed()) return false;
    s_.size = static_cast<int64_t>(lines->size);
    s_.has_ctrl_z = lines->has_ctrl_z;
    s_.text_after_ctrl_z = lines->text_after_ctrl_z;
    stray_crs_at_end_ = lines->stray_crs_at_end;
    after_ctrl_z_ = lines->after_ctrl_z;
    // Whole records, and the rest: a record of its own unless all blank.
    const LayoutWidths& w = widths_of(s_.layout);
    header_lines_ = s_.layout == Layout::kCurrent ? 2 : 0;
    const size_t body = s_.line_count > header_lines_ ? s_.line_count - header_lines_ : 0;
    const size_t full = body / w.record_lines;
    const size_t rest = body % w.record_lines;
    const bool blank_rest = trailing_blanks >= rest;
    if (rest > 0 && blank_rest) s_.trailing_blank_lines = rest;
    s_.records_in_file = static_cast<int32_t>(full + (rest > 0 && !blank_rest ? 1 : 0));
    return s_.size <= INT32_MAX;
  }

  // Line 1 as the first line read takes it.
  void tell_layouts(const StreamLine& first) {
    std::string piece = first.kept.substr(0, std::min(first.kept.size(), kPieceLength));
    if (first.line_end && first.length < kPieceLength) piece.push_back('\n');
    s_.layout_read = layout_of(piece.c_str());
    s_.layout = s_.layout_read;
    if (s_.layout_read == Layout::kCurrent) return;
    // A header line that only misses by blanks, letter case or its line end
    // still says the file was meant in the current layout.
    std::string_view trimmed;
    if (!first.trimmed(true, &trimmed) || !equal_ignoring_case(trimmed, header_text())) return;
    s_.layout = Layout::kCurrent;
    std::vector<std::string> faults;
    if (trimmed.size() < first.length) {
      faults.push_back(first.length - trimmed.size() == 1 ? "a trailing space" : "trailing blanks");
    }
    if (trimmed != header_text()) faults.push_back("other letter case");
    if (!first.line_end) faults.push_back("no line end");
    if (first.holds_nul) faults.push_back("a NUL byte");
    for (size_t i = 0; i < faults.size(); ++i) {
      s_.header_fault += (i == 0 ? "" : " and ") + faults[i];
    }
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

  // The second pass: the bytes each line takes beyond (or short of) what
  // its place in the layout counts with.
  bool weigh_causes(LineStream* lines) {
    const LayoutWidths& w = widths_of(s_.layout);
    const size_t held = s_.line_of(s_.records_in_file, 0);
    StreamLine line;
    for (size_t i = 0; lines->next(&line); ++i) {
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
        if (i >= held) {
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
    for (size_t i = s_.line_count; i < held; ++i) {
      const size_t role = (i - header_lines_) % w.record_lines;
      int64_t bytes = 2;
      if (role == 0) bytes += w.data_name_width;
      else if (role <= static_cast<size_t>(w.palette_lines)) bytes += w.palette_width;
      else if (role == static_cast<size_t>(w.palette_lines) + 1) bytes += w.attribute_width;
      causes_[kMissingLines] -= bytes;
    }
    causes_[kAfterCtrlZ] += static_cast<int64_t>(after_ctrl_z_);
    return !lines->failed() && static_cast<int64_t>(lines->size) == s_.size;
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

  // The lines a draw of record `index` copies, read by position.
  ColorSetLines drawn_set(int32_t index, PieceCursor* drawn) const {
    const LayoutWidths& w = widths_of(s_.layout_read);
    const uint64_t first = s_.layout_read == Layout::kCurrent
                               ? static_cast<uint64_t>(w.record_lines) * index + 2
                               : static_cast<uint64_t>(w.record_lines) * index;
    ColorSetLines set;
    set[0] = drawn->at(first);
    for (int i = 0; i < w.palette_lines; ++i) set[1 + i] = drawn->at(first + 1 + i);
    if (w.palette_lines < kPaletteLines) set[kPaletteLines].fixed = true;
    set[kPaletteLines + 1] = drawn->at(first + 1 + w.palette_lines);
    return set;
  }

  // The record's own lines: the next ones of `held`.
  ColorSetLines held_set(LineStream* held) const {
    const LayoutWidths& w = widths_of(s_.layout);
    ColorSetLines set;
    if (w.palette_lines < kPaletteLines) set[kPaletteLines].fixed = true;
    StreamLine line;
    for (int role = 0; role < w.record_lines; ++role) {
      if (!held->next(&line)) break;
      if (role <= w.palette_lines) set[role] = held_line(line);
      if (role == w.palette_lines + 1) set[kPaletteLines + 1] = held_line(line);
    }
    return set;
  }

  void add(int32_t index, ProblemKind kind, const std::string& text) {
    (*each_)(Problem{index + 1, kind, text});
  }

  std::string shift_cause(int32_t index) const {
    if (s_.layout != s_.layout_read) {
      return "line 1 is not exactly the header line (" + s_.header_fault +
             "), so the file is read without one";
    }
    const LayoutWidths& w = widths_of(s_.layout);
    if (first_long_line_ <= s_.line_of(index, w.palette_lines + 1) &&
        first_long_line_ < s_.line_count) {
      return "line " + std::to_string(first_long_line_ + 1) + " is longer than " +
             std::to_string(kLongestWholeLine) + " characters";
    }
    return "its lines are not where the layout puts them";
  }

  void judge_held(int32_t index, LineStream* held_lines, PieceCursor* drawn) {
    const LayoutWidths& w = widths_of(s_.layout);
    const ColorSetLines held = held_set(held_lines);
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
            "incomplete: " + end + " after line " + std::to_string(s_.line_count));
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
    if (whole && !(drawn_set(index, drawn) == held)) {
      add(index, ProblemKind::kReadShifted, "read shifted: " + shift_cause(index));
    }
  }

  void judge_records(LineStream* held, PieceCursor* drawn) {
    StreamLine skipped;
    for (size_t i = 0; i < header_lines_; ++i) held->next(&skipped);
    for (int32_t index = 0; index < s_.records_in_file; ++index) judge_held(index, held, drawn);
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

  static constexpr size_t kNone = static_cast<size_t>(-1);

  SourceMaker make_;
  bool pending_;
  Summary s_;
  const std::function<void(const Problem&)>* each_ = nullptr;
  size_t header_lines_ = 0;
  size_t first_long_line_ = kNone;
  uint32_t stray_crs_at_end_ = 0;
  uint64_t after_ctrl_z_ = 0;
  std::vector<bool> reachable_;
  std::array<int64_t, kCauseCount> causes_{};
};

namespace {

// The lines of the text for kr_view's reading of each record in place.
void split_lines(std::string_view bytes, Structure* s) {
  TextLine line{0, 0, false, false, 0, false};
  size_t begin = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte == kCtrlZ) break;
    if (byte == '\r') {
      ++line.stray_crs;  // taken back below when a line feed follows
      continue;
    }
    if (byte == '\n') {
      line.line_end = true;
      line.bare_line_feed = at == begin || bytes[at - 1] != '\r';
      if (!line.bare_line_feed) --line.stray_crs;
      line.length = s->text.size() - line.start;
      s->lines.push_back(line);
      line = TextLine{s->text.size(), 0, false, false, 0, false};
      begin = at + 1;
      continue;
    }
    if (byte == '\0') line.holds_nul = true;
    s->text.push_back(byte);
  }
  line.length = s->text.size() - line.start;
  if (line.length > 0) s->lines.push_back(line);
}

}  // namespace

const LayoutWidths& widths_of(Layout layout) {
  static const LayoutWidths current = measure(Layout::kCurrent);
  static const LayoutWidths headerless = measure(Layout::kHeaderless);
  return layout == Layout::kCurrent ? current : headerless;
}

constexpr const char* kKindNames[] = {"never drawn", "not in the file", "read shifted",
                                      "incomplete", "unreadable", "cannot be filed"};

const char* kind_name(ProblemKind kind) {
  return word_of<ProblemKind::kNotFiled>(kKindNames, kind);
}

constexpr const char* kLayoutNames[] = {"current", "headerless"};

const char* layout_name(Layout layout) {
  return word_of<Layout::kHeaderless>(kLayoutNames, layout);
}

std::string_view header_text() {
  std::string_view header = kCollectionHeaderLine;
  return header.substr(0, header.size() - 1);
}

size_t Summary::line_of(int32_t record, int line) const {
  const LayoutWidths& w = widths_of(layout);
  const size_t header_lines = layout == Layout::kCurrent ? 2 : 0;
  return header_lines + static_cast<size_t>(record) * w.record_lines + static_cast<size_t>(line);
}

bool StreamLine::trimmed(bool blanks, std::string_view* text) const {
  if (!whole() && !(blanks ? blanks_after : spaces_after)) return false;
  std::string_view kept_text = kept;
  while (!kept_text.empty() && (kept_text.back() == ' ' || (blanks && kept_text.back() == '\t'))) {
    kept_text.remove_suffix(1);
  }
  *text = kept_text;
  return true;
}

bool StringSource::restart() {
  at_ = 0;
  return true;
}

size_t StringSource::read(char* bytes, size_t count) {
  const size_t length = std::min(count, bytes_.size() - at_);
  memcpy(bytes, bytes_.data() + at_, length);
  at_ += length;
  return length;
}

bool LineStream::restart() {
  at_ = end_ = 0;
  done_ = false;
  size = 0;
  has_ctrl_z = text_after_ctrl_z = false;
  after_ctrl_z = 0;
  stray_crs_at_end = 0;
  return source_->restart();
}

bool LineStream::fill() {
  if (at_ < end_) return true;
  end_ = source_->read(buffer_.get(), kBufferSize);
  at_ = 0;
  size += end_;
  return end_ > 0;
}

int LineStream::get() {
  return fill() ? static_cast<unsigned char>(buffer_[at_++]) : -1;
}

// Characters of a line up to the next byte that text mode treats apart,
// taken in one step.
void LineStream::take_text(StreamLine* line, std::string* tail) {
  const char* const start = buffer_.get() + at_;
  const char* end = start;
  const char* const limit = buffer_.get() + end_;
  while (end < limit && *end != '\r' && *end != '\n' && *end != kCtrlZ) ++end;
  const size_t count = static_cast<size_t>(end - start);
  at_ += count;
  if (memchr(start, '\0', count) != nullptr) line->holds_nul = true;
  const size_t kept = std::min(count, kKeptCharacters - line->kept.size());
  line->kept.append(start, kept);
  for (const char* c = start + kept; c < end && (line->spaces_after || line->blanks_after); ++c) {
    if (*c != ' ') line->spaces_after = false;
    if (*c != ' ' && *c != '\t') line->blanks_after = false;
  }
  line->length += count;
  // The last kPieceLength characters, of which the last line read takes
  // its share.
  if (count >= kPieceLength) {
    tail->assign(end - kPieceLength, kPieceLength);
  } else {
    tail->append(start, count);
    if (tail->size() > kPieceLength) tail->erase(0, tail->size() - kPieceLength);
  }
}

bool LineStream::next(StreamLine* line) {
  if (done_) return false;
  *line = StreamLine{};
  std::string tail;
  bool after_cr = false;
  for (;;) {
    const bool more = fill();
    if (more && buffer_[at_] != '\r' && buffer_[at_] != '\n' && buffer_[at_] != kCtrlZ) {
      take_text(line, &tail);
      after_cr = false;
      continue;
    }
    const int byte = more ? static_cast<unsigned char>(buffer_[at_++]) : -1;
    if (byte == kCtrlZ) {
      has_ctrl_z = true;
      uint64_t rest = 1;
      for (int after = get(); after >= 0; after = get(), ++rest) {
        if (after != kCtrlZ && after != ' ' && after != '\t' && after != '\r' && after != '\n') {
          text_after_ctrl_z = true;
        }
      }
      after_ctrl_z = rest;
    }
    // A last line read takes what is left after whole pieces: all of a
    // last piece cut short by the end of the file.
    const uint64_t share = line->length % kPieceLength;
    if (byte < 0 || byte == kCtrlZ) {
      done_ = true;
      if (line->length == 0) {
        stray_crs_at_end = line->stray_crs;
        return false;
      }
      line->last_piece = tail.substr(tail.size() - (share == 0 ? kPieceLength : share));
      return true;
    }
    if (byte == '\r') {
      ++line->stray_crs;  // taken back below when a line feed follows
      after_cr = true;
      continue;
    }
    if (byte == '\n') {
      line->line_end = true;
      line->bare_line_feed = !after_cr;
      if (after_cr) --line->stray_crs;
      line->last_piece = tail.substr(tail.size() - share);
      return true;
    }
  }
}

Examination::Examination(SourceMaker make, bool pending)
    : examiner_(new Examiner(std::move(make), pending)) {}

Examination::~Examination() = default;

bool Examination::summarize() {
  return examiner_->summarize();
}

const Summary& Examination::summary() const {
  return examiner_->summary();
}

bool Examination::judge(const std::function<void(const Problem&)>& each) {
  return examiner_->judge(each);
}

Structure examine_collection(std::string_view bytes) {
  Structure s;
  Examination examination([bytes] { return std::unique_ptr<ByteSource>(new StringSource(bytes)); },
                          false);
  examination.summarize();
  static_cast<Summary&>(s) = examination.summary();
  examination.judge([&s](const Problem& problem) { s.problems.push_back(problem); });
  split_lines(bytes, &s);
  return s;
}

}  // namespace hosted
