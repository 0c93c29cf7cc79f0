#include "tests/support/image_streams.h"

#include <algorithm>
#include <cstring>

#include "tests/support/image_recovery.h"

namespace image {

namespace {

constexpr uint32_t Pack = 2048;
constexpr uint32_t PackHeader = 14;
constexpr uint64_t Ticks = 27000000;
constexpr uint32_t FramesPerSecond = 25;
constexpr uint32_t GopPictures = 12;
// Payload bytes an audio or video pack carries, about: the pack's time is theirs.
constexpr uint64_t PayloadPerPack = 2016;

// A small fast generator of the payload; its bytes are never 0, so that no payload
// holds a start code.
class Bytes {
 public:
  explicit Bytes(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
    if (state_ == 0) state_ = 1;
  }
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  void fill(uint8_t* out, size_t count) {
    while (count >= 8) {
      uint64_t word = next() | 0x0101010101010101ull;
      memcpy(out, &word, 8);
      out += 8;
      count -= 8;
    }
    uint64_t word = next() | 0x0101010101010101ull;
    memcpy(out, &word, count);
  }

 private:
  uint64_t state_;
};

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) out_.push_back(0);
      if ((value >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  // Ends the byte in progress with zeros.
  void align() { used_ = 0; }

 private:
  std::vector<uint8_t>& out_;
  int used_ = 0;
};

void startCode(std::vector<uint8_t>& out, uint8_t code) {
  out.insert(out.end(), {0x00, 0x00, 0x01, code});
}

// The video's elementary stream, a slice at a time: every GOP starts with a sequence
// header, its extension and a GOP header; a picture is its header, its coding extension
// and a slice for each row of macroblocks. The headers and start codes wait in a small
// buffer; the slices' payload is drawn straight into the stream.
class Video {
 public:
  Video(const StreamFormat& format, uint64_t seed)
      : format_(format), bytes_(seed ^ 0x5A5A5A5A), rows_(format.height / 16) {}

  void take(uint8_t* out, size_t count) {
    while (count > 0) {
      if (at_ == codes_.size() && payload_ == 0) nextSlice();
      size_t n = 0;
      if (at_ < codes_.size()) {
        n = std::min(count, codes_.size() - at_);
        memcpy(out, codes_.data() + at_, n);
        at_ += n;
      } else {
        n = std::min(count, payload_);
        bytes_.fill(out, n);
        payload_ -= n;
      }
      out += n;
      count -= n;
    }
  }

  // The last count bytes of the stream: what comes next, cut where it must, and the
  // sequence end code.
  void finish(uint8_t* out, size_t count) {
    if (count < 4) return;
    take(out, count - 4);
    // A start code begun in the last bytes taken is cut: its zeros become payload.
    for (size_t i = count > 7 ? count - 7 : 0; i < count - 4; ++i) {
      if (out[i] == 0) out[i] = 0x55;
    }
    const uint8_t end[] = {0x00, 0x00, 0x01, 0xB7};
    memcpy(out + count - 4, end, 4);
  }

 private:
  void nextSlice() {
    codes_.clear();
    at_ = 0;
    if (row_ == 0) pictureHeaders();
    row_ += 1;
    startCode(codes_, static_cast<uint8_t>(row_));
    payload_ = sliceBytes_;
    if (row_ == rows_) {
      row_ = 0;
      ++picture_;
    }
  }

  void pictureHeaders() {
    uint32_t inGop = picture_ % GopPictures;
    if (inGop == 0) sequenceAndGop();
    startCode(codes_, 0x00);
    BitWriter picture(codes_);
    picture.put(inGop, 10);
    bool intra = inGop == 0;
    picture.put(intra ? 1 : 2, 3);
    picture.put(0xFFFF, 16);
    if (!intra) picture.put(0x7, 4);  // full_pel_forward_vector 0, forward_f_code 7
    picture.put(0, 1);                // extra_bit_picture
    picture.align();
    startCode(codes_, 0xB5);
    BitWriter coding(codes_);
    coding.put(8, 4);
    coding.put(intra ? 0xFFFF : 0x22FF, 16);
    coding.put(0, 2);  // intra DC precision
    coding.put(3, 2);  // a frame picture
    coding.put(1, 1);  // top field first
    coding.put(1, 1);  // frame prediction
    coding.put(0, 6);  // concealment, q scale, intra VLC, alternate scan, repeat, (chroma)
    coding.put(1, 1);  // chroma 4:2:0
    coding.put(0, 2);  // progressive frame, composite display
    coding.align();
    // The encoder spends more on a GOP's first picture and what the pictures need on the
    // rest: sizes of the seed's own, so that two recordings' pictures fall apart.
    size_t meanBytes = format_.videoRate / 8 / FramesPerSecond;
    size_t pictureBytes = intra ? meanBytes * 3 / 2 : meanBytes * (70 + bytes_.next() % 50) / 100;
    sliceBytes_ = std::max<size_t>(16, pictureBytes / rows_ - 4);
  }

  void sequenceAndGop() {
    startCode(codes_, 0xB3);
    BitWriter sequence(codes_);
    sequence.put(format_.width, 12);
    sequence.put(format_.height, 12);
    sequence.put(format_.width >= 704 ? 3 : 2, 4);  // 16:9 or 4:3
    sequence.put(3, 4);                             // 25 pictures a second
    sequence.put(format_.videoRate / 400, 18);
    sequence.put(1, 1);
    sequence.put(112, 10);  // VBV buffer of 112 x 16 kbit
    sequence.put(0, 3);     // not constrained, no matrices
    startCode(codes_, 0xB5);
    BitWriter extension(codes_);
    extension.put(1, 4);
    extension.put(0x48, 8);  // main profile at main level
    extension.put(0, 1);     // interlaced
    extension.put(1, 2);     // 4:2:0
    extension.put(0, 4);     // size extensions
    extension.put(0, 12);    // bit rate extension
    extension.put(1, 1);
    extension.put(0, 8);  // VBV extension
    extension.put(0, 1);  // not low delay
    extension.put(0, 7);  // frame rate extensions
    startCode(codes_, 0xB8);
    BitWriter gop(codes_);
    uint32_t seconds = picture_ / FramesPerSecond;
    gop.put(0, 1);  // no dropped frames
    gop.put(seconds / 3600 % 24, 5);
    gop.put(seconds / 60 % 60, 6);
    gop.put(1, 1);
    gop.put(seconds % 60, 6);
    gop.put(picture_ % FramesPerSecond, 6);
    gop.put(picture_ == 0 ? 1 : 0, 1);  // the first GOP is closed
    gop.put(0, 6);
  }

  StreamFormat format_;
  Bytes bytes_;
  uint32_t rows_;
  std::vector<uint8_t> codes_;  // headers and a start code to give before the payload
  size_t at_ = 0;
  size_t payload_ = 0;     // of the slice being given
  size_t sliceBytes_ = 0;  // of the picture's slices
  uint32_t row_ = 0;       // the last slice's row; 0 before a picture's headers
  uint32_t picture_ = 0;
};

// AC-3's frame sizes in 16-bit words at 48 kHz, by frame size code / 2.
constexpr uint16_t Ac3Words48[19] = {64,  80,  96,  112, 128, 160, 192,  224,  256, 320,
                                     384, 448, 512, 640, 768, 896, 1024, 1152, 1280};
constexpr uint32_t Ac3Kbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr uint32_t Layer2Kbps[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                     128, 160, 192, 224, 256, 320, 384};

// AC-3's CRC table: a byte carried over a byte of zeros, and over two.
struct CrcTables {
  uint16_t one[256];
  uint16_t two[256];
  CrcTables() {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i << 8);
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
      one[i] = crc;
    }
    for (int i = 0; i < 256; ++i)
      two[i] = static_cast<uint16_t>(one[i] << 8 ^ one[one[i] >> 8]);
  }
};

