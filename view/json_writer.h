// The JSON document for scripts, written record by record:
//   {"color_file": {"path", "data_name", "source_name", "palette",
//                   "attributes", "problem", "pairs", "worst_contrast",
//                   "readable_pairs"} or null,
//    "collections": [{"file", "layout", "pending", "records_in_file",
//                     "records_drawn",
//                     "records": [{"number", "data_name", "palette",
//                                  "attributes", "problem", "pairs",
//                                  "worst_contrast", "readable_pairs"}]}]}
// Values are the file's own numbers; null where a value could not be read.
// "records_in_file" counts a collection's records by its lines,
// "records_drawn" by its size as random-select mode does; "records" lists
// the larger number of them, and a record's "problem" says first what a
// draw does wrong with it (never drawn, read shifted), then what is
// damaged in it. "pairs" gives each foreground/background pair's attribute
// values and its WCAG 2 contrast ratio, "worst_contrast" the lowest of
// them, "readable_pairs" how many reach the ratio counted at (3, or that of
// --readable); null where a color is unknown.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "view/model.h"

namespace view {

// Walk the color files first, between begin() and end_color_files(), then
// the collection files, then call end().
class JsonWriter : public Visitor {
 public:
  explicit JsonWriter(std::FILE* out) : out_(out) {}

  void begin();
  void end_color_files();
  void end();

  void color_file(const FileInfo& file, const ColorSet& set) override;
  void begin_collection(const FileInfo& file) override;
  void record(const FileInfo& file, const ColorSet& set) override;
  void end_collection(const FileInfo& file) override;

  // The color files after the first, which the document has no room for.
  const std::vector<std::string>& left_out() const { return left_out_; }

 private:
  void put(const std::string& text);

  std::FILE* out_;
  bool have_color_file_ = false;
  bool have_collection_ = false;
  bool have_record_ = false;
  std::vector<std::string> left_out_;
};

}  // namespace view
