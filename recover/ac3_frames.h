// AC-3 sync frames as DVD recordings carry them in private stream 1: the sync word
// 0B 77, CRC 1, the sample rate and frame size code, the rest, and CRC 2 in the last two
// bytes. Both CRCs are the CRC-16 of x^16 + x^15 + x^2 + 1 from 0, kept so that the CRC
// of the frame from its third byte to the 5/8 point is 0, and so is that of the whole
// frame from its third byte. A frame cut in two is checked by carrying the CRC of its
// first part on over the second: the CRC is linear, so the first part's register times
// x^(8 n), n the bytes of the second part, plus the CRC of the second part alone is the
// whole frame's.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t Ac3HeaderSize = 5;  // up to the frame size code
inline constexpr uint32_t Ac3MaxFrameSize = 3840;

// The bytes of the frame whose first Ac3HeaderSize bytes are at header, or 0 when they
// are no AC-3 frame's start.
uint32_t ac3FrameSize(const uint8_t* header);

// The 90 kHz ticks of the frame whose header is given, or 0 at a sample rate whose
// frames take no whole number of them.
uint32_t ac3FrameTicks(const uint8_t* header);

// Where CRC 1's part of a frame of size bytes ends: its 5/8 point.
uint32_t ac3FiveEighths(uint32_t size);

// Whether both CRCs of the frame (size bytes, from its sync word) check.
bool ac3FrameChecks(const uint8_t* frame, uint32_t size);

// The CRC register after the bytes, from crc.
uint16_t ac3Crc(const uint8_t* bytes, size_t size, uint16_t crc = 0);

// The register crc carried on over bytes more bytes of zeros: crc times x^(8 bytes).
uint16_t ac3CrcShifted(uint16_t crc, uint32_t bytes);
