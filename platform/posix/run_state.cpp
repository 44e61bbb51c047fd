// Forgetting a run: each part of the backend lets go of its own.
#include "platform/posix/run_state.h"

#include "platform/posix/directory.h"
#include "platform/posix/folder.h"
#include "platform/posix/replacement.h"

namespace posix {

void forget_run_state() {
  forget_pin();
  forget_listing();
  forget_folders();
}

}  // namespace posix
