/*
 * Replaces five entries of the system table with wrappers that hold every drive opened through
 * them to reads of whole units. Opening a drive records it at position 0, seeks and accepted reads
 * move that position, and a read checks it before reaching the real function. Handles not in the
 * map, such as plain files, pass straight through.
 */
#include "tests/support/aligned_reads.h"

#include <map>
#include <mutex>

#include "platform/system.h"

namespace aligned {

namespace {

uint32_t gUnit = 512;
uint64_t gRefused = 0;
// Every drive open, with its position; the copy's reader reads from a thread of its own.
std::map<OsHandle, uint64_t> gDrives;
std::mutex gLock;
System gReal;

OsHandle openDrive(const char* path) {
  OsHandle drive = gReal.openDrive(path);
  std::lock_guard<std::mutex> held(gLock);
  if (drive != NoHandle) gDrives[drive] = 0;
  return drive;
}

void closeHandle(OsHandle file) {
  {
    std::lock_guard<std::mutex> held(gLock);
    // Forgotten before the real close, since the system may give the same handle value to the next
    // open at once.
    gDrives.erase(file);
  }
  gReal.closeHandle(file);
}

int driveGeometry(OsHandle drive, DriveGeometry* geometry) {
  int result = gReal.driveGeometry(drive, geometry);
  std::lock_guard<std::mutex> held(gLock);
  if (result == 0 && gDrives.count(drive)) geometry->logicalSectorSize = gUnit;
  return result;
}

int seekFile(OsHandle file, uint64_t offset) {
  {
    std::lock_guard<std::mutex> held(gLock);
    auto drive = gDrives.find(file);
    if (drive != gDrives.end()) drive->second = offset;
  }
  return gReal.seekFile(file, offset);
}

int readFile(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  {
    std::lock_guard<std::mutex> held(gLock);
    auto drive = gDrives.find(file);
    if (drive != gDrives.end()) {
      // Both position and size must fit: with a unit of 4096, 8192 bytes at 4096 pass, but 512
      // bytes at 4096 are refused.
      if (drive->second % gUnit != 0 || size % gUnit != 0) {
        ++gRefused;
        *done = 0;
        return -1;
      }
      drive->second += size;
    }
  }
  return gReal.readFile(file, buffer, size, done);
}

}  // namespace

void install(uint32_t unit) {
  // Copied before the entries below are replaced, so that the wrappers reach the functions that
  // were there and not themselves.
  gReal = sys;
  gUnit = unit;
  gRefused = 0;
  gDrives.clear();
  sys.openDrive = openDrive;
  sys.closeHandle = closeHandle;
  sys.driveGeometry = driveGeometry;
  sys.seekFile = seekFile;
  sys.readFile = readFile;
}

uint64_t refusedReads() {
  return gRefused;
}

}  // namespace aligned
