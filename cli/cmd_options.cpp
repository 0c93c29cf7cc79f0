// ravelin options: every option with its value; assignments are saved as the
// options dialog's Save does, and the language and the refresh follow.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "app/main_window.h"
#include "app/options.h"
#include "cli/command_registry.h"
#include "settings/languages.h"
#include "settings/settings.h"

namespace {

constexpr char LanguageFileAssignment[] = "languageFile=";

std::vector<std::string> gAssignments;

void setup(CLI::App& command) {
  command.add_option("assignments", gAssignments,
                     "FIELD=VALUE to save; languageFile=NAME names a language file (language=2)");
}

void printOptions() {
  int count = 0;
  const SettingField* fields = settingFields(&count);
  for (int i = 0; i < count; ++i)
    printf("%s=%d\n", fields[i].name, settingValue(fields[i]));
  if (settings.language == 2) printf("languageFile=%s\n", languageFile);
}

// The row of the options dialog's language list that the assignments choose, and
// its text. -1 leaves the language as it is (a configured file that is gone, as
// the dialog does). False after a message on stderr.
bool chooseLanguageRow(bool fileGiven, const std::string& fileName, const OptionsCopy& before,
                       int* row, std::string* rowText) {
  *row = settings.language;
  rowText->clear();
  if (settings.language != 2) {
    if (!fileGiven) return true;
    fprintf(stderr, "ravelin: languageFile is used with language=2\n");
    return false;
  }
  std::vector<std::string> rows = languageRows();
  if (fileGiven) {
    for (size_t i = 2; i < rows.size(); ++i) {
      if (rows[i] == fileName) {
        *row = static_cast<int>(i);
        *rowText = rows[i];
        return true;
      }
    }
    fprintf(stderr, "ravelin: no language file '%s' in the language folders\n", fileName.c_str());
    return false;
  }
  if (before.settings.language != 2 || languageFile[0] == 0) {
    fprintf(stderr, "ravelin: language=2 needs languageFile=NAME\n");
    return false;
  }
  *row = currentLanguageRow(rows);
  if (*row >= 0) *rowText = rows[static_cast<size_t>(*row)];
  return true;
}

int run() {
  if (gAssignments.empty()) {
    printOptions();
    return 0;
  }
  OptionsCopy before = copyOptions();
  bool fileGiven = false;
  std::string fileName;
  for (const std::string& assignment : gAssignments) {
    if (assignment.rfind(LanguageFileAssignment, 0) == 0) {
      fileGiven = true;
      fileName = assignment.substr(sizeof LanguageFileAssignment - 1);
      continue;
    }
    if (!assignSetting(assignment)) return 2;
  }
  int row = -1;
  std::string rowText;
  if (!chooseLanguageRow(fileGiven, fileName, before, &row, &rowText)) return 2;
  // This command reads no disk: there is no database to reload and no tree to rebuild.
  noDisk = true;
  if (optionsSave(row, rowText.c_str()) != 0) return 1;
  refreshAfterOptions(before);
  printOptions();
  return 0;
}

RegisterCommand gOptions({"options", "Show the options; FIELD=VALUE saves them", setup, run});

}  // namespace
