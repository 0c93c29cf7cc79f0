/*
 * Gives the engine access to the main window's controls, title and flags through the installed
 * view. Calls that change something are dropped when there is no view, and they are not repeated
 * to a view installed later. The title without any progress share is stored here, apart from what
 * the title bar shows at the moment. Whether files are chosen is asked through a function that a
 * higher layer sets.
 */
#include "base/main_window.h"

#include <string>

// Begins with a blank because setTitleImage joins the image's name and " -" directly to it.
const char* const MainWindowTitle =
    " Ravelin (1.12.dump.09) (The special test version with creation of a dump for Oxbane)";

bool mainMayClose = true;
bool noDisk = false;

namespace {
// Borrowed, so the struct has to live for as long as it is installed.
const MainWindowView* gView = nullptr;
bool (*gAnyChosen)() = nullptr;
// Holds the standard title from the start, so mainTitle is valid before an image is named.
std::string gTitle = MainWindowTitle;
}  // namespace

void setTitleImage(const char* name) {
  // With the name "a.img" the title begins "a.img - Ravelin"; null and the empty name give the
  // standard title alone.
  gTitle = name && *name ? std::string(name) + " -" + MainWindowTitle : MainWindowTitle;
  setMainTitle(gTitle.c_str());
}

// Valid until the next setTitleImage, which may move or overwrite the characters.
const char* mainTitle() {
  return gTitle.c_str();
}

void setMainWindowView(const MainWindowView* view) {
  gView = view;
}

// The id goes to the view unchecked; the values meant are those of MainControlId.
void enableMainControl(int id, bool on) {
  if (gView) gView->enableControl(id, on);
}

void setMainControlText(int id, const char* text) {
  if (gView) gView->setControlText(id, text);
}

// No view means not minimized.
bool mainWindowMinimized() {
  return gView && gView->isMinimized();
}

// Changes just what the window shows. mainTitle still returns the stored text, which is what to
// set again when a progress title ends.
void setMainTitle(const char* text) {
  if (gView) gView->setTitle(text);
}

void repaintMainWindow() {
  if (gView) gView->repaint();
}

void showWaitCursor(bool wait) {
  // The second test lets a view leave this entry null; the other entries must be present.
  if (gView && gView->setWaitCursor) gView->setWaitCursor(wait);
}

void setChosenQuestion(bool (*anyChosen)()) {
  gAnyChosen = anyChosen;
}

// Without an installed question the answer is false.
bool anyFileChosen() {
  return gAnyChosen && gAnyChosen();
}
