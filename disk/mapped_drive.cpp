/*
 * Serves drive reads either from an image file limited by its map, or from a disk whose bytes are
 * copied into an image as they are read. openMappedDrive registers a handle, readMappedDrive picks
 * the route for each read, and while a through path is set the reads of a new handle are captured
 * in memory. startThrough compares that capture with the image, stores it and sends later reads to
 * readThrough; finishThrough saves the map and lets the image go. The paths must be set before a
 * drive is opened, since that is when the capture starts and the map is looked for.
 */
#include "disk/mapped_drive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/boxes.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/trace.h"
#include "disk/disk_reader.h"
#include "disk/unit_read.h"

namespace {

// Seconds between saves of the map while the disk is read through the image.
constexpr uint32_t SaveIntervalMs = 30 * 1000;
// Unit given to readUnitsAt for the image being made, whatever unit the disk itself needs.
constexpr uint32_t ImageUnit = 512;

// An image file read as the drive, with its map.
struct ImageDrive {
  OsHandle handle = NoHandle;
  ImageMap map;
  std::mutex lock;
};

// What was read of a drive before it was known to be the recorder disk.
struct Capture {
  OsHandle device = NoHandle;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> reads;
};

std::string gMapPath;
std::string gImageAsDrive;
std::string gThroughPath;
std::string gCommandLine = "ravelin";
bool gNoteReads = false;

// Guards gImages and gCaptures, and is held wherever gThrough is replaced or its device changes.
// No disk read runs under it, so a slow drive does not block lookups.
std::mutex gRegistry;
// Held by pointer, so a drive found by imageDriveOf stays in place when the list grows.
std::vector<std::unique_ptr<ImageDrive>> gImages;
std::vector<Capture> gCaptures;
std::unique_ptr<ThroughImage> gThrough;

// Compares volume and file identity, not path text, so two spellings of one file match. A file
// whose identity cannot be had matches nothing, which lets an image that does not exist yet pass.
bool sameFile(const std::string& a, const char* b) {
  FileIdentity first;
  FileIdentity second;
  return sys.fileIdentity(a.c_str(), &first) == 0 && sys.fileIdentity(b, &second) == 0 &&
         first.volume == second.volume && first.file == second.file;
}

// size is written only on success, so callers set it to 0 beforehand and read a missing file as
// empty.
bool isRegularFile(const char* path, uint64_t* size) {
  FileEntry entry;
  if (sys.findFile(path, &entry) != 1 || entry.isFolder) return false;
  *size = entry.size;
  return true;
}

int refuseMap(const std::string& path, const MapError& error) {
  if (error.line == 0) return showSystemError(messageText(MsgMapUnreadable), path.c_str());
  char line[256];
  snprintf(line, sizeof line, messageText(MsgMapDamaged), static_cast<unsigned>(error.line));
  traceLine(error.reason);
  return showError(line, path.c_str());
}

// The bytes before the sector that holds the first unreadable byte.
uint32_t readableBefore(uint64_t offset, uint64_t unreadable) {
  // With offset 1024 and unreadable 2600, the sector starts at 2560 and 1536 bytes can be read.
  // When the bad byte is in the first sector asked for, the sector may start before offset; the
  // test then gives 0 where the subtraction would wrap.
  uint64_t sector = unreadable - unreadable % 512;
  return sector > offset ? static_cast<uint32_t>(sector - offset) : 0;
}

// Gives bytes the map lacks the same outcome as a device read fault, so callers handle both in one
// way.
int failAsBadSector() {
  sys.setLastError(sys.readFaultError);
  return -1;
}

// Call with gRegistry held. The drive found stays valid until forgetDrive or resetMappedDrives
// removes it.
ImageDrive* imageDriveOf(OsHandle device) {
  for (auto& drive : gImages)
    if (drive->handle == device) return drive.get();
  return nullptr;
}

// Call with gRegistry held. The result points into the vector, so adding or erasing captures can
// invalidate it.
Capture* captureOf(OsHandle device) {
  for (Capture& capture : gCaptures)
    if (capture.device == device) return &capture;
  return nullptr;
}

// Reads the whole range when the map has it finished; otherwise reads up to the first unfinished
// sector and then fails. For 2048 bytes at 0 with the map unfinished from 1024, the caller gets
// 1024 bytes, done is 1024 and the result is -1.
int readImageDrive(ImageDrive* drive, uint32_t unit, uint64_t offset, uint8_t* buffer,
                   uint32_t size, uint32_t* done) {
  uint64_t unreadable;
  {
    // The lock covers the map lookup alone, not the file read that follows.
    std::lock_guard<std::mutex> held(drive->lock);
    unreadable = drive->map.firstUnfinished(offset, offset + size);
  }
  if (unreadable >= offset + size)
    return readUnitsAt(drive->handle, unit, offset, buffer, size, done);
  uint32_t before = readableBefore(offset, unreadable);
  if (before > 0 && readUnitsAt(drive->handle, unit, offset, buffer, before, done) != 0) return -1;
  // Set here because no read has filled it when the first sector is already unfinished.
  if (done) *done = before;
  return failAsBadSector();
}

// A read of the drive itself: through its own map when it is an image with one (an
// image worked through another keeps only what its map says it holds).
int readSource(OsHandle device, uint32_t unit, uint64_t offset, uint8_t* buffer, uint32_t size,
               uint32_t* done) {
  ImageDrive* drive;
  {
    std::lock_guard<std::mutex> held(gRegistry);
    drive = imageDriveOf(device);
  }
  if (drive) return readImageDrive(drive, unit, offset, buffer, size, done);
  return readUnitsAt(device, unit, offset, buffer, size, done);
}

// readSource as the reader's thread runs it.
int readSourceOnReader(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                       uint32_t* done) {
  return readSource(device, unit, offset, static_cast<uint8_t*>(buffer), size, done);
}

// Reads as readSource does and keeps a copy of what came, even from a read that failed part way.
// The count goes through a local variable because done may be null.
int readCaptured(Capture* capture, uint32_t unit, uint64_t offset, uint8_t* buffer, uint32_t size,
                 uint32_t* done) {
  uint32_t got = 0;
  int result = readSource(capture->device, unit, offset, buffer, size, &got);
  if (done) *done = got;
  if (got > 0) {
    std::lock_guard<std::mutex> held(gRegistry);
    // Reads are kept in order, repeats included. startThrough stores the first copy of a range and
    // skips later ones, whose blocks are finished by then.
    capture->reads.emplace_back(offset, std::vector<uint8_t>(buffer, buffer + got));
  }
  return result;
}

}  // namespace