const CrcTables& crcTables() {
  static const CrcTables made;
  return made;
}

// c times x^-1 modulo AC-3's polynomial: x^-1 = x^15 + x^14 + x there.
uint16_t timesInverseX(uint16_t c) {
  return static_cast<uint16_t>(c & 1 ? (c >> 1) ^ 0xC002 : c >> 1);
}

// a times b modulo AC-3's polynomial.
uint16_t times(uint16_t a, uint16_t b) {
  uint16_t product = 0;
  for (int bit = 15; bit >= 0; --bit) {
    product = static_cast<uint16_t>(product & 0x8000 ? (product << 1) ^ 0x8005 : product << 1);
    if ((b >> bit) & 1) product ^= a;
  }
  return product;
}

// The audio's elementary stream: frames of one length, their payload drawn from the
// seed, their CRCs made right.
class Audio {
 public:
  Audio(const StreamFormat& format, uint64_t seed) : format_(format), bytes_(seed ^ 0xA5A5A5A5) {
    if (format.audio == AudioCodec::Ac3) {
      int code = 0;
      while (code < 18 && Ac3Kbps[code] < format.audioRate / 1000)
        ++code;
      sizeCode_ = static_cast<uint8_t>(2 * code);
      frameSize_ = 2u * Ac3Words48[code];
      frameTicks_ = 1536 * 90000 / 48000;
      // CRC 1 stands before the bytes it covers, up to the 5/8 point: it is their CRC
      // times x^-(8 n + 16), n the bytes after it.
      fiveEighths_ = ((frameSize_ >> 2) + (frameSize_ >> 4)) << 1;
      crc1Factor_ = 1;
      for (uint32_t i = 0; i < 8 * (fiveEighths_ - 4) + 16; ++i)
        crc1Factor_ = timesInverseX(crc1Factor_);
    } else {
      int index = 1;
      while (index < 14 && Layer2Kbps[index] < format.audioRate / 1000)
        ++index;
      rateIndex_ = static_cast<uint8_t>(index);
      frameSize_ = 144 * Layer2Kbps[index] * 1000 / 48000;
      frameTicks_ = 1152 * 90000 / 48000;
    }
    frame_.resize(frameSize_);
  }

