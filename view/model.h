// What kr_view lists: the color files and collection files behind its
// PATHs, read once through the core's readers and handed record by record
// to a visitor, so that a listing of any length keeps one record in memory.
#pragma once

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
  Layout layout;     // collection files only
  FileId id;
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
};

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
// form, else a color file. What cannot be read is added to *failures (once
// per walk) and the walk goes on.
void walk(const std::vector<Source>& sources, Part part, Visitor* visitor,
          std::vector<Failure>* failures);

// A data or source name (Shift-JIS) as UTF-8; each byte that does not
// convert becomes U+FFFD.
std::string utf8_name(const std::string& shift_jis);

}  // namespace view
