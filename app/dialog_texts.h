// The texts of the program's dialogs that come from the message catalogue: which
// control of which dialog template shows which message, so that every front end
// labels its dialogs alike. Control 0 stands for the dialog's caption.
#pragma once

// The dialog templates of the Windows program, by resource number.
enum DialogTemplateId {
  TemplatePleaseWait = 1,
  TemplateReplaceFile = 2,
  TemplateSingleProgress = 3,
  TemplateExportPanel = 4,
  TemplateDialogIcon = 5,
  TemplateOptions = 6,
  TemplateAbout = 7,
  TemplateDoubleProgress = 8,
  TemplateNotEnoughSpace = 9,
  TemplateExistingFile = 10,
  TemplateRescueReport = 11,
  TemplateRecovery = 12,
  TemplateImageProgress = 20,
  TemplateImageReport = 21,
};

inline constexpr int DialogCaption = 0;

struct DialogText {
  int control;
  int message;
};

// The catalogue texts of a dialog; count receives their number (0 when it has none).
const DialogText* dialogTexts(int dialogTemplate, int* count);

// The message a control of the dialog shows, or -1.
int dialogTextMessage(int dialogTemplate, int control);
