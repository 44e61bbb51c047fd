// The gallery page put in place whole.
#include "view/html_page.h"

#include <string.h>
#include <unistd.h>

#include <cerrno>

#include "colordata/file_names.h"
#include "common/text.h"
#include "hosted/safe_text.h"
#include "hosted/source_path.h"
#include "view/html_writer.h"
#include "view/readable.h"

namespace view {
namespace {

// A name that kr_tints reads or writes in a color directory (a collection
// file by its extension, as kr_view takes one), or Kairo's data file, which
// it reads: a page must never become one of them.
bool is_program_file_name(const std::string& name) {
  return hosted::has_collection_extension(name) ||
         equal_ignoring_ascii_case(name.c_str(), kColorFileName) ||
         equal_ignoring_ascii_case(name.c_str(), kDataFileName) ||
         hosted::matches_dos_wildcard(kPendingPattern, name.c_str()) ||
         hosted::is_work_file_name(name);
}

// Hands each set on to the page, counts the sets, and notes a file that is
// the one the page replaces.
class InputCheck : public Visitor {
 public:
  InputCheck(Visitor* page, const FileId& output) : page_(page), output_(output) {}

  bool found() const { return found_; }
  int sets() const { return sets_; }

  void begin_source(const std::string& path) override {
    note(file_id(hosted::find_host_path(path).path));
    page_->begin_source(path);
  }
  void color_file(const FileInfo& file, const ColorSet& set) override {
    note(file.id);
    ++sets_;
    page_->color_file(file, set);
  }
  void begin_collection(const FileInfo& file) override {
    note(file.id);
    page_->begin_collection(file);
  }
  void record(const FileInfo& file, const ColorSet& set) override {
    ++sets_;
    page_->record(file, set);
  }
  void end_collection(const FileInfo& file) override { page_->end_collection(file); }

 private:
  void note(const FileId& id) {
    // Inode 0 means there was no output file before the run, so nothing can match it.
    if (output_.inode != 0 && id == output_) found_ = true;
  }

  Visitor* page_;
  FileId output_;
  bool found_ = false;
  int sets_ = 0;
};

constexpr char kNotWritten[] = "; the page is not written";

}  // namespace

bool HtmlPage::fail_with(int error) {
  error_ = strerror(error);
  return false;
}

bool HtmlPage::open() {
  if (to_standard_output()) {
    out_ = stdout;
    return true;
  }
  name_ = hosted::name_part(path_);
  host_directory_ = hosted::directory_part(path_);
  if (name_.empty()) return fail_with(EISDIR);
  if (name_.find('\\') != std::string::npos) {
    // No DOS path names it for the platform's file services.
    error_ = std::string("its name holds a backslash") + kNotWritten;
    return false;
  }
  replaced_ = file_.judge(host_directory_, name_);
  switch (replaced_.standing) {
    case hosted::Standing::kNothing:
    case hosted::Standing::kFile:
    case hosted::Standing::kLinked:
      break;
    case hosted::Standing::kReadOnly:
      error_ = std::string("is read-only") + kNotWritten;
      return false;
    case hosted::Standing::kNotAFile:
      error_ = std::string("is not a regular file, nor a link kr_view may follow to one") +
               kNotWritten;
      return false;
    case hosted::Standing::kUnknown:
      return fail_with(replaced_.error);
  }
  const int fd = file_.create();
  if (fd < 0) return fail_with(errno);
  // The stream writes on a copy of the descriptor, which install() hands
  // on to the platform once the stream is closed.
  const int copy = dup(fd);
  if (copy < 0 || (out_ = fdopen(copy, "wb")) == nullptr) {
    const int error = errno;
    if (copy >= 0) close(copy);
    file_.abandon();
    return fail_with(error);
  }
  return true;
}

void HtmlPage::write(const std::vector<Source>& sources, const std::string& title,
                     std::vector<Failure>* failures) {
  HtmlWriter page(out_);
  InputCheck checked(&page, FileId{replaced_.device, replaced_.inode});
  page.begin(title);
  view::walk(sources, Part::kAll, &checked, failures, record_shown);
  page.end();
  shows_output_ = checked.found();
  sets_ = checked.sets();
}

std::string HtmlPage::refusal(const std::vector<Source>& sources) const {
  if (to_standard_output()) return "";
  if (shows_output_) return std::string("is one of the files shown") + kNotWritten;
  // A PATH given, in any letter case, whether it could be read or not.
  const FileId directory = file_id(host_directory_);
  for (const Source& source : sources) {
    if (source.directory_only) continue;
    const std::string given = hosted::find_host_path(source.path).path;
    if (equal_ignoring_ascii_case(hosted::name_part(given).c_str(), name_.c_str()) &&
        directory.inode != 0 && file_id(hosted::directory_part(given)) == directory) {
      return std::string("is one of the PATHs given") + kNotWritten;
    }
  }
  if (is_program_file_name(name_)) {
    return std::string("is named as a file that kr_tints reads or writes") + kNotWritten;
  }
  if (replaced_.standing == hosted::Standing::kLinked && is_program_file_name(replaced_.name)) {
    return "leads to " + hosted::message_text(replaced_.name) +
           ", named as a file that kr_tints reads or writes" + kNotWritten;
  }
  return "";
}

bool HtmlPage::install() {
  std::FILE* out = out_;
  out_ = nullptr;
  bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (to_standard_output()) return written || fail_with(error);
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    file_.abandon();
    return fail_with(error);
  }
  return file_.install() || fail_with(errno);
}

void HtmlPage::abandon() {
  if (out_ != nullptr && out_ != stdout) std::fclose(out_);
  out_ = nullptr;
  file_.abandon();
}

}  // namespace view
