/*
 * Supplies the About box's texts in English or, for the built-in Russian language, converted from
 * UTF-8 on each call. The Russian texts live in static buffers that the next such call rewrites.
 */
#include "shell/about.h"

#include <cstdio>

#include "platform/system.h"
#include "settings/settings.h"
#include "shell/text.h"

#ifndef RAVELIN_CONTACT_ADDRESS
#define RAVELIN_CONTACT_ADDRESS "dumps@ravelin.invalid"
#endif

namespace {

constexpr char Version[] = "1.12";
constexpr char BuildDate[] = "Aug 18 2008";

const AboutTexts gEnglish = {
    "About",
    "The program of copying of files from a hard disk taken out from recorder LG",
    "Written by the Ravelin developers",
    "ravelin.invalid",
    "e-mail:",
    RAVELIN_CONTACT_ADDRESS,
    "Version",
    "Close",
};

// Texts kept in UTF-8 and turned into the platform's narrow text when shown.
struct Narrow {
  char text[256];
  // If the conversion fails, the UTF-8 bytes are shown as they are.
  const char* from(const char* utf8) {
    if (sys.fromUtf8(utf8, text, sizeof text) != 0) copyText(text, sizeof text, utf8);
    return text;
  }
};

// One buffer for each text, since the returned pointers must all stay valid together.
Narrow gCaption, gPurpose, gAuthor, gVersionLabel, gClose, gButton;

}  // namespace

const AboutTexts& aboutTexts() {
  if (settings.language != 0) return gEnglish;
  static AboutTexts russian;
  // Starting from the English texts keeps the fields without a translation, such as the web site
  // and the mail address.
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
  // "About" and an ellipsis, put together from their bytes.
  static const unsigned char stored[] = {0x41, 0x62, 0x6F, 0x75, 0x74, 0xE2, 0x80, 0xA6, 0};
  return gButton.from(reinterpret_cast<const char*>(stored));
}
