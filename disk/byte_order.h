// Numbers as the recorder disk stores them: little-endian in boot sectors, tables and
// directories; big-endian in MME.DB.
#pragma once

#include <cstdint>

// Built from single bytes, so p needs no alignment and the host's byte order does not matter; the
// full width must be readable.
inline uint16_t readLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t readLe32(const uint8_t* p) {
  // Widened before shifting: a byte of 0x80 or more, promoted to int, would reach the sign bit at
  // 24.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t readLe64(const uint8_t* p) {
  return static_cast<uint64_t>(readLe32(p)) | static_cast<uint64_t>(readLe32(p + 4)) << 32;
}

inline uint16_t readBe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t readBe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

inline uint64_t readBe64(const uint8_t* p) {
  // The high half is widened first, as shifting 32 bits by 32 is undefined.
  return static_cast<uint64_t>(readBe32(p)) << 32 | readBe32(p + 4);
}
