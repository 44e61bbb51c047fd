// The JSON writer: one collection per line group, one record per line.
#include "view/json_writer.h"

#include "hosted/collection_structure.h"
#include "hosted/safe_text.h"
#include "platform/hosted.h"
#include "view/readable.h"

namespace view {
namespace {

// A negative value stands for one that could not be read: -1 gives null, while 0 is a real value
// and gives 0.
std::string number_or_null(int value) {
  return value < 0 ? std::string("null") : std::to_string(value);
}

// `present` keeps a missing name apart from an empty one: the first gives null, the second an
// empty string.
std::string name_or_null(bool present, const std::string& shift_jis) {
  return present ? hosted::json_string(hosted::utf8_from_shift_jis(shift_jis))
                 : std::string("null");
}

// "palette", "attributes" and "problem", the members every set has.
std::string values_of(const ColorSet& set) {
  std::string text = "\"palette\": [";
  for (size_t i = 0; i < set.palette.size(); ++i) {
    if (i > 0) text += ", ";
    const auto& line = set.palette[i];
    text += "[" + number_or_null(line[0]) + ", " + number_or_null(line[1]) + ", " +
            number_or_null(line[2]) + "]";
  }
  text += "], \"attributes\": [";
  for (size_t i = 0; i < set.attributes.size(); ++i) {
    if (i > 0) text += ", ";
    // Values too large to name a color are written as they are; only unread ones become null.
    text += number_or_null(set.attributes[i]);
  }
  const std::string problem = problem_text(set);
  text += "], \"problem\": ";
  text += problem.empty() ? std::string("null") : hosted::json_string(problem);
  // The readability members come last, with the comma before them written here; the caller adds
  // the closing brace.
  return text + ",\n    " + readability_json(set);
}

}  // namespace

// Write errors stay in the stream's flag, which run() checks on standard output at the end.
void JsonWriter::put(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out_);
}

// Leaves the value open: color_file() fills it, or end_color_files() writes null.
void JsonWriter::begin() {
  put("{\"color_file\": ");
}

void JsonWriter::color_file(const FileInfo& file, const ColorSet& set) {
  // The document has one place for a color file, and a second object there would break the JSON.
  // Later paths are kept for left_out(), which the caller reports.
  if (have_color_file_) {
    left_out_.push_back(file.path);
    return;
  }
  have_color_file_ = true;
  put("{\"path\": " + hosted::json_string(file.path) +
      ", \"data_name\": " + name_or_null(set.has_data_name, set.data_name) + ", \"source_name\": " +
      name_or_null(set.has_source_name, set.source_name) + ",\n  " + values_of(set) + "}");
}

void JsonWriter::end_color_files() {
  if (!have_color_file_) put("null");
  put(",\n \"collections\": [");
}

// Separators go before an element, since a visitor cannot know whether another follows.
// have_record_ starts afresh for each collection; otherwise the first record of the second one
// would follow a stray comma.
void JsonWriter::begin_collection(const FileInfo& file) {
  put(have_collection_ ? ",\n" : "\n");
  have_collection_ = true;
  have_record_ = false;
  put("  {\"file\": " + hosted::json_string(file.name) + ", \"layout\": \"" +
      hosted::layout_name(file.layout) +
      "\", \"pending\": " + (file.kind == FileKind::kPending ? "true" : "false") +
      ", \"records_in_file\": " + std::to_string(file.records_in_file) +
      ", \"records_drawn\": " + std::to_string(file.records_drawn) + ", \"records\": [");
}

void JsonWriter::record(const FileInfo& file, const ColorSet& set) {
  (void)file;
  put(have_record_ ? ",\n" : "\n");
  have_record_ = true;
  put("   {\"number\": " + std::to_string(set.number) + ", \"data_name\": " +
      name_or_null(set.has_data_name, set.data_name) + ",\n    " + values_of(set) + "}");
}

// Closes the records array and the collection's object; without records the array reads [].
void JsonWriter::end_collection(const FileInfo& file) {
  (void)file;
  put(have_record_ ? "\n  ]}" : "]}");
}

// Closes the collections array and the document, so it must come after end_color_files() and the
// last end_collection().
void JsonWriter::end() {
  put(have_collection_ ? "\n ]}\n" : "]}\n");
}

}  // namespace view
