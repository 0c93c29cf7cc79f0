/*
 * Passes the comparison of two item texts straight to the platform layer.
 */
#include "catalogue/tree_items.h"

#include "platform/system.h"

int compareTreeTexts(const char* a, const char* b) {
  return sys.compareTexts(a, b);
}
