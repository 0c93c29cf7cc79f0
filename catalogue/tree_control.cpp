/*
 * Hands out the installed tree control, or the in-memory tree while none is set or after null is
 * set.
 */
#include "catalogue/tree_control.h"

#include "base/boxes.h"
#include "base/messages.h"
#include "catalogue/memory_tree.h"

namespace {
const TreeControl* gControl = nullptr;
}

void setTreeControl(const TreeControl* control) {
  gControl = control;
}

const TreeControl& tree() {
  return gControl ? *gControl : *memoryTree();
}

// The index is returned as stored, unchecked against the node count.
int nodeOfItem(TreeItem item) {
  intptr_t param = 0;
  if (tree().getItem(item, nullptr, 0, nullptr, &param, nullptr) != 0) {
    return showError(messageText(MsgTreeItemError));
  }
  return static_cast<int>(param);
}
