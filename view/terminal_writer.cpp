// The terminal listing: file name, record number, data name, 15 palette
// swatches, 16 attribute cells and 8 samples of text, then what a draw does
// wrong with the set and what is damaged in it.
#include "view/terminal_writer.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "hosted/safe_text.h"
#include "view/line_fit.h"
#include "view/readable.h"

namespace view {
namespace {

constexpr size_t kNameColumn = 12;  // an 8.3 name
constexpr size_t kNumberColumn = 5;
constexpr size_t kDataNameColumn = 23;  // "G_Color mm/dd hh:mm:ss"
constexpr char kSampleText[] = " Aa ";
constexpr char kLowMark = '!';
constexpr char kUnreadHex[] = "#??????";

// A text wider than the column comes back whole, so a long name pushes the rest of the row right
// instead of being cut.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string right_aligned(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A variable set to an empty text counts as unset, so an empty NO_COLOR leaves colors on.
bool set_in_environment(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0';
}

// A text without escapes that may break before each of its words.
std::string breakable(const std::string& text) {
  std::string marked;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the first space of a run gets a mark, and a space at the very start gets none: "
    // damaged: x" may break after the colon but not within its indent.
    if (text[i] == ' ' && i > 0 && text[i - 1] != ' ') marked += kItemMark;
    marked += text[i];
  }
  return marked;
}

std::string digit(int value) {
  return value < 0 ? std::string("?") : std::to_string(value);
}

}  // namespace

ColorEscapes escapes_for_standard_output() {
  const char* term = getenv("TERM");
  // These tests come first, so a pipe, NO_COLOR or a dumb terminal wins over whatever COLORTERM
  // promises.
  if (isatty(STDOUT_FILENO) == 0 || set_in_environment("NO_COLOR") ||
      (term != nullptr && strcmp(term, "dumb") == 0)) {
    return ColorEscapes::kNone;
  }
  const char* colorterm = getenv("COLORTERM");
  if (colorterm != nullptr &&
      (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0)) {
    return ColorEscapes::kTrueColor;
  }
  // Any other terminal, also one with TERM unset, is taken to show 256 colors.
  return ColorEscapes::kNearest256;
}

TerminalWriter::TerminalWriter(std::FILE* out, ColorEscapes escapes, bool headings,
                               const std::optional<hosted::Codeset>& terminal)
    : out_(out), escapes_(escapes), headings_(headings), terminal_(terminal) {}

void TerminalWriter::begin_source(const std::string& path) {
  if (!headings_) return;
  const std::string heading = "==> " + hosted::message_text(path) + " <==\n";
  std::fwrite(heading.data(), 1, heading.size(), out_);
}

void TerminalWriter::color_file(const FileInfo& file, const ColorSet& set) {
  // The empty number is still padded to its column, so a color file's row lines up with the
  // records' rows.
  line(file, "", set);
}

void TerminalWriter::record(const FileInfo& file, const ColorSet& set) {
  line(file, std::to_string(set.number), set);
}

std::string TerminalWriter::name(const std::string& shift_jis) const {
  // Shift-JIS takes one column per byte, so the padding is counted before
  // any conversion.
  if (!terminal_) return terminal_text(shift_jis);
  return hosted::terminal_text(shift_jis, *terminal_, hosted::Origin::kFile);
}

// With escapes a swatch is two columns of background and leaves that color switched on; the next
// swatch replaces it, and line() resets after the last.
std::string TerminalWriter::swatch(const std::optional<Rgb>& color) const {
  if (escapes_ == ColorEscapes::kNone)
    return color ? hex(*color) + " " : std::string(kUnreadHex) + " ";
  // Resets first, or the question marks would stand on the background of the swatch before.
  if (!color) return reset_escape(escapes_) + "??";
  return color_escape(escapes_, std::nullopt, color) + "  ";
}

