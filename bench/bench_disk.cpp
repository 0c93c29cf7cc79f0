/*
 * Builds a disk image whose entries add up to exactly 16,000: 2000 recordings, 13,994 pictures,
 * four folders, MEDIA and HDD_LG.
 */
#include "bench/bench_disk.h"

#include <cstdio>
#include <string>

image::DiskImage sixteenThousandEntries() {
  image::Geometry geometry;
  geometry.fat1Sectors = 8;
  image::DiskImage disk(image::Series::Other, geometry);
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  int folders[4];
  for (int f = 0; f < 4; ++f)
    folders[f] = disk.addFolder(media, "Folder " + std::to_string(f));
  // HDD_LG, MEDIA, the recordings' root files, the four folders and their files.
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    // Eight hex digits, unique through the second half: i = 5 gives "00010005".
    snprintf(name, sizeof name, "%04X%04X", i % 4, i);
    disk.addFile(image::DiskImage::Root, name, "str", 524288 * 3 + i, {}, 0,
                 image::Content::Sparse);
  }
  // Dealt out in turn, so the first two folders get 3499 files and the others 3498.
  for (int i = 0; i < 13994; ++i) {
    disk.addFile(folders[i % 4], "File " + std::to_string(i), "jpg", 1000 + i, {}, 0,
                 image::Content::Sparse);
  }
  return disk;
}
