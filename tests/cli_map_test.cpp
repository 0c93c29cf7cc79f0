// ravelin map end to end: the figures of a disk image and the PNG picture, decoded
// back pixel by pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"

namespace {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

const Rgb ButtonFace = {240, 240, 240};
const Rgb DarkBlue = {0, 0, 180};
const Rgb Cyan = {0, 255, 255};
const Rgb Green = {0, 180, 0};
const Rgb Red = {255, 0, 0};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  Rgb at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool readPng(const std::string& path, Picture* picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr) != 0;
}

class CliMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli.map.") + info->name());
    pc_ = folder_ + "/pc.img";
    recorder_ = folder_ + "/recorder.img";
    ASSERT_EQ(image::savePlainImage(pc_, 8u << 20), 0);
    // FS1 of 512 clusters: a file of three clusters (2 to 4), one of two whose second
    // link points outside the table (5 and 6), and the rest free.
    image::DiskImage disk;
    disk.addFile(image::DiskImage::Root, "a", "str", 3 * 524288);
    broken_ = disk.addFile(image::DiskImage::Root, "b", "str", 2 * 524288);
    disk.setFat1(broken_ + 1, disk.fs1ClusterCount() + 7);
    ASSERT_EQ(disk.save(recorder_), 0);
  }

  CommandResult ravelin(const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ + "/ravelin.conf" +
                      " --disk " + pc_ + " --disk " + recorder_ + " " + arguments);
  }

  std::string folder_, pc_, recorder_;
  uint32_t broken_ = 0;
};

TEST_F(CliMapTest, PrintsTheFiguresOfTheMap) {
  CommandResult result = ravelin("map --size 400x300");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "pane             400 x 300 pixels, 80 x 60 cells\n"
            "clusters shown   510\n"
            "block size       1\n"
            "cells drawn      510\n"
            "used clusters    4\n"
            "free clusters    505\n"
            "faulty clusters  1\n"
            "legend 0         \"Number of clusters in one block:   1\"\n"
            "legend 1         \"   Used space   \"\n"
            "legend 2         \"   Used space / Free space   \"\n"
            "legend 3         \"   Free space   \"\n"
            "legend 4         \"   Errors FAT = 1  \"\n");
  // The scan itself tells of the broken file's chain, once.
  EXPECT_EQ(result.err.find("Error\n  Incorrect records are found in the FAT."), 0u);
}

TEST_F(CliMapTest, PictureShowsCellsAndLegendInTheirColours) {
  std::string png = folder_ + "/map.png";
  // 160 x 8 cells for 510 clusters: one cluster per cell, cell k for cluster k + 2.
  CommandResult result = ravelin("map --size 800x40 --png " + png);
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_NE(result.out.find("block size       1\n"), std::string::npos);
  Picture picture;
  ASSERT_TRUE(readPng(png, &picture));
  // The frame's client area: the pane of 800 x 40 behind a 2-pixel edge at (4, 4),
  // 36 pixels of frame below it.
  ASSERT_EQ(picture.width, 812);
  ASSERT_EQ(picture.height, 80);
  const int x0 = 6, y0 = 6;  // the pane's client area
  auto cell = [&](int column, int row, int dx, int dy) {
    return picture.at(x0 + 1 + 5 * column + dx, y0 + 1 + 5 * row + dy);
  };
  // Clusters 2 to broken_ are used, broken_ + 1 is faulty, the next one is free.
  EXPECT_EQ(cell(0, 0, 0, 0), DarkBlue);
  EXPECT_EQ(cell(0, 0, 3, 3), DarkBlue);
  EXPECT_EQ(cell(0, 0, 4, 4), ButtonFace);  // the gap between cells
  EXPECT_EQ(picture.at(x0, y0), ButtonFace);
  EXPECT_EQ(cell(broken_ - 2, 0, 0, 0), DarkBlue);
  EXPECT_EQ(cell(broken_ - 1, 0, 2, 2), Red);
  EXPECT_EQ(cell(broken_, 0, 1, 1), Green);
  EXPECT_EQ(cell(509 % 160, 509 / 160, 0, 0), Green);  // the last cell, cluster 511
  EXPECT_EQ(cell(510 % 160, 510 / 160, 0, 0), ButtonFace);

  // Legend row at y = 56: t0 (36 characters of 6 pixels) in the window's colours,
  // then the coloured fields side by side, each as wide as its text.
  const int y = 56;
  EXPECT_EQ(picture.at(4, y), ButtonFace);
  EXPECT_EQ(picture.at(4 + 216, y), DarkBlue);
  EXPECT_EQ(picture.at(4 + 216 + 96 - 1, y + 15), DarkBlue);
  EXPECT_EQ(picture.at(4 + 216 + 96, y), Cyan);
  EXPECT_EQ(picture.at(4 + 216 + 96 + 174, y), Green);
  EXPECT_EQ(picture.at(4 + 216 + 96 + 174 + 96, y), Red);
  EXPECT_EQ(picture.at(4 + 216 + 96 + 174 + 96 + 19 * 6, y), ButtonFace);
  EXPECT_EQ(picture.at(4 + 216, y + 16), ButtonFace);
  // Text is drawn: "Used" in white on dark blue, starting after three blanks.
  bool white = false;
  for (int x = 4 + 216 + 18; x < 4 + 216 + 42; ++x) {
    for (int row = y; row < y + 16; ++row)
      white = white || picture.at(x, row) == Rgb{255, 255, 255};
  }
  EXPECT_TRUE(white);
}

TEST_F(CliMapTest, PaneWithoutAWholeCellShowsOnlyTheLegend) {
  std::string png = folder_ + "/empty.png";
  CommandResult result = ravelin("map --size 4x100 --png " + png);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("block size       0\n"), std::string::npos);
  EXPECT_NE(result.out.find("cells drawn      0\n"), std::string::npos);
  EXPECT_NE(result.out.find("legend 0         \"Number of clusters in one block:   0\"\n"),
            std::string::npos);
  Picture picture;
  ASSERT_TRUE(readPng(png, &picture));
  EXPECT_EQ(picture.width, 16);
  EXPECT_EQ(picture.height, 140);
  EXPECT_EQ(picture.at(7, 7), ButtonFace);
}

TEST_F(CliMapTest, RefusalsAndUsageErrors) {
  CommandResult noRecorder = runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ +
                                        "/ravelin.conf" + " --disk " + pc_ + " map");
  EXPECT_EQ(noRecorder.status, 1);
  EXPECT_EQ(noRecorder.out, "");
  EXPECT_EQ(noRecorder.err, "Error\n  Hard disk from recorder LG not found.\n");
  for (const char* size : {"800", "0x600", "800x", "x600", "800x600x", "20000x10", "-5x5"}) {
    EXPECT_EQ(ravelin(std::string("map --size ") + size).status, 2) << size;
  }
  CommandResult unwritable = ravelin("map --png " + folder_ + "/no/such/folder/map.png");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("Error at record of a file."), std::string::npos);
}

}  // namespace
