// What kr_view lists: the color files and collection files behind its
// PATHs, read through the core's readers and handed record by record to a
// visitor. A collection file is also read whole once, for the structural
// reading that tells which records random-select mode never draws or reads
// shifted; besides that reading, a listing keeps one record in memory.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "colordata/collection.h"
#include "view/colors.h"

namespace view {

enum class FileKind { kColorFile, kCollection, kPending };

// Which file on the host a name led to (links followed); 0, 0 when unknown.
struct FileId {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

struct FileInfo {
  FileKind kind;
  std::string name;  // without its directory, as found on disk
  std::string path;  // as this host names it, each name spelled as on disk
  Layout layout;     // collection files only: the layout a draw reads it in
  FileId id;
  // Collection files only: the records the file holds by its lines, and the
  // records random-select mode counts by its size.
  int32_t records_in_file;
  int32_t records_drawn;
};

// One color set: the color file, or one record of a collection file.
struct ColorSet {
  int number;             // from 1 within its file
  bool has_data_name;     // false when the line is missing
  std::string data_name;  // Shift-JIS, no line end, no trailing spaces
  bool has_source_name;   // the color file only
  std::string source_name;
  Palette palette;  // the file's own values, kUnread where unread
  Attributes attributes;
  std::string problem;  // empty, or why the set is damaged
  // What random-select mode does wrong with a record: never draws it, or
  // copies other lines than the record's ("read shifted: ..."), and why.
  std::vector<std::string> draw_problems;
};

// Every problem of a set in one text: its draw problems, then its own.
std::string problem_text(const ColorSet& set);

class Visitor {
 public:
  virtual ~Visitor() = default;
  // Each PATH, before what it holds.
  virtual void begin_source(const std::string& path) { (void)path; }
  virtual void color_file(const FileInfo& file, const ColorSet& set) = 0;
  virtual void begin_collection(const FileInfo& file) = 0;
  virtual void record(const FileInfo& file, const ColorSet& set) = 0;
  virtual void end_collection(const FileInfo& file) = 0;
};

// A PATH kr_view could not read, or a file in it that it could not open.
struct Failure {
  std::string path;
  std::string reason;
  bool operator==(const Failure& other) const {
    return path == other.path && reason == other.reason;
  }
};

struct Source {
  std::string path;     // a host path as given, or the KR_HUE directory text (a DOS path)
  bool directory_only;  // from KR_DATA.DAT: it has to be a color directory
};

// Which files a walk visits: the color files, which come first, or the
// collection files, or both in their order.
enum class Part { kAll, kColorFiles, kCollections };

// The file a host path leads to (links followed), or 0, 0.
FileId file_id(const std::string& host_path);

// Visits the sources in order. A directory gives its KR_COLOR.DAT, then its
// *.COL files in directory order, then its pending GD????_?.DAT files; a
// file is a collection file when its name ends in .COL or has the pending
// form, else a color file. A collection file gives as many records as it
// holds or a draw counts, whichever is more: those a draw counts as a draw
// reads them, those past its count as the file holds them. What cannot be read is added to *failures (once
// per walk) and the walk goes on. A record that `shown` turns down is not
// visited (every record is without it).
using RecordFilter = bool (*)(const ColorSet& set);
void walk(const std::vector<Source>& sources, Part part, Visitor* visitor,
          std::vector<Failure>* failures, RecordFilter shown = nullptr);

}  // namespace view
