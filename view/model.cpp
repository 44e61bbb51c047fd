// The listing model: sources to files, files to color sets, through the
// core's readers (read_color_file, begin_records and read_next_record, the
// line parsers and the record arithmetic) over the platform interface, with
// the structural reading of hosted/ beside them.
#include "view/model.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "colordata/file_names.h"
#include "common/text.h"
#include "hosted/collection_structure.h"
#include "hosted/enum_words.h"
#include "hosted/file_bytes.h"
#include "hosted/source_path.h"
#include "platform/hosted.h"
#include "platform/platform.h"

namespace view {
namespace {

constexpr const char* kProblemWords[] = {"", "missing", "no line end", "not a number",
                                         "out of range", "wrong number of values"};

const char* problem_word(LineProblem problem) {
  return hosted::word_of<LineProblem::kFieldCount>(kProblemWords, problem);
}

// Keeps the first problem of a set, in the order of its lines.
void note(std::string* problem, const std::string& line_name, LineProblem found) {
  if (problem->empty() && found != LineProblem::kNone) {
    *problem = line_name + ": " + problem_word(found);
  }
}

// True when a line read into a zeroed buffer holds a NUL byte: a line is
// read whole, so bytes after its first NUL are the rest of the line.
bool holds_nul(const char (&line)[kLineSize]) {
  for (size_t i = strnlen(line, kLineSize); i < kLineSize; ++i) {
    if (line[i] != '\0') return true;
  }
  return false;
}

// A line that holds a NUL byte is that, whatever else its text shows.
void note_nul(std::string* problem, const std::string& line_name, const char (&line)[kLineSize]) {
  if (problem->empty() && holds_nul(line)) *problem = line_name + ": holds a NUL byte";
}

// A data name or source name line as text: no line end, no trailing spaces.
// False when the line is missing; *whole false when it has no line end.
bool take_name(const char* line, std::string* name, bool* whole) {
  std::string text(line);
  *whole = !text.empty() && text.back() == '\n';
  if (*whole) text.pop_back();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *name = text;
  return line[0] != '\0';
}

// The name line's problem: missing, or cut short.
LineProblem name_problem(bool present, bool whole) {
  if (!present) return LineProblem::kMissing;
  return whole ? LineProblem::kNone : LineProblem::kNoLineEnd;
}

void take_palette_line(const char (&line)[kLineSize], int index, ColorSet* set) {
  int values[kPaletteValues];
  const LineProblem found = parse_palette_line(line, values);
  std::copy(values, values + kPaletteValues, set->palette[index].begin());
  const std::string line_name = "palette line " + std::to_string(index + 1);
  note_nul(&set->problem, line_name, line);
  note(&set->problem, line_name, found);
}

void take_attribute_line(const char (&line)[kLineSize], ColorSet* set) {
  int values[kAttributeValues];
  const LineProblem found = parse_attribute_line(line, values);
  std::copy(values, values + kAttributeValues, set->attributes.begin());
  note_nul(&set->problem, "attribute line", line);
  note(&set->problem, "attribute line", found);
}

ColorSet empty_set(int number) {
  ColorSet set;
  set.number = number;
  set.has_data_name = false;
  set.has_source_name = false;
  for (auto& line : set.palette) line.fill(kUnread);
  set.attributes.fill(kUnread);
  return set;
}

ColorSet set_from_color_file(const ColorFileLines& lines) {
  ColorSet set = empty_set(1);
  for (int i = 0; i < kPaletteLines; ++i) take_palette_line(lines.line[i], i, &set);
  take_attribute_line(lines.line[kPaletteLines], &set);
  bool whole = false;
  set.has_data_name = take_name(lines.line[kDataNameLine], &set.data_name, &whole);
  note_nul(&set.problem, "data name line", lines.line[kDataNameLine]);
  note(&set.problem, "data name line", name_problem(set.has_data_name, whole));
  set.has_source_name = take_name(lines.line[kSourceNameLine], &set.source_name, &whole);
  note_nul(&set.problem, "source name line", lines.line[kSourceNameLine]);
  note(&set.problem, "source name line", name_problem(set.has_source_name, whole));
  return set;
}

// `name_line` is the record's data name line as read (the first line of a
// headerless file, which the record copies only up to a NUL).
ColorSet set_from_record(const ColorRecord& record, const char (&name_line)[kLineSize],
                         int number) {
  ColorSet set = empty_set(number);
  bool whole = false;
  set.has_data_name = take_name(record.data_name, &set.data_name, &whole);
  if (!set.has_data_name) set.problem = "missing: the file ends before this record";
  note_nul(&set.problem, "data name line", name_line);
  note(&set.problem, "data name line", name_problem(set.has_data_name, whole));
  for (int i = 0; i < record.palette_count; ++i) take_palette_line(record.palette[i], i, &set);
  // Headerless records lack the 15th line: the color set takes the core's.
  for (int i = record.palette_count; i < kPaletteLines; ++i) {
    int values[kPaletteValues];
    parse_palette_line(kHeaderlessPaletteLine15, values);
    std::copy(values, values + kPaletteValues, set.palette[i].begin());
  }
  take_attribute_line(record.attribute, &set);
  return set;
}

// Record `index` (from 0) as the file holds it: each of its lines as a line
// read takes it into a zeroed buffer, the lines the file lacks empty.
ColorRecord held_record(const hosted::Structure& structure, int32_t index) {
  ColorRecord record;
  memset(&record, 0, sizeof record);
  const int palette_lines = hosted::widths_of(structure.layout).palette_lines;
  record.palette_count = palette_lines;
  const auto take = [&](int line, char (&buffer)[kLineSize]) {
    const size_t at = structure.line_of(index, line);
    if (at >= structure.lines.size()) return;
    const std::string_view text = structure.line_text(at);
    const size_t length = std::min(text.size(), static_cast<size_t>(kLineSize - 1));
    memcpy(buffer, text.data(), length);
    if (structure.lines[at].line_end && length < static_cast<size_t>(kLineSize - 1)) {
      buffer[length] = '\n';
    }
  };
  take(0, record.data_name);
  for (int i = 0; i < palette_lines; ++i) take(1 + i, record.palette[i]);
  take(1 + palette_lines, record.attribute);
  return record;
}

// What a draw does wrong with a record, in the structural reading's words;
// what the set's own reading finds (missing lines, a NUL byte) it says itself.
bool is_draw_problem(hosted::ProblemKind kind) {
  return kind == hosted::ProblemKind::kNeverDrawn || kind == hosted::ProblemKind::kReadShifted;
}

class Walk {
 public:
  Walk(Part part, Visitor* visitor, std::vector<Failure>* failures, RecordFilter shown)
      : part_(part), visitor_(visitor), failures_(failures), shown_(shown) {}

