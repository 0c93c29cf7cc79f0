/*
 * Derives a frame's length and duration from its header bytes by table lookup. The size function
 * does the validation and the tick function relies on it, while the stream comparison validates
 * neither header.
 */
#include "recover/mpeg_audio_frames.h"

namespace {

// Bit rates in kbit/s by index: MPEG-1 layers I, II and III; MPEG-2 layer I, and II
// and III.
constexpr uint16_t Rates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr uint32_t SampleRates[3] = {44100, 48000, 32000};

}  // namespace

uint32_t mpegAudioFrameSize(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  uint32_t version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  uint32_t layer = 4 - ((h[1] >> 1) & 3);
  uint32_t rateIndex = h[2] >> 4;
  uint32_t sampleIndex = (h[2] >> 2) & 3;
  // Reserved values must go before the lookups: rate index 15 and sample index 3 would read past
  // their tables.
  if (version == 1 || layer == 4 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) return 0;
  bool mpeg1 = version == 3;
  uint32_t table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
  uint32_t bitRate = Rates[table][rateIndex] * 1000u;
  uint32_t sampleRate = SampleRates[sampleIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  uint32_t padding = (h[2] >> 1) & 1;
  if (layer == 1) return (12 * bitRate / sampleRate + padding) * 4;
  uint32_t samples = layer == 3 && !mpeg1 ? 72 : 144;
  // MPEG-1 layer II at 128 kbit/s and 44100 Hz gives 417 bytes, or 418 padded.
  return samples * bitRate / sampleRate + padding;
}

uint32_t mpegAudioFrameTicks(const uint8_t* h) {
  if (mpegAudioFrameSize(h) == 0) return 0;
  uint32_t version = (h[1] >> 3) & 3;
  uint32_t layer = 4 - ((h[1] >> 1) & 3);
  uint32_t sampleRate = SampleRates[(h[2] >> 2) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  uint32_t samples = layer == 1 ? 384 : layer == 3 && version != 3 ? 576 : 1152;
  uint64_t ticks = uint64_t{samples} * 90000;
  // 1152 samples take 2160 ticks at 48000 Hz; at 44100 Hz a remainder is left, hence 0.
  return ticks % sampleRate == 0 ? static_cast<uint32_t>(ticks / sampleRate) : 0;
}

bool sameMpegAudioStream(const uint8_t* a, const uint8_t* b) {
  // The masks drop the protection, padding and private bits and the mode extension, which may
  // change between frames.
  return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0xFC) == (b[2] & 0xFC) &&
         (a[3] & 0xC0) == (b[3] & 0xC0);
}
