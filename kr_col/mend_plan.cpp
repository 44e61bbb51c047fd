// Mending a collection file line by line, then checking the result with the
// same structural reading.
#include "kr_col/mend_plan.h"

#include <string.h>

#include "colordata/color_file.h"
#include "common/program_state.h"
#include "platform/shift_jis.h"

namespace kr_col {
namespace {

using hosted::header_text;
using hosted::kLongestWholeLine;
using hosted::LayoutWidths;
using hosted::StreamLine;
using hosted::Summary;

// The first `width` characters of a Shift-JIS name, never half a
// double-byte character.
std::string cut_to(std::string_view name, size_t width) {
  size_t at = 0;
  while (at < name.size()) {
    const size_t step = platform::is_shift_jis_lead_byte(static_cast<unsigned char>(name[at])) ? 2 : 1;
    if (at + step > width) break;
    at += step;
  }
  return std::string(name.substr(0, at));
}

std::string plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A palette or attribute line in its written form, when its fields hold
// values in range; "" when they do not.
std::string in_form(const StreamLine& source, bool palette) {
  std::string_view text = source.kept;
  if (source.length + 2 > static_cast<uint64_t>(kLineSize)) {
    // Too long for a line buffer: only blanks past the values could go.
    if (!source.trimmed(false, &text) || text.size() + 3 > static_cast<size_t>(kLineSize)) {
      return "";
    }
  }
  char line[kLineSize];
  memcpy(line, text.data(), text.size());
  line[text.size()] = '\n';
  line[text.size() + 1] = '\0';
  char made[kLineSize];
  if (!written_form(line, palette, made)) return "";
  return std::string(made, strlen(made) - 1);
}

}  // namespace

class MendedSource::Mender {
 public:
  Mender(const Summary& s, const MendOptions& options, Note change, Note refusal, Note doubt)
      : s_(s),
        w_(hosted::widths_of(s.layout)),
        options_(options),
        change_(std::move(change)),
        refusal_(std::move(refusal)),
        doubt_(std::move(doubt)),
        header_lines_(s.layout == Layout::kCurrent ? 2 : 0),
        held_(s.line_of(s.records_in_file, 0)) {}

  void start() {
    index_ = 0;
    finished_ = false;
    line_ends();
  }

  // The mended form of the next line read (its CR LF added), or of the
  // end of the file when `line` is null.
  void take(const StreamLine* line, std::string* out) {
    if (line == nullptr) {
      finish(out);
      return;
    }
    if (index_ < held_) mend_line(*line, out);
    ++index_;
  }

  bool finished() const { return finished_; }
  void stop() { finished_ = true; }

 private:
  void tell(const Note& note, const std::string& text) const {
    if (note) note(text);
  }

  void line_ends() {
    if (s_.bare_line_feeds > 0) {
      tell(change_, plural(s_.bare_line_feeds, "bare line feed", "bare line feeds") + " made CR LF");
    }
    if (s_.stray_crs > 0) {
      tell(change_, plural(s_.stray_crs, "stray carriage return", "stray carriage returns") +
                        " dropped, as text mode drops them");
    }
    if (s_.has_ctrl_z && s_.text_after_ctrl_z) {
      tell(refusal_, "line " + std::to_string(s_.line_count + 1) +
                         ": text follows the Ctrl-Z that ends the text, and would be lost");
    } else if (s_.has_ctrl_z) {
      tell(change_, "the Ctrl-Z at the end dropped");
    }
    if (s_.last_line_cut_short) {
      tell(change_, "line " + std::to_string(s_.line_count) + ": line end added");
    }
  }

  std::string where(size_t index) const { return "line " + std::to_string(index + 1); }

  std::string record_of(size_t index) const {
    return "record " + std::to_string((index - header_lines_) / w_.record_lines + 1);
  }

  void refuse_long(size_t index) {
    tell(refusal_, where(index) + " is longer than " + std::to_string(kLongestWholeLine) +
                       " characters");
  }

