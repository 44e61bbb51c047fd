// The raw file services of MS-DOS (INT 21h handle functions) under the shared
// text layer: open, create, read, write, size, truncate, close and exit.
#include "platform/backend.h"
#include "platform/dos/intcall.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kOpenForReading = 0x3D00;
// Writing, and other programs may not write meanwhile (where DOS shares files,
// a network or a multitasker, this holds the file for this run until closed).
constexpr uint16_t kOpenForWritingDenyWrite = 0x3D21;
constexpr uint16_t kCreateNew = 0x5B00;
constexpr uint16_t kDeviceInfo = 0x4400;
constexpr uint16_t kIsDevice = 0x0080;  // device information: not a disk file
constexpr uint16_t kSeekFromStart = 0x4200;
constexpr uint16_t kSeekFromHere = 0x4201;
constexpr uint16_t kSeekFromEnd = 0x4202;
constexpr int32_t kLargestTransfer = 0x7FF0;  // one read or write call at most

dos::Registers call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  dos::Registers regs = {ax, bx, cx, dx, 0, 0, false};
  dos::intcall(&regs);
  return regs;
}

platform::OpenStatus status_of(uint16_t error) {
  if (error == dos::kFileNotFound || error == dos::kPathNotFound) return platform::kMissing;
  if (error == dos::kFileExists) return platform::kExists;
  return platform::kRefused;
}

// Moves the file pointer; the new position, or -1.
int32_t seek(int handle, uint16_t how, int32_t offset) {
  uint32_t bits = static_cast<uint32_t>(offset);
  dos::Registers regs = call(how, static_cast<uint16_t>(handle), static_cast<uint16_t>(bits >> 16),
                             static_cast<uint16_t>(bits));
  if (regs.carry) return -1;
  return static_cast<int32_t>((static_cast<uint32_t>(regs.dx) << 16) | regs.ax);
}

// A device (CON, AUX, NUL...) answers to any file name in any directory;
// reading one could wait for the keyboard, so only disk files are used.
bool is_device(int handle) {
  dos::Registers regs = call(kDeviceInfo, static_cast<uint16_t>(handle), 0, 0);
  return regs.carry || (regs.dx & kIsDevice) != 0;
}

}  // namespace

namespace backend {

int open(const char* path, platform::OpenMode mode, platform::OpenStatus* status) {
  // DOS opens a read-only file for writing where the disk allows it (a
  // mounted host directory does), so the attribute is checked first.
  if (mode == platform::kAppendText && platform::is_read_only(path)) {
    *status = platform::kRefused;
    return -1;
  }
  uint16_t function = kOpenForReading;
  if (mode == platform::kAppendText) function = kOpenForWritingDenyWrite;
  if (mode == platform::kCreateText) function = kCreateNew;
  dos::Registers regs = call(function, 0, 0, dos::offset_of(path));
  if (regs.carry) {
    *status = status_of(regs.ax);
    return -1;
  }
  int handle = regs.ax;
  if (is_device(handle) || (mode == platform::kAppendText && seek(handle, kSeekFromEnd, 0) < 0)) {
    close(handle);
    *status = platform::kRefused;
    return -1;
  }
  *status = platform::kOpened;
  return handle;
}

int32_t read(int handle, char* bytes, int32_t count) {
  if (count <= 0) return 0;
  if (count > kLargestTransfer) count = kLargestTransfer;
  dos::Registers regs = call(0x3F00, static_cast<uint16_t>(handle), static_cast<uint16_t>(count),
                             dos::offset_of(bytes));
  if (regs.carry) return -1;
  return regs.ax;
}

bool write(int handle, const char* bytes, int32_t count) {
  while (count > 0) {
    int32_t part = count > kLargestTransfer ? kLargestTransfer : count;
    dos::Registers regs = call(0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(part),
                               dos::offset_of(bytes));
    // Fewer bytes written than asked means the disk is full.
    if (regs.carry || regs.ax != part) return false;
    bytes += part;
    count -= part;
  }
  return true;
}

int32_t size(int handle) {
  int32_t here = seek(handle, kSeekFromHere, 0);
  if (here < 0) return -1;
  int32_t end = seek(handle, kSeekFromEnd, 0);
  if (seek(handle, kSeekFromStart, here) < 0) return -1;
  return end;
}

bool truncate(int handle, int32_t size) {
  if (seek(handle, kSeekFromStart, size) != size) return false;
  // A write of no bytes sets the end of the file at the file pointer.
  dos::Registers regs = call(0x4000, static_cast<uint16_t>(handle), 0, 0);
  return !regs.carry;
}

bool close(int handle) {
  return !call(0x3E00, static_cast<uint16_t>(handle), 0, 0).carry;
}

void exit(int status) {
  call(static_cast<uint16_t>(0x4C00 | (status & 0xFF)), 0, 0, 0);
  for (;;) {
  }
}

}  // namespace backend
