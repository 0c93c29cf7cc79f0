// The program's other windows: the options dialog (its enabling rule, Save and Cancel,
// the tree rebuilt, the language switched), the catalogue export with its folder
// panel, the occupancy map's cells read back as pixels, the trace window's save
// button, and the About box.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/about.h"
#include "app/options.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/trace.h"
#include "base/trace_file.h"
#include "disk/occupancy_map.h"
#include "gui/control_ids.h"
#include "gui/main_window.h"
#include "settings/settings.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/tree_dump.h"

namespace {

// Opens the options dialog, export panel, occupancy map, trace window and About box from a main
// window started on a demo disk, and checks what each shows and leaves behind. For a modal dialog
// the answer is queued first and the click that opens it comes after. The queued lambda reads or
// clicks controls while the dialog is up and stores its findings in locals, which the test mostly
// checks once the click has returned. The tests share the global settings and the configuration
// file beside the program, so several compare both with what the windows show.
class GuiWindowsTest : public GuiTest {
 protected:
  // Returns the subset of ids that can be used now. An id with no control in the dialog counts as
  // disabled, because IsWindowEnabled is false for a null window, so a lost control also shows up
  // as a difference between the sets.
  static std::set<int> enabledOf(HWND dialog, const std::set<int>& ids) {
    std::set<int> enabled;
    for (int id : ids) {
      if (IsWindowEnabled(GetDlgItem(dialog, id))) enabled.insert(id);
    }
    return enabled;
  }

  // Serves check boxes and radio buttons alike. A box in the third, greyed state counts as not
  // ticked.
  static bool ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

  // Reads the file raw, with no line end translation, so an index in the vector is an offset in
  // the file. A missing file gives an empty vector, which the callers' size check turns into a
  // failure.
  static std::vector<char> configBytes() {
    std::ifstream file(besideProgram("ravelin_gui_tests.conf"), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
  }

  // Looks the row up by name at each call, so it is good after a rebuild, when handles taken
  // earlier would be stale.
  static std::string itemTextOf(const std::string& name) {
    return itemText(treeWindow(), treeItem(name));
  }
};

// The control ids whose enabling is compared. The sets expected below are subsets of these 18; ids
// outside, such as 271, have only their tick checked.
const std::set<int> gRuled = {241, 242, 243, 244, 245, 246, 247, 257, 258,
                              259, 281, 282, 283, 284, 285, 286, 287, 288};

// Goes through three enabling states in one opening of the dialog, then lets Save close it and
// checks the file and the tree. The name looked up first must be gone afterwards, which shows that
// the rows were built anew and not just kept.
TEST_F(GuiWindowsTest, OptionsFollowTheEnablingRuleAndSaveRebuildsTheTree) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  ASSERT_NE(findItem("0803152100 Film night [3]"), NoItem);
  std::set<int> atStart, trueNames, partNumberKept;
  bool defaultsTicked = true;
  std::string caption;
  std::vector<std::string> cut;
  answerDialogWith(IdOptionsLanguageList, IdOptionsSaveButton, [&](HWND dialog) {
    caption = text(dialog);
    cut = cutTexts(dialog);
    for (int id : {241, 242, 243, 244, 245, 246, 247, 271, 273, 275, 277, 281, 283, 286})
      defaultsTicked = defaultsTicked && ticked(dialog, id);
    atStart = enabledOf(dialog, gRuled);
    // SendDlgItemMessage returns only after the dialog has handled the click, so the set read on
    // the next line is already the new state.
    SendDlgItemMessageA(dialog, IdOptionTrueNames, BM_CLICK, 0, 0);
    trueNames = enabledOf(dialog, gRuled);
    SendDlgItemMessageA(dialog, IdOptionPartNumberToEnd, BM_CLICK, 0, 0);  // untick
    partNumberKept = enabledOf(dialog, gRuled);
    // Puts this option back before Save. The two settings checked in the file come from the other
    // two clicks, true names and Mb.
    SendDlgItemMessageA(dialog, IdOptionPartNumberToEnd, BM_CLICK, 0, 0);  // tick again
    SendDlgItemMessageA(dialog, IdOptionMbytes, BM_CLICK, 0, 0);
  });
  clickMain(ControlOptions);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(caption, messageText(MsgOptions));
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_TRUE(defaultsTicked);
  // The rule in numbers: at the start 241 to 245 are off and the other 13 on; with true names
  // exactly those five are on and the 13 off; without the part number at the end 244 and 245 go
  // off too, leaving 241 to 243.
  EXPECT_EQ(atStart,
            (std::set<int>{246, 247, 257, 258, 259, 281, 282, 283, 284, 285, 286, 287, 288}));
  EXPECT_EQ(trueNames, (std::set<int>{241, 242, 243, 244, 245}));
  EXPECT_EQ(partNumberKept, (std::set<int>{241, 242, 243}));

