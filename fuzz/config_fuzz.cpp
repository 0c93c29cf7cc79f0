// The configuration reader: the input is the configuration file, read as at start-up,
// with the language it names applied. Its folder holds one language file, which a
// name in the file may choose.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "settings/config_file.h"
#include "settings/languages.h"
#include "settings/settings.h"

namespace {

std::vector<uint8_t> record(uint8_t language, const std::string& name) {
  std::vector<uint8_t> bytes(64, 0);
  memcpy(bytes.data(), SettingsSignature, sizeof SettingsSignature);
  bytes[29] = language;
  if (language == 2) {
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  writeSeedsIfAsked("config", {record(1, ""), record(0, ""), record(2, "deutsch.lng"),
                               record(2, "../deutsch.lng")});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetFuzzRun();
  std::string folder = fuzzFolder();
  std::string language = std::string(120, '/') + "\n5 \"Einstellungen\"\n";
  writeBytes(folder + "/deutsch.lng", reinterpret_cast<const uint8_t*>(language.data()),
             language.size());
  std::string path = folder + "/ravelin.conf";
  if (writeBytes(path, data, size) != 0) return 0;
  posixSetConfigPath(path);
  loadSettings();
  fallBackLanguage();
  posixSetConfigPath("");
  return 0;
}
