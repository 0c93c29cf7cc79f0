// A target path in a label: whole when it fits the label's width,
// otherwise the drive letter, ":\..." and the end that fits.
#include <gtest/gtest.h>

#include <string>

#include "copy/path_label.h"
#include "platform/system.h"

namespace {

// Every character is 10 pixels wide.
int tenPixels(const char* text, size_t length, void* calls) {
  ++*static_cast<int*>(calls);
  (void)text;
  return static_cast<int>(length) * 10;
}

std::string shortened(const char* path, int allowed) {
  int calls = 0;
  char out[512];
  shortenPathForLabel(path, allowed, tenPixels, &calls, out, sizeof out);
  return out;
}

TEST(PathLabel, ShortensFromTheFrontToTheAllowedWidth) {
  initSystem();
  // 23 characters, 230 pixels.
  const char* path = "D:\\Films\\Concert\\Part.2";
  struct Case {
    int allowed;
    std::string shown;
  };
  const Case cases[] = {
      {230, path},  // fits exactly
      // 60 for "D:\...", the rest must stay under 160: 15 characters.
      {220, "D:\\...\\Concert\\Part.2"},
      // 65 left: six characters.
      {125, "D:\\...Part.2"},
      // Nothing fits beside the prefix: the prefix alone.
      {13, "D:\\..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortened(path, c.allowed), c.shown) << c.allowed;
}

TEST(PathLabel, EmptyPathIsAnEmptyText) {
  initSystem();
  EXPECT_EQ(shortened("", 10), "");
}

TEST(PathLabel, CutsOnlyBetweenCharacters) {
  initSystem();
  if (sys.separator != '/') GTEST_SKIP() << "narrow texts are UTF-8 on Linux only";
  // Cyrillic letters are two bytes each in UTF-8 and widths count bytes here: 95
  // pixels are left for the end, which would take nine bytes, half a letter among them.
  EXPECT_EQ(shortened("D:\\Фильмы\\Концерт.vro", 155), "D:\\...рт.vro");
}

}  // namespace
