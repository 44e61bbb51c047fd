// The gallery page of kr_view.
#include "view/html_writer.h"

#include <cstdio>

#include "platform/hosted.h"
#include "view/escapes.h"
#include "view/readable.h"

namespace view {
namespace {

// Goes into the markup unescaped, so it must hold no character that HTML treats specially.
constexpr char kSampleText[] = "Kairo";

// Goes into the style element as it stands. The class names here must match those that swatch(),
// sample(), card() and the section headings write. The rule for .card.damaged comes after
// .card.current with equal weight, so a current set with a problem gets the red border.
constexpr char kStyle[] = R"(
body { font-family: "IPAPGothic", "Noto Sans CJK JP", sans-serif; margin: 24px; background: #eceff1; color: #1b1b1b; }
h1 { font-size: 22px; margin: 0 0 4px; }
.reading { max-width: 72em; font-size: 13px; color: #444; margin: 0 0 16px; }
section.file { margin: 0 0 18px; }
section.file h2 { font-size: 16px; margin: 0 0 6px; }
section.file h2 .about { font-weight: normal; font-size: 13px; color: #555; }
.cards { display: flex; flex-wrap: wrap; gap: 10px; }
.card { box-sizing: border-box; width: 340px; background: #fff; border: 1px solid #c5cbd0; border-radius: 6px; padding: 8px 10px; }
.card.current { border: 2px solid #2f6fb0; }
.card.damaged { border: 2px solid #c62828; }
.card h3 { font-size: 14px; margin: 0; white-space: pre; overflow: hidden; text-overflow: ellipsis; }
.where { font-size: 12px; color: #555; margin: 2px 0 6px; }
.palette, .attributes, .samples { display: flex; flex-wrap: wrap; gap: 2px; margin: 0 0 4px; }
.swatch { width: 17px; height: 17px; border: 1px solid #8a8a8a; box-sizing: border-box; }
.cell { width: 17px; height: 17px; font: bold 11px/17px monospace; text-align: center; }
.unread { background: repeating-linear-gradient(45deg, #ddd 0 3px, #fff 3px 6px); color: #000; }
.pair { display: inline-flex; align-items: center; margin-right: 4px; }
.sample { font: 13px/20px monospace; padding: 0 6px; border: 1px solid #d0d0d0; }
.mark { color: #c62828; font-weight: bold; padding-left: 2px; }
.readability { font-size: 12px; color: #444; margin: 2px 0 0; }
.problem { color: #c62828; font-size: 12px; margin: 4px 0 0; }
)";

// `kind` is the CSS class, and `text` is not escaped here: callers pass only digits, "?" or
// nothing. Without a color the box is hatched by the "unread" class and carries no inline style,
// which would otherwise override the hatching.
std::string swatch(const char* kind, const std::optional<Rgb>& color, const std::string& text) {
  if (!color) {
    return std::string("<span class=\"") + kind + " unread\" title=\"unread\">" + text + "</span>";
  }
  const std::string code = hex(*color);
  std::string style = "background:" + code;
  // The text color depends on the background, since one fixed color would vanish on some palettes.
  // An empty swatch needs none.
  if (!text.empty()) style += ";color:" + hex(readable_on(*color));
  return std::string("<span class=\"") + kind + "\" style=\"" + style + "\" title=\"" + code +
         "\">" + text + "</span>";
}

// A pair is drawn only when both of its colors are known. With one missing there is no contrast to
// state, so the sample is hatched and pair.ratio is not looked at.
std::string sample(const SamplePair& pair) {
  if (!pair.foreground || !pair.background) {
    return "<span class=\"pair\"><span class=\"sample unread\" title=\"unread\">" +
           std::string(kSampleText) + "</span></span>";
  }
  // Room enough: a WCAG contrast ratio is at most 21, and "21.00:1" takes 8 bytes with its
  // terminator.
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%.2f:1", pair.ratio);
  const std::string fg = hex(*pair.foreground), bg = hex(*pair.background);
  std::string text = "<span class=\"pair\"><span class=\"sample";
  if (pair.low) text += " low";
  text += "\" style=\"color:" + fg + ";background:" + bg + "\" title=\"" + fg + " on " + bg +
          ", contrast " + ratio + "\">" + kSampleText + "</span>";
  if (pair.low) text += "<span class=\"mark\" title=\"contrast below 3:1\">!</span>";
  return text + "</span>";
}

const char* layout_words(Layout layout) {
  return layout == Layout::kCurrent ? "current layout" : "headerless layout";
}

}  // namespace

// A failed write is not reported here. It stays in the stream's error flag, which
// HtmlPage::install() checks before the page takes its place.
void HtmlWriter::put(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out_);
}

// Leaves the body element open for the sections; end() closes it. The title comes from the command
// line or a directory name, so it is escaped in both places.
void HtmlWriter::begin(const std::string& title) {
  put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>kr_view: " +
      html_text(title) + "</title>\n<style>" + kStyle +
      "</style>\n"
      "</head>\n<body>\n<h1>kr_view: " +
      html_text(title) +
      "</h1>\n"
      "<p class=\"reading\">Colors as kr_view reads the values (Kairo's own reading may "
      "differ): each palette value 0&ndash;15 times 17 gives red, green and blue; color 0 is "
      "black and colors 1&ndash;15 are palette lines 1&ndash;15; each attribute value names "
      "a color, and the attribute values two by two are a foreground and a background. "
      "<span class=\"mark\">!</span> marks a pair whose contrast is below 3:1 (WCAG 2).</p>\n");
}

void HtmlWriter::end() {
  put("</body>\n</html>\n");
}

// Opens and closes its section in one call, as a color file holds a single set. A collection's
// section stays open from begin_collection() to end_collection().
void HtmlWriter::color_file(const FileInfo& file, const ColorSet& set) {
  put("<section class=\"file color-file\">\n<h2>" + html_text(file.name) +
      " <span class=\"about\">" + html_text(file.path) +
      " &middot; current set</span></h2>\n"
      "<div class=\"cards\">\n");
  card(file, set);
  put("</div>\n</section>\n");
}

void HtmlWriter::begin_collection(const FileInfo& file) {
  std::string about = html_text(file.path) + " &middot; " + layout_words(file.layout);
  if (file.kind == FileKind::kPending) about += " &middot; pending";
  // The counts are given only where they disagree: 12 records by lines and 10 by size give "12
  // records in the file, 10 counted by its size".
  if (file.records_drawn != file.records_in_file) {
    about += " &middot; " + std::to_string(file.records_in_file) + " records in the file, " +
             std::to_string(file.records_drawn) + " counted by its size";
  }
  put("<section class=\"file collection\">\n<h2>" + html_text(file.name) +
      " <span class=\"about\">" + about + "</span></h2>\n<div class=\"cards\">\n");
}

void HtmlWriter::record(const FileInfo& file, const ColorSet& set) {
  card(file, set);
}

// Closes the cards and section elements that begin_collection() left open.
void HtmlWriter::end_collection(const FileInfo& file) {
  (void)file;
  put("</div>\n</section>\n");
}

// Builds the whole card as one string and writes it once. Names from the file are turned from
// Shift_JIS into UTF-8 first and escaped second, because html_text() expects UTF-8.
void HtmlWriter::card(const FileInfo& file, const ColorSet& set) {
  const bool current = file.kind == FileKind::kColorFile;
  std::string text = "<article class=\"card";
  if (current) text += " current";
  // Needed before the opening tag is finished, as it decides the "damaged" class; the words
  // themselves come last in the card.
  const std::string problem = problem_text(set);
  if (!problem.empty()) text += " damaged";
  text += "\" data-file=\"" + html_text(file.name) + "\"";
  // Only a record has a number to give; the current set of a color file goes without the
  // attribute.
  if (!current) text += " data-number=\"" + std::to_string(set.number) + "\"";
  text += ">\n<h3 class=\"name\" lang=\"ja\">" +
          (set.has_data_name ? html_text(hosted::utf8_from_shift_jis(set.data_name)) : "") +
          "</h3>\n<p class=\"where\"><span class=\"file\">" + html_text(file.name) + "</span> ";
  if (current) {
    text += "current set";
    if (set.has_source_name) {
      text += ", from <span class=\"source\" lang=\"ja\">" +
              html_text(hosted::utf8_from_shift_jis(set.source_name)) + "</span>";
    }
  } else {
    text += "record <span class=\"number\">" + std::to_string(set.number) + "</span>";
  }
  text += "</p>\n<div class=\"palette\">";
  // Counts color numbers, not indexes: color 0 is black and has no palette line, so the swatches
  // run from 1 up to and including kPaletteLines.
  for (int i = 1; i <= kPaletteLines; ++i)
    text += swatch("swatch", color_number(set.palette, i), "");
  text += "</div>\n<div class=\"attributes\">";
  for (int value : set.attributes) {
    // Keeps color_number() to values that name a color. A negative value, one that was not read,
    // shows as a hatched "?"; one of kAttributeRange or more is hatched too but shows its number,
    // so the reader sees what the file holds.
    const bool names_color = value >= 0 && value < kAttributeRange;
    text += swatch("cell", names_color ? color_number(set.palette, value) : std::nullopt,
                   value < 0 ? "?" : std::to_string(value));
  }
  text += "</div>\n<div class=\"samples\">";
  for (const SamplePair& pair : sample_pairs(set.palette, set.attributes)) text += sample(pair);
  text += "</div>\n<p class=\"readability\">" + readability_words(set) + "</p>\n";
  if (!problem.empty()) text += "<p class=\"problem\">" + html_text(problem) + "</p>\n";
  put(text + "</article>\n");
}

}  // namespace view
