// The language-file parser: the input is a language file, loaded from a file of its
// own; every message of the loaded table is then read whole.
#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fuzz/fuzz_support.h"
#include "settings/languages.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  resetFuzzRun();
  std::string padding(120, '/');
  writeSeedsIfAsked(
      "language",
      {bytesOf(languageFileText()),
       bytesOf(padding + "\n5 \"Options\"\n12 \"say \"so\" twice\"\r\n0x05 \"x\"\n7.9e0 \"y\"\n"),
       bytesOf(padding + "\n193 \"beyond\"\n\"no index\"\n-1 \"minus\"\n")});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetFuzzRun();
  std::string path = fuzzFolder() + "/fuzz.lng";
  if (writeBytes(path, data, size) != 0) return 0;
  if (loadLanguageFileFrom(path.c_str(), "fuzz.lng") == 0) {
    size_t total = 0;
    for (int i = 0; i < MessageCount; ++i)
      total += strlen(messageText(i));
    if (total == SIZE_MAX) return 1;
  }
  fallBackLanguage();
  return 0;
}