// Works like swatch, with the attribute's number written in a foreground that readable_on picks
// for the background.
std::string TerminalWriter::cell(int value, const std::optional<Rgb>& color) const {
  if (escapes_ == ColorEscapes::kNone)
    return color ? hex(*color) + " " : std::string(kUnreadHex) + " ";
  if (!color) return reset_escape(escapes_) + " " + digit(value);
  return color_escape(escapes_, readable_on(*color), color) + " " + digit(value);
}

std::string TerminalWriter::sample(const SamplePair& pair) const {
  const char mark = pair.low ? kLowMark : ' ';
  if (escapes_ == ColorEscapes::kNone) {
    // Without colors the pair is given by its numbers: 7 on 1 marked low reads "7/1! ".
    return digit(pair.foreground_number) + "/" + digit(pair.background_number) + mark + " ";
  }
  // Five columns, as many as the sample text of four and its mark, so later samples stay aligned.
  if (!pair.foreground || !pair.background) return " ?? " + std::string(1, ' ');
  // The reset comes before the mark, which therefore shows in the terminal's own colors and not in
  // the pair it warns about.
  return color_escape(escapes_, pair.foreground, pair.background) + kSampleText +
         reset_escape(escapes_) + mark;
}

// Builds the whole row with break marks in it, then lets fitted_line lay it out for the terminal
// and writes it in one piece.
void TerminalWriter::line(const FileInfo& file, const std::string& number, const ColorSet& set) {
  std::string text = padded(hosted::message_text(file.name), kNameColumn) + " " +
                     right_aligned(number, kNumberColumn) + "  ";
  const std::string data_name = set.has_data_name ? set.data_name : "";
  // Counted on the stored Shift-JIS bytes, since the converted name may take more bytes than
  // columns. A name of 20 bytes gets 3 spaces of padding.
  const size_t columns = data_name.size();
  text += kItemMark + name(data_name);
  if (columns < kDataNameColumn) text.append(kDataNameColumn - columns, ' ');
  text += "  ";
  // Marks where a line too wide for the terminal may break (line_fit.h).
  text += kGroupMark;
  // Palette colors are numbered from 1 here, while the palette array itself starts at 0.
  for (int i = 1; i <= kPaletteLines; ++i) text += kItemMark + swatch(color_number(set.palette, i));
  // The reset goes before the blank, or the last swatch's background would run on into the gap.
  text += reset_escape(escapes_) + " " + kGroupMark;
  for (int value : set.attributes) {
    // An attribute that is unread or out of range must not reach the palette look-up; its cell is
    // drawn without a color.
    const bool names_color = value >= 0 && value < kAttributeRange;
    text += kItemMark + cell(value, names_color ? color_number(set.palette, value) : std::nullopt);
  }
  text += reset_escape(escapes_) + " " + kGroupMark;
  for (const SamplePair& pair : sample_pairs(set.palette, set.attributes)) {
    text += kItemMark + sample(pair);
  }
  // The parentheses make a std::string first, so the mark is joined to a string and not to a bare
  // literal.
  text += kGroupMark + (" " + readability_words(set));
  if (set.has_source_name) text += kGroupMark + (" from " + name(set.source_name));
  // Draw problems come before the damage, the same order as in problem_text.
  for (const std::string& problem : set.draw_problems) text += kGroupMark + breakable("  " + problem);
  if (!set.problem.empty()) text += kGroupMark + breakable("  damaged: " + set.problem);
  // With no terminal codeset given, the row is measured as Shift-JIS.
  const hosted::Codeset::Kind codeset = terminal_ ? terminal_->kind : hosted::Codeset::kShiftJis;
  text = fitted_line(text, columns_, codeset, reset_escape(escapes_));
  // No trailing blanks.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Added after the trimming, which would otherwise stop at the line end and leave the blanks.
  text += "\n";
  std::fwrite(text.data(), 1, text.size(), out_);
}

}  // namespace view
