// Placeholder of the text step: folders show their name, files "  name.extension".
#include "catalogue/item_text.h"

#include <cstdio>
#include <cstring>

#include "catalogue/title_folders.h"
#include "shell/boxes.h"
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

// Placeholder formatters until the item texts land: digits grouped in threes.
namespace {
char gGrouped[128];
char gGroupedFraction[128];

// Copies digits[0..count) right to left into out ending before position end, a blank
// after every third character; returns the position of the leftmost character placed
// or -1 when none was.
int placeGrouped(const char* digits, int count, char* out, int end) {
  int position = end - 1;
  int placed = 0;
  int leftmost = -1;
  for (int i = count - 1; i >= 0 && position >= 0; --i) {
    out[position] = digits[i];
    leftmost = position;
    --position;
    if (++placed % 3 == 0) --position;
  }
  return leftmost;
}
}  // namespace

const char* groupThousands(const char* digits, int width) {
  if (width < 0) width = 0;
  if (width > static_cast<int>(sizeof gGrouped) - 1) width = sizeof gGrouped - 1;
  memset(gGrouped, ' ', static_cast<size_t>(width));
  gGrouped[width] = 0;
  placeGrouped(digits, static_cast<int>(strlen(digits)), gGrouped, width);
  return gGrouped;
}

const char* groupThousandsFraction(const char* digits, int width, int decimals) {
  int length = static_cast<int>(strlen(digits));
  int d = decimals > 0 ? decimals + 1 : 0;
  if (d > length) d = length;
  if (width >= 99 || width < 0 || length + (length - d) / 3 >= 99) {
    showError("Char_Dig");
    gGroupedFraction[0] = 0;
    return gGroupedFraction;
  }
  memset(gGroupedFraction, ' ', static_cast<size_t>(width));
  gGroupedFraction[width] = 0;
  int tail = d < width ? d : width;
  memcpy(gGroupedFraction + width - tail, digits + length - tail, static_cast<size_t>(tail));
  int leftmost = -1;
  // The first non-blank character from the left, to keep a minus sign at its digits.
  int last = placeGrouped(digits, length - d, gGroupedFraction, width - tail);
  for (int p = last; p >= 0 && p < width - tail; ++p) {
    if (gGroupedFraction[p] != ' ') {
      leftmost = p;
      break;
    }
  }
  if (leftmost >= 0 && gGroupedFraction[leftmost] == '-' && leftmost + 1 < width &&
      gGroupedFraction[leftmost + 1] == ' ') {
    gGroupedFraction[leftmost] = ' ';
    gGroupedFraction[leftmost + 1] = '-';
  }
  return gGroupedFraction;
}

const char* groupThousands64(uint64_t value) {
  char digits[64];
  snprintf(digits, sizeof digits, "%16.0f", static_cast<double>(value));
  return groupThousands(digits, 22);
}
