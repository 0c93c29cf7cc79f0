#include "disk/unit_read.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t MinUnit = 512;
constexpr uint32_t MaxUnit = 64 * 1024;

// One read at an aligned offset; moved receives what came.
int readAligned(OsHandle device, uint64_t offset, void* buffer, uint32_t size, uint32_t* moved) {
  *moved = 0;
  if (sys.seekFile(device, offset) != 0) return -1;
  int result = sys.readFile(device, buffer, size, moved);
  return result == 0 && *moved == size ? 0 : -1;
}

// The bytes [skip, skip + count) of the unit at offset, through a buffer of one unit.
// given receives how many of them came.
int readPartOfUnit(OsHandle device, uint32_t unit, uint64_t offset, uint32_t skip, uint8_t* out,
                   uint32_t count, uint32_t* given) {
  *given = 0;
  std::unique_ptr<uint8_t[]> bounce(new (std::nothrow) uint8_t[unit]);
  if (!bounce) return -1;
  uint32_t moved = 0;
  int result = readAligned(device, offset, bounce.get(), unit, &moved);
  uint32_t usable = moved > skip ? moved - skip : 0;
  if (usable > count) usable = count;
  memcpy(out, bounce.get() + skip, usable);
  *given = usable;
  return result == 0 || usable == count ? 0 : -1;
}

}  // namespace

uint32_t deviceReadUnit(OsHandle device) {
  DriveGeometry geometry;
  if (!sys.driveGeometry || sys.driveGeometry(device, &geometry) != 0) return MinUnit;
  uint32_t unit = geometry.logicalSectorSize;
  bool powerOfTwo = unit != 0 && (unit & (unit - 1)) == 0;
  return powerOfTwo && unit >= MinUnit && unit <= MaxUnit ? unit : MinUnit;
}

int readUnitsAt(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                uint32_t* done) {
  if (done) *done = 0;
  if (unit < MinUnit) unit = MinUnit;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t moved = 0;
  if (offset % unit == 0 && size % unit == 0) {
    // The usual case: straight into the caller's buffer.
    int result = readAligned(device, offset, out, size, &moved);
    if (done) *done = moved;
    return result;
  }
  uint32_t given = 0;
  // The unit the first byte lies in, when it does not begin there or the read ends in it.
  auto skip = static_cast<uint32_t>(offset % unit);
  if (skip != 0 || size < unit) {
    uint32_t count = size < unit - skip ? size : unit - skip;
    int result = readPartOfUnit(device, unit, offset - skip, skip, out, count, &given);
    if (done) *done = given;
    if (result != 0) return -1;
  }
  // Whole units into the caller's buffer.
  uint32_t rest = size - given;
  uint32_t whole = rest / unit * unit;
  if (whole > 0) {
    int result = readAligned(device, offset + given, out + given, whole, &moved);
    if (done) *done = given + moved;
    if (result != 0) return -1;
    given += whole;
  }
  // The unit the last byte lies in.
  if (given < size) {
    uint32_t last = 0;
    int result = readPartOfUnit(device, unit, offset + given, 0, out + given, size - given, &last);
    if (done) *done = given + last;
    if (result != 0) return -1;
  }
  return 0;
}