  void source(const Source& source) {
    visitor_->begin_source(source.path);
    // A PATH is a host path as it is; the KR_HUE text is a DOS path.
    const hosted::FoundSource found = hosted::find_source(source.path, source.directory_only);
    const hosted::HostPath& host = found.host;
    const struct stat& info = found.info;
    const int error = found.error;
    if (error != 0) {
      // A missing name, a dangling link, or one this user may not look into.
      if (part_ != Part::kColorFiles) fail(host.path, strerror(error));
      return;
    }
    if (S_ISDIR(info.st_mode)) {
      directory(host.path);
      return;
    }
    if (source.directory_only) {
      if (part_ != Part::kColorFiles) fail(host.path, "not a directory");
      return;
    }
    const std::string name = hosted::name_part(host.path);
    FileKind kind = FileKind::kColorFile;
    if (hosted::has_collection_extension(name)) {
      kind = FileKind::kCollection;
    } else if (hosted::matches_dos_wildcard(kPendingPattern, name.c_str())) {
      kind = FileKind::kPending;
    }
    const bool wanted =
        kind == FileKind::kColorFile ? part_ != Part::kCollections : part_ != Part::kColorFiles;
    if (!wanted) return;
    if (name.find('\\') != std::string::npos) {
      // No DOS path names it: kr_tints could never read it.
      fail(host.path, "cannot be opened: its name holds a backslash");
      return;
    }
    hosted::HostDirectory in(hosted::directory_part(host.path));
    if (!in.opened()) {
      fail(host.path, strerror(in.error()));
      return;
    }
    if (kind == FileKind::kColorFile) {
      color_file(in.get(), host.path, name);
    } else {
      collection(in.get(), host.path, name, kind);
    }
  }

 private:
  // `path` as this host names it.
  void fail(const std::string& path, const std::string& reason) {
    const Failure failure{path, reason};
    if (std::find(failures_->begin(), failures_->end(), failure) == failures_->end()) {
      failures_->push_back(failure);
    }
  }

  // The directory `host_path`, as this host names it.
  void directory(const std::string& host_path) {
    hosted::HostDirectory in(host_path);
    if (!in.opened()) {
      if (part_ != Part::kColorFiles) fail(host_path, strerror(in.error()));
      return;
    }
    if (part_ != Part::kCollections) {
      const hosted::HostPath color =
          hosted::find_host_path(hosted::joined_path(host_path, kColorFileName));
      if (color.found) color_file(in.get(), color.path, hosted::name_part(color.path));
    }
    if (part_ == Part::kColorFiles) return;
    if (list(&in.get(), host_path, kCollectionPattern, FileKind::kCollection)) {
      list(&in.get(), host_path, kPendingPattern, FileKind::kPending);
    }
  }

