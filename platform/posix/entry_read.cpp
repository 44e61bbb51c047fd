// The one buffer of directory reads.
#include "platform/posix/entry_read.h"

#include <unistd.h>

namespace posix {

alignas(struct dirent64) char entry_buffer[kEntryBufferBytes];

void finish_entry_read(EntryRead* read) {
  if (!read->owned || read->fd < 0) return;
  const int saved = errno;
  ::close(read->fd);
  errno = saved;
  read->fd = -1;
  read->owned = false;
}

}  // namespace posix
