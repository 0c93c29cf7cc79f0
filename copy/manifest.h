// The checksum manifest of a copy command: the SHA-256 of every file it copied, taken
// from the bytes as they are written (nothing is read a second time), and the list
// that `sha256sum -c` checks, with paths relative to the target folder. The hash
// itself is the front end's (a library of its platform) behind Sha256View.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t Sha256Size = 32;

struct Sha256View {
  // Whether the platform has a SHA-256 at all; nullptr: it has.
  bool (*available)();
  // A new running hash; nullptr when none can be made.
  void* (*begin)();
  // 0, or -1 when the hash could not take the bytes.
  int (*update)(void* hash, const void* bytes, size_t count);
  // Ends the hash and frees it: 0 with its digest, or -1 when it gives none.
  int (*finish)(void* hash, uint8_t digest[Sha256Size]);
};

// The view in use; nullptr: no manifest can be made.
void setSha256View(const Sha256View* view);
// Whether a manifest can be made: a view whose platform has a SHA-256.
bool manifestAvailable();

struct ManifestEntry {
  std::string path;  // the copy's full path
  uint8_t digest[Sha256Size];
};

// Forgets the entries of an earlier command.
void resetManifest();

// The bytes of the file being copied, in order. A file begun again, or never finished,
// leaves no entry. beginManifestFile: 0, or -1 when no hash can be made (no view, or
// the platform made none).
int beginManifestFile();
void addManifestBytes(const void* bytes, size_t count);
// All the file's bytes were given: its digest is taken. 0, or -1 when the hash failed on
// the way or gives no digest (no entry is then made: a digest of part of the bytes, or
// none, would pass for the file's).
int endManifestFile();
// The file whose digest was taken has its final name at path.
void finishManifestFile(const char* path);

const std::vector<ManifestEntry>& manifestEntries();

// The manifest's text: a line "DIGEST  PATH" for every entry, PATH relative to
// baseFolder when the copy lies below it, with '/' between names; a path holding a
// backslash or a line break is escaped as sha256sum writes it.
std::string manifestText(const char* baseFolder);
// Writes the manifest to path. 0, or -1 after a message.
int writeManifest(const char* path, const char* baseFolder);

// The list of checksums that every target folder keeps when the user chose it.
inline constexpr char ChecksumListName[] = "SHA256SUMS";
// Adds the manifest's entries to the list in folder, their paths relative to it: a
// line of the list for a path copied again is replaced, every other line kept. 0, or -1
// after a message.
int addToChecksumList(const char* folder);
