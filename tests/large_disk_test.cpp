// The sizes that matter to 32-bit code: a sparse image of a 2 TiB recorder disk, read
// through the system table past 4 GiB and up to its last clusters: its geometry and
// capacity, the scan, a copy of a file at the end of the disk, and reads inside a file
// of more than 4 GiB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "copy/extract.h"
#include "copy/target_file.h"
#include "disk/cluster_index.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "settings/settings.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/tree_dump.h"

namespace {

constexpr uint32_t Cluster = 524288;
constexpr uint64_t Sectors = uint64_t{1} << 32;  // 2 TiB of 512-byte sectors
constexpr uint64_t HugeSize = (uint64_t{5} << 30) + 12345;

class LargeDiskTest : public CopyTest {
 protected:
  // FAT 1 for the largest FS1 (4,194,304 clusters, 16 MiB), FS1 up to the last 4096
  // sectors of the 2 TiB image, FS2 in them.
  static image::DiskImage twoTebibyteDisk() {
    image::Geometry geometry;
    geometry.fat1Sectors = 32768;
    geometry.fs1TotalSectors = static_cast<uint32_t>(Sectors - 63 - 4096);
    image::DiskImage disk(image::Series::Other, geometry);
    disk.setImageSize(Sectors * 512);
    return disk;
  }

  // The last cluster of FS1 that lies whole before its end.
  static uint32_t lastWholeCluster(const image::DiskImage& disk) {
    uint64_t fs1End = 63 + uint64_t{disk.fs1TotalSectors()};
    return static_cast<uint32_t>((fs1End - disk.fs1DataStart()) / 1024);
  }

  // A file of one cluster at cluster, its bytes the pattern of seed.
  static void addFileAt(image::DiskImage& disk, const std::string& name, uint32_t cluster,
                        uint32_t size, uint64_t seed) {
    image::Record record;
    image::putName(record, disk.series(), image::utf16(name), u"vro");
    image::putKind(record, 0x20);
    image::putFirstCluster(record, cluster);
    image::putStamp(record, image::Stamp{});
    image::putSize(record, size);
    disk.addRecord(image::DiskImage::Root, record);
    disk.setFat1(cluster, 0x0FFFFFFF);
    std::vector<uint8_t> bytes(size);
    image::fillPattern(seed, 0, bytes.data(), size);
    disk.patch(uint64_t{disk.fs1ClusterSector(cluster)} * 512, bytes);
  }
};

TEST_F(LargeDiskTest, TwoTebibyteDiskIsReadToItsLastClusters) {
  image::DiskImage disk = twoTebibyteDisk();
  uint32_t last = lastWholeCluster(disk);
  addFileAt(disk, "LAST", last, 300000, 9);
  // A file of more than 4 GiB: its clusters follow each other from cluster 2.
  uint32_t huge =
      disk.addFile(image::DiskImage::Root, "HUGE", "vro", HugeSize, {}, 0, image::Content::Sparse);
  // Bytes at 4.5 GiB into it, and at its very end.
  const uint64_t inside = (uint64_t{9} << 29) + 1000;
  std::vector<uint8_t> mark(4096);
  image::fillPattern(5, inside, mark.data(), mark.size());
  uint32_t insideCluster = huge + static_cast<uint32_t>(inside / Cluster);
  disk.patch(uint64_t{disk.fs1ClusterSector(insideCluster)} * 512 + inside % Cluster, mark);
  std::vector<uint8_t> tail(12345);
  image::fillPattern(6, HugeSize - tail.size(), tail.data(), tail.size());
  uint32_t tailCluster = huge + static_cast<uint32_t>((HugeSize - 1) / Cluster);
  disk.patch(uint64_t{disk.fs1ClusterSector(tailCluster)} * 512, tail);
  openDisk(disk);

  // The geometry and the capacity line of the whole disk.
  EXPECT_EQ(recorderDisk.fs1ClusterCount, 4194304u);
  EXPECT_EQ(recorderDisk.fs2DataStart, disk.fs2DataStart());
  EXPECT_GT(uint64_t{recorderDisk.fs2DataStart} * 512, uint64_t{2047} << 30);
  char line[512];
  capacityLine(line, sizeof line);
  EXPECT_NE(std::string(line).find("Capacity:2048.00 Gb"), std::string::npos) << line;

  // The scan lists both files with their sizes.
  useStoredNames();
  settings.sizeUnit = 0;
  ASSERT_EQ(scanDisk(), 0);
  EXPECT_NE(findItem("LAST.vro"), NoItem);
  TreeItem item = findItem("HUGE.vro");
  ASSERT_NE(item, NoItem);
  uint64_t size = nodeStore.nodes[nodeOfItem(item)].info.size;  // out of the packed record
  EXPECT_EQ(size, HugeSize);
  EXPECT_NE(itemText(item).find("5 368 721 465"), std::string::npos) << itemText(item);

  // The file at the end of the disk is copied byte for byte.
  std::string target = join(folder(), "LAST.vro");
  ASSERT_EQ(openTargetFile(target.c_str()), 0);
  int copied = extractFile(fileInfo(last, 300000, {}), "Copying of a file", target.c_str());
  EXPECT_EQ(finishTarget(copied == 0), 0);
  EXPECT_TRUE(holdsPattern(target, 9, 300000));

  // Reads inside the file of more than 4 GiB land on its bytes.
  ClusterIndex index;
  indexClusters(huge, HugeSize, &index);
  EXPECT_EQ(indexedBytes(index), HugeSize);
  std::vector<uint8_t> got(mark.size());
  ASSERT_EQ(readIndexed(index, inside, got.data(), static_cast<uint32_t>(got.size())),
            IndexedReadDone);
  EXPECT_EQ(got, mark);
  got.resize(tail.size());
  ASSERT_EQ(
      readIndexed(index, HugeSize - tail.size(), got.data(), static_cast<uint32_t>(got.size())),
      IndexedReadDone);
  EXPECT_EQ(got, tail);
  EXPECT_TRUE(fake::boxes.empty());
}

}  // namespace
