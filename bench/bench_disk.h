// The disk the catalogue benchmarks scan: 16,000 catalogue entries, the recordings'
// root files and four folders of pictures under MEDIA.
#pragma once

#include "tests/support/image_builder.h"

image::DiskImage sixteenThousandEntries();
