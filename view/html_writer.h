// The gallery page: one self-contained HTML file (inline CSS, no script,
// nothing from the network), a card per color set, written as the sets
// come.
#pragma once

#include <cstdio>
#include <string>

#include "view/model.h"

namespace view {

class HtmlWriter : public Visitor {
 public:
  explicit HtmlWriter(std::FILE* out) : out_(out) {}

  // The page's head and introduction; `title` names what is shown.
  void begin(const std::string& title);
  void end();

  void color_file(const FileInfo& file, const ColorSet& set) override;
  void begin_collection(const FileInfo& file) override;
  void record(const FileInfo& file, const ColorSet& set) override;
  void end_collection(const FileInfo& file) override;

 private:
  void put(const std::string& text);
  void card(const FileInfo& file, const ColorSet& set);

  std::FILE* out_;
};

}  // namespace view
