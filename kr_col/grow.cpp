// kr_col grow --count N [--contrast R[:K]] [--from DATE-TIME] FILE: makes a
// collection file of N readable sets, each the set divine-will mode of
// kr_tints draws at one second, named as it names it, filed as filing mode
// files it. Seconds are tried one after another from DATE-TIME (default:
// now); the seed is the low 16 bits of the time, so 65,536 seconds in a
// row try every set there is, and that is where it gives up.
#include <time.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "colordata/color_file.h"
#include "colordata/directory_lookup.h"
#include "common/program_state.h"
#include "hosted/contrast.h"
#include "hosted/source_path.h"
#include "kr_col/collection_files.h"
#include "hosted/file_bytes.h"
#include "kr_col/commands.h"
#include "kr_col/messages.h"
#include "kr_col/moves.h"
#include "kr_col/parked_file.h"
#include "kr_col/readability.h"
#include "modes/random_draw.h"
#include "platform/platform.h"

namespace kr_col {
namespace {

// Every seed once.
constexpr int64_t kSecondsTried = 65536;
constexpr int32_t kMostRecords = 1820;  // what a collection file's record count holds
// The default threshold: all 8 pairs at 1.5:1 (see the README's table).
constexpr hosted::Threshold kDefaultThreshold{1.5, 8};

struct Options {
  std::string file;
  int32_t count = 0;
  hosted::Threshold threshold = kDefaultThreshold;
  std::optional<time_t> from;
};

// "YYYY-MM-DD HH:MM:SS" (or with a T between), local time.
std::optional<time_t> time_of(const std::string& text) {
  struct tm parts = {};
  const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
  if (end == nullptr) {
    parts = {};
    end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
  }
  if (end == nullptr || *end != '\0') return std::nullopt;
  parts.tm_isdst = -1;
  const struct tm asked = parts;
  const time_t seconds = mktime(&parts);
  // No 31 February, no 25 o'clock: the time must read back as written.
  if (seconds == static_cast<time_t>(-1) || parts.tm_mday != asked.tm_mday ||
      parts.tm_mon != asked.tm_mon || parts.tm_hour != asked.tm_hour || seconds < 0) {
    return std::nullopt;
  }
  return seconds;
}

std::string shown_time(time_t seconds) {
  struct tm parts;
  char text[32] = "?";
  if (localtime_r(&seconds, &parts) != nullptr) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// The set divine-will mode draws at `seconds`, as filing mode files it: the
// data name line, then the 15 palette lines and the attribute line, then a
// blank line, CR LF each; and its colors.
std::string drawn_record(time_t seconds, RecordColors* colors) {
  seed_generator(static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFu));
  ColorFileLines lines;
  for (int i = 0; i < kPaletteLines; ++i) {
    int values[kPaletteValues];
    for (int& value : values) value = scaled_draw(kPaletteRange);
    make_palette_line(lines.line[i], values);
    for (int v = 0; v < kPaletteValues; ++v) colors->palette[i][v] = values[v];
  }
  int attributes[kAttributeValues];
  for (int& value : attributes) value = scaled_draw(kAttributeRange);
  make_attribute_line(lines.line[kPaletteLines], attributes);
  for (int v = 0; v < kAttributeValues; ++v) colors->attributes[v] = attributes[v];

  struct tm parts;
  if (localtime_r(&seconds, &parts) == nullptr) parts = {};
  char name[kLineSize];
  std::snprintf(name, sizeof name, "G_Color %02d/%02d %02d:%02d:%02d ", parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  std::string record = std::string(name) + "\r\n";
  for (int i = 0; i <= kPaletteLines; ++i) {
    std::string line = lines.line[i];
    line.pop_back();  // its line feed
    record += line + "\r\n";
  }
  return record + "\r\n";
}

bool read_options(const std::vector<std::string>& words, Options* options) {
  hosted::CommandLine line;
  if (!read_command_words("grow", words, {{"count", "N"}, {"contrast", "R[:K]"}, {"from", "DATE-TIME"}},
                          &line)) {
    return false;
  }
  if (line.given("count")) {
    const std::string value = line.value("count");
    if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(value.c_str()) < 1 || std::atoi(value.c_str()) > kMostRecords) {
      usage_error("grow: --count " + value + ": not a number of sets from 1 to 1820");
      return false;
    }
    options->count = std::atoi(value.c_str());
  }
  if (line.given("contrast") && !read_threshold("grow", line.value("contrast"), &options->threshold)) {
    return false;
  }
  if (line.given("from")) {
    options->from = time_of(line.value("from"));
    if (!options->from) {
      usage_error("grow: --from " + line.value("from") +
                  ": not a local date and time YYYY-MM-DD HH:MM:SS");
      return false;
    }
  }
  if (line.operands.size() > 1) {
    usage_error(line.operands[1] + ": not an option of grow");
    return false;
  }
  if (line.operands.empty() || line.operands[0].empty() || options->count == 0) {
    usage_error("grow takes FILE --count N");
    return false;
  }
  options->file = line.operands[0];
  return true;
}

}  // namespace

int run_grow(const std::vector<std::string>& words) {
  Options options;
  if (!read_options(words, &options)) return kExitUsage;
  const hosted::HostPath host = hosted::find_host_path(options.file);
  const std::string directory = hosted::directory_part(host.path);
  const std::string name = hosted::name_part(host.path);
  if (!collection_name(name)) {
    return usage_error(options.file + ": not a collection file name (" + collection_names() + ")");
  }

  const time_t start = options.from ? *options.from : time(nullptr);
  std::vector<std::string> records;
  std::set<std::string> sets;  // the colors of each kept set, so that none comes twice
  int64_t tried = 0;
  for (; tried < kSecondsTried && static_cast<int32_t>(records.size()) < options.count; ++tried) {
    RecordColors colors;
    const std::string record = drawn_record(start + static_cast<time_t>(tried), &colors);
    if (!hosted::passes(colors.palette, colors.attributes, options.threshold)) continue;
    if (!sets.insert(record.substr(record.find("\r\n") + 2)).second) continue;
    records.push_back(record);
  }
  const std::string threshold = hosted::threshold_text(options.threshold);
  if (static_cast<int32_t>(records.size()) < options.count) {
    print_error(options.file + ": only " + std::to_string(records.size()) + " of " +
                std::to_string(options.count) + " sets at " + threshold + " in the " +
                std::to_string(kSecondsTried) + " seconds from " + shown_time(start) +
                " (every set divine-will mode can draw); nothing written");
    return kExitProblems;
  }

  // Written whole beside the others, never over a file that is there.
  MoveDirectory place(directory, "");
  if (!place.open()) return kExitProblems;
  Collection existing;
  std::string bytes;
  if (hosted::read_file_bytes(place.directory(), std::string(name).c_str(), &bytes) !=
      platform::kMissing) {
    print_error(options.file + ": exists; grow makes a new collection file only");
    return kExitProblems;
  }
  if (!place.create_collection(name, records)) {
    print_error(options.file + ": could not be written");
    return kExitProblems;
  }
  print_line(options.file + ": " + std::to_string(records.size()) + " sets at " + threshold +
             ", drawn as divine-will mode draws them from " + shown_time(start) + " to " +
             shown_time(start + static_cast<time_t>(tried - 1)) + ": " + std::to_string(tried) +
             (tried == 1 ? " second tried" : " seconds tried"));
  return kExitFine;
}

}  // namespace kr_col