// Once startThrough has put it in gThrough, the map, the heading and the noted spans are used
// under lock.
struct ThroughImage {
  std::string path;
  std::string mapPath;
  OsHandle image = NoHandle;
  // NoHandle while the disk is closed: forgetDrive clears it and resumeThrough sets it again, with
  // the image and map staying open in between.
  OsHandle device = NoHandle;
  uint32_t unit = 512;
  ImageMap map;
  MapHeading heading;
  std::mutex lock;
  // The map or heading has changed since the map was last saved; without it even a forced save
  // does nothing.
  bool changed = false;
  // Stays set after a failed write or flush, so finishThrough can report it although the reads
  // themselves went on.
  bool writeFailed = false;
  uint32_t writeError = 0;
  uint32_t lastSave = 0;
  std::vector<MapSpan> noted;
};

namespace {

// Notes a read asked of the image. The lock is held.
void note(ThroughImage* image, uint64_t offset, uint64_t size) {
  if (!gNoteReads || size == 0) return;
  // Only a read that starts where the last span ends is joined. Reads of 0 to 512 and 512 to 1024
  // become one span; reading 0 to 512 again starts a new one.
  if (!image->noted.empty() && image->noted.back().end == offset) {
    image->noted.back().end = offset + size;
  } else {
    image->noted.push_back({offset, offset + size});
  }
}

// Writes bytes read from the disk into the image and marks them finished. The lock is
// held.
bool keep(ThroughImage* image, uint64_t offset, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return true;
  uint32_t written = 0;
  // The map is marked only after a full write. A short or failed write leaves the status as it
  // was, so those bytes are read from the disk again next time.
  if (sys.seekFile(image->image, offset) != 0 ||
      sys.writeFile(image->image, bytes, count, &written) != 0 || written != count) {
    image->writeFailed = true;
    image->writeError = sys.lastError();
    return false;
  }
  image->map.set(offset, count, MapFinished);
  image->changed = true;
  return true;
}

// A read of the disk through the image: finished bytes from the image, the others from
// the disk, kept. A failed read of the disk marks the bytes it did not give, those not
// tried before: a single sector as bad, a larger read as failed and not trimmed.
int readThrough(ThroughImage* image, uint32_t unit, uint64_t offset, uint8_t* buffer, uint32_t size,
                uint32_t* done) {
  {
    std::lock_guard<std::mutex> held(image->lock);
    note(image, offset, size);
  }
  uint64_t end = offset + size;
  uint64_t pos = offset;
  while (pos < end) {
    MapBlock block;
    {
      std::lock_guard<std::mutex> held(image->lock);
      // The block is copied out and the lock dropped, so the disk read below does not hold up
      // other users of the map.
      block = image->map.blockAt(pos);
    }
    // Each pass handles one stretch of a single status. With a block from 0 to 4096, pos 1024 and
    // end 8192, this piece runs to 4096 and the next pass looks up the block there. A block of
    // size 0 sends the whole rest to the disk.
    uint64_t pieceEnd = block.size == 0 ? end : std::min(end, block.pos + block.size);
    auto length = static_cast<uint32_t>(pieceEnd - pos);
    uint8_t* into = buffer + (pos - offset);
    uint32_t got = 0;
    if (block.status == MapFinished && block.size > 0) {
      int result = readUnitsAt(image->image, ImageUnit, pos, into, length, &got);
      if (result != 0) {
        // Counts the earlier pieces as well, since done is measured from the start of the request.
        if (done) *done = static_cast<uint32_t>(pos - offset) + got;
        return -1;
      }
    } else {
      int result = readSource(image->device, unit, pos, into, length, &got);
      // Saved before keep, whose own system calls may replace the error the caller needs to see.
      uint32_t error = sys.lastError();
      std::lock_guard<std::mutex> held(image->lock);
      // A failed image write does not fail the read, because the caller's buffer already holds the
      // bytes; keep records the failure for finishThrough.
      keep(image, pos, into, got);
      if (result != 0) {
        uint64_t failed = pos + got;
        // With a unit of 512, a piece of 4096 bytes that fails after 1024 leaves 3072, more than
        // one unit, so it is marked non-trimmed. A piece of 512 that gives nothing is marked bad.
        char status = pieceEnd - failed > unit ? MapNonTrimmed : MapBadSector;
        // Only non-tried blocks change, so results the imager has already recorded by trimming or
        // retrying are not overwritten.
        image->map.forEach(failed, pieceEnd, [&](const MapBlock& b) {
          if (b.status == MapNonTried) image->map.set(b.pos, b.size, status);
        });
        image->changed = true;
        if (done) *done = static_cast<uint32_t>(failed - offset);
        sys.setLastError(error);
        return -1;
      }
    }
    pos = pieceEnd;
  }
  if (done) *done = size;
  // Called without the lock, which saveThroughMap takes itself. A failed save does not fail the
  // read; the change stays pending for a later save.
  saveThroughMap(image, false);
  return 0;
}

// Opens or makes the image and its map for a disk of size bytes: 0, or -1 after the
// message.
int openThrough(ThroughImage* image, const char* drivePath, uint64_t size) {
  // Every check comes before openImage, so an image that is refused is neither created nor
  // resized.
  const char* path = image->path.c_str();
  if (sameFile(image->path, drivePath) || sameFile(image->mapPath, drivePath))
    return showError(messageText(MsgImageOnRecorderDisk), path);
  uint64_t imageSize = 0;
  bool imageExists = isRegularFile(path, &imageSize);
  MapError error;
  // Below 0 the map cannot be used, 0 means there is none, and above 0 it is loaded.
  int loaded = loadImageMap(image->mapPath.c_str(), size, &image->map, &error);
  if (loaded < 0) return refuseMap(image->mapPath, error);
  if (loaded == 0) {
    // A file that holds data without a map is not an image to continue: it stays as it is.
    if (imageExists && imageSize > 0) return showError(messageText(MsgImageWithoutMap), path);
    image->map = ImageMap(size);
  } else if (!imageExists && image->map.bytes(MapFinished) > 0) {
    // A map that claims finished bytes is worthless without its image. One with nothing finished
    // is accepted, and the image is made anew.
    return showError(messageText(MsgImageMissing), path);
  }
  // A smaller image is accepted and extended below; a larger one cannot be of this disk.
  if (imageSize > size) return showError(messageText(MsgImageOfOtherDisk), path);
  image->image = sys.openImage(path);
  if (image->image == NoHandle) return showSystemError(messageText(MsgImageNotWritten), path);
  // The device's full size from the start, sparse where nothing is read yet.
  if (imageSize < size && sys.setFileEnd(image->image, size) != 0) {
    showSystemError(messageText(MsgImageNotWritten), path);
    sys.closeHandle(image->image);
    image->image = NoHandle;
    return -1;
  }
  return 0;
}

// Whether what discovery read agrees with what the image holds of it.
bool agreesWithImage(ThroughImage* image, const Capture& capture) {
  // Only finished blocks can disagree, so a new image agrees with any disk. A block that cannot be
  // read back from the image counts as a mismatch.
  std::vector<uint8_t> held;
  for (const auto& read : capture.reads) {
    // Named, not bound: a lambda may not take a structured binding with every compiler.
    uint64_t offset = read.first;
    const std::vector<uint8_t>& bytes = read.second;
    uint64_t end = offset + bytes.size();
    bool mismatch = false;
    image->map.forEach(offset, end, [&](const MapBlock& block) {
      // forEach goes on after a mismatch, so the remaining blocks are skipped here.
      if (block.status != MapFinished || mismatch) return;
      held.resize(block.size);
      uint32_t got = 0;
      if (readUnitsAt(image->image, ImageUnit, block.pos, held.data(),
                      static_cast<uint32_t>(block.size), &got) != 0 ||
          memcmp(held.data(), bytes.data() + (block.pos - offset), block.size) != 0)
        mismatch = true;
    });
    if (mismatch) return false;
  }
  return true;
}

}  // namespace

