// Sums and products of sizes read from the recorder disk, which are outside input:
// they stop at the largest value instead of running over.
#pragma once

#include <cstdint>

inline uint64_t addSaturated(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

inline uint64_t multiplySaturated(uint64_t a, uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

inline uint32_t addSaturated32(uint32_t a, uint64_t b) {
  return b > UINT32_MAX - a ? UINT32_MAX : static_cast<uint32_t>(a + b);
}
