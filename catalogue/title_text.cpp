// The line of a title folder: the recording's name and part count, then the columns of
// a recording line with the title record's total size and duration and its start.
#include "base/text.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/title_folders.h"
#include "settings/settings.h"

namespace {

uint8_t clampByte(uint16_t value) {
  return value > 0xFF ? 0xFF : static_cast<uint8_t>(value);
}

}  // namespace

void titleText(char* text, size_t size, int partNode) {
  if (size == 0) return;
  text[0] = 0;
  if (!nodeStore.nodes || partNode < 0 || static_cast<uint32_t>(partNode) >= nodeStore.count)
    return;
  uint16_t entryIndex = nodeStore.nodes[partNode].entryIndex;
  if (!recordingTable.entries || entryIndex >= recordingTable.count) return;
  const RecordingEntry& part = recordingTable.entries[entryIndex];
  // Every part of a recording of several parts has its title record; a part without
  // one shows its own data.
  const RecordingEntry& title =
      part.titleIndex < titleTable.count ? titleTable.entries[part.titleIndex] : part;

  formatText(text, size, "  %s", title.baseName);
  appendNamePlacements(title, text, size);
  char count[16];
  formatText(count, sizeof count, " [%d]", title.partCount);
  appendText(text, size, count);
  if (settings.hideVroExtension == 1) blankLastChars(text, 4);

  const RecordingStart& start = title.start;
  RecordingColumns columns{title.source,
                           title.quality,
                           title.size,
                           title.duration,
                           'R',
                           start.year,
                           clampByte(start.month),
                           clampByte(start.day),
                           clampByte(start.hour),
                           start.minute,
                           start.second};
  writeRecordingColumns(text, size, columns);
}
