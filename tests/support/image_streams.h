// Program streams as a DVD recorder writes them, for the tests of recovery: packs of
// 2048 bytes, a system header in the first, MPEG-2 video (a sequence header with the
// format's size and bit rate at every GOP, GOP headers with time codes from 0, picture
// headers with temporal references, slices row by row, the pictures' sizes of the seed
// about the format's bit rate) and audio (AC-3 frames with both CRCs right, or MPEG-1
// layer II frames of one length), the payload of both drawn from the seed, so that two
// recordings differ in every frame. The streams do not decode as pictures or sound;
// their structure is right. One encoder muxes every recording of a format alike: at the
// same pack the audio is cut at the same offset in every recording of that format, as a
// recorder's are. Each pack's clock goes on by one pack's time at the format's rate; the
// mux rate is the DVD's for every format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

enum class AudioCodec : uint8_t { Ac3, MpegAudio };

struct StreamFormat {
  uint16_t width = 720;
  uint16_t height = 576;
  uint32_t videoRate = 8000000;  // bits per second, and the sequence header's bit rate
  AudioCodec audio = AudioCodec::Ac3;
  uint32_t audioRate = 448000;  // bits per second: of AC-3 at 48 kHz, or layer II at 48 kHz
};

// The formats of a recorder's qualities, 0 (the best) to RecorderFormatCount - 1.
inline constexpr int RecorderFormatCount = 4;
const StreamFormat& recorderFormat(int quality);

// A recording of size bytes (its last pack cut to fit) whose first pack has the clock
// firstClock. A stream of whole packs ends as a recorder ends it: the last audio frame
// whole, the video closed by a sequence end code, and, with endCode, the program's end
// code after it.
std::vector<uint8_t> recorderStream(uint64_t size, uint64_t firstClock, uint64_t seed,
                                    const StreamFormat& format = StreamFormat{},
                                    bool endCode = false);
// The same into out, whose room is used again.
void recorderStream(std::vector<uint8_t>* out, uint64_t size, uint64_t firstClock, uint64_t seed,
                    const StreamFormat& format = StreamFormat{}, bool endCode = false);

// The clock ticks (27 MHz) from one pack of the format to the next.
uint64_t formatPackTicks(const StreamFormat& format);

// AC-3's CRC-16 (x^16 + x^15 + x^2 + 1, from 0) over size bytes, for the tests' own checks.
uint16_t ac3Crc(const uint8_t* bytes, size_t size, uint16_t crc = 0);

}  // namespace image
