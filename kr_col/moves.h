// Moving records between the collection files of a color directory and its
// parked file, so that a run cut short at any point loses none: each step
// replaces one file whole (a temporary file, synced, renamed into place),
// the parked file's entries are written before the collection files and
// marked finished after them, and every run that moves records finishes
// first what an earlier one left unfinished.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "kr_col/collection_files.h"
#include "kr_col/parked_file.h"

namespace kr_col {

// A collection file as filing writes it: the header, a blank line and its
// records, each the 18 lines as they stand in the file with CR LF ends.
struct Collection {
  bool exists = false;
  std::vector<std::string> records;
};

// The records of `bytes` when they are a collection file as filing writes
// it and random-select mode draws every record as it stands: the only
// files a move reads or writes. False for any other file.
bool records_of(const std::string& bytes, std::vector<std::string>* records);

// The bytes of a collection of `records`.
std::string collection_bytes(const std::vector<std::string>& records);

// One color directory, entered and held against filing runs and other
// moves while this lives.
class MoveDirectory {
 public:
  // `host_directory`: the directory; `shown`: how messages name it.
  MoveDirectory(const std::string& host_directory, const std::string& shown);

  // Enters and holds the directory, reads its parked file and finishes the
  // moves it holds unfinished. False, after a message, when any of that
  // fails; nothing has then changed that was not already safe.
  bool open();

  // Reads the collection file `name` of the directory into *collection
  // (missing: no records). False, after a message naming it, when it
  // cannot be read or is not in the form filing writes, whose every
  // record random-select mode draws as it stands.
  bool read_collection(const std::string& name, Collection* collection);

  // The entries of the parked file, all finished once open() is done.
  std::vector<ParkedEntry>& entries() { return entries_; }

  // Writes the parked file with the entries as they are now, then finishes
  // them: the collection files are rewritten and the entries marked. False,
  // after a message, when a step failed; each record is then still in its
  // collection file, in the parked file, or in both.
  bool commit();

  // Puts the new collection file `name` of `records` in place, never over
  // a file of that name. False when it could not.
  bool create_collection(const std::string& name, const std::vector<std::string>& records);

  // How messages name a file of the directory.
  std::string shown(const std::string& name) const;

  // The directory, once open() has entered it.
  platform::Directory& directory() { return inside_->get(); }

 private:
  bool write_parked();
  bool write_collection(const std::string& name, const Collection& collection);
  bool finish();

  std::string host_directory_;
  std::string shown_;
  std::unique_ptr<hosted::HostDirectory> inside_;
  std::vector<ParkedEntry> entries_;
  bool parked_exists_ = false;
};

}  // namespace kr_col
