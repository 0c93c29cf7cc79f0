#include "recover/mpeg_pack.h"

#include <algorithm>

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
  // An extension of 300 would give the same clock as the next base with extension 0.
  if (extension >= 300 || muxRate == 0) return false;
  uint32_t stuffing = b[13] & 7u;
  // The stuffing lies behind the 14 bytes checked at the start, so the size is checked again
  // before it is read.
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
  // A mux rate of 20000 is 1000000 bytes per second, so a pack takes 55296 ticks.
  return muxRate == 0 ? 0 : uint64_t{PackSize} * ClockRate / (uint64_t{muxRate} * 50);
}

uint64_t minPackStep(uint32_t muxRate) {
  uint64_t ticks = packTicks(muxRate);
  return ticks > 600 ? ticks - 600 : 1;
}

uint32_t packPayloads(const uint8_t* pack, PesPayload* out) {
  uint32_t count = 0;
  uint32_t at = PackHeaderSize + (pack[13] & 7u);
  while (at + 6 <= PackSize && count < MaxPesPerPack) {
    uint8_t id = pack[at + 3];
    if (id == 0xB9) break;
    uint32_t end =
        std::min<uint32_t>(PackSize, at + 6 + (uint32_t{pack[at + 4]} << 8 | pack[at + 5]));
    bool carries = id == PrivateStream1 || (id >= 0xC0 && id <= 0xEF);
    // An MPEG-2 PES header: '10' and the length of its fields.
    if (carries && at + 9 <= end && (pack[at + 6] & 0xC0) == 0x80 && at + 9 + pack[at + 8] <= end) {
      PesPayload& payload = out[count];
      payload = PesPayload{};
      payload.stream = id;
      const uint8_t* t = pack + at + 9;
      // A PTS: its flags, '001x' and the markers between its parts.
      if ((pack[at + 7] & 0x80) != 0 && pack[at + 8] >= 5 && (t[0] & 0x01) && (t[2] & 0x01) &&
          (t[4] & 0x01)) {
        payload.stamped = true;
        payload.pts = uint64_t{(t[0] >> 1) & 7u} << 30 | uint64_t{t[1]} << 22 |
                      uint64_t{t[2]} >> 1 << 15 | uint64_t{t[3]} << 7 | t[4] >> 1;
      }
      uint32_t from = at + 9 + pack[at + 8];
      if (id == PrivateStream1 && from < end) {
        payload.substream = pack[from];
        if (payload.substream >= 0x80 && payload.substream <= 0x87 && from + 4 <= end) {
          // The frames that start in the packet, and where the first does (from 1).
          uint32_t frames = pack[from + 1];
          uint32_t pointer = uint32_t{pack[from + 2]} << 8 | pack[from + 3];
          from += 4;
          if (frames > 0 && pointer > 0 && from + pointer - 1 < end)
            payload.firstFrame = static_cast<int32_t>(pointer - 1);
        }
      }
      payload.bytes = pack + from;
      payload.size = end > from ? end - from : 0;
      ++count;
    }
    at = end;
  }
  return count;
}

bool isAc3Payload(const PesPayload& p) {
  return p.stream == PrivateStream1 && p.substream >= 0x80 && p.substream <= 0x87;
}

bool isMpegAudioPayload(const PesPayload& p) {
  return p.stream >= 0xC0 && p.stream <= 0xDF;
}

bool isVideoPayload(const PesPayload& p) {
  return p.stream >= 0xE0 && p.stream <= 0xEF;
}
