/*
 * Builds recorder disks for recovery tests by laying MPEG-2 program streams into FS1 clusters and
 * adding directory records that name them, have lost them, or are left out. Cluster contents go in
 * as raw patches and the table entries are set apart from them, so a cluster can hold a recording
 * while its entry says free. The order of calls is the layout: clusters are taken in the order the
 * pieces are placed, and a newer file's clusters must be written after the deleted recording they
 * overwrite. The pack writer and streamSeconds share one clock format, which packClock reads back.
 */
#include "tests/support/image_recovery.h"

#include <algorithm>

#include "tests/support/image_streams.h"
#include "tests/support/mmedb_builder.h"

namespace image {

namespace {

constexpr uint32_t Pack = 2048;
// 1024 sectors of 512 bytes, the FS1 default of BootFields; a disk with another cluster size would
// get its pieces in the wrong places.
constexpr uint64_t Cluster = 524288;
// Ticks of the 27 MHz pack clock in one second.
constexpr uint64_t Ticks = 27000000;
static_assert(14 + 22 + 2012 == 2048, "a pack is its header, the PES head and the samples");

// Rounds up, and 0 bytes need 0 clusters. The contiguous stream of packStreams has 4 clusters, 300
// packs and 1000 bytes; 300 packs are more than the 256 of a cluster, so it takes 6.
uint32_t clustersOf(size_t bytes) {
  return static_cast<uint32_t>((bytes + Cluster - 1) / Cluster);
}

// The piece of the stream that cluster number index of it holds.
std::vector<uint8_t> piece(const std::vector<uint8_t>& stream, uint32_t index) {
  // Both ends are held to the stream's size: the last piece may be short, and an index past the
  // end gives an empty piece, not a bad range.
  size_t from = std::min<size_t>(stream.size(), size_t{index} * Cluster);
  size_t to = std::min<size_t>(stream.size(), from + Cluster);
  return std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(from),
                              stream.begin() + static_cast<std::ptrdiff_t>(to));
}

std::vector<uint8_t> patternCluster(uint64_t seed, uint64_t offset) {
  std::vector<uint8_t> bytes(Cluster);
  fillPattern(seed, offset, bytes.data(), bytes.size());
  return bytes;
}

// Places clusters and root records on a disk it only refers to, so the disk must outlive it. It
// keeps no state of its own.
class Layout {
 public:
  explicit Layout(DiskImage& disk) : disk_(disk) {}

  // A free cluster holding bytes.
  uint32_t freeCluster(const std::vector<uint8_t>& bytes) {
    // Allocating takes the cluster's number, then entry 0 marks it free again. Callers count on
    // later allocations not returning the same number.
    uint32_t cluster = disk_.allocateCluster();
    disk_.setFat1(cluster, 0);
    write(cluster, bytes);
    return cluster;
  }

  void write(uint32_t cluster, const std::vector<uint8_t>& bytes) {
    // Widened before multiplying: in 32 bits the byte offset would overflow from sector 8388608 (4
    // GiB) on.
    if (!bytes.empty()) disk_.patch(uint64_t{disk_.fs1ClusterSector(cluster)} * 512, bytes);
  }

  // A file record of the root naming the chain of clusters (in use), holding size bytes
  // of the pattern of seed.
  void liveFile(const std::string& name, const std::vector<uint32_t>& clusters, uint64_t size,
                uint64_t seed) {
    // Without a cluster there is no first cluster for the record to name, so no record is added.
    if (clusters.empty()) return;
    for (size_t i = 0; i < clusters.size(); ++i) {
      // Links in the order given, which need not be consecutive: clusters 5 and 7 give 5 -> 7 and
      // 7 -> end of chain.
      disk_.setFat1(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0x0FFFFFFF);
      // The pattern runs on across the chain by file offset. The last cluster is filled whole,
      // even where size ends inside it.
      write(clusters[i], patternCluster(seed, i * Cluster));
    }
    Record record;
    putName(record, disk_.series(), utf16(name), u"str");
    putKind(record, 0x20);
    putFirstCluster(record, clusters.front());
    putStamp(record, Stamp{2009, 5, 1, 21, 0, 0});
    putSize(record, size);
    disk_.addRecord(DiskImage::Root, record);
  }

