/*
 * Takes and returns page memory through the system layer and tells the user when either fails. A
 * failed request gives nullptr after its message, so callers only have to stop, not to report
 * again.
 */
#include "base/memory.h"

#include "base/boxes.h"
#include "base/messages.h"
#include "platform/system.h"

void* allocPages(uint64_t size) {
  // A size of zero is refused before the system is asked and has a message of its own, without a
  // system error text, as no system call has failed.
  if (size == 0) {
    showError(messageText(MsgZeroSizeMemory));
    return nullptr;
  }
  void* block = sys.allocPages(size);
  if (!block) showSystemError(messageText(MsgNoMemory));
  return block;
}

// A null pointer in *block is accepted and nothing is released. The pointer is emptied even when
// the system refuses the release, so a second call cannot try the same block again.
void freePagesOf(void** block) {
  // The message comes straight after the failed call, while the last error is still that of the
  // release.
  if (*block && sys.freePages(*block) != 0) showSystemError(messageText(MsgFreeMemoryError));
  *block = nullptr;
}
