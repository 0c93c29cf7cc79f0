// An image served by the faulty_disk tool (tests/support/faulty_disk_fuse.cpp) for the
// life of the object: reads through the kernel that fail with EIO at chosen bytes, take
// long at others, and are logged in their order when asked. The mount is always undone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ByteSpanInclusive {
  uint64_t first;
  uint64_t last;
};

struct SlowSpan {
  uint64_t first;
  uint64_t last;
  unsigned milliseconds;
};

// A read the disk served, as its log has it.
struct LoggedRead {
  uint64_t offset;
  uint64_t size;
};

class FaultyMount {
 public:
  FaultyMount(const std::string& binary, const std::string& image, const std::string& folder,
              const std::vector<ByteSpanInclusive>& failing, const std::vector<SlowSpan>& slow = {},
              const std::string& log = "");
  ~FaultyMount();
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  std::string disk() const { return folder_ + "/disk.img"; }

 private:
  std::string folder_;
  std::string error_;
  bool mounted_ = false;
};

// The reads of a log, in their order.
std::vector<LoggedRead> readLog(const std::string& path);
