// The program's start-up in its order, and its shutdown. The steps that need windows
// (the single-instance mark, the main window, the system and rights checks, the trace
// window) belong to the front end's startup view; what runs when, which question or
// message a step brings, and what a failed step means are decided here.
#pragma once

struct StartupView {
  // Takes the single-instance mark; true when another copy of the program holds it.
  bool (*takeSingleInstanceMark)();
  void (*dropSingleInstanceMark)();
  // Gives every dialog of the process the program icon.
  void (*giveDialogsTheIcon)();
  // The common controls and what the system's dialogs need (released with the window
  // resources).
  void (*initCommonControls)();
  // The brush of the button-face colour. 0, or -1.
  int (*createBackgroundBrush)();
  // Registers the main window's class, creates the window, shows and updates it.
  // 0, -1, or StartupFontFailed when one of its fonts could not be created.
  int (*createMainWindow)();
  // True on the NT family from version 4 on.
  bool (*systemSupported)();
  // Enables the take-ownership privilege: one of RightsCheck.
  int (*checkRights)();
  // Registers the map and trace window classes and creates the trace window. 0, or -1.
  int (*createServiceWindows)();
  // Deletes the fonts and the brush (those that exist) and ends what initCommonControls
  // started.
  void (*releaseWindowResources)();
  void (*postQuit)();
  // Gives the tree the keyboard's focus once the scan is done, so that the keys of its
  // context menu work at once (nullptr: nothing to focus).
  void (*focusTree)() = nullptr;
};

inline constexpr int StartupFontFailed = -2;

enum RightsCheck {
  RightsGranted = 0,
  RightsNotGranted = 1,
  RightsNoToken = -10,
  RightsNoPrivilegeName = -11,
};

void setStartupView(const StartupView* view);

// Everything before the message loop. 0 when the loop is to run; -1 when the program
// ends at once (after its message, if the step has one).
int startProgram();

// Closes the recorder disk, gives every large buffer back, deletes the samples of the
// session and forgets the recovery's kept list, deletes the window resources and posts
// the quit message. Only the first call after a start does
// anything, so the Quit button and the main window's destruction may both call it.
void shutdownProgram();

// The session ends while long work runs (the user did not wait, or the system forced
// it): the work stops as a confirmed Abort stops it, and the file being written is
// deleted at once, as the process may end before the work unwinds.
void endSessionDuringWork();

// Whether the shutdown has run since the last start.
bool programShutDown();
