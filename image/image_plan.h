// The imager's plan: the bytes of the recorder disk in four areas, in the order of their
// value to the user, each byte in one area only:
//   1. what the scan needs: the boot sectors and the geometry, FAT 1, FAT 2, every
//      directory cluster and MME.DB (all that the scan read, and the tables' places);
//   2. the clusters of the live recordings and files in the tree's order, the chosen
//      files first;
//   3. the clusters the recovery's saved search found items in, then the other free
//      clusters;
//   4. everything else of FS1 and FS2, then the rest of the device.
// A file's clusters are its chain as far as it goes for the file's size.
#pragma once

#include <cstdint>
#include <vector>

#include "disk/image_map.h"

enum ImageArea { AreaMetadata = 0, AreaUsed = 1, AreaFound = 2, AreaRest = 3, AreaCount = 4 };

struct ImagePlan {
  uint64_t deviceSize = 0;
  std::vector<MapSpan> areas[AreaCount];  // in the order they are read
};

// A file of the tree whose clusters area 2 holds: its node and where its bytes lie.
struct PlannedFile {
  int node = -1;
  std::vector<MapSpan> spans;
};

// Builds the plan for the open disk of deviceSize bytes from its geometry, FAT 1, the
// tree, the chosen files and the saved search; scanned are the bytes the scan read.
// files (may be null) receives the files of area 2 in their order.
void buildImagePlan(uint64_t deviceSize, const std::vector<MapSpan>& scanned, ImagePlan* plan,
                    std::vector<PlannedFile>* files);

// The bytes of the spans.
uint64_t spanBytes(const std::vector<MapSpan>& spans);
