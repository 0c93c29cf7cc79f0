/*
 * Checks the two built-in tables first, so a language file named ru or en is reached only through
 * a path containing '/'.
 */
#include "cli/run_language.h"

#include "base/messages.h"
#include "settings/languages.h"

bool useRunLanguage(const std::string& choice) {
  if (choice == "ru") {
    selectCatalogue(CatalogueRussian);
    return true;
  }
  if (choice == "en") {
    selectCatalogue(CatalogueEnglish);
    return true;
  }
  std::string path =
      choice.find('/') != std::string::npos ? choice : languageFilePath(choice.c_str());
  return loadLanguageFileFrom(path.c_str(), choice.c_str()) == 0;
}
