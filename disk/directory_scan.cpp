// Placeholder until the directory scan lands: the globals and entry points.
#include "disk/directory_scan.h"

uint32_t usedUnits = 0;
int scanLevel = 0;

int scanDisk() { return -1; }
int rebuildTree() { return -1; }
int scanDirectories() { return -1; }
int scanDirectory(uint32_t, int) { return -1; }
void setPleaseWaitView(const PleaseWaitView*) {}
void capacityLine(char* out, size_t size) {
  if (size > 0) out[0] = 0;
}
void updateCapacityLine() {}
