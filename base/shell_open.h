// Opening a file or a folder with the program the user chose for it: a recording's
// sample with the user's player, a target folder with the file manager. The front end
// installs the view (the Windows program through the shell); without one nothing is
// opened and the user is told.
#pragma once

// Told with the path when nothing can open it.

struct ShellOpenView {
  // Opens the path; 0, or -1 after telling the user.
  int (*open)(const char* path);
};

// The view in use; nullptr: nothing can be opened.
void setShellOpenView(const ShellOpenView* view);

// Opens the path through the view. 0, or -1 after a message.
int openWithUserProgram(const char* path);