  uint32_t frameSize() const { return frameSize_; }
  uint64_t position() const { return position_; }
  // The 90 kHz time of the frame that starts at or after the position.
  uint64_t nextFrameTime(uint64_t start) const {
    return start + (position_ + frameSize_ - 1) / frameSize_ * frameTicks_;
  }

  void take(uint8_t* out, size_t count) {
    while (count > 0) {
      uint32_t inFrame = static_cast<uint32_t>(position_ % frameSize_);
      if (inFrame == 0) makeFrame();
      size_t n = std::min<size_t>(count, frameSize_ - inFrame);
      memcpy(out, frame_.data() + inFrame, n);
      position_ += n;
      out += n;
      count -= n;
    }
  }

 private:
  void makeFrame() {
    uint8_t* f = frame_.data();
    bytes_.fill(f, frameSize_);
    if (format_.audio == AudioCodec::MpegAudio) {
      f[0] = 0xFF;
      f[1] = 0xFD;                                            // MPEG-1 layer II, no CRC
      f[2] = static_cast<uint8_t>(rateIndex_ << 4 | 1 << 2);  // 48 kHz, no padding
      f[3] = 0x04;                                            // stereo, original
      return;
    }
    f[0] = 0x0B;
    f[1] = 0x77;
    f[4] = sizeCode_;  // 48 kHz
    f[5] = 8 << 3;     // bsid 8, main service
    uint32_t first = fiveEighths_;
    // CRC 1 makes the CRC of bytes 2 to the 5/8 point 0.
    uint16_t crc1 = times(ac3Crc(f + 4, first - 4), crc1Factor_);
    f[2] = static_cast<uint8_t>(crc1 >> 8);
    f[3] = static_cast<uint8_t>(crc1);
    // CRC 2 ends the frame: the CRC of the rest, so that the whole frame's is 0.
    uint16_t last = ac3Crc(f + first, frameSize_ - first - 2);
    f[frameSize_ - 2] = static_cast<uint8_t>(last >> 8);
    f[frameSize_ - 1] = static_cast<uint8_t>(last);
  }

