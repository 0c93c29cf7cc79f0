// The windows' side of a wait for a read of the disk while no progress dialog is up (the
// scan, a sample): what the system and other programs send the windows is answered, and
// the windows paint; the user's input waits in the queue for after the read, as it
// waited while the read ran on the windows' thread. With a progress dialog up the wait
// pumps the dialog's messages instead (gui/progress_dialogs.cpp).
#include "disk/disk_reader.h"
#include "gui/views.h"

namespace {

// Paints of a window that never validates itself end the loop all the same.
constexpr int MaxPaints = 64;

void answerWindows() {
  MSG message;
  // Messages sent from other threads are answered inside the call.
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  for (int i = 0; i < MaxPaints && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT);
       ++i)
    DispatchMessageW(&message);
}

const ReadWaitView gView = {answerWindows};

}  // namespace

void installReadWait() {
  setReadWaitView(&gView);
}
