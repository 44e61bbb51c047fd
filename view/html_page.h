// Where the gallery page goes: a temporary file beside FILE, synced and
// renamed into place once whole, so that a failure leaves the old page as
// it was; never over a file the page shows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "view/model.h"

namespace view {

class HtmlPage {
 public:
  explicit HtmlPage(const std::string& path) : path_(path) {}
  ~HtmlPage() { abandon(); }
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  // Opens the temporary file (or, when FILE is no regular file, such as a
  // pipe or a device, FILE itself); false, with error(), when it cannot.
  bool open();
  // Writes the page of `sources`, noting whether one of the files it shows
  // is FILE itself.
  void write(const std::vector<Source>& sources, const std::string& title,
             std::vector<Failure>* failures);
  bool is_an_input() const { return is_an_input_; }
  // Puts the page in place; false, with error(), when it is not.
  bool install();
  // Drops an unfinished page; FILE stays as it was.
  void abandon();

  const std::string& error() const { return error_; }

 private:
  bool fail_with(int error);

  std::string path_;       // FILE as given
  std::string target_;     // the file that is replaced: FILE, or where its link leads
  std::string temporary_;  // beside target_; empty when FILE is written directly
  std::FILE* out_ = nullptr;
  FileId output_id_;  // FILE as it is before the run; 0, 0 when missing
  bool is_an_input_ = false;
  std::string error_;
};

}  // namespace view
