// The catalogue's tree control over the main window's SysTreeView32: the engine's
// TreeControl table, with sorted insertion found by the engine's order.
#pragma once

#include <windows.h>

#include "catalogue/tree_control.h"

// The table for the given tree-view control.
const TreeControl* windowsTree(HWND control);

// Stops or resumes the control's drawing while many items change.
void freezeTreeDrawing(bool frozen);
