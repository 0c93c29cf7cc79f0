// The checksum manifest: every copy's hash is fed exactly the copy's bytes as they are
// written (joined titles and rescued holes included), only finished copies are listed,
// and the list is written as sha256sum -c reads it, relative to the target folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/messages.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/existing_files.h"
#include "copy/manifest.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

// Copies files out of generated disk images and compares what the hash was fed with what ended up
// on disk. The fixture turns the manifest option on and installs a hash that remembers its input;
// copyCommand then feeds it, and each finished copy adds one entry to the manifest. The remembered
// inputs and the entries grow in the same order, so a test may index both with one number. Two
// tests leave out part of this path: one calls the manifest functions directly, the other switches
// the option off and relies on the checksum list setting. The hash, the entries and the options
// are global, so each test has to put them back.
constexpr uint64_t Cluster = 524288;

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// reads as an empty text.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A hash that keeps every byte it is fed; its digest is the count of bytes and their
// sum.
std::vector<std::string> gHashed;
void* beginHash() {
  return new std::string;
}
int updateHash(void* hash, const void* bytes, size_t count) {
  static_cast<std::string*>(hash)->append(static_cast<const char*>(bytes), count);
  return 0;
}
int finishHash(void* hash, uint8_t digest[Sha256Size]) {
  auto* fed = static_cast<std::string*>(hash);
  uint64_t sum = 0;
  for (unsigned char c : *fed)
    sum += c;
  for (size_t i = 0; i < Sha256Size; ++i)
    digest[i] = static_cast<uint8_t>(i < 8 ? fed->size() >> (8 * i) : sum >> (8 * (i % 8)));
  gHashed.push_back(*fed);
  delete fed;
  return 0;
}
const Sha256View gKeepingHash = {nullptr, beginHash, updateHash, finishHash};

// The high half of a byte comes first, as sha256sum prints it: 0x26 gives "26". A digest becomes
// 64 lower-case digits.
std::string hexOf(const uint8_t* digest) {
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < Sha256Size; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

class ManifestTest : public CopyTest {
 protected:
  // The fixture's own values come after CopyTest's set-up, so that nothing done there can
  // overwrite them.
  void SetUp() override {
    CopyTest::SetUp();
    gHashed.clear();
    setSha256View(&gKeepingHash);
    copyOptions.manifest = true;
    target_ = folder();
  }
  // Undone in the reverse order of SetUp; the hash is taken out so that no later test runs with
  // it.
  void TearDown() override {
    resetManifest();
    setSha256View(nullptr);
    CopyTest::TearDown();
  }

  std::string target_;
};

// The sizes cover a partly filled last cluster (A), an empty file (B) and a title whose parts of
// 700 bytes and two clusters become one file. Four files on the disk therefore give three entries.
TEST_F(ManifestTest, EveryCopyIsHashedFromTheBytesItWasWrittenWith) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", Cluster + 1000, {}, 1);
  uint32_t b = disk.addFile(image::DiskImage::Root, "B", "vro", 0, {}, 2);
  uint32_t c = disk.addFile(image::DiskImage::Root, "C", "vro", 700, {}, 3);
  uint32_t d = disk.addFile(image::DiskImage::Root, "D", "vro", 2 * Cluster, {}, 4);
  openDisk(disk);
  faulty::install();
  // The fourth sector of D's first cluster. It starts at byte 3 * 512 = 1536 of D, which is byte
  // 2236 of the joined copy, behind the 700 bytes of C.
  faulty::addBadSectors(disk.fs1ClusterSector(d) + 3, 1);
  copyOptions.rescue = true;
  copyOptions.join = true;
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  addFile(media, "A.vro", a, Cluster + 1000);
  addFile(media, "B.vro", b, 0);
  TreeItem title = addTitle(media, "Show [2]");
  addPart(title, "C1.vro", c, 700);
  addPart(title, "D2.vro", d, 2 * Cluster);
  tree().select(media);
  // Answered with a trailing separator here and without one in other tests; the paths must come
  // out without a doubled separator.
  fake::targets.folders.push_back(target_ + sys.separator);
  ASSERT_EQ(copyCommand(), 0);

  // The list is expected with forward slashes on each platform, and the title's "[2]" does not
  // become part of the file name.
  const char* names[] = {"MEDIA/A.vro", "MEDIA/B.vro", "MEDIA/Show.vro"};
  const std::vector<ManifestEntry>& entries = manifestEntries();
  // Both counts are asserted first because the loop and the check of the hole index into these
  // lists.
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_EQ(gHashed.size(), 3u);
  std::string expected;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Skips "MEDIA/" in the listed name and joins the rest with the platform's own separator, as
    // the entry keeps the path.
    std::string path = join(join(target_, "MEDIA"), names[i] + strlen("MEDIA/"));
    EXPECT_EQ(entries[i].path, path);
    // Compared inside EXPECT_TRUE so that a mismatch does not print a whole copy of up to a
    // megabyte.
    EXPECT_TRUE(gHashed[i] == readText(path)) << path;
    expected += hexOf(entries[i].digest) + "  " + names[i] + "\n";
  }
  // The rescued copy was hashed with its hole of zeros.
  EXPECT_EQ(gHashed[2].substr(700 + 3 * 512, 512), std::string(512, '\0'));
  std::string manifest = join(target_, "SHA256SUMS");
  ASSERT_EQ(writeManifest(manifest.c_str(), (target_ + sys.separator).c_str()), 0);
  EXPECT_EQ(readText(manifest), expected);
}

