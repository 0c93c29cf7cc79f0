#include "disk/directory_scan.h"

uint32_t usedUnits = 0;
int scanLevel = 0;
