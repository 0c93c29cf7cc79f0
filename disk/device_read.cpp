/*
 * Sends device reads to the reader's thread, where the drive's map is asked first and whole-unit
 * reads serve a drive it does not handle.
 */
#include "disk/device_read.h"

#include "disk/disk_reader.h"
#include "disk/mapped_drive.h"
#include "disk/unit_read.h"

int readDeviceAt(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                 uint32_t* done) {
  // On the reader's thread already, readOnReader calls readDeviceNow directly, so a read never
  // waits for itself.
  return readOnReader(readDeviceNow, device, unit, offset, buffer, size, done);
}

int readDeviceNow(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                  uint32_t* done) {
  if (done) *done = 0;
  bool handled = false;
  int result = readMappedDrive(device, unit, offset, buffer, size, done, &handled);
  return handled ? result : readUnitsAt(device, unit, offset, buffer, size, done);
}

int deviceDataRange(OsHandle device, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd) {
  bool handled = false;
  int result = mappedDataRange(device, offset, dataStart, dataEnd, &handled);
  if (handled) return result;
  // Without a map or sys.dataRange the answer is -1, like a refusal.
  if (!sys.dataRange) return -1;
  return sys.dataRange(device, offset, dataStart, dataEnd);
}
