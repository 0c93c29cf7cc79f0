#include "app/dialog_texts.h"

#include <iterator>

#include "app/disk_image.h"
#include "app/menu_commands.h"
#include "app/sample_play.h"
#include "base/disk_image_messages.h"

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
    {DialogCaption, 5},
    {252, 69},   // media group
    {241, 70},   // IDX files
    {242, 71},   // STR as VRO
    {243, 72},   // part number to end
    {244, 76},   // zeros as underscore
    {245, 77},   // no single part number
    {251, 73},   // language group
    {1, 74},     // save button
    {2, 75},     // cancel button
    {253, 78},   // sorting group
    {271, 79},   // sort by name
    {272, 80},   // unsorted
    {254, 109},  // names group
    {273, 110},  // informative names
    {274, 111},  // true names
    {255, 112},  // recorder group
    {276, 113},  // series RH200
    {275, 114},  // other series
    {256, 115},  // size group
    {277, 116},  // bytes
    {278, 117},  // kbytes
    {279, 118},  // mbytes
    {280, 119},  // gbytes
    {246, 120},  // VRO extension
    {257, 127},  // date group
    {281, 128},  // recording start
    {282, 129},  // file creation
    {258, 130},  // quality group
    {283, 132},  // quality in column
    {284, 133},  // quality in name
    {285, 134},  // quality hidden
    {259, 131},  // source group
    {286, 132},  // source in column
    {287, 133},  // source in name
    {288, 134},  // source hidden
    {247, 154},  // title folders
};

const DialogText gExportPanel[] = {{251, 147}};  // the group box

const DialogText gReplaceFile[] = {
    {DialogCaption, 36},   {SecondLabel, 65},  {ButtonReplace, 66},
    {ButtonOtherName, 67}, {ButtonCancel, 68},
};

const DialogText gExistingFile[] = {
    {DialogCaption, 36},     {SecondLabel, 65},         {OldLabel, 156},
    {OldUnit, 47},           {NewLabel, 157},           {NewUnit, 47},
    {ButtonOk, 164},         {ButtonOverwriteAll, 158}, {ButtonOverwriteOlder, 159},
    {ButtonSkip, 160},       {ButtonSkipAll, 161},      {ButtonRename, 163},
    {ButtonRenameAuto, 162}, {ButtonCancel, 68},
};

const DialogText gNotEnoughSpace[] = {
    {DialogCaption, 36},      {FirstLabel, 50},         {SpaceAvailableLabel, 48},
    {SpaceAvailableUnit, 47}, {SpaceRequiredLabel, 49}, {SpaceRequiredUnit, 47},
    {SpaceQuestionLabel, 52}, {ButtonOk, 45},           {ButtonCancel, 51},
};

const DialogText gRescueReport[] = {{DialogCaption, 169},
                                    {FirstLabel, 170},
                                    {ButtonOpenFolder, 214},
                                    {ButtonSaveAsText, 215},
                                    {ButtonCancel, 185}};

// The image's progress dialog: its remaining time's label and its Abort button.
const DialogText gImageProgress[] = {{DialogCaption, MsgImageCaption}, {206, 63}, {2, 62}};

const DialogText gImageReport[] = {
    {DialogCaption, MsgImageCaption}, {FirstLabel, MsgImageReportLabel}, {ButtonCancel, 185}};

const DialogText gRecovery[] = {{DialogCaption, 173},
                                {RecoveryCopy, 4},
                                {RecoverySaveList, 184},
                                {RecoverySearchAgain, 200},
                                {RecoveryPlaySample, SampleMessagePlay},
                                {RecoveryClose, 185}};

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
  for (int i = 0; i < count; ++i) {
    if (texts[i].control == control) return texts[i].message;
  }
  return -1;
}
