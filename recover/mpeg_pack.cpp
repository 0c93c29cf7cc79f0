#include "recover/mpeg_pack.h"

bool readPackHeader(const uint8_t* b, size_t size, PackHeader* header) {
  if (size < PackHeaderSize) return false;
  if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA) return false;
  // '01', then the marker bits between the parts of the clock, after the extension and
  // after the mux rate (two).
  if ((b[4] & 0xC4) != 0x44 || (b[6] & 0x04) == 0 || (b[8] & 0x04) == 0 || (b[9] & 0x01) == 0 ||
      (b[12] & 0x03) != 0x03) {
    return false;
  }
  uint64_t base = uint64_t{(b[4] >> 3) & 7u} << 30 | uint64_t{b[4] & 3u} << 28 |
                  uint64_t{b[5]} << 20 | uint64_t{(b[6] >> 3) & 0x1Fu} << 15 |
                  uint64_t{b[6] & 3u} << 13 | uint64_t{b[7]} << 5 | uint64_t{b[8]} >> 3;
  uint32_t extension = (b[8] & 3u) << 7 | b[9] >> 1;
  uint32_t muxRate = uint32_t{b[10]} << 14 | uint32_t{b[11]} << 6 | b[12] >> 2;
  if (extension >= 300 || muxRate == 0) return false;
  uint32_t stuffing = b[13] & 7u;
  if (size < PackHeaderSize + stuffing) return false;
  for (uint32_t i = 0; i < stuffing; ++i) {
    if (b[PackHeaderSize + i] != 0xFF) return false;
  }
  header->scr = base * 300 + extension;
  header->muxRate = muxRate;
  return true;
}

bool readPack(const uint8_t* pack, PackHeader* header, bool* endsStream) {
  if (endsStream) *endsStream = false;
  if (!readPackHeader(pack, PackSize, header)) return false;
  uint32_t at = PackHeaderSize + (pack[13] & 7u);
  while (at < PackSize) {
    if (PackSize - at < 4 || pack[at] != 0 || pack[at + 1] != 0 || pack[at + 2] != 1) return false;
    uint8_t id = pack[at + 3];
    if (id == 0xB9) {
      // The program's end: what follows in the pack is no part of it.
      if (endsStream) *endsStream = true;
      return true;
    }
    // The system header (BB) and the streams (BC to FF) carry a length.
    if (id < 0xBB || PackSize - at < 6) return false;
    at += 6 + (uint32_t{pack[at + 4]} << 8 | pack[at + 5]);
  }
  return at == PackSize;
}

uint64_t packTicks(uint32_t muxRate) {
  return muxRate == 0 ? 0 : uint64_t{PackSize} * ClockRate / (uint64_t{muxRate} * 50);
}

uint64_t minPackStep(uint32_t muxRate) {
  uint64_t ticks = packTicks(muxRate);
  return ticks > 600 ? ticks - 600 : 1;
}
