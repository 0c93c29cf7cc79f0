// The recovery window: the recordings found listed, ticked, sorted, copied and saved,
// its boxes, dialogs and progress owned by it, the search kept and made again, a sample
// of a recording, its size kept, what it tells when nothing is ticked or nothing was
// deleted, and the names outside the code page kept whole.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "app/recovery_view.h"
#include "base/messages.h"
#include "catalogue/item_text.h"
#include "gui/recovery_controls.h"
#include "settings/settings.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"
#include "tests/support/mmedb_builder.h"

namespace {

// Deleted recordings that MME.DB still lists, under titles that a Western code page
// cannot hold (two of them differ only in Cyrillic letters), each in free clusters of
// its own, of its own length and clock, so that the evidence names each.
const std::vector<std::string> gForeignTitles = {"Кино", "Лето", "Ταινία", "Łódź źrebię"};

image::DiskImage foreignRecoveries(std::vector<std::vector<uint8_t>>* streams) {
  constexpr uint64_t Cluster = 524288;
  constexpr uint64_t Pack = 2048;
  // Each clock starts near 0, as a recording's does, and a little apart from the others.
  constexpr uint64_t ClockStep = 27000000 / 40;
  image::DiskImage disk(image::Series::Other);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  image::RecorderScene scene(disk);
  mmedb::Database database;
  for (size_t i = 0; i < gForeignTitles.size(); ++i) {
    std::vector<uint8_t> stream = image::recorderStream(
        (2 + i) * Cluster + (30 + 40 * i) * Pack + 1000, i * ClockStep, 300 + i);
    scene.freeStream(stream);
    mmedb::Recording recording;
    recording.title = gForeignTitles[i];
    std::string part = mmedb::partName(2, "0000AA0" + std::to_string(i));
    recording.parts = {{part, stream.size(), image::streamSeconds(stream)}};
    database.recordings.push_back(recording);
    scene.deletedRecord(part, "str", stream.size(),
                        image::Stamp{2008, 3, 15, 20, static_cast<uint8_t>(15 + i), 0});
    streams->push_back(std::move(stream));
  }
  mmedb::addTo(disk, database);
  return disk;
}

TEST_F(GuiRecoveryTest, FoundRecordingsAreListedTickedCopiedAndSaved) {
  disk_ = image::recoveryImage(image::packStreams(), &layout_);
  ASSERT_EQ(start(&disk_), 0);
  const std::string film = "0803152015 Film night.vro";
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> headings;
  std::vector<std::string> cut;
  std::string search;
  bool fits = true;
  int columns = 0;
  // The window: read, the film ticked, Copy.
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int column = 0; column < columns; ++column) {
      headings.push_back(heading(list, column));
      fits = fits && columnFits(list, column);
    }
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < columns; ++column)
        cells.push_back(cell(list, row, column));
      rows.push_back(cells);
    }
    search = text(GetDlgItem(window, RecoverySearchLabel));
    cut = cutTexts(window);
    ListView_SetCheckState(list, rowOf(list, film), TRUE);
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBrowse(target_);
  answerBox(IDNO);  // the summary: the folder is not opened
  // Back in the window once the copy is written: Save list.
  answer([&](HWND window) { return isRecoveryWindow(window) && std::filesystem::exists(in(film)); },
         [](HWND window) {
           // The main window stays disabled under the window that is open over it.
           EXPECT_FALSE(IsWindowEnabled(mainWindow()));
           answerAgain(window);
           postCommand(window, RecoverySaveList);
         });
  answerSave(in("found.txt"));
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) && std::filesystem::exists(in("found.txt"));
      },
      [](HWND window) { postCommand(window, RecoveryClose); });
  // Through the context menu: its third item.
  select("MEDIA");
  gKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  ASSERT_TRUE(menuByKey(true));
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_TRUE(allAnswered());
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(boxTexts()[0].rfind(messageText(MsgRecordingsCopied), 0), 0u) << boxTexts()[0];

  ASSERT_EQ(columns, RecoveryColumnCount);
  for (int column = 0; column < columns; ++column)
    // Each heading ends with a blank that gives its last letter room.
    EXPECT_EQ(headings[static_cast<size_t>(column)],
              std::string(messageText(recoveryColumnMessage(column))) + " ");
  EXPECT_TRUE(fits);
  EXPECT_TRUE(cut.empty()) << cut.front();
  // Four recordings and a stray cluster of packs.
  ASSERT_EQ(rows.size(), 5u);
  std::set<std::string> names;
  for (const auto& row : rows)
    names.insert(row[0]);
  EXPECT_EQ(names.count(film), 1u);
  EXPECT_EQ(names.count("CCCC00000000000000.vro"), 1u);
  for (const auto& row : rows) {
    if (row[0] == film) {
      EXPECT_EQ(row,
                (std::vector<std::string>{film, row[1], "2 712 552", "2 712 552", row[4],
                                          messageText(MsgYesLower), "0", messageText(MsgDeleted)}));
      EXPECT_NE(row[1], "-");
    }
  }
  EXPECT_EQ(search.rfind(messageText(MsgClustersLookedAt), 0), 0u) << search;

  // Only the ticked recording was written, whole; the list as the command writes it.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(target_))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{film, "found.txt"}));
  image::RecoveryStreams streams = image::packStreams();
  EXPECT_TRUE(bytesOf(in(film)) ==
              std::string(streams.contiguous.begin(), streams.contiguous.end()));
  std::string list = bytesOf(in("found.txt"));
  EXPECT_NE(list.find(film), std::string::npos);
  EXPECT_NE(list.find("\r\n"), std::string::npos);
  EXPECT_TRUE(IsWindowEnabled(mainWindow()));
}

