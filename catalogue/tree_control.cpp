#include "catalogue/tree_control.h"

#include "catalogue/memory_tree.h"
#include "settings/messages.h"
#include "shell/boxes.h"

namespace {
const TreeControl* gControl = nullptr;
}

int compareTreeTexts(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto x = static_cast<unsigned char>(*a);
    auto y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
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
