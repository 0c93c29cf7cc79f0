// The main window as the engine tells it what changed: the chosen files, the notice of a
// group choice, the disk's capacity, which commands may run, the buttons' captions and
// the title. The front end installs the view and shows each state in its own controls;
// every text it shows is made by the engine (here and in the layers above).
#pragma once

#include <cstdint>

// The commands that the engine takes away and gives back together.
enum MainCommands {
  CommandsAll,     // every command but Clear, while long work holds the window
  CommandsOfDisk,  // the tree, Copy and the catalogue's text: nothing to work on without a disk
};

// The buttons' captions in the language in use.
struct MainCaptions {
  const char* copy;
  const char* options;
  const char* quit;
  const char* clear;
  const char* writeText;
};

struct MainWindowView {
  // The chosen files: how many, and their size in bytes (0 and 0: none chosen).
  void (*selectionChanged)(uint32_t count, uint64_t bytes);
  // The notice of a group choice waiting for its second mark; empty when none waits.
  void (*groupNoticeChanged)(const char* notice);
  // The disk's capacity line; empty when no disk is shown.
  void (*capacityChanged)(const char* line);
  // Whether Clear may run: only while a file is chosen and no long work runs.
  void (*clearEnabled)(bool on);
  void (*commandsEnabled)(MainCommands which, bool on);
  void (*captionsChanged)(const MainCaptions& captions);
  bool (*isMinimized)();
  void (*setTitle)(const char* text);
  void (*repaint)();
  // The wait cursor while long work pumps no messages; the arrow after it.
  void (*setWaitCursor)(bool wait);
};

// The view in use; nullptr when there is no main window.
void setMainWindowView(const MainWindowView* view);

void showSelection(uint32_t count, uint64_t bytes);
void showGroupNotice(const char* notice);
void showCapacity(const char* line);
void enableClear(bool on);
void enableCommands(MainCommands which, bool on);
void showCaptions(const MainCaptions& captions);
bool mainWindowMinimized();
void setMainTitle(const char* text);
void repaintMainWindow();
void showWaitCursor(bool wait);

// Whether Clear has anything to clear when long work gives the commands back. The list
// of chosen files, which lies above, installs the question; without one, nothing is.
void setChosenQuestion(bool (*anyChosen)());
bool anyFileChosen();

// The standard window title.
extern const char* const MainWindowTitle;
// The image that the program reads or works through, named in the title (empty: none);
// the title is then the image's name before the standard one.
void setTitleImage(const char* name);
// The title as it stands when no long work shows its share in it.
const char* mainTitle();

// Cleared while long work holds the window: closing the main window is then refused.
extern bool mainMayClose;
