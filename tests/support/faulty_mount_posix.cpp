/*
 * Builds one shell command from the image, the folder and the spans, runs it to mount the disk,
 * and keeps success and the error text for the caller to ask after. The destructor runs the
 * unmount only after a mount that succeeded. readLog parses a log on its own, without the object.
 */
#include "tests/support/faulty_mount.h"

#include <filesystem>
#include <fstream>

#include "tests/support/command.h"

namespace {

std::string inQuotes(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace

FaultyMount::FaultyMount(const std::string& binary, const std::string& image,
                         const std::string& folder, const std::vector<ByteSpanInclusive>& failing,
                         const std::vector<SlowSpan>& slow, const std::string& log)
    : folder_(folder) {
  std::filesystem::create_directories(folder);
  std::string command = binary + " " + inQuotes(image) + " " + inQuotes(folder);
  // Both ends are inclusive and written in decimal: {4096, 8191} becomes --eio 4096-8191.
  for (const ByteSpanInclusive& range : failing)
    command += " --eio " + std::to_string(range.first) + "-" + std::to_string(range.last);
  for (const SlowSpan& range : slow)
    command += " --slow " + std::to_string(range.first) + "-" + std::to_string(range.last) + ":" +
               std::to_string(range.milliseconds);
  if (!log.empty()) command += " --log " + inQuotes(log);
  CommandResult result = runCommand(command);
  mounted_ = result.status == 0;
  error_ = result.err;
}

FaultyMount::~FaultyMount() {
  if (mounted_) runCommand("fusermount3 -u " + inQuotes(folder_));
}

std::vector<LoggedRead> readLog(const std::string& path) {
  std::vector<LoggedRead> reads;
  std::ifstream in(path);
  LoggedRead read;
  // Stops at the first pair that does not parse; a log that cannot be opened gives an empty list.
  while (in >> read.offset >> read.size)
    reads.push_back(read);
  return reads;
}
