#include "app/dialog_texts.h"

#include <iterator>

#include "app/disk_image.h"
#include "app/menu_commands.h"
#include "app/options.h"
#include "app/sample_play.h"
#include "base/disk_image_messages.h"
#include "base/progress.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"

namespace {

// The recovery window's controls that take a text (dialog template 12).
enum RecoveryControl {
  RecoveryClose = 2,
  RecoveryCopy = 331,
  RecoverySaveList = 332,
  RecoverySearchAgain = 333,
  RecoveryPlaySample = 334,
};

const DialogText gOptions[] = {
    {DialogCaption, 5},
    {OptionsMediaGroup, 69},
    {OptionIdxFiles, 70},
    {OptionStrAsVro, 71},
    {OptionPartNumberToEnd, 72},
    {OptionZerosAsUnderscore, 76},
    {OptionNoSinglePartNumber, 77},
    {OptionsLanguageGroup, 73},
    {OptionsSaveButton, 74},
    {OptionsCancelButton, 75},
    {OptionsSortingGroup, 78},
    {OptionSortByName, 79},
    {OptionUnsorted, 80},
    {OptionsNamesGroup, 109},
    {OptionInformativeNames, 110},
    {OptionTrueNames, 111},
    {OptionsRecorderGroup, 112},
    {OptionSeriesRH200, 113},
    {OptionOtherSeries, 114},
    {OptionsSizeGroup, 115},
    {OptionBytes, 116},
    {OptionKbytes, 117},
    {OptionMbytes, 118},
    {OptionGbytes, 119},
    {OptionVroExtension, 120},
    {OptionsDateGroup, 127},
    {OptionRecordingStart, 128},
    {OptionFileCreation, 129},
    {OptionsQualityGroup, 130},
    {OptionQualityInColumn, 132},
    {OptionQualityInName, 133},
    {OptionQualityHidden, 134},
    {OptionsSourceGroup, 131},
    {OptionSourceInColumn, 132},
    {OptionSourceInName, 133},
    {OptionSourceHidden, 134},
    {OptionTitleFolders, 154},
};

const DialogText gExportPanel[] = {{ExportPanelGroup, 147}};

const DialogText gReplaceFile[] = {
    {DialogCaption, 36},    {ReplaceMessageLabel, 65}, {ReplaceTheFile, 66},
    {ReplaceOtherName, 67}, {ReplaceCancel, 68},
};

const DialogText gExistingFile[] = {
    {DialogCaption, 36},       {ExistingMessageLabel, 65},  {ExistingOldLabel, 156},
    {ExistingOldUnit, 47},     {ExistingNewLabel, 157},     {ExistingNewUnit, 47},
    {ExistingOverwrite, 164},  {ExistingOverwriteAll, 158}, {ExistingOverwriteOlder, 159},
    {ExistingSkip, 160},       {ExistingSkipAll, 161},      {ExistingRename, 163},
    {ExistingRenameAuto, 162}, {ExistingCancel, 68},
};

const DialogText gNotEnoughSpace[] = {
    {DialogCaption, 36},      {SpaceMessageLabel, 50},  {SpaceAvailableLabel, 48},
    {SpaceAvailableUnit, 47}, {SpaceRequiredLabel, 49}, {SpaceRequiredUnit, 47},
    {SpaceQuestionLabel, 52}, {SpaceAnswerYes, 45},     {SpaceAnswerNo, 51},
};

const DialogText gRescueReport[] = {{DialogCaption, 169},
                                    {RescueReportLabel, 170},
                                    {RescueReportOpenFolder, 214},
                                    {RescueReportSave, 215},
                                    {RescueReportClose, 185}};

const DialogText gImageProgress[] = {
    {DialogCaption, MsgImageCaption}, {ProgressFileRemainingLabel, 63}, {ProgressAbortButton, 62}};

const DialogText gImageReport[] = {{DialogCaption, MsgImageCaption},
                                   {ImageReportLabel, MsgImageReportLabel},
                                   {ImageReportClose, 185}};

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
