#include "catalogue/tree_control.h"

#include "catalogue/memory_tree.h"
#include "platform/system.h"
#include "settings/messages.h"
#include "shell/boxes.h"

namespace {
const TreeControl* gControl = nullptr;
}

int compareTreeTexts(const char* a, const char* b) {
  return sys.compareTexts(a, b);
}

void setTreeControl(const TreeControl* control) {
  gControl = control;
}

const TreeControl& tree() {
  return gControl ? *gControl : *memoryTree();
}

int nodeOfItem(TreeItem item) {
  intptr_t param = 0;
  if (tree().getItem(item, nullptr, 0, nullptr, &param, nullptr) != 0) {
    return showError(messageText(33));
  }
  return static_cast<int>(param);
}