  // Visits the files of one search in directory order; false when the
  // directory could not be read.
  bool list(platform::Directory* directory, const std::string& host_directory,
            const char* wildcard, FileKind kind) {
    platform::FindRecord found = {};
    platform::SearchStatus status;
    while ((status = platform::find_file(directory, wildcard, &found)) == platform::kFound) {
      // The name as stored: the host path needs no second look-up.
      const std::string name = found.name;
      collection(*directory, hosted::joined_path(host_directory, name), name, kind);
    }
    if (status == platform::kUnreadable) {
      fail(host_directory, "the directory cannot be read");
      return false;
    }
    return true;
  }

  void color_file(const platform::Directory& directory, const std::string& host_path,
                  const std::string& name) {
    ColorFileLines lines;
    memset(&lines, 0, sizeof lines);  // so that a NUL in a line shows
    if (!read_color_file(directory, name.c_str(), &lines)) {
      fail(host_path, "cannot be opened");
      return;
    }
    const FileInfo file{FileKind::kColorFile, name, host_path, Layout::kCurrent,
                        file_id(host_path), 0, 0};
    visitor_->color_file(file, set_from_color_file(lines));
  }

  // The record count is taken from the size of the bytes the structural
  // reading was made of; the file a draw reads must still be that size.
  void collection(const platform::Directory& directory, const std::string& host_path,
                  const std::string& name, FileKind kind) {
    int file = -1;
    platform::OpenStatus status =
        platform::open_file(directory, name.c_str(), platform::kReadText, &file);
    if (status != platform::kOpened) {
      fail(host_path, status == platform::kMissing ? "no longer there" : "cannot be opened");
      return;
    }
    // Sizes of 2 GiB and more have no record count: such a file is never
    // read.
    if (hosted::file_size(file) < 0) {
      platform::close_file(file);
      fail(host_path, "cannot be opened: 2 GiB or more, too large for a collection file");
      return;
    }
    std::string bytes;
    status = hosted::read_file_bytes(directory, name.c_str(), &bytes);
    if (status != platform::kOpened) {
      platform::close_file(file);
      fail(host_path, status == platform::kMissing ? "no longer there" : "cannot be opened");
      return;
    }
    const hosted::Structure structure = hosted::examine_collection(bytes);
    bytes = std::string();  // the structure holds what is needed of it
    if (hosted::file_size(file) != structure.size) {
      platform::close_file(file);
      fail(host_path, "changed while it was read");
      return;
    }
    char first_line[kLineSize] = {};
    platform::read_line(file, first_line, kLineSize);
    RecordReader records;
    begin_records(&records, file, first_line);
    const FileInfo info{kind,
                        name,
                        host_path,
                        records.layout,
                        file_id(host_path),
                        structure.records_in_file,
                        structure.records_drawn};
    visitor_->begin_collection(info);
    // A count of 0 still draws the first record.
    const int32_t read_as_drawn = std::max<int32_t>(structure.records_drawn, 1);
    const int32_t listed = std::max(structure.records_drawn, structure.records_in_file);
    std::vector<hosted::Problem>::const_iterator problem = structure.problems.begin();
    ColorRecord record;
    for (int32_t i = 0; i < listed; ++i) {
      ColorSet set;
      if (i < read_as_drawn) {
        memset(&record, 0, sizeof record);  // so that a NUL in a line shows
        read_next_record(&records, &record);
        const bool first_headerless = i == 0 && records.layout == Layout::kHeaderless;
        set = set_from_record(record, first_headerless ? first_line : record.data_name,
                              static_cast<int>(i + 1));
      } else {
        // Past the count no draw reads the file: the record as it stands.
        record = held_record(structure, i);
        set = set_from_record(record, record.data_name, static_cast<int>(i + 1));
      }
      // The problems come in record order.
      for (; problem != structure.problems.end() && problem->record <= i + 1; ++problem) {
        if (problem->record == i + 1 && is_draw_problem(problem->kind)) {
          set.draw_problems.push_back(problem->text);
        }
      }
      if (shown_ == nullptr || shown_(set)) visitor_->record(info, set);
    }
    visitor_->end_collection(info);
    platform::close_file(file);
  }

  Part part_;
  Visitor* visitor_;
  std::vector<Failure>* failures_;
  RecordFilter shown_;
};

}  // namespace

std::string problem_text(const ColorSet& set) {
  std::string text;
  for (const std::string& problem : set.draw_problems) {
    text += (text.empty() ? "" : "; ") + problem;
  }
  if (!set.problem.empty()) text += (text.empty() ? "" : "; ") + set.problem;
  return text;
}

FileId file_id(const std::string& host_path) {
  struct stat info;
  if (stat(host_path.c_str(), &info) != 0) return FileId{};
  return FileId{static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino)};
}

void walk(const std::vector<Source>& sources, Part part, Visitor* visitor,
          std::vector<Failure>* failures, RecordFilter shown) {
  Walk walker(part, visitor, failures, shown);
  for (const Source& source : sources) walker.source(source);
}

}  // namespace view
