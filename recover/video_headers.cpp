/*
 * Scans MPEG video bytes for start codes and keeps just enough of them to compare recordings and
 * cuts. feed hands each code to found, which records its place, notes an end code and asks for the
 * format bytes of a sequence header. The scan state outlives a call, so a code or header split
 * between two payloads is still recognised when they are fed in stream order.
 */
#include "recover/video_headers.h"

#include <cstring>

uint8_t videoFormatCode(const uint8_t* f) {
  // Size (3 bytes), aspect and frame rate (1), and the bit rate's 18 bits.
  uint32_t hash = 2166136261u;
  // The bit rate ends in the top two bits of the seventh byte; the mask keeps its other bits out
  // of the hash.
  const uint8_t bytes[7] = {f[0], f[1], f[2], f[3], f[4], f[5], static_cast<uint8_t>(f[6] & 0xC0)};
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  uint8_t code = static_cast<uint8_t>((hash ^ hash >> 7 ^ hash >> 14 ^ hash >> 21) & 0x7F);
  // 0 stands for no format met, so a hash that folds to 0 becomes 1.
  return code == 0 ? 1 : code;
}

bool startsWithSequenceHeader(const uint8_t* b, uint32_t size) {
  return size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == VideoSequenceHeader;
}

namespace {

uint8_t placeOf(uint8_t code) {
  bool slice = code >= 0x01 && code <= 0xAF;
  // Rows wrap after 30: code 30 gives 30, code 31 gives 1.
  return slice ? static_cast<uint8_t>((code - 1) % VideoRowsCounted + 1) : VideoPictureCode;
}

}  // namespace

bool videoPlacesFollow(uint8_t before, uint8_t after) {
  if (before == VideoPlaceUnknown || after == VideoPlaceUnknown) return true;
  if (before == VideoPictureCode) return after == VideoPictureCode || after == 1;
  if (after == VideoPictureCode) return true;
  return after == before || after == before % VideoRowsCounted + 1;
}

void VideoCodes::found(uint8_t code) {
  last_ = placeOf(code);
  if (first_ == VideoPlaceUnknown) first_ = last_;
  ended_ = code == VideoSequenceEnd;
  if (code == VideoSequenceHeader && format_ == 0) fieldsWanted_ = VideoFormatBytes;
}

namespace {

// Where the first zero byte lies from at (size for none), eight bytes a step.
uint32_t nextZero(const uint8_t* b, uint32_t at, uint32_t size) {
  constexpr uint64_t Ones = 0x0101010101010101ull;
  constexpr uint64_t Highs = 0x8080808080808080ull;
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    memcpy(&word, b + at, 8);
    // Nonzero exactly when the word holds a zero byte; the byte loop below then finds the first,
    // whatever the byte order.
    if (((word - Ones) & ~word & Highs) != 0) break;
  }
  while (at < size && b[at] != 0)
    ++at;
  return at;
}

}  // namespace

void VideoCodes::feed(const uint8_t* b, uint32_t size) {
  uint32_t at = 0;
  while (at < size) {
    if (fieldsWanted_ > 0) {
      fields_[VideoFormatBytes - fieldsWanted_] = b[at];
      if (--fieldsWanted_ == 0) format_ = videoFormatCode(fields_);
    }
    if (afterPrefix_) {
      afterPrefix_ = false;
      found(b[at]);
      // A code of 00 is not counted as a zero of the next prefix.
      zeros_ = 0;
      ++at;
      continue;
    }
    if (b[at] == 0) {
      // Held at 2, so a longer run of zeros before the 01 still makes a prefix.
      zeros_ = zeros_ < 2 ? zeros_ + 1 : 2;
      ++at;
      continue;
    }
    if (b[at] == 1 && zeros_ == 2) {
      afterPrefix_ = true;
      zeros_ = 0;
      ++at;
      continue;
    }
    zeros_ = 0;
    // Payload: every start code begins with a zero byte.
    at = fieldsWanted_ > 0 ? at + 1 : nextZero(b, at + 1, size);
  }
}