  StreamFormat format_;
  Bytes bytes_;
  std::vector<uint8_t> frame_;
  uint32_t frameSize_ = 0;
  uint64_t frameTicks_ = 0;
  uint32_t fiveEighths_ = 0;
  uint16_t crc1Factor_ = 0;
  uint8_t sizeCode_ = 0;
  uint8_t rateIndex_ = 0;
  uint64_t position_ = 0;
};

void putTimeStamp(uint8_t* b, uint64_t pts) {
  pts &= (uint64_t{1} << 33) - 1;
  b[0] = static_cast<uint8_t>(0x21 | (pts >> 29 & 0x0E));
  b[1] = static_cast<uint8_t>(pts >> 22);
  b[2] = static_cast<uint8_t>((pts >> 14 & 0xFE) | 0x01);
  b[3] = static_cast<uint8_t>(pts >> 7);
  b[4] = static_cast<uint8_t>((pts << 1 & 0xFE) | 0x01);
}

// A PES packet's start: start code, stream id, length, the MPEG-2 flags, with a time
// stamp the PTS, and stuffing bytes. Returns the bytes written.
uint32_t pesHead(uint8_t* b, uint8_t id, uint32_t length, bool stamped, uint64_t pts,
                 uint32_t stuffing = 0) {
  b[0] = 0x00;
  b[1] = 0x00;
  b[2] = 0x01;
  b[3] = id;
  b[4] = static_cast<uint8_t>(length >> 8);
  b[5] = static_cast<uint8_t>(length);
  b[6] = 0x81;
  b[7] = stamped ? 0x80 : 0x00;
  b[8] = static_cast<uint8_t>((stamped ? 5 : 0) + stuffing);
  uint32_t at = 9;
  if (stamped) {
    putTimeStamp(b + at, pts);
    at += 5;
  }
  memset(b + at, 0xFF, stuffing);
  return at + stuffing;
}

void padding(uint8_t* b, uint32_t size) {
  b[0] = 0x00;
  b[1] = 0x00;
  b[2] = 0x01;
  b[3] = 0xBE;
  b[4] = static_cast<uint8_t>((size - 6) >> 8);
  b[5] = static_cast<uint8_t>(size - 6);
  memset(b + 6, 0xFF, size - 6);
}

uint32_t systemHeader(uint8_t* b, const StreamFormat& format) {
  const uint8_t audioId = format.audio == AudioCodec::Ac3 ? 0xBD : 0xC0;
  const uint8_t bytes[] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0x80,    0xC4, 0xE1,
                           0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8, audioId, 0xC0, 0x20};
  memcpy(b, bytes, sizeof bytes);
  return sizeof bytes;
}

}  // namespace

uint16_t ac3Crc(const uint8_t* bytes, size_t size, uint16_t crc) {
  const CrcTables& t = crcTables();
  size_t i = 0;
  for (; i + 2 <= size; i += 2) {
    crc = static_cast<uint16_t>(t.two[static_cast<uint8_t>((crc >> 8) ^ bytes[i])] ^
                                t.one[static_cast<uint8_t>(crc ^ bytes[i + 1])]);
  }
  for (; i < size; ++i)
    crc = static_cast<uint16_t>(crc << 8 ^ t.one[(crc >> 8) ^ bytes[i]]);
  return crc;
}

const StreamFormat& recorderFormat(int quality) {
  static const StreamFormat Formats[RecorderFormatCount] = {
      {720, 576, 8000000, AudioCodec::Ac3, 448000},
      {720, 576, 5000000, AudioCodec::Ac3, 256000},
      {352, 576, 3000000, AudioCodec::MpegAudio, 224000},
      {352, 288, 1800000, AudioCodec::Ac3, 192000},
  };
  return Formats[std::clamp(quality, 0, RecorderFormatCount - 1)];
}

uint64_t formatPackTicks(const StreamFormat& format) {
  return PayloadPerPack * 8 * Ticks / (uint64_t{format.videoRate} + format.audioRate);
}

std::vector<uint8_t> recorderStream(uint64_t size, uint64_t firstClock, uint64_t seed,
                                    const StreamFormat& format, bool endCode) {
  std::vector<uint8_t> stream;
  recorderStream(&stream, size, firstClock, seed, format, endCode);
  return stream;
}

