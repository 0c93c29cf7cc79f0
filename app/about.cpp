/*
 * Hands out the About texts by reference: the English table itself, or a Russian copy of it with
 * five fields replaced.
 */
#include "app/about.h"

#include <cstdio>

#include "base/text.h"
#include "settings/settings.h"

namespace {

constexpr char Version[] = "1.12";
constexpr char BuildDate[] = "Aug 18 2008";

const AboutTexts gEnglish = {
    "About",
    "The program of copying of files from a hard disk taken out from recorder LG",
    "Written by the Ravelin developers",
    "www.ravelin.test",
    "e-mail:",
    "dev@ravelin.test",
    "Version",
    "Close",
};

}  // namespace

const AboutTexts& aboutTexts() {
  if (settings.language != 0) return gEnglish;
  static AboutTexts russian;
  // Refilled on each call in one shared object; webSite, mailLabel and mail stay as gEnglish has
  // them.
  russian = gEnglish;
  russian.caption = "О программе";
  russian.purpose = "Программа копирования файлов с HDD извлеченного из рекордера LG";
  russian.author = "Написана разработчиками Ravelin";
  russian.versionLabel = "Версия";
  russian.close = "Закрыть";
  return russian;
}

void aboutVersionLine(char* out, size_t size) {
  formatText(out, size, "%s    ( %s )", Version, BuildDate);
}

// Version does not feed this caption, so a new version number has to be entered in both places.
const char* aboutButtonCaption() {
  // The version, put together from its bytes: "v 1.12".
  static const char stored[] = {0x76, 0x20, 0x31, 0x2E, 0x31, 0x32, 0};
  return stored;
}
