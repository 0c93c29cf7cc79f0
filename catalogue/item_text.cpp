// Placeholder of the text step: folders show their name, files "  name.extension".
#include "catalogue/item_text.h"

#include <cstdio>
#include <cstring>

#include "catalogue/title_folders.h"
#include "shell/text.h"

ItemTextResult buildItemText(char* text, char* name, char* extension, NodeInfo* info, bool) {
  if (info->kind != KindFolder && extension && *extension) {
    appendText(name, NodeNameSize, ".");
    appendText(name, NodeNameSize, extension);
  }
  if (info->kind == KindFolder) {
    copyText(text, ItemTextSize, name);
  } else {
    formatText(text, ItemTextSize, "  %s", name);
  }
  return {true, -1};
}

void titleText(char* text, size_t size, int partNode) {
  formatText(text, size, "  %s", nodeStore.nodes[partNode].name);
}
