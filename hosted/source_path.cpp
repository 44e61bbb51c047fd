// Finding a PATH or the KR_HUE directory on the host, case-blind as the core
// finds its names.
#include "hosted/source_path.h"

#include <errno.h>

#include <cstdio>

#include "colordata/directory_lookup.h"
#include "colordata/file_names.h"
#include "common/console_texts.h"
#include "common/text.h"

namespace hosted {

// Resolves a path to a host file with its stat data, fetches the color directory's text, and cuts
// and joins host paths as plain strings, without touching the disk for the latter.
FoundSource find_source(const std::string& path, bool dos_path) {
  FoundSource found{dos_path ? find_dos_path(path.c_str()) : find_host_path(path), {}, 0};
  if (stat(found.host.path.c_str(), &found.info) != 0) {
    found.error = errno;
  } else if (!found.host.found) {
    // stat can succeed on a path the lookup did not count as found; that is reported as missing
    // all the same.
    found.error = ENOENT;
  }
  return found;
}

bool read_kr_hue_directory(const Codeset& codeset, std::string* directory) {
  char text[kPathSize];
  const char* message = nullptr;
  switch (look_up_color_directory(text)) {
    case Lookup::kNoDataFile:
      message = texts::error_of(kNoDataFile).message;
      break;
    case Lookup::kNoKeyLine:
      message = texts::error_of(kNoKeyLine).message;
      break;
    case Lookup::kFound:
      *directory = text;
      return true;
  }
  // Reached only by the two failing cases, which have set `message`.
  const std::string shown = terminal_text(message, codeset, Origin::kProgram);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  return false;
}

std::string joined_path(const std::string& directory, const std::string& name) {
  // An empty directory gives the bare name, and "/" gets no second slash.
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string directory_part(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", where substr would give an empty text; "a/b/c" gives "a/b".
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string name_part(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

bool has_collection_extension(const std::string& name) {
  const std::string extension = std::string(".") + kCollectionExtension;
  // The length is tested first, since the pointer below would otherwise start before the name.
  return name.size() >= extension.size() &&
         equal_ignoring_ascii_case(name.c_str() + name.size() - extension.size(),
                                   extension.c_str());
}

}  // namespace hosted
