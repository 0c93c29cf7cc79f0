#include "recover/run_content.h"

#include <algorithm>
#include <cstring>

#include "recover/mpeg_audio_frames.h"

namespace {

// Whether the bytes are padding: zeros, or 0xFF.
bool padding(const uint8_t* bytes, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    if (bytes[i] != 0 && bytes[i] != 0xFF) return false;
  }
  return true;
}

uint32_t headerSizeOf(CutAudioKind kind) {
  return kind == CutAudioAc3 ? Ac3HeaderSize : MpegAudioHeaderSize;
}

// A frame's stamp as 5 bits: frames of one stream lie a frame's time apart, so the low
// bits of their stamps repeat; all of them are mixed into the code.
uint8_t ptsCode(uint64_t pts) {
  uint64_t mixed = (pts & ((uint64_t{1} << 33) - 1)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint8_t>(0x20 | mixed >> 59);
}

// The same stamp in 16 bits.
uint16_t ptsWord(uint64_t pts) {
  uint64_t mixed = (pts & ((uint64_t{1} << 33) - 1)) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint16_t>(mixed >> 48);
}

bool isAc3(CutAudioKind kind) {
  return kind == CutAudioAc3 || kind == CutAudioAc3AtFiveEighths;
}

}  // namespace

bool formatsDiffer(uint8_t a, uint8_t b) {
  return a != 0 && b != 0 && a != b;
}

CutVerdict cutVerdict(const CutEvidence& end, const CutEvidence& start) {
  if (formatsDiffer(end.videoFormat, start.videoFormat)) return CutRefuted;
  if (!videoPlacesFollow(end.videoPlace, start.videoPlace)) return CutRefuted;
  const CutAudio& a = end.audio;
  const CutAudio& b = start.audio;
  if (a.kind == CutAudioNone || b.kind == CutAudioNone) return CutPossible;
  if (isAc3(a.kind) != isAc3(b.kind) || a.offset != b.offset) return CutRefuted;
  // The frame after the cut has the time the stamps before it give; where no CRC can
  // check the cut, both sides keep it in 16 bits.
  if (a.pts != 0 && b.pts != 0 && a.pts != b.pts) return CutRefuted;
  bool noCrc = a.kind != CutAudioAc3 || a.offset == 0;
  if (noCrc && a.pts != 0 && b.pts != 0 && a.crc != b.crc) return CutRefuted;
  if (a.kind != CutAudioAc3 || a.offset == 0) return CutPossible;
  // The frame's part before the cut carried on over the part after it: the whole frame's
  // CRC, 0 when it is one frame.
  return (ac3CrcShifted(a.crc, a.offset) ^ b.crc) == 0 ? CutProven : CutRefuted;
}

void RunContent::start() {
  *this = RunContent{};
}

RunStep RunContent::breakAt(uint32_t lastKept, uint32_t index, uint32_t restartAt) const {
  RunStep step;
  step.goesOn = false;
  step.lastKept = std::min(lastKept, index - 1);
  step.restartAt = restartAt;
  return step;
}

RunStep RunContent::feed(const uint8_t* pack, uint32_t index) {
  bool first = first_;
  first_ = false;
  PesPayload payloads[MaxPesPerPack];
  uint32_t count = packPayloads(pack, payloads);
  for (uint32_t i = 0; i < count; ++i) {
    const PesPayload& payload = payloads[i];
    if (isVideoPayload(payload)) {
      bool opens = startsWithSequenceHeader(payload.bytes, payload.size);
      if (!sawVideo_) {
        sawVideo_ = true;
        videoOpens_ = opens;
      } else if (!first && video_.ended() && !opens) {
        // Video after the sequence's end that opens no new one: another stream's.
        return breakAt(index - 1, index, index);
      }
      video_.feed(payload.bytes, payload.size);
      continue;
    }
    if (!isAc3Payload(payload) && !isMpegAudioPayload(payload)) continue;
    RunStep step = audio(payload, index);
    if (step.goesOn) continue;
    if (!first) return step;
    // The run's first pack: its audio cannot be followed from here.
    synced_ = false;
    have_ = size_ = 0;
    if (!startKnown_) startLost_ = true;
  }
  return {};
}

