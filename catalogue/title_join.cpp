/*
 * Describes a title folder as a single file without touching the tree or the nodes. joinTitle
 * collects the nodes whose titleNode names the folder, orders them by part number, and derives
 * name, size and date from the folder, the parts and the first part's recording entry. It relies
 * on the links that showTitles has set.
 */
#include "catalogue/title_join.h"

#include <algorithm>
#include <cstring>

#include "base/saturated.h"
#include "base/text.h"
#include "catalogue/recording_db.h"

namespace {

// The title folder's name without its " [n]" count.
void withoutCount(const char* name, char* out, size_t size) {
  copyText(out, size, name);
  char* open = strrchr(out, '[');
  size_t length = strlen(out);
  // Only a final count after a space is cut: "Film [2] [3]" becomes "Film [2]", while "[3]" and
  // "Film [a]" stay whole.
  if (!open || open == out || open[-1] != ' ' || length < 3 || out[length - 1] != ']') return;
  for (const char* digit = open + 1; digit < out + length - 1; ++digit) {
    if (*digit < '0' || *digit > '9') return;
  }
  if (open + 1 == out + length - 1) return;  // "[]" is no count
  open[-1] = 0;
}

}  // namespace

int joinTitle(int titleNode, JoinedTitle* out) {
  if (titleNode <= 0 || static_cast<uint32_t>(titleNode) >= nodeStore.count) return -1;
  const CatalogueNode& title = nodeStore.nodes[titleNode];
  if (title.info.kind != KindTitle) return -1;
  out->parts.clear();
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    if (nodeStore.nodes[i].titleNode == titleNode && nodeStore.nodes[i].info.kind != KindTitle)
      out->parts.push_back(static_cast<int>(i));
  }
  if (out->parts.empty()) return -1;
  // Parts with equal numbers keep their order in the store.
  std::stable_sort(out->parts.begin(), out->parts.end(), [](int a, int b) {
    return nodeStore.nodes[a].partNumber < nodeStore.nodes[b].partNumber;
  });

  char stem[NodeNameSize];
  withoutCount(title.name, stem, sizeof stem);
  formatText(out->name, sizeof out->name, "%s.vro", stem);
  out->info = title.info;
  out->info.kind = KindFile;
  // The sum starts from zero and stops at the largest value: parts of 1000, 1000 and 500 bytes
  // give 2500.
  out->info.size = 0;
  for (int part : out->parts) {
    out->info.size = addSaturated(out->info.size, nodeStore.nodes[part].info.size);
  }
  // The recording's start, as the title folder's line shows it.
  const CatalogueNode& first = nodeStore.nodes[out->parts.front()];
  if (recordingTable.entries && first.entryIndex < recordingTable.count) {
    const RecordingStart& start = recordingTable.entries[first.entryIndex].start;
    out->info.year = start.year;
    out->info.month = static_cast<uint8_t>(start.month);
    out->info.day = static_cast<uint8_t>(start.day);
    out->info.hour = static_cast<uint8_t>(start.hour);
    out->info.minute = start.minute;
    out->info.second = start.second;
  } else {
    // Without a usable recording entry, the first part's own file date stands in.
    out->info.year = first.info.year;
    out->info.month = first.info.month;
    out->info.day = first.info.day;
    out->info.hour = first.info.hour;
    out->info.minute = first.info.minute;
    out->info.second = first.info.second;
  }
  return 0;
}
