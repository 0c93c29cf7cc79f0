// The user's options: the 64-byte Settings record, byte for byte the configuration
// file's content, and the name of the chosen language file.
#pragma once

#include <cstddef>
#include <cstdint>

struct Settings {
  char signature[23];             // "ravelin.conf", zero-padded
  uint8_t sortOrder;              // 0 by name, 1 unsorted
  uint8_t showIdxFiles;           // 0 idx files left out, 1 shown
  uint8_t keepStrExtension;       // 0 str shown as vro, 1 kept
  uint8_t keepPartNumberInFront;  // 0 part number moved to the end, 1 kept
  uint8_t keepPartNumberZeros;    // 0 leading zeros of the number become '_', 1 kept
  uint8_t showSinglePartNumber;   // 0 no number for a single part, 1 always
  uint8_t language;               // 0 Russian, 1 English, 2 languageFile
  uint8_t nameVariant;            // 0 informative names, 1 true names
  uint8_t recorderType;           // 0 other series, 1 series RH200
  uint8_t sizeUnit;               // 0 bytes, 1 Kb, 2 Mb, 3 Gb
  uint8_t hideVroExtension;       // 0 vro shown, 1 hidden
  uint8_t dateSource;             // 0 start of recording, 1 creation of the file
  uint8_t qualityPlacement;       // 0 in a column, 1 in the name, 2 not shown
  uint8_t sourcePlacement;        // 0 in a column, 1 in the name, 2 not shown
  uint8_t exportSkipJukebox;      // 0 written by the catalogue export, 1 left out
  uint8_t exportSkipMedia;
  uint8_t exportSkipPhoto;
  uint8_t exportSkipVideo;
  uint8_t hideTitleFolders;  // 0 edited titles shown as folders, 1 not
  // 0 nothing more, 1 every copy adds the SHA-256 of its files to SHA256SUMS in its
  // target folder; a byte the file's older form left 0, so older copies of the program
  // read the file as before.
  uint8_t writeChecksumList;
  // The sizes the user gave the resizable windows (settings/window_layout), in pixels
  // of a 96-DPI screen: 0 where the window keeps its first size, so that a file
  // without them, or one an older copy of the program wrote, opens every window as
  // before.
  uint8_t recoveryWindowSize[4];  // width and height in pixels, 16 bits each, little-endian
  uint8_t recoveryColumns[8];     // each column's width in units of 4 pixels
  uint8_t rescueReportSize[4];    // as recoveryWindowSize
  uint8_t mainWindowSize[4];      // as recoveryWindowSize
  uint8_t reserved[1];
};
static_assert(sizeof(Settings) == 64, "the record is the file's first 64 bytes");

inline constexpr char SettingsSignature[] = "ravelin.conf";
// The language file's name: in the configuration file at most 260 bytes of the PC's
// code page with its NUL; in memory UTF-8, whose longest form of them fits here.
inline constexpr size_t LanguageFileNameBytes = 260;
inline constexpr size_t LanguageFileSize = 3 * LanguageFileNameBytes;

extern Settings settings;
extern char languageFile[LanguageFileSize];

// One option field, addressed by its name.
struct SettingField {
  const char* name;
  size_t offset;
  uint8_t maxValue;
};

const SettingField* settingFields(int* count);
const SettingField* findSettingField(const char* name);
uint8_t& settingValue(const SettingField& field);
