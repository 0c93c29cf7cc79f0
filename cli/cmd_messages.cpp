// ravelin messages: the current catalogue as a language file.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "base/messages.h"
#include "cli/command_registry.h"
#include "settings/languages.h"

namespace {

std::string gLanguage;

void setup(CLI::App& command) {
  command.add_option("--lang", gLanguage, "ru or en (default: the current language)")
      ->check(CLI::IsMember({"ru", "en"}));
}

int run() {
  // Without --lang neither test matches and the current catalogue stays; setup lets no other value
  // through.
  if (gLanguage == "ru") selectCatalogue(CatalogueRussian);
  if (gLanguage == "en") selectCatalogue(CatalogueEnglish);
  // Written with fputs, so a percent sign in a message is not taken for a format.
  fputs(languageFileText().c_str(), stdout);
  return 0;
}

RegisterCommand gMessages({"messages", "Print the message catalogue as a language file", setup,
                           run});

}  // namespace
