// MPEG audio frames (MPEG-1 and MPEG-2 layers I to III) as program streams carry them in
// streams C0 to DF: a 32-bit header with the sync of eleven bits set, the version, the
// layer, the bit rate and sample rate, and padding. A stream of one bit rate and sample
// rate has frames of one length (a padding byte at times for 44.1 kHz), so the frame
// that a cut splits ends, and the next sync word stands, where that length says.
#pragma once

#include <cstdint>

inline constexpr uint32_t MpegAudioHeaderSize = 4;

// The bytes of the frame whose header is at header, or 0 when it is no frame header
// (free format included: its length is not in the header).
uint32_t mpegAudioFrameSize(const uint8_t* header);

// The 90 kHz ticks of the frame whose header is given, or 0 where its samples take no
// whole number of them.
uint32_t mpegAudioFrameTicks(const uint8_t* header);

// Whether two headers are of one stream: version, layer, bit rate, sample rate and
// channel mode alike.
bool sameMpegAudioStream(const uint8_t* a, const uint8_t* b);