// Tries drive numbers from 0 and stops at the first that has no path, or after 32.
bool imageOverADrive(const std::string& path) {
  for (int i = 0; i < 32; ++i) {
    char drive[1024];
    if (drivePathOf(i, drive, sizeof drive) != 0) break;
    if (sameFile(path, drive) || sameFile(path + ".map", drive)) {
      showError(messageText(MsgImageOnRecorderDisk), path.c_str());
      return true;
    }
  }
  return false;
}

void setImageAsDrive(const std::string& path) {
  gImageAsDrive = path;
}

const std::string& imageAsDrive() {
  return gImageAsDrive;
}

int drivePathOf(int index, char* out, size_t size) {
  if (gImageAsDrive.empty()) return sys.drivePath(index, out, size);
  // A path that does not fit with its terminator is refused, not cut: 10 characters need a size of
  // at least 11.
  if (index != 0 || gImageAsDrive.size() >= size) return -1;
  copyText(out, size, gImageAsDrive.c_str());
  return 0;
}

void setDriveMapPath(const std::string& path) {
  gMapPath = path;
}

void setThroughImagePath(const std::string& path) {
  gThroughPath = path;
}

const std::string& throughImagePath() {
  return gThroughPath;
}

void setMapCommandLine(const std::string& commandLine) {
  gCommandLine = commandLine;
}