// A is left alone because its target already exists, and B fails on a broken chain, so neither may
// leave an entry.
TEST_F(ManifestTest, SkippedAndFailedCopiesAreNotListed) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 3000, {}, 1);
  uint32_t b = disk.addFile(image::DiskImage::Root, "B", "vro", 3 * Cluster, {}, 2);
  disk.setFat1(b + 1, 0x0FFFFFFF);  // B's chain ends after two of its three clusters
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  addFile(media, "A.vro", a, 3000);
  addFile(media, "B.vro", b, 3 * Cluster);
  // The folder has to be there first, since opening a stream does not create it; the existing
  // A.vro is what raises the question answered next.
  ASSERT_EQ(sys.createFolder(join(target_, "MEDIA").c_str()), 0);
  std::ofstream(join(join(target_, "MEDIA"), "A.vro")) << "kept";
  fake::existing.existingAnswers.push_back(ExistingSkip);
  tree().select(media);
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_TRUE(fake::shown("The attribute of the end of clusters is unexpectedly found."));
  EXPECT_TRUE(manifestEntries().empty());
  // With no entries the text is empty, without a header or a blank line.
  EXPECT_EQ(manifestText(target_.c_str()), "");
}

// Stands for a hash whose state could not be allocated.
void* noHash() {
  return nullptr;
}

TEST_F(ManifestTest, CopyWhoseHashCannotBeMadeFails) {
  const Sha256View failing = {nullptr, noHash, updateHash, finishHash};
  setSha256View(&failing);
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 3000, {}, 1);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  tree().select(addFile(root, "A.vro", a, 3000));
  std::string path = join(target_, "A.vro");
  fake::targets.savePaths.push_back(path);
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, messageText(MsgSha256Failed));
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(manifestEntries().empty());
}

TEST_F(ManifestTest, PathsAreRelativeToTheTargetFolderAndEscapedAsSha256sumWrites) {
  struct Case {
    std::string path;
    const char* base;
    std::string line;  // after the digest
  };
  const std::string folderPath = std::string("T") + sys.separator + "Sub";
  std::vector<Case> cases = {
      {folderPath + sys.separator + "A.vro", "T", "  Sub/A.vro"},
      {folderPath + sys.separator + "A.vro", "Elsewhere", "  T/Sub/A.vro"},
      {std::string("T") + sys.separator + "Line\nbreak.vro", "T", "  Line\\nbreak.vro"},
  };
  if (sys.separator == '/') cases.push_back({"T/Back\\slash.vro", "T", "  Back\\\\slash.vro"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    resetManifest();
    ASSERT_EQ(beginManifestFile(), 0);
    addManifestBytes("abc", 3);
    ASSERT_EQ(endManifestFile(), 0);
    finishManifestFile(c.path.c_str());
    ASSERT_EQ(manifestEntries().size(), 1u);
    std::string digest = hexOf(manifestEntries()[0].digest);
    bool escaped = c.line.find('\\') != std::string::npos;
    EXPECT_EQ(manifestText(c.base), (escaped ? "\\" : "") + digest + c.line + "\n");
  }
}

}  // namespace

namespace {

// Chosen once, the list SHA256SUMS of every target folder gets each copy's files: a copy
// again of the same file replaces its line, the list's other lines stay, and a single
// file's copy adds to the list of the folder it is saved in.
TEST_F(ManifestTest, ChecksumListOfTheTargetFolderGrowsWithEveryCopy) {
  // Off, so that the list can come only from the setting.
  copyOptions.manifest = false;
  settings.writeChecksumList = 1;
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 3000, {}, 1);
  uint32_t b = disk.addFile(image::DiskImage::Root, "B", "vro", 5000, {}, 2);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  TreeItem fileA = addFile(media, "A.vro", a, 3000);
  addFile(media, "B.vro", b, 5000);
  std::string list = join(target_, "SHA256SUMS");
  // A line for a file that is not copied, with a digest too short to be real: it must come through
  // unchanged.
  std::ofstream(list) << "0123  kept.bin\n";

