// Local times of recordings against UTC: each date is converted by the time-zone rules
// of its own day (summer or winter time), on every platform alike, for time stamps,
// for the existing-file dialog's dates and for "Overwrite all older".
// The zone is Europe/Berlin: set here on Linux; under Wine the test run sets TZ.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"

namespace {

constexpr char Zone[] = "Europe/Berlin";

class LocalTimeTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    const char* zone = getenv("TZ");
    // Copied into a string, since setenv may invalidate the pointer getenv returned. hadZone_
    // tells an unset TZ from an empty one.
    saved_ = zone ? zone : "";
    hadZone_ = zone != nullptr;
#ifdef _WIN32
    // A skip here leaves out the test body, but TearDown still runs.
    if (saved_ != Zone) GTEST_SKIP() << "the test run sets TZ=" << Zone << " for Wine";
#else
    setenv("TZ", Zone, 1);
    // Makes the C library take up the changed TZ.
    tzset();
#endif
  }
  // Puts the zone back as it was, so that later tests in the same process do not run in Berlin
  // time. A TZ that was unset is removed, because an empty value is not the same as none.
  void TearDown() override {
#ifndef _WIN32
    if (hadZone_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
    CopyTest::TearDown();
  }

  std::string saved_;
  bool hadZone_ = false;
};

struct Instant {
  const char* what;
  LocalTime local;
  int64_t utc;
};

// Berlin is two hours ahead of UTC in summer and one in winter, so noon is 10:00 UTC in July and
// 11:00 in January. 1:30 on 26 October lies before the repeated hour and 3:30 on 30 March after
// the skipped one, so each has exactly one UTC value.
const Instant Instants[] = {
    {"summer", {2008, 7, 0, 15, 12, 0, 0, 0}, 1216116000},
    {"winter", {2008, 1, 0, 15, 12, 0, 0, 0}, 1200394800},
    {"last hour of summer time", {2008, 10, 0, 26, 1, 30, 0, 0}, 1224977400},
    {"first hour of summer time", {2008, 3, 0, 30, 3, 30, 0, 0}, 1206840600},
};

TEST_F(LocalTimeTest, EachDateIsConvertedByTheRulesOfItsOwnDay) {
  for (const Instant& instant : Instants) {
    SCOPED_TRACE(instant.what);
    int64_t utc = 0;
    ASSERT_EQ(sys.localToUtc(instant.local, &utc), 0);
    EXPECT_EQ(utc, instant.utc);
    LocalTime back;
    ASSERT_EQ(sys.utcToLocal(instant.utc, &back), 0);
    EXPECT_EQ(back.year, instant.local.year);
    EXPECT_EQ(back.month, instant.local.month);
    EXPECT_EQ(back.day, instant.local.day);
    EXPECT_EQ(back.hour, instant.local.hour);
    EXPECT_EQ(back.minute, instant.local.minute);
  }
}

TEST_F(LocalTimeTest, CopiesOfSummerAndWinterRecordingsAreStampedAlike) {
  // The same local times as the first two instants, so the same UTC values are expected. They lie
  // 182 days less one hour apart; a single offset used for both would make one file an hour wrong.
  image::Stamp summer{2008, 7, 15, 12, 0, 0};
  image::Stamp winter{2008, 1, 15, 12, 0, 0};
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 1000, summer, 1);
  uint32_t b = disk.addFile(image::DiskImage::Root, "B", "vro", 1000, winter, 2);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  addFile(media, "Summer.vro", a, 1000, summer);
  addFile(media, "Winter.vro", b, 1000, winter);
  std::string target = folder();
  fake::targets.folders = {target};
  tree().select(media);
  ASSERT_EQ(copyCommand(), 0);
  FileEntry entry;
  // findFile returns 1 when the file is found, so this also checks that the copy exists.
  ASSERT_EQ(sys.findFile(join(join(target, "MEDIA"), "Summer.vro").c_str(), &entry), 1);
  EXPECT_EQ(entry.lastWriteUtc, 1216116000);
  ASSERT_EQ(sys.findFile(join(join(target, "MEDIA"), "Winter.vro").c_str(), &entry), 1);
  EXPECT_EQ(entry.lastWriteUtc, 1200394800);
}

}  // namespace