  static void put(std::string_view text, std::string* out) {
    out->append(text.data(), text.size());
    out->append("\r\n");
  }

  void mend_line(const StreamLine& line, std::string* out) {
    const size_t i = index_;
    const std::string_view text = line.kept;  // whole wherever it is written
    if (line.holds_nul) {
      tell(refusal_, where(i) + " holds a NUL byte");
      put(text, out);
      return;
    }
    if (i < header_lines_) {
      if (i == 0 && !(line.whole() && text == header_text())) {
        tell(change_, "line 1: header line written exactly (it had " + s_.header_fault + ")");
        put(header_text(), out);
        return;
      }
      if (line.length > kLongestWholeLine) refuse_long(i);
      put(text, out);
      return;
    }
    const size_t role = (i - header_lines_) % w_.record_lines;
    if (role == 0) {
      put(data_name(line, record_of(i)), out);
    } else if (role <= static_cast<size_t>(w_.palette_lines) + 1) {
      const bool palette = role <= static_cast<size_t>(w_.palette_lines);
      const size_t width = palette ? w_.palette_width : w_.attribute_width;
      std::string written(text);
      if (line.length != width) {
        const std::string formed = in_form(line, palette);
        const std::string name =
            palette ? "palette line " + std::to_string(role) : std::string("attribute line");
        if (!formed.empty()) {
          tell(change_, record_of(i) + ": " + name + " written in its form, values kept");
          written = formed;
        } else if (line.length > kLongestWholeLine) {
          refuse_long(i);
        } else {
          tell(doubt_, record_of(i) + ": " + where(i) + ": " + name + " is not in its form");
        }
      }
      put(written, out);
    } else {
      if (line.length > kLongestWholeLine) refuse_long(i);
      put(text, out);
    }
  }

  std::string data_name(const StreamLine& line, const std::string& record) {
    const std::string_view text = line.kept;
    const size_t width = static_cast<size_t>(w_.data_name_width);
    const std::string shown_width = std::to_string(width) + " characters";
    if (line.length < width) {
      tell(change_, record + ": data name padded from " + std::to_string(line.length) + " to " +
                        shown_width);
      return std::string(text) + std::string(width - text.size(), ' ');
    }
    if (line.length == width) return std::string(text);
    std::string_view trimmed;
    if (line.trimmed(false, &trimmed) && trimmed.size() <= width) {
      tell(change_, record + ": data name's trailing spaces cut to " + shown_width);
      return std::string(trimmed) + std::string(width - trimmed.size(), ' ');
    }
    if (!options_.cut_names) {
      const std::string cut_it = record + ": the data name is longer than " + shown_width +
                                 " (--cut-names cuts it)";
      // A line no line read takes whole shifts what is drawn after it.
      if (line.length > kLongestWholeLine) {
        tell(refusal_, cut_it);
      } else {
        tell(doubt_, cut_it);
      }
      return std::string(text);
    }
    std::string cut = cut_to(text, width);
    cut.append(width - cut.size(), ' ');
    const std::string shown_text =
        options_.shown_name(text.substr(0, std::min(text.size(), kLongestWholeLine))) +
        (line.length > kLongestWholeLine ? "..." : "");
    tell(change_, record + ": data name cut to " + shown_width + ": \"" + shown_text +
                      "\" -> \"" + options_.shown_name(cut) + "\"");
    return cut;
  }

  void finish(std::string* out) {
    finished_ = true;
    if (s_.trailing_blank_lines > 0) {
      tell(change_, plural(s_.trailing_blank_lines, "blank line", "blank lines") +
                        " after the last record dropped");
    }
    if (s_.line_count >= held_) return;
    const size_t missing = held_ - s_.line_count;
    const std::string record = record_of(held_ - 1);
    if (missing == 1) {
      // Only the blank separator of the last record: it holds no text.
      tell(change_, record + ": separator line added at the end");
      put("", out);
      return;
    }
    tell(refusal_, record + ": incomplete: lines " + std::to_string(s_.line_count + 1) + " to " +
                       std::to_string(held_) + " are missing");
  }

