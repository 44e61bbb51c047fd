// The buffered text layer over each backend's raw byte services: text and
// binary reads, CR LF on writing, and the small table of open files.
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/processor.h"

namespace platform {
namespace {

// A whole collection record with its header (255 bytes on disk) fits in one
// write buffer, so it reaches the backend in one write at close and appends
// of overlapping runs cannot interleave. Reads take bigger bites: a drawn
// record may lie thousands of lines into its file.
constexpr int32_t kWriteBufferSize = 512;
constexpr int32_t kReadBufferSize = processor::kReadBufferSize;
constexpr int32_t kBlock = processor::kBlock;
constexpr char kCtrlZ = 26;

struct Slot {
  bool open;
  bool writing;  // appended to, or a new file from create_file
  bool text;     // reads drop CRs and end at a Ctrl-Z
  bool at_end;   // reading: nothing more will be delivered
  bool failed;   // writing: a write failed; stays set until close
  int handle;
  int32_t read_pos;
  int32_t read_len;
  int32_t write_len;
  char* read_buffer;  // the slot's own of read_buffers
  char write_buffer[kWriteBufferSize];
};

// The read buffers lie apart from the table, so that looking through the
// table touches one page of memory, not one per slot.
Slot slots[kMaxOpenFiles];
char read_buffers[kMaxOpenFiles][kReadBufferSize];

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

// Puts a file the backend has just opened (or failed to open, handle < 0
// with `status` saying why) into the free slot `number`.
OpenStatus take_slot(int number, int handle, OpenStatus status, bool writing, bool text,
                     int* file) {
  if (handle < 0) return status == kOpened ? kRefused : status;
  Slot* slot = &slots[number];
  slot->open = true;
  slot->writing = writing;
  slot->text = text;
  slot->at_end = false;
  slot->failed = false;
  slot->handle = handle;
  slot->read_pos = 0;
  slot->read_len = 0;
  slot->write_len = 0;
  slot->read_buffer = read_buffers[number];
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
  return true;
}

}  // namespace

OpenStatus open_file(const char* path, OpenMode mode, int* file) {
  if (path == nullptr || file == nullptr) return kRefused;
  const int number = free_slot();
  if (number < 0) return kRefused;
  OpenStatus status = kRefused;
  const int handle = backend::open(path, mode, &status);
  return take_slot(number, handle, status, mode == kAppendText, mode != kReadBinary, file);
}

OpenStatus create_file(const char* path, const char* model, int* file) {
  if (path == nullptr || file == nullptr) return kRefused;
  const int number = free_slot();
  if (number < 0) return kRefused;
  OpenStatus status = kRefused;
  const int handle = backend::create(path, model, &status);
  return take_slot(number, handle, status, true, true, file);
}

bool read_line(int file, char* buffer, int limit) {
  if (buffer == nullptr || limit <= 0) return false;
  buffer[0] = '\0';
  Slot* slot = slot_of(file);
  if (slot == nullptr || !is_reading(slot) || slot->at_end) return false;
  const bool text = slot->text;
  int count = 0;
  bool line_ended = false;
  while (count < limit - 1 && !line_ended) {
    if (slot->read_pos >= slot->read_len && !fill(slot)) {
      slot->at_end = true;  // a failed read is the end too
      break;
    }
    // Takes bytes from the buffer in one run, up to the line feed, the
    // limit or the end of what is buffered.
    const char* from = slot->read_buffer + slot->read_pos;
    const char* const end = slot->read_buffer + slot->read_len;
    while (from < end && count < limit - 1) {
      const char byte = *from++;
      if (text && byte == '\r') continue;
      if (text && byte == kCtrlZ) {
        slot->at_end = true;
        break;
      }
      buffer[count++] = byte;
      if (byte == '\n') {
        line_ended = true;
        break;
      }
    }
    slot->read_pos = static_cast<int32_t>(from - slot->read_buffer);
    if (slot->at_end) break;
  }
  buffer[count] = '\0';
  return count > 0;
}

bool skip_lines(int file, int32_t count, int limit) {
  Slot* slot = slot_of(file);
  if (slot == nullptr || !is_reading(slot) || slot->at_end || limit <= 1) return count <= 0;
  const bool text = slot->text;
  const int32_t longest = limit - 1;  // the most a piece holds
  int32_t done = 0;
  int32_t taken = 0;  // bytes of the piece in progress
  while (done < count) {
    if (slot->read_pos >= slot->read_len && !fill(slot)) {
      slot->at_end = true;  // a failed read is the end too
      return done + (taken > 0 ? 1 : 0) >= count;
    }
    // Lines of at most 63 bytes (each line feed within 64 of the last) are
    // taken 64 bytes at a time where the processor compares blocks; byte by
    // byte only around the rest.
    if (processor::kSkipsBlocks && taken == 0 && longest >= kBlock - 1) {
      slot->read_pos = processor::skip_blocks(slot->read_buffer, slot->read_len, slot->read_pos,
                                              slot->text, count, longest, &done);
      if (done == count) return true;
      if (slot->read_pos >= slot->read_len) continue;
    }
    const char byte = slot->read_buffer[slot->read_pos++];
    if (text && byte == '\r') continue;
    if (text && byte == kCtrlZ) {
      slot->at_end = true;
      return done + (taken > 0 ? 1 : 0) >= count;
    }
    if (++taken == longest || byte == '\n') {
      ++done;
      taken = 0;
    }
  }
  return true;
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

bool flush_file(int file) {
  Slot* slot = slot_of(file);
  if (slot == nullptr) return false;
  if (is_reading(slot)) return true;
  return write_out(slot);
}

int32_t file_size(int file) {
  Slot* slot = slot_of(file);
  if (slot == nullptr) return -1;
  return backend::size(slot->handle);
}

bool truncate_file(int file, int32_t size) {
  Slot* slot = slot_of(file);
  if (slot == nullptr || is_reading(slot) || size < 0) return false;
  slot->write_len = 0;
  return backend::truncate(slot->handle, size);
}

bool close_file(int file) {
  Slot* slot = slot_of(file);
  if (slot == nullptr) return false;
  const bool written = is_reading(slot) || (write_out(slot) && backend::sync(slot->handle));
  const bool closed = backend::close(slot->handle);
  slot->open = false;
  return written && closed;
}

InstallStatus install_file(int file, const char* from, const char* to, bool replace) {
  Slot* slot = slot_of(file);
  if (slot == nullptr) return kNotInstalled;
  if (is_reading(slot) || !write_out(slot)) {
    backend::close(slot->handle);
    slot->open = false;
    return kNotInstalled;
  }
  slot->open = false;
  return backend::install(slot->handle, from, to, replace);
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
