// The About box (template 7): its texts in Russian when the built-in Russian language
// is chosen, and the version line.
#include "app/about.h"
#include "app/dialog_texts.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

// Fills the controls before the box is first shown; after that it handles only the commands that
// close it. FALSE leaves a message to the dialog manager's default handling.
INT_PTR CALLBACK aboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      centreDialog(dialog, 0);
      const AboutTexts& texts = aboutTexts();
      SetWindowTextA(dialog, texts.caption);
      SetDlgItemTextA(dialog, AboutPurpose, texts.purpose);
      SetDlgItemTextA(dialog, AboutAuthor, texts.author);
      SetDlgItemTextA(dialog, AboutWebSite, texts.webSite);
      SetDlgItemTextA(dialog, AboutMailLabel, texts.mailLabel);
      SetDlgItemTextA(dialog, AboutMail, texts.mail);
      SetDlgItemTextA(dialog, AboutVersionLabel, texts.versionLabel);
      SetDlgItemTextA(dialog, IDCANCEL, texts.close);
      char version[64];
      aboutVersionLine(version, sizeof version);
      SetDlgItemTextA(dialog, AboutVersion, version);
      return TRUE;
    }
    case WM_COMMAND:
      // Esc and the title bar's close button also arrive as IDCANCEL, so they need no case of
      // their own.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void showAboutBox() {
  // The box is modal: the call returns only after EndDialog, and the main window, its owner, is
  // disabled until then.
  DialogBoxParamA(app.instance, MAKEINTRESOURCEA(TemplateAbout), app.mainWindow, aboutProcedure, 0);
}
