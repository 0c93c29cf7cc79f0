/*
 * Finds language files, turns one into the loaded message table and makes the catalogue named by
 * the settings current. A name is looked up in the language folders, the file is read whole and
 * converted, and parse cuts the text into lines in place. The table receives pointers into that
 * text, not copies, so gBuffer must stay allocated while the loaded catalogue is in use. When a
 * configured file cannot be loaded, applyLanguage falls back to a built-in language and changes
 * the settings to match.
 */
#include "settings/languages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/text.h"
#include "platform/system.h"
#include "settings/settings.h"

namespace {

constexpr uint64_t MinimumFileSize = 120;

char* gBuffer = nullptr;  // the language file's text; the loaded table points into it

// Keeps the system's order, which decides the folder a file is taken from when several hold the
// same name. A folder reported twice is kept once, compared by its exact spelling.
std::vector<std::string> languageFolders() {
  std::vector<std::string> folders;
  char folder[1024];
  for (int i = 0; sys.languageFolder(i, folder, sizeof folder) == 0; ++i) {
    bool seen = false;
    for (const std::string& known : folders)
      seen = seen || known == folder;
    if (!seen) folders.emplace_back(folder);
  }
  return folders;
}

// Called by sys.listFiles for the files of each folder. A name found in several folders gets one
// row, since languageFilePath would open the first folder's file anyway. The comparison starts at
// row 2, so a file named like a built-in language still gets its own row.
void addRow(const char* name, void* context) {
  auto* rows = static_cast<std::vector<std::string>*>(context);
  for (size_t i = 2; i < rows->size(); ++i) {
    if ((*rows)[i] == name) return;
  }
  rows->emplace_back(name);
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = text[i], b = prefix[i];
    // Only the letters A to Z are folded; other bytes, such as those of Cyrillic letters in UTF-8,
    // must match exactly.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The message index at the start of a line: a decimal number (white space before it,
// a sign, digits with a fraction and an exponent; no other form) cut toward zero; 0
// when the line starts with no such number, -1 when it is not a usable index. The
// digits are counted, not converted, so the locale's decimal point does not matter.
int lineIndex(const char* line) {
  const char* p = line;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::string digits;  // the number's digits without its point
  long point = 0;      // how many of them stand before the point
  for (; isDigit(*p); ++p, ++point)
    digits += *p;
  if (*p == '.') {
    for (++p; isDigit(*p); ++p)
      digits += *p;
  }
  if (digits.empty()) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool down = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    long exponent = 0;
    for (; isDigit(*q); ++q)
      exponent = std::min(exponent * 10 + (*q - '0'), 100000L);
    // The exponent only moves the point: "1.25e1" has digits 125 and point 1, which becomes 2, so
    // the result is 12.
    point += down ? -exponent : exponent;
  }
  long whole = 0;
  for (long i = 0; i < point; ++i) {
    // Places past the last digit count as zeros: "2e1" has one digit and point 2, giving 20.
    whole = whole * 10 + (i < static_cast<long>(digits.size()) ? digits[i] - '0' : 0);
    // Checked at every digit, so a long number is refused before it can overflow.
    if (whole >= MessageCount) return -1;
  }
  // "-0.5" is cut to 0 and accepted as index 0, while "-3" gives -1.
  return negative && whole > 0 ? -1 : static_cast<int>(whole);
}

void parse(char* text, const char* end, const char* name) {
  MessageEntry* table = loadedTable();
  // Fills the table first, so a message the file leaves out keeps its default text and no entry
  // still points into an earlier buffer.
  copyDefaultToLoaded();
  char* line = text;
  while (line < end) {
    char* feed = line;
    while (feed < end && *feed != '\n' && *feed != 0)
      ++feed;
    // A NUL inside the text ends the parsing here; the lines before it stay in effect.
    if (feed >= end || *feed != '\n') break;
    *feed = 0;
    char* next = feed + 1;
    if (line[0] == 0 || (line[0] == '/' && line[1] == '/')) {
      line = next;
      continue;
    }
    int index = lineIndex(line);
    if (index < 0) {
      showError(name, line, messageText(MsgWrongLineIndex));
      line = next;
      continue;
    }
    // The outermost quotes delimit the text, so quotes inside it need no escaping: 5 "say "yes""
    // gives say "yes".
    char* first = strchr(line, '"');
    char* last = strrchr(line, '"');
    if (!first || first == last) {
      showError(name, line, messageText(MsgQuotesMissing));
      line = next;
      continue;
    }
    *last = 0;
    // When two lines have the same index, the later one wins.
    table[index].text = first + 1;
    line = next;
  }
  selectCatalogue(CatalogueLoaded);
}

}  // namespace

LanguageRowName languageRowName(int row) {
  switch (row) {
    case 0:
      return {"Русский (Russian)", "Russian"};
    case 1:
      return {"English", "English"};
    default:
      return {nullptr, nullptr};
  }
}

