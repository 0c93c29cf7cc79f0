// The controls by which the tests know the progress dialogs, read from the resource
// script: a template's bars (its sunken statics, in template order), its first line and
// its default button (Abort).
#pragma once

#include <windows.h>

#include <cstddef>

#include "app/dialog_texts.h"
#include "tests/support/resource_script.h"

inline const ResourceDialog& progressTemplate(int dialogTemplate) {
  return *ResourceScript::program().dialog(dialogTemplate);
}

// The id of the template's bar number n, or -1.
inline int progressBar(int dialogTemplate, size_t n = 0) {
  for (const ResourceControl& control : progressTemplate(dialogTemplate).controls) {
    if (control.keyword == "CONTROL" && control.hasStyle("SS_SUNKEN") && n-- == 0)
      return control.id;
  }
  return -1;
}

inline int progressFirstLine(int dialogTemplate) {
  return progressTemplate(dialogTemplate).controls.front().id;
}

inline int progressDefaultButton(int dialogTemplate) {
  for (const ResourceControl& control : progressTemplate(dialogTemplate).controls) {
    if (control.keyword == "DEFPUSHBUTTON") return control.id;
  }
  return -1;
}

// The double dialog: it has the whole copy's bar.
inline bool isDoubleProgress(HWND window) {
  return GetDlgItem(window, progressBar(TemplateDoubleProgress, 1)) != nullptr;
}

// A copy's or a search's progress dialog: the single or the double one.
inline bool isCopyProgress(HWND window) {
  return GetDlgItem(window, progressBar(TemplateSingleProgress)) != nullptr ||
         isDoubleProgress(window);
}

inline bool isImageProgress(HWND window) {
  return GetDlgItem(window, progressBar(TemplateImageProgress)) != nullptr;
}
