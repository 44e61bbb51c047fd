// Color directory lookup through the KR_HUE line of Kairo's data file.
#include "colordata/directory_lookup.h"

#include "colordata/file_names.h"
#include "common/text.h"
#include "platform/platform.h"

namespace {

constexpr char kKey[] = "KR_HUE";
constexpr int kKeyLength = 6;
constexpr int kDirectoryTextStart = 11;  // bytes 7 to 11 are skipped
constexpr int kPieceSize = 128;          // pieces of at most 127 bytes

// Length of the piece without its line end (CR LF, a bare LF, or none when
// the piece ends the file).
int length_before_line_end(const char* piece) {
  int length = text_length(piece);
  if (length > 0 && piece[length - 1] == '\n') {
    --length;
    if (length > 0 && piece[length - 1] == '\r') --length;
  }
  return length;
}

}  // namespace

Lookup look_up_color_directory(char (&directory_text)[kPathSize]) {
  int file = -1;
  if (platform::open_file(kDataFileName, platform::kReadBinary, &file) != platform::kOpened) {
    return Lookup::kNoDataFile;
  }
  char piece[kPieceSize];
  bool found = false;
  while (!found && platform::read_line(file, piece, kPieceSize)) {
    found = starts_with(piece, kKey, kKeyLength);
  }
  platform::close_file(file);
  if (!found) return Lookup::kNoKeyLine;

  const int end = length_before_line_end(piece);
  const int text_size = end - kDirectoryTextStart;
  // A piece of 127 bytes without a line end is a line longer than a piece
  // holds; its directory text is over the limit and is refused here too.
  // An empty text would name the root directory: never what a data file
  // means, and a blank KR_HUE line must not send the run there.
  if (text_size <= 0 || text_size > kMaxDirectoryText) return Lookup::kNoKeyLine;
  directory_text[0] = '\0';
  if (!append_bytes(directory_text, kPathSize, piece + kDirectoryTextStart, text_size)) {
    return Lookup::kNoKeyLine;
  }
  return Lookup::kFound;
}

bool build_paths(const char* directory_text, char (&directory)[kPathSize],
                 char (&color_file_path)[kPathSize]) {
  directory[0] = '\0';
  color_file_path[0] = '\0';
  // An empty text (an unset variable in a script) is no directory, not the
  // root.
  const int length = text_length(directory_text);
  if (length == 0 || length > kMaxDirectoryText) return false;
  // Both fit: the text is at most 114 characters.
  if (copy_text(directory, directory_text) && append_text(directory, kPathSeparator) &&
      copy_text(color_file_path, directory) && append_text(color_file_path, kColorFileName)) {
    return true;
  }
  directory[0] = '\0';
  color_file_path[0] = '\0';
  return false;
}