bool RunContent::findFirstFrame(const PesPayload& p, uint32_t* at) const {
  if (kind_ == CutAudioAc3) {
    if (p.firstFrame < 0 || static_cast<uint32_t>(p.firstFrame) >= p.size) return false;
    uint32_t pos = static_cast<uint32_t>(p.firstFrame);
    if (p.bytes[pos] != 0x0B || (pos + 1 < p.size && p.bytes[pos + 1] != 0x77)) return false;
    *at = pos;
    return true;
  }
  // MPEG audio says nothing of where its frames start: the first header that the next
  // one confirms, of one stream with it.
  for (uint32_t x = 0; x + MpegAudioHeaderSize <= p.size; ++x) {
    uint32_t size = mpegAudioFrameSize(p.bytes + x);
    if (size == 0) continue;
    if (x + size + MpegAudioHeaderSize > p.size) return false;
    const uint8_t* next = p.bytes + x + size;
    if (mpegAudioFrameSize(next) != 0 && sameMpegAudioStream(p.bytes + x, next)) {
      *at = x;
      return true;
    }
  }
  return false;
}

bool RunContent::followsStream(const PesPayload& p) {
  CutAudioKind kind = isAc3Payload(p) ? CutAudioAc3 : CutAudioMpeg;
  if (kind_ == CutAudioNone) {
    kind_ = kind;
    stream_ = p.stream;
    substream_ = p.substream;
    return true;
  }
  return p.stream == stream_ && p.substream == substream_;
}

bool RunContent::syncTo(const PesPayload& p, uint32_t* at) {
  uint32_t first = 0;
  bool starting = !startKnown_ && !startLost_;
  if (!findFirstFrame(p, &first)) {
    // AC-3 says that no frame starts in this packet: all of it is the cut frame's rest.
    if (starting && kind_ == CutAudioAc3 && p.firstFrame < 0) {
      startCrc_ = ac3Crc(p.bytes, p.size, startCrc_);
      startBytes_ += p.size;
      if (startBytes_ > MaxCutOffset) startLost_ = true;
    } else if (starting) {
      startLost_ = true;
    }
    return false;
  }
  if (starting) {
    startCrc_ = ac3Crc(p.bytes, first, startCrc_);
    startBytes_ += first;
    startKnown_ = startBytes_ <= MaxCutOffset;
    startLost_ = !startKnown_;
    if (p.stamped) {
      startPts_ = ptsCode(p.pts);
      startStamp_ = p.pts;
    }
  }
  synced_ = true;
  have_ = size_ = 0;
  *at = first;
  return true;
}

void RunContent::frameStarts(const PesPayload& p, uint32_t at, uint32_t index,
                             int32_t* firstStart) {
  // Its time is the packet's stamp when it is the packet's first, else the one before's
  // and a frame's time.
  if (*firstStart < 0 && p.stamped) {
    framePts_ = p.pts;
    ptsKnown_ = true;
  } else if (ptsKnown_) {
    framePts_ += frameTicks_;
    ptsKnown_ = frameTicks_ != 0;
  }
  if (*firstStart < 0) *firstStart = static_cast<int32_t>(at);
  framePack_ = index;
}

bool RunContent::takeHeader() {
  bool same = true;
  if (kind_ == CutAudioAc3) {
    size_ = ac3FrameSize(frame_.data());
    frameTicks_ = ac3FrameTicks(frame_.data());
  } else {
    size_ = mpegAudioFrameSize(frame_.data());
    frameTicks_ = mpegAudioFrameTicks(frame_.data());
    if (header_[0] == 0) {
      memcpy(header_, frame_.data(), sizeof header_);
    } else {
      same = sameMpegAudioStream(header_, frame_.data());
    }
  }
  return size_ >= headerSizeOf(kind_) && size_ <= Ac3MaxFrameSize && same;
}

