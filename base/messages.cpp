/*
 * Keeps the message texts in three tables, Russian, English and loaded, and looks them up in the
 * table that is current. The built-in UTF-8 texts are turned into narrow text once, on the first
 * use of a table, and stay in static storage, so pointers to them hold across a change of
 * language. The entry points that touch a table build all three first. The loaded table starts as
 * a copy of the English one and can then be overwritten through loadedTable.
 */
#include "base/messages.h"

#include <cstring>
#include <string>

#include "platform/system.h"

#ifndef RAVELIN_CONTACT_ADDRESS
// The fallback, used only when the build defines no address of its own.
#define RAVELIN_CONTACT_ADDRESS "dumps@ravelin.invalid"
#endif

namespace {

// The request to send a service dump ends with the maker's address.
constexpr int ContactMessage = 104;

MessageEntry gRussian[MessageCount];
MessageEntry gEnglish[MessageCount];
// Holds pointers only: whoever fills in an entry must keep its text alive as long as the entry may
// be read.
MessageEntry gLoaded[MessageCount];
bool gBuilt = false;
bool gLocaleRussian = false;
// English is current until initLocaleDefault or selectCatalogue says otherwise.
CatalogueId gCurrent = CatalogueEnglish;

// Storage of the converted texts; each text is built once and never moves.
std::string gStore[2][MessageCount];

// Joins text and suffix, converts them into slot and returns a pointer into slot, which must not
// be changed afterwards or the pointer dangles.
const char* narrowText(std::string& slot, const char* utf8, const char* suffix) {
  std::string source = std::string(utf8) + suffix;
  // Room for two bytes per source byte and the terminator: a source of 10 bytes gets 21.
  slot.assign(source.size() * 2 + 1, '\0');
  // If the conversion fails, the UTF-8 text is kept, so the message is never missing.
  if (sys.fromUtf8(source.c_str(), slot.data(), slot.size()) != 0) slot = source;
  // Cuts off the unused zero bytes after the terminator, so the string's size matches its text.
  slot.resize(strlen(slot.c_str()));
  return slot.c_str();
}

void buildTables() {
  // A second build would assign the slots again and invalidate pointers already handed out, and
  // would overwrite the loaded table.
  if (gBuilt) return;
  for (int i = 0; i < MessageCount; ++i) {
    // The address is joined on before the conversion, in both languages, directly after the text;
    // the blank between them must come from the message itself.
    const char* suffix = i == ContactMessage ? RAVELIN_CONTACT_ADDRESS : "";
    gRussian[i] = {i, narrowText(gStore[0][i], russianTexts[i], suffix)};
    gEnglish[i] = {i, narrowText(gStore[1][i], englishTexts[i], suffix)};
  }
  // Messages that share one text point at one literal.
  gRussian[28].text = gRussian[13].text;
  // The conversion gave each index a slot of its own, so entries that shared a literal no longer
  // share a pointer. These assignments restore that: 28 takes the pointer of 13, and 55 that of
  // 52.
  gRussian[55].text = gRussian[52].text;
  gEnglish[28].text = gEnglish[13].text;
  gEnglish[55].text = gEnglish[52].text;
  // Copies indexes and pointers, not characters, and so comes after the shared pointers are set.
  // Selecting the loaded table before anything fills it shows English.
  memcpy(gLoaded, gEnglish, sizeof gLoaded);
  gBuilt = true;
}

const MessageEntry* table(CatalogueId id) {
  buildTables();
  switch (id) {
    case CatalogueRussian:
      return gRussian;
    case CatalogueLoaded:
      return gLoaded;
    // CatalogueEnglish and any value outside the enumeration end here.
    default:
      return gEnglish;
  }
}

}  // namespace

// The index is not checked; it must lie between 0 and MessageCount - 1, that is 192. The lookup is
// by position, and the index field of the entry is not consulted.
const char* messageText(int index) {
  return table(gCurrent)[index].text;
}

// Remembers the locale's answer apart from the current catalogue, so copyDefaultToLoaded still
// knows the default after the user has picked another language.
void initLocaleDefault() {
  gLocaleRussian = sys.localeIsRussian();
  selectCatalogue(gLocaleRussian ? CatalogueRussian : CatalogueEnglish);
}

bool localeDefaultIsRussian() {
  return gLocaleRussian;
}

// Affects later messageText calls only; texts fetched earlier keep their old language until they
// are fetched again.
void selectCatalogue(CatalogueId id) {
  buildTables();
  gCurrent = id;
}

CatalogueId currentCatalogue() {
  return gCurrent;
}

// Independent of the current catalogue, so either language can be read without switching to it.
const MessageEntry* builtinTable(bool russian) {
  return table(russian ? CatalogueRussian : CatalogueEnglish);
}

// Builds first, because the build itself fills this table: a build that came later would overwrite
// what the caller had put in.
MessageEntry* loadedTable() {
  buildTables();
  return gLoaded;
}

// Gives the loaded table a full set of texts, replacing all of its entries, so an entry that is
// not filled in afterwards still has a text in the default language. The current catalogue does
// not change, but if the loaded table is current its new texts apply at once.
void copyDefaultToLoaded() {
  memcpy(loadedTable(), builtinTable(gLocaleRussian), sizeof gLoaded);
}
