/*
 * Hands a path to the installed view and returns its result, or shows an error while no view is
 * set.
 */
#include "base/shell_open.h"

#include "base/boxes.h"
#include "base/messages.h"

namespace {

const ShellOpenView* gView = nullptr;

}  // namespace

void setShellOpenView(const ShellOpenView* view) {
  gView = view;
}

int openWithUserProgram(const char* path) {
  if (!gView) return showError(path, messageText(MsgCannotOpenWithProgram));
  return gView->open(path);
}
