// Root files against MME.DB: the match by file name, and the size checks against the
// database and against the file's FAT 1 chain (the e1 and e2 marks, each announced
// once per program run).
#include <cstring>

#include "base/boxes.h"
#include "base/messages.h"
#include "catalogue/recording_db.h"
#include "disk/chain_map.h"
#include "disk/recorder_disk.h"
#include "settings/settings.h"

namespace {

bool gSizeMismatchShown = false;
bool gChainErrorShown = false;

void markChainError(NodeInfo* info, uint64_t bytes) {
  // The size never grows: a chain may hold more than its file.
  if (bytes < info->size) info->size = bytes;
  info->kind = KindChainError;
  if (!gChainErrorShown) {
    gChainErrorShown = true;
    showError(messageText(MsgFatRecordsWrong), messageText(MsgE2Icon),
              messageText(MsgSizeIsFaultlessPart));
  }
}

}  // namespace

void resetRecordingWarnings() {
  gSizeMismatchShown = false;
  gChainErrorShown = false;
}

ChainCapacity chainCapacity(uint32_t firstCluster) {
  if (!recorderDisk.fat1.bytes) return {false, 0};
  ChainFate fate = chainFate(firstCluster);
  return {fate.end == ChainEnds, uint64_t{fate.clusters} * LargeClusterSize};
}

ChainCapacity fileCapacity(const NodeInfo& info) {
  // An empty file needs no cluster: without a first cluster it is sound.
  if (info.size == 0 && info.firstCluster == 0) return {true, 0};
  return chainCapacity(info.firstCluster);
}

void checkChain(NodeInfo* info) {
  ChainCapacity capacity = fileCapacity(*info);
  if (!capacity.ok || info->size > capacity.bytes) markChainError(info, capacity.bytes);
}

int findRecordingEntry(const char* fileName) {
  if (!recordingTable.entries || settings.nameVariant == 1) return -1;
  for (uint32_t i = 0; i < recordingTable.count; ++i) {
    if (strcmp(recordingTable.entries[i].fileName, fileName) == 0) return static_cast<int>(i);
  }
  return -1;
}

int matchRecording(const char* fileName, NodeInfo* info) {
  int index = findRecordingEntry(fileName);
  if (index < 0) return -1;
  const RecordingEntry& entry = recordingTable.entries[index];
  if (info->size == entry.size) return index;
  ChainCapacity capacity = fileCapacity(*info);
  if (capacity.ok && info->size <= capacity.bytes) {
    info->kind = KindSizeMismatch;
    if (!gSizeMismatchShown) {
      gSizeMismatchShown = true;
      showError(messageText(MsgSizeMismatch), messageText(MsgE1Icon),
                messageText(MsgSizeIsDirectorys));
    }
  } else {
    markChainError(info, capacity.bytes);
  }
  return index;
}
