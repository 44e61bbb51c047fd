// The terminal listing: one line per color set.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/hosted.h"
#include "view/escapes.h"
#include "view/model.h"

namespace view {

// What standard output takes: no escapes when it is not a terminal, NO_COLOR
// is set (not empty) or TERM is "dumb", 24-bit ones when COLORTERM says the terminal
// has them, else the nearest of 256.
ColorEscapes escapes_for_standard_output();

class TerminalWriter : public Visitor {
 public:
  // `headings`: a line naming each PATH before its sets. `terminal`: the
  // codeset of the terminal the names are shown on; none when the listing
  // is not shown, and its names stay Shift-JIS.
  TerminalWriter(std::FILE* out, ColorEscapes escapes, bool headings,
                 const std::optional<hosted::Codeset>& terminal);

  void begin_source(const std::string& path) override;
  void color_file(const FileInfo& file, const ColorSet& set) override;
  void begin_collection(const FileInfo&) override {}
  void record(const FileInfo& file, const ColorSet& set) override;
  void end_collection(const FileInfo&) override {}

  // Lines wider than `columns` are broken to fit (0: never).
  void fit_to(size_t columns) { columns_ = columns; }

 private:
  void line(const FileInfo& file, const std::string& number, const ColorSet& set);
  std::string name(const std::string& shift_jis) const;
  std::string swatch(const std::optional<Rgb>& color) const;
  std::string cell(int value, const std::optional<Rgb>& color) const;
  std::string sample(const SamplePair& pair) const;

  std::FILE* out_;
  ColorEscapes escapes_;
  bool headings_;
  std::optional<hosted::Codeset> terminal_;
  size_t columns_ = 0;
};

}  // namespace view