  // Saved: the file holds the new values, and the tree shows true names and Mb.
  std::vector<char> bytes = configBytes();
  // Must stop the test on a wrong size, since the lines below index into the vector and would read
  // past a shorter one.
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_STREQ(bytes.data(), "ravelin.conf");
  // The offsets of the fields in Settings serve as offsets in the file, so the file must hold the
  // structure byte for byte. Moving a field changes the file's layout while this test still
  // passes.
  EXPECT_EQ(bytes[offsetof(Settings, nameVariant)], 1);
  EXPECT_EQ(bytes[offsetof(Settings, sizeUnit)], 2);
  EXPECT_EQ(findItem("0803152100 Film night [3]"), NoItem);
  EXPECT_NE(itemTextOf("Wedding.avi").find("3.81 Mb"), std::string::npos)
      << itemTextOf("Wedding.avi");
}

// Changes the name variant and the size unit in the dialog, then leaves by Cancel. Nothing of that
// may reach the settings, the disk or the tree.
TEST_F(GuiWindowsTest, OptionsCancelPutsEverythingBack) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  Settings before = settings;
  answerDialogWith(IdOptionsLanguageList, IdOptionsCancelButton, [](HWND dialog) {
    SendDlgItemMessageA(dialog, IdOptionTrueNames, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, IdOptionGbytes, BM_CLICK, 0, 0);
  });
  clickMain(ControlOptions);
  EXPECT_TRUE(allAnswered());
  // Compares the whole structure, so a field the test never clicked is covered as well.
  EXPECT_EQ(memcmp(&before, &settings, sizeof settings), 0);
  // The file must not exist at all: neither the start nor Cancel may write one.
  EXPECT_FALSE(std::filesystem::exists(besideProgram("ravelin_gui_tests.conf")));
  EXPECT_NE(findItem("0803152100 Film night [3]"), NoItem);
}

TEST_F(GuiWindowsTest, NewLanguageSetsTheButtonCaptions) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  int other = settings.language == 0 ? 1 : 0;  // the built-in language not in use
  std::string rowShown;
  answerDialogWith(IdOptionsLanguageList, IdOptionsSaveButton, [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IdOptionsLanguageList);
    // The row selected at opening must be the language in use. As other is 0 or 1, that row is 1 -
    // other: with other = 1 it is row 0.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1 - other);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // LB_SETCURSEL sends the dialog no LBN_SELCHANGE, so the choice takes effect only if Save
    // reads the selection from the list itself.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(other), 0);
  });
  clickMain(ControlOptions);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(settings.language, other);
  EXPECT_EQ(currentCatalogue(), other == 0 ? CatalogueRussian : CatalogueEnglish);
  // Only the first element spells out std::pair; the braced ones take their type from it. The
  // expected captions are fetched after the switch, so they come from the catalogue checked just
  // above.
  for (auto [id, message] : {std::pair{ControlCopy, 4},
                             {ControlOptions, 5},
                             {ControlQuit, 6},
                             {ControlClear, 123},
                             {ControlWriteText, 146}})
    EXPECT_EQ(controlText(id), messageText(message)) << id;
}

