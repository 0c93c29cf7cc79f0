// The base of engine tests: a fresh system table, scripted views, an in-memory trace,
// English texts, default options and no disk, before every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/trace_list.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"
#include "tests/support/scripted_views.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The texts of the messages joined with line feeds, as one box shows them.
  static std::string messageLines(std::initializer_list<int> messages);

  // The trace lines written so far.
  static std::vector<std::string> traceLines();
  static bool traced(const std::string& line);

  // Writes the image as drive 0, finds it, loads both allocation tables and, when
  // asked, the recording database; the boxes shown on the way are cleared.
  static void openDisk(const image::DiskImage& disk, bool withDatabase);

  // Writes the image as drive index.
  static void saveDrive(int index, const image::DiskImage& disk);
  static void savePlainDrive(int index);

  // True names as stored on the disk: no informative names, no renamed extensions, no
  // moved part numbers, so that the tree shows the names the test's images hold.
  static void useStoredNames();

  // A folder of the test's own, emptied.
  std::string folder();

  // Makes the system table read the image through drives 0..count-1.
  static void attach(int count) { attachTestDrives(count); }
};
