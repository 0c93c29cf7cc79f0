/*
 * Keeps a recovery search's list on file, so that it can be loaded again and judged against the
 * disk as it is now. searchKey takes the disk's identity and the hashes of its tables; searchBytes
 * lays out a magic, a version, that key, the figures, the records and the items, and ends with a
 * hash of it all. Loading checks in the reverse spirit: hash first, then magic and version, then
 * each field, and last the saved key against the current one. Writer and Reader must mirror each
 * other field by field, since nothing in the bytes names a field.
 */
#include "recover/saved_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/hash.h"
#include "base/memory.h"
#include "base/report_file.h"
#include "catalogue/recording_db.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/recovery_disk.h"

namespace {

constexpr char Magic[8] = {'R', 'V', 'L', 'N', 'R', 'C', 'V', 'R'};
// 3: the disk's serial number, the directories, MME.DB and the items' packs in the key;
// the items' continuations and the live kind.
constexpr uint32_t Version = 3;
// Bounds that no saved search of a real disk reaches: a count past them is a damaged file.
constexpr uint64_t MaxCount = uint64_t{1} << 28;

// Appends fields to one growing string, without padding or tags between them.
class Writer {
 public:
  void bytes(const void* data, size_t size) { text_.append(static_cast<const char*>(data), size); }
  // Low byte first on any machine: 0x0102 becomes 02 01 and six zero bytes.
  void u64(uint64_t value) {
    for (int i = 0; i < 8; ++i)
      text_.push_back(static_cast<char>(value >> (8 * i)));
  }
  // Takes eight bytes like u64, which is why the reader's units for lists of 32-bit values are 8,
  // or 16 for a pair.
  void u32(uint32_t value) { u64(value); }
  // A figure of the list, as figures() names them.
  void figure(uint64_t value) { u64(value); }
  void text(const std::string& value) {
    u64(value.size());
    bytes(value.data(), value.size());
  }
  std::string& result() { return text_; }

 private:
  std::string text_;
};

// Reads the text it is given, which must live as long as the reader.
class Reader {
 public:
  // end may lie before the text's own end, which keeps the closing hash out of reach, but must not
  // lie past it.
  Reader(const std::string& text, size_t end) : text_(text), end_(end) {}
  bool bytes(void* out, size_t size) {
    // Failure sticks: once ok_ is false no later read copies anything and numbers come out as 0,
    // so callers can read a row of fields and test ok() once. The subtraction cannot wrap, because
    // at_ never passes end_.
    if (!ok_ || end_ - at_ < size) return ok_ = false;
    memcpy(out, text_.data() + at_, size);
    at_ += size;
    return true;
  }
  uint64_t u64() {
    uint8_t raw[8] = {};
    if (!bytes(raw, 8)) return 0;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
      value = value << 8 | raw[i];
    return value;
  }
  uint32_t u32() {
    uint64_t value = u64();
    // The field has room for 64 bits, so a value that does not fit 32 marks the input as bad
    // instead of being cut silently.
    if (value > UINT32_MAX) ok_ = false;
    return static_cast<uint32_t>(value);
  }
  // A figure of the list, as figures() names them, of its own width.
  void figure(uint32_t& value) { value = u32(); }
  void figure(uint64_t& value) { value = u64(); }
  // A count of things of at least unit bytes each that the rest of the file can hold.
  uint64_t count(size_t unit) {
    uint64_t value = u64();
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 40
    // bytes left and a unit of 16, a count of 2 passes and 3 fails. A damaged count thus yields 0
    // before anyone allocates or loops by it.
    if (value > MaxCount || value > (end_ - at_) / unit) ok_ = false;
    return ok_ ? value : 0;
  }
  std::string text() {
    uint64_t size = count(1);
    std::string value(size, '\0');
    if (size > 0) bytes(value.data(), size);
    return value;
  }
  bool ok() const { return ok_; }
  bool atEnd() const { return at_ == end_; }

