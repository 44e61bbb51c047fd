// The gallery page put in place whole.
#include "view/html_page.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hosted.h"
#include "view/html_writer.h"

namespace view {
namespace {

// Writes the gallery page to a temporary file in the target's own directory and renames it over
// the target once complete. Calls go open, write, then install or abandon: open sets target_,
// output_id_ and out_, write streams the page through HtmlWriter, and install syncs, closes and
// renames. During write, InputCheck stands between the walk and the writer and compares file ids
// with output_id_. install does not look at the result, so the caller has to ask is_an_input
// first. A pipe or device is written directly, without a temporary file.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Hands each set on to the page, and notes a file that is the page's own.
class InputCheck : public Visitor {
 public:
  InputCheck(Visitor* page, const FileId& output) : page_(page), output_(output) {}

  bool found() const { return found_; }

  void begin_source(const std::string& path) override {
    note(file_id(hosted::find_host_path(path).path));
    page_->begin_source(path);
  }
  void color_file(const FileInfo& file, const ColorSet& set) override {
    note(file.id);
    page_->color_file(file, set);
  }
  void begin_collection(const FileInfo& file) override {
    note(file.id);
    page_->begin_collection(file);
  }
  // No check is needed here: begin_collection has already noted the file.
  void record(const FileInfo& file, const ColorSet& set) override { page_->record(file, set); }
  void end_collection(const FileInfo& file) override { page_->end_collection(file); }

 private:
  void note(const FileId& id) {
    // Inode 0 means there was no output file before the run, so nothing can match it.
    if (output_.inode != 0 && id == output_) found_ = true;
  }

  Visitor* page_;
  FileId output_;
  bool found_ = false;
};

mode_t new_file_mode() {
  // umask can only be read by setting it, hence the second call that puts it back. A mask of 022
  // gives mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool HtmlPage::fail_with(int error) {
  error_ = strerror(error);
  return false;
}

bool HtmlPage::open() {
  target_ = path_;
  struct stat info;
  // lstat looks at the link itself; renaming onto path_ would replace the link with a regular
  // file.
  if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // A linked page is replaced where the link leads, and stays a link.
    char* resolved = realpath(path_.c_str(), nullptr);
    if (resolved != nullptr) {
      target_ = resolved;
      free(resolved);
    }
  }
  mode_t mode = new_file_mode();
  if (stat(target_.c_str(), &info) == 0) {
    output_id_ = FileId{static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino)};
    if (S_ISDIR(info.st_mode)) return fail_with(EISDIR);
    if (!S_ISREG(info.st_mode)) {
      // A pipe or a device takes the page as it comes.
      out_ = std::fopen(target_.c_str(), "wb");
      return out_ != nullptr || fail_with(errno);
    }
    // The new page takes over the permissions of the file it replaces.
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail_with(errno);
  }
  // The same directory means the same file system, which rename needs. For page.html the name is
  // ./.page.html. and six characters filled in by mkostemp.
  std::string name = directory_of(target_) + "/." + name_of(target_) + ".XXXXXX";
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) return fail_with(errno);
  temporary_ = name;
  // mkostemp creates the file for its owner alone, so the mode has to be set explicitly.
  if (fchmod(fd, mode) != 0 || (out_ = fdopen(fd, "wb")) == nullptr) {
    // Saved first because close and unlink may change errno.
    const int error = errno;
    close(fd);
    abandon();
    return fail_with(error);
  }
  return true;
}

void HtmlPage::write(const std::vector<Source>& sources, const std::string& title,
                     std::vector<Failure>* failures) {
  HtmlWriter page(out_);
  InputCheck checked(&page, output_id_);
  page.begin(title);
  view::walk(sources, Part::kAll, &checked, failures);
  page.end();
  is_an_input_ = checked.found();
}

bool HtmlPage::install() {
  std::FILE* out = out_;
  // From here the stream is closed below; clearing out_ keeps abandon from closing it a second
  // time.
  out_ = nullptr;
  bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  // ferror can report a write that failed long before, with no errno left to explain it; EIO then
  // stands in.
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete page.
  if (written && !temporary_.empty() && fsync(fileno(out)) != 0) {
    written = false;
    error = errno;
  }
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    abandon();
    return fail_with(error);
  }
  if (temporary_.empty()) return true;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
    abandon();
    return fail_with(error);
  }
  // The name is gone after the rename; clearing it keeps the destructor from trying to unlink it.
  temporary_.clear();
  // Syncing the directory makes the rename itself last through a crash. A failure here is ignored,
  // as the page is already in place.
  const int directory = ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return true;
}

void HtmlPage::abandon() {
  if (out_ != nullptr) {
    std::fclose(out_);
    out_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace view