void resetMappedDrives() {
  // A read under way may use what is freed here.
  drainReader();
  std::lock_guard<std::mutex> held(gRegistry);
  gImages.clear();
  gCaptures.clear();
  if (gThrough) sys.closeHandle(gThrough->image);
  gThrough.reset();
  gMapPath.clear();
  gImageAsDrive.clear();
  gThroughPath.clear();
  gCommandLine = "ravelin";
  gNoteReads = false;
}

void noteReadsThrough(bool on) {
  gNoteReads = on;
}

std::vector<MapSpan> takeReadsThrough() {
  if (!gThrough) return {};
  std::lock_guard<std::mutex> held(gThrough->lock);
  // Moving the list out leaves it empty, so the next call gives only what was noted since.
  return std::move(gThrough->noted);
}

// The first existing name wins. For disk.img the order is disk.img.map, disk.map, disk.log.
std::string mapBesideImage(const char* imagePath) {
  std::string image = imagePath;
  std::vector<std::string> names = {image + ".map"};
  size_t slash = image.find_last_of("/\\");
  size_t dot = image.find_last_of('.');
  // The dot must belong to the file name and, after a folder, not begin it: a.b/disk and x/.img
  // get only the added .map.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    std::string base = image.substr(0, dot);
    names.push_back(base + ".map");
    names.push_back(base + ".log");
  }
  for (const std::string& name : names) {
    uint64_t size = 0;
    if (isRegularFile(name.c_str(), &size)) return name;
  }
  return std::string();
}