std::vector<std::string> languageRows() {
  std::vector<std::string> rows;
  for (int row : {0, 1})
    rows.emplace_back(languageRowName(row).ownUtf8);
  for (const std::string& folder : languageFolders()) {
    sys.listFiles(folder.c_str(), "lng", addRow, &rows);
  }
  return rows;
}

int currentLanguageRow(const std::vector<std::string>& rows) {
  if (settings.language == 0 || settings.language == 1) return settings.language;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The row only has to begin with the configured name, in either case of A to Z, and the first
    // such row is taken.
    if (startsWithNoCase(rows[i], languageFile)) return static_cast<int>(i);
  }
  showError(messageText(MsgListError), "(code -44)");
  return -1;
}

std::string languageFilePath(const char* name) {
  std::vector<std::string> folders = languageFolders();
  for (const std::string& folder : folders) {
    std::string path = folder + sys.separator + name;
    FileEntry entry;
    if (sys.findFile(path.c_str(), &entry)) return path;
  }
  // No folder holds the file, but a full path is still returned, so that the failed open can tell
  // the user where it was expected.
  return (folders.empty() ? std::string(".") : folders[0]) + sys.separator + name;
}

int loadLanguageFile() {
  return loadLanguageFileFrom(languageFilePath(languageFile).c_str(), languageFile);
}

int loadLanguageFileFrom(const char* path, const char* name) {
  OsHandle file = sys.openForReading(path);
  if (file == NoHandle) return showSystemError(path, messageText(MsgOpenForReadError));
  uint64_t size = 0;
  if (sys.fileSize(file, &size) != 0) {
    sys.closeHandle(file);
    return showSystemError(path, messageText(MsgFileSizeError));
  }
  if (size < MinimumFileSize) {
    sys.closeHandle(file);
    return showError(path, messageText(MsgFileTooSmall));
  }
  // The read takes and reports its size in 32 bits, so a larger size must be refused before the
  // cast below.
  if (size >= UINT32_MAX) {
    sys.closeHandle(file);
    return showError(path, messageText(MsgReadError));
  }
  char* bytes = static_cast<char*>(allocPages(size));
  if (!bytes) {
    sys.closeHandle(file);
    return -1;
  }
  uint32_t done = 0;
  // A short read counts as a failure too; a partly filled buffer is never parsed.
  if (sys.readFile(file, bytes, static_cast<uint32_t>(size), &done) != 0 || done != size) {
    showSystemError(path, messageText(MsgReadError));
    freePages(bytes);
    sys.closeHandle(file);
    return -1;
  }
  sys.closeHandle(file);
  // The file is in the PC's code page: its texts are turned into the program's once.
  std::string text = sys.fromTextFile(bytes, size);
  freePages(bytes);
  // The old buffer is left alone until the new one is allocated, so a failure up to here keeps the
  // texts already loaded. The extra byte is for the line feed added below.
  char* buffer = static_cast<char*>(allocPages(text.size() + 1));
  if (!buffer) return -1;
  memcpy(buffer, text.data(), text.size());
  // The current catalogue may point into the old buffer until here.
  freePages(gBuffer);
  gBuffer = buffer;
  // Ends the last line even when the file does not, because parse ignores a line without a line
  // feed.
  gBuffer[text.size()] = '\n';
  parse(gBuffer, gBuffer + text.size() + 1, name);
  return 0;
}

void applyLanguage() {
  switch (settings.language) {
    case 0:
      selectCatalogue(CatalogueRussian);
      break;
    case 1:
      selectCatalogue(CatalogueEnglish);
      break;
    case 2:
      // The loader leaves the settings as they are; the fallback is what replaces the choice of a
      // file with a built-in language.
      if (loadLanguageFile() != 0) fallBackLanguage();
      break;
    default:
      // The value comes from the configuration file as a raw byte, so anything above 2 ends up
      // here.
      fallBackLanguage();
      break;
  }
}

std::string languageFileText() {
  std::string text;
  char line[32];
  for (int i = 0; i < MessageCount; ++i) {
    snprintf(line, sizeof line, "%d \"", i);
    // Index, space and opening quote are the form parse reads back; a message's own quotes can
    // stay because parse looks for the outermost ones.
    text += line;
    text += messageText(i);
    text += "\"\n";
  }
  return sys.toTextFile(text.c_str());
}

void fallBackLanguage() {
  // The loaded table points into gBuffer, so a built-in catalogue has to be current before the
  // buffer is freed.
  if (currentCatalogue() == CatalogueLoaded) selectCatalogue(CatalogueEnglish);
  freePages(gBuffer);
  bool russian = localeDefaultIsRussian();
  selectCatalogue(russian ? CatalogueRussian : CatalogueEnglish);
  settings.language = russian ? 0 : 1;
  languageFile[0] = 0;
}