  tree().select(media);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  // A copy of the entries, because the third step still needs A's digest after further copies have
  // run.
  std::vector<ManifestEntry> first = manifestEntries();
  ASSERT_EQ(first.size(), 2u);
  std::string lineA = hexOf(first[0].digest) + "  MEDIA/A.vro\n";
  std::string lineB = hexOf(first[1].digest) + "  MEDIA/B.vro\n";
  EXPECT_EQ(readText(list), "0123  kept.bin\n" + lineA + lineB);

  // A copied again over itself: its line is replaced, not added.
  fake::existing.existingAnswers.push_back(ExistingOverwriteAll);
  tree().select(media);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  // The same bytes give the same digests, and replaced lines keep their places, so the whole text
  // is unchanged.
  EXPECT_EQ(readText(list), "0123  kept.bin\n" + lineA + lineB);

  // One file saved into the folder.
  tree().select(fileA);
  fake::targets.savePaths.push_back(join(target_, "Again.vro"));
  ASSERT_EQ(copyCommand(), 0);
  // Again.vro holds A's bytes and so has A's digest, but it lies directly in the folder and has no
  // "MEDIA/" before its name.
  EXPECT_EQ(readText(list),
            "0123  kept.bin\n" + lineA + lineB + hexOf(first[0].digest) + "  Again.vro\n");
  // The settings are global; the tests that follow must not write lists.
  settings.writeChecksumList = 0;
}

// A hash that refuses bytes on the way, or gives no digest at the end.
bool gUpdateFails = false;
int refusingUpdate(void* hash, const void* bytes, size_t count) {
  return gUpdateFails ? -1 : updateHash(hash, bytes, count);
}
int digestlessFinish(void* hash, uint8_t digest[Sha256Size]) {
  finishHash(hash, digest);
  return gUpdateFails ? 0 : -1;
}

TEST_F(ManifestTest, HashThatFailsOnTheWayFailsTheCopyWithItsOwnMessage) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", Cluster + 3000, {}, 1);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem file = addFile(root, "A.vro", a, Cluster + 3000);
  struct Case {
    const char* what;
    bool updateFails;  // otherwise the digest is not given
  } const cases[] = {{"bytes refused", true}, {"no digest", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::clear();
    gUpdateFails = c.updateFails;
    const Sha256View failing = {nullptr, beginHash, refusingUpdate, digestlessFinish};
    setSha256View(&failing);
    // The user's list too: no line for the copy goes into it.
    copyOptions.manifest = false;
    settings.writeChecksumList = 1;
    tree().select(file);
    std::string path = join(target_, "A.vro");
    fake::targets.savePaths.push_back(path);
    EXPECT_EQ(copyCommand(), -1);
    EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgSha256Failed)});
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(manifestEntries().empty());
    EXPECT_FALSE(exists(join(target_, ChecksumListName)));
  }
  settings.writeChecksumList = 0;
}

bool noProvider() {
  return false;
}

// Where the platform has no SHA-256, the user's list is not kept and the copy goes on
// without telling anything.
TEST_F(ManifestTest, PlatformWithoutSha256CopiesWithoutTheList) {
  const Sha256View none = {noProvider, noHash, updateHash, finishHash};
  setSha256View(&none);
  EXPECT_FALSE(manifestAvailable());
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 3000, {}, 1);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  tree().select(addFile(root, "A.vro", a, 3000));
  copyOptions.manifest = false;
  settings.writeChecksumList = 1;
  std::string path = join(target_, "A.vro");
  fake::targets.savePaths.push_back(path);
  EXPECT_EQ(copyCommand(), 0);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_TRUE(holdsPattern(path, 1, 3000));
  EXPECT_FALSE(exists(join(target_, ChecksumListName)));
  settings.writeChecksumList = 0;
}

// The list names its files in UTF-8, as checksum tools read it.
TEST_F(ManifestTest, ListNamesItsFilesInUtf8) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 3000, {}, 1);
  openDisk(disk);
  const char name[] = "Caf\xC3\xA9.vro";
  TreeItem root = addFolder(NoItem, "HDD_LG");
  tree().select(addFile(root, name, a, 3000));
  fake::targets.savePaths.push_back(join(target_, name));
  ASSERT_EQ(copyCommand(), 0);
  std::string text = manifestText(target_.c_str());
  EXPECT_EQ(text.substr(64), "  Caf\xC3\xA9.vro\n");
}

}  // namespace
