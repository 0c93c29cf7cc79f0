/*
 * Holds the one options record and a table that maps each option's name to its byte offset and
 * highest value. Callers get a field from settingFields or findSettingField and pass it to
 * settingValue, which reaches into the live record.
 */
#include "settings/settings.h"

#include <cstring>

Settings settings;
char languageFile[LanguageFileSize];

namespace {

// The member's own name becomes the lookup text, so renaming a member also changes the name
// findSettingField accepts.
#define FIELD(name, maxValue) \
  { #name, offsetof(Settings, name), maxValue }

const SettingField gFields[] = {
    FIELD(sortOrder, 1),
    FIELD(showIdxFiles, 1),
    FIELD(keepStrExtension, 1),
    FIELD(keepPartNumberInFront, 1),
    FIELD(keepPartNumberZeros, 1),
    FIELD(showSinglePartNumber, 1),
    FIELD(language, 2),
    FIELD(nameVariant, 1),
    FIELD(recorderType, 1),
    FIELD(sizeUnit, 3),
    FIELD(hideVroExtension, 1),
    FIELD(dateSource, 1),
    FIELD(qualityPlacement, 2),
    FIELD(sourcePlacement, 2),
    FIELD(exportSkipJukebox, 1),
    FIELD(exportSkipMedia, 1),
    FIELD(exportSkipPhoto, 1),
    FIELD(exportSkipVideo, 1),
    FIELD(hideTitleFolders, 1),
    FIELD(writeChecksumList, 1),
};

#undef FIELD

}  // namespace

const SettingField* settingFields(int* count) {
  *count = static_cast<int>(sizeof gFields / sizeof gFields[0]);
  return gFields;
}

const SettingField* findSettingField(const char* name) {
  for (const SettingField& field : gFields) {
    if (strcmp(field.name, name) == 0) return &field;
  }
  return nullptr;
}

// Returns a reference, so assigning changes the record at once; maxValue is not checked here.
uint8_t& settingValue(const SettingField& field) {
  return reinterpret_cast<uint8_t*>(&settings)[field.offset];
}