RunStep RunContent::audio(const PesPayload& p, uint32_t index) {
  if (!followsStream(p)) return {};  // another audio stream: not followed
  uint32_t previousAudio = audioFed_ ? lastAudioPack_ : index;
  audioFed_ = true;
  lastAudioPack_ = index;
  // Where the content breaks between the last audio pack and this one: after the
  // sequence's end, the video's last pack is the stream's; else only what came up to the
  // last audio pack is sure.
  auto mismatch = [&] { return breakAt(video_.ended() ? index - 1 : previousAudio, index, index); };
  // After the stream's last frame, its audio goes on in no other pack.
  if (audioEnded_) return mismatch();
  const uint8_t* b = p.bytes;
  uint32_t at = 0;
  if (!synced_ && !syncTo(p, &at)) return {};
  int32_t firstStart = -1;  // where the first frame that starts in this payload starts
  const uint32_t headerSize = headerSizeOf(kind_);
  while (at < p.size) {
    if (have_ == 0) frameStarts(p, at, index, &firstStart);
    bool firstFrame = firstSize_ == 0;
    uint32_t want = size_ == 0 ? headerSize - have_ : size_ - have_;
    uint32_t n = std::min(want, p.size - at);
    // A stream's end: padding where the next frame would start, or where the last
    // frame's rest would be, to the end of the packet.
    if ((have_ == 0 || (size_ > 0 && have_ + n == size_)) && padding(b + at, p.size - at)) {
      synced_ = false;
      audioEnded_ = true;
      have_ = size_ = 0;
      return {};
    }
    memcpy(frame_.data() + have_, b + at, n);
    have_ += n;
    at += n;
    if (size_ == 0) {
      if (have_ < headerSize) break;
      // No frame where the one before ended.
      if (!takeHeader()) return mismatch();
      if (firstFrame) firstSize_ = size_;
      continue;
    }
    if (have_ < size_) continue;
    if (kind_ == CutAudioAc3 && !ac3FrameChecks(frame_.data(), size_)) {
      // A frame joined from two streams: the packs between its start and this one belong
      // to neither; one that lies in this pack alone takes the pack with it.
      if (framePack_ < index) return breakAt(framePack_, index, index);
      return breakAt(index - 1, index, index + 1);
    }
    have_ = size_ = 0;
  }
  // AC-3 tells where the packet's first frame starts: where the frames before it end.
  if (kind_ == CutAudioAc3 && p.firstFrame != firstStart) return mismatch();
  return {};
}

CutEvidence RunContent::startEvidence() const {
  CutEvidence evidence;
  evidence.videoFormat = video_.format();
  evidence.videoPlace = video_.firstPlace();
  if (!startKnown_) return evidence;
  evidence.audio = {kind_, static_cast<uint16_t>(startBytes_), startCrc_, startPts_};
  // A run that starts with a whole frame, or with the rest of one cut at its 5/8 point:
  // the first frame's stamp in place of a CRC that nothing checks.
  bool noCrc = kind_ != CutAudioAc3 || startBytes_ == 0 ||
               (firstSize_ != 0 && startBytes_ == firstSize_ - ac3FiveEighths(firstSize_));
  if (noCrc && startPts_ != 0) evidence.audio.crc = ptsWord(startStamp_);
  return evidence;
}

CutEvidence RunContent::endEvidence() const {
  CutEvidence evidence;
  evidence.videoFormat = video_.format();
  evidence.videoPlace = video_.lastPlace();
  if (!synced_ || (have_ > 0 && size_ == 0)) return evidence;
  evidence.audio.kind = kind_;
  bool stamped = ptsKnown_ && frameTicks_ != 0;
  uint64_t next = framePts_ + frameTicks_;
  if (stamped) evidence.audio.pts = ptsCode(next);
  if (have_ > 0 && size_ - have_ > MaxCutOffset) {
    evidence.audio = CutAudio{};
    return evidence;
  }
  evidence.audio.offset = static_cast<uint16_t>(have_ == 0 ? 0 : size_ - have_);
  if (kind_ == CutAudioAc3 && have_ > 0 && have_ == ac3FiveEighths(size_))
    evidence.audio.kind = CutAudioAc3AtFiveEighths;
  // Where no CRC checks the cut, the stamp of the frame after it in 16 bits.
  bool noCrc = have_ == 0 || evidence.audio.kind != CutAudioAc3;
  if (noCrc) {
    if (stamped) evidence.audio.crc = ptsWord(next);
  } else {
    evidence.audio.crc = ac3Crc(frame_.data() + 2, have_ - 2);
  }
  return evidence;
}
