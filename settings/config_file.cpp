#include "settings/config_file.h"

#include <cstring>
#include <string>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "platform/system.h"
#include "settings/languages.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t RecordSize = sizeof(Settings);

bool readExactly(OsHandle file, void* buffer, uint32_t size) {
  uint32_t done = 0;
  // A short read can succeed as a call, so the count is compared too.
  return sys.readFile(file, buffer, size, &done) == 0 && done == size;
}

bool writeExactly(OsHandle file, const void* buffer, uint32_t size) {
  uint32_t done = 0;
  return sys.writeFile(file, buffer, size, &done) == 0 && done == size;
}

void putSignature() {
  memset(settings.signature, 0, sizeof settings.signature);
  memcpy(settings.signature, SettingsSignature, sizeof SettingsSignature);
}

// A language file's name is a name and extension only: no separator, not "." or "..".
// It is joined to the language folder, so anything else would name another file.
bool isPlainName(const char* name) {
  if (name[0] == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == sys.separator) return false;
  }
  return true;
}

// Reads the language file's name that follows the record. A name must end with a NUL
// within its 260 bytes and be a plain name; any other tail is refused and the language
// goes back to the locale default, while the other options are kept. The file holds
// the name in the PC's code page.
int readLanguageTail(OsHandle file, const char* path, uint64_t size) {
  char tail[LanguageFileNameBytes];
  uint64_t rest = size - RecordSize;
  uint32_t wanted =
      rest < LanguageFileNameBytes ? static_cast<uint32_t>(rest) : LanguageFileNameBytes;
  if (wanted > 0 && !readExactly(file, tail, wanted))
    return showSystemError(path, messageText(MsgReadError));
  const void* end = wanted > 0 ? memchr(tail, 0, wanted) : nullptr;
  std::string name =
      end ? sys.fromTextFile(tail, static_cast<size_t>(static_cast<const char*>(end) - tail))
          : std::string();
  if (!end || !isPlainName(name.c_str())) {
    settings.language = localeDefaultIsRussian() ? 0 : 1;
    showError(path, messageText(MsgReadError));
    return 0;
  }
  copyText(languageFile, sizeof languageFile, name.c_str());
  return 0;
}

// The language file's name in the PC's code page, cut between characters to the 259
// bytes the file holds.
std::string storedLanguageName() {
  std::string name(languageFile);
  std::string stored = sys.toTextFile(name.c_str());
  while (stored.size() >= LanguageFileNameBytes && !name.empty()) {
    cutChars(name.data(), charCount(name.c_str()) - 1);
    name.resize(strlen(name.c_str()));
    stored = sys.toTextFile(name.c_str());
  }
  return stored;
}

}  // namespace

void setDefaultSettings() {
  memset(&settings, 0, sizeof settings);
  fallBackLanguage();
}

void loadSettings() {
  initLocaleDefault();
  char path[1024];
  FileEntry entry;
  if (sys.configPath(path, sizeof path, false) != 0 || !sys.findFile(path, &entry)) {
    setDefaultSettings();
    return;
  }
  // A failed read may already have overwritten part of settings, so the defaults are set again.
  if (readConfigFile(path) != 0) {
    setDefaultSettings();
    return;
  }
  applyLanguage();
}

int readConfigFile(const char* path) {
  OsHandle file = sys.openForReading(path);
  if (file == NoHandle) return showSystemError(path, messageText(MsgOpenForReadError));
  int result = 0;
  uint64_t size = 0;
  if (sys.fileSize(file, &size) != 0) {
    result = showSystemError(path, messageText(MsgFileSizeError));
  } else if (size < RecordSize) {
    result = showError(path, messageText(MsgFileTooSmall));
  } else if (!readExactly(file, &settings, RecordSize)) {
    result = showSystemError(path, messageText(MsgReadError));
  } else if (strncmp(settings.signature, SettingsSignature, sizeof settings.signature) != 0) {
    setDefaultSettings();
    result = showError(path, messageText(MsgWrongFileSignature));
  } else {
    languageFile[0] = 0;
    if (settings.language == 2) result = readLanguageTail(file, path, size);
  }
  sys.closeHandle(file);
  return result;
}

int writeConfigFile() {
  putSignature();
  char path[1024];
  if (sys.configPath(path, sizeof path, true) != 0)
    return showSystemError(messageText(MsgOpenForWriteError));
  OsHandle file = sys.createAlways(path);
  if (file == NoHandle) return showSystemError(path, messageText(MsgOpenForWriteError));
  int result = 0;
  if (!writeExactly(file, &settings, RecordSize)) {
    result = showSystemError(path, messageText(MsgWriteError));
  } else if (settings.language == 2) {
    std::string name = storedLanguageName();
    if (!writeExactly(file, name.c_str(), static_cast<uint32_t>(name.size()) + 1)) {
      result = showSystemError(path, messageText(MsgWriteError));
    }
  }
  sys.closeHandle(file);
  return result;
}

int saveOptions(int selectedRow, const char* rowText) {
  putSignature();
  memset(settings.reserved, 0, sizeof settings.reserved);
  // Rows 0 and 1 are stored as the language itself and drop the file name; a higher row stores 2
  // and its text as the file name. A negative row leaves the language as it was, and the options
  // are still written.
  if (selectedRow == 0 || selectedRow == 1) {
    settings.language = static_cast<uint8_t>(selectedRow);
    languageFile[0] = 0;
  } else if (selectedRow > 1) {
    settings.language = 2;
    copyText(languageFile, sizeof languageFile, rowText);
  }
  return writeConfigFile();
}

// The field has to lie within settings, since that is what gets written. When writing fails, the
// flipped value stays in memory.
int toggleExportFolder(uint8_t* field) {
  *field = *field ? 0 : 1;
  return writeConfigFile();
}
