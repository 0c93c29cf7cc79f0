// What the packs of a run carry, followed pack by pack while a cluster's profile is made
// (recover/candidates): the first audio stream met, AC-3 (recover/ac3_frames) or MPEG
// audio (recover/mpeg_audio_frames), frame by frame, and the video's start codes
// (recover/video_headers). It tells where the content breaks inside the run (a frame
// whose CRC fails, a frame that does not start where the one before ends, video after
// the sequence's end code that opens no new sequence), and what the run's start and end
// tell of a link across a cut: the audio before the first frame (the rest of a frame
// that the cut split), the part of the last frame and what it lacks, and the video's
// format. A head whose first pack follows a tail's last by the clock continues it only
// when these agree: a frame of AC-3 split by the cut must check whole across it. Two
// recordings by one encoder, cut at one clock position, are often cut at one audio
// offset too: the offsets alone never prove a link, only the CRC over the joined frame.
#pragma once

#include <array>
#include <cstdint>

#include "recover/ac3_frames.h"
#include "recover/mpeg_pack.h"
#include "recover/video_headers.h"

// AC-3 whose frame the cut splits at its 5/8 point: the frame's two parts have CRCs of 0
// on their own, so any two frames cut there check across the cut; the CRC proves
// nothing there.
enum CutAudioKind : uint8_t { CutAudioNone, CutAudioAc3, CutAudioMpeg, CutAudioAc3AtFiveEighths };

// The audio at a cut. At a run's start, offset is the bytes before its first frame and
// crc their AC-3 CRC; at a run's end, offset is the bytes its last frame lacks (0: it
// ends with a whole frame) and crc the CRC register of that frame's part from its third
// byte. pts is the time stamp of the first frame after the cut (90 kHz) as a code of 5
// bits with the bit 20 set; 0 where no stamp tells it. Where no CRC can check the cut (it
// leaves a frame whole, splits an AC-3 frame at its 5/8 point, or splits MPEG audio,
// which carries none), crc holds that stamp in 16 bits (where pts is known). Kind none:
// nothing known.
struct CutAudio {
  CutAudioKind kind = CutAudioNone;
  uint16_t offset = 0;
  uint16_t crc = 0;
  uint8_t pts = 0;
};
inline constexpr uint16_t MaxCutOffset = 2047;

// What a run's start or end tells.
struct CutEvidence {
  CutAudio audio;
  uint8_t videoFormat = 0;  // the format of the run's first sequence header; 0 none
  // Where its video stands (recover/video_headers): at the start its first start code, at
  // the end its last.
  uint8_t videoPlace = VideoPlaceUnknown;
};

enum CutVerdict : uint8_t {
  CutRefuted,   // the content cannot go on across the cut
  CutPossible,  // nothing refutes it, nothing proves it
  CutProven,    // a frame of AC-3 split by the cut checks whole across it
};

// Whether the start of one run may continue the end of another directly.
CutVerdict cutVerdict(const CutEvidence& end, const CutEvidence& start);
// Whether two runs are of different video formats: no link joins them, not even across
// missing clusters.
bool formatsDiffer(uint8_t a, uint8_t b);

// How a pack goes on from the run before it. When it does not, the run keeps its packs up
// to lastKept and a new run starts at restartAt (the packs between belong to neither).
struct RunStep {
  bool goesOn = true;
  uint32_t lastKept = 0;
  uint32_t restartAt = 0;
};

class RunContent {
 public:
  // A new run, from the pack of the index given to the next feed.
  void start();
  // The next pack of the run (a whole pack) and its index in the cluster. The first pack
  // of a run always goes on.
  RunStep feed(const uint8_t* pack, uint32_t index);

  CutEvidence startEvidence() const;
  CutEvidence endEvidence() const;
  // Whether the run's video opens with a sequence header, as a recording's first pack's
  // does; true when the run holds no video.
  bool videoOpens() const { return !sawVideo_ || videoOpens_; }

 private:
  RunStep audio(const PesPayload& payload, uint32_t index);
  // Whether the payload is of the audio stream followed: the first one met.
  bool followsStream(const PesPayload& payload);
  // Finds where the payload's first frame starts (at), keeping the bytes before it as
  // the run's start where the run's audio starts here; false while it cannot be told.
  bool syncTo(const PesPayload& payload, uint32_t* at);
  // A frame starts at at, in the pack of index: its time, and firstStart where it is the
  // payload's first.
  void frameStarts(const PesPayload& payload, uint32_t at, uint32_t index, int32_t* firstStart);
  // The frame's header is had: its size and time; false when it is no frame of the
  // stream followed.
  bool takeHeader();
  bool findFirstFrame(const PesPayload& payload, uint32_t* at) const;
  RunStep breakAt(uint32_t lastKept, uint32_t index, uint32_t restartAt) const;

  bool first_ = true;
  // The audio stream followed: its kind and id, and the first frame's header (MPEG).
  CutAudioKind kind_ = CutAudioNone;
  uint8_t stream_ = 0;
  uint8_t substream_ = 0;
  uint8_t header_[4] = {};
  bool synced_ = false;      // where frames start is known
  bool audioEnded_ = false;  // the stream's last frame was met: padding followed it
  // The run's start: the audio before its first frame.
  bool startKnown_ = false;
  bool startLost_ = false;  // where the first frame starts could not be told
  uint32_t startBytes_ = 0;
  uint16_t startCrc_ = 0;
  uint64_t startStamp_ = 0;
  // The frame in progress: its bytes so far and its size (0 until its header is had),
  // and the time stamp of the frame started last, where the stamps tell it.
  std::array<uint8_t, Ac3MaxFrameSize> frame_{};
  uint32_t have_ = 0;
  uint32_t size_ = 0;
  uint32_t frameTicks_ = 0;
  bool ptsKnown_ = false;
  uint64_t framePts_ = 0;
  uint8_t startPts_ = 0;
  uint32_t framePack_ = 0;  // where it started
  uint32_t firstSize_ = 0;  // of the run's first frame
  bool audioFed_ = false;
  uint32_t lastAudioPack_ = 0;
  // The video.
  VideoCodes video_;
  bool sawVideo_ = false;
  bool videoOpens_ = false;
};
