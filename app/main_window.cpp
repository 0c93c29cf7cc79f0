/*
 * Sets noDisk and the disk commands from one flag, so they agree, and passes captions to the
 * window.
 */
#include "app/main_window.h"

#include "base/messages.h"

bool noDisk = false;

void setDiskShown(bool shown) {
  noDisk = !shown;
  enableCommands(CommandsOfDisk, shown);
}

MainCaptions mainCaptions() {
  return {messageText(MsgCopy), messageText(MsgOptions), messageText(MsgQuit),
          messageText(MsgClear), messageText(MsgWriteText)};
}

void refreshCaptions() {
  showCaptions(mainCaptions());
}