// Each built-in language is listed by its own name in its own script where the list's
// font shows it, else by its English name; never with characters the code page lacks.
TEST_F(GuiWindowsTest, LanguagesAreListedByNamesTheListCanShow) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  std::vector<std::wstring> rows;
  std::vector<bool> shown;
  answerDialogWith(IdOptionsLanguageList, IdOptionsCancelButton, [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IdOptionsLanguageList);
    HDC dc = GetDC(list);
    // GetGlyphIndicesW answers for the font selected in the device context. A fresh one holds the
    // system font, so the list's own font must go in first.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
      // One character more than the reported length, for the terminator that LB_GETTEXT writes.
      // The resize below then cuts the row at its real end.
      std::wstring row(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()));
      row.resize(wcslen(row.c_str()));
      // The spare element keeps the buffer from being empty for an empty row; the search below
      // stops before it.
      std::vector<WORD> glyphs(row.size() + 1);
      GetGlyphIndicesW(dc, row.c_str(), static_cast<int>(row.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS);
      // With the flag given, a character missing from the font yields 0xFFFF. The row counts as
      // shown when the search runs to the end without meeting one.
      shown.push_back(std::find(glyphs.begin(), glyphs.begin() + static_cast<ptrdiff_t>(row.size()),
                                0xFFFF) == glyphs.begin() + static_cast<ptrdiff_t>(row.size()));
      rows.push_back(row);
    }
    // The font belongs to the list, so it is taken out of the device context before that is
    // released.
    SelectObject(dc, old);
    ReleaseDC(list, dc);
  });
  clickMain(ControlOptions);
  EXPECT_TRUE(allAnswered());
  ASSERT_EQ(rows.size(), 2u);
  // The language's own name, whatever the PC's code page.
  EXPECT_EQ(rows[0], L"Русский (Russian)");
  EXPECT_EQ(rows[1], L"English");
  EXPECT_EQ(shown, (std::vector<bool>{true, true}));
}

