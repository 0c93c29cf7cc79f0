// The main window "Oxbane": its class, its creation with the tree, the buttons and
// the status texts, and its procedure, which hands every command and tree event to
// the engine.
#pragma once

#include <windows.h>

inline constexpr wchar_t MainWindowClass[] = L"Oxbane";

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

// Registers the class and creates the window; 0, -1, or StartupFontFailed.
int createMainWindow();