TEST_F(GuiRecoveryTest, ColumnsSortByTheirValuesAndRowsKeepTheirItemsAndTicks) {
  startRecovery();
  const std::string film = "0803152015 Film night.vro";
  std::vector<std::vector<std::string>> orders;
  std::vector<int> formats;
  bool filmTicked = true;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    ListView_SetCheckState(list, rowOf(list, film), TRUE);
    const struct {
      int column;
      bool descending;
    } clicks[] = {{RecoveryColumnFound, false},
                  {RecoveryColumnFound, true},
                  {RecoveryColumnDate, false},
                  {RecoveryColumnName, false}};
    for (const auto& click : clicks) {
      clickHeading(list, click.column);
      int arrow = click.descending ? HDF_SORTDOWN : HDF_SORTUP;
      pumpUntil([&] { return (headingFormat(list, click.column) & arrow) != 0; }, 5000);
      formats.push_back(headingFormat(list, click.column) & (HDF_SORTUP | HDF_SORTDOWN));
      orders.push_back(names(list));
      EXPECT_EQ(names(list), engineOrder(click.column, click.descending)) << click.column;
      filmTicked = filmTicked && ListView_GetCheckState(list, rowOf(list, film));
      EXPECT_EQ(ticked(list).size(), 1u);
    }
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  EXPECT_EQ(formats, (std::vector<int>{HDF_SORTUP, HDF_SORTDOWN, HDF_SORTUP, HDF_SORTUP}));
  ASSERT_EQ(orders.size(), 4u);
  // Rising then falling: the sizes of the list differ, so the orders do.
  EXPECT_NE(orders[0], orders[1]);
  EXPECT_TRUE(filmTicked);
}

