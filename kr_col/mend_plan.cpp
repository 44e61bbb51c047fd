// Mending a collection file line by line, then checking the result with the
// same structural reading.
#include "kr_col/mend_plan.h"

#include <string.h>

#include "colordata/color_file.h"
#include "common/program_state.h"
#include "platform/shift_jis.h"

namespace kr_col {
namespace {

using hosted::kLongestWholeLine;
using hosted::LayoutWidths;
using hosted::Structure;
using hosted::TextLine;

std::string_view header_text() {
  std::string_view header = kCollectionHeaderLine;
  return header.substr(0, header.size() - 1);
}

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
std::string in_form(std::string_view text, bool palette) {
  if (text.size() + 2 > static_cast<size_t>(kLineSize)) {
    // Too long for a line buffer: only blanks past the values could go.
    const size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos || end + 3 > static_cast<size_t>(kLineSize)) return "";
    text = text.substr(0, end + 1);
  }
  char line[kLineSize];
  memcpy(line, text.data(), text.size());
  line[text.size()] = '\n';
  line[text.size() + 1] = '\0';
  char made[kLineSize];
  if (palette) {
    int values[kPaletteValues];
    if (parse_palette_line(line, values) != LineProblem::kNone) return "";
    make_palette_line(made, values);
  } else {
    int values[kAttributeValues];
    if (parse_attribute_line(line, values) != LineProblem::kNone) return "";
    make_attribute_line(made, values);
  }
  return std::string(made, strlen(made) - 1);
}

class Mender {
 public:
  Mender(const Structure& s, bool cut_names, std::string (*shown)(std::string_view))
      : s_(s), w_(hosted::widths_of(s.layout)), cut_names_(cut_names), shown_(shown) {}

  MendPlan run() {
    line_ends();
    const size_t header_lines = s_.layout == Layout::kCurrent ? 2 : 0;
    const size_t held = header_lines + static_cast<size_t>(s_.records_in_file) * w_.record_lines;
    for (size_t i = 0; i < s_.lines.size() && i < held; ++i) mend_line(i, header_lines);
    if (s_.trailing_blank_lines > 0) {
      plan_.changes.push_back(plural(s_.trailing_blank_lines, "blank line", "blank lines") +
                              " after the last record dropped");
    }
    missing_lines(held, header_lines);
    for (const std::string& line : out_) plan_.bytes += line + "\r\n";
    verify();
    return plan_;
  }

 private:
  void line_ends() {
    size_t bare = 0;
    size_t stray = 0;
    for (const TextLine& line : s_.lines) {
      if (line.line_end && line.bare_line_feed) ++bare;
      stray += line.stray_crs;
    }
    if (bare > 0) {
      plan_.changes.push_back(plural(bare, "bare line feed", "bare line feeds") + " made CR LF");
    }
    if (stray > 0) {
      plan_.changes.push_back(plural(stray, "stray carriage return", "stray carriage returns") +
                              " dropped, as text mode drops them");
    }
    if (s_.has_ctrl_z && s_.text_after_ctrl_z) {
      plan_.refusals.push_back("line " + std::to_string(s_.lines.size() + 1) +
                               ": text follows the Ctrl-Z that ends the text, and would be lost");
    } else if (s_.has_ctrl_z) {
      plan_.changes.push_back("the Ctrl-Z at the end dropped");
    }
    const bool cut_short = !s_.lines.empty() && !s_.lines.back().line_end;
    if (cut_short) {
      plan_.changes.push_back("line " + std::to_string(s_.lines.size()) + ": line end added");
    }
  }

  std::string where(size_t index) const { return "line " + std::to_string(index + 1); }

  std::string record_of(size_t index, size_t header_lines) const {
    return "record " + std::to_string((index - header_lines) / w_.record_lines + 1);
  }

  void refuse_long(size_t index) {
    plan_.refusals.push_back(where(index) + " is longer than " +
                             std::to_string(kLongestWholeLine) + " characters");
  }

