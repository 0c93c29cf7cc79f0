// mkimage: writes recorder disk images for tests, demos and benchmarks.
//   mkimage demo FILE [--series other|rh200] [--size SIZE]
//   mkimage plain FILE [--size SIZE]
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "tests/support/image_builder.h"

namespace {

// "300M", "6G", "4096": a size in bytes.
bool parseSize(const std::string& text, uint64_t* bytes) {
  if (text.empty()) return false;
  char* end = nullptr;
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
  app.require_subcommand(1);

  std::string file;
  std::string series = "other";
  std::string size;
  auto* demo = app.add_subcommand("demo", "A demo disk with a few recordings and folders");
  demo->add_option("file", file, "The image to write")->required();
  demo->add_option("--series", series, "other or rh200")->check(CLI::IsMember({"other", "rh200"}));
  demo->add_option("--size", size, "Image size (e.g. 6G); default: what the content needs");

  auto* plain = app.add_subcommand("plain", "A disk that is not a recorder disk");
  plain->add_option("file", file, "The image to write")->required();
  plain->add_option("--size", size, "Image size (default 64M)");

  CLI11_PARSE(app, argc, argv);

  uint64_t bytes = 0;
  if (!size.empty() && !parseSize(size, &bytes)) {
    fprintf(stderr, "mkimage: bad size '%s'\n", size.c_str());
    return 2;
  }
  int result = 0;
  if (*demo) {
    image::DiskImage disk =
        image::demoImage(series == "rh200" ? image::Series::RH200 : image::Series::Other);
    disk.setImageSize(bytes);
    result = disk.save(file);
  } else {
    result = image::savePlainImage(file, bytes ? bytes : 64ull << 20);
  }
  if (result != 0) {
    fprintf(stderr, "mkimage: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}