TEST_F(GuiRecoveryTest, RowsAreTickedByMenuKeysAndDoubleClickAndTheLineCountsThem) {
  startRecovery();
  size_t all = 0;
  std::vector<std::string> lines;
  std::vector<std::vector<size_t>> steps;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    all = static_cast<size_t>(ListView_GetItemCount(list));
    auto settle = [&](size_t count) {
      pumpUntil(
          [&] {
            return ticked(list).size() == count &&
                   tickedLine(window) == recoveryTickedLine(ticked(list));
          },
          5000);
      steps.push_back(ticked(list));
      lines.push_back(tickedLine(window));
    };
    settle(0);
    SetFocus(list);
    // The menu's first item: Tick all; its second: Tick none.
    ASSERT_TRUE(listMenu(list, {VK_DOWN, VK_RETURN}));
    settle(all);
    ASSERT_TRUE(listMenu(list, {VK_DOWN, VK_DOWN, VK_RETURN}));
    settle(0);
    // Two rows selected, Tick the selected.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(listMenu(list, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}));
    settle(2);
    // Ctrl+A selects every row, Space ticks them all, Space again unticks them.
    key(list, VK_SPACE);
    settle(0);
    key(list, 'A', true);
    EXPECT_EQ(ListView_GetSelectedCount(list), all);
    key(list, VK_SPACE);
    settle(all);
    key(list, VK_SPACE);
    settle(0);
    // A double click on a row's name ticks it.
    RECT rect = {};
    ListView_GetItemRect(list, 1, &rect, LVIR_LABEL);
    LPARAM at = MAKELPARAM(rect.left + 10, (rect.top + rect.bottom) / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    settle(1);
    EXPECT_EQ(steps.back(), std::vector<size_t>{itemOf(list, 1)});
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(all, 5u);
  const RecoveryList& list = *keptRecoveries();
  uint64_t bytes = 0;
  for (const RecoveredItem& item : list.items)
    bytes += item.info.size;
  // No copy chose a folder yet: counts and bytes only.
  EXPECT_EQ(lines[1], recoveryTickedLine({0, 1, 2, 3, 4}));
  EXPECT_NE(lines[1].find(groupedFigure(bytes)), std::string::npos) << lines[1];
  EXPECT_EQ(lines[0], std::string(messageText(MsgTicked)) + " 0, 0 " + messageText(MsgBytes));
}

TEST_F(GuiRecoveryTest, ItsBoxesDialogsAndProgressAreOwnedByItAndItIsEnabledAsProgressEnds) {
  startRecovery();
  const std::string film = "0803152015 Film night.vro";
  HWND recovery = nullptr;
  size_t searchEnds = 0;
  answer(isRecoveryWindow, [&](HWND window) {
    recovery = window;
    gRecoveryOpen = window;
    searchEnds = gProgressEnds.size();
    answerAgain(window);
    postCommand(window, RecoveryCopy);  // nothing ticked
  });
  answerBox(IDOK);
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    ListView_SetCheckState(list, rowOf(list, film), TRUE);
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBrowse(target_);
  answerBox(IDNO);  // the summary
  answer([&](HWND window) { return isRecoveryWindow(window) && std::filesystem::exists(in(film)); },
         [](HWND window) {
           answerAgain(window);
           postCommand(window, RecoverySaveList);
         });
  answerSave(in("found.txt"));
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) && std::filesystem::exists(in("found.txt"));
      },
      [](HWND window) {
        // Its own end gives the main window back.
        gRecoveryOpen = nullptr;
        postCommand(window, RecoveryClose);
      });
  openRecovery();
  ASSERT_NE(recovery, nullptr);
  // The window is the main window's; all that opened from it is its own.
  std::vector<DialogSeen> dialogs = seen();
  ASSERT_GE(dialogs.size(), 5u);
  EXPECT_EQ(dialogs[0].owner, mainWindow());
  for (size_t i = 1; i < dialogs.size(); ++i) {
    if (dialogs[i].owner == mainWindow() && dialogs[i].caption == dialogs[0].caption) continue;
    EXPECT_EQ(dialogs[i].owner, recovery) << dialogs[i].caption << ": " << dialogs[i].text;
  }
  // The main window stayed disabled under it throughout.
  EXPECT_EQ(gMainEnabledUnderRecovery, 0);
  // The copy's progress ended with its owner, the window, enabled again.
  ASSERT_GT(gProgressEnds.size(), searchEnds);
  for (size_t i = searchEnds; i < gProgressEnds.size(); ++i) {
    EXPECT_EQ(gProgressEnds[i].owner, recovery);
    EXPECT_TRUE(gProgressEnds[i].ownerEnabled);
  }
}

TEST_F(GuiRecoveryTest, SaveListAsksBeforeItReplacesAFile) {
  startRecovery();
  {
    std::ofstream kept(in("found.txt"), std::ios::binary);
    kept << "the user's own file";
  }
  HWND saveDialog = nullptr;
  std::string question;
  answer(isRecoveryWindow, [](HWND window) {
    answerAgain(window);
    postCommand(window, RecoverySaveList);
  });
  answerSave(in("found.txt"), [&](HWND dialog) { saveDialog = dialog; });
  // The save dialog's own question: No keeps the file, and the dialog is cancelled. A
  // window back without a question has replaced the file: it is closed.
  answer([](HWND dialog) { return isMessageBox(dialog) || isRecoveryWindow(dialog); },
         [&](HWND dialog) {
           if (!isMessageBox(dialog)) {
             postCommand(dialog, RecoveryClose);
             return;
           }
           question = text(GetDlgItem(dialog, 0xFFFF));
           answerAgain(saveDialog);
           postCommand(dialog, IDNO);
           answer([&](HWND again) { return again == saveDialog; },
                  [](HWND again) { postCommand(again, IDCANCEL); });
           answer(isRecoveryWindow, [](HWND window) { postCommand(window, RecoveryClose); });
         });
  openRecovery();
  EXPECT_FALSE(question.empty());
  EXPECT_EQ(bytesOf(in("found.txt")), "the user's own file");
}

