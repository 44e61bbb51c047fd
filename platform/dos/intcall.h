// The one door to MS-DOS: a register block and the INT 21h call that takes it.
#pragma once

#include <stdint.h>

namespace dos {

// The registers a DOS function reads and returns; `carry` is the carry flag
// after the call (set: the function failed, its error code is in ax).
// DS and ES are always the program's one segment, so pointers are offsets.
struct Registers {
  uint16_t ax, bx, cx, dx, si, di;
  bool carry;
};

void intcall(Registers* regs);

// The 16-bit offset of an object in the program's segment (all of it lies
// below 64 KiB, so the cut loses nothing).
inline uint16_t offset_of(const void* object) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(object));
}

// DOS error codes that the services tell apart.
constexpr uint16_t kFileNotFound = 0x02;
constexpr uint16_t kPathNotFound = 0x03;
constexpr uint16_t kNoMoreFiles = 0x12;
constexpr uint16_t kFileExists = 0x50;

// A search's error that means no file (more) matches: file not found, path
// not found, no more files. Any other is a directory that could not be read.
inline bool nothing_matches(uint16_t error) {
  return error == kFileNotFound || error == kPathNotFound || error == kNoMoreFiles;
}

}  // namespace dos