OsHandle openMappedDrive(const char* path) {
  OsHandle device = sys.openDrive(path);
  if (device == NoHandle) return NoHandle;
  if (!gThroughPath.empty()) {
    // Kept until the drive is known to be the recorder disk, or is closed.
    std::lock_guard<std::mutex> held(gRegistry);
    gCaptures.push_back(Capture{device, {}});
  }
  uint64_t fileSize = 0;
  // A path that is not a regular file, such as a device, gets no map even when gMapPath is set.
  if (!isRegularFile(path, &fileSize)) return device;
  std::string mapPath = gMapPath.empty() ? mapBesideImage(path) : gMapPath;
  if (mapPath.empty()) return device;
  auto drive = std::make_unique<ImageDrive>();
  drive->handle = device;
  MapError error;
  int loaded = loadImageMap(mapPath.c_str(), fileSize, &drive->map, &error);
  // A map was named or found by now, so its absence is an error too, not a reason to read the
  // image without it.
  if (loaded <= 0) {
    if (loaded == 0) error = MapError{0, "no such file"};
    // Drops the capture made above before the handle is closed, as the system may give the same
    // value to a later drive.
    forgetDrive(device);
    sys.closeHandle(device);
    refuseMap(mapPath, error);
    return NoHandle;
  }
  char line[1200];
  snprintf(line, sizeof line, "The image is read with the map %s", mapPath.c_str());
  traceLine(line);
  // The drive is listed only once its map is fully loaded, so no read can find it half filled.
  std::lock_guard<std::mutex> held(gRegistry);
  gImages.push_back(std::move(drive));
  return device;
}

// The image worked through only loses its device here; its map and file stay for resumeThrough.
void forgetDrive(OsHandle device) {
  if (device == NoHandle) return;
  std::lock_guard<std::mutex> held(gRegistry);
  std::erase_if(gImages, [&](const auto& drive) { return drive->handle == device; });
  std::erase_if(gCaptures, [&](const Capture& capture) { return capture.device == device; });
  if (gThrough && gThrough->device == device) gThrough->device = NoHandle;
}