// Unticks one folder in the panel added to the save dialog, then checks the three results: the
// setting saved, the closing message and the text file.
TEST_F(GuiWindowsTest, ExportWithTheFolderPanel) {
  image::DiskImage disk = image::demoImage(image::Series::RH200);
  ASSERT_EQ(start(&disk), 0);
  std::string path = folder() + "\\catalogue.txt";
  std::string group;
  bool allTicked = true;
  answerSave(path, [&](HWND dialog) {
    // The panel is a child dialog of the save dialog.
    HWND panel = nullptr;
    // The save dialog may have several children of the dialog class #32770, so the panel is known
    // by a control only it should have, not by being the first.
    for (HWND child = FindWindowExA(dialog, nullptr, "#32770", nullptr); child;
         child = FindWindowExA(dialog, child, "#32770", nullptr)) {
      if (GetDlgItem(child, IdExportPanelJukebox)) panel = child;
    }
    // Inside a lambda a failed ASSERT leaves only the lambda; the test itself runs on and the save
    // dialog is still answered.
    ASSERT_NE(panel, nullptr);
    group = text(GetDlgItem(panel, IdExportPanelGroup));
    // Ids are unique only within one dialog. These four also occur in the options dialog, but here
    // they are looked up in the panel.
    for (int id : {241, 242, 243, 244})
      allTicked = allTicked && ticked(panel, id);
    SendDlgItemMessageA(panel, IdExportPanelJukebox, BM_CLICK, 0, 0);
  });
  answerBox(IDOK);
  clickMain(ControlWriteText);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(group, std::string(messageText(MsgChooseFolders)) +
                       " ");  // a group box's caption ends in a blank
  EXPECT_TRUE(allTicked);
  // The click was saved at once.
  std::vector<char> bytes = configBytes();
  ASSERT_EQ(bytes.size(), 64u);
  // The setting is the reverse of the tick: a folder unticked in the panel is stored as 1, to be
  // skipped.
  EXPECT_EQ(bytes[offsetof(Settings, exportSkipJukebox)], 1);
  EXPECT_EQ(boxTexts(),
            std::vector<std::string>{std::string(messageText(MsgCatalogueWritten)) + "\n" + path});
  std::ifstream file(path, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(written.find("[JUKEBOX]"), std::string::npos);
  // The file is read in binary, so the CR LF line ends are part of what is compared. A subfolder
  // stands two blanks further in than its parent.
  EXPECT_NE(written.find("[PHOTO]\r\n  [Holiday]\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("[VIDEO]\r\n"), std::string::npos);
  EXPECT_NE(written.find("[MEDIA]\r\n"), std::string::npos);
}

TEST_F(GuiWindowsTest, MapCellsAreDrawnInTheirColours) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  // Set before the start, so that the program already meets the entry when it reads the disk.
  disk.setFat1(600, 0x0FFFFFF8);  // one faulty entry
  ASSERT_EQ(start(&disk), 0);
  clickMain(ControlCapacity);
  HWND frame = FindWindowA("MapM_HDD", "MapM_HDD");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(GetWindow(frame, GW_OWNER), mainWindow());
  HWND pane = FindWindowExA(frame, nullptr, "Map1_HDD", nullptr);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(text(GetDlgItem(frame, 1)), messageText(MsgQuit));
  // Makes the pane paint now if a paint is pending. Without it the pixels below could be read
  // before the cells are drawn.
  UpdateWindow(pane);

  RECT client;
  GetClientRect(pane, &client);
  OccupancyMap map;
  // The test counts its own map for the pane's client size. The size must be the same, or the grid
  // would differ and the cells would not match those drawn.
  ASSERT_EQ(countOccupancyMap(&map, client.right, client.bottom), 0);
  // Without cells the loop below would check nothing and still pass.
  ASSERT_GT(map.grid.cellCount, 0u);
  EXPECT_EQ(map.faultyEntries, 1u);
  HDC dc = GetDC(pane);
  int wrong = 0;
  std::set<int> states;
  for (uint32_t cell = 0; cell < map.grid.cellCount; ++cell) {
    MapCellRect square = mapCellRect(map.grid, cell);
    MapCellState state = mapCellState(map, cell);
    states.insert(state);
    const MapColour& colour = mapCellColours[state];
    COLORREF expected = RGB(colour.red, colour.green, colour.blue);
    // Inside the square and its 1-pixel gap beside it.
    if (GetPixel(dc, square.left + 1, square.top + 1) != expected) ++wrong;
    if (GetPixel(dc, square.left - 1, square.top + 1) == expected) ++wrong;
  }
  ReleaseDC(pane, dc);
  EXPECT_EQ(wrong, 0);
  // A set holds a state once however many cells have it, so 1 means at least one such cell.
  EXPECT_EQ(states.count(CellFaulty), 1u);
  EXPECT_EQ(states.count(CellNoneUsed), 1u);

  // The legend: the block size, the three shades and the faulty entries.
  MapLegend legend;
  // The legend is made from the counted map, so it must be built before the map is released; its
  // texts are still read after that.
  buildMapLegend(map, &legend);
  releaseOccupancyMap(&map);
  ASSERT_EQ(legend.count, 5);
  std::vector<std::string> shown;
  // Collects the frame's static controls in window order, so the legend's lines must match in
  // order as well as in text.
  for (HWND child = FindWindowExA(frame, nullptr, "static", nullptr); child;
       child = FindWindowExA(frame, child, "static", nullptr))
    shown.push_back(text(child));
  std::vector<std::string> expected(legend.texts, legend.texts + legend.count);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(cutTexts(frame), std::vector<std::string>{});

  clickMain(ControlCapacity);  // a second command opens no second map
  EXPECT_EQ(FindWindowExA(nullptr, frame, "MapM_HDD", nullptr), nullptr);
  click(GetDlgItem(frame, 1));
  EXPECT_FALSE(IsWindow(frame));
  // Once the first map is closed, the same command must open a new one.
  clickMain(ControlCapacity);
  EXPECT_NE(FindWindowA("MapM_HDD", "MapM_HDD"), nullptr);
}

TEST_F(GuiWindowsTest, TraceButtonSavesTheDatedDumpAndClosesTheTrace) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HWND trace = FindWindowA("SpTest", "SpTest");
  ASSERT_NE(trace, nullptr);
  HWND list = GetDlgItem(trace, 2001);
  // Counted before the click, because the list is destroyed together with the trace window.
  int lines = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  char base[128];
  traceFileBaseName(base, sizeof base);
  answerBox(IDOK);
  click(GetDlgItem(trace, 1));
  EXPECT_TRUE(allAnswered());
  EXPECT_FALSE(IsWindow(trace));
  EXPECT_FALSE(traceActive());
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].caption, "Attention!");
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(seen()[0].text.rfind(std::string("File name:\n") + base + ".txt", 0), 0u)
      << seen()[0].text;
  std::ifstream file(besideProgram(std::string(base) + ".txt"), std::ios::binary);
  ASSERT_TRUE(file.good());
  std::string first;
  std::getline(file, first);
  // getline drops the LF and leaves the CR, as the file is read in binary.
  EXPECT_EQ(first, std::string(MainWindowTitle) + "\r");
  // Starts at 1 because the title line has been read already. It counts towards the total, which
  // must equal the rows of the list.
  int count = 1;
  for (std::string line; std::getline(file, line);)
    ++count;
  EXPECT_EQ(count, lines);
}

