// ravelin list: the catalogue after the scan, one line per tree item in tree order, or
// a JSON array of the items.
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include <CLI/CLI.hpp>

#include "catalogue/node_store.h"
#include "cli/command_registry.h"
#include "cli/tree_paths.h"

namespace {

bool gJson = false;

void setup(CLI::App& command) {
  command.add_flag("--json", gJson, "Print JSON");
}

const char* kindName(uint16_t kind) {
  switch (kind) {
    case KindFolder:
      return "folder";
    case KindSizeMismatch:
      return "size-mismatch";
    case KindChainError:
      return "chain-error";
    case KindTitle:
      return "title";
    // Every kind without a case of its own is shown as a file, so a new kind goes unnoticed here
    // until it gets one.
    default:
      return "file";
  }
}

std::string timeText(const NodeInfo& info) {
  char text[32];
  // The fields are printed as stored, with no check of the date: all zeros give
  // 0000-00-00T00:00:00.
  snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", info.year, info.month, info.day,
           info.hour, info.minute, info.second);
  return text;
}

int run() {
  if (scanRecorderDisk() != 0) return 1;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  walkTree(tree().root(), 0, [&](TreeItem item, int depth) {
    char text[ItemTextSize];
    int image = 0;
    intptr_t param = -1;
    // An item the tree refuses is left out of both forms of the listing, and the exit status stays
    // 0.
    if (tree().getItem(item, text, sizeof text, &image, &param, nullptr) != 0) return;
    if (!gJson) {
      // Spaces at the end are cut from the plain line only; the JSON text keeps them.
      size_t length = strlen(text);
      while (length > 0 && text[length - 1] == ' ')
        text[--length] = 0;
      // An empty string padded to twice the depth makes the indent: depth 2 gives four spaces,
      // depth 0 none.
      printf("%*s%s\n", 2 * depth, "", text);
      return;
    }
    const CatalogueNode& node = nodeStore.nodes[param];
    nlohmann::ordered_json entry;
    entry["index"] = param;
    entry["depth"] = depth;
    entry["kind"] = kindName(node.info.kind);
    entry["name"] = node.name;
    entry["path"] = itemPath(item);
    // Fields of the packed record are copied out: json binds references to its values.
    entry["size"] = static_cast<uint64_t>(node.info.size);
    entry["time"] = timeText(node.info);
    entry["firstCluster"] = static_cast<uint32_t>(node.info.firstCluster);
    entry["icon"] = image;
    entry["partNumber"] = node.partNumber;
    entry["recordingNumber"] = node.recordingNumber;
    entry["text"] = text;
    items.push_back(entry);
  });
  // The replace handler puts a replacement character where a text is not valid UTF-8; the default
  // handler would throw and lose the whole listing.
  if (gJson)
    printf("%s\n", items.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}

RegisterCommand gList({"list", "Show the catalogue of the recorder disk", setup, run});

}  // namespace