int startThrough(OsHandle device, const char* drivePath, uint64_t deviceSize) {
  if (gThroughPath.empty()) return 0;
  auto image = std::make_unique<ThroughImage>();
  image->path = gThroughPath;
  image->mapPath = gThroughPath + ".map";
  image->unit = deviceReadUnit(device);
  image->heading.commandLine = gCommandLine;
  image->heading.startTime = mapTimeText();
  image->heading.status = "Copying non-tried blocks... Pass 1 (forwards)";
  if (openThrough(image.get(), drivePath, deviceSize) != 0) return -1;
  Capture capture;
  {
    std::lock_guard<std::mutex> held(gRegistry);
    // The capture is taken out of the list, so the comparison and the storing below work on one
    // fixed set of reads.
    if (Capture* found = captureOf(device)) capture = std::move(*found);
    std::erase_if(gCaptures, [&](const Capture& c) { return c.device == device; });
  }
  // All captured reads are compared before any is stored, so nothing captured is written into the
  // image of another disk.
  if (!agreesWithImage(image.get(), capture)) {
    sys.closeHandle(image->image);
    return showError(messageText(MsgImageOfOtherDisk), image->path.c_str());
  }
  {
    std::lock_guard<std::mutex> held(image->lock);
    for (const auto& read : capture.reads) {
      uint64_t offset = read.first;
      const std::vector<uint8_t>& bytes = read.second;
      // Discovery's reads are noted here because they were made before there was an image to note
      // them in.
      note(image.get(), offset, bytes.size());
      image->map.forEach(offset, offset + bytes.size(), [&](const MapBlock& block) {
        if (block.status != MapFinished)
          keep(image.get(), block.pos, bytes.data() + (block.pos - offset),
               static_cast<uint32_t>(block.size));
      });
    }
  }
  // Set before the image is published, so the first lookup that finds gThrough also matches the
  // device.
  image->device = device;
  {
    std::lock_guard<std::mutex> held(gRegistry);
    gThrough = std::move(image);
  }
  // The map stands beside the image from the start.
  gThrough->changed = true;
  return saveThroughMap(gThrough.get(), true);
}

void resumeThrough(OsHandle device) {
  std::lock_guard<std::mutex> held(gRegistry);
  // Opening the drive again started a new capture for it, which is not needed now that the image
  // takes its reads.
  std::erase_if(gCaptures, [&](const Capture& capture) { return capture.device == device; });
  if (gThrough) gThrough->device = device;
}

bool throughActive() {
  return gThrough != nullptr;
}

int finishThrough() {
  if (!gThrough) return 0;
  int result = saveThroughMap(gThrough.get(), true);
  // A write failure is reported only when the save succeeded, so the user gets one message and not
  // two.
  if (result == 0 && gThrough->writeFailed)
    result = showSystemErrorFor(gThrough->writeError, messageText(MsgImageNotWritten),
                                gThrough->path.c_str());
  // A read given up may still be going on into the image: the image then stays open to
  // the program's end, and the map just saved is true of it whatever that read adds.
  bool idle = readerIdle();
  std::lock_guard<std::mutex> held(gRegistry);
  if (!idle) {
    // Never deleted, so the program's exit does not destroy an image that a running read still
    // uses.
    static auto* stillRead = new std::vector<std::unique_ptr<ThroughImage>>;
    stillRead->push_back(std::move(gThrough));
    return result;
  }
  sys.closeTarget(gThrough->image);
  gThrough.reset();
  return result;
}

int readMappedDrive(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                    uint32_t* done, bool* handled) {
  *handled = true;
  auto* bytes = static_cast<uint8_t*>(buffer);
  ImageDrive* drive = nullptr;
  Capture* capture = nullptr;
  ThroughImage* through = nullptr;
  {
    std::lock_guard<std::mutex> held(gRegistry);
    drive = imageDriveOf(device);
    capture = captureOf(device);
    if (gThrough && gThrough->device == device) through = gThrough.get();
  }
  if (through) return readThrough(through, unit, offset, bytes, size, done);
  // An image given as the drive while another is being made is both captured and in gImages. The
  // capture goes first, and its readSource still obeys the image's map; the other order would
  // leave the reads out of the capture.
  if (capture) return readCaptured(capture, unit, offset, bytes, size, done);
  if (drive) return readImageDrive(drive, unit, offset, bytes, size, done);
  *handled = false;
  return 0;
}

