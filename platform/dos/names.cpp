// File names on MS-DOS: delete, rename, replace and the read-only attribute.
#include "platform/dos/intcall.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kReadOnly = 0x01;
constexpr uint16_t kDirectory = 0x10;

dos::Registers call(uint16_t ax, const char* path, const char* second_path) {
  dos::Registers regs = {ax, 0, 0, dos::offset_of(path), 0, dos::offset_of(second_path), false};
  dos::intcall(&regs);
  return regs;
}

}  // namespace

namespace platform {

bool remove_file(const char* path) {
  return !call(0x4100, path, nullptr).carry;
}

// DOS function 56h refuses a new name that exists, so this never replaces.
bool rename_file(const char* from, const char* to) {
  return !call(0x5600, from, to).carry;
}

// DOS cannot rename over a file: the old one goes first. A target that
// cannot be deleted (read-only) makes the rename fail, and nothing changes.
bool replace_file(const char* from, const char* to) {
  remove_file(to);
  return rename_file(from, to);
}

// One program runs at a time: there is nobody to wait for.
void hold_directory(const char*) {}

bool is_read_only(const char* path) {
  dos::Registers regs = call(0x4300, path, nullptr);
  return !regs.carry && (regs.cx & kDirectory) == 0 && (regs.cx & kReadOnly) != 0;
}

}  // namespace platform
