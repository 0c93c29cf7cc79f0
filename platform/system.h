// The operating-system services the engine uses, behind one table of functions.
// platform/system_win32.cpp and platform/system_posix.cpp fill it; the build picks one.
// Tests may replace single entries (a clock, a free-space figure, a failing read) and
// put the table back with initSystem().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An open file or drive of the operating system.
using OsHandle = intptr_t;
inline constexpr OsHandle NoHandle = -1;

// A calendar time, field for field as the system's calendar-time record.
struct LocalTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayOfWeek = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// What tells one file from another on its volume, whatever names lead to it.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
};

// What a drive (or an image file read as one) says of itself.
struct DriveGeometry {
  uint64_t size = 0;                 // bytes
  uint32_t logicalSectorSize = 512;  // the unit the device reads in
};

// What a directory search tells about a file or folder that exists.
struct FileEntry {
  uint64_t size = 0;
  int64_t lastWriteUtc = 0;  // seconds since 1970-01-01 00:00:00 UTC
  bool isFolder = false;
};

// A thread's signal to another (platform/system_*.cpp make them).
struct SysSignal;

struct System {
  // Path separator of the platform's file names and the line end of its text files.
  char separator;
  const char* lineEnd;

  // Drives. drivePath gives the path of drive i, or -1 when there is no drive i.
  int (*drivePath)(int index, char* out, size_t size);
  OsHandle (*openDrive)(const char* path);
  // The size and logical sector size of an open drive; an image file is a drive of
  // 512-byte sectors.
  int (*driveGeometry)(OsHandle drive, DriveGeometry* geometry);
  // The serial number an open drive tells of itself, as text without the blanks around
  // it: 0, or -1 when it tells none (an image file tells none).
  int (*driveSerial)(OsHandle drive, char* out, size_t size);

  // Reading and writing at the handle's position; done receives the bytes moved.
  int (*seekFile)(OsHandle file, uint64_t offset);
  int (*readFile)(OsHandle file, void* buffer, uint32_t size, uint32_t* done);
  int (*writeFile)(OsHandle file, const void* buffer, uint32_t size, uint32_t* done);
  void (*closeHandle)(OsHandle file);
  // Where the file's data lies at or after offset: dataStart receives the first byte of
  // data (UINT64_MAX when only a hole follows), dataEnd where that data ends (a hole or
  // the file's end; UINT64_MAX when not known). A drive, or a file whose holes the system
  // does not tell, is data throughout. 0, or -1 when the system refuses.
  int (*dataRange)(OsHandle file, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd);

  // Files of the PC.
  OsHandle (*openForReading)(const char* path);  // existing files, shared for reading
  int (*fileSize)(OsHandle file, uint64_t* size);
  OsHandle (*createAlways)(const char* path);                  // replaces an existing file
  OsHandle (*createNewTarget)(const char* path);               // fails when the path exists
  OsHandle (*reopenTarget)(const char* path);                  // existing file, read and write
  int (*setFileEnd)(OsHandle file, uint64_t size);             // position at size and cut there
  int (*setFileTimes)(OsHandle file, const LocalTime& local);  // all three from local time
  // Closes a target file; -1 when the system reports that written data did not get through.
  int (*closeTarget)(OsHandle file);
  int (*deleteFile)(const char* path);
  // An image file of a disk, read and written at any place: opened as it is, or made new
  // and empty (sparse where the system keeps holes) when missing. Shared for reading.
  OsHandle (*openImage)(const char* path);
  // Puts what was written to the file on the volume before it returns (the system's
  // cache written out): a power loss after it keeps the bytes.
  int (*flushFile)(OsHandle file);
  // Gives the file at from the name to, replacing a file there, and puts the change of
  // names on the volume before it returns.
  int (*replaceDurably)(const char* from, const char* to);
  // Gives the file at from the name to, in one step; an existing file at to is replaced
  // only when replace is set (otherwise the call fails). The file keeps its times.
  int (*renameFile)(const char* from, const char* to, bool replace);
  int (*fileIdentity)(const char* path, FileIdentity* identity);
  int (*findFile)(const char* path, FileEntry* entry);  // 1 found, 0 not
  int (*createFolder)(const char* path);
  int (*freeSpace)(const char* path, uint64_t* availableToUser, uint64_t* totalFree);
  int (*volumeFileSystem)(const char* path, char* name, size_t size);
  int (*clusterSize)(const char* path, uint32_t* bytes);
  // Bytes per sector of the volume: the unit of writes without system caching.
  int (*sectorSize)(const char* path, uint32_t* bytes);
  // The longest path of a target file and the longest name within it, counted in
  // characters, or in bytes where pathLimitsInBytes is set; 0 sets no limit.
  uint32_t maxPathLength;
  uint32_t maxNameLength;
  bool pathLimitsInBytes;
  // Calls found(name, context) for every regular file in folder with the extension.
  int (*listFiles)(const char* folder, const char* extension,
                   void (*found)(const char* name, void* context), void* context);

