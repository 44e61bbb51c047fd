// Reading a directory's entries with getdents64 into one buffer. Reads
// never overlap (each runs to its end, or stops, before the next begins),
// so one buffer serves them all. The reading calls are inlined into each
// reader, so that a trace of the calls tells the reads apart by the code
// that made them.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <stddef.h>
#include <sys/types.h>

namespace posix {

// As glibc's readdir reads: 32 KiB at a time.
constexpr size_t kEntryBufferBytes = 32768;
extern char entry_buffer[kEntryBufferBytes];

struct EntryRead {
  int fd;       // the directory read
  bool owned;   // opened for this read: finish_entry_read closes it
  int error;    // errno of a read that failed, 0 while none has
  long filled;  // bytes of entries in the buffer
  long at;      // offset of the next entry in it
};

// A read of the directory open as `fd`, from where its offset stands.
inline EntryRead entry_read_of(int fd, bool owned) {
  return EntryRead{fd, owned, 0, 0, 0};
}

// The next entry, or nullptr: at the end of the directory (error 0), or
// when a read failed (error set). As readdir does, an entry without an
// inode number is skipped and ENOENT (a directory removed while it is
// read) is the end.
__attribute__((always_inline)) inline const struct dirent64* next_entry(EntryRead* read) {
  for (;;) {
    if (read->at >= read->filled) {
      const ssize_t got = getdents64(read->fd, entry_buffer, sizeof entry_buffer);
      if (got <= 0) {
        read->error = got < 0 && errno != ENOENT ? errno : 0;
        return nullptr;
      }
      read->filled = got;
      read->at = 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(entry_buffer + read->at);
    read->at += entry->d_reclen;
    if (entry->d_ino != 0) return entry;
  }
}

// Ends the read: closes the descriptor where the read opened it; errno is
// left as it was.
void finish_entry_read(EntryRead* read);

}  // namespace posix
