// The About box (template 7): its texts in Russian when the built-in Russian language
// is chosen, and the version line.
#include "app/about.h"
#include "app/dialog_texts.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/views.h"

namespace {

INT_PTR CALLBACK aboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      centreDialog(dialog, 0);
      const AboutTexts& texts = aboutTexts();
      setText(dialog, texts.caption);
      setItemText(dialog, IdAboutPurpose, texts.purpose);
      setItemText(dialog, IdAboutAuthor, texts.author);
      setItemText(dialog, IdAboutWebSite, texts.webSite);
      setItemText(dialog, IdAboutMailLabel, texts.mailLabel);
      setItemText(dialog, IdAboutMail, texts.mail);
      setItemText(dialog, IdAboutVersionLabel, texts.versionLabel);
      setItemText(dialog, IDCANCEL, texts.close);
      char version[64];
      aboutVersionLine(version, sizeof version);
      setItemText(dialog, IdAboutVersion, version);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void showAboutBox() {
  DialogBoxParamW(app.instance, MAKEINTRESOURCEW(TemplateAbout), app.mainWindow, aboutProcedure, 0);
}
