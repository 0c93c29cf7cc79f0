#include "copy/copy_options.h"

CopyOptions copyOptions;
