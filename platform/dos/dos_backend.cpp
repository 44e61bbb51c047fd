// The raw file services of MS-DOS (INT 21h handle functions) under the shared
// text layer: open, create, read, write, size, truncate, sync, close, install
// and exit.
#include "platform/backend.h"
#include "platform/dos/intcall.h"
#include "platform/dos/names.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kOpenForReading = 0x3D00;
// Writing, and other programs may not write meanwhile (where DOS shares files,
// a network or a multitasker, this holds the file for this run until closed).
constexpr uint16_t kOpenForWritingDenyWrite = 0x3D21;
constexpr uint16_t kCreateNew = 0x5B00;  // cx = 0: a normal file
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

int open(const platform::Directory& directory, const char* name, platform::OpenMode mode,
         platform::OpenStatus* status) {
  char path[dos::kPathSize];
  if (!dos::join(directory, name, path)) {
    *status = platform::kMissing;
    return -1;
  }
  // DOS opens a read-only file for writing where the disk allows it (a
  // mounted host directory does), so the attribute is checked first.
  if (mode == platform::kAppendText) {
    const dos::NameState state = dos::name_state(path);
    if (state != dos::NameState::kFile) {
      *status = state == dos::NameState::kFree ? platform::kMissing : platform::kRefused;
      return -1;
    }
  }
  const uint16_t function = mode == platform::kAppendText ? kOpenForWritingDenyWrite
                                                          : kOpenForReading;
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

// DOS has no permission bits: `model` has nothing to give the new file.
int create(const platform::Directory& directory, const char* name, const platform::Target*,
           platform::OpenStatus* status) {
  char path[dos::kPathSize];
  if (dos::break_seen() || !dos::join(directory, name, path)) {
    *status = platform::kRefused;
    return -1;
  }
  dos::Registers regs = call(kCreateNew, 0, 0, dos::offset_of(path));
  if (regs.carry) {
    // DOS answers "file exists" only for a file: a name taken by a directory
    // or a device gets access denied or even file not found. Taken is taken.
    const dos::NameState taken = dos::name_state(path);
    if (taken != dos::NameState::kFree && taken != dos::NameState::kUnknown) {
      *status = platform::kExists;
    } else {
      *status = status_of(regs.ax);
    }
    return -1;
  }
  const int handle = regs.ax;
  if (is_device(handle)) {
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
  if (dos::break_seen()) return false;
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

// Commit file on DOS 3.3 and later. Before that, closing a duplicate of the
// handle writes the file's buffers and its directory entry out the same way.
bool sync(int handle) {
  if (dos::can_commit()) return !call(0x6800, static_cast<uint16_t>(handle), 0, 0).carry;
  dos::Registers copy = call(0x4500, static_cast<uint16_t>(handle), 0, 0);
  return !copy.carry && close(copy.ax);
}

bool close(int handle) {
  return !call(0x3E00, static_cast<uint16_t>(handle), 0, 0).carry;
}

// DOS cannot rename over a file, so a replacement takes three steps, and a
// run cut short between any two of them leaves what recover_file puts right:
// the old file goes to the backup name, the new one into place, then the
// backup is removed. Should the second step fail, the backup goes back.
platform::InstallStatus install(int handle, const platform::Directory& directory,
                                const char* from_name, const char* to_name,
                                const platform::Target* target) {
  const bool replace = target != nullptr;
  const bool synced = !dos::break_seen() && sync(handle);
  const bool closed = close(handle);
  char from[dos::kPathSize], to[dos::kPathSize];
  if (!synced || !closed || (replace && !target->replaceable) ||
      !dos::join(directory, from_name, from) ||
      !dos::join(directory, to_name, to)) {
    return platform::kNotInstalled;
  }
  const dos::NameState state = dos::name_state(to);
  if (state == dos::NameState::kUnknown) return platform::kNotInstalled;
  if (state == dos::NameState::kFree) {
    if (dos::rename_name(from, to)) return platform::kInstalled;
    return dos::name_state(to) == dos::NameState::kFree ? platform::kNotInstalled
                                                        : platform::kTaken;
  }
  if (!replace) return platform::kTaken;
  char backup[dos::kPathSize];
  if (state != dos::NameState::kFile || !dos::backup_path_of(to, backup)) {
    return platform::kNotInstalled;
  }
  // A backup still there had a finished replacement behind it.
  dos::delete_name(backup);
  if (!dos::rename_name(to, backup)) return platform::kNotInstalled;
  if (!dos::rename_name(from, to)) {
    dos::rename_name(backup, to);
    return platform::kNotInstalled;
  }
  // Left behind, the backup is removed by the next run's recover_file.
  dos::delete_name(backup);
  return platform::kInstalled;
}

void exit(int status) {
  call(static_cast<uint16_t>(0x4C00 | (status & 0xFF)), 0, 0, 0);
  for (;;) {
  }
}

}  // namespace backend
