/*
 * Collects a disk of two file systems as directories, FAT entries, file descriptions and patches,
 * and turns them into bytes only when asked. The add methods hand out clusters and append 128-byte
 * records; save, image and writeOver all end in writeAll, which sends the pieces to a Writer
 * backed by a file or by memory. Later writes cover earlier ones, so the order in writeAll matters
 * and patches come last. writeAll changes nothing in the object, so an image can be written,
 * altered and written again. demoImage fills such a disk from a database of recordings.
 */
#include "tests/support/image_builder.h"

#include "tests/support/mmedb_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace image {

// Where an image is written: a sparse file, or memory.
class Writer {
 public:
  virtual ~Writer() = default;
  // end_ holds the farthest byte reached rather than the last one written, so pieces may come in
  // any order; writeAll derives the image size from it.
  void write(uint64_t offset, const void* data, size_t size) {
    put(offset, data, size);
    end_ = std::max(end_, offset + size);
  }
  uint64_t end() const { return end_; }

 private:
  virtual void put(uint64_t offset, const void* data, size_t size) = 0;
  uint64_t end_ = 0;
};

namespace {

constexpr uint32_t SectorSize = 512;
constexpr uint32_t LargeCluster = 1024 * SectorSize;
constexpr uint32_t SmallCluster = 8 * SectorSize;
// 524288 / 128 gives 4096 records to a directory cluster.
constexpr uint32_t RecordsPerDirectory = LargeCluster / 128;
constexpr uint32_t EndOfChain = 0x0FFFFFFFu;
constexpr uint32_t MediaMark = 0x00FFFFF8u;

// Low byte first, as in put32 and put64: 0x1234 is stored as 34 12. The UTF-16 units of names are
// the exception, with their high byte first.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The SplitMix64 mixing step: neighbouring inputs give unrelated words, and the unsigned products
// are meant to wrap.
uint64_t splitmix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Names are big-endian units, so the character goes in the odd byte: index 1 is unit 0 and index 3
// is unit 1. RH200 pads with spaces up to unit 44, the last before the kind field.
Record dotRecord(Series series, bool twoDots, uint32_t cluster) {
  Record record;
  record.bytes[1] = '.';
  if (twoDots) {
    record.bytes[3] = '.';
  } else if (series == Series::RH200) {
    record.bytes[3] = ' ';
  }
  if (series == Series::RH200) {
    for (int unit = 2; unit < 45; ++unit)
      record.bytes[2 * unit + 1] = ' ';
  }
  putKind(record, 0x30);
  putFirstCluster(record, cluster);
  return record;
}

class FileWriter : public Writer {
 public:
  // The trunc mode creates the file or empties an existing one. Seeking past the end and writing
  // there leaves a hole, which keeps large images sparse.
  explicit FileWriter(const std::string& path)
      : out_(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) {}
  bool ok() const { return static_cast<bool>(out_); }
  // Buffered data may fail only when flushed by close. The fail state also stays set after an
  // earlier failed write, so this one test covers every put.
  bool close() {
    out_.close();
    return !out_.fail();
  }

 private:
  void put(uint64_t offset, const void* data, size_t size) override {
    out_.seekp(static_cast<std::streamoff>(offset));
    out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::fstream out_;
};

class MemoryWriter : public Writer {
 public:
  explicit MemoryWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

