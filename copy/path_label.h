// How a dialog shows a target path in a label too narrow for it: the drive letter,
// ":\..." and as much of the path's end as fits. The front end measures the texts.
#pragma once

#include <cstddef>

// Width in pixels of the first length bytes of text, as the label's drawing surface
// measures them.
using TextWidthFunction = int (*)(const char* text, size_t length, void* context);

// The text for a label whose client area is clientWidth pixels wide.
void shortenPathForLabel(const char* path, int clientWidth, TextWidthFunction width, void* context,
                         char* out, size_t size);