  const Summary s_;
  const LayoutWidths& w_;
  const MendOptions options_;
  const Note change_;
  const Note refusal_;
  const Note doubt_;
  const size_t header_lines_;
  const size_t held_;  // the lines of the records held; any after them go
  size_t index_ = 0;
  bool finished_ = true;  // until started
};

MendedSource::MendedSource(std::unique_ptr<hosted::ByteSource> input, const Summary& summary,
                           const MendOptions& options, Note change, Note refusal, Note doubt)
    : input_(std::move(input)),
      mender_(new Mender(summary, options, std::move(change), std::move(refusal),
                         std::move(doubt))),
      lines_(new hosted::LineStream(input_.get())) {}

MendedSource::~MendedSource() = default;

bool MendedSource::restart() {
  out_.clear();
  at_ = 0;
  // Nothing is told of a file that cannot be read.
  if (!lines_->restart()) {
    mender_->stop();
    return false;
  }
  mender_->start();
  return true;
}

size_t MendedSource::read(char* bytes, size_t count) {
  while (at_ == out_.size() && !mender_->finished()) {
    out_.clear();
    at_ = 0;
    hosted::StreamLine line;
    const bool more = lines_->next(&line);
    mender_->take(more ? &line : nullptr, &out_);
  }
  const size_t length = std::min(count, out_.size() - at_);
  memcpy(bytes, out_.data() + at_, length);
  at_ += length;
  return length;
}

bool MendedSource::failed() const {
  return lines_->failed();
}

size_t mend_refusals(const hosted::SourceMaker& input, const Summary& summary,
                     const MendOptions& options, bool pending, const Note& refusal,
                     int32_t* records, bool* readable) {
  *readable = true;
  *records = 0;
  size_t count = 0;
  const Note counted = [&](const std::string& text) {
    ++count;
    refusal(text);
  };
  const auto drain = [readable](hosted::ByteSource* source) {
    std::vector<char> bytes(1 << 14);
    if (!source->restart()) *readable = false;
    while (source->read(bytes.data(), bytes.size()) > 0) {
    }
    if (source->failed()) *readable = false;
  };
  {
    MendedSource mended(input(), summary, options, {}, counted);
    drain(&mended);
  }
  if (count > 0 || !*readable) return count;
  // The mended bytes read back: what still keeps records from being drawn
  // as they stand is what this mending cannot do.
  hosted::Examination after(
      [&] { return std::unique_ptr<hosted::ByteSource>(new MendedSource(input(), summary, options)); },
      pending);
  size_t problems = 0;
  if (!after.summarize() || !after.judge([&](const hosted::Problem&) { ++problems; })) {
    *readable = false;
    return count;
  }
  *records = after.summary().records_in_file;
  if (problems == 0) return 0;
  {
    MendedSource mended(input(), summary, options, {}, {}, counted);
    drain(&mended);
  }
  after.judge([&](const hosted::Problem& problem) {
    counted("record " + std::to_string(problem.record) + ": still " + problem.text);
  });
  return count;
}

MendPlan plan_mend(std::string_view bytes, const MendOptions& options) {
  MendPlan plan;
  const hosted::SourceMaker input = [bytes] {
    return std::unique_ptr<hosted::ByteSource>(new hosted::StringSource(bytes));
  };
  hosted::Examination before(input, false);
  before.summarize();
  int32_t records = 0;
  bool readable = true;
  mend_refusals(input, before.summary(), options, false,
                [&](const std::string& text) { plan.refusals.push_back(text); }, &records,
                &readable);
  if (!plan.refusals.empty()) return plan;
  MendedSource mended(input(), before.summary(), options,
                      [&](const std::string& text) { plan.changes.push_back(text); });
  mended.restart();
  char chunk[4096];
  for (size_t got; (got = mended.read(chunk, sizeof chunk)) > 0;) plan.bytes.append(chunk, got);
  return plan;
}

}  // namespace kr_col
