// File names on MS-DOS: delete, rename, the lookup of a name, and the steps
// that make a replacement safe to cut short.
#include "platform/dos/names.h"

#include "platform/backend.h"
#include "platform/dos/intcall.h"
#include "platform/platform.h"

// Set to 1 by the INT 23h handler in start.s.
extern "C" volatile uint8_t dos_break_seen;

namespace {

constexpr uint16_t kReadOnly = 0x01;
constexpr uint16_t kHidden = 0x02;
constexpr uint16_t kSystem = 0x04;
constexpr uint16_t kVolumeLabel = 0x08;
constexpr uint16_t kDirectory = 0x10;
constexpr uint16_t kDevice = 0x40;
constexpr int kAttributeAt = 0x15;  // in the DTA after find first
constexpr int kDtaSize = 43;
constexpr char kBackupName[] = "~~~~~~KR.OLD";

uint8_t lookup_dta[kDtaSize];

dos::Registers call(uint16_t ax, const char* path, const char* second_path) {
  dos::Registers regs = {ax, 0, 0, dos::offset_of(path), 0, dos::offset_of(second_path), false};
  dos::intcall(&regs);
  return regs;
}

}  // namespace

namespace dos {

NameState name_state(const char* path) {
  Registers set_dta = {0x1A00, 0, 0, offset_of(lookup_dta), 0, 0, false};
  intcall(&set_dta);
  Registers regs = {0x4E00, 0, kHidden | kSystem | kDirectory, offset_of(path), 0, 0, false};
  intcall(&regs);
  if (regs.carry) {
    return nothing_matches(regs.ax) ? NameState::kFree : NameState::kUnknown;
  }
  const uint8_t attributes = lookup_dta[kAttributeAt];
  if ((attributes & (kDirectory | kVolumeLabel | kDevice)) != 0) return NameState::kOther;
  return (attributes & kReadOnly) != 0 ? NameState::kReadOnlyFile : NameState::kFile;
}

bool backup_path_of(const char* path, char (&backup)[kPathSize]) {
  int directory = 0;  // length of the directory part, with its separator
  int length = 0;
  for (; path[length] != '\0'; ++length) {
    if (path[length] == '\\' || path[length] == '/' || path[length] == ':') directory = length + 1;
  }
  const int name_length = static_cast<int>(sizeof kBackupName) - 1;
  if (directory + name_length >= kPathSize) return false;
  for (int i = 0; i < directory; ++i) backup[i] = path[i];
  for (int i = 0; i <= name_length; ++i) backup[directory + i] = kBackupName[i];
  return true;
}

bool join(const platform::Directory& directory, const char* name, char (&path)[kPathSize]) {
  int length = 0;
  const char* parts[2] = {directory.text, name};
  for (const char* part : parts) {
    for (; *part != '\0'; ++part) {
      if (length == kPathSize - 1) return false;
      path[length++] = *part;
    }
  }
  path[length] = '\0';
  return true;
}

bool rename_name(const char* from, const char* to) {
  return !call(0x5600, from, to).carry;
}

bool delete_name(const char* path) {
  return !call(0x4100, path, nullptr).carry;
}

bool can_commit() {
  static uint8_t known = 0;  // 0: not asked yet, 1: no, 2: yes
  if (known == 0) {
    Registers regs = {0x3000, 0, 0, 0, 0, 0, false};
    intcall(&regs);
    const uint8_t major = static_cast<uint8_t>(regs.ax), minor = static_cast<uint8_t>(regs.ax >> 8);
    known = (major > 3 || (major == 3 && minor >= 30)) ? 2 : 1;
  }
  return known == 2;
}

bool break_seen() {
  return dos_break_seen != 0;
}

}  // namespace dos

namespace backend {

bool remove(const platform::Directory& directory, const char* name) {
  char path[dos::kPathSize];
  return dos::join(directory, name, path) && dos::delete_name(path);
}

// Only one program runs at a time, so any temporary file is debris of a run
// that was cut short (a reset, a power cut). A file that cannot be deleted
// (read-only) stays, and the next free name is used.
void clear_debris(const platform::Directory& directory) {
  for (int number = 0; number < kTempNames; ++number) {
    char name[platform::kNameSize];
    temp_name(number, name);
    remove(directory, name);
  }
}

}  // namespace backend

namespace platform {

void open_directory(const char* text, Directory* directory) {
  *directory = Directory{text, -1, 0, false, 0, 0, 0, nullptr, -1};
}

// DOS function 56h refuses a new name that exists, so this never replaces.
// After a Ctrl-C nothing is renamed any more.
bool rename_file(const Directory& directory, const char* from, const char* to) {
  char from_path[dos::kPathSize], to_path[dos::kPathSize];
  return !dos::break_seen() && dos::join(directory, from, from_path) &&
         dos::join(directory, to, to_path) && dos::rename_name(from_path, to_path);
}

// A replacement moves the old file to the backup name, renames the new file
// into place and removes the backup. Cut short after the first step, it left
// the backup and no file: the backup goes back. Cut short after the second,
// both are there and the new file is whole: the backup goes.
void recover_file(const Directory& directory, const char* name) {
  char path[dos::kPathSize], backup[dos::kPathSize];
  if (!dos::join(directory, name, path) || !dos::backup_path_of(path, backup)) return;
  const dos::NameState kept = dos::name_state(backup);
  if (kept != dos::NameState::kFile && kept != dos::NameState::kReadOnlyFile) return;
  const dos::NameState current = dos::name_state(path);
  if (current == dos::NameState::kFree) {
    dos::rename_name(backup, path);
  } else if (current == dos::NameState::kFile || current == dos::NameState::kReadOnlyFile) {
    dos::delete_name(backup);
  }
  // Anything else (a directory in the way, a disk error) leaves both alone.
}

// DOS has no permission bits or links: the target only says whether a file
// is there, which install_file looks up again.
bool can_replace(const Directory& directory, const char* name, Target* target) {
  *target = Target{};
  char path[dos::kPathSize];
  if (!dos::join(directory, name, path)) return false;
  const dos::NameState state = dos::name_state(path);
  target->exists = state == dos::NameState::kFile;
  target->replaceable = state == dos::NameState::kFree || target->exists;
  return target->replaceable;
}

// One program runs at a time: there is nobody to wait for.
bool hold_directory(Directory*, int) {
  return true;
}

}  // namespace platform
