// The MME.DB parser alone: the input is the file image, after a first byte that says
// which series the user chose (layouts 2 and 3 share their probes). Every entry's
// informative name and every title line are made from what was parsed.
#include <vector>

#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/title_folders.h"
#include "fuzz/fuzz_support.h"
#include "settings/settings.h"
#include "tests/support/mmedb_builder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<std::vector<uint8_t>> seeds;
  for (int layout = 0; layout < mmedb::LayoutCount; ++layout) {
    std::vector<uint8_t> seed = {static_cast<uint8_t>(layout == 3)};
    std::vector<uint8_t> file = mmedb::build(mmedb::demoDatabase(layout));
    seed.insert(seed.end(), file.begin(), file.end());
    seeds.push_back(seed);
  }
  writeSeedsIfAsked("mmedb", seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetFuzzRun();
  if (size == 0) return 0;
  settings.recorderType = data[0] & 1;
  settings.sourcePlacement = (data[0] >> 1) & 3;
  settings.qualityPlacement = (data[0] >> 3) & 3;
  if (parseRecordingDatabase(data + 1, size - 1) == 0 && recordingTable.entries) {
    takeNodeStore();
    for (uint32_t i = 0; i < recordingTable.count; ++i) {
      char name[NodeNameSize];
      char extension[16];
      informativeName(recordingTable.entries[i], name, extension);
      // A part node of the entry, for its title folder's line.
      CatalogueNode& node = nodeStore.nodes[0];
      node = CatalogueNode{};
      node.entryIndex = static_cast<uint16_t>(i);
      nodeStore.count = 1;
      char text[ItemTextSize];
      titleText(text, sizeof text, 0);
    }
    nodeStore.count = 0;
  }
  releaseRecordingDatabase();
  return 0;
}