TEST_F(GuiRecoveryTest, TheSearchIsKeptAndSearchAgainSearchesAnew) {
  startRecovery();
  size_t rows = 0;
  answer(isRecoveryWindow, [](HWND window) { postCommand(window, RecoveryClose); });
  openRecovery();
  size_t searched = gProgressEnds.size();
  EXPECT_EQ(searched, 1u);
  // Opened again: the kept list at once; Search again reads the disk once more.
  answer(isRecoveryWindow, [&](HWND window) {
    EXPECT_EQ(gProgressEnds.size(), searched);
    answerAgain(window);
    postCommand(window, RecoverySearchAgain);
  });
  answer([&](HWND window) { return isRecoveryWindow(window) && gProgressEnds.size() > searched; },
         [&](HWND window) {
           rows = static_cast<size_t>(ListView_GetItemCount(GetDlgItem(window, RecoveryListView)));
           postCommand(window, RecoveryClose);
         });
  openRecovery();
  EXPECT_EQ(gProgressEnds.size(), searched + 1);
  EXPECT_EQ(rows, 5u);
  EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GuiRecoveryTest, SampleOfTheSelectedRecordingGoesToThePlayer) {
  startRecovery();
  const std::string film = "0803152015 Film night.vro";
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    int row = rowOf(list, film);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    answerAgain(window);
    postCommand(window, RecoveryPlaySample);
  });
  answer([](HWND window) { return isRecoveryWindow(window) && gShellOpened.size() == 1; },
         [&](HWND window) {
           answerAgain(window);
           // The same from the list's menu: its last item.
           HWND list = GetDlgItem(window, RecoveryListView);
           SetFocus(list);
           EXPECT_TRUE(listMenu(list, {VK_UP, VK_RETURN}));
         });
  answer([](HWND window) { return isRecoveryWindow(window) && gShellOpened.size() == 2; },
         [](HWND window) { postCommand(window, RecoveryClose); });
  openRecovery();
  ASSERT_EQ(gShellOpened.size(), 2u);
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string expected = std::string(temp) + "0803152015 Film night.mpg";
  EXPECT_EQ(gShellOpened[0], expected);
  EXPECT_EQ(gShellOpened[1], std::string(temp) + "0803152015 Film night.001.mpg");
  image::RecoveryStreams streams = image::packStreams();
  EXPECT_TRUE(bytesOf(gShellOpened[0]) ==
              std::string(streams.contiguous.begin(), streams.contiguous.end()));
  EXPECT_TRUE(boxTexts().empty());
  // The program's end deletes its samples.
  stop();
  EXPECT_FALSE(std::filesystem::exists(gShellOpened[0]));
  EXPECT_FALSE(std::filesystem::exists(gShellOpened[1]));
}

