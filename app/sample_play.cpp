#include "app/sample_play.h"

#include <algorithm>
#include <cstring>

#include "base/boxes.h"
#include "base/main_view.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/shell_open.h"
#include "base/text.h"
#include "catalogue/node_store.h"
#include "copy/target_names.h"
#include "copy/target_path.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"

namespace {

std::vector<std::string> gSamples;

bool isDataCluster(uint32_t cluster) {
  const RecorderDisk& disk = recorderDisk;
  return cluster != 0 && cluster < disk.fs1ClusterCount && cluster < disk.fat1.count &&
         disk.fat1.bytes != nullptr;
}

// The name of the sample: the recording's name without its extension, then ".mpg".
std::string sampleName(const char* name) {
  std::string stem = name;
  size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  return stem + SampleExtension;
}

bool writeAll(OsHandle file, const uint8_t* bytes, uint32_t count) {
  uint32_t done = 0;
  return sys.writeFile(file, bytes, count, &done) == 0 && done == count;
}

// Reads the clusters into the open file, the first from firstOffset on, and cuts the
// file to the bytes. The target is written without the system's cache, as every copy's
// is: in whole units of the volume's sector from the page-aligned buffer, the end cut
// after. 0, or -1 after a message.
int copySampleBytes(OsHandle file, const char* path, const std::vector<uint32_t>& clusters,
                    uint32_t firstOffset, uint64_t bytes, uint32_t unit) {
  void* block = allocPages(LargeClusterSize);
  if (!block) return -1;
  auto* buffer = static_cast<uint8_t*>(block);
  int result = 0;
  uint64_t left = bytes;
  uint64_t written = 0;
  for (size_t i = 0; i < clusters.size() && left > 0 && result == 0; ++i) {
    uint32_t skip = i == 0 ? std::min(firstOffset, LargeClusterSize) : 0;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(left, LargeClusterSize - skip));
    uint64_t offset = static_cast<uint64_t>(fs1ClusterSector(clusters[i])) * SectorSize;
    // The disk stays open whatever this read meets: a sample is no reason to lose it.
    if (!isDataCluster(clusters[i]) || readDiskQuietly(offset, buffer, LargeClusterSize) != 0) {
      result = showSystemError(messageText(MsgClusterReadError));
      break;
    }
    if (skip > 0) memmove(buffer, buffer + skip, count);
    uint32_t whole = std::min(LargeClusterSize, (count + unit - 1) / unit * unit);
    if (!writeAll(file, buffer, whole)) result = showSystemError(path, messageText(MsgWriteError));
    left -= count;
    written += count;
  }
  // Clusters that end before the bytes do: the sample would not be what it says.
  if (result == 0 && left > 0) result = showError(messageText(MsgClusterReadError));
  if (result == 0 && sys.setFileEnd(file, written) != 0)
    result = showSystemError(path, messageText(MsgWriteError));
  freePages(block);
  return result;
}

int chooseOne() {
  showWarning(messageText(MsgChooseSampleRecording));
  return -1;
}

}  // namespace

int writeSample(const std::vector<uint32_t>& clusters, uint32_t firstOffset, uint64_t size,
                const char* name, std::string* path) {
  char folder[TargetPathSize];
  if (sys.tempFolder(folder, sizeof folder) != 0)
    return showSystemError(messageText(MsgOpenForWriteError));
  char target[TargetPathSize];
  if (joinSafeName(target, folder, sampleName(name).c_str()) != 0) return -1;
  if (fileExists(target) && autoRenameTarget(target) != 0) return -1;
  OsHandle file = sys.createNewTarget(target);
  if (file == NoHandle) return showSystemError(target, messageText(MsgOpenForWriteError));
  showWaitCursor(true);
  // The unit of writes without the system's cache: the volume's sector, a power of two
  // that divides a cluster.
  uint32_t unit = 0;
  if (sys.sectorSize(folder, &unit) != 0 || unit == 0 || (unit & (unit - 1)) != 0 ||
      unit > LargeClusterSize) {
    unit = 4096;
  }
  int result =
      copySampleBytes(file, target, clusters, firstOffset, std::min(size, SampleBytes), unit);
  showWaitCursor(false);
  if (sys.closeTarget(file) != 0 && result == 0)
    result = showSystemError(target, messageText(MsgWriteError));
  if (result != 0) {
    sys.deleteFile(target);
    return -1;
  }
  gSamples.push_back(target);
  *path = target;
  return 0;
}

std::vector<uint32_t> nodeSampleClusters(int node) {
  std::vector<uint32_t> clusters;
  if (node < 0 || static_cast<uint32_t>(node) >= nodeStore.count) return clusters;
  // The record's fields are packed: read by value.
  uint64_t size = nodeStore.nodes[node].info.size;
  uint64_t wanted = largeClustersOf(std::min(size, SampleBytes));
  uint32_t cluster = nodeStore.nodes[node].info.firstCluster;
  // A chain that loops or breaks ends the sample where it does.
  while (clusters.size() < wanted && isDataCluster(cluster)) {
    clusters.push_back(cluster);
    uint32_t next = fatEntry(recorderDisk.fat1, cluster);
    if (next == FatEndOfChain ||
        std::find(clusters.begin(), clusters.end(), next) != clusters.end())
      break;
    cluster = next;
  }
  return clusters;
}

bool nodeHasSample(int node) {
  if (node < 0 || static_cast<uint32_t>(node) >= nodeStore.count) return false;
  const NodeInfo& info = nodeStore.nodes[node].info;
  bool file = info.kind == KindFile || info.kind == KindSizeMismatch || info.kind == KindChainError;
  return file && info.size > 0 && isDataCluster(info.firstCluster);
}

int playRecoverySample(const RecoveryList& list, size_t index) {
  if (index >= list.items.size()) return chooseOne();
  const RecoveredItem& item = list.items[index];
  std::string path;
  if (writeSample(itemClusters(item), uint32_t{item.startPack} * PackSize, item.info.size,
                  recoveredName(item).c_str(), &path) != 0) {
    return -1;
  }
  return openWithUserProgram(path.c_str());
}

int playNodeSample(int node) {
  if (!nodeHasSample(node)) return chooseOne();
  const CatalogueNode& chosen = nodeStore.nodes[node];
  std::vector<uint32_t> clusters = nodeSampleClusters(node);
  uint64_t size = chosen.info.size;
  uint64_t bytes = std::min(size, static_cast<uint64_t>(clusters.size()) * LargeClusterSize);
  std::string path;
  if (writeSample(clusters, 0, bytes, chosen.name, &path) != 0) return -1;
  return openWithUserProgram(path.c_str());
}

const std::vector<std::string>& samplesWritten() {
  return gSamples;
}

void deleteSamples() {
  for (const std::string& path : gSamples)
    sys.deleteFile(path.c_str());
  gSamples.clear();
}
