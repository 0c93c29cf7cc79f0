/*
 * Passes the engine's requests for the main window on to the installed view, and holds two flags
 * that other code reads and sets directly. With no view the requests do nothing and the window
 * counts as not minimized, so engine code can run without a window. The question whether files are
 * chosen is installed separately and does not depend on the view.
 */
#include "base/main_window.h"

// The header's extern declaration gives this constant external linkage; a const pointer defined
// without it would be visible in this source alone.
const char* const MainWindowTitle =
    " Ravelin (1.12.dump.09) (The special test version with creation of a dump for Oxbane)";

// Starts true, so the window can be closed until a copy clears the flag.
bool mainMayClose = true;
bool noDisk = false;

namespace {
const MainWindowView* gView = nullptr;
// Kept as a function pointer so that this code needs no knowledge of the list of chosen files,
// which lies in a higher layer.
bool (*gAnyChosen)() = nullptr;
}  // namespace

// Keeps the pointer, not a copy: the view must outlive its use here, or be replaced by nullptr
// before it goes away.
void setMainWindowView(const MainWindowView* view) {
  gView = view;
}

void enableMainControl(int id, bool on) {
  if (gView) gView->enableControl(id, on);
}

void setMainControlText(int id, const char* text) {
  if (gView) gView->setControlText(id, text);
}

bool mainWindowMinimized() {
  return gView && gView->isMinimized();
}

void setMainTitle(const char* text) {
  if (gView) gView->setTitle(text);
}

void repaintMainWindow() {
  if (gView) gView->repaint();
}

void showWaitCursor(bool wait) {
  // The wait cursor is the one member that a view may leave null; the others are called without a
  // check once a view is installed.
  if (gView && gView->setWaitCursor) gView->setWaitCursor(wait);
}

void setChosenQuestion(bool (*anyChosen)()) {
  gAnyChosen = anyChosen;
}

bool anyFileChosen() {
  // False until a question is installed, so Clear then counts as having nothing to clear.
  return gAnyChosen && gAnyChosen();
}
