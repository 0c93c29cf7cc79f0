/*
 * Supplies the wording of the About box, choosing the language from the live settings on each
 * call. The English table is returned as it is. The Russian one starts as a copy of it and has its
 * translated fields pointed at converted text in static buffers.
 */
#include "app/about.h"

#include <cstdio>

#include "base/text.h"
#include "platform/system.h"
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

// Texts kept in UTF-8 and turned into the platform's narrow text when shown.
struct Narrow {
  char text[256];
  const char* from(const char* utf8) {
    // When the conversion fails, the UTF-8 bytes are copied unconverted, so a caption is still
    // there to show.
    if (sys.fromUtf8(utf8, text, sizeof text) != 0) copyText(text, sizeof text, utf8);
    return text;
  }
};

// One buffer per translated text, because the table keeps pointers into them; with a shared buffer
// all five fields would show the last text converted.
Narrow gCaption, gPurpose, gAuthor, gVersionLabel, gClose;

}  // namespace

const AboutTexts& aboutTexts() {
  if (settings.language != 0) return gEnglish;
  static AboutTexts russian;
  // Web site, mail label and mail address keep these English values, as nothing below replaces
  // them.
  russian = gEnglish;
  russian.caption = gCaption.from("О программе");
  russian.purpose =
      gPurpose.from("Программа копирования файлов с HDD извлеченного из рекордера LG");
  russian.author = gAuthor.from("Написана разработчиками Ravelin");
  russian.versionLabel = gVersionLabel.from("Версия");
  russian.close = gClose.from("Закрыть");
  return russian;
}

void aboutVersionLine(char* out, size_t size) {
  formatText(out, size, "%s    ( %s )", Version, BuildDate);
}

const char* aboutButtonCaption() {
  // The version, put together from its bytes: "v 1.12".
  static const char stored[] = {0x76, 0x20, 0x31, 0x2E, 0x31, 0x32, 0};
  return stored;
}