int mappedDataRange(OsHandle device, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd,
                    bool* handled) {
  ImageDrive* drive;
  {
    std::lock_guard<std::mutex> held(gRegistry);
    drive = imageDriveOf(device);
  }
  *handled = drive != nullptr;
  if (!drive) return 0;
  if (!sys.dataRange || sys.dataRange(device, offset, dataStart, dataEnd) != 0) return -1;
  // The offset lies in data, where readImageDrive applies the map anyway.
  if (*dataStart == offset) return 0;
  // A hole is nothing to read only where the map says the image holds it.
  std::lock_guard<std::mutex> held(drive->lock);
  // Turns an unfinished part of a hole into data, so that it is read and fails as a bad sector.
  // With offset 0, data from 8192 and the map unfinished from 4096, dataStart becomes 4096. When
  // no data follows, dataStart is UINT64_MAX and the map's size bounds the hole.
  uint64_t holeEnd = std::min(*dataStart, drive->map.size());
  uint64_t unfinished = drive->map.firstUnfinished(offset, holeEnd);
  if (unfinished < holeEnd || (*dataStart == UINT64_MAX && offset < drive->map.size() &&
                               !drive->map.finished(offset, drive->map.size()))) {
    *dataStart = std::min(unfinished, holeEnd);
    *dataEnd = UINT64_MAX;
  }
  return 0;
}

ThroughImage* throughImage() {
  return gThrough.get();
}

// look runs under the lock, so it must not call markThrough, saveThroughMap or anything else that
// takes it again.
void inspectThroughMap(ThroughImage* image, const std::function<void(const ImageMap&)>& look) {
  std::lock_guard<std::mutex> held(image->lock);
  look(image->map);
}

void markThrough(ThroughImage* image, uint64_t pos, uint64_t length, char status) {
  std::lock_guard<std::mutex> held(image->lock);
  image->map.set(pos, length, status);
  image->changed = true;
}

int readIntoImage(ThroughImage* image, uint64_t offset, uint32_t size, uint8_t* scratch,
                  uint32_t* done) {
  *done = 0;
  if (image->device == NoHandle) return -1;
  int result =
      readOnReader(readSourceOnReader, image->device, image->unit, offset, scratch, size, done);
  // Returned before keep, so a read the user stopped leaves the image and the map as they were.
  if (result == ReadGivenUp) return ReadGivenUp;
  uint32_t error = sys.lastError();
  std::lock_guard<std::mutex> held(image->lock);
  // Bytes that came before a failure are kept as well. Unlike readThrough, the rest gets no new
  // status here; that is left to the caller through markThrough.
  if (!keep(image, offset, scratch, *done)) return -2;
  sys.setLastError(error);
  return result;
}

void setThroughPhase(ThroughImage* image, uint64_t pos, char phase, int pass,
                     const std::string& status) {
  // Changes memory only; the position and status reach the file with the next save.
  std::lock_guard<std::mutex> held(image->lock);
  image->map.currentPos = pos;
  image->map.currentPhase = phase;
  image->map.currentPass = pass;
  image->heading.status = status;
  image->changed = true;
}

int saveThroughMap(ThroughImage* image, bool force) {
  std::string text;
  {
    std::lock_guard<std::mutex> held(image->lock);
    uint32_t now = sys.tickCount();
    // The unsigned difference stays right when the tick count wraps: now 5000 and lastSave
    // 4294962296 give 10000 ms, so the save waits.
    if (!image->changed || (!force && now - image->lastSave < SaveIntervalMs)) return 0;
    // Set before the flush, so a volume that fails is tried again only after the interval, not on
    // every read.
    image->lastSave = now;
    // The image's bytes first: the map may only say what is on the volume.
    if (sys.flushFile(image->image) != 0) {
      image->writeFailed = true;
      image->writeError = sys.lastError();
      return force ? showSystemError(messageText(MsgImageNotWritten), image->path.c_str()) : -1;
    }
    text = formatImageMap(image->map, image->heading);
    // Cleared together with making the text, so a change made while the file is being written sets
    // it again and is not lost.
    image->changed = false;
  }
  if (writeMapText(image->mapPath.c_str(), text) == 0) return 0;
  std::lock_guard<std::mutex> held(image->lock);
  // The file lacks this text, so the change is pending again.
  image->changed = true;
  if (!force) return -1;
  return showSystemError(messageText(MsgMapNotSaved), image->mapPath.c_str());
}
