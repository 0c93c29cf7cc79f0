/*
 * Serves a byte vector through a handle of its own: the replaced entries that take a handle answer
 * for that one and pass others on to the saved table. Opening sets the position to 0, seeking
 * moves it, and reading copies from there and advances it. The position is shared by all openings,
 * so two readers of the drive disturb each other.
 */
#include "tests/support/memory_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace memdisk {

namespace {

constexpr OsHandle Drive = 0x4D454D;  // never a handle of the system's
constexpr char Path[] = "memory-drive-0";

const std::vector<uint8_t>* gBytes = nullptr;
uint64_t gPosition = 0;
System gSystem;  // the entries replaced

int drivePath(int index, char* out, size_t size) {
  if (index != 0) return -1;
  snprintf(out, size, "%s", Path);
  return 0;
}

OsHandle openDrive(const char* path) {
  if (strcmp(path, Path) != 0) return gSystem.openDrive(path);
  gPosition = 0;
  return Drive;
}

int driveGeometry(OsHandle drive, DriveGeometry* geometry) {
  if (drive != Drive) return gSystem.driveGeometry(drive, geometry);
  geometry->size = gBytes->size();
  geometry->logicalSectorSize = 512;
  return 0;
}

int seekFile(OsHandle file, uint64_t offset) {
  if (file != Drive) return gSystem.seekFile(file, offset);
  gPosition = offset;
  return 0;
}

int readFile(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (file != Drive) return gSystem.readFile(file, buffer, size, done);
  *done = 0;
  if (gPosition > gBytes->size()) return -1;
  auto count = static_cast<uint32_t>(std::min<uint64_t>(size, gBytes->size() - gPosition));
  memcpy(buffer, gBytes->data() + gPosition, count);
  gPosition += count;
  *done = count;
  // A read over the end delivers what is there and still fails: with 1000 bytes, position 512 and
  // size 1024, done is 488 and the result -1.
  return count == size ? 0 : -1;
}

void closeHandle(OsHandle file) {
  if (file != Drive) gSystem.closeHandle(file);
}

int dataRange(OsHandle file, uint64_t offset, uint64_t* start, uint64_t* end) {
  if (file != Drive) return gSystem.dataRange(file, offset, start, end);
  *start = offset;
  *end = UINT64_MAX;
  return 0;
}

}  // namespace

void installDrive(const std::vector<uint8_t>* bytes) {
  gBytes = bytes;
  // A second install must not save the table again: gSystem would then hold these functions, and a
  // call for another handle would recurse without end.
  if (sys.openDrive != openDrive) gSystem = sys;
  sys.drivePath = drivePath;
  sys.openDrive = openDrive;
  sys.driveGeometry = driveGeometry;
  sys.seekFile = seekFile;
  sys.readFile = readFile;
  sys.closeHandle = closeHandle;
  sys.dataRange = dataRange;
}

}  // namespace memdisk