 private:
  void put(uint64_t offset, const void* data, size_t size) override {
    // Grows but never shrinks, and fills any gap with zeros; bytes already there and not written
    // to keep their value.
    if (bytes_.size() < offset + size) bytes_.resize(static_cast<size_t>(offset + size));
    memcpy(bytes_.data() + offset, data, size);
  }
  std::vector<uint8_t>& bytes_;
};

}  // namespace

// Any byte can be computed on its own, without the ones before it: offset 13 is byte 5 of word 1.
// Equal seed and offset always give the same byte.
uint8_t patternByte(uint64_t seed, uint64_t offset) {
  uint64_t word = splitmix(seed * 0x100000001B3ull ^ (offset / 8));
  return static_cast<uint8_t>(word >> (8 * (offset % 8)));
}

// Gives the same bytes as patternByte, but mixes once per eight where it can. With offset 13 and
// count 20, three single bytes reach the boundary at 16, two whole words follow, and one byte is
// left.
void fillPattern(uint64_t seed, uint64_t offset, uint8_t* out, size_t count) {
  size_t i = 0;
  while (i < count && (offset + i) % 8 != 0) {
    out[i] = patternByte(seed, offset + i);
    ++i;
  }
  for (; i + 8 <= count; i += 8) {
    uint64_t word = splitmix(seed * 0x100000001B3ull ^ ((offset + i) / 8));
    for (int b = 0; b < 8; ++b)
      out[i + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  for (; i < count; ++i)
    out[i] = patternByte(seed, offset + i);
}

// The lead byte tells how many continuation bytes follow: C3 A9 becomes 0xE9. The input is not
// validated, and a sequence cut off by the end of the string yields the bits gathered so far.
std::u16string utf16(const std::string& utf8) {
  std::u16string result;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t code;
    int more;
    if (c < 0x80) {
      code = c;
      more = 0;
    } else if (c >= 0xF0) {
      code = c & 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      code = c & 0x0F;
      more = 2;
    } else {
      code = c & 0x1F;
      more = 1;
    }
    ++i;
    for (; more > 0 && i < utf8.size(); --more, ++i) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    // Above 0xFFFF a surrogate pair is needed: U+1F600 leaves 0xF600 after the subtraction and
    // becomes D83D DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(code));
    }
  }
  return result;
}

// Fills all 45 units, bytes 0 to 89, so nothing of an older name remains. RH200 pads with spaces
// and has a space at unit 41 before three extension units; the other series pads with zeros and
// has four extension units from 41. Longer names and extensions are cut.
void putName(Record& record, Series series, const std::u16string& name,
             const std::u16string& extension) {
  auto unit = [&](int index, char16_t value) {
    record.bytes[2 * index] = static_cast<uint8_t>(value >> 8);
    record.bytes[2 * index + 1] = static_cast<uint8_t>(value);
  };
  char16_t pad = series == Series::RH200 ? u' ' : u'\0';
  for (int i = 0; i < 41; ++i)
    unit(i, i < static_cast<int>(name.size()) ? name[i] : pad);
  if (series == Series::RH200) {
    unit(41, u' ');
    for (int i = 0; i < 3; ++i) {
      unit(42 + i, i < static_cast<int>(extension.size()) ? extension[i] : u' ');
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      unit(41 + i, i < static_cast<int>(extension.size()) ? extension[i] : u'\0');
    }
  }
}

void putKind(Record& record, uint16_t kind) {
  put16(record.bytes + 90, kind);
}

void putFirstCluster(Record& record, uint32_t cluster) {
  put32(record.bytes + 92, cluster);
}

// Byte 99 is skipped and left as it was; the year takes two bytes, low byte first.
void putStamp(Record& record, const Stamp& stamp) {
  record.bytes[96] = stamp.second;
  record.bytes[97] = stamp.minute;
  record.bytes[98] = stamp.hour;
  record.bytes[100] = stamp.day;
  record.bytes[101] = stamp.month;
  put16(record.bytes + 102, stamp.year);
}

void putSize(Record& record, uint64_t size) {
  put64(record.bytes + 104, size);
}

uint32_t firstClusterOf(const Record& record) {
  const uint8_t* p = record.bytes + 92;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The root is the first directory, so it has index 0, and it sits in cluster 1. Its own two dot
// entries name cluster 1 and, having no parent, cluster 0.
DiskImage::DiskImage(Series series, const Geometry& geometry)
    : series_(series), geometry_(geometry) {
  Directory root;
  root.cluster = 1;
  root.records.push_back(dotRecord(series_, false, 1));
  root.records.push_back(dotRecord(series_, true, 0));
  directories_.push_back(root);
}

// Sector positions build on each other from the boot sector at 63: reserved sectors, FAT 1, a gap,
// FAT 2, a gap, then the data of FS1. Changing one geometry value moves everything after it.
uint32_t DiskImage::fat1Start() const {
  return 63 + geometry_.reserved63;
}

uint32_t DiskImage::fat2Start() const {
  return fat1Start() + geometry_.fat1Sectors + geometry_.gapBeforeFat2;
}

uint32_t DiskImage::fs1DataStart() const {
  return fat2Start() + geometry_.fat2Sectors + geometry_.gapAfterFat2;
}

// Counted from sector 63, not from the start of the disk. A total given in the geometry takes
// precedence; it moves the data of FS2 but not that of FS1.
uint32_t DiskImage::fs1TotalSectors() const {
  if (geometry_.fs1TotalSectors) return geometry_.fs1TotalSectors;
  return fs1DataStart() - 63 + fs1ClusterCount() * 1024;
}

uint32_t DiskImage::fs2DataStart() const {
  return 63 + fs1TotalSectors() + geometry_.reserved64 + geometry_.fs2DataOffset;
}

// Clusters are numbered from 1: cluster 1 lies at the data start and cluster 3 begins 2048 sectors
// later. Zero is not a valid argument.
uint32_t DiskImage::fs1ClusterSector(uint32_t cluster) const {
  return fs1DataStart() + (cluster - 1) * 1024;
}

uint32_t DiskImage::fs2ClusterSector(uint32_t cluster) const {
  return fs2DataStart() + (cluster - 1) * 8;
}

// Numbers only go up and are not reused, even when setFat1 later clears the entry. The new cluster
// is a chain of one until allocateChain links it.
uint32_t DiskImage::allocateCluster() {
  uint32_t cluster = nextCluster_++;
  fat1_[cluster] = EndOfChain;
  return cluster;
}

// Relies on allocateCluster giving consecutive numbers: three clusters from 10 are linked 10 to
// 11, 11 to 12, and 12 ends the chain. A count of 0 takes nothing and returns 0, the first cluster
// of an empty file.
uint32_t DiskImage::allocateChain(uint32_t count) {
  if (count == 0) return 0;
  uint32_t first = nextCluster_;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t cluster = allocateCluster();
    if (i + 1 < count) fat1_[cluster] = cluster + 1;
  }
  return first;
}

void DiskImage::setFat1(uint32_t cluster, uint32_t value) {
  fat1_[cluster] = value;
}

// A cluster never set reads as 0, a free entry.
uint32_t DiskImage::fat1(uint32_t cluster) const {
  auto found = fat1_.find(cluster);
  return found == fat1_.end() ? 0 : found->second;
}

void DiskImage::setFat2(uint32_t cluster, uint32_t value) {
  fat2_[cluster] = value;
}

uint32_t DiskImage::fat2(uint32_t cluster) const {
  auto found = fat2_.find(cluster);
  return found == fat2_.end() ? 0 : found->second;
}

// Returns the index of the new directory, to be passed as the parent of what goes inside it. The
// record in the parent and the folder's own dot entry must name the same cluster.
int DiskImage::addFolder(int parent, const std::string& name, const Stamp& stamp) {
  Directory folder;
  folder.cluster = allocateCluster();
  if (dotRecords_) {
    folder.records.push_back(dotRecord(series_, false, folder.cluster));
    folder.records.push_back(dotRecord(series_, true, directories_[parent].cluster));
  }
  Record record;
  putName(record, series_, utf16(name), u"");
  putKind(record, 0x30);
  putFirstCluster(record, folder.cluster);
  putStamp(record, stamp);
  directories_[parent].records.push_back(record);
  directories_.push_back(folder);
  return static_cast<int>(directories_.size()) - 1;
}

uint32_t DiskImage::addFile(int parent, const std::string& name, const std::string& extension,
                            uint64_t size, const Stamp& stamp, uint64_t seed, Content content) {
  // Rounds up, so 524289 bytes take two clusters and 0 bytes take none.
  uint32_t clusters = static_cast<uint32_t>((size + LargeCluster - 1) / LargeCluster);
  uint32_t first = allocateChain(clusters);
  Record record;
  putName(record, series_, utf16(name), utf16(extension));
  putKind(record, 0x20);
  putFirstCluster(record, first);
  putStamp(record, stamp);
  putSize(record, size);
  directories_[parent].records.push_back(record);
  // Only the seed and the place are kept; the bytes are generated when the image is written. For
  // other content the clusters and the record still exist, but no data is written to them.
  if (content == Content::Pattern && size > 0) files_.push_back({first, size, seed});
  return first;
}

void DiskImage::addRecord(int directory, const Record& record) {
  directories_[directory].records.push_back(record);
}

std::vector<Record>& DiskImage::records(int directory) {
  return directories_[directory].records;
}

uint32_t DiskImage::clusterOf(int directory) const {
  return directories_[directory].cluster;
}

// Unlike addFile, keeps the real bytes, cut into clusters of 4096 and padded with zeros: 5000
// bytes take two clusters, the second holding 904. The record goes in the root of FS2, which is
// its only directory here.
uint32_t DiskImage::addFs2File(const std::string& name, const std::string& extension,
                               const std::vector<uint8_t>& bytes, const Stamp& stamp) {
  uint32_t count = static_cast<uint32_t>((bytes.size() + SmallCluster - 1) / SmallCluster);
  uint32_t first = count ? nextFs2Cluster_ : 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t cluster = nextFs2Cluster_++;
    fat2_[cluster] = i + 1 < count ? cluster + 1 : EndOfChain;
    std::vector<uint8_t> data(SmallCluster, 0);
    size_t from = static_cast<size_t>(i) * SmallCluster;
    size_t n = std::min<size_t>(SmallCluster, bytes.size() - from);
    memcpy(data.data(), bytes.data() + from, n);
    fs2Data_[cluster] = data;
  }
  Record record;
  putName(record, series_, utf16(name), utf16(extension));
  putKind(record, 0x20);
  putFirstCluster(record, first);
  putStamp(record, stamp);
  putSize(record, bytes.size());
  fs2Root_.push_back(record);
  return first;
}

