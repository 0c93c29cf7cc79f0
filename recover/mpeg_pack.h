// The pack header of an MPEG-2 program stream, as the recordings hold them: 2048-byte
// packs, each starting 00 00 01 BA, whose header carries the system clock reference
// (SCR: a 33-bit base at 90 kHz and a 9-bit extension, 27 MHz in all) and the mux rate.
// A cluster of a recording starts with a pack, so a pack header at a free cluster's
// start marks it as a piece of a recording, and the clocks of its first and last packs
// say which cluster follows which.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t PackSize = 2048;
inline constexpr uint32_t PackHeaderSize = 14;  // without its stuffing bytes
// The system clock's ticks per second.
inline constexpr uint64_t ClockRate = 27000000;

struct PackHeader {
  uint64_t scr = 0;      // in 27 MHz ticks
  uint32_t muxRate = 0;  // in units of 50 bytes per second
};

// Reads a pack header at bytes (size bytes there): the start code, the '01' of MPEG-2,
// every marker bit set, an SCR extension below 300, a mux rate other than 0, and a
// stuffing of at most 7 bytes, each 0xFF. False when any of them is wrong.
bool readPackHeader(const uint8_t* bytes, size_t size, PackHeader* header);

// The time one pack takes at the mux rate, in clock ticks.
uint64_t packTicks(uint32_t muxRate);
