// The buffered text layer over each backend's raw byte services: text and
// binary reads, CR LF on writing, and the small table of open files.
#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {
namespace {

// A whole collection record with its header (255 bytes on disk) fits in one
// write buffer, so it reaches the backend in one write at close and appends
// of overlapping runs cannot interleave.
constexpr int32_t kWriteBufferSize = 512;
// DOS keeps all its data in one 64 KB segment; elsewhere reads take bigger
// bites, as a drawn record may lie thousands of lines into its file.
constexpr int32_t kReadBufferSize = sizeof(void*) > 4 ? 65536 : 4096;
constexpr char kCtrlZ = 26;

struct Slot {
  bool open;
  bool writing;    // appended to, or a new temporary file
  bool appending;  // an append, cut back to append_start when it fails
  bool text;       // reads drop CRs and end at a Ctrl-Z
  bool at_end;     // reading: nothing more will be delivered
  bool failed;     // writing: a write failed; stays set until close
  int handle;
  int32_t read_pos;
  int32_t read_len;
  int32_t text_end;  // where the buffered text ends: at a Ctrl-Z, else read_len
  int32_t write_len;
  int32_t append_start;              // the size of an appended file when opened
  const Directory* directory;        // a temporary or appended file's directory
  char name[kNameSize];              // and its name there
  char read_buffer[kReadBufferSize];
  char write_buffer[kWriteBufferSize];
};

Slot slots[kMaxOpenFiles];

Slot* slot_of(int file) {
  if (file < 0 || file >= kMaxOpenFiles || !slots[file].open) return nullptr;
  return &slots[file];
}

bool is_reading(const Slot* slot) {
  return !slot->writing;
}

// A free slot of the table, or -1.
int free_slot() {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (!slots[i].open) return i;
  }
  return -1;
}

// Copies a name of at most kNameSize - 1 bytes; false when it is longer.
bool copy_name(char (&to)[kNameSize], const char* name) {
  int i = 0;
  for (; name[i] != '\0'; ++i) {
    if (i == kNameSize - 1) return false;
    to[i] = name[i];
  }
  to[i] = '\0';
  return true;
}

// Puts a file the backend has just opened (or failed to open, handle < 0
// with `status` saying why) into the free slot `number`.
OpenStatus take_slot(int number, int handle, OpenStatus status, bool writing, bool text,
                     int* file) {
  if (handle < 0) return status == kOpened ? kRefused : status;
  Slot* slot = &slots[number];
  slot->open = true;
  slot->writing = writing;
  slot->appending = false;
  slot->text = text;
  slot->at_end = false;
  slot->failed = false;
  slot->handle = handle;
  slot->read_pos = 0;
  slot->read_len = 0;
  slot->text_end = 0;
  slot->write_len = 0;
  slot->directory = nullptr;
  slot->name[0] = '\0';
  *file = number;
  return kOpened;
}

// Hands the buffered bytes to the backend; a failure sticks to the slot.
bool write_out(Slot* slot) {
  if (slot->write_len > 0 && !slot->failed &&
      !backend::write(slot->handle, slot->write_buffer, slot->write_len)) {
    slot->failed = true;
  }
  slot->write_len = 0;
  return !slot->failed;
}

// Puts `count` (1 or 2) bytes into the write buffer, writing it out first
// when they would not fit, so a CR LF pair never straddles two writes.
void put_bytes(Slot* slot, const char* bytes, int32_t count) {
  if (slot->write_len + count > kWriteBufferSize) write_out(slot);
  for (int32_t i = 0; i < count; ++i) slot->write_buffer[slot->write_len++] = bytes[i];
}

// Refills the read buffer of a slot whose buffered bytes are used up; false
// at the end of the file or when the read fails.
bool fill(Slot* slot) {
  const int32_t got = backend::read(slot->handle, slot->read_buffer, kReadBufferSize);
  if (got <= 0) return false;
  slot->read_pos = 0;
  slot->read_len = got;
  const void* ctrl_z = slot->text ? __builtin_memchr(slot->read_buffer, kCtrlZ, got) : nullptr;
  slot->text_end = ctrl_z == nullptr ? got
                                     : static_cast<int32_t>(static_cast<const char*>(ctrl_z) -
                                                            slot->read_buffer);
  return true;
}

}  // namespace

OpenStatus open_file(const Directory& directory, const char* name, OpenMode mode, int* file) {
  if (name == nullptr || file == nullptr) return kRefused;
  const int number = free_slot();
  if (number < 0) return kRefused;
  const bool appending = mode == kAppendText;
  // An append is put right by name when its close fails: the name must fit.
  char kept[kNameSize];
  if (appending && !copy_name(kept, name)) return kRefused;
  OpenStatus status = kRefused;
  const int handle = backend::open(directory, name, mode, &status);
  const OpenStatus result = take_slot(number, handle, status, appending, mode != kReadBinary, file);
  if (result == kOpened && appending) {
    Slot* slot = &slots[number];
    slot->appending = true;
    slot->append_start = backend::size(handle);
    slot->directory = &directory;
    copy_name(slot->name, kept);
    if (slot->append_start < 0) {
      close_file(number);
      return kRefused;
    }
  }
  return result;
}

