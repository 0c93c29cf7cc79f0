// Builds recorder disk images: boot sectors 0, 63 and 64, both allocation tables, the
// FS1 directories of either series, the FS2 root with its files (MME.DB), file
// contents in a checkable pattern, and the faults tests need. Images are written as
// sparse files. Used by the tests, tools/mkimage, the demo and the benchmarks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mmedb {
struct Database;
}

namespace image {

enum class Series { Other, RH200 };

// How a file's clusters are filled.
enum class Content {
  Pattern,  // patternByte(seed, offset) for every byte of the file
  Sparse,   // nothing written: the clusters read as zeros
};

struct Stamp {
  uint16_t year = 2008;
  uint8_t month = 3;
  uint8_t day = 15;
  uint8_t hour = 12;
  uint8_t minute = 30;
  uint8_t second = 0;
};

// The fields of boot sector 63 or 64 that the recorder disk is recognised by.
struct BootFields {
  std::string oem = "LGEINC  ";
  std::string labelAndType = "VOLUMELABE FAT32   ";
  uint8_t tableCount = 1;
  uint8_t media = 0xF8;
  uint16_t sectorsPerCluster = 0;  // 0: 1024 for sector 63, 8 for sector 64
};

struct Geometry {
  uint16_t reserved63 = 32;      // FAT 1 starts at sector 63 + this
  uint32_t fat1Sectors = 4;      // FS1 has fat1Sectors * 128 clusters
  uint32_t gapBeforeFat2 = 0;    // sectors between FAT 1 and FAT 2
  uint32_t fat2Sectors = 1;      // FS2 has fat2Sectors * 128 clusters
  uint32_t gapAfterFat2 = 0;     // sectors between FAT 2 and FS1's data
  uint16_t reserved64 = 0;       // FS2 data starts at 63 + FS1's total sectors +
  uint32_t fs2DataOffset = 0;    //   reserved64 + fs2DataOffset
  uint32_t fs1TotalSectors = 0;  // 0: enough for every FS1 cluster
};

// Byte of the checkable pattern at offset of a file with the given seed.
uint8_t patternByte(uint64_t seed, uint64_t offset);
void fillPattern(uint64_t seed, uint64_t offset, uint8_t* out, size_t count);

// A 128-byte directory record.
struct Record {
  uint8_t bytes[128] = {};
};

// Name area of a record in the series' layout: name (at most 41 units) and extension.
void putName(Record& record, Series series, const std::u16string& name,
             const std::u16string& extension);
void putKind(Record& record, uint16_t kind);  // 0x30 folder, 0x20 file
void putFirstCluster(Record& record, uint32_t cluster);
void putStamp(Record& record, const Stamp& stamp);
void putSize(Record& record, uint64_t size);
uint32_t firstClusterOf(const Record& record);

std::u16string utf16(const std::string& utf8);

class Writer;

class DiskImage {
 public:
  explicit DiskImage(Series series = Series::Other, const Geometry& geometry = Geometry{});

  Series series() const { return series_; }
  const Geometry& geometry() const { return geometry_; }

  // Derived places.
  uint32_t fat1Start() const;
  uint32_t fat2Start() const;  // where FAT 2 is written
  uint32_t fs1DataStart() const;
  uint32_t fs1ClusterCount() const { return geometry_.fat1Sectors * 128; }
  uint32_t fs2ClusterCount() const { return geometry_.fat2Sectors * 128; }
  uint32_t fs1TotalSectors() const;
  uint32_t fs2DataStart() const;
  uint32_t fs1ClusterSector(uint32_t cluster) const;
  uint32_t fs2ClusterSector(uint32_t cluster) const;

