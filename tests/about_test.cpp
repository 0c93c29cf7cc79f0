// The About box's texts: English as its template has them, Russian with the built-in
// Russian language, the same version line in every language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/about.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"

namespace {

class AboutTest : public EngineTest {};

TEST_F(AboutTest, RussianOnlyWithTheBuiltInRussianLanguage) {
  settings.language = 1;
  EXPECT_STREQ(aboutTexts().caption, "About");
  EXPECT_STREQ(aboutTexts().close, "Close");
  EXPECT_STREQ(aboutTexts().versionLabel, "Version");
  settings.language = 2;  // a language file keeps the template's texts
  EXPECT_STREQ(aboutTexts().caption, "About");

  settings.language = 0;
  const AboutTexts& russian = aboutTexts();
  EXPECT_EQ(russian.caption, std::string("О программе"));
  EXPECT_EQ(russian.purpose,
            std::string("Программа копирования файлов с HDD извлеченного из рекордера LG"));
  EXPECT_EQ(russian.versionLabel, std::string("Версия"));
  EXPECT_EQ(russian.close, std::string("Закрыть"));
  EXPECT_STRNE(russian.author, "");
  // The web site and the address are the same in both.
  settings.language = 1;
  EXPECT_STREQ(russian.mail, aboutTexts().mail);
  EXPECT_STREQ(russian.webSite, aboutTexts().webSite);
}

TEST_F(AboutTest, VersionLineAndButtonCaption) {
  char line[64];
  aboutVersionLine(line, sizeof line);
  EXPECT_STREQ(line, "1.12    ( Aug 18 2008 )");
  EXPECT_STREQ(aboutButtonCaption(), "v 1.12");
}

}  // namespace
