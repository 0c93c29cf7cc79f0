// Placeholder until title folders land.
#include "catalogue/title_folders.h"

int showTitles() { return 0; }
