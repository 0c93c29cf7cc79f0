// The main window "Oxbane": its class, its creation with the tree, the buttons and
// the status texts, and its procedure, which hands every command and tree event to
// the engine.
#pragma once

#include <windows.h>

inline constexpr wchar_t MainWindowClass[] = L"Oxbane";

// Registers the class and creates the window; 0, -1, or StartupFontFailed.
int createMainWindow();
