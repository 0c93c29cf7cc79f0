#include "app/main_window.h"

#include "base/messages.h"

bool noDisk = false;

void setDiskShown(bool shown) {
  noDisk = !shown;
  enableCommands(CommandsOfDisk, shown);
}

MainCaptions mainCaptions() {
  return {messageText(4), messageText(5), messageText(6), messageText(123), messageText(146)};
}

void refreshCaptions() {
  showCaptions(mainCaptions());
}
