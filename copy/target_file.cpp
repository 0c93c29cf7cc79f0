#include "copy/target_file.h"

#include <cstring>
#include <vector>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "disk/recorder_disk.h"

OsHandle currentTarget = NoHandle;

namespace {

// Digits tried after the mark when a temporary name is taken (an interrupted copy).
constexpr char FirstTemporaryDigit = '1';
constexpr char LastTemporaryDigit = '9';

struct Target {
  char finalPath[TargetPathSize] = {};
  char writePath[TargetPathSize] = {};
  bool replaces = false;
  uint32_t sectorSize = SectorSize;
};

Target gTarget;
bool gNextReplaces = false;
std::vector<FileIdentity> gWritten;

// The sector size of the target's volume, when it is one the cluster buffer can be
// written in: a power of two from 512 bytes to a whole cluster.
uint32_t volumeSectorSize(const char* path) {
  uint32_t bytes = 0;
  if (sys.sectorSize(path, &bytes) != 0) return SectorSize;
  bool usable = bytes >= SectorSize && bytes <= LargeClusterSize && (bytes & (bytes - 1)) == 0;
  return usable ? bytes : SectorSize;
}

void forgetTarget() {
  gTarget = Target{};
}

}  // namespace

void setTargetReplaces(bool replaces) {
  gNextReplaces = replaces;
}

int openTargetFile(const char* path) {
  forgetTarget();
  size_t length = strlen(path);
  if (length + 3 > sizeof gTarget.writePath)
    return showError(path, "", messageText(MsgPathTooLong));
  copyText(gTarget.finalPath, sizeof gTarget.finalPath, path);
  gTarget.replaces = gNextReplaces;
  gNextReplaces = false;
  gTarget.sectorSize = volumeSectorSize(path);
  memcpy(gTarget.writePath, path, length);
  gTarget.writePath[length] = TemporaryNameMark;
  gTarget.writePath[length + 2] = 0;
  for (char digit = FirstTemporaryDigit; digit <= LastTemporaryDigit; ++digit) {
    gTarget.writePath[length + 1] = digit;
    currentTarget = sys.createNewTarget(gTarget.writePath);
    if (currentTarget != NoHandle) return 0;
    // Only a temporary name left by an interrupted copy is passed over.
    FileEntry entry;
    if (sys.findFile(gTarget.writePath, &entry) != 1) break;
  }
  showSystemError(messageText(MsgOpenForWriteError), path);
  forgetTarget();
  return -1;
}

const char* targetWritePath() {
  return gTarget.writePath;
}

uint32_t targetSectorSize() {
  return gTarget.sectorSize;
}

int closeCurrentTarget() {
  OsHandle file = currentTarget;
  currentTarget = NoHandle;
  if (sys.closeTarget(file) != 0) return showSystemError(messageText(MsgWriteError));
  return 0;
}

int finishTarget(bool whole) {
  if (!gTarget.writePath[0]) return whole ? closeCurrentTarget() : -1;
  if (closeCurrentTarget() != 0) whole = false;
  if (whole && sys.renameFile(gTarget.writePath, gTarget.finalPath, gTarget.replaces) != 0) {
    // The old file could not be replaced, or a file took the free name meanwhile.
    showSystemError(messageText(gTarget.replaces ? MsgDeleteError : MsgOpenForWriteError),
                    gTarget.finalPath);
    whole = false;
  }
  if (whole) {
    FileIdentity identity;
    if (sys.fileIdentity(gTarget.finalPath, &identity) == 0) gWritten.push_back(identity);
  } else if (sys.deleteFile(gTarget.writePath) != 0) {
    showSystemError(messageText(MsgDeleteError), gTarget.writePath);
  }
  forgetTarget();
  return whole ? 0 : -1;
}

void abandonTarget() {
  if (currentTarget != NoHandle) sys.closeTarget(currentTarget);
  currentTarget = NoHandle;
  if (gTarget.writePath[0]) sys.deleteFile(gTarget.writePath);
  forgetTarget();
}

void resetWrittenTargets() {
  gWritten.clear();
}

bool writtenByThisCommand(const char* path) {
  if (gWritten.empty()) return false;
  FileIdentity identity;
  if (sys.fileIdentity(path, &identity) != 0) return false;
  for (const FileIdentity& written : gWritten) {
    if (written.volume == identity.volume && written.file == identity.file) return true;
  }
  return false;
}
