// mkimage: writes recorder disk images for tests, demos and benchmarks.
//   mkimage demo FILE [--series other|rh200] [--layout 0-5] [--size SIZE]
//   mkimage recovery FILE   (deleted recordings, garbage and a lost chain)
//   mkimage mmedb FILE [--layout 0-5]   (the demo disk's MME.DB alone)
//   mkimage plain FILE [--size SIZE]
#include <cstdio>
#include <fstream>
#include <string>

#include <CLI/CLI.hpp>

#include "tests/support/image_builder.h"
#include "tests/support/image_recovery.h"
#include "tests/support/mmedb_builder.h"

namespace {

// "300M", "6G", "4096": a size in bytes.
bool parseSize(const std::string& text, uint64_t* bytes) {
  // Every rejection returns before the output is assigned, so *bytes keeps the caller's value on
  // failure.
  if (text.empty()) return false;
  char* end = nullptr;
  // Parsing stops at the first character that is not part of the number, and whatever is left
  // becomes the suffix. "300M" gives 300 and "M", so 300 * 1048576 = 314572800 bytes; "4096"
  // leaves an empty suffix and keeps unit 1; "5MB" is refused.
  unsigned long long value = strtoull(text.c_str(), &end, 10);
  uint64_t unit = 1;
  std::string suffix = end;
  if (suffix == "K" || suffix == "k")
    unit = 1ull << 10;
  else if (suffix == "M" || suffix == "m")
    unit = 1ull << 20;
  else if (suffix == "G" || suffix == "g")
    unit = 1ull << 30;
  else if (!suffix.empty())
    return false;
  *bytes = value * unit;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"mkimage: writes recorder disk images (sparse files)."};
  // Exactly one subcommand must be given, which lets the last branch below assume plain without
  // testing for it.
  app.require_subcommand(1);

  // The options write straight into these variables during parsing. Subcommands can share them
  // because only one runs.
  std::string file;
  std::string series = "other";
  std::string size;
  auto* demo = app.add_subcommand("demo", "A demo disk with a few recordings and folders");
  demo->add_option("file", file, "The image to write")->required();
  demo->add_option("--series", series, "other or rh200")->check(CLI::IsMember({"other", "rh200"}));
  int layout = image::DemoLayout;
  demo->add_option("--layout", layout, "Layout of MME.DB, 0 to 5")->check(CLI::Range(0, 5));
  demo->add_option("--size", size, "Image size (e.g. 6G); default: what the content needs");

  auto* database = app.add_subcommand("mmedb", "The demo disk's MME.DB as a file of its own");
  database->add_option("file", file, "The file to write")->required();
  database->add_option("--layout", layout, "Layout, 0 to 5")->check(CLI::Range(0, 5));

  auto* recovery = app.add_subcommand(
      "recovery",
      "A disk with deleted recordings (contiguous, fragmented among a live file's clusters, "
      "partly reused by a newer file), garbage in free clusters and a lost chain");
  recovery->add_option("file", file, "The image to write")->required();

  auto* plain = app.add_subcommand("plain", "A disk that is not a recorder disk");
  plain->add_option("file", file, "The image to write")->required();
  plain->add_option("--size", size, "Image size (default 64M)");

  // On a parse error or --help this macro returns from main, so no file is touched.
  CLI11_PARSE(app, argc, argv);

  // Zero means no size was given; an explicit --size 0 is treated the same way.
  uint64_t bytes = 0;
  if (!size.empty() && !parseSize(size, &bytes)) {
    fprintf(stderr, "mkimage: bad size '%s'\n", size.c_str());
    return 2;
  }
  int result = 0;
  if (*demo) {
    // The IsMember check has already limited series to two values, so anything but rh200 is other.
    image::DiskImage disk =
        image::demoImage(series == "rh200" ? image::Series::RH200 : image::Series::Other, layout);
    disk.setImageSize(bytes);
    result = disk.save(file);
  } else if (*recovery) {
    result = image::recoveryImage(image::packStreams()).save(file);
  } else if (*database) {
    std::vector<uint8_t> content = mmedb::build(mmedb::demoDatabase(layout));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    // Closing flushes buffered data, so a late write error shows in the stream state tested next.
    // A failed open also ends up there as -1.
    out.close();
    result = out ? 0 : -1;
  } else {
    // The default is 64 * 1048576 = 67108864 bytes.
    result = image::savePlainImage(file, bytes ? bytes : 64ull << 20);
  }
  if (result != 0) {
    fprintf(stderr, "mkimage: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}
