// Drives read with a ddrescue map (disk/image_map.h):
// - an image file with its map (IMAGE.map beside it, the image's base name with .map or
//   .log, or the map named by the front end): a sector that the map does not mark
//   finished reads as a bad sector does, so nothing made from an image claims bytes that
//   were never read;
// - the recorder disk worked through an image being made or kept: a sector the map has
//   as finished is read from the image, never from the disk; a sector read from the disk
//   is written to the image and marked in the map, which is saved at least every 30
//   seconds and at the end, always after the image's bytes it describes are on the
//   volume. While the drives are tried one by one, what is read of each is kept in
//   memory; the image takes it once the drive is the recorder disk and the image is of
//   this disk.
// Every read of a drive passes here through disk/device_read, on the reader's thread
// (disk/disk_reader.h): each drive's map is used under its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disk/image_map.h"
#include "platform/system.h"

// The map of the image given as the drive (empty: looked for beside the image).
void setDriveMapPath(const std::string& path);
// The image file that stands for the drives (an image the user opened): it is drive 0
// and there is no other. Empty: the system's drives.
void setImageAsDrive(const std::string& path);
const std::string& imageAsDrive();
// The path of drive index, as the system gives it or the image that stands for the
// drives. -1 when there is no such drive.
int drivePathOf(int index, char* out, size_t size);

// The image that the recorder disk is worked through (empty: none).
void setThroughImagePath(const std::string& path);
const std::string& throughImagePath();

// Forgets every drive's map, the image worked through (closed, its map not saved) and
// the paths set: as at the program's start.
void resetMappedDrives();

// The map found beside an image file: IMAGE.map, or its base name with .map or .log.
// Empty when there is none.
std::string mapBesideImage(const char* imagePath);

// Opens the drive at path, with the map of an image file when it has one. NoHandle when
// it cannot be opened, or after MsgMapDamaged or MsgMapUnreadable when its map cannot be used.
OsHandle openMappedDrive(const char* path);
// Forgets what is kept for the handle (its map, or what was read of it); before it is
// closed.
void forgetDrive(OsHandle device);

// Whether the image at path, or its map, would be written over one of the drives (an
// image given as a drive, a block device): refused before anything is read. Tells the
// user (MsgImageOnRecorderDisk) when it would.
bool imageOverADrive(const std::string& path);

// The recorder disk was found on device: the image it is worked through (when one is
// set) is opened or made, checked to be of this disk (its size, and its boot sectors
// where it holds them), takes what discovery read, and from now on every read of device
// passes through it. 0, or -1 after the message. device opened again later takes it up
// with resumeThrough.
int startThrough(OsHandle device, const char* drivePath, uint64_t deviceSize);
void resumeThrough(OsHandle device);
// Saves the map (when changed) and closes the image. 0, or -1 after MsgMapNotSaved.
int finishThrough();
bool throughActive();

// Reads through the drive's map when it has one: handled is set and the result is
// readUnitsAt's, the bytes before the first unreadable sector given. Otherwise handled
// is false and nothing is read.
int readMappedDrive(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                    uint32_t* done, bool* handled);
// Where data lies for a drive with a map: a hole of the image counts only where the map
// has it as finished. handled as above.
int mappedDataRange(OsHandle device, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd,
                    bool* handled);

// The image being made, for the imager: its map, and reads of the disk into it.
struct ThroughImage;
ThroughImage* throughImage();
// Looks at the map as it is now, under its lock (look must not read the disk).
void inspectThroughMap(ThroughImage* image, const std::function<void(const ImageMap&)>& look);
// Gives bytes of the map a status (the imager's trimming, scraping and retrying).
void markThrough(ThroughImage* image, uint64_t pos, uint64_t length, char status);
// Reads the bytes from the disk into the image through scratch (size bytes), whatever
// the map says of them: the bytes that came are written to the image and marked
// finished. 0, or -1 with done the bytes from offset that came before the failure (the
// system's error kept); -2 when the image could not be written (nobody told); ReadGivenUp
// when the user stopped the work (disk/disk_reader.h): nothing of the read is kept.
int readIntoImage(ThroughImage* image, uint64_t offset, uint32_t size, uint8_t* scratch,
                  uint32_t* done);
// The status line and the comment line of the work in hand.
void setThroughPhase(ThroughImage* image, uint64_t pos, char phase, int pass,
                     const std::string& status);
// Saves the map now (force) or when 30 seconds passed since the last save. 0, or -1
// after MsgMapNotSaved.
int saveThroughMap(ThroughImage* image, bool force);
// Whether the reads through the image are noted (from the start of the work through
// it, discovery's included), and the bytes they asked for, in the order asked, those
// that follow each other joined; taking them empties the list.
void noteReadsThrough(bool on);
std::vector<MapSpan> takeReadsThrough();
// The command line the map's heading gives.
void setMapCommandLine(const std::string& commandLine);
