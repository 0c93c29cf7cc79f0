// Narrow texts are cut between characters, never inside one.
#include <gtest/gtest.h>

#include <cstring>

#include "base/text.h"
#include "tests/support/engine_test.h"

namespace {

class TextTest : public EngineTest {};

// The result is the source's first whole characters.
void expectWholeCharacters(const std::string& source, const char* result) {
  // Takes as many characters from the source as the result holds; a character cut in two would
  // make the bytes differ.
  size_t chars = charCount(result);
  EXPECT_EQ(std::string(result), source.substr(0, bytesOfChars(source.c_str(), chars)));
}

TEST_F(TextTest, CopyCutsAtTheLastWholeCharacterThatFits) {
  std::string source = std::string("Запись №1 über");
  // From room for the terminator alone up to one byte more than the text's own length, where the
  // whole text fits.
  for (size_t size = 1; size < source.size() + 2; ++size) {
    char out[64];
    memset(out, 'x', sizeof out);
    copyText(out, size, source.c_str());
    ASSERT_LT(strlen(out), size);
    expectWholeCharacters(source, out);
  }
}

TEST_F(TextTest, CopyKeepsAtMostTheGivenCharacters) {
  std::string source = std::string("Концерт");
  char out[64];
  copyText(out, sizeof out, source.c_str(), 3);
  EXPECT_EQ(charCount(out), 3u);
  expectWholeCharacters(source, out);
}

TEST_F(TextTest, FormatCutsAtTheLastWholeCharacter) {
  std::string source = std::string("ёжик в тумане");
  char out[8];
  int n = formatText(out, sizeof out, "%s!", source.c_str());
  // The count is that of the text kept in the buffer, not the full length snprintf would report.
  EXPECT_EQ(n, static_cast<int>(strlen(out)));
  expectWholeCharacters(source, out);
}

TEST_F(TextTest, AppendStopsAtTheBuffersEnd) {
  char out[10] = "abc";
  // Three characters are there, six are added and the tenth byte is the terminator.
  appendText(out, sizeof out, "defghijkl");
  EXPECT_STREQ(out, "abcdefghi");
}

}  // namespace