  // The record of a deleted recording: its first unit and first cluster gone.
  void deletedRecord(const std::string& name, const std::string& extension, uint64_t size,
                     const Stamp& stamp) {
    Record record;
    putName(record, disk_.series(), utf16(name), utf16(extension));
    putKind(record, 0x20);
    putFirstCluster(record, 0);
    putStamp(record, stamp);
    putSize(record, size);
    // Must follow putName, which fills the name area. The rest of the name, the stamp and the size
    // stay readable.
    record.bytes[0] = 0x00;
    record.bytes[1] = 0xE5;
    disk_.addRecord(DiskImage::Root, record);
  }

 private:
  DiskImage& disk_;
};

}  // namespace

void putPackHeader(uint8_t* b, uint64_t clock, uint32_t muxRate) {
  // The clock is a 90 kHz base and a remainder of 0 to 299: clock 301 gives base 1 and extension
  // 1. Only 33 bits of the base are stored, so a later clock wraps.
  uint64_t base = clock / 300;
  auto extension = static_cast<uint32_t>(clock % 300);
  b[0] = 0x00;
  b[1] = 0x00;
  b[2] = 0x01;
  b[3] = 0xBA;
  // 0x40 marks an MPEG-2 pack. The 0x04 here and in bytes 6 and 8, and the low bits set in bytes 9
  // and 12, are marker bits that split up the fields.
  b[4] = static_cast<uint8_t>(0x40 | (base >> 27 & 0x38) | 0x04 | (base >> 28 & 0x03));
  b[5] = static_cast<uint8_t>(base >> 20);
  b[6] = static_cast<uint8_t>((base >> 12 & 0xF8) | 0x04 | (base >> 13 & 0x03));
  b[7] = static_cast<uint8_t>(base >> 5);
  b[8] = static_cast<uint8_t>((base << 3 & 0xF8) | 0x04 | (extension >> 7 & 0x03));
  b[9] = static_cast<uint8_t>((extension << 1 & 0xFE) | 0x01);
  b[10] = static_cast<uint8_t>(muxRate >> 14);
  // 22 bits of mux rate, then two marker bits: 25200 is written as 01 89 C3.
  b[11] = static_cast<uint8_t>(muxRate >> 6);
  b[12] = static_cast<uint8_t>((muxRate << 2 & 0xFC) | 0x03);
  // Reserved bits set and a stuffing length of 0, so the header ends after 14 bytes.
  b[13] = 0xF8;
}

