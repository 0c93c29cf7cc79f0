// The resource script reader that tests take the dialog templates from.
#include "tests/support/resource_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>

namespace {

// Feeds small scripts written in the test to the reader and checks what it makes of them, then
// runs it over the program's own script. The first script mixes dialogs with a comment, an icon
// and a version block, and the expectations go from the list of dialogs down to single controls.
// Scripts that cannot be read must report a test failure instead of yielding a partial dialog in
// silence. The last test relies on that reading to look for repeated control ids.
TEST(ResourceScriptTest, ReadsTemplatesControlsAndDefines) {
  const ResourceScript script(R"rc(
// A comment, and a resource that is not a dialog.
#include <windows.h>
#define IDC_NAME 1201
#define ASK_DIALOG 30
1 ICON "program.ico"
VS_VERSION_INFO VERSIONINFO
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    VALUE "ProductName", "x"
  END
END

ASK_DIALOG DIALOGEX 0, 0, 200, 80
STYLE WS_POPUP | WS_CAPTION // its frame
CAPTION "Ask, then ""answer"""
FONT 8, "MS Sans Serif"
BEGIN
  LTEXT "Name, please:", IDC_NAME, 8, 8, 100, 8
  EDITTEXT 1202, 8, 20, 184, 12, ES_AUTOHSCROLL | WS_BORDER |
      WS_TABSTOP
  CONTROL "", 1203, "SysListView32", LVS_REPORT | WS_BORDER, 8, 36, 184, 20, WS_EX_CLIENTEDGE
  ICON 1, -1, 8, 60, 21, 20
  GROUPBOX "", 1204, 0, 0, 10, 10, 0, WS_EX_TRANSPARENT
  PUSHBUTTON "OK", 1, 140, 60, 50, 14, NOT WS_TABSTOP
END

OTHER DIALOG 0, 0, 10, 10
BEGIN
END
)rc");
  // The icon and the version block, with its nested BEGIN and END, must not count as dialogs.
  ASSERT_EQ(script.dialogs().size(), 2u);
  EXPECT_EQ(script.defined("IDC_NAME"), 1201);
  EXPECT_EQ(script.defined("MISSING"), -1);

  const ResourceDialog* ask = script.dialog(30);
  ASSERT_NE(ask, nullptr);
  // The same object is found by number, through the define, and by name.
  EXPECT_EQ(ask, script.dialog("ASK_DIALOG"));
  EXPECT_EQ(ask->caption, "Ask, then \"answer\"");
  EXPECT_EQ(ask->styles, (std::vector<std::string>{"WS_POPUP", "WS_CAPTION"}));
  EXPECT_EQ(ask->width, 200);
  // Ids come in script order, and the icon's -1 is left out.
  EXPECT_EQ(ask->controlIds(), (std::vector<int>{1201, 1202, 1203, 1204, 1}));

  const ResourceControl* label = ask->control(1201);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Name, please:");
  EXPECT_EQ(label->className, "Static");
  const ResourceControl* edit = ask->control(1202);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->className, "Edit");
  // The style list ends its line with a bar, so WS_TABSTOP must be taken from the next line.
  EXPECT_EQ(edit->styles, (std::vector<std::string>{"ES_AUTOHSCROLL", "WS_BORDER", "WS_TABSTOP"}));
  EXPECT_EQ(edit->height, 12);
  const ResourceControl* list = ask->control(1203);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->className, "SysListView32");
  EXPECT_TRUE(list->hasStyle("LVS_REPORT"));
  EXPECT_EQ(list->exStyles, std::vector<std::string>{"WS_EX_CLIENTEDGE"});
  EXPECT_EQ(list->y, 36);
  // The icon has id -1, so it is reached by its position; its unquoted first argument is kept as
  // text.
  EXPECT_EQ(ask->controls[3].text, "1");
  EXPECT_EQ(ask->controls[3].id, -1);
  // A style of 0 gives an empty list, and the extended style after it still lands in its own list.
  EXPECT_TRUE(ask->control(1204)->styles.empty());
  EXPECT_EQ(ask->control(1204)->exStyles, std::vector<std::string>{"WS_EX_TRANSPARENT"});
  EXPECT_EQ(ask->control(1)->className, "Button");
  EXPECT_TRUE(ask->control(1)->hasStyle("NOT WS_TABSTOP"));

  const ResourceDialog* other = script.dialog("OTHER");
  ASSERT_NE(other, nullptr);
  // OTHER has no define, so it has a name but no number.
  EXPECT_EQ(other->id, -1);
  EXPECT_TRUE(other->controls.empty());
  EXPECT_EQ(script.dialog(31), nullptr);
}

TEST(ResourceScriptTest, UnreadableControlFailsTheTest) {
  // SLIDER stands on the third line of the string, after the header and BEGIN, and the failure
  // must name that line.
  EXPECT_NONFATAL_FAILURE(ResourceScript("1 DIALOGEX 0, 0, 8, 8\nBEGIN\n  SLIDER 3, 4\nEND\n"),
                          "line 3");
  EXPECT_NONFATAL_FAILURE(ResourceScript("1 DIALOGEX 0, 0, 8, 8\nBEGIN\n"), "ends inside");
}

// The program's own templates: each is read, and no two controls of one template share
// an id (a dialog finds a control by its id, so the second would never be reached).
TEST(ResourceScriptTest, ProgramTemplatesHaveDistinctControlIds) {
  const ResourceScript& script = ResourceScript::program();
  // Without this check an empty list would let the loop below pass having tested nothing.
  ASSERT_FALSE(script.dialogs().empty());
  for (const ResourceDialog& dialog : script.dialogs()) {
    std::set<int> seen;
    for (int id : dialog.controlIds())
      EXPECT_TRUE(seen.insert(id).second) << dialog.name << "/" << id;
  }
}

}  // namespace
