/*
 * Plays a recorder's life on a small disk image: a seeded run of steps records streams and deletes
 * them, taking clusters by one of four policies. Recording writes data, chain and root records at
 * once, while deleting frees the chain and marks the records but leaves the data and its pack
 * owners, so the owners tell what survives of deleted recordings. The end of the run fills
 * untouched clusters, adds the database and writes the disk's structures over the image. All
 * choices come from one random sequence, so adding, dropping or reordering a draw changes the
 * history of every seed.
 */
#include "tests/support/recorder_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/support/mmedb_builder.h"

namespace history {

namespace {

constexpr uint32_t Pack = 2048;
constexpr uint32_t PacksPerCluster = 256;
constexpr uint64_t Cluster = uint64_t{Pack} * PacksPerCluster;
constexpr uint64_t Ticks = 27000000;
constexpr uint32_t FatSectors = 1;  // 128 clusters
constexpr int Steps = 36;
constexpr uint32_t EndOfChain = 0x0FFFFFFF;
constexpr int DatabaseLayout = 2;

class Random {
 public:
  // The state advances by a fixed odd step and next() mixes a copy of it (SplitMix64), so seeds
  // that are neighbours still give unrelated sequences.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    uint64_t x = (state_ += 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
  // From 0 to count - 1.
  uint32_t below(uint32_t count) { return static_cast<uint32_t>(next() % count); }
  // below(100) gives 0 to 99, so 0 percent never happens and 100 always does.
  bool chance(uint32_t percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// The recorder: its disk, what each cluster and pack holds, and how it takes clusters.
class Recorder {
 public:
  Recorder(uint64_t seed, Allocation allocation, std::vector<uint8_t>& image)
      : random_(seed),
        allocation_(allocation),
        disk_(image::Series::Other, geometry()),
        image_(image) {
    int media = disk_.addFolder(image::DiskImage::Root, "MEDIA");
    clusters_ = disk_.fs1ClusterCount();
    // Cluster 1 is the root; the folder MEDIA has one too.
    free_.assign(clusters_, true);
    free_[0] = free_[1] = false;
    free_[disk_.clusterOf(media)] = false;
    // The image: its data area written as the history goes (clusters never written are
    // zeros), the rest at its end.
    image_.resize(uint64_t{disk_.fs1ClusterSector(clusters_)} * 512);
    written_.assign(clusters_, false);
    owners_.assign(size_t{clusters_} * PacksPerCluster, PackOwner{});
    reuseRecords_ = random_.chance(50);
    lazyDatabase_ = random_.chance(25);
  }

  void run(History* history) {
    for (int step = 0; step < Steps; ++step) {
      // With nothing live there is nothing to remove, so the step records and the 62 percent draw
      // is skipped.
      if (live().empty() || random_.chance(62)) {
        record();
      } else {
        remove(live()[random_.below(static_cast<uint32_t>(live().size()))]);
      }
    }
    finish(history);
  }

 private:
  static image::Geometry geometry() {
    image::Geometry geometry;
    geometry.fat1Sectors = FatSectors;
    return geometry;
  }

  // The numbers come in recording order, so the front is the oldest, which record() relies on when
  // it makes room.
  std::vector<uint32_t> live() const {
    std::vector<uint32_t> numbers;
    for (const Recording& r : recordings_) {
      if (r.live) numbers.push_back(r.number);
    }
    return numbers;
  }

  uint32_t freeCount() const {
    return static_cast<uint32_t>(std::count(free_.begin(), free_.end(), true));
  }

  uint32_t lowestFree() const {
    for (uint32_t c = 2; c < clusters_; ++c) {
      if (free_[c]) return c;
    }
    // 0 stands for a full disk, since cluster 0 is never free.
    return 0;
  }

  // The next cluster by the history's policy; after is the one the file took last (0
  // before its first).
  uint32_t take(uint32_t after) {
    uint32_t chosen = 0;
    // Each policy needs a free cluster to exist; record() makes sure of it before its first call.
    switch (allocation_) {
      case Allocation::LowestFree:
        chosen = lowestFree();
        break;
      case Allocation::RecentlyFreed:
        // The cluster freed last goes first. After a removal that freed 5, 6, 7 and then the index
        // file's 8, the next file gets 8, 7, 6, 5, so old data is overwritten from its end.
        while (!freed_.empty() && !free_[freed_.back()])
          freed_.pop_back();
        if (!freed_.empty()) {
          chosen = freed_.back();
          freed_.pop_back();
        } else {
          chosen = lowestFree();
        }
        break;
      case Allocation::NextFit:
        // The search starts behind the cluster taken last and wraps round. After the disk's last
        // cluster roving_ equals clusters_, which the modulo turns into 0.
        for (uint32_t i = 0; i < clusters_ && chosen == 0; ++i) {
          uint32_t c = (roving_ + i) % clusters_;
          if (c >= 2 && free_[c]) chosen = c;
        }
        roving_ = chosen + 1;
        break;
      case Allocation::LargestRun:
        // A file goes on into the next cluster while that is free, and looks for a new run only
        // when it is blocked or just starting.
        if (after != 0 && after + 1 < clusters_ && free_[after + 1]) {
          chosen = after + 1;
        } else {
          uint32_t best = 0;
          uint32_t bestLength = 0;
          for (uint32_t c = 2; c < clusters_;) {
            if (!free_[c]) {
              ++c;
              continue;
            }
            uint32_t start = c;
            while (c < clusters_ && free_[c])
              ++c;
            // Of runs of equal length the first wins. With 4 to 6 and 10 to 19 free, a new file
            // starts at 10.
            if (c - start > bestLength) {
              best = start;
              bestLength = c - start;
            }
          }
          chosen = best;
        }
        break;
    }
    free_[chosen] = false;
    return chosen;
  }

  // Links the clusters in file order, which need not rise: 5, 9, 6 gives 5 to 9, 9 to 6, and 6 the
  // end mark.
  void chain(const std::vector<uint32_t>& clusters) {
    for (size_t i = 0; i < clusters.size(); ++i)
      disk_.setFat1(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : EndOfChain);
  }

  // Dates rise by a day with each number, and no day passes 25, so every month has it. Number 30
  // gives 2006, month 2, day 6, 19:30.
  image::Stamp stampOf(uint32_t number) const {
    image::Stamp stamp;
    stamp.year = static_cast<uint16_t>(2006 + number / 300);
    stamp.month = static_cast<uint8_t>(1 + number / 25 % 12);
    stamp.day = static_cast<uint8_t>(1 + number % 25);
    stamp.hour = static_cast<uint8_t>(6 + number % 17);
    stamp.minute = static_cast<uint8_t>(number * 7 % 60);
    return stamp;
  }

  // A root record, in a deleted record's place when the history reuses them.
  void addRecord(const image::Record& record) {
    std::vector<image::Record>& records = disk_.records(image::DiskImage::Root);
    if (reuseRecords_) {
      for (image::Record& old : records) {
        // These are the marks that remove() leaves: both bytes and a first cluster of 0. Taking
        // the place wipes out what the deleted record still told of its file.
        if (old.bytes[0] == 0x00 && old.bytes[1] == 0xE5 && image::firstClusterOf(old) == 0) {
          old = record;
          return;
        }
      }
    }
    records.push_back(record);
  }

  image::Record fileRecord(const Recording& r, const char* extension, uint32_t first,
                           uint64_t size) const {
    image::Record record;
    image::putName(record, image::Series::Other, image::utf16(r.fileName), image::utf16(extension));
    image::putKind(record, 0x20);
    image::putFirstCluster(record, first);
    image::putStamp(record, r.stamp);
    image::putSize(record, size);
    return record;
  }

  // Writes the bytes at the cluster's start; a cluster written for the first time is
  // zeros behind them.
  void write(uint32_t cluster, const uint8_t* bytes, size_t size) {
    uint8_t* at = image_.data() + uint64_t{disk_.fs1ClusterSector(cluster)} * 512;
    // Only the first write clears the rest. Later ones leave the former file's bytes behind the
    // new data, as remains to be recovered. size must not exceed Cluster, or the length here wraps
    // round.
    if (!written_[cluster]) memset(at + size, 0, Cluster - size);
    written_[cluster] = true;
    memcpy(at, bytes, size);
  }

  void record() {
    Recording r;
    // Numbers count from 1, so recording n is at recordings_[n - 1], and 0xA000 + n keeps the file
    // names apart.
    r.number = static_cast<uint32_t>(recordings_.size() + 1);
    char id[16];
    snprintf(id, sizeof id, "0000%04X", 0xA000 + r.number);
    r.fileName = mmedb::partName(DatabaseLayout, id);
    r.title = "Rec " + std::to_string(r.number);
    r.stamp = stampOf(r.number);
    r.quality = static_cast<int>(random_.below(image::RecorderFormatCount));
    // Near 0: the recorder's own small offset, at times none.
    r.firstClock = random_.chance(25) ? 0 : random_.below(Ticks / 10);
    r.seed = random_.next();
    r.endCode = random_.chance(30);
    uint32_t clusters = random_.chance(15) ? 1 + random_.below(2) : 2 + random_.below(9);
    // At least one pack, so the last cluster is never empty; 256 fills it.
    uint32_t lastPacks = 1 + random_.below(PacksPerCluster);
    // Room for it and its index file: the oldest recordings go first.
    while (freeCount() < clusters + 1 && !live().empty())
      remove(live().front());
    clusters = std::min(clusters, freeCount() - 1);
    // 3 clusters with 10 packs in the last make 2 * 256 + 10 = 522 packs, or 1069056 bytes.
    r.size = (uint64_t{clusters - 1} * PacksPerCluster + lastPacks) * Pack;
    const image::StreamFormat& format = image::recorderFormat(r.quality);
    // The time from the first pack to the last, without firstClock. At 8448000 bits per second in
    // all, 522 packs give 521 steps, 26855181 ticks, which the next statement rounds to 1 second.
    uint64_t lastClock = (r.packs() - 1) * uint64_t{2016} * 8 * Ticks /
                         (uint64_t{format.videoRate} + format.audioRate);
    r.duration = static_cast<uint32_t>((lastClock + Ticks / 2) / Ticks);

    std::vector<uint8_t>& stream = stream_;
    // The stream is made from the fields of r, so size, firstClock, seed, quality and endCode must
    // be set by now.
    r.stream(&stream);
    r.streamHash = streamHash(stream.data(), stream.size());
    uint32_t last = 0;
    for (uint32_t i = 0; i < clusters; ++i) {
      last = take(last);
      r.clusters.push_back(last);
      size_t from = size_t{i} * Cluster;
      size_t count = std::min<size_t>(Cluster, stream.size() - from);
      write(last, stream.data() + from, count);
      // Packs behind the stream's end keep their former owner, because write() leaves their bytes
      // alone.
      for (uint32_t p = 0; p * Pack < count; ++p)
        owners_[size_t{last} * PacksPerCluster + p] = {r.number, i * PacksPerCluster + p};
    }
    chain(r.clusters);
    // The index file: one cluster of bytes that hold no pack.
    uint32_t index = take(last);
    // 522 packs give 8272 bytes. The loop below then clears the owners of 5 packs, the fifth too,
    // though only 80 of its bytes are overwritten.
    uint64_t indexSize = 4096 + uint64_t{r.packs()} * 8;
    std::vector<uint8_t> bytes(indexSize);
    image::fillPattern(r.seed, 0, bytes.data(), bytes.size());
    bytes[0] = 0x49;
    write(index, bytes.data(), bytes.size());
    for (uint32_t p = 0; p * Pack < indexSize; ++p)
      owners_[size_t{index} * PacksPerCluster + p] = PackOwner{};
    chain({index});
    // Kept in step with recordings_: both grow by one in each call.
    indexCluster_.push_back(index);

    addRecord(fileRecord(r, "str", r.clusters.front(), r.size));
    addRecord(fileRecord(r, "idx", index, indexSize));
    r.inDatabase = true;
    recordings_.push_back(std::move(r));
  }

  // Neither the data nor owners_ is touched here; they change when a later file takes the
  // clusters.
  void remove(uint32_t number) {
    Recording& r = recordings_[number - 1];
    r.live = false;
    // A lazy database goes on listing the deleted recording.
    r.inDatabase = lazyDatabase_;
    std::vector<uint32_t> freed = r.clusters;
    freed.push_back(indexCluster_[number - 1]);
    for (uint32_t c : freed) {
      disk_.setFat1(c, 0);
      free_[c] = true;
      freed_.push_back(c);
    }
    for (image::Record& record : disk_.records(image::DiskImage::Root)) {
      uint32_t first = image::firstClusterOf(record);
      // Finds both the stream's and the index file's record. Records deleted earlier have first
      // cluster 0 and cannot match.
      if (first == r.clusters.front() || first == indexCluster_[number - 1]) {
        record.bytes[0] = 0x00;
        record.bytes[1] = 0xE5;
        image::putFirstCluster(record, 0);
      }
    }
  }

  void finish(History* history) {
    // Cluster 1 is the root, which the image writes with the other directories.
    for (uint32_t c = 2; c < clusters_; ++c) {
      // Must run before writeOver: a folder's cluster never went through write(), so it is cleared
      // here too and its contents come after.
      if (!written_[c])
        memset(image_.data() + uint64_t{disk_.fs1ClusterSector(c)} * 512, 0, Cluster);
    }
    mmedb::Database database;
    database.layout = DatabaseLayout;
    for (const Recording& r : recordings_) {
      if (!r.inDatabase) continue;
      mmedb::Recording entry;
      entry.title = r.title;
      entry.start = {r.stamp.year, r.stamp.month, r.stamp.day, r.stamp.hour, r.stamp.minute, 0};
      entry.nameTime = {r.stamp.year, r.stamp.month, r.stamp.day, r.stamp.hour, r.stamp.minute};
      entry.parts = {{r.fileName, r.size, r.duration}};
      database.recordings.push_back(entry);
    }
    // The database has to be on the disk before writeOver puts the disk's structures into the
    // image.
    mmedb::addTo(disk_, database);
    disk_.writeOver(image_);
    // The members are moved out, so a Recorder can run only once.
    history->disk = std::move(disk_);
    history->recordings = std::move(recordings_);
    history->owners = std::move(owners_);
  }

  Random random_;
  Allocation allocation_;
  image::DiskImage disk_;
  uint32_t clusters_ = 0;
  std::vector<bool> free_;
  std::vector<uint32_t> freed_;  // in the order they were freed
  // Where the next-fit search begins; the other policies ignore it.
  uint32_t roving_ = 0;
  std::vector<uint8_t>& image_;
  std::vector<bool> written_;
  std::vector<uint8_t> stream_;
  // By cluster * PacksPerCluster + pack, for the bytes now there, whether their recording is live
  // or deleted.
  std::vector<PackOwner> owners_;
  std::vector<Recording> recordings_;
  std::vector<uint32_t> indexCluster_;  // of each recording
  // Both are drawn once, in the constructor, and hold for the whole history.
  bool reuseRecords_ = false;
  bool lazyDatabase_ = false;
};

}  // namespace

uint64_t streamHash(const uint8_t* bytes, size_t size) {
  // Each word times an odd constant, its place added, into one of four sums: no long
  // chain of multiplications, and the order of the words counts.
  uint64_t lanes[4] = {0, 0, 0, 0};
  size_t at = 0;
  // Whole blocks of 32 bytes go into the sums and the rest byte by byte below: 70 bytes make two
  // blocks and 6 single bytes.
  for (; at + 32 <= size; at += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      uint64_t word;
      memcpy(&word, bytes + at + 8 * lane, 8);
      lanes[lane] += (word ^ (at + lane)) * 0x9E3779B97F4A7C15ull;
    }
  }
  // The size goes in first, so that length counts as well as content.
  uint64_t hash = 14695981039346656037ull ^ size;
  for (uint64_t lane : lanes)
    hash = (hash ^ lane) * 0x100000001B3ull;
  for (; at < size; ++at)
    hash = (hash ^ bytes[at]) * 0x100000001B3ull;
  return hash;
}

const char* allocationName(Allocation allocation) {
  switch (allocation) {
    case Allocation::LowestFree:
      return "lowest free";
    case Allocation::RecentlyFreed:
      return "recently freed";
    case Allocation::NextFit:
      return "next fit";
    case Allocation::LargestRun:
      return "largest run";
  }
  return "";
}

// Gives the recorded bytes again from a few fields, so a history need not keep a copy of any
// stream.
void Recording::stream(std::vector<uint8_t>* out) const {
  image::recorderStream(out, size, firstClock, seed, image::recorderFormat(quality), endCode);
}

// The image is built in place in history->image, whose room is used again; the other results are
// moved in at the end.
void makeHistory(uint64_t seed, Allocation allocation, History* history) {
  Recorder(seed, allocation, history->image).run(history);
}

}  // namespace history
