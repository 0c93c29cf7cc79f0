// Safe names: what a name from the disk becomes in a target path.
#include <gtest/gtest.h>

#include <string>

#include "copy/safe_name.h"
#include "tests/support/engine_test.h"

namespace {

class SafeNameTest : public EngineTest {};

// The result is copied into a string before the local buffer goes out of scope.
std::string safe(const std::string& name) {
  char out[SafeNameSize];
  safeName(name.c_str(), out, sizeof out);
  return out;
}

TEST_F(SafeNameTest, NamesAreMadeSafeByOneRule) {
  // Forbidden characters and trailing dots or spaces each become "_", so "../.." gives ".._" and
  // then two more. A name of dots alone becomes a single "_". Device names get "_" before their
  // first dot.
  const std::pair<const char*, const char*> cases[] = {
      {"0803151230 News.001.vro", "0803151230 News.001.vro"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there\x7f", "tab_here_"},
      {"", "_"},
      {".", "_"},
      {"..", "_"},
      {"....", "_"},
      {"../..", "..___"},
      {"name.", "name_"},
      {"name. .", "name___"},
      {" lead", " lead"},
      {"CON", "CON_"},
      {"nul.vro", "nul_.vro"},
      {"Com1.tar.gz", "Com1_.tar.gz"},
      {"LPT9", "LPT9_"},
      {"CONSOLE.vro", "CONSOLE.vro"},
      {"COM.vro", "COM.vro"},
      {"AUX.", "AUX_"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(safe(name), expected) << name;
}

TEST_F(SafeNameTest, CharactersOfSeveralBytesAreKeptWhole) {
  // Only the colon, a single byte, is replaced; the bytes of the Cyrillic letters and the quotes
  // pass unchanged.
  EXPECT_EQ(safe("Фильм: «Новости».vro"), "Фильм_ «Новости».vro");
}

TEST_F(SafeNameTest, LongestNameStillFits) {
  std::string name(127, 'x');
  // The length stays 127 and the stem becomes CON, so the added "_" makes 128. The buffer needs
  // one more byte for the terminator.
  name.replace(0, 3, "CON");
  name[3] = '.';
  std::string out = safe(name);
  EXPECT_EQ(out.size(), 128u);
  EXPECT_EQ(out.substr(0, 5), "CON_.");
}

}  // namespace
