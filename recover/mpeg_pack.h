// The pack header of an MPEG-2 program stream, as the recordings hold them: 2048-byte
// packs, each starting 00 00 01 BA, whose header carries the system clock reference
// (SCR: a 33-bit base at 90 kHz and a 9-bit extension, 27 MHz in all) and the mux rate.
// A cluster of a recording starts with a pack, so a pack header at a free cluster's
// start marks it as a piece of a recording. The clock counts modulo 2^33 of its base:
// every difference of two clocks is taken round that circle.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t PackSize = 2048;
inline constexpr uint32_t PackHeaderSize = 14;  // without its stuffing bytes
// The system clock's ticks per second.
inline constexpr uint64_t ClockRate = 27000000;
// The clock's circle: 2^33 periods of the 90 kHz base, 300 ticks each.
inline constexpr uint64_t ClockWrap = (uint64_t{1} << 33) * 300;

struct PackHeader {
  uint64_t scr = 0;      // in 27 MHz ticks, below ClockWrap
  uint32_t muxRate = 0;  // in units of 50 bytes per second
};

// Reads a pack header at bytes (size bytes there): the start code, the '01' of MPEG-2,
// every marker bit set, an SCR extension below 300, a mux rate other than 0, and a
// stuffing of at most 7 bytes, each 0xFF. False when any of them is wrong.
bool readPackHeader(const uint8_t* bytes, size_t size, PackHeader* header);

// A whole pack of a program stream (PackSize bytes): its header, then packets each with
// a start code and a stream id of a system header or an elementary stream, whose
// lengths fill the pack exactly (an end code may close it). endsStream (may be null)
// tells whether the pack holds the program's end code.
bool readPack(const uint8_t* pack, PackHeader* header, bool* endsStream);

// A PES packet's payload in a pack: its stream id, for private stream 1 its substream
// (the payload's first byte, whose header of four bytes AC-3 carries is left out), for
// AC-3 where the first frame that starts in the packet starts (-1: none starts), and the
// time stamp (PTS, 90 kHz) of the first frame or picture that starts in it.
struct PesPayload {
  uint8_t stream = 0;
  uint8_t substream = 0;
  bool stamped = false;
  uint64_t pts = 0;
  int32_t firstFrame = -1;
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
};
inline constexpr uint8_t PrivateStream1 = 0xBD;
inline constexpr uint32_t MaxPesPerPack = 32;

// The payloads of the audio and video packets of a whole pack (one readPack takes), in
// their order; the count.
uint32_t packPayloads(const uint8_t* pack, PesPayload* out);

// Whether a payload is of an audio stream the recovery follows: AC-3 (private stream 1,
// substreams 80 to 87) or MPEG audio (C0 to DF); and of video (E0 to EF).
bool isAc3Payload(const PesPayload& payload);
bool isMpegAudioPayload(const PesPayload& payload);
bool isVideoPayload(const PesPayload& payload);

// The time one pack takes at the mux rate, in clock ticks.
uint64_t packTicks(uint32_t muxRate);

// The ticks from clock a forward to clock b, round the clock's circle.
inline uint64_t clockDelta(uint64_t a, uint64_t b) {
  return b >= a ? b - a : ClockWrap - a + b;
}
inline uint64_t clockAdd(uint64_t clock, uint64_t ticks) {
  return (clock + ticks) % ClockWrap;
}

// The shortest step from one pack's clock to the next's: the pack's time at the mux
// rate, less what a clock kept at 90 kHz rounds off on both sides.
uint64_t minPackStep(uint32_t muxRate);
// The longest step from one pack to the next within a stream: a multiplexer holds back
// no more than this (ffmpeg's start is about 0.46 s).
inline constexpr uint64_t MaxPackStep = ClockRate * 7 / 10;
