/*
 * Keeps three tables of message texts and looks texts up in the one that is current. The tables
 * are built at first use, from the two built-in lists, and the third starts as a copy of the
 * English one. The start-up is expected to call initLocaleDefault, which picks the language;
 * selectCatalogue may change it later. The functions that hand out a table build it first, so the
 * order of the first calls does not matter.
 */
#include "base/messages.h"

#include <cstring>
#include <string>

#include "platform/system.h"

#ifndef RAVELIN_CONTACT_ADDRESS
// Used unless the build defines its own. It is passed as a const char*, so a replacement must be a
// quoted string too.
#define RAVELIN_CONTACT_ADDRESS "dumps@ravelin.invalid"
#endif

namespace {

// The request to send a service dump ends with the maker's address.

MessageEntry gRussian[MessageCount];
MessageEntry gEnglish[MessageCount];
// Holds pointers, not characters: whoever fills an entry must keep its text alive while the table
// is in use.
MessageEntry gLoaded[MessageCount];
bool gBuilt = false;
bool gLocaleRussian = false;
// English until initLocaleDefault or selectCatalogue runs, so messages shown earlier have a text
// as well.
CatalogueId gCurrent = CatalogueEnglish;

// The texts with the maker's address added; each is built once and never moves.
std::string gStore[2];

// Without a suffix the pointer comes back unchanged and the slot is not touched. Otherwise the
// joined text lives in the slot, and the pointer holds until the slot is written again.
const char* withSuffix(std::string& slot, const char* text, const char* suffix) {
  if (!*suffix) return text;
  slot = std::string(text) + suffix;
  return slot.c_str();
}

void buildTables() {
  // A second run would copy the English texts over a loaded language file and rewrite the slots
  // that entries point into.
  if (gBuilt) return;
  for (int i = 0; i < MessageCount; ++i) {
    // One message per language gets the address, which is why one slot for each is enough. A
    // second message with a suffix would need its own slot, as it would overwrite the first one's
    // text.
    const char* suffix = i == MsgSendDump2 ? RAVELIN_CONTACT_ADDRESS : "";
    gRussian[i] = {i, withSuffix(gStore[0], russianTexts[i], suffix)};
    gEnglish[i] = {i, withSuffix(gStore[1], englishTexts[i], suffix)};
  }
  // Messages that share one text point at one literal.
  gRussian[28].text = gRussian[13].text;
  // Copies the pointer, so afterwards both entries are equal by address as well as by content.
  // What the list itself gives at 55 is replaced by the text of 52.
  gRussian[55].text = gRussian[52].text;
  gEnglish[28].text = gEnglish[13].text;
  gEnglish[55].text = gEnglish[52].text;
  // Must follow the pairing above, so that the copy shares its pointers in the same way. This
  // gives CatalogueLoaded a text for each index before a language file is read.
  memcpy(gLoaded, gEnglish, sizeof gLoaded);
  // Set last, once the three tables are filled.
  gBuilt = true;
}

// An id other than the Russian or the loaded one gives the English table.
const MessageEntry* table(CatalogueId id) {
  buildTables();
  switch (id) {
    case CatalogueRussian:
      return gRussian;
    case CatalogueLoaded:
      return gLoaded;
    default:
      return gEnglish;
  }
}

}  // namespace

// The index is not checked: it must lie from 0 to MessageCount - 1. The pointer belongs to the
// table and is not to be freed.
const char* messageText(int index) {
  return table(gCurrent)[index].text;
}

// The locale's answer is stored apart from the current catalogue, so a later selectCatalogue
// leaves the default as it was.
void initLocaleDefault() {
  gLocaleRussian = sys.localeIsRussian();
  selectCatalogue(gLocaleRussian ? CatalogueRussian : CatalogueEnglish);
}

bool localeDefaultIsRussian() {
  return gLocaleRussian;
}

void selectCatalogue(CatalogueId id) {
  buildTables();
  gCurrent = id;
}

CatalogueId currentCatalogue() {
  return gCurrent;
}

// Returns a table by language whatever catalogue is current, and does not change which one is.
const MessageEntry* builtinTable(bool russian) {
  return table(russian ? CatalogueRussian : CatalogueEnglish);
}

MessageEntry* loadedTable() {
  // Built before the caller writes to it. If the build came afterwards, it would put the English
  // texts over the caller's entries.
  buildTables();
  return gLoaded;
}

// Replaces all MessageCount entries, so nothing of an earlier language file stays behind. When the
// loaded catalogue is current, messageText gives the new texts from then on.
void copyDefaultToLoaded() {
  memcpy(loadedTable(), builtinTable(gLocaleRussian), sizeof gLoaded);
}
