// The catalogue texts of the dialogs: every labelled control of the options dialog
// and of the copy's dialogs has its message, in the current language. The templates'
// controls come from the program's resource script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog_texts.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "gui/control_ids.h"
#include "tests/support/engine_test.h"
#include "tests/support/resource_script.h"

namespace {

// The tests here join two sources: the controls read from the resource script and the message
// numbers that dialogTextMessage gives for them. A number of -1 means that the catalogue has no
// text for a control, so it is checked before messageText turns it into words. Most expected texts
// are English literals; the last test switches the language.
class DialogTextsTest : public EngineTest {};

// A missing template is reported as a failure and replaced by an empty dialog, so callers can loop
// over the controls without a null check. The empty dialog is static because a reference to it is
// returned. ADD_FAILURE is used since a fatal assertion needs a function that returns void.
const ResourceDialog& templateOf(int dialogTemplate) {
  static const ResourceDialog none;
  const ResourceDialog* dialog = ResourceScript::program().dialog(dialogTemplate);
  if (!dialog) ADD_FAILURE() << "no template " << dialogTemplate;
  return dialog ? *dialog : none;
}

// The texts the catalogue gives the template's push buttons, in template order.
std::vector<std::string> buttonTexts(int dialogTemplate) {
  std::vector<std::string> texts;
  for (const ResourceControl& control : templateOf(dialogTemplate).controls) {
    if (control.keyword != "PUSHBUTTON" && control.keyword != "DEFPUSHBUTTON") continue;
    // A button without a text becomes "(none)" in its own place, so the comparison of the lists
    // shows which one is missing and the others do not shift.
    int message = dialogTextMessage(dialogTemplate, control.id);
    texts.push_back(message < 0 ? "(none)" : messageText(message));
  }
  return texts;
}

TEST_F(DialogTextsTest, OptionsDialogLabelsEveryControlOfItsTemplate) {
  // Every control but the language list shows a catalogue text, and so does the caption.
  int labelled = 0;
  for (const ResourceControl& control : templateOf(TemplateOptions).controls) {
    if (control.keyword == "LISTBOX") continue;
    ++labelled;
    int message = dialogTextMessage(TemplateOptions, control.id);
    // Fatal, because the next line would look up a message with a negative number.
    ASSERT_GE(message, 0) << control.id;
    EXPECT_STRNE(messageText(message), "") << control.id;
  }
  int count = 0;
  dialogTexts(TemplateOptions, &count);
  // The one extra text is the caption, which is no control. The equality works in both directions:
  // it also fails when the catalogue lists a text for a control the template does not have, or for
  // the language list.
  EXPECT_EQ(count, labelled + 1);
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, DialogCaption)), "Options");
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, IdOptionOtherSeries)),
               "Other series");
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, IdOptionSeriesRH200)),
               "Series RH200");
  // Quality and source share their three texts.
  const int shared[][2] = {{IdOptionQualityInColumn, IdOptionSourceInColumn},
                           {IdOptionQualityInName, IdOptionSourceInName},
                           {IdOptionQualityHidden, IdOptionSourceHidden}};
  // Message numbers are compared, not words, so the pairs stay equal in whatever language is
  // selected.
  for (const auto& pair : shared)
    EXPECT_EQ(dialogTextMessage(TemplateOptions, pair[0]),
              dialogTextMessage(TemplateOptions, pair[1]));
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, IdOptionTitleFolders)),
               "To show folders the edited Titles");
}

// The buttons are compared as whole lists in template order, so an added, missing or moved button
// fails as well as a wrong text.
TEST_F(DialogTextsTest, CopyDialogsAskWithTheirCaptionAndButtons) {
  struct Case {
    int dialog;
    const char* caption;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {TemplateReplaceFile,
       "Attention!",
       {"Replace a file", "To write down with other name", "Cancel copying"}},
      {TemplateExistingFile,
       "Attention!",
       {"Overwrite", "Overwrite all", "Overwrite all older", "Skip", "Skip all", "Rename",
        "Rename auto", "Cancel copying"}},
      {TemplateNotEnoughSpace, "Attention!", {"Yes", "No"}},
      {TemplateRescueReport, "Unreadable sectors", {"Open folder", "Save as text...", "Close"}},
      {TemplateRecovery,
       "Deleted and lost recordings",
       {"Copy", "Play a sample", "Save list...", "Search again", "Close"}},
      {TemplateImageReport, messageText(MsgImageCaption), {"Close"}},
  };
  for (const Case& c : cases) {
    // Adds the template number to each failure inside the loop, which would otherwise not say
    // which dialog it belongs to.
    SCOPED_TRACE(c.dialog);
    int caption = dialogTextMessage(c.dialog, DialogCaption);
    ASSERT_GE(caption, 0);
    EXPECT_STREQ(messageText(caption), c.caption);
    EXPECT_EQ(buttonTexts(c.dialog), c.buttons);
  }
  struct Label {
    int dialog;
    int control;
    const char* text;
  };
  const Label labels[] = {
      {TemplateExistingFile, IdExistingMessageLabel,
       "The file with such name already exists. What to do?"},
      {TemplateExistingFile, IdExistingNewUnit, "bytes"},
      {TemplateNotEnoughSpace, IdSpaceMessageLabel,
       "On a disk specified for record not enough free space."},
      {TemplateImageReport, IdImageReportLabel, "What the image holds:"},
  };
  // Fixed labels besides the buttons. The control number is looked up together with its dialog,
  // and both appear in the failure text.
  for (const Label& label : labels) {
    int message = dialogTextMessage(label.dialog, label.control);
    ASSERT_GE(message, 0) << label.dialog << "/" << label.control;
    EXPECT_STREQ(messageText(message), label.text);
  }
  // The path labels and the figures are filled by the dialogs, not from the catalogue.
  EXPECT_EQ(dialogTextMessage(TemplateExistingFile, IdExistingPathLabel), -1);
  EXPECT_EQ(dialogTextMessage(TemplateNotEnoughSpace, IdSpaceAvailableValue), -1);
  int count = 0;
  // A dialog without catalogue texts gives a null list and a count of zero, so code that walks the
  // list has to go by the count.
  EXPECT_EQ(dialogTexts(TemplatePleaseWait, &count), nullptr);
  EXPECT_EQ(count, 0);
}

// The export panel's group box is labelled from the catalogue; its boxes keep the
// folder names of the template.
TEST_F(DialogTextsTest, ExportPanelLabelsOnlyItsGroup) {
  for (const ResourceControl& control : templateOf(TemplateExportPanel).controls) {
    int message = dialogTextMessage(TemplateExportPanel, control.id);
    // The group is recognised by its keyword, not by a control number.
    if (control.keyword == "GROUPBOX") {
      ASSERT_GE(message, 0);
      EXPECT_STREQ(messageText(message), "Choice of folders");
    } else {
      // These have no message, so their text must come from the template itself; an empty one
      // there would leave a box without a name.
      EXPECT_EQ(message, -1) << control.text;
      EXPECT_FALSE(control.text.empty());
    }
  }
}

TEST_F(DialogTextsTest, TextsFollowTheLanguage) {
  // The number of a message is the same in each language; messageText picks the words from the
  // catalogue selected at the time of the call.
  selectCatalogue(CatalogueRussian);
  EXPECT_STREQ(messageText(dialogTextMessage(TemplateOptions, DialogCaption)),
               messageText(MsgOptions));
  // The line above would also hold if the language had not changed. This one shows that it did.
  EXPECT_STRNE(messageText(dialogTextMessage(TemplateOptions, DialogCaption)), "Options");
}

}  // namespace