  // Directories are numbered: 0 is the root.
  static constexpr int Root = 0;
  int addFolder(int parent, const std::string& name, const Stamp& stamp = Stamp{});
  // Adds a file of size bytes with a fresh chain; returns its first cluster (0 for an
  // empty file).
  uint32_t addFile(int parent, const std::string& name, const std::string& extension, uint64_t size,
                   const Stamp& stamp = Stamp{}, uint64_t seed = 0,
                   Content content = Content::Pattern);
  // Appends a record exactly as given (deleted records, odd marks, folders with sizes).
  void addRecord(int directory, const Record& record);
  std::vector<Record>& records(int directory);
  uint32_t clusterOf(int directory) const;
  int directoryCount() const { return static_cast<int>(directories_.size()); }
  // Leaves out the "." and ".." records of directories made from now on.
  void setDotRecords(bool on) { dotRecords_ = on; }

  // Clusters and tables.
  uint32_t allocateCluster();
  uint32_t allocateChain(uint32_t count);  // consecutive, linked, ended
  void setFat1(uint32_t cluster, uint32_t value);
  uint32_t fat1(uint32_t cluster) const;
  void setFat2(uint32_t cluster, uint32_t value);
  uint32_t fat2(uint32_t cluster) const;
  void writeFat2(bool on) { writeFat2_ = on; }

  // FS2: a file in the FS2 root (MME.DB), its clusters allocated in FS2.
  uint32_t addFs2File(const std::string& name, const std::string& extension,
                      const std::vector<uint8_t>& bytes, const Stamp& stamp = Stamp{});
  std::vector<Record>& fs2Records() { return fs2Root_; }

  // Boot sectors and sector 0.
  BootFields boot63;
  BootFields boot64;
  uint32_t fat2HintDistance = 0xFFFFFFFFu;  // offset 450 of sector 0; default: the truth

  // Raw bytes written last, over everything else.
  void patch(uint64_t offset, const std::vector<uint8_t>& bytes);
  // Writes a file's data over the chain it was given (used after changing its chain).
  void setImageSize(uint64_t bytes) { imageSize_ = bytes; }  // 0: what the content needs

  // Writes the image as a sparse file. 0 on success.
  int save(const std::string& path) const;
  // The image's bytes, in memory; or written over bytes (grown where they are shorter),
  // which keep what the image does not write.
  std::vector<uint8_t> image() const;
  void writeOver(std::vector<uint8_t>& bytes) const;

 private:
  // Writes everything; the image's size.
  uint64_t writeAll(Writer& out) const;

  struct Directory {
    uint32_t cluster = 0;
    std::vector<Record> records;
  };
  struct FileData {
    uint32_t firstCluster = 0;
    uint64_t size = 0;
    uint64_t seed = 0;
  };

  Series series_;
  Geometry geometry_;
  std::vector<Directory> directories_;
  std::vector<FileData> files_;
  std::map<uint32_t, uint32_t> fat1_;
  std::map<uint32_t, uint32_t> fat2_;
  std::vector<Record> fs2Root_;
  std::map<uint32_t, std::vector<uint8_t>> fs2Data_;  // FS2 cluster -> 4096 bytes
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> patches_;
  uint32_t nextCluster_ = 2;
  uint32_t nextFs2Cluster_ = 2;
  bool writeFat2_ = true;
  bool dotRecords_ = true;
  uint64_t imageSize_ = 0;
};

// A small disk that is not a recorder disk (a PC's own disk as drive 0).
int savePlainImage(const std::string& path, uint64_t bytes);

// The demo disk: a few recordings (one in three parts) with their MME.DB in the
// given layout (0 to 5), and the folders of the series (JUKEBOX, PHOTO, VIDEO for
// RH200; MEDIA folders otherwise). gapAfterFat2 moves FS1's data area that many sectors
// further.
inline constexpr int DemoLayout = 2;
DiskImage demoImage(Series series, int layout = DemoLayout, uint32_t gapAfterFat2 = 0);
// The same disk with the recordings of another database (of the demo's parts, their
// titles changed, say).
DiskImage demoImage(Series series, const mmedb::Database& database, uint32_t gapAfterFat2 = 0);

}  // namespace image
