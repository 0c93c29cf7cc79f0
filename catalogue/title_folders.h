// Title folders: the parts of each recording of several parts, gathered in MEDIA into
// a folder of their own named after the recording.
#pragma once

#include <cstddef>

// 0, or -1 after an error box (the tree keeps what was done).
int showTitles();

// The item text of the title folder for the recording of a part node (ItemTextSize).
void titleText(char* text, size_t size, int partNode);