// Held back until the image is written, then applied in the order added, so a later patch wins
// where two overlap.
void DiskImage::patch(uint64_t offset, const std::vector<uint8_t>& bytes) {
  patches_.emplace_back(offset, bytes);
}

int DiskImage::save(const std::string& path) const {
  FileWriter out(path);
  if (!out.ok()) return -1;
  uint64_t size = writeAll(out);
  if (!out.close()) return -1;
  std::error_code error;
  // Sets the exact length: it extends the file without writing data, or cuts it when the given
  // size is smaller than what was written.
  std::filesystem::resize_file(path, size, error);
  return error ? -1 : 0;
}

std::vector<uint8_t> DiskImage::image() const {
  std::vector<uint8_t> bytes;
  writeOver(bytes);
  return bytes;
}

// Writes onto what the buffer already holds, so old bytes survive wherever this image writes
// nothing. A longer buffer keeps its length.
void DiskImage::writeOver(std::vector<uint8_t>& bytes) const {
  MemoryWriter out(bytes);
  auto size = static_cast<size_t>(writeAll(out));
  if (bytes.size() < size) bytes.resize(size);
}

uint64_t DiskImage::writeAll(Writer& out) const {
  const uint64_t sector = SectorSize;

  // Sector 0 and the boot sectors.
  uint8_t sector0[SectorSize] = {};
  // The distance between the two FATs comes from the geometry unless a test sets its own; all ones
  // means none was set.
  put32(sector0 + 450,
        fat2HintDistance != 0xFFFFFFFFu ? fat2HintDistance : fat2Start() - fat1Start());
  sector0[510] = 0x55;
  sector0[511] = 0xAA;
  out.write(0, sector0, SectorSize);
  // Shared by both boot sectors. The fields can override the cluster size, with 0 meaning the
  // usual one, and text longer than its slot is cut.
  auto boot = [&](uint32_t number, const BootFields& fields, uint16_t reserved, uint32_t total,
                  uint32_t tableSectors, uint32_t dataOffset, uint16_t clusterSectors) {
    uint8_t bytes[SectorSize] = {};
    bytes[0] = 0xEB;
    bytes[1] = 0x58;
    bytes[2] = 0x90;
    memcpy(bytes + 3, fields.oem.data(), std::min<size_t>(8, fields.oem.size()));
    put16(bytes + 11, SectorSize);
    put16(bytes + 14, reserved);
    bytes[16] = fields.tableCount;
    bytes[21] = fields.media;
    put32(bytes + 32, total);
    put32(bytes + 36, tableSectors);
    put32(bytes + 52, dataOffset);
    memcpy(bytes + 71, fields.labelAndType.data(),
           std::min<size_t>(19, fields.labelAndType.size()));
    put16(bytes + 96, fields.sectorsPerCluster ? fields.sectorsPerCluster : clusterSectors);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    out.write(number * sector, bytes, SectorSize);
  };
  boot(63, boot63, geometry_.reserved63, fs1TotalSectors(), geometry_.fat1Sectors,
       fs1DataStart() - fat1Start(), 1024);
  boot(64, boot64, geometry_.reserved64, 0, geometry_.fat2Sectors, geometry_.fs2DataOffset, 8);

  // Directories of FS1; a root of more than one cluster continues in a second one.
  std::map<uint32_t, uint32_t> fat1 = fat1_;
  std::vector<std::pair<uint32_t, const Record*>> placed;  // cluster, first record
  // Continuation clusters come after all those handed out, without advancing nextCluster_, so
  // writing twice gives the same result.
  uint32_t next = nextCluster_;
  for (const Directory& directory : directories_) {
    size_t count = directory.records.size();
    uint32_t cluster = directory.cluster;
    // 5000 records give 4096 in the first cluster and 904 in the next. A directory with no
    // records, possible when dot entries are off, writes nothing at all.
    for (size_t from = 0; from < count; from += RecordsPerDirectory) {
      if (from > 0) {
        // Only the root can continue, in a cluster of its own named by FAT 1 entry 1.
        uint32_t more = next++;
        fat1[1] = more;
        fat1[more] = EndOfChain;
        cluster = more;
      }
      std::vector<uint8_t> bytes(LargeCluster, 0);
      size_t n = std::min<size_t>(RecordsPerDirectory, count - from);
      memcpy(bytes.data(), directory.records.data() + from, n * 128);
      out.write(static_cast<uint64_t>(fs1ClusterSector(cluster)) * sector, bytes.data(),
                bytes.size());
    }
  }
  // Entry 0 gets the media mark only if no test has set it, so a deliberate value survives.
  if (!fat1.count(0)) fat1[0] = MediaMark;

  // FAT 1 and FAT 2: only the sectors that hold entries are written, so a table of any
  // declared size costs what it holds.
  auto writeTable = [&](uint32_t start, uint32_t count,
                        const std::map<uint32_t, uint32_t>& entries) {
    std::map<uint32_t, std::vector<uint8_t>> sectors;
    for (const auto& [cluster, value] : entries) {
      // Entries past the last cluster are dropped, since they would land beyond the table.
      if (cluster >= count) continue;
      std::vector<uint8_t>& bytes = sectors[cluster / 128];
      bytes.resize(SectorSize);
      // Four bytes an entry, 128 to a sector: cluster 300 goes to sector 2 at byte 176. Other
      // entries of that sector are kept, as resize leaves an already full-sized vector alone.
      put32(bytes.data() + cluster % 128 * 4, value);
    }
    for (const auto& [index, bytes] : sectors)
      out.write((uint64_t{start} + index) * sector, bytes.data(), bytes.size());
  };
  writeTable(fat1Start(), fs1ClusterCount(), fat1);
  if (writeFat2_) {
    std::map<uint32_t, uint32_t> fat2 = fat2_;
    if (!fat2.count(0)) fat2[0] = MediaMark;
    if (!fat2.count(1)) fat2[1] = 0;
    writeTable(fat2Start(), fs2ClusterCount(), fat2);
  }

  // FS2: its root directory in cluster 1 and the files' clusters.
  std::vector<uint8_t> fs2Root(SmallCluster, 0);
  // One cluster holds 32 records; the root of FS2 does not continue, so only the first 32 are
  // written.
  if (!fs2Root_.empty()) {
    memcpy(fs2Root.data(), fs2Root_.data(), std::min<size_t>(32, fs2Root_.size()) * 128);
  }
  out.write(static_cast<uint64_t>(fs2ClusterSector(1)) * sector, fs2Root.data(), fs2Root.size());
  for (const auto& [cluster, data] : fs2Data_) {
    out.write(static_cast<uint64_t>(fs2ClusterSector(cluster)) * sector, data.data(), data.size());
  }

  // File contents along their chains as first built.
  std::vector<uint8_t> buffer(LargeCluster);
  for (const FileData& file : files_) {
    uint32_t cluster = file.firstCluster;
    // Steps through consecutive clusters instead of following the FAT, so a test can break or
    // reroute a chain with setFat1 while the data stays where it was.
    for (uint64_t offset = 0; offset < file.size; offset += LargeCluster, ++cluster) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(LargeCluster, file.size - offset));
      fillPattern(file.seed, offset, buffer.data(), n);
      out.write(static_cast<uint64_t>(fs1ClusterSector(cluster)) * sector, buffer.data(), n);
    }
  }

  // Last, so that patches can overwrite any structure above. They also count towards the end of
  // the image.
  for (const auto& [offset, bytes] : patches_)
    out.write(offset, bytes.data(), bytes.size());

  // The image ends with the data area of FS2 unless a size was given.
  return imageSize_ ? imageSize_
                    : std::max<uint64_t>(out.end(), (fs2DataStart() + 8ull * 8) * sector);
}