  // Page memory: whole zero-filled pages; nullptr on failure.
  void* (*allocPages)(uint64_t size);
  int (*freePages)(void* block);

  // The program and its surroundings.
  int (*executablePath)(char* out, size_t size);
  int (*configPath)(char* out, size_t size, bool forWriting);  // makes its folder when writing
  int (*languageFolder)(int index, char* out, size_t size);    // -1 past the last folder
  int (*tempFolder)(char* out, size_t size);  // the user's folder of temporary files
  void (*localTime)(LocalTime* now);
  uint32_t (*tickCount)();
  bool (*localeIsRussian)();

  // Dates and times in the user's locale; -1 when the system refuses the value.
  int (*formatShortDate)(const LocalTime& time, char* out, size_t size);
  int (*formatTime24)(const LocalTime& time, char* out, size_t size);
  int (*localToUtc)(const LocalTime& local, int64_t* utcSeconds);
  int (*utcToLocal)(int64_t utcSeconds, LocalTime* local);

  // Texts. The program's texts are UTF-8 on every platform; the entries below turn the
  // system's and the files' texts into it.
  // UTF-16 units (a name of the recorder disk) as UTF-8 in at most size bytes, cut
  // between characters; the bytes written.
  int (*wideToNarrow)(const uint16_t* units, int count, char* out, int size);
  // Bytes stored in the Windows ANSI code page (the channel names of MME.DB) as UTF-8:
  // read in the PC's code page on Windows, as Windows-1252 elsewhere. A NUL ends them.
  // -1 when out cannot hold the text.
  int (*codePageToNarrow)(const char* bytes, size_t count, char* out, size_t size);
  // The text files of the PC's own 8-bit code page (language files, the catalogue
  // export, the trace) as UTF-8 and back: on Windows its ANSI code page, where a
  // character the code page lacks is written as "?"; elsewhere they are UTF-8 already.
  std::string (*fromTextFile)(const char* bytes, size_t count);
  std::string (*toTextFile)(const char* text);
  // The order of the tree control's sorted items, in the user's locale: letters of
  // either case together, case telling apart only texts that are otherwise equal.
  // Negative, 0 or positive as a is before, equal to or after b.
  int (*compareTexts)(const char* a, const char* b);

  // Work that may block for long (a read of a dying disk) runs on a thread of its own,
  // and the thread that waits for it goes on answering its windows. startThread runs
  // run(context) on a new thread that lives to the program's end (it takes no signal of
  // the process): 0, or -1 when the system refuses. A signal is raised once; waitSignal
  // returns 0 once it is raised, and meanwhile calls answer(context) whenever messages
  // arrive for the waiting thread (on Windows) and at least every 100 ms: it returns 1,
  // without waiting further, as soon as answer returns nonzero.
  int (*startThread)(void (*run)(void*), void* context);
  SysSignal* (*newSignal)();  // nullptr when the system refuses
  void (*raiseSignal)(SysSignal* signal);
  int (*waitSignal)(SysSignal* signal, int (*answer)(void*), void* context);
  void (*freeSignal)(SysSignal* signal);

  // The error of the last failed call above, and its text; setLastError makes code the
  // last error, as a read of a bad sector of an image's map leaves readFaultError.
  uint32_t (*lastError)();
  void (*setLastError)(uint32_t code);
  uint32_t readFaultError;
  bool (*isNotReady)(uint32_t code);
  void (*errorText)(uint32_t code, char* out, size_t size);
};

extern System sys;

// Fills sys with the platform's implementation.
void initSystem();