// Alt+F4 on the trace window keeps the trace: it is saved as the button saves it.
TEST_F(GuiWindowsTest, AltF4OnTheTraceSavesTheDump) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HWND trace = FindWindowA("SpTest", "SpTest");
  ASSERT_NE(trace, nullptr);
  char base[128];
  traceFileBaseName(base, sizeof base);
  answerBox(IDOK);
  // Posted, not sent, so the key goes through the message loop as a real one does. The call
  // returns at once, hence the pumping until the window is gone.
  PostMessageA(trace, WM_SYSKEYDOWN, VK_F4, 1 << 29);  // with Alt down
  pumpUntil([&] { return !IsWindow(trace); });
  EXPECT_TRUE(allAnswered());
  EXPECT_FALSE(IsWindow(trace));
  EXPECT_FALSE(traceActive());
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].text.rfind(std::string("File name:\n") + base + ".txt", 0), 0u)
      << seen()[0].text;
  EXPECT_TRUE(std::filesystem::exists(besideProgram(std::string(base) + ".txt")));
}

// The button pressed again while the saved-file message is open saves nothing more.
TEST_F(GuiWindowsTest, TraceButtonPressedAgainDuringItsMessageSavesOnce) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HWND trace = FindWindowA("SpTest", "SpTest");
  ASSERT_NE(trace, nullptr);
  int others = 0;
  // The second press is posted while the message box is open, and others counts further boxes. A
  // second save would show one more message and make it 1.
  answerBoxAfter([trace](HWND) { postCommand(trace, 1); }, IDOK, &others);
  click(GetDlgItem(trace, 1));
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(others, 0);
  EXPECT_FALSE(IsWindow(trace));
  EXPECT_FALSE(traceActive());
}

TEST_F(GuiWindowsTest, AboutBoxInTheLanguageOfTheSettings) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  // The language is set directly, without the options dialog, so the About box must look it up
  // each time it opens.
  for (int language : {1, 0}) {
    settings.language = static_cast<uint8_t>(language);
    std::wstring caption, close, version;
    std::string versionLine;
    std::vector<std::string> cut;
    answerDialogWith(IdAboutVersion, IDCANCEL, [&](HWND dialog) {
      cut = cutTexts(dialog);
      // Read as wide text, so the Russian caption does not depend on the code page of the PC.
      caption = wideText(dialog);
      close = wideText(GetDlgItem(dialog, IDCANCEL));
      versionLine = text(GetDlgItem(dialog, IdAboutVersion));
    });
    clickMain(ControlAbout);
    EXPECT_TRUE(allAnswered());
    char line[64];
    aboutVersionLine(line, sizeof line);
    EXPECT_EQ(versionLine, line);
    EXPECT_EQ(cut, std::vector<std::string>{}) << "language " << language;
    if (language == 1) {
      EXPECT_EQ(caption, L"About");
      EXPECT_EQ(close, L"Close");
    } else {
      // Russian on every PC.
      EXPECT_EQ(caption, L"О программе");
      EXPECT_EQ(close, L"Закрыть");
    }
  }
}

}  // namespace
