// A title folder taken as one file: the parts of a recording, one after the other in
// part order, make one playable stream. Its name is the title folder's name without
// the " [n]" count, with the extension vro; its date is the recording's start; its
// size is the sum of the parts' sizes.
#pragma once

#include <vector>

#include "catalogue/node_store.h"

struct JoinedTitle {
  char name[NodeNameSize];
  NodeInfo info;           // a file's NodeInfo: the size and the date of the whole
  std::vector<int> parts;  // node indices in part order
};

// 0 with the joined file of the title folder node, or -1 (nothing told) when the node
// is no title folder or holds no part.
int joinTitle(int titleNode, JoinedTitle* out);
