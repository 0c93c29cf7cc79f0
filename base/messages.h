// The message catalogue: every text the user sees, by message index (named in
// base/message_ids.h), from the built-in Russian or English table or from the table
// loaded from a language file.
#pragma once

#include <cstdint>

#include "base/message_ids.h"
#include "base/messages_builtin.h"

struct MessageEntry {
  int32_t index;
  const char* text;
};

enum CatalogueId { CatalogueRussian, CatalogueEnglish, CatalogueLoaded };

// Text of message index in the current catalogue.
const char* messageText(int index);

// Decides the locale default (Russian when the user's locale is Russian, English
// otherwise) and makes its table current.
void initLocaleDefault();
bool localeDefaultIsRussian();

void selectCatalogue(CatalogueId id);
CatalogueId currentCatalogue();

// The built-in table of a language, its texts in the platform's narrow form.
const MessageEntry* builtinTable(bool russian);

// The writable table that a language file fills.
MessageEntry* loadedTable();

// Copies the locale-default built-in table into the loaded table.
void copyDefaultToLoaded();
