// A target path in a dialog's label, shortened from the front when it is too wide.
#pragma once

#include <windows.h>

void setPathLabel(HWND dialog, int control, const char* path);
