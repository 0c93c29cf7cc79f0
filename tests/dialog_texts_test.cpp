// The catalogue texts of the dialogs: every labelled control of the options dialog
// and of the copy's dialogs has its message, in the current language.
#include <gtest/gtest.h>

#include <set>

#include "app/dialog_texts.h"
#include "base/messages.h"
#include "tests/support/engine_test.h"

namespace {

class DialogTextsTest : public EngineTest {};

TEST_F(DialogTextsTest, OptionsDialogLabelsEveryControlOfItsTemplate) {
  // The options dialog's controls in template order, then its caption.
  const int controls[] = {252, 241, 242, 243, 244, 245, 251, 1,   2,   253, 271,          272, 254,
                          273, 274, 255, 276, 275, 256, 277, 278, 279, 280, 246,          257, 281,
                          282, 258, 283, 284, 285, 259, 286, 287, 288, 247, DialogCaption};
  int count = 0;
  dialogTexts(TemplateOptions, &count);
  EXPECT_EQ(count, static_cast<int>(std::size(controls)));
  for (int id : controls) {
    int message = dialogTextMessage(TemplateOptions, id);
    ASSERT_GE(message, 0) << id;
    EXPECT_STRNE(messageText(message), "") << id;
  }
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, DialogCaption)), "Options");
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, 275)), "Other series");
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, 276)), "Series RH200");
  // Quality and source share their three texts.
  for (int offset = 0; offset < 3; ++offset) {
    EXPECT_EQ(dialogTextMessage(TemplateOptions, 283 + offset),
              dialogTextMessage(TemplateOptions, 286 + offset));
  }
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, 247)),
               "To show folders the edited Titles");
}

TEST_F(DialogTextsTest, CopyDialogsAskWithTheirCaptionAndButtons) {
  struct Case {
    int dialog;
    int control;
    const char* text;
  };
  const Case cases[] = {
      {TemplateReplaceFile, DialogCaption, "Attention!"},
      {TemplateReplaceFile, 311, "Replace a file"},
      {TemplateReplaceFile, 2, "Cancel copying"},
      {TemplateExistingFile, 202, "The file with such name already exists. What to do?"},
      {TemplateExistingFile, 1, "Overwrite"},
      {TemplateExistingFile, 321, "Rename auto"},
      {TemplateExistingFile, 209, "bytes"},
      {TemplateNotEnoughSpace, 201, "On a disk specified for record not enough free space."},
      {TemplateNotEnoughSpace, 1, "Yes"},
      {TemplateNotEnoughSpace, 2, "No"},
      {TemplateExportPanel, 251, "Choice of folders"},
      {TemplateRescueReport, DialogCaption, "Unreadable sectors"},
      {TemplateRescueReport, 2, "Close"},
      {TemplateRescueReport, 333, "Open folder"},
      {TemplateRescueReport, 334, "Save as text..."},
      {TemplateRecovery, DialogCaption, "Deleted and lost recordings"},
      {TemplateRecovery, 331, "Copy"},
      {TemplateRecovery, 332, "Save list..."},
      {TemplateRecovery, 333, "Search again"},
      {TemplateRecovery, 334, "Play a sample"},
  };
  for (const Case& c : cases) {
    int message = dialogTextMessage(c.dialog, c.control);
    ASSERT_GE(message, 0) << c.dialog << "/" << c.control;
    EXPECT_STREQ(messageText(message), c.text);
  }
  // The path labels and the figures are filled by the dialogs, not from the catalogue.
  EXPECT_EQ(dialogTextMessage(TemplateExistingFile, 201), -1);
  EXPECT_EQ(dialogTextMessage(TemplateNotEnoughSpace, 204), -1);
  int count = 0;
  EXPECT_EQ(dialogTexts(TemplatePleaseWait, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(DialogTextsTest, TextsFollowTheLanguage) {
  selectCatalogue(CatalogueRussian);
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, DialogCaption)), messageText(5));
  EXPECT_STRNE(messageText(dialogTextMessage(TemplateOptions, DialogCaption)), "Options");
}

}  // namespace
