// The Windows program as a whole: installs the windows' views, starts the program in
// the engine's order, runs the message loop, and ends.
#pragma once

#include <windows.h>

// Fills every view of the engine with the windows of this program (the system table
// is filled already).
void installWindowsViews(HINSTANCE instance, int showCommand);

// The program's command line (its own path first): a disk image named after it is
// opened as the recorder disk at the start.
void takeCommandLine(const wchar_t* commandLine);

// The whole run, as WinMain runs it; the exit code.
int runProgram(HINSTANCE instance, int showCommand);

// Destroys what a run left (windows, classes, the single-instance mark), so that a
// test can start the program again in the same process.
void endProgramForTests();