OpenStatus create_temp_file(const Directory& directory, const Target* model, int* file) {
  if (file == nullptr) return kRefused;
  const int number = free_slot();
  if (number < 0) return kRefused;
  backend::clear_debris(directory);
  OpenStatus status = kRefused;
  for (int temp = 0; temp < backend::kTempNames; ++temp) {
    char name[kNameSize];
    backend::temp_name(temp, name);
    const int handle = backend::create(directory, name, model, &status);
    if (handle < 0 && status == kExists) continue;
    status = take_slot(number, handle, status, true, true, file);
    if (status == kOpened) {
      slots[number].directory = &directory;
      copy_name(slots[number].name, name);
    }
    return status;
  }
  return kRefused;
}

bool read_line(int file, char* buffer, int limit) {
  if (limit <= 0) return false;
  if (buffer != nullptr) buffer[0] = '\0';
  Slot* slot = slot_of(file);
  if (slot == nullptr || !is_reading(slot) || slot->at_end) return false;
  // Where reads take big bites (not on DOS), a drawn record may lie
  // thousands of lines in: a line dropped whose feed is buffered within
  // reach ends there (its CRs only make it shorter as read). Any other line
  // is read byte by byte.
  if (kReadBufferSize > 4096 && buffer == nullptr) {
    const char* const at = slot->read_buffer + slot->read_pos;
    const int32_t left = slot->text_end - slot->read_pos;
    const int32_t reach = left < limit - 1 ? left : limit - 1;
    const void* feed = reach > 0 ? __builtin_memchr(at, '\n', reach) : nullptr;
    if (feed != nullptr) {
      slot->read_pos += static_cast<int32_t>(static_cast<const char*>(feed) - at) + 1;
      return true;
    }
  }
  // Byte by byte across refills, up to the line feed, the limit or the end.
  const bool text = slot->text;
  int count = 0;
  bool line_ended = false;
  while (count < limit - 1 && !line_ended) {
    if (slot->read_pos >= slot->read_len && !fill(slot)) {
      slot->at_end = true;  // a failed read is the end too
      break;
    }
    const char byte = slot->read_buffer[slot->read_pos++];
    if (text && byte == '\r') continue;
    if (text && byte == kCtrlZ) {
      slot->at_end = true;
      break;
    }
    if (buffer != nullptr) buffer[count] = byte;
    ++count;
    line_ended = byte == '\n';
  }
  if (buffer != nullptr) buffer[count] = '\0';
  return count > 0;
}

bool write_text(int file, const char* text) {
  Slot* slot = slot_of(file);
  if (slot == nullptr || is_reading(slot) || text == nullptr) return false;
  for (const char* p = text; *p != '\0' && !slot->failed; ++p) {
    if (*p == '\n') {
      put_bytes(slot, "\r\n", 2);
    } else {
      put_bytes(slot, p, 1);
    }
  }
  return !slot->failed;
}

bool truncate_file(int file, int32_t expected, int32_t size) {
  Slot* slot = slot_of(file);
  if (slot == nullptr || !slot->appending || slot->write_len != 0 || size < 0 ||
      backend::size(slot->handle) != expected || !backend::truncate(slot->handle, size)) {
    return false;
  }
  slot->append_start = size;
  return true;
}

int handle_of(int file) {
  const Slot* slot = slot_of(file);
  return slot == nullptr ? -1 : slot->handle;
}

bool close_file(int file) {
  Slot* slot = slot_of(file);
  if (slot == nullptr) return false;
  const bool written = is_reading(slot) || (write_out(slot) && backend::sync(slot->handle));
  if (!written && slot->appending) backend::truncate(slot->handle, slot->append_start);
  const bool closed = backend::close(slot->handle);
  slot->open = false;
  if (written && !closed && slot->appending) {
    // What was written may have reached the disk: the append is undone.
    OpenStatus status = kRefused;
    const int again = backend::open(*slot->directory, slot->name, kAppendText, &status);
    if (again >= 0) {
      backend::truncate(again, slot->append_start);
      backend::close(again);
    }
  }
  return written && closed;
}

InstallStatus install_file(int file, const char* to, const Target* target) {
  Slot* slot = slot_of(file);
  if (slot == nullptr || to == nullptr) return kNotInstalled;
  slot->open = false;
  if (slot->directory == nullptr || slot->appending) {
    backend::close(slot->handle);
    return kNotInstalled;
  }
  InstallStatus result = kNotInstalled;
  if (write_out(slot)) {
    result = backend::install(slot->handle, *slot->directory, slot->name, to, target);
  } else {
    backend::close(slot->handle);
  }
  if (result != kInstalled) backend::remove(*slot->directory, slot->name);
  return result;
}

void close_all_files() {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (slots[i].open) close_file(i);
  }
}

void exit_program(int status) {
  close_all_files();
  backend::exit(status);
}

}  // namespace platform
