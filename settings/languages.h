// Language files: lists the available languages, loads a language file into the
// loaded message table, and falls back to the locale-default table when a file
// cannot be used.
#pragma once

#include <string>
#include <vector>

// The rows of the language list: the two built-in languages, then every language
// file found, in the order the system lists them.
std::vector<std::string> languageRows();

// How the list shows a row of a built-in language: its own name in its own script
// (UTF-8), and its English name for a list that cannot show that script. Rows of
// language files have neither (nullptr): their text is the file's name.
struct LanguageRowName {
  const char* ownUtf8;
  const char* english;
};
LanguageRowName languageRowName(int row);

// The row of the current choice, or -1 after telling the user that the configured
// language file is not among the rows.
int currentLanguageRow(const std::vector<std::string>& rows);

// Loads the file named in languageFile. 0 when the loaded table is current.
int loadLanguageFile();

// Loads the language file at path; its faulty lines are reported under name. The
// settings are left as they are. 0 when the loaded table is current.
int loadLanguageFileFrom(const char* path, const char* name);

// Applies the language of the settings, falling back when a file cannot be used.
void applyLanguage();

// Frees the language file, makes the locale-default table current and records that
// choice in the settings.
void fallBackLanguage();

// The current catalogue as a language file's bytes, in the PC's code page: one line per
// message, index and text in double quotes. Reading it back gives every text that the
// code page holds unchanged.
std::string languageFileText();

// Full path of a language file of that name, in the first language folder that
// holds it (the first folder when none does).
std::string languageFilePath(const char* name);
