// The catalogue tree as lines of text, for tests: two blanks per depth, then the
// item text without trailing blanks.
#pragma once

#include <string>
#include <vector>

#include "catalogue/tree_control.h"

std::vector<std::string> treeLines();

// The same with each item's node name instead of its text.
std::vector<std::string> treeNames();

// The item whose node name is name (the first in tree order), or NoItem.
TreeItem findItem(const std::string& name);
