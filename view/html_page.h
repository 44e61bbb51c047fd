// Where the gallery page goes: standard output ("-"), or FILE, written as
// kr_tints writes its color file: nothing but a regular file or nothing may
// stand at FILE (a link is followed by the link rule), the page goes to a
// temporary file beside it and is put in place whole, so that a failure
// leaves the old page as it was. The page never takes the place of a file
// it shows, of a PATH given, or of a file that kr_tints reads or writes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/hosted.h"
#include "view/model.h"

namespace view {

class HtmlPage {
 public:
  // `path`: FILE, or "-" for standard output.
  explicit HtmlPage(const std::string& path) : path_(path) {}
  ~HtmlPage() { abandon(); }
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  bool to_standard_output() const { return path_ == "-"; }

  // Judges FILE and opens the temporary file; false, with error(), when
  // the page cannot go there.
  bool open();
  // Writes the page of `sources`, noting the files it shows and counting
  // their color sets.
  void write(const std::vector<Source>& sources, const std::string& title,
             std::vector<Failure>* failures);
  // Why the page may not take FILE's place, or "" when it may.
  std::string refusal(const std::vector<Source>& sources) const;
  // Puts the page in place; false, with error(), when it is not.
  bool install();
  // Drops an unfinished page; FILE stays as it was.
  void abandon();

  int sets() const { return sets_; }
  const std::string& error() const { return error_; }

 private:
  bool fail_with(int error);

  std::string path_;          // FILE as given
  std::string name_;          // FILE's name, without its directory
  std::string host_directory_;  // FILE's directory as this host names it
  hosted::WholeFile file_;
  hosted::Replaced replaced_;
  std::FILE* out_ = nullptr;
  bool shows_output_ = false;  // one of the files shown is the one replaced
  int sets_ = 0;
  std::string error_;
};

}  // namespace view