// Each pack is made whole in a buffer and then copied, so only the copy has to deal with a cut
// last pack. muxRate must not be 0, as the clock step is divided by it.
std::vector<uint8_t> packStream(uint64_t size, uint64_t firstClock, uint64_t seed, uint32_t muxRate,
                                uint32_t packSteps) {
  // Each pack: its header (14 bytes), then a PES packet of private stream 1 that fills it:
  // its start code and length (6), flags and a time stamp with one stuffing byte (9), a
  // DVD LPCM header (7: 16 bits, 48 kHz, two channels) and samples of the pattern.
  constexpr uint32_t Samples = Pack - 14 - 6 - 9 - 7;
  constexpr uint64_t SampleBytesPerSecond = 48000 * 4;
  std::vector<uint8_t> stream(size);
  std::vector<uint8_t> pack(Pack);
  for (uint64_t k = 0; k * Pack < size; ++k) {
    // Multiplies before dividing, so rounding does not add up: at mux rate 25200 a pack lasts
    // 43885.71 ticks, and pack 7 stands at 307200, not at 7 * 43885 = 307195.
    uint64_t clock = firstClock + k * packSteps * Pack * Ticks / (uint64_t{muxRate} * 50);
    putPackHeader(pack.data(), clock, muxRate);
    uint8_t* pes = pack.data() + 14;
    // A PES length counts what follows the length field, here 2028 bytes.
    const uint32_t length = Pack - 14 - 6;
    // The samples' time at 90 kHz, half a second after the start.
    uint64_t pts = 45000 + k * Samples / 4 * 90000 / (SampleBytesPerSecond / 4);
    // The header data length 6 is the 5-byte time stamp and the stuffing byte 0xFF. That byte
    // leaves 2012 bytes of samples, 503 whole 4-byte sample pairs; without it 2013 would split
    // one.
    const uint8_t head[] = {0x00,
                            0x00,
                            0x01,
                            0xBD,
                            static_cast<uint8_t>(length >> 8),
                            static_cast<uint8_t>(length),
                            0x81,
                            0x80,
                            0x06,
                            static_cast<uint8_t>(0x21 | (pts >> 29 & 0x0E)),
                            static_cast<uint8_t>(pts >> 22),
                            static_cast<uint8_t>((pts >> 14 & 0xFE) | 0x01),
                            static_cast<uint8_t>(pts >> 7),
                            static_cast<uint8_t>((pts << 1 & 0xFE) | 0x01),
                            0xFF,
                            0xA0,
                            0x01,
                            0x00,
                            0x04,
                            0x00,
                            0x01,
                            0x80};
    std::copy(std::begin(head), std::end(head), pes);
    // The pattern's offset is the samples' place in the stream, headers counted: the first pack's
    // samples start at offset 36.
    fillPattern(seed, k * Pack + Pack - Samples, pack.data() + Pack - Samples, Samples);
    size_t count = static_cast<size_t>(std::min<uint64_t>(Pack, size - k * Pack));
    std::copy(pack.begin(), pack.begin() + static_cast<std::ptrdiff_t>(count),
              stream.begin() + static_cast<std::ptrdiff_t>(k * Pack));
  }
  return stream;
}

namespace {

// The clock of a pack header at b, or -1 for no pack header.
int64_t packClock(const uint8_t* b) {
  // Tests the start code and the MPEG-2 mark only; the marker bits are not checked.
  if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA || (b[4] & 0xC0) != 0x40) return -1;
  // Gathers the base from the places putPackHeader gave it, leaving out the marker bits between.
  uint64_t base = uint64_t{(b[4] >> 3) & 7u} << 30 | uint64_t{b[4] & 3u} << 28 |
                  uint64_t{b[5]} << 20 | uint64_t{(b[6] >> 3) & 0x1Fu} << 15 |
                  uint64_t{b[6] & 3u} << 13 | uint64_t{b[7]} << 5 | uint64_t{b[8]} >> 3;
  return static_cast<int64_t>(base * 300 + ((b[8] & 3u) << 7 | b[9] >> 1));
}

}  // namespace

uint32_t streamSeconds(const std::vector<uint8_t>& stream) {
  if (stream.size() < Pack) return 0;
  int64_t first = packClock(stream.data());
  if (first < 0) return 0;
  int64_t last = first;
  // Looks only at multiples of 2048 bytes. Places without a pack header are passed over, and a cut
  // last pack is not counted.
  for (size_t at = Pack; at + Pack <= stream.size(); at += Pack) {
    int64_t clock = packClock(stream.data() + at);
    if (clock >= 0) last = clock;
  }
  // Round the clock's circle of 2^33 periods of 300 ticks.
  const int64_t wrap = (int64_t{1} << 33) * 300;
  // A last clock below the first counts as one turn of the circle: from one second before the wrap
  // to one second after it is 2 seconds. Longer spans lose whole turns.
  int64_t span = ((last - first) % wrap + wrap) % wrap;
  // Half a second is added before dividing, so 1.5 seconds give 2.
  return static_cast<uint32_t>((static_cast<uint64_t>(span) + Ticks / 2) / Ticks);
}