 private:
  const std::string& text_;
  size_t end_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Serves both the saved key and the hash in the file's name, so a change here alters the format
// and also where earlier files are looked for.
void writeDisk(Writer& out, const DiskIdentity& disk) {
  out.u64(disk.size);
  out.bytes(disk.bootSectors, sizeof disk.bootSectors);
  out.text(disk.serial);
}

// The list's figures in the file's order, each handed to io.figure (a Writer with a
// const list, a Reader with one it fills).
template <typename Io, typename List>
void figures(Io& io, List& list) {
  // One sequence for both directions keeps writing and reading in step. Adding or moving a figure
  // shifts all that follows it, so Version has to change too.
  io.figure(list.searched);
  io.figure(list.holes);
  io.figure(list.candidates);
  io.figure(list.unreadable);
  io.figure(list.bytesRead);
  io.figure(list.lostChains);
  io.figure(list.carvedClusters);
  io.figure(list.fatSectorsUnreadable);
  io.figure(list.directorySectorsUnreadable);
  io.figure(list.deletedRecords);
}

void writeKey(Writer& out, const SearchKey& key) {
  writeDisk(out, key.disk);
  out.u64(key.fatHash);
  out.u64(key.directoryHash);
  out.u64(key.databaseHash);
}

// False for a serial number too long to be one.
bool readKey(Reader& in, SearchKey* key) {
  key->disk.size = in.u64();
  in.bytes(key->disk.bootSectors, sizeof key->disk.bootSectors);
  std::string serial = in.text();
  // A serial as long as the array is refused as well, since the copy below needs one more byte for
  // the terminator.
  if (serial.size() >= sizeof key->disk.serial) return false;
  memcpy(key->disk.serial, serial.c_str(), serial.size() + 1);
  key->fatHash = in.u64();
  key->directoryHash = in.u64();
  key->databaseHash = in.u64();
  return true;
}

// The least bytes a saved record takes.
constexpr size_t SavedRecordBytes = 8 + sizeof(NodeInfo) + 16;

void writeRecord(Writer& out, const RecoveryRecord& record) {
  out.text(record.name);
  // Written as the struct's memory image: a change to NodeInfo's layout changes the format and
  // calls for a new Version.
  out.bytes(&record.info, sizeof record.info);
  out.u32(record.duration);
  out.u32((record.inDatabase ? 1u : 0u) | (record.live ? 2u : 0u));
}

// Reports no failure itself; the caller sees it through in.ok().
RecoveryRecord readRecord(Reader& in) {
  RecoveryRecord record;
  record.name = in.text();
  in.bytes(&record.info, sizeof record.info);
  record.duration = in.u32();
  uint32_t flags = in.u32();
  record.inDatabase = (flags & 1) != 0;
  record.live = (flags & 2) != 0;
  return record;
}

// The least bytes a saved item takes.
constexpr size_t SavedItemBytes = 8 * 20;

void writeItem(Writer& out, const RecoveredItem& item) {
  out.u32(item.kind);
  out.u32(item.firstCluster);
  out.u32(item.startPack);
  out.u64(item.runs.size());
  for (const ClusterRun& run : item.runs) {
    out.u32(run.first);
    out.u32(run.count);
  }
  out.u32(item.clusterCount);
  out.u64(item.streamBytes);
  out.u32(item.endFill);
  out.u32(item.hasClock);
  out.u64(item.firstClock);
  out.u64(item.lastClock);
  out.u32(item.gaps);
  out.u32(item.missingClusters);
  out.u64(item.missingTicks);
  out.u32(item.uncertainLinks);
  out.u64(item.continuations.size());
  for (uint32_t cluster : item.continuations)
    out.u32(cluster);
  out.u32((item.damaged ? 1u : 0u) | (item.startsAsRecording ? 2u : 0u));
  // Widened with its sign, so that -1, an item with no record, is written as all one bits and
  // comes back as -1.
  out.u64(static_cast<uint64_t>(static_cast<int64_t>(item.record)));
  out.text(item.name);
  out.u64(item.recordSize);
  out.u32(item.evidence);
  out.u32(item.complete);
  out.bytes(&item.info, sizeof item.info);
  out.u64(item.possible.size());
  for (int32_t record : item.possible)
    out.u32(static_cast<uint32_t>(record));
  out.u64(item.packHash);
}

// False for an item that no search makes, of a list of so many records: a damaged file.
bool readItem(Reader& in, uint64_t records, RecoveredItem* out) {
  RecoveredItem item;
  uint32_t kind = in.u32();
  // Checked before the cast, so that no value past the last kind gets into the enum.
  if (kind > RecoveredLive) return false;
  item.kind = static_cast<RecoveredKind>(kind);
  item.firstCluster = in.u32();
  uint32_t startPack = in.u32();
  if (startPack >= LargeClusterSize / 2048) return false;
  item.startPack = static_cast<uint16_t>(startPack);
  uint64_t runs = in.count(16);
  // Summed in 64 bits so that many large run counts cannot wrap round to match clusterCount.
  uint64_t clusters = 0;
  for (uint64_t k = 0; k < runs && in.ok(); ++k) {
    ClusterRun run;
    run.first = in.u32();
    run.count = in.u32();
    clusters += run.count;
    item.runs.push_back(run);
  }
  item.clusterCount = in.u32();
  item.streamBytes = in.u64();
  item.endFill = in.u32();
  item.hasClock = in.u32() != 0;
  item.firstClock = in.u64();
  item.lastClock = in.u64();
  item.gaps = in.u32();
  item.missingClusters = in.u32();
  item.missingTicks = in.u64();
  item.uncertainLinks = in.u32();
  uint64_t continuations = in.count(8);
  for (uint64_t k = 0; k < continuations && in.ok(); ++k)
    item.continuations.push_back(in.u32());
  uint32_t flags = in.u32();
  item.damaged = (flags & 1) != 0;
  item.startsAsRecording = (flags & 2) != 0;
  item.record = static_cast<int32_t>(static_cast<int64_t>(in.u64()));
  item.name = in.text();
  item.recordSize = in.u64();
  item.evidence = static_cast<uint8_t>(in.u32());
  item.complete = in.u32() != 0;
  in.bytes(&item.info, sizeof item.info);
  uint64_t possible = in.count(8);
  for (uint64_t k = 0; k < possible && in.ok(); ++k)
    item.possible.push_back(static_cast<int32_t>(in.u32()));
  item.packHash = in.u64();
  // One test covers all the reads above, then the fields are held against each other: the runs
  // must add up to clusterCount and begin at firstCluster. Runs of 3 and 5 clusters need a
  // clusterCount of 8. record is -1 or an index into the list's records, so with 4 records 3 is
  // the highest allowed.
  if (!in.ok() || clusters != item.clusterCount || item.runs.empty() ||
      item.runs.front().first != item.firstCluster || item.endFill > LargeClusterSize ||
      item.record < -1 || (item.record >= 0 && static_cast<uint64_t>(item.record) >= records)) {
    return false;
  }
  // These are indices with no "none" value, so -1 is refused here.
  for (int32_t record : item.possible) {
    if (record < 0 || static_cast<uint64_t>(record) >= records) return false;
  }
  *out = std::move(item);
  return true;
}

// How the disk the list was saved for differs from the disk now; SavedSearchUsed when
// it does not.
SavedSearch difference(const SearchKey& saved, const SearchKey& now) {
  // The first difference found is the one reported: if both the FAT and the database changed, the
  // result names the FAT.
  if (!sameSearchDisk(saved.disk, now.disk)) return SavedSearchOtherDisk;
  if (saved.fatHash != now.fatHash) return SavedSearchFatChanged;
  if (saved.directoryHash != now.directoryHash) return SavedSearchDirectoriesChanged;
  if (saved.databaseHash != now.databaseHash) return SavedSearchDatabaseChanged;
  return SavedSearchUsed;
}

}  // namespace

// The directory hash comes from the records passed in, the rest from the current disk and
// database. On -1 the key has been cleared and must not be used for a search.
int searchKey(const RecoveryRecords& records, SearchKey* key) {
  *key = SearchKey{};
  if (diskLost() || !recorderDisk.fat1.bytes) return -1;
  key->disk = recorderDisk.identity;
  key->fatHash = fatTableHash();
  key->directoryHash = records.directoryHash;
  key->databaseHash = recordingDatabaseHash();
  return 0;
}

// The boot sectors are compared as raw bytes over the whole array, the serial only up to its
// terminator.
bool sameSearchDisk(const DiskIdentity& a, const DiskIdentity& b) {
  return a.size == b.size && memcmp(a.bootSectors, b.bootSectors, sizeof a.bootSectors) == 0 &&
         strcmp(a.serial, b.serial) == 0;
}

uint64_t fatTableHash() {
  const FatTable& table = recorderDisk.fat1;
  // Each table entry counts as four bytes. Without a table the result is 0, though searchKey
  // returns before it gets that far.
  return table.bytes ? hashBytes(table.bytes, static_cast<size_t>(table.count) * 4) : 0;
}

std::string savedSearchPath(const DiskIdentity& disk) {
  char config[4096];
  if (sys.configPath(config, sizeof config, true) != 0) return "";
  // Only the disk's identity goes into the name, not the table hashes. A disk whose FAT has
  // changed therefore still leads to its earlier file, and loading can say what changed; saving
  // again goes to the same path.
  Writer out;
  writeDisk(out, disk);
  const std::string& bytes = out.result();
  char suffix[40];
  snprintf(suffix, sizeof suffix, ".recovery-%016llx",
           static_cast<unsigned long long>(hashBytes(bytes.data(), bytes.size())));
  return std::string(config) + suffix;
}

std::string searchBytes(const SearchKey& key, const RecoveryList& list) {
  Writer out;
  out.bytes(Magic, sizeof Magic);
  out.u32(Version);
  writeKey(out, key);
  figures(out, list);
  out.u64(list.records.size());
  for (const RecoveryRecord& record : list.records)
    writeRecord(out, record);
  out.u64(list.items.size());
  for (const RecoveredItem& item : list.items)
    writeItem(out, item);
  std::string& bytes = out.result();
  // The hash covers everything from the magic on and is computed before it is appended, so it does
  // not include itself.
  uint64_t hash = hashBytes(bytes.data(), bytes.size());
  Writer tail;
  tail.u64(hash);
  bytes += tail.result();
  return bytes;
}

SavedSearch readSearchBytes(const SearchKey& key, const std::string& bytes, RecoveryList* out) {
  constexpr SavedSearch Damaged = SavedSearchDamaged;
  // The least that can be examined is the magic, the version and the hash: 8 + 8 + 8 = 24 bytes.
  if (bytes.size() < sizeof Magic + 16) return Damaged;
  size_t end = bytes.size() - 8;
  // Needs a name of its own, because the reader keeps a reference to the string.
  std::string stored = bytes.substr(end);
  Reader tail(stored, 8);
  if (tail.u64() != hashBytes(bytes.data(), end)) return Damaged;
  Reader in(bytes, end);
  char magic[sizeof Magic];
  if (!in.bytes(magic, sizeof magic) || memcmp(magic, Magic, sizeof Magic) != 0) return Damaged;
  // Tested before the key is read, since the layout of everything after it depends on the version.
  if (in.u32() != Version) return in.ok() ? SavedSearchOtherVersion : Damaged;
  SearchKey saved;
  if (!readKey(in, &saved) || !in.ok()) return Damaged;
  RecoveryList list;
  figures(in, list);
  uint64_t records = in.count(SavedRecordBytes);
  for (uint64_t r = 0; r < records && in.ok(); ++r)
    list.records.push_back(readRecord(in));
  uint64_t items = in.count(SavedItemBytes);
  for (uint64_t i = 0; i < items && in.ok(); ++i) {
    RecoveredItem item;
    if (!readItem(in, records, &item)) return Damaged;
    list.items.push_back(std::move(item));
  }
  // Leftover bytes count as damage too. Until this point out is untouched; after it, out receives
  // the list even when the result says that the disk has changed, so the caller must look at the
  // result before relying on the list.
  if (!in.ok() || !in.atEnd()) return Damaged;
  *out = std::move(list);
  return difference(saved, key);
}

int saveSearch(const SearchKey& key, const RecoveryList& list) {
  std::string path = savedSearchPath(key.disk);
  if (path.empty()) return -1;
  // Anything but a complete write gives -1, as does a missing configuration path.
  return writeWholeFile(path.c_str(), searchBytes(key, list)) == WholeFileWritten ? 0 : -1;
}

SavedSearch loadSavedSearch(const SearchKey& key, RecoveryList* list) {
  std::string path = savedSearchPath(key.disk);
  if (path.empty()) return SavedSearchNone;
  OsHandle file = sys.openForReading(path.c_str());
  // A file that cannot be opened counts as no saved search; one that opens but cannot be read in
  // full counts as damaged.
  if (file == NoHandle) return SavedSearchNone;
  uint64_t size = 0;
  std::string bytes;
  // No saved search of a real disk comes near a GiB: a larger file is no saved search.
  bool read = sys.fileSize(file, &size) == 0 && size <= (uint64_t{1} << 30);
  if (read) {
    bytes.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < bytes.size() && read;) {
      // Pieces of at most 16 MiB keep the size within the 32 bits that readFile is given: a file
      // of 40 MiB is read as 16, 16 and 8. A short read ends the loop as a failure.
      auto chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - at, 1u << 24));
      uint32_t done = 0;
      read = sys.readFile(file, bytes.data() + at, chunk, &done) == 0 && done == chunk;
      at += chunk;
    }
  }
  // Reached on success and failure alike, so the handle is closed before the bytes are parsed.
  sys.closeHandle(file);
  return read ? readSearchBytes(key, bytes, list) : SavedSearchDamaged;
}

// Compares where the recording lies, its kind, size and name. Evidence, completeness, clocks and
// record indices are left out, so two items that differ only in those still match.
bool sameRecording(const RecoveredItem& a, const RecoveredItem& b) {
  if (a.kind != b.kind || a.firstCluster != b.firstCluster || a.startPack != b.startPack ||
      a.clusterCount != b.clusterCount || a.info.size != b.info.size || a.name != b.name ||
      a.runs.size() != b.runs.size()) {
    return false;
  }
  // The run counts were found equal above, so one index serves both lists; the order of the runs
  // matters.
  for (size_t i = 0; i < a.runs.size(); ++i) {
    if (a.runs[i].first != b.runs[i].first || a.runs[i].count != b.runs[i].count) return false;
  }
  return true;
}
