// The system table on Windows: the physical drives, Win32 files, page memory, the
// user's locale for dates and times. The program's texts are UTF-8; every call of the
// system gets them as UTF-16 (the W forms), so that names outside the PC's ANSI code
// page stay whole.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "platform/utf16_win32.h"

// Gives the engine its table of system functions on top of the Win32 API, in its ANSI forms.
// initSystem has to run before the first call through sys, whose entries are null until then.
// Handles travel as integers and are turned back by asHandle, with INVALID_HANDLE_VALUE standing
// as NoHandle. Errors stay in the calling thread's Win32 error code, so lastError must be asked
// before another system call replaces it. Volume queries first reduce a path to its root, and
// local times reach UTC through localFileTime.
System sys;

namespace {

// Seconds between 1601-01-01 (file times) and 1970-01-01.
constexpr int64_t FileTimeEpochSeconds = 11644473600LL;

// A path of MAX_PATH UTF-16 units in UTF-8: up to three bytes each.
constexpr size_t MaxUtf8Path = 3 * MAX_PATH + 1;

HANDLE asHandle(OsHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

OsHandle fromHandle(HANDLE handle) {
  // CreateFileA reports failure by this value and not by null; callers compare with NoHandle
  // alone.
  if (handle == INVALID_HANDLE_VALUE) return NoHandle;
  return reinterpret_cast<OsHandle>(handle);
}

int copyOut(const std::string& text, char* out, size_t size) {
  if (size == 0 || text.size() >= size) {
    // No system call has failed here, so the code is set by hand for lastError.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

// Only builds the name: index 0 gives \\.\PhysicalDrive0. Whether such a drive is present shows
// when openDrive tries it.
int drivePath(int index, char* out, size_t size) {
  int n = snprintf(out, size, "\\\\.\\PhysicalDrive%d", index);
  return (n < 0 || static_cast<size_t>(n) >= size) ? -1 : 0;
}

// The recorder disk is only ever read: its handle cannot write, whatever goes wrong.
OsHandle openDrive(const char* path) {
  return fromHandle(CreateFileW(widen(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
}

// A physical drive answers the geometry request; an image file linked in its place (as
// under Wine) does not, and is then a drive of 512-byte sectors of the file's size.
int driveGeometry(OsHandle drive, DriveGeometry* geometry) {
  *geometry = DriveGeometry{};
  DISK_GEOMETRY_EX answer = {};
  DWORD got = 0;
  if (DeviceIoControl(asHandle(drive), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &answer,
                      sizeof answer, &got, nullptr) &&
      got >= sizeof answer.Geometry + sizeof answer.DiskSize) {
    geometry->size = static_cast<uint64_t>(answer.DiskSize.QuadPart);
    if (answer.Geometry.BytesPerSector > 0)
      geometry->logicalSectorSize = answer.Geometry.BytesPerSector;
    return 0;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(asHandle(drive), &size)) return -1;
  geometry->size = static_cast<uint64_t>(size.QuadPart);
  return 0;
}

// The serial of the device descriptor, where the drive gives one; an image file linked
// in a drive's place (as under Wine) gives none.
int driveSerial(OsHandle drive, char* out, size_t size) {
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  alignas(8) char answer[1024] = {};
  DWORD got = 0;
  if (!DeviceIoControl(asHandle(drive), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer,
                       sizeof answer, &got, nullptr) ||
      got < sizeof(STORAGE_DEVICE_DESCRIPTOR))
    return -1;
  DWORD at = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer)->SerialNumberOffset;
  if (at == 0 || at >= got) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  std::string serial(answer + at, strnlen(answer + at, got - at));
  if (serial.find_first_not_of(" \t") == std::string::npos) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  return copyOut(serial, out, size);
}

int seekFile(OsHandle file, uint64_t offset) {
  // The offset goes in two halves: 0x180000000 is high 1 and low 0x80000000. Since the high half
  // is passed, the low one is taken as unsigned despite its LONG type.
  LONG high = static_cast<LONG>(offset >> 32);
  // The low half of a valid position can equal the failure value, as at offset 0x1FFFFFFFF. The
  // error code, cleared beforehand, decides between the two.
  SetLastError(0);
  DWORD low =
      SetFilePointer(asHandle(file), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return -1;
  return 0;
}

// Reaching the end of a file is a success with fewer bytes, so callers must compare done with
// size. On a physical drive, position and size must be whole sectors.
int readFile(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  DWORD got = 0;
  BOOL ok = ReadFile(asHandle(file), buffer, size, &got, nullptr);
  *done = got;
  return ok ? 0 : -1;
}

int writeFile(OsHandle file, const void* buffer, uint32_t size, uint32_t* done) {
  DWORD put = 0;
  BOOL ok = WriteFile(asHandle(file), buffer, size, &put, nullptr);
  *done = put;
  return ok ? 0 : -1;
}

void closeHandle(OsHandle file) {
  if (file != NoHandle) CloseHandle(asHandle(file));
}

OsHandle openForReading(const char* path) {
  return fromHandle(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int dataRange(OsHandle file, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd) {
  *dataStart = offset;
  *dataEnd = UINT64_MAX;
  // A drive is data throughout; a regular file tells its allocated ranges.
  if (GetFileType(asHandle(file)) != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(asHandle(file), &information)) return 0;
  uint64_t size =
      (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  if (offset >= size) {
    *dataStart = UINT64_MAX;
    return 0;
  }
  FILE_ALLOCATED_RANGE_BUFFER query;
  query.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
  query.Length.QuadPart = static_cast<LONGLONG>(size - offset);
  FILE_ALLOCATED_RANGE_BUFFER range;
  DWORD returned = 0;
  if (!DeviceIoControl(asHandle(file), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, &range,
                       sizeof range, &returned, nullptr) &&
      GetLastError() != ERROR_MORE_DATA) {
    // Not a file system that keeps holes, or a device: data throughout.
    return 0;
  }
  if (returned < sizeof range) {
    *dataStart = UINT64_MAX;
    return 0;
  }
  *dataStart = std::max<uint64_t>(offset, static_cast<uint64_t>(range.FileOffset.QuadPart));
  *dataEnd = static_cast<uint64_t>(range.FileOffset.QuadPart + range.Length.QuadPart);
  return 0;
}

int fileSize(OsHandle file, uint64_t* size) {
  DWORD high = 0;
  // A file of 4294967295 bytes has the failure value as its low half, so the error code has to be
  // cleared and asked here as well.
  SetLastError(0);
  DWORD low = GetFileSize(asHandle(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != 0) return -1;
  *size = (static_cast<uint64_t>(high) << 32) | low;
  return 0;
}

OsHandle createAlways(const char* path) {
  return fromHandle(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

OsHandle createNewTarget(const char* path) {
  return fromHandle(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING, nullptr));
}

OsHandle reopenTarget(const char* path) {
  return fromHandle(CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int setFileEnd(OsHandle file, uint64_t size) {
  // SetEndOfFile cuts or extends at the current position, so the seek must come first.
  if (seekFile(file, size) != 0) return -1;
  return SetEndOfFile(asHandle(file)) ? 0 : -1;
}

SYSTEMTIME toSystemTime(const LocalTime& t) {
  SYSTEMTIME value;
  value.wYear = t.year;
  value.wMonth = t.month;
  // SystemTimeToFileTime ignores the weekday, so a caller that converts a time need not fill it
  // in.
  value.wDayOfWeek = t.dayOfWeek;
  value.wDay = t.day;
  value.wHour = t.hour;
  value.wMinute = t.minute;
  value.wSecond = t.second;
  value.wMilliseconds = t.milliseconds;
  return value;
}

// File times count steps of 100 ns, 10,000,000 to the second. Dividing before the epoch is taken
// off rounds down for times before 1970 too. 116444736000000000 steps are 11644473600 seconds,
// which gives 0.
int64_t fileTimeToUnix(const FILETIME& time) {
  uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000u) - FileTimeEpochSeconds;
}

FILETIME unixToFileTime(int64_t seconds) {
  // The sum must not be negative, as it is made unsigned: the earliest time that converts is the
  // start of 1601, -11644473600.
  uint64_t ticks = static_cast<uint64_t>(seconds + FileTimeEpochSeconds) * 10000000u;
  FILETIME value;
  value.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  value.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return value;
}

// Local time to UTC by the time-zone rules of the date itself (its summer or winter
// time), not by the offset in force today.
int localFileTime(const LocalTime& local, FILETIME* utc) {
  SYSTEMTIME value = toSystemTime(local);
  // This first conversion serves only as a check of the fields; its result would treat the local
  // time as UTC and is not used.
  FILETIME checked;
  if (!SystemTimeToFileTime(&value, &checked)) return -1;  // not a calendar date
  SYSTEMTIME universal;
  // nullptr means the PC's own time zone. In a zone one hour ahead of UTC with summer time, noon
  // in July becomes 10:00 and noon in January 11:00, whenever the program runs.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &value, &universal)) return -1;
  return SystemTimeToFileTime(&universal, utc) ? 0 : -1;
}

int setFileTimes(OsHandle file, const LocalTime& local) {
  FILETIME utc;
  if (localFileTime(local, &utc) != 0) return -1;
  // Creation, last access and last write all get the same time.
  return SetFileTime(asHandle(file), &utc, &utc, &utc) ? 0 : -1;
}

int localToUtc(const LocalTime& local, int64_t* utcSeconds) {
  FILETIME utc;
  if (localFileTime(local, &utc) != 0) return -1;
  *utcSeconds = fileTimeToUnix(utc);
  return 0;
}

int utcToLocal(int64_t utcSeconds, LocalTime* local) {
  FILETIME utc = unixToFileTime(utcSeconds);
  SYSTEMTIME universal;
  SYSTEMTIME value;
  // The conversion fails for values outside the calendar range; local is then left as it was.
  if (!FileTimeToSystemTime(&utc, &universal)) return -1;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &value)) return -1;
  local->year = value.wYear;
  local->month = value.wMonth;
  local->dayOfWeek = value.wDayOfWeek;
  local->day = value.wDay;
  local->hour = value.wHour;
  local->minute = value.wMinute;
  local->second = value.wSecond;
  local->milliseconds = 0;
  return 0;
}

int closeTarget(OsHandle file) {
  // No file counts as closed, so a caller may pass on the handle of a failed opening.
  if (file == NoHandle) return 0;
  return CloseHandle(asHandle(file)) ? 0 : -1;
}

int deleteFile(const char* path) {
  return DeleteFileW(widen(path).c_str()) ? 0 : -1;
}

OsHandle openImage(const char* path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NoHandle;
  // A new image is sparse: what was never read takes no room.
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  }
  return fromHandle(file);
}

int flushFile(OsHandle file) {
  return FlushFileBuffers(asHandle(file)) ? 0 : -1;
}

int replaceDurably(const char* from, const char* to) {
  return MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : -1;
}

int renameFile(const char* from, const char* to, bool replace) {
  // NTFS may give a file that takes the name of one just removed that file's creation
  // time: the times the file had are put back after the move.
  FILETIME times[3];
  std::wstring source = widen(from);
  std::wstring target = widen(to);
  HANDLE file = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool timed = file != INVALID_HANDLE_VALUE && GetFileTime(file, &times[0], &times[1], &times[2]);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!MoveFileExW(source.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
    return -1;
  if (timed) {
    file = CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, &times[0], &times[1], &times[2]);
      CloseHandle(file);
    }
  }
  return 0;
}

int fileIdentity(const char* path, FileIdentity* identity) {
  HANDLE file =
      CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return -1;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}

int findFile(const char* path, FileEntry* entry) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(widen(path).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  entry->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  entry->lastWriteUtc = fileTimeToUnix(data.ftLastWriteTime);
  entry->isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return 1;
}

int createFolder(const char* path) {
  return CreateDirectoryW(widen(path).c_str(), nullptr) ? 0 : -1;
}

// The root that volume queries take: "D:\" for a drive path, "\\server\share\" for a
// network path, the current drive otherwise.
std::string volumeRoot(const char* path) {
  std::string text = path;
  // D:\films\a.bin gives D:\, and so does a path relative to the drive's current folder, such as
  // D:a.bin.
  if (text.size() >= 2 && text[1] == ':') return text.substr(0, 2) + "\\";
  if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
    // The search starts behind the two leading backslashes and so finds the end of the server's
    // name. \\pc\data\x gives \\pc\data\, and \\pc\data gets the final backslash that the volume
    // calls require.
    size_t server = text.find('\\', 2);
    if (server != std::string::npos) {
      size_t share = text.find('\\', server + 1);
      return share == std::string::npos ? text + "\\" : text.substr(0, share + 1);
    }
  }
  // Callers turn the empty text into nullptr, which the volume calls read as the current drive. A
  // server name without a share ends here too.
  return std::string();
}

int freeSpace(const char* path, uint64_t* availableToUser, uint64_t* totalFree) {
  std::string root = volumeRoot(path);
  ULARGE_INTEGER available, total, free;
  std::wstring wideRoot = widen(root);
  if (!GetDiskFreeSpaceExW(root.empty() ? nullptr : wideRoot.c_str(), &available, &total, &free))
    return -1;
  *availableToUser = available.QuadPart;
  *totalFree = free.QuadPart;
  return 0;
}

int volumeFileSystem(const char* path, char* name, size_t size) {
  std::string root = volumeRoot(path);
  std::wstring wideRoot = widen(root);
  wchar_t fileSystem[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root.empty() ? nullptr : wideRoot.c_str(), nullptr, 0, nullptr,
                             nullptr, nullptr, fileSystem, MAX_PATH + 1))
    return -1;
  return copyOut(narrow(fileSystem), name, size);
}

// The geometry of the volume that holds path: sectors per cluster and bytes per sector.
int volumeGeometry(const char* path, DWORD* sectorsPerCluster, DWORD* bytesPerSector) {
  std::string root = volumeRoot(path);
  std::wstring wideRoot = widen(root);
  DWORD freeClusters, clusters;
  return GetDiskFreeSpaceW(root.empty() ? nullptr : wideRoot.c_str(), sectorsPerCluster,
                           bytesPerSector, &freeClusters, &clusters)
             ? 0
             : -1;
}

// A cluster is the product of both figures: 8 sectors of 512 bytes make 4096.
int clusterSize(const char* path, uint32_t* bytes) {
  DWORD sectorsPerCluster, bytesPerSector;
  if (volumeGeometry(path, &sectorsPerCluster, &bytesPerSector) != 0) return -1;
  *bytes = sectorsPerCluster * bytesPerSector;
  return 0;
}

int sectorSize(const char* path, uint32_t* bytes) {
  DWORD sectorsPerCluster, bytesPerSector;
  if (volumeGeometry(path, &sectorsPerCluster, &bytesPerSector) != 0) return -1;
  *bytes = bytesPerSector;
  return 0;
}

// Whether name's extension (after its last dot) is extension, without regard to case.
bool hasExtension(const wchar_t* name, const std::wstring& extension) {
  const wchar_t* dot = wcsrchr(name, L'.');
  return dot && dot != name && lstrcmpiW(dot + 1, extension.c_str()) == 0;
}

int listFiles(const char* folder, const char* extension,
              void (*found)(const char* name, void* context), void* context) {
  std::wstring pattern = widen(std::string(folder) + "\\*." + extension);
  std::wstring wideExtension = widen(extension);
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return -1;
  do {
    // The pattern also matches longer extensions through their short names.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        hasExtension(data.cFileName, wideExtension)) {
      found(narrow(data.cFileName).c_str(), context);
    }
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return 0;
}

void* allocPages(uint64_t size) {
  // Matters where addresses have 32 bits: there a size of 0x100000001 would be cut to 1 and the
  // allocation would succeed with far too little.
  if (size == 0 || size > static_cast<uint64_t>(SIZE_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Fresh pages come filled with zeros, and the size is rounded up to whole pages.
  return VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

int freePages(void* block) {
  // With MEM_RELEASE the size must be 0, and block must be the exact address allocPages returned.
  return VirtualFree(block, 0, MEM_RELEASE) ? 0 : -1;
}

int executablePath(char* out, size_t size) {
  wchar_t path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return -1;
  return copyOut(narrow(path, static_cast<int>(n)), out, size);
}

int configPath(char* out, size_t size, bool) {
  char path[MaxUtf8Path];
  if (executablePath(path, sizeof path) != 0) return -1;
  std::string text = path;
  size_t slash = text.find_last_of("\\/");
  size_t dot = text.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.resize(dot);
  return copyOut(text + ".conf", out, size);
}

int languageFolder(int index, char* out, size_t size) {
  if (index != 0) return -1;
  char path[MaxUtf8Path];
  if (executablePath(path, sizeof path) != 0) return -1;
  std::string text = path;
  size_t slash = text.find_last_of("\\/");
  return copyOut(slash == std::string::npos ? std::string(".") : text.substr(0, slash), out, size);
}

int tempFolder(char* out, size_t size) {
  wchar_t path[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return -1;
  std::string text = narrow(path, static_cast<int>(n));
  // Without its closing separator, as every other folder of the program.
  if (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return copyOut(text, out, size);
}

void localTime(LocalTime* now) {
  SYSTEMTIME value;
  GetLocalTime(&value);
  now->year = value.wYear;
  now->month = value.wMonth;
  now->dayOfWeek = value.wDayOfWeek;
  now->day = value.wDay;
  now->hour = value.wHour;
  now->minute = value.wMinute;
  now->second = value.wSecond;
  now->milliseconds = value.wMilliseconds;
}

uint32_t tickCount() {
  // The count wraps after 2^32 ms, about 49.7 days; unsigned differences stay right across one
  // wrap.
  return GetTickCount();
}

bool localeIsRussian() {
  wchar_t language[5] = {};
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, language, 5)) return false;
  return wcscmp(language, L"0419") == 0;
}

int formatShortDate(const LocalTime& time, char* out, size_t size) {
  SYSTEMTIME value = toSystemTime(time);
  wchar_t text[64];
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &value, nullptr, text, 64);
  return n > 0 ? copyOut(narrow(text), out, size) : -1;
}

int formatTime24(const LocalTime& time, char* out, size_t size) {
  SYSTEMTIME value = toSystemTime(time);
  wchar_t text[64];
  // A 24-hour time carries no AM or PM: a time of 13:15 is not "13:15:00 PM", and a
  // duration of 30 minutes is not "0:30:05 AM".
  int n = GetTimeFormatW(LOCALE_USER_DEFAULT,
                         LOCALE_NOUSEROVERRIDE | TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, &value,
                         nullptr, text, 64);
  return n > 0 ? copyOut(narrow(text), out, size) : -1;
}

// The bytes of text that fit in size, cut between characters (a byte that is not a
// continuation byte of UTF-8 starts one); the length.
size_t fittingLength(const std::string& text, size_t size) {
  if (text.size() <= size) return text.size();
  size_t length = size;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  return length;
}

int wideToNarrow(const uint16_t* units, int count, char* out, int size) {
  if (count <= 0 || size <= 0) return 0;
  std::string text = narrow(reinterpret_cast<const wchar_t*>(units), count);
  size_t length = fittingLength(text, static_cast<size_t>(size));
  memcpy(out, text.data(), length);
  return static_cast<int>(length);
}

// The PC's ANSI code page, that of its 8-bit text files: the system locale's, which
// the program's own (UTF-8, as its manifest asks) does not change.
UINT fileCodePage() {
  DWORD codePage = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)) &&
      codePage != 0)
    return codePage;
  return CP_ACP;
}

// Bytes of a code page as UTF-8.
std::string fromCodePage(UINT codePage, const char* bytes, size_t count) {
  if (count == 0) return std::string();
  int length = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (length <= 0) return std::string();
  std::wstring text(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), text.data(), length);
  return narrow(text);
}

int codePageToNarrow(const char* bytes, size_t count, char* out, size_t size) {
  return copyOut(fromCodePage(fileCodePage(), bytes, strnlen(bytes, count)), out, size);
}

std::string fromTextFile(const char* bytes, size_t count) {
  return fromCodePage(fileCodePage(), bytes, count);
}

// A character the code page lacks becomes its default character, "?".
std::string toTextFile(const char* text) {
  std::wstring units = widen(text);
  if (units.empty()) return std::string();
  UINT codePage = fileCodePage();
  int length = WideCharToMultiByte(codePage, 0, units.c_str(), static_cast<int>(units.size()),
                                   nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, units.c_str(), static_cast<int>(units.size()), out.data(),
                      length, nullptr, nullptr);
  return out;
}

// The tree-view control's own comparison of sorted items.
int compareTexts(const char* a, const char* b) {
  int order = CompareStringW(LOCALE_USER_DEFAULT, 0, widen(a).c_str(), -1, widen(b).c_str(), -1);
  if (order == 0) return strcmp(a, b);
  return order - CSTR_EQUAL;
}

void setLastError(uint32_t code) {
  SetLastError(code);
}

uint32_t lastError() {
  return GetLastError();
}

bool isNotReady(uint32_t code) {
  return code == ERROR_NOT_READY;
}

void errorText(uint32_t code, char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, LANG_USER_DEFAULT, text, 512, nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n'))
    --n;
  std::string message = narrow(text, static_cast<int>(n));
  if (message.empty()) {
    snprintf(out, size, "Error %lu", static_cast<unsigned long>(code));
    return;
  }
  size_t length = fittingLength(message, size - 1);
  memcpy(out, message.data(), length);
  out[length] = 0;
}

// Threads for work that may block, and signals between them.
struct ThreadStart {
  void (*run)(void*);
  void* context;
};

DWORD WINAPI runThread(void* start) {
  ThreadStart begun = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  begun.run(begun.context);
  return 0;
}

int startThread(void (*run)(void*), void* context) {
  auto* start = new ThreadStart{run, context};
  HANDLE thread = CreateThread(nullptr, 0, runThread, start, 0, nullptr);
  if (!thread) {
    delete start;
    return -1;
  }
  CloseHandle(thread);
  return 0;
}

SysSignal* newSignal() {
  return reinterpret_cast<SysSignal*>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

void raiseSignal(SysSignal* signal) {
  SetEvent(reinterpret_cast<HANDLE>(signal));
}

// The wait wakes for every message of the thread's queue, and at least every 100 ms.
// What the answer leaves in the queue (input kept for after the work) would wake it at
// once again: after an answer it waits a moment for the signal alone.
int waitSignal(SysSignal* signal, int (*answer)(void*), void* context) {
  HANDLE event = reinterpret_cast<HANDLE>(signal);
  while (true) {
    DWORD woken = MsgWaitForMultipleObjects(1, &event, FALSE, 100, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return 0;
    if (answer && answer(context) != 0) return 1;
    if (WaitForSingleObject(event, 10) == WAIT_OBJECT_0) return 0;
  }
}

void freeSignal(SysSignal* signal) {
  CloseHandle(reinterpret_cast<HANDLE>(signal));
}

}  // namespace

void initSystem() {
  sys = System{};
  sys.separator = '\\';
  sys.lineEnd = "\r\n";
  sys.drivePath = drivePath;
  sys.openDrive = openDrive;
  sys.driveGeometry = driveGeometry;
  sys.driveSerial = driveSerial;
  sys.seekFile = seekFile;
  sys.readFile = readFile;
  sys.writeFile = writeFile;
  sys.closeHandle = closeHandle;
  sys.openForReading = openForReading;
  sys.fileSize = fileSize;
  sys.dataRange = dataRange;
  sys.createAlways = createAlways;
  sys.createNewTarget = createNewTarget;
  sys.reopenTarget = reopenTarget;
  sys.setFileEnd = setFileEnd;
  sys.setFileTimes = setFileTimes;
  sys.closeTarget = closeTarget;
  sys.deleteFile = deleteFile;
  sys.renameFile = renameFile;
  sys.openImage = openImage;
  sys.flushFile = flushFile;
  sys.replaceDurably = replaceDurably;
  sys.fileIdentity = fileIdentity;
  sys.findFile = findFile;
  sys.createFolder = createFolder;
  sys.freeSpace = freeSpace;
  sys.volumeFileSystem = volumeFileSystem;
  sys.clusterSize = clusterSize;
  sys.sectorSize = sectorSize;
  sys.maxPathLength = 255;  // the program's own limit for a target file's full path
  sys.maxNameLength = 0;
  sys.pathLimitsInBytes = false;
  sys.listFiles = listFiles;
  sys.allocPages = allocPages;
  sys.freePages = freePages;
  sys.executablePath = executablePath;
  sys.configPath = configPath;
  sys.languageFolder = languageFolder;
  sys.tempFolder = tempFolder;
  sys.localTime = localTime;
  sys.tickCount = tickCount;
  sys.localeIsRussian = localeIsRussian;
  sys.formatShortDate = formatShortDate;
  sys.formatTime24 = formatTime24;
  sys.localToUtc = localToUtc;
  sys.utcToLocal = utcToLocal;
  sys.wideToNarrow = wideToNarrow;
  sys.codePageToNarrow = codePageToNarrow;
  sys.fromTextFile = fromTextFile;
  sys.toTextFile = toTextFile;
  sys.compareTexts = compareTexts;
  sys.startThread = startThread;
  sys.newSignal = newSignal;
  sys.raiseSignal = raiseSignal;
  sys.waitSignal = waitSignal;
  sys.freeSignal = freeSignal;
  sys.lastError = lastError;
  sys.setLastError = setLastError;
  // What Windows answers for a sector the disk cannot read.
  sys.readFaultError = ERROR_CRC;
  sys.isNotReady = isNotReady;
  sys.errorText = errorText;
}
