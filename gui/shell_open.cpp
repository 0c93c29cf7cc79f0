// Opening a sample with the user's player and a folder with the file manager: the
// shell's "open" for the path, owned by the window that asked.
#include <windows.h>

#include <shellapi.h>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/shell_open.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

int openPath(const char* path) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(dialogOwner(), L"open", widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // The shell's answer is a code up to 32 for a failure, with the last error set.
  if (result > 32) return 0;
  return showSystemError(path, messageText(MsgCannotOpenWithProgram));
}

const ShellOpenView gView = {openPath};

}  // namespace

void installShellOpen() {
  setShellOpenView(&gView);
}
