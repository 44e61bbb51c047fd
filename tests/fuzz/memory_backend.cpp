// The in-memory backend of the fuzz targets (see memory_backend.h).
#include "memory_backend.h"

#include <setjmp.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "common/program_state.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/posix/wildcard.h"

namespace memory {
namespace {

constexpr uint32_t kDefaultClock = 1773497107u;  // 2026-03-14 14:05:07 UTC
constexpr size_t kConsoleKept = 64 * 1024;

struct File {
  std::string path;  // as spelled when created
  std::string bytes;
  bool read_only;
  bool claims_size;
  int32_t claimed_size;
};

struct Handle {
  std::shared_ptr<File> file;  // stays valid when the name is removed
  bool writing;                // appended to, or made by create
  size_t position;
};

std::string upper(const std::string& text) {
  std::string key(text);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// The directory part of a DOS path (before its last backslash), and the name.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Files and directories by their uppercased paths: names are case-blind.
std::map<std::string, std::shared_ptr<File>>* files;
std::set<std::string>* directories;
std::set<std::string>* unreadable;
std::map<int, Handle>* handles;
std::string* console_text;
int next_handle;
int opens;
uint32_t clock_seconds;

struct Listing {
  std::vector<std::shared_ptr<File>> found;
  std::vector<uint8_t> matched;  // of each found file
  uint32_t search;
};
Listing* listing;

jmp_buf* exit_jump;
int exit_status;

void ensure_created() {
  if (files != nullptr) return;
  files = new std::map<std::string, std::shared_ptr<File>>;
  directories = new std::set<std::string>;
  unreadable = new std::set<std::string>;
  handles = new std::map<int, Handle>;
  console_text = new std::string;
  listing = new Listing{{}, {}, 0};
}

bool directory_exists(const std::string& path) {
  const std::string directory = directory_of(path);
  return directory.empty() || directories->count(upper(directory)) > 0;
}

// A directory of that very name (a name no file can take).
bool is_directory(const char* path) {
  return path != nullptr && directories->count(upper(path)) > 0;
}

// True while an open handle refers to the file: its writer is alive.
bool is_held(const std::shared_ptr<File>& file) {
  for (const auto& entry : *handles) {
    if (entry.second.file == file) return true;
  }
  return false;
}

std::shared_ptr<File> file_at(const char* path) {
  if (path == nullptr) return nullptr;
  auto found = files->find(upper(path));
  return found == files->end() ? nullptr : found->second;
}

Handle* handle_of(int handle) {
  auto found = handles->find(handle);
  return found == handles->end() ? nullptr : &found->second;
}

struct Position {
  uint32_t search;
  uint32_t next;
};
static_assert(sizeof(Position) <= sizeof(platform::FindRecord::backend), "search state fits");

platform::SearchStatus report(platform::FindRecord* record, uint32_t index) {
  if (index >= listing->found.size()) return platform::kNoMatch;
  const File& file = *listing->found[index];
  const std::string name = name_of(file.path);
  const size_t length = std::min(name.size(), sizeof record->name - 1);
  memcpy(record->name, name.data(), length);
  record->name[length] = '\0';
  record->size = file.claims_size ? file.claimed_size : static_cast<int32_t>(file.bytes.size());
  record->matches = static_cast<int32_t>(listing->found.size());
  record->matched = listing->matched[index];
  const Position position{listing->search, index + 1};
  memcpy(record->backend, &position, sizeof position);
  return platform::kFound;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t days, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  *day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  *month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
}

}  // namespace

void reset() {
  ensure_created();
  files->clear();
  directories->clear();
  unreadable->clear();
  handles->clear();
  console_text->clear();
  listing->found.clear();
  next_handle = 3;
  opens = 0;
  clock_seconds = kDefaultClock;
}

void add_directory(const std::string& path) {
  directories->insert(upper(path));
}

void make_unreadable(const std::string& path) {
  unreadable->insert(upper(path));
}

void put_file(const std::string& path, const std::string& bytes, bool read_only) {
  (*files)[upper(path)] = std::make_shared<File>(File{path, bytes, read_only, false, 0});
}

void put_file_claiming(const std::string& path, const std::string& bytes, int32_t claimed_size) {
  (*files)[upper(path)] = std::make_shared<File>(File{path, bytes, false, true, claimed_size});
}

bool get_file(const std::string& path, std::string* bytes) {
  const std::shared_ptr<File> file = file_at(path.c_str());
  if (file == nullptr) return false;
  *bytes = file->bytes;
  return true;
}

std::vector<std::string> file_paths() {
  std::vector<std::string> paths;
  for (const auto& entry : *files) paths.push_back(entry.second->path);
  return paths;
}

void set_clock(uint32_t calendar_time) {
  clock_seconds = calendar_time;
}

const std::string& console() {
  return *console_text;
}

int open_handles() {
  return static_cast<int>(handles->size());
}
int opens_so_far() {
  return opens;
}

int run(void (*body)(void*), void* context) {
  jmp_buf jump;
  exit_jump = &jump;
  if (setjmp(jump) != 0) {
    exit_jump = nullptr;
    return exit_status;
  }
  body(context);
  exit_jump = nullptr;
  return kReturned;
}

void reset_program() {
  platform::close_all_files();
  state = ProgramState{{}, {}, {}, {}, {}, {}, {}, 0, kDefaultDivineWillRatio};
}

// The DOS path of `name` in `directory`: its text and the name.
std::string path_of(const platform::Directory& directory, const char* name) {
  return std::string(directory.text) + name;
}

}  // namespace memory

namespace backend {

using memory::directories;
using memory::files;
using memory::handles;

int open(const platform::Directory& directory, const char* name, platform::OpenMode mode,
         platform::OpenStatus* status) {
  const std::string joined = memory::path_of(directory, name);
  const char* path = joined.c_str();
  ++memory::opens;
  std::shared_ptr<memory::File> file = memory::file_at(path);
  if (file == nullptr) {
    *status = memory::is_directory(path) ? platform::kRefused : platform::kMissing;
    return -1;
  }
  switch (mode) {
    case platform::kReadText:
    case platform::kReadBinary:
      break;
    case platform::kAppendText:
      if (file->read_only) {
        *status = platform::kRefused;
        return -1;
      }
      break;
    default:
      *status = platform::kRefused;
      return -1;
  }
  const int handle = memory::next_handle++;
  (*handles)[handle] = memory::Handle{file, mode == platform::kAppendText, 0};
  *status = platform::kOpened;
  return handle;
}

int create(const platform::Directory& directory, const char* name, const platform::Target*,
           platform::OpenStatus* status) {
  const std::string joined = memory::path_of(directory, name);
  const char* path = joined.c_str();
  ++memory::opens;
  if (memory::file_at(path) != nullptr || memory::is_directory(path)) {
    *status = platform::kExists;
    return -1;
  }
  if (!memory::directory_exists(path)) {
    *status = platform::kMissing;
    return -1;
  }
  // Permission bits are not modelled here: the new file is writable.
  memory::put_file(path, std::string());
  const int handle = memory::next_handle++;
  (*handles)[handle] = memory::Handle{memory::file_at(path), true, 0};
  *status = platform::kOpened;
  return handle;
}

int32_t read(int handle, char* bytes, int32_t count) {
  memory::Handle* open = memory::handle_of(handle);
  if (open == nullptr || count < 0) return -1;
  const std::string& data = open->file->bytes;
  if (open->position >= data.size()) return 0;
  const size_t got = std::min(static_cast<size_t>(count), data.size() - open->position);
  memcpy(bytes, data.data() + open->position, got);
  open->position += got;
  return static_cast<int32_t>(got);
}

bool write(int handle, const char* bytes, int32_t count) {
  memory::Handle* open = memory::handle_of(handle);
  if (open == nullptr || count < 0) return false;
  if (!open->writing) return false;
  open->file->bytes.append(bytes, static_cast<size_t>(count));
  return true;
}

int32_t size(int handle) {
  memory::Handle* open = memory::handle_of(handle);
  return open == nullptr ? -1 : static_cast<int32_t>(open->file->bytes.size());
}

bool truncate(int handle, int32_t size) {
  memory::Handle* open = memory::handle_of(handle);
  if (open == nullptr || size < 0) return false;
  open->file->bytes.resize(static_cast<size_t>(size));
  return true;
}

bool sync(int handle) {
  return memory::handle_of(handle) != nullptr;
}

bool close(int handle) {
  return handles->erase(handle) == 1;
}

platform::InstallStatus install(int handle, const platform::Directory& directory,
                                const char* from_name, const char* to_name,
                                const platform::Target* target) {
  const std::string from_path = memory::path_of(directory, from_name);
  const std::string to_path = memory::path_of(directory, to_name);
  const char* from = from_path.c_str();
  const char* to = to_path.c_str();
  const bool replace = target != nullptr && !target->vacant;
  memory::Handle* open = memory::handle_of(handle);
  if (replace && !target->replaceable) open = nullptr;
  std::shared_ptr<memory::File> file = memory::file_at(from);
  platform::InstallStatus result = platform::kNotInstalled;
  if (open != nullptr && file != nullptr && file == open->file && to != nullptr &&
      memory::directory_exists(to)) {
    std::shared_ptr<memory::File> old = memory::file_at(to);
    if (!replace && (old != nullptr || memory::is_directory(to))) {
      result = platform::kTaken;
    } else if (!memory::is_directory(to) && (old == nullptr || !old->read_only)) {
      files->erase(memory::upper(from));
      file->path = old != nullptr ? old->path : std::string(to);
      (*files)[memory::upper(to)] = file;
      result = platform::kInstalled;
    }
  }
  handles->erase(handle);
  return result;
}

bool remove(const platform::Directory& directory, const char* name) {
  return files->erase(memory::upper(memory::path_of(directory, name))) == 1;
}

void clear_debris(const platform::Directory& directory) {
  for (int number = 0; number < kTempNames; ++number) {
    char name[platform::kNameSize];
    temp_name(number, name);
    const std::string path = memory::path_of(directory, name);
    std::shared_ptr<memory::File> file = memory::file_at(path.c_str());
    if (file != nullptr && !memory::is_held(file)) files->erase(memory::upper(path));
  }
}

void exit(int status) {
  memory::exit_status = status;
  if (memory::exit_jump == nullptr) __builtin_trap();  // an exit outside memory::run
  longjmp(*memory::exit_jump, 1);
}

}  // namespace backend

namespace platform {

using memory::files;

void open_directory(const char* text, Directory* directory) {
  *directory = Directory{text, 0, 0, true, 0, 0, 0, nullptr, -1};
}

bool rename_file(const Directory& directory, const char* from_name, const char* to_name) {
  const std::string from = memory::path_of(directory, from_name);
  const std::string to = memory::path_of(directory, to_name);
  std::shared_ptr<memory::File> file = memory::file_at(from.c_str());
  if (file == nullptr || memory::file_at(to.c_str()) != nullptr ||
      !memory::directory_exists(to)) {
    return false;
  }
  files->erase(memory::upper(from));
  file->path = to;
  (*files)[memory::upper(to)] = file;
  return true;
}

// A rename replaces in one step in memory: nothing is left half-done.
void recover_file(const Directory&, const char*) {}

bool can_replace(const Directory& directory, const char* name, Target* target) {
  *target = Target{};
  const std::string path = memory::path_of(directory, name);
  std::shared_ptr<memory::File> file = memory::file_at(path.c_str());
  target->exists = file != nullptr;
  target->replaceable = file != nullptr ? !file->read_only : !memory::is_directory(path.c_str());
  return target->replaceable;
}

// One run at a time in memory: nobody to wait for.
bool hold_directory(Directory*, int) {
  return true;
}

SearchStatus find_file(Directory* directory, const char* pattern, FindRecord* record,
                       const char* also) {
  if (record->name[0] != '\0') {
    memory::Position position;
    memcpy(&position, record->backend, sizeof position);
    if (position.search != memory::listing->search) return kNoMatch;
    return memory::report(record, position.next);
  }
  memory::listing->found.clear();
  memory::listing->matched.clear();
  ++memory::listing->search;
  if (pattern == nullptr) return kNoMatch;
  const std::string path = memory::path_of(*directory, pattern);
  const std::string folder = memory::upper(memory::directory_of(path));
  if (memory::unreadable->count(folder) > 0) return kUnreadable;
  for (const auto& entry : *files) {
    const std::string name = memory::name_of(entry.second->path);
    if (memory::upper(memory::directory_of(entry.second->path)) == folder &&
        (posix::dos_wildcard_match(pattern, name.c_str()) ||
         (also != nullptr && posix::dos_wildcard_match(also, name.c_str())))) {
      memory::listing->found.push_back(entry.second);
    }
  }
  // Ascending order of the uppercased name, as the POSIX backend lists.
  std::stable_sort(
      memory::listing->found.begin(), memory::listing->found.end(),
      [](const std::shared_ptr<memory::File>& a, const std::shared_ptr<memory::File>& b) {
        return memory::upper(memory::name_of(a->path)) < memory::upper(memory::name_of(b->path));
      });
  for (const auto& file : memory::listing->found) {
    const std::string name = memory::name_of(file->path);
    memory::listing->matched.push_back(static_cast<uint8_t>(
        (posix::dos_wildcard_match(pattern, name.c_str()) ? kMatchesPattern : 0) |
        (also != nullptr && posix::dos_wildcard_match(also, name.c_str()) ? kMatchesAlso : 0)));
  }
  return memory::report(record, 0);
}

uint32_t read_clock(LocalTime* now) {
  const uint32_t seconds = memory::clock_seconds;
  if (now == nullptr) return seconds;
  int month = 1;
  int day = 1;
  memory::civil_from_days(seconds / 86400u, &month, &day);
  const uint32_t of_day = seconds % 86400u;
  now->month = static_cast<uint8_t>(month);
  now->day = static_cast<uint8_t>(day);
  now->hour = static_cast<uint8_t>(of_day / 3600u);
  now->minute = static_cast<uint8_t>(of_day / 60u % 60u);
  now->second = static_cast<uint8_t>(of_day % 60u);
  return seconds;
}

void console_write(const char* text, int length, const ConsoleName*, int) {
  if (text == nullptr || length <= 0) return;
  const size_t room =
      memory::kConsoleKept - std::min(memory::kConsoleKept, memory::console_text->size());
  memory::console_text->append(text, std::min(room, static_cast<size_t>(length)));
}

}  // namespace platform
