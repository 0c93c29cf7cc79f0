#include "recover/ac3_frames.h"

namespace {

constexpr uint16_t Polynomial = 0x8005;

// Frame sizes in 16-bit words by frame size code / 2, at 48 kHz and 32 kHz; at 44.1 kHz
// the code's last bit adds a word.
constexpr uint16_t Words48[19] = {64,  80,  96,  112, 128, 160, 192,  224,  256, 320,
                                  384, 448, 512, 640, 768, 896, 1024, 1152, 1280};
constexpr uint16_t Words44[19] = {69,  87,  104, 121, 139, 174, 208,  243,  278, 348,
                                  417, 487, 557, 696, 835, 975, 1114, 1253, 1393};
constexpr uint16_t Words32[19] = {96,  120, 144, 168, 192,  240,  288,  336,  384, 480,
                                  576, 672, 768, 960, 1152, 1344, 1536, 1728, 1920};

struct Tables {
  uint16_t byte[256];
  uint16_t later[3][256];               // a byte carried over one, two and three more zeros
  uint16_t power[Ac3MaxFrameSize + 1];  // x^(8 n) modulo the polynomial
  Tables() {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i << 8);
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ Polynomial : crc << 1);
      byte[i] = crc;
    }
    for (int k = 0; k < 3; ++k) {
      const uint16_t* before = k == 0 ? byte : later[k - 1];
      for (int i = 0; i < 256; ++i)
        later[k][i] = static_cast<uint16_t>(before[i] << 8 ^ byte[before[i] >> 8]);
    }
    // x^0 is 1; each power is the one before carried over a byte of zeros.
    power[0] = 1;
    for (uint32_t n = 1; n <= Ac3MaxFrameSize; ++n)
      power[n] = static_cast<uint16_t>(power[n - 1] << 8 ^ byte[power[n - 1] >> 8]);
  }
};

const Tables& tables() {
  static const Tables made;
  return made;
}

// a times b modulo the polynomial.
uint16_t times(uint16_t a, uint16_t b) {
  uint16_t product = 0;
  for (int bit = 15; bit >= 0; --bit) {
    product = static_cast<uint16_t>(product & 0x8000 ? (product << 1) ^ Polynomial : product << 1);
    if ((b >> bit) & 1) product ^= a;
  }
  return product;
}

}  // namespace

uint32_t ac3FrameSize(const uint8_t* h) {
  if (h[0] != 0x0B || h[1] != 0x77) return 0;
  uint32_t rate = h[4] >> 6;
  uint32_t code = h[4] & 0x3F;
  if (rate == 3 || code >= 38) return 0;
  const uint16_t* words = rate == 0 ? Words48 : rate == 1 ? Words44 : Words32;
  uint32_t size = words[code / 2];
  if (rate == 1) size += code & 1;
  return 2 * size;
}

uint32_t ac3FrameTicks(const uint8_t* h) {
  // 1536 samples at 48 kHz or 32 kHz; at 44.1 kHz no whole number of ticks.
  uint32_t rate = h[4] >> 6;
  return rate == 0 ? 2880 : rate == 2 ? 4320 : 0;
}

uint32_t ac3FiveEighths(uint32_t size) {
  return ((size >> 2) + (size >> 4)) << 1;
}

bool ac3FrameChecks(const uint8_t* frame, uint32_t size) {
  uint32_t fiveEighths = ac3FiveEighths(size);
  if (size < Ac3HeaderSize || fiveEighths <= 2) return false;
  return ac3Crc(frame + 2, fiveEighths - 2) == 0 && ac3Crc(frame + 2, size - 2) == 0;
}

uint16_t ac3Crc(const uint8_t* bytes, size_t size, uint16_t crc) {
  const Tables& t = tables();
  size_t i = 0;
  // Four bytes a step: the register's high byte and the first byte go on through three
  // more bytes, its low byte and the second through two, the third through one.
  for (; i + 4 <= size; i += 4) {
    uint8_t high = static_cast<uint8_t>((crc >> 8) ^ bytes[i]);
    uint8_t low = static_cast<uint8_t>(crc ^ bytes[i + 1]);
    crc = static_cast<uint16_t>(t.later[2][high] ^ t.later[1][low] ^ t.later[0][bytes[i + 2]] ^
                                t.byte[bytes[i + 3]]);
  }
  for (; i < size; ++i)
    crc = static_cast<uint16_t>(crc << 8 ^ t.byte[(crc >> 8) ^ bytes[i]]);
  return crc;
}

uint16_t ac3CrcShifted(uint16_t crc, uint32_t bytes) {
  for (; bytes > Ac3MaxFrameSize; bytes -= Ac3MaxFrameSize)
    crc = times(crc, tables().power[Ac3MaxFrameSize]);
  return times(crc, tables().power[bytes]);
}