void recorderStream(std::vector<uint8_t>* out, uint64_t size, uint64_t firstClock, uint64_t seed,
                    const StreamFormat& format, bool endCode) {
  uint64_t packs = (size + Pack - 1) / Pack;
  std::vector<uint8_t>& stream = *out;
  stream.resize(packs * Pack);
  Video video(format, seed);
  Audio audio(format, seed);
  const uint64_t total = uint64_t{format.videoRate} + format.audioRate;
  const uint8_t audioId = format.audio == AudioCodec::Ac3 ? 0xBD : 0xC0;
  const uint64_t firstPts = firstClock / 300 + 27000;  // 0.3 s after the first pack
  auto isAudio = [&](uint64_t k) {
    return k > 0 && (k + 1) * format.audioRate / total > k * format.audioRate / total;
  };
  // The last audio pack before the stream's last pack ends the audio with its frame.
  uint64_t lastAudio = 0;
  for (uint64_t k = packs >= 2 ? packs - 2 : 0; k > 0; --k) {
    if (isAudio(k)) {
      lastAudio = k;
      break;
    }
  }
  const bool flushed = size % Pack == 0 && packs >= 2;
  for (uint64_t k = 0; k < packs; ++k) {
    uint8_t* p = stream.data() + k * Pack;
    putPackHeader(
        p, (firstClock + k * PayloadPerPack * 8 * Ticks / total) % ((uint64_t{1} << 33) * 300),
        DvdMuxRate);
    uint32_t at = PackHeader;
    if (k == 0) at += systemHeader(p + at, format);
    if (flushed && k + 1 == packs) {
      // The end: the video closed, then the program's end code or padding.
      uint32_t payload = Pack - at - 9 - 120;
      at += pesHead(p + at, 0xE0, 3 + payload, false, 0);
      video.finish(p + at, payload);
      at += payload;
      if (endCode) {
        const uint8_t end[] = {0x00, 0x00, 0x01, 0xB9};
        memcpy(p + at, end, 4);
        memset(p + at + 4, 0, Pack - at - 4);
      } else {
        padding(p + at, Pack - at);
      }
      continue;
    }
    if (isAudio(k) && (!flushed || k <= lastAudio)) {
      uint32_t frame = audio.frameSize();
      uint32_t inFrame = static_cast<uint32_t>(audio.position() % frame);
      uint32_t toFrame = inFrame == 0 ? 0 : frame - inFrame;
      uint32_t head = audioId == 0xBD ? 4 : 0;  // AC-3's substream header
      uint32_t plain = Pack - at - 9 - head;    // room without a time stamp
      uint32_t payload = toFrame < plain - 5 ? plain - 5 : std::min(toFrame, plain);
      if (flushed && k == lastAudio) payload = toFrame > 0 ? toFrame : frame;
      // A time stamp where a frame starts in the packet.
      bool stamped = toFrame < payload;
      uint32_t used = at + (stamped ? 14 : 9) + head + payload;
      uint32_t stuffing = Pack - used < 6 ? Pack - used : 0;
      uint32_t length = 3 + (stamped ? 5 : 0) + stuffing + head + payload;
      at += pesHead(p + at, audioId, length, stamped, firstPts + audio.nextFrameTime(0), stuffing);
      if (head) {
        uint32_t frames = stamped ? (payload - toFrame + frame - 1) / frame : 0;
        uint32_t pointer = stamped ? toFrame + 1 : 0;
        p[at] = 0x80;
        p[at + 1] = static_cast<uint8_t>(frames);
        p[at + 2] = static_cast<uint8_t>(pointer >> 8);
        p[at + 3] = static_cast<uint8_t>(pointer);
        at += 4;
      }
      audio.take(p + at, payload);
      at += payload;
      if (at < Pack) padding(p + at, Pack - at);
      continue;
    }
    uint32_t payload = Pack - at - (k == 0 ? 14 : 9);
    at += pesHead(p + at, 0xE0, Pack - at - 6, k == 0, firstPts);
    video.take(p + at, payload);
  }
  stream.resize(size);
}

}  // namespace image
