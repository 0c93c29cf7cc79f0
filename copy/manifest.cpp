#include "copy/manifest.h"

#include <cstring>

#include "copy/report_file.h"
#include "copy/target_path.h"
#include "platform/system.h"

namespace {

const Sha256View* gView = nullptr;
void* gHash = nullptr;
std::vector<ManifestEntry> gEntries;

void dropHash() {
  if (!gHash) return;
  uint8_t digest[Sha256Size];
  gView->finish(gHash, digest);
  gHash = nullptr;
}

// The part of path below folder, or all of path when it lies elsewhere.
std::string relativePath(const std::string& path, const char* folder) {
  std::string base = folder ? folder : "";
  while (!base.empty() && isPathSeparator(base.back()))
    base.pop_back();
  if (!base.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
      isPathSeparator(path[base.size()])) {
    return path.substr(base.size() + 1);
  }
  return path;
}

}  // namespace

void setSha256View(const Sha256View* view) {
  dropHash();
  gView = view;
}

bool manifestAvailable() {
  return gView != nullptr;
}

void resetManifest() {
  dropHash();
  gEntries.clear();
}

int beginManifestFile() {
  dropHash();
  if (gView) gHash = gView->begin();
  return gHash ? 0 : -1;
}

void addManifestBytes(const void* bytes, size_t count) {
  if (gHash && count > 0) gView->update(gHash, bytes, count);
}

void finishManifestFile(const char* path) {
  if (!gHash) return;
  ManifestEntry entry;
  entry.path = path;
  gView->finish(gHash, entry.digest);
  gHash = nullptr;
  gEntries.push_back(entry);
}

const std::vector<ManifestEntry>& manifestEntries() {
  return gEntries;
}

std::string manifestText(const char* baseFolder) {
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (const ManifestEntry& entry : gEntries) {
    std::string name;
    bool escaped = false;
    for (char c : relativePath(entry.path, baseFolder)) {
      if (c == '\\' && sys.separator != '\\') {
        name += "\\\\";
        escaped = true;
      } else if (c == '\n' || c == '\r') {
        name += c == '\n' ? "\\n" : "\\r";
        escaped = true;
      } else {
        name += isPathSeparator(c) ? '/' : c;
      }
    }
    if (escaped) text += '\\';
    for (uint8_t byte : entry.digest) {
      text += hex[byte >> 4];
      text += hex[byte & 15];
    }
    text += "  " + name + "\n";
  }
  return text;
}

int writeManifest(const char* path, const char* baseFolder) {
  return writeReportFile(path, manifestText(baseFolder));
}
