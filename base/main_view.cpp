/*
 * Passes changes of the main window's state from the engine to the installed view, and does
 * nothing when there is none. The states themselves are not kept here: a view installed later is
 * not told what was sent before it, so it must be in place first. The title is the exception, as
 * the text without any progress share is stored and can be asked for again. The question whether
 * files are chosen runs the other way, through a function that a higher layer installs.
 */
#include "base/main_view.h"

#include <string>

// The leading blank is needed: setTitleImage puts the name and " -" right in front, so "disk.img"
// gives "disk.img - Ravelin (...".
const char* const MainWindowTitle =
    " Ravelin (1.12.dump.09) (The special test version with creation of a dump for Oxbane)";

bool mainMayClose = true;

namespace {
// Borrowed: the struct must outlive its time as the installed view. The entries that are called
// without a test of their own must all be filled in.
const MainWindowView* gView = nullptr;
bool (*gAnyChosen)() = nullptr;
// Starts as the standard title, so mainTitle has a valid text before the first setTitleImage. The
// pointer it is built from is a constant defined above, so it is set by then.
std::string gTitle = MainWindowTitle;
}  // namespace

void setTitleImage(const char* name) {
  // A null name and an empty one both bring the standard title back. The conversion to std::string
  // makes the + signs join texts.
  gTitle = name && *name ? std::string(name) + " -" + MainWindowTitle : MainWindowTitle;
  setMainTitle(gTitle.c_str());
}

// The pointer leads into gTitle and holds until the next setTitleImage; copy the text to keep it
// longer.
const char* mainTitle() {
  return gTitle.c_str();
}

void setMainWindowView(const MainWindowView* view) {
  gView = view;
}

// The figures are passed on as they come; without a view they are dropped, not kept for a later
// one.
void showSelection(uint32_t count, uint64_t bytes) {
  if (gView) gView->selectionChanged(count, bytes);
}

void showGroupNotice(const char* notice) {
  if (gView) gView->groupNoticeChanged(notice);
}

void showCapacity(const char* line) {
  if (gView) gView->capacityChanged(line);
}

void enableClear(bool on) {
  if (gView) gView->clearEnabled(on);
}

void enableCommands(MainCommands which, bool on) {
  if (gView) gView->commandsEnabled(which, on);
}

void showCaptions(const MainCaptions& captions) {
  if (gView) gView->captionsChanged(captions);
}

// Without a view the window counts as not minimized.
bool mainWindowMinimized() {
  return gView && gView->isMinimized();
}

// Leaves gTitle alone. Long work can therefore put its own text in the title bar and afterwards
// restore the one that mainTitle returns.
void setMainTitle(const char* text) {
  if (gView) gView->setTitle(text);
}

void repaintMainWindow() {
  if (gView) gView->repaint();
}

// This entry is tested by itself, so a view may leave it null; the other entries get no such test.
void showWaitCursor(bool wait) {
  if (gView && gView->setWaitCursor) gView->setWaitCursor(wait);
}

void setChosenQuestion(bool (*anyChosen)()) {
  gAnyChosen = anyChosen;
}

// The question is asked anew at each call, so the answer is as fresh as the list behind it. False
// until a question has been installed.
bool anyFileChosen() {
  return gAnyChosen && gAnyChosen();
}
