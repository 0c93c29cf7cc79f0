/*
 * Hashes a copy's bytes as they are handed over and turns each finished file into one line of
 * checksum text. A file passes through beginManifestFile, addManifestBytes, endManifestFile and
 * finishManifestFile in that order; its digest waits in gDigest between the last two, until the
 * path is known. One hash runs at a time, held in state that no lock guards. manifestText renders
 * the gathered entries, either for a report of their own or to be merged into the list a folder
 * already has.
 */
#include "copy/manifest.h"

#include <cstring>

#include "base/report_file.h"
#include "copy/target_path.h"
#include "platform/system.h"

namespace {

const Sha256View* gView = nullptr;
void* gHash = nullptr;
bool gHashFailed = false;  // the running hash refused bytes
// The digest of the file whose bytes all went in, until it has its final name.
bool gDigestTaken = false;
uint8_t gDigest[Sha256Size];
std::vector<ManifestEntry> gEntries;

// The view frees a hash only through finish, so an abandoned one is finished into a digest that is
// thrown away. Clearing gDigestTaken too keeps a digest that never got its path from being filed
// under a later file's.
void dropHash() {
  gDigestTaken = false;
  gHashFailed = false;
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
  // The separator after base is tested as well, so /out/a is not taken for the parent of
  // /out/ab/x. The comparison is byte for byte, case included.
  if (!base.empty() && path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
      isPathSeparator(path[base.size()])) {
    return path.substr(base.size() + 1);
  }
  return path;
}

}  // namespace

// The running hash goes first, while the view that made it is still there to finish it.
void setSha256View(const Sha256View* view) {
  dropHash();
  gView = view;
}

bool manifestAvailable() {
  return gView != nullptr && (!gView->available || gView->available());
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
  if (gHash && !gHashFailed && count > 0 && gView->update(gHash, bytes, count) != 0)
    gHashFailed = true;
}

int endManifestFile() {
  if (!gHash) return -1;
  bool failed = gHashFailed;
  // Called even after a refused update, because this also frees the hash.
  int finished = gView->finish(gHash, gDigest);
  gHash = nullptr;
  gHashFailed = false;
  gDigestTaken = !failed && finished == 0;
  return gDigestTaken ? 0 : -1;
}

void finishManifestFile(const char* path) {
  if (!gDigestTaken) return;
  ManifestEntry entry;
  entry.path = path;
  memcpy(entry.digest, gDigest, Sha256Size);
  gDigestTaken = false;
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
    // A leading backslash marks the line as escaped: where '/' is the separator, the name a\b
    // gives \DIGEST, two blanks and a\\b.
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

namespace {

// The whole of a text file, or nothing when it cannot be read.
std::string readTextFile(const char* path) {
  std::string text;
  OsHandle file = sys.openForReading(path);
  if (file == NoHandle) return text;
  uint64_t size = 0;
  if (sys.fileSize(file, &size) == 0 && size < (64u << 20)) {
    text.resize(static_cast<size_t>(size));
    uint32_t done = 0;
    if (sys.readFile(file, text.data(), static_cast<uint32_t>(size), &done) != 0) done = 0;
    text.resize(done);
  }
  sys.closeHandle(file);
  return text;
}

// The path of a line of the list: what follows the digest and its two blanks.
std::string listedPath(const std::string& line) {
  // The hex digest has no blanks, so the first pair is the divider even when the path itself
  // contains two in a row.
  size_t start = line.find("  ");
  return start == std::string::npos ? std::string() : line.substr(start + 2);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // A last line without a line break still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace

int addToChecksumList(const char* folder) {
  std::string path = folder;
  if (!path.empty() && !isPathSeparator(path.back())) path += sys.separator;
  path += ChecksumListName;
  std::vector<std::string> added = linesOf(manifestText(folder));
  std::vector<std::string> kept;
  for (const std::string& line : linesOf(readTextFile(path.c_str()))) {
    bool replaced = false;
    // Both sides are compared in their escaped form, so names need no decoding here.
    for (const std::string& fresh : added)
      replaced = replaced || listedPath(fresh) == listedPath(line);
    if (!replaced) kept.push_back(line);
  }
  std::string text;
  for (const std::string& line : kept)
    text += line + "\n";
  for (const std::string& line : added)
    text += line + "\n";
  return writeReportFile(path.c_str(), text);
}