  void mend_line(size_t i, size_t header_lines) {
    const std::string_view text = s_.line_text(i);
    if (s_.lines[i].holds_nul) {
      plan_.refusals.push_back(where(i) + " holds a NUL byte");
      out_.emplace_back(text);
      return;
    }
    if (i < header_lines) {
      if (i == 0 && text != header_text()) {
        plan_.changes.push_back("line 1: header line written exactly (it had " +
                                s_.header_fault + ")");
        out_.emplace_back(header_text());
        return;
      }
      if (text.size() > kLongestWholeLine) refuse_long(i);
      out_.emplace_back(text);
      return;
    }
    const size_t role = (i - header_lines) % w_.record_lines;
    if (role == 0) {
      out_.push_back(data_name(text, record_of(i, header_lines)));
    } else if (role <= static_cast<size_t>(w_.palette_lines) + 1) {
      const bool palette = role <= static_cast<size_t>(w_.palette_lines);
      const size_t width = palette ? w_.palette_width : w_.attribute_width;
      std::string line(text);
      if (text.size() != width) {
        const std::string formed = in_form(text, palette);
        const std::string name =
            palette ? "palette line " + std::to_string(role) : std::string("attribute line");
        if (!formed.empty()) {
          plan_.changes.push_back(record_of(i, header_lines) + ": " + name +
                                  " written in its form, values kept");
          line = formed;
        } else if (text.size() > kLongestWholeLine) {
          refuse_long(i);
        } else {
          odd_lines_.push_back(record_of(i, header_lines) + ": " + where(i) + ": " + name +
                               " is not in its form");
        }
      }
      out_.push_back(line);
    } else {
      if (text.size() > kLongestWholeLine) refuse_long(i);
      out_.emplace_back(text);
    }
  }

  std::string data_name(std::string_view text, const std::string& record) {
    const size_t width = static_cast<size_t>(w_.data_name_width);
    const std::string shown_width = std::to_string(width) + " characters";
    if (text.size() < width) {
      plan_.changes.push_back(record + ": data name padded from " + std::to_string(text.size()) +
                              " to " + shown_width);
      return std::string(text) + std::string(width - text.size(), ' ');
    }
    if (text.size() == width) return std::string(text);
    const size_t end = text.find_last_not_of(' ');
    const std::string_view trimmed = end == std::string_view::npos ? "" : text.substr(0, end + 1);
    if (trimmed.size() <= width) {
      plan_.changes.push_back(record + ": data name's trailing spaces cut to " + shown_width);
      return std::string(trimmed) + std::string(width - trimmed.size(), ' ');
    }
    if (!cut_names_) {
      long_names_.push_back(record + ": the data name is longer than " + shown_width +
                            " (--cut-names cuts it)");
      return std::string(text);
    }
    std::string cut = cut_to(text, width);
    cut.append(width - cut.size(), ' ');
    plan_.changes.push_back(record + ": data name cut to " + shown_width + ": \"" +
                            shown_(text) + "\" -> \"" + shown_(cut) + "\"");
    return cut;
  }

  void missing_lines(size_t held, size_t header_lines) {
    if (s_.lines.size() >= held) return;
    const size_t missing = held - s_.lines.size();
    const std::string record = record_of(held - 1, header_lines);
    if (missing == 1) {
      // Only the blank separator of the last record: it holds no text.
      plan_.changes.push_back(record + ": separator line added at the end");
      out_.emplace_back();
      return;
    }
    plan_.refusals.push_back(record + ": incomplete: lines " +
                             std::to_string(s_.lines.size() + 1) + " to " + std::to_string(held) +
                             " are missing");
  }

  // The mended bytes read back: what still keeps records from being drawn
  // as they stand is what this mending cannot do.
  void verify() {
    if (!plan_.refusals.empty()) return;
    const Structure after = hosted::examine_collection(plan_.bytes);
    if (after.clean()) return;
    for (const std::string& name : long_names_) plan_.refusals.push_back(name);
    for (const std::string& line : odd_lines_) plan_.refusals.push_back(line);
    for (const hosted::Problem& problem : after.problems) {
      plan_.refusals.push_back("record " + std::to_string(problem.record) + ": still " +
                               problem.text);
    }
  }

  const Structure& s_;
  const LayoutWidths& w_;
  bool cut_names_;
  std::string (*shown_)(std::string_view);
  MendPlan plan_;
  std::vector<std::string> out_;
  std::vector<std::string> long_names_;
  std::vector<std::string> odd_lines_;
};

}  // namespace

MendPlan plan_mend(const Structure& structure, bool cut_names,
                   std::string (*shown_name)(std::string_view)) {
  return Mender(structure, cut_names, shown_name).run();
}

}  // namespace kr_col
