/*
 * Opens the lost disk's drive again and lets work go on only when the identity read now matches
 * the one stored with the disk. Failures meet in one helper, which closes the device, marks the
 * disk gone and shows the message, so a later call starts from a closed device.
 */
#include "disk/disk_reopen.h"

#include "base/boxes.h"
#include "base/messages.h"
#include "base/trace.h"
#include "disk/disk_identity.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"

namespace {

int lose(int message) {
  RecorderDisk& disk = recorderDisk;
  closeIfOpen(&disk.device);
  disk.gone = true;
  traceLine(message == 194 ? "Another disk is in place of the HDD from LG"
                           : "The HDD from LG cannot be opened again");
  return showError(messageText(message));
}

}  // namespace

int reopenRecorderDisk() {
  RecorderDisk& disk = recorderDisk;
  // A disk that is not lost, or has no drive number, passes as success and leaves gone as the last
  // try set it.
  if (!diskLost() || disk.drive < 0) return 0;
  char path[1024];
  OsHandle device = NoHandle;
  if (drivePathOf(disk.drive, path, sizeof path) == 0) device = openMappedDrive(path);
  if (device == NoHandle) return lose(MsgDiskGone);
  takeDevice(device);
  DiskIdentity now;
  if (readDiskIdentity(&now) != 0) return lose(MsgDiskGone);
  if (!sameDisk(disk.identity, now)) return lose(MsgAnotherDisk);
  // Checked on the disk itself, it is worked through its image again.
  resumeThrough(disk.device);
  disk.gone = false;
  traceLine("The HDD from LG is open again");
  return 0;
}

bool recorderDiskGone() {
  return recorderDisk.gone;
}
