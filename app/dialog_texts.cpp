#include "app/dialog_texts.h"

#include <iterator>

#include "app/disk_image.h"
#include "app/menu_commands.h"
#include "app/sample_play.h"
#include "base/message_ids.h"

namespace {

// The recovery window's controls that take a text (dialog template 12).
enum RecoveryControl {
  RecoveryClose = 2,
  RecoveryCopy = 331,
  RecoverySaveList = 332,
  RecoverySearchAgain = 333,
  RecoveryPlaySample = 334,
};

// Controls of the copy's dialogs and of the reports, as the Windows program's
// templates number them; the catalogue's texts are keyed by them.
enum : int {
  ButtonOk = 1,
  ButtonCancel = 2,
  FirstLabel = 201,
  SecondLabel = 202,
  OldLabel = 203,
  OldUnit = 205,
  NewLabel = 207,
  NewUnit = 209,
  SpaceAvailableLabel = 203,
  SpaceAvailableUnit = 205,
  SpaceRequiredLabel = 206,
  SpaceRequiredUnit = 208,
  SpaceQuestionLabel = 209,
  ButtonReplace = 311,
  ButtonOtherName = 312,
  ButtonRename = 320,
  ButtonRenameAuto = 321,
  ButtonSkipAll = 322,
  ButtonSkip = 323,
  ButtonOverwriteOlder = 324,
  ButtonOverwriteAll = 325,
  ButtonOpenFolder = 333,
  ButtonSaveAsText = 334,
};

// The options dialog (template 6), its controls by their template ids.
const DialogText gOptions[] = {
    {DialogCaption, MsgOptions},
    {252, MsgFolderMedia},           // media group
    {241, MsgHideIdx},               // IDX files
    {242, MsgRenameStr},             // STR as VRO
    {243, MsgPartNumberToEnd},       // part number to end
    {244, MsgZeroToUnderscore},      // zeros as underscore
    {245, MsgHideSinglePartNumber},  // no single part number
    {251, MsgChangeLanguage},        // language group
    {1, MsgSave},                    // save button
    {2, MsgCancel},                  // cancel button
    {253, MsgSorting},               // sorting group
    {271, MsgByName},                // sort by name
    {272, MsgUnsorted},              // unsorted
    {254, MsgNameVariant},           // names group
    {273, MsgInformativeName},       // informative names
    {274, MsgTrueName},              // true names
    {255, MsgRecorderType},          // recorder group
    {276, MsgSeriesRH200},           // series RH200
    {275, MsgOtherSeries},           // other series
    {256, MsgFileSizeUnit},          // size group
    {277, MsgUnitBytes},             // bytes
    {278, MsgUnitKbytes},            // kbytes
    {279, MsgUnitMbytes},            // mbytes
    {280, MsgUnitGbytes},            // gbytes
    {246, MsgShowVro},               // VRO extension
    {257, MsgDateAndTime},           // date group
    {281, MsgRecordingStart},        // recording start
    {282, MsgFileCreation},          // file creation
    {258, MsgQuality},               // quality group
    {283, MsgInColumn},              // quality in column
    {284, MsgInName},                // quality in name
    {285, MsgNotShown},              // quality hidden
    {259, MsgSource},                // source group
    {286, MsgInColumn},              // source in column
    {287, MsgInName},                // source in name
    {288, MsgNotShown},              // source hidden
    {247, MsgShowTitleFolders},      // title folders
};

const DialogText gExportPanel[] = {{251, MsgChooseFolders}};  // the group box

const DialogText gReplaceFile[] = {
    {DialogCaption, MsgAttention},    {SecondLabel, MsgFileExists},
    {ButtonReplace, MsgReplaceFile},  {ButtonOtherName, MsgOtherName},
    {ButtonCancel, MsgCancelCopying},
};

const DialogText gExistingFile[] = {
    {DialogCaption, MsgAttention},
    {SecondLabel, MsgFileExists},
    {OldLabel, MsgExistingFile},
    {OldUnit, MsgBytes},
    {NewLabel, MsgNewFile},
    {NewUnit, MsgBytes},
    {ButtonOk, MsgOverwrite},
    {ButtonOverwriteAll, MsgOverwriteAll},
    {ButtonOverwriteOlder, MsgOverwriteAllOlder},
    {ButtonSkip, MsgSkip},
    {ButtonSkipAll, MsgSkipAll},
    {ButtonRename, MsgRename},
    {ButtonRenameAuto, MsgRenameAuto},
    {ButtonCancel, MsgCancelCopying},
};

const DialogText gNotEnoughSpace[] = {
    {DialogCaption, MsgAttention},
    {FirstLabel, MsgNotEnoughSpace},
    {SpaceAvailableLabel, MsgAvailable},
    {SpaceAvailableUnit, MsgBytes},
    {SpaceRequiredLabel, MsgRequired},
    {SpaceRequiredUnit, MsgBytes},
    {SpaceQuestionLabel, MsgAskOtherPath},
    {ButtonOk, MsgYes},
    {ButtonCancel, MsgNo},
};

const DialogText gRescueReport[] = {{DialogCaption, MsgUnreadableSectors},
                                    {FirstLabel, MsgUnreadableSectorsReport},
                                    {ButtonOpenFolder, MsgOpenFolder},
                                    {ButtonSaveAsText, MsgSaveAsText},
                                    {ButtonCancel, MsgClose}};

// The image's progress dialog: its remaining time's label and its Abort button.
const DialogText gImageProgress[] = {
    {DialogCaption, MsgImageCaption}, {206, MsgRemainingTime}, {2, MsgAbort}};

const DialogText gImageReport[] = {
    {DialogCaption, MsgImageCaption}, {FirstLabel, MsgImageReportLabel}, {ButtonCancel, MsgClose}};

const DialogText gRecovery[] = {
    {DialogCaption, MsgRecoveryTitle},   {RecoveryCopy, MsgCopy},
    {RecoverySaveList, MsgSaveList},     {RecoverySearchAgain, MsgSearchAgain},
    {RecoveryPlaySample, MsgPlaySample}, {RecoveryClose, MsgClose}};

// Takes the array by reference so that N is deduced from it: gRecovery gives 4. An entry added to
// a table is therefore counted without further change.
template <size_t N>
const DialogText* table(const DialogText (&texts)[N], int* count) {
  *count = static_cast<int>(N);
  return texts;
}

}  // namespace

const DialogText* dialogTexts(int dialogTemplate, int* count) {
  switch (dialogTemplate) {
    case TemplateOptions:
      return table(gOptions, count);
    case TemplateExportPanel:
      return table(gExportPanel, count);
    case TemplateReplaceFile:
      return table(gReplaceFile, count);
    case TemplateExistingFile:
      return table(gExistingFile, count);
    case TemplateNotEnoughSpace:
      return table(gNotEnoughSpace, count);
    case TemplateRescueReport:
      return table(gRescueReport, count);
    case TemplateRecovery:
      return table(gRecovery, count);
    case TemplateImageProgress:
      return table(gImageProgress, count);
    case TemplateImageReport:
      return table(gImageReport, count);
    default:
      *count = 0;
      return nullptr;
  }
}

int dialogTextMessage(int dialogTemplate, int control) {
  int count = 0;
  const DialogText* texts = dialogTexts(dialogTemplate, &count);
  // With a count of 0 the loop does not run, so the null table is never read.
  for (int i = 0; i < count; ++i) {
    if (texts[i].control == control) return texts[i].message;
  }
  // Not 0, because 0 is itself a message number.
  return -1;
}