TEST_F(GuiRecoveryTest, ResizedWindowGrowsItsListAndOpensAgainAsItWasLeft) {
  startRecovery();
  RECT before = {}, after = {}, listBefore = {}, listAfter = {}, closeBefore = {}, closeAfter = {},
       copyBefore = {}, copyAfter = {};
  SIZE reopened = {};
  int width = 0;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    GetWindowRect(window, &before);
    GetWindowRect(list, &listBefore);
    GetWindowRect(GetDlgItem(window, RecoveryClose), &closeBefore);
    GetWindowRect(GetDlgItem(window, RecoveryCopy), &copyBefore);
    SetWindowPos(window, nullptr, 0, 0, before.right - before.left + 200,
                 before.bottom - before.top + 150, SWP_NOMOVE | SWP_NOZORDER);
    ListView_SetColumnWidth(list, RecoveryColumnName, 333);
    GetWindowRect(window, &after);
    GetWindowRect(list, &listAfter);
    GetWindowRect(GetDlgItem(window, RecoveryClose), &closeAfter);
    GetWindowRect(GetDlgItem(window, RecoveryCopy), &copyAfter);
    // No smaller than its template.
    SetWindowPos(window, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    RECT small = {};
    GetWindowRect(window, &small);
    EXPECT_EQ(small.right - small.left, before.right - before.left);
    SetWindowPos(window, nullptr, 0, 0, after.right - after.left, after.bottom - after.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 200);
  EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 150);
  EXPECT_EQ(closeAfter.left - after.left, closeBefore.left - before.left + 200);
  EXPECT_EQ(closeAfter.top - after.top, closeBefore.top - before.top + 150);
  EXPECT_EQ(copyAfter.left - after.left, copyBefore.left - before.left);
  EXPECT_EQ(copyAfter.top - after.top, copyBefore.top - before.top + 150);
  // Kept in the configuration file beside the program.
  std::string conf = bytesOf(besideProgram("ravelin_gui_tests.conf"));
  ASSERT_EQ(conf.size(), 64u);
  int kept = static_cast<uint8_t>(conf[offsetof(Settings, recoveryWindowSize)]) |
             static_cast<uint8_t>(conf[offsetof(Settings, recoveryWindowSize) + 1]) << 8;
  EXPECT_EQ(kept, after.right - after.left);

  answer(isRecoveryWindow, [&](HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    reopened = {rect.right - rect.left, rect.bottom - rect.top};
    width = ListView_GetColumnWidth(GetDlgItem(window, RecoveryListView), RecoveryColumnName);
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  EXPECT_EQ(reopened.cx, after.right - after.left);
  EXPECT_EQ(reopened.cy, after.bottom - after.top);
  EXPECT_EQ(width, 332);  // kept in steps of 4 pixels
}

TEST_F(GuiRecoveryTest, NothingTickedIsToldAndNothingIsCopied) {
  disk_ = image::recoveryImage(image::packStreams(), &layout_);
  ASSERT_EQ(start(&disk_), 0);
  answer(isRecoveryWindow, [](HWND window) {
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBox(IDOK);
  answer(isRecoveryWindow, [](HWND window) { postCommand(window, RecoveryClose); });
  PostMessageA(mainWindow(), WM_COMMAND, CommandRecover, 0);
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgTickToCopy)});
  EXPECT_TRUE(std::filesystem::is_empty(target_));
}

TEST_F(GuiRecoveryTest, DiskWithoutDeletedRecordingsSaysSo) {
  startDemo();
  answerBox(IDOK);
  systemCommand(CommandRecover);
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgNothingRecovered)});
}

// The recovery window lists deleted recordings under their Cyrillic, Greek and Polish
// titles, copies them to files of those names (the two that differ only in Cyrillic
// letters as two files, without a question) and saves the list with the names whole.
TEST_F(GuiRecoveryTest, RecoveryListsCopiesAndSavesForeignNamesWhole) {
  std::vector<std::vector<uint8_t>> streams;
  disk_ = foreignRecoveries(&streams);
  ASSERT_EQ(start(&disk_), 0);
  std::vector<std::string> expected;
  for (const std::string& title : gForeignTitles)
    expected.push_back("0803152015 " + title + ".vro");
  std::vector<std::string> sortedNames = expected;
  std::sort(sortedNames.begin(), sortedNames.end());
  std::vector<std::string> listed;
  std::vector<std::string> cut;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    listed = names(list);
    cut = cutTexts(window);
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
      ListView_SetCheckState(list, row, TRUE);
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBrowse(target_);
  answerBox(IDNO);  // the summary: the folder is not opened
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) &&
               std::filesystem::exists(std::filesystem::path(widen(in(expected.back()))));
      },
      [](HWND window) {
        answerAgain(window);
        postCommand(window, RecoverySaveList);
      });
  answerSave(in("found.txt"));
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) && std::filesystem::exists(in("found.txt"));
      },
      [](HWND window) { postCommand(window, RecoveryClose); });
  openRecovery();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, sortedNames);
  EXPECT_TRUE(cut.empty()) << cut.front();
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(boxTexts()[0].rfind(messageText(MsgRecordingsCopied), 0), 0u) << boxTexts()[0];
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(widen(target_)))
    written.push_back(narrow(entry.path().filename().wstring().c_str()));
  std::sort(written.begin(), written.end());
  std::vector<std::string> files = sortedNames;
  files.push_back("found.txt");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(written, files);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(bytesOf(in(expected[i])) == std::string(streams[i].begin(), streams[i].end()))
        << expected[i];
  std::string saved = bytesOf(in("found.txt"));
  for (const std::string& name : expected)
    EXPECT_NE(saved.find(name), std::string::npos) << name;
}

}  // namespace