uint32_t streamClusters(uint64_t size) {
  return clustersOf(static_cast<size_t>(size));
}

uint32_t RecorderScene::freeCluster(const std::vector<uint8_t>& bytes) {
  uint32_t cluster = disk_.allocateCluster();
  disk_.setFat1(cluster, 0);
  if (!bytes.empty()) disk_.patch(uint64_t{disk_.fs1ClusterSector(cluster)} * 512, bytes);
  return cluster;
}

void RecorderScene::writeStream(const std::vector<uint32_t>& clusters,
                                const std::vector<uint8_t>& stream) {
  // Clusters beyond the stream's end get an empty piece and are left alone; stream bytes beyond
  // the last cluster are dropped. The table is not touched.
  for (uint32_t i = 0; i < clusters.size(); ++i) {
    std::vector<uint8_t> bytes = piece(stream, i);
    if (!bytes.empty()) disk_.patch(uint64_t{disk_.fs1ClusterSector(clusters[i])} * 512, bytes);
  }
}

std::vector<uint32_t> RecorderScene::freeStream(const std::vector<uint8_t>& stream) {
  std::vector<uint32_t> clusters;
  for (uint32_t i = 0; i < clustersOf(stream.size()); ++i)
    clusters.push_back(freeCluster(piece(stream, i)));
  return clusters;
}

void RecorderScene::liveFile(const std::string& name, const std::vector<uint32_t>& clusters,
                             uint64_t size, uint64_t seed) {
  // A temporary is enough, as Layout writes everything to the disk.
  Layout(disk_).liveFile(name, clusters, size, seed);
}

std::vector<uint32_t> RecorderScene::liveStream(const std::string& name,
                                                const std::vector<uint8_t>& stream,
                                                const Stamp& stamp) {
  uint32_t count = clustersOf(stream.size());
  uint32_t first = disk_.allocateChain(count);
  std::vector<uint32_t> clusters;
  // allocateChain gives consecutive clusters, so the others are counted up from the first.
  for (uint32_t i = 0; i < count; ++i)
    clusters.push_back(first + i);
  writeStream(clusters, stream);
  Record record;
  putName(record, disk_.series(), utf16(name), u"str");
  putKind(record, 0x20);
  putFirstCluster(record, first);
  putStamp(record, stamp);
  putSize(record, stream.size());
  disk_.addRecord(DiskImage::Root, record);
  return clusters;
}

void RecorderScene::deletedRecord(const std::string& name, const std::string& extension,
                                  uint64_t size, const Stamp& stamp) {
  Layout(disk_).deletedRecord(name, extension, size, stamp);
}

// Made by recorderStream, not by packStream. They take 6, 4, 6 and 3 clusters; the contiguous one
// ends inside a pack, the others at a whole one.
RecoveryStreams packStreams() {
  RecoveryStreams streams;
  streams.contiguous = recorderStream(4 * Cluster + 300 * Pack + 1000, 0, 101);
  streams.fragmented = recorderStream(3 * Cluster + 40 * Pack, Ticks / 25, 102);
  streams.reused = recorderStream(6 * Cluster, Ticks * 3 / 100, 103);
  streams.lost = recorderStream(3 * Cluster, 400 * Ticks, 104);
  return streams;
}

