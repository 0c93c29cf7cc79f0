// One 64-bit figure for a run of bytes (FNV-1a): what tells a table, a directory or a
// saved file from another version of itself. Not for secrets: only for telling apart
// what changed by accident or by use.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t HashStart = 14695981039346656037ull;

// The hash of size bytes, going on from hash (HashStart for a new one).
inline uint64_t hashBytes(const void* data, size_t size, uint64_t hash = HashStart) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}
