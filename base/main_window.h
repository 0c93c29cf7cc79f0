// The main window as the engine sees it: its controls, its title and its flags,
// shown through the main window view that the front end installs.
#pragma once

enum MainControlId {
  ControlQuit = 2,
  ControlTree = 2002,
  ControlCopy = 2003,
  ControlOptions = 2004,
  ControlAbout = 2005,
  ControlChosenCount = 2006,
  ControlChosenSize = 2007,
  ControlClear = 2008,
  ControlCapacity = 2009,
  ControlWriteText = 2010,
  ControlGroupNotice = 2011,
};

struct MainWindowView {
  void (*enableControl)(int id, bool on);
  void (*setControlText)(int id, const char* text);
  bool (*isMinimized)();
  void (*setTitle)(const char* text);
  void (*repaint)();
  // The wait cursor while long work pumps no messages; the arrow after it.
  void (*setWaitCursor)(bool wait);
};

// The view in use; nullptr when there is no main window.
void setMainWindowView(const MainWindowView* view);

void enableMainControl(int id, bool on);
void setMainControlText(int id, const char* text);
bool mainWindowMinimized();
void setMainTitle(const char* text);
void repaintMainWindow();
void showWaitCursor(bool wait);

// Whether Clear has anything to clear when long work gives the controls back. The list
// of chosen files, which lies above, installs the question; without one, nothing is.
void setChosenQuestion(bool (*anyChosen)());
bool anyFileChosen();

// The standard window title.
extern const char* const MainWindowTitle;
// The image that the program reads or works through, named in the title (empty: none);
// the title is then the image's name before the standard one.
void setTitleImage(const char* name);
const char* mainTitle();

// Cleared while a copy runs: closing the main window is then refused.
extern bool mainMayClose;
// Set when the scan at start-up failed.
extern bool noDisk;