int savePlainImage(const std::string& path, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  uint8_t mbr[SectorSize] = {};
  mbr[446] = 0x80;  // one partition entry, as a PC's own disk has
  mbr[450] = 0x07;
  put32(mbr + 454, 2048);
  // The partition's length leaves out the 2048 sectors before it: an image of 10 MiB has 20480
  // sectors and gets 18432.
  put32(mbr + 458, static_cast<uint32_t>(bytes / SectorSize) - 2048);
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  out.write(reinterpret_cast<const char*>(mbr), SectorSize);
  out.close();
  if (!out) return -1;
  std::error_code error;
  // Only the first sector is written; the resize extends the rest as zeros.
  std::filesystem::resize_file(path, bytes, error);
  return error ? -1 : 0;
}

DiskImage demoImage(Series series, int layout, uint32_t gapAfterFat2) {
  return demoImage(series, mmedb::demoDatabase(layout), gapAfterFat2);
}

// Everything follows from the arguments, with a fixed stamp and a running seed, so equal arguments
// give equal images while each file has a pattern of its own.
DiskImage demoImage(Series series, const mmedb::Database& database, uint32_t gapAfterFat2) {
  Geometry geometry;
  geometry.fat1Sectors = 8;  // 1024 clusters of 512 KiB
  geometry.gapAfterFat2 = gapAfterFat2;
  DiskImage disk(series, geometry);
  Stamp stamp{2008, 3, 15, 20, 15, 0};
  // Recordings: stream and index files in the root, as MME.DB describes them.
  uint64_t seed = 1;
  for (const mmedb::Recording& recording : database.recordings) {
    for (const mmedb::Part& part : recording.parts) {
      for (const char* extension : {"str", "idx"}) {
        // The first letter tells the two extensions apart: the stream takes the part's size, the
        // index a fixed 4096 bytes.
        uint64_t size = extension[0] == 's' ? part.size : 4096;
        // The new record must be the last in the root, since the mark below is put on back().
        disk.addFile(DiskImage::Root, part.name, extension, size, stamp, seed++);
        // The recorder marks the files of a recording of several parts.
        if (recording.parts.size() > 1) put32(disk.records(DiskImage::Root).back().bytes + 120, 1);
      }
      // Moves on an hour after each part and wraps at midnight without changing the day: 20, 21,
      // 22, 23, 0.
      stamp.hour = static_cast<uint8_t>((stamp.hour + 1) % 24);
    }
  }
  mmedb::addTo(disk, database);
  // The folder trees differ by series: RH200 keeps music, photos and video in folders of the root
  // beside an empty MEDIA, the other puts them all under MEDIA.
  if (series == Series::RH200) {
    int jukebox = disk.addFolder(DiskImage::Root, "JUKEBOX", stamp);
    disk.addFile(jukebox, "Song one", "mp3", 3000000, stamp, seed++);
    disk.addFile(jukebox, "Song two", "mp3", 2500000, stamp, seed++);
    int photo = disk.addFolder(DiskImage::Root, "PHOTO", stamp);
    int holiday = disk.addFolder(photo, "Holiday", stamp);
    disk.addFile(holiday, "Beach", "jpg", 800000, stamp, seed++);
    disk.addFile(holiday, "Hills", "jpg", 650000, stamp, seed++);
    int video = disk.addFolder(DiskImage::Root, "VIDEO", stamp);
    disk.addFile(video, "Wedding", "avi", 4000000, stamp, seed++);
    disk.addFolder(DiskImage::Root, "MEDIA", stamp);
  } else {
    int media = disk.addFolder(DiskImage::Root, "MEDIA", stamp);
    int music = disk.addFolder(media, "Music", stamp);
    disk.addFile(music, "Song one", "mp3", 3000000, stamp, seed++);
    int pictures = disk.addFolder(media, "Pictures", stamp);
    disk.addFile(pictures, "Beach", "jpg", 800000, stamp, seed++);
    disk.addFile(media, "Wedding", "avi", 4000000, stamp, seed++);
  }
  return disk;
}

}  // namespace image
