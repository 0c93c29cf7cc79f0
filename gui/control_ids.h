// The ids of the dialogs' controls, as resources/ravelin.rc numbers them, and the
// command ids of their buttons. The engine's views speak of answers and texts; the
// dialog procedures map them onto these controls.
#pragma once

// The system's own button ids (IDOK, IDCANCEL).
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;

// The replace-file (template 2) and existing-file (template 10) dialogs; the first has
// the path and message labels of the second.
enum ExistingControlId {
  IdExistingPathLabel = 201,  // the target path, shortened to fit
  IdExistingMessageLabel = 202,
  IdExistingOldLabel = 203,
  IdExistingOldSize = 204,
  IdExistingOldUnit = 205,
  IdExistingOldDate = 206,
  IdExistingNewLabel = 207,
  IdExistingNewSize = 208,
  IdExistingNewUnit = 209,
  IdExistingNewDate = 210,
  IdExistingOverwrite = IdOk,
  IdExistingCancel = IdCancel,
  IdExistingRename = 320,
  IdExistingRenameAuto = 321,
  IdExistingSkipAll = 322,
  IdExistingSkip = 323,
  IdExistingOverwriteOlder = 324,
  IdExistingOverwriteAll = 325,
  IdReplaceCancel = IdCancel,
  IdReplaceTheFile = 311,
  IdReplaceOtherName = 312,
};

// The not-enough-space dialog (template 9).
enum SpaceControlId {
  IdSpaceYes = IdOk,  // choose another place
  IdSpaceNo = IdCancel,
  IdSpaceMessageLabel = 201,
  IdSpaceAvailableLabel = 203,
  IdSpaceAvailableValue = 204,
  IdSpaceAvailableUnit = 205,
  IdSpaceRequiredLabel = 206,
  IdSpaceRequiredValue = 207,
  IdSpaceRequiredUnit = 208,
  IdSpaceQuestionLabel = 209,
};

// The About box (template 7).
enum AboutControlId {
  IdAboutPurpose = 201,
  IdAboutAuthor = 202,
  IdAboutWebSite = 203,
  IdAboutMailLabel = 204,
  IdAboutMail = 205,
  IdAboutVersionLabel = 206,
  IdAboutVersion = 207,
};

// The rescue report (template 11).
enum RescueReportControlId {
  IdRescueReportClose = IdCancel,
  IdRescueReportLabel = 201,  // what the list is
  IdRescueReportList = 202,   // the report's text, read only
  IdRescueReportOpenFolder = 333,
  IdRescueReportSave = 334,
};

// The image's report (template 21).
enum ImageReportControlId {
  IdImageReportClose = IdCancel,
  IdImageReportLabel = 201,
  IdImageReportText = 202,  // the report's text, read only
};

// The options dialog (template 6).
enum OptionsControlId {
  IdOptionsSaveButton = IdOk,
  IdOptionsCancelButton = IdCancel,
  IdOptionsLanguageList = 231,
  IdOptionIdxFiles = 241,  // check boxes, ticked when the field is 0
  IdOptionStrAsVro = 242,
  IdOptionPartNumberToEnd = 243,
  IdOptionZerosAsUnderscore = 244,
  IdOptionNoSinglePartNumber = 245,
  IdOptionVroExtension = 246,
  IdOptionTitleFolders = 247,
  IdOptionsLanguageGroup = 251,  // group boxes
  IdOptionsMediaGroup = 252,
  IdOptionsSortingGroup = 253,
  IdOptionsNamesGroup = 254,
  IdOptionsRecorderGroup = 255,
  IdOptionsSizeGroup = 256,
  IdOptionsDateGroup = 257,
  IdOptionsQualityGroup = 258,
  IdOptionsSourceGroup = 259,
  IdOptionSortByName = 271,  // radio buttons
  IdOptionUnsorted = 272,
  IdOptionInformativeNames = 273,
  IdOptionTrueNames = 274,
  IdOptionOtherSeries = 275,
  IdOptionSeriesRH200 = 276,
  IdOptionBytes = 277,
  IdOptionKbytes = 278,
  IdOptionMbytes = 279,
  IdOptionGbytes = 280,
  IdOptionRecordingStart = 281,
  IdOptionFileCreation = 282,
  IdOptionQualityInColumn = 283,
  IdOptionQualityInName = 284,
  IdOptionQualityHidden = 285,
  IdOptionSourceInColumn = 286,
  IdOptionSourceInName = 287,
  IdOptionSourceHidden = 288,
};

// The export folder panel (template 4) inside the catalogue export's save dialog.
enum ExportPanelControlId {
  IdExportPanelJukebox = 241,
  IdExportPanelMedia = 242,
  IdExportPanelPhoto = 243,
  IdExportPanelVideo = 244,
  IdExportPanelGroup = 251,
};