DiskImage recoveryImage(const RecoveryStreams& streams, RecoveryLayout* where) {
  RecoveryLayout layout;
  DiskImage disk(Series::Other);
  disk.addFolder(DiskImage::Root, "MEDIA");
  Layout place(disk);
  // A recording that stays, and the database that still lists the contiguous one.
  mmedb::Database database;
  mmedb::Recording kept;
  kept.title = "Concert";
  kept.parts = {{mmedb::partName(2, "0000C0DE"), 700000, 60}};
  mmedb::Recording gone;
  gone.title = "Film night";
  layout.contiguousName = mmedb::partName(2, "0000AAAA");
  gone.parts = {
      {layout.contiguousName, streams.contiguous.size(), streamSeconds(streams.contiguous)}};
  // Only these two are listed; the fragmented, reused and lost recordings have no entry in the
  // database.
  database.recordings = {kept, gone};
  disk.addFile(DiskImage::Root, kept.parts[0].name, "str", 700000, Stamp{2009, 5, 1, 20, 0, 0}, 11);

  // Deleted, in consecutive clusters.
  for (uint32_t i = 0; i < clustersOf(streams.contiguous.size()); ++i)
    layout.contiguous.push_back(place.freeCluster(piece(streams.contiguous, i)));
  layout.contiguousStamp = Stamp{2008, 3, 15, 21, 0, 0};
  place.deletedRecord(layout.contiguousName, "str", streams.contiguous.size(),
                      layout.contiguousStamp);

  // Deleted, its clusters between those of a live file.
  std::vector<uint32_t> live;
  uint32_t fragments = clustersOf(streams.fragmented.size());
  for (uint32_t i = 0; i < fragments; ++i) {
    layout.fragmented.push_back(place.freeCluster(piece(streams.fragmented, i)));
    // Allocated in turn with the free ones: 4 fragments get 3 live clusters between them, and none
    // follows the last. Their links and contents come from liveFile below.
    if (i + 1 < fragments) live.push_back(disk.allocateCluster());
  }
  place.liveFile(mmedb::partName(2, "0000BEEF"), live, live.size() * Cluster, 12);
  layout.fragmentedName = mmedb::partName(2, "0000BBBB");
  layout.fragmentedStamp = Stamp{2008, 4, 1, 8, 30, 0};
  place.deletedRecord(layout.fragmentedName, "str", streams.fragmented.size(),
                      layout.fragmentedStamp);

  // Garbage, and a cluster of packs whose clock continues nothing.
  for (uint64_t seed : {201, 202}) {
    std::vector<uint8_t> bytes = patternCluster(seed, 0);
    bytes[0] = 0xFF;  // never a start code
    layout.garbage.push_back(place.freeCluster(bytes));
  }
  // Starts at 3000 s, far from the recordings' clocks, which start near 0 or at 400 s.
  layout.stray = place.freeCluster(packStream(Cluster, 3000 * Ticks, 203));

  // Deleted, two clusters of it taken by a newer recording.
  uint32_t reusedCount = clustersOf(streams.reused.size());
  for (uint32_t i = 0; i < reusedCount; ++i) {
    uint32_t cluster = place.freeCluster(piece(streams.reused, i));
    layout.reused.push_back(cluster);
    // Of the 6 clusters, 0, 1, 4 and 5 keep the old stream, which leaves a gap in its middle.
    if (i == 2 || i == 3) layout.reusedTaken.push_back(cluster);
  }
  // Has to come after the loop: it links entries that freeCluster set to 0 and patches over the
  // pieces written there.
  place.liveFile(mmedb::partName(2, "0000DDDD"), layout.reusedTaken, 2 * Cluster, 13);
  layout.reusedName = mmedb::partName(2, "0000CCCC");
  layout.reusedStamp = Stamp{2008, 5, 20, 19, 45, 0};
  place.deletedRecord(layout.reusedName, "str", streams.reused.size(), layout.reusedStamp);
  // The recording's index file, deleted with it: no stream.
  place.deletedRecord(layout.reusedName, "idx", 9000, layout.reusedStamp);

  // In use, but no record names it.
  uint32_t lostCount = clustersOf(streams.lost.size());
  // The chain stays linked in the table, unlike the free clusters above, and no record is added
  // for it.
  uint32_t lost = disk.allocateChain(lostCount);
  for (uint32_t i = 0; i < lostCount; ++i) {
    layout.lost.push_back(lost + i);
    place.write(lost + i, piece(streams.lost, i));
  }

  mmedb::addTo(disk, database);
  if (where) *where = layout;
  return disk;
}

}  // namespace image
