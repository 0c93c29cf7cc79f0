#include "recover/video_headers.h"

#include <cstring>

uint8_t videoFormatCode(const uint8_t* f) {
  // Size (3 bytes), aspect and frame rate (1), and the bit rate's 18 bits.
  uint32_t hash = 2166136261u;
  const uint8_t bytes[7] = {f[0], f[1], f[2], f[3], f[4], f[5], static_cast<uint8_t>(f[6] & 0xC0)};
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  uint8_t code = static_cast<uint8_t>((hash ^ hash >> 7 ^ hash >> 14 ^ hash >> 21) & 0x7F);
  return code == 0 ? 1 : code;
}

bool startsWithSequenceHeader(const uint8_t* b, uint32_t size) {
  return size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == VideoSequenceHeader;
}

namespace {

uint8_t placeOf(uint8_t code) {
  bool slice = code >= 0x01 && code <= 0xAF;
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
      zeros_ = 0;
      ++at;
      continue;
    }
    if (b[at] == 0) {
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
    // Payload: on to the next 1 byte that two zeros could lead.
    const void* next = memchr(b + at + 1, 1, size - at - 1);
    uint32_t one = next ? static_cast<uint32_t>(static_cast<const uint8_t*>(next) - b) : size;
    if (fieldsWanted_ > 0) {
      ++at;  // the fields are taken a byte at a time
      continue;
    }
    at = one >= at + 3 ? one - 2 : at + 1;
  }
}
