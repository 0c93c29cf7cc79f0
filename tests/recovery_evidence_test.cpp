// The recovery's evidence across a cut: AC-3 frames and their CRCs carried across a cut,
// MPEG audio frames, the video's start codes and places, the verdict on a cut, what a
// run's content says at its start and end on recordings of one encoder and one clock,
// where a stream's end inside a cluster stops its run, and pieces joined by the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "recover/ac3_frames.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/mpeg_audio_frames.h"
#include "recover/mpeg_pack.h"
#include "recover/record_joins.h"
#include "recover/run_content.h"
#include "recover/video_headers.h"
#include "tests/support/candidate_clusters.h"
#include "tests/support/image_streams.h"

namespace {

constexpr uint64_t Cluster = 524288;

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// The AC-3 of a stream, its payloads one after the other from the first frame's start.
std::vector<uint8_t> ac3Of(const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> audio;
  for (size_t at = 0; at + PackSize <= stream.size(); at += PackSize) {
    PesPayload payloads[MaxPesPerPack];
    uint32_t count = packPayloads(stream.data() + at, payloads);
    for (uint32_t i = 0; i < count; ++i) {
      const PesPayload& p = payloads[i];
      if (!isAc3Payload(p)) continue;
      if (audio.empty() && p.firstFrame < 0) continue;
      uint32_t from = audio.empty() ? static_cast<uint32_t>(p.firstFrame) : 0;
      audio.insert(audio.end(), p.bytes + from, p.bytes + p.size);
    }
  }
  return audio;
}

TEST(Ac3FrameTest, TheHeaderGivesTheFrameSize) {
  struct {
    uint8_t rateAndCode;
    uint32_t size;
  } const cases[] = {
      {0x1E, 1792},  // 48 kHz, 448 kbit/s
      {0x14, 768},   // 48 kHz, 192 kbit/s
      {0x5E, 1950},  // 44.1 kHz, 448 kbit/s
      {0x5F, 1952},  // and the word its odd code adds
      {0x9E, 2688},  // 32 kHz
      {0xDE, 0},     // no such rate
      {0x26, 0},     // no such code
  };
  for (const auto& c : cases) {
    uint8_t header[Ac3HeaderSize] = {0x0B, 0x77, 0x12, 0x34, c.rateAndCode};
    EXPECT_EQ(ac3FrameSize(header), c.size) << int{c.rateAndCode};
  }
  uint8_t noSync[Ac3HeaderSize] = {0x0B, 0x78, 0, 0, 0x1E};
  EXPECT_EQ(ac3FrameSize(noSync), 0u);
}

// The CRC of two parts is the first's carried over the second's length, plus the
// second's: a frame split by a cut is checked from what each side keeps.
TEST(Ac3FrameTest, TheCrcCarriesAcrossACut) {
  std::vector<uint8_t> bytes = randomBytes(9000, 5);
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}, size_t{4000}, size_t{8999}}) {
    uint16_t whole = ac3Crc(bytes.data(), bytes.size());
    uint16_t first = ac3Crc(bytes.data(), cut);
    uint16_t second = ac3Crc(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(ac3CrcShifted(first, static_cast<uint32_t>(bytes.size() - cut)) ^ second, whole)
        << cut;
  }
}

TEST(Ac3FrameTest, AFrameChecksWholeAndNotWithAByteChanged) {
  std::vector<uint8_t> audio = ac3Of(image::recorderStream(40 * PackSize * 10, 0, 3));
  ASSERT_GT(audio.size(), 3 * 1792u);
  uint32_t size = ac3FrameSize(audio.data());
  ASSERT_EQ(size, 1792u);
  for (uint32_t frame = 0; frame < 3; ++frame)
    EXPECT_TRUE(ac3FrameChecks(audio.data() + frame * size, size)) << frame;
  for (uint32_t at : {5u, ac3FiveEighths(size) - 1, ac3FiveEighths(size), size - 1}) {
    std::vector<uint8_t> spoiled(audio.begin(), audio.begin() + size);
    spoiled[at] ^= 0x10;
    EXPECT_FALSE(ac3FrameChecks(spoiled.data(), size)) << at;
  }
}

TEST(MpegAudioFrameTest, TheHeaderGivesTheFrameSizeAndTime) {
  struct {
    const char* what;
    uint8_t header[4];
    uint32_t size;
    uint32_t ticks;
  } const cases[] = {
      {"layer II, 224 kbit/s, 48 kHz", {0xFF, 0xFD, 0xB4, 0x04}, 672, 2160},
      {"layer II, 192 kbit/s, 44.1 kHz, padded", {0xFF, 0xFD, 0xA2, 0x00}, 627, 0},
      {"layer I, 448 kbit/s, 32 kHz", {0xFF, 0xFF, 0xE8, 0x00}, 672, 1080},
      {"MPEG-2 layer III, 64 kbit/s, 24 kHz", {0xFF, 0xF3, 0x84, 0x00}, 192, 2160},
      {"free format", {0xFF, 0xFD, 0x04, 0x00}, 0, 0},
      {"no sync", {0xFF, 0x1D, 0xB4, 0x04}, 0, 0},
      {"a reserved sample rate", {0xFF, 0xFD, 0xBC, 0x04}, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mpegAudioFrameSize(c.header), c.size) << c.what;
    EXPECT_EQ(mpegAudioFrameTicks(c.header), c.ticks) << c.what;
  }
  const uint8_t a[4] = {0xFF, 0xFD, 0xB4, 0x04};
  const uint8_t padded[4] = {0xFF, 0xFD, 0xB6, 0x04};
  const uint8_t otherRate[4] = {0xFF, 0xFD, 0xA4, 0x04};
  EXPECT_TRUE(sameMpegAudioStream(a, padded));
  EXPECT_FALSE(sameMpegAudioStream(a, otherRate));
}

TEST(VideoPlaceTest, SlicesComeRowByRowAndPicturesStartAtTheFirst) {
  struct {
    uint8_t before;
    uint8_t after;
    bool follow;
  } const cases[] = {
      {5, 5, true},                 // another slice of the same row
      {5, 6, true},                 // the next row
      {5, 7, false},                // a row left out
      {5, 4, false},                // back
      {VideoRowsCounted, 1, true},  // the rows counted round
      {5, VideoPictureCode, true},  // a picture after a slice
      {VideoPictureCode, 1, true},  // the first row after the picture's codes
      {VideoPictureCode, 2, false},
      {VideoPictureCode, VideoPictureCode, true},
      {VideoPlaceUnknown, 9, true},
      {9, VideoPlaceUnknown, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(videoPlacesFollow(c.before, c.after), c.follow)
        << int{c.before} << " " << int{c.after};
}

TEST(VideoCodesTest, StartCodesAreFoundAcrossThePayloadsJoins) {
  // A sequence header cut after its start code's zeros, its fields after the join.
  const uint8_t fields[VideoFormatBytes] = {0x2D, 0x02, 0x40, 0x33, 0x13, 0x88, 0x23};
  std::vector<uint8_t> first = {0x55, 0x00, 0x00};
  std::vector<uint8_t> second = {0x01, 0xB3};
  second.insert(second.end(), std::begin(fields), std::end(fields));
  VideoCodes codes;
  codes.feed(first.data(), static_cast<uint32_t>(first.size()));
  EXPECT_EQ(codes.lastPlace(), VideoPlaceUnknown);  // the zeros may begin a code
  codes.feed(second.data(), static_cast<uint32_t>(second.size()));
  EXPECT_EQ(codes.format(), videoFormatCode(fields));
  EXPECT_EQ(codes.firstPlace(), VideoPictureCode);

  const uint8_t slices[] = {0x00, 0x00, 0x01, 0x05, 0x77, 0x00, 0x00, 0x01, 0x06, 0x12};
  codes.feed(slices, sizeof slices);
  EXPECT_EQ(codes.lastPlace(), 6);
  EXPECT_FALSE(codes.ended());
  const uint8_t end[] = {0x00, 0x00, 0x01, VideoSequenceEnd};
  codes.feed(end, sizeof end);
  EXPECT_TRUE(codes.ended());
  // Other formats give other codes.
  uint8_t smaller[VideoFormatBytes];
  memcpy(smaller, fields, sizeof smaller);
  smaller[0] = 0x16;
  EXPECT_NE(videoFormatCode(smaller), videoFormatCode(fields));
}

TEST(CutVerdictTest, EveryKindOfEvidenceHasItsSay) {
  const uint16_t Offset = 300;
  const uint16_t TailCrc = 0x4321;
  const uint16_t Joins = ac3CrcShifted(TailCrc, Offset);  // the head's CRC that makes a frame
  auto ac3 = [](CutAudioKind kind, uint16_t offset, uint16_t crc, uint8_t pts = 0) {
    return CutAudio{kind, offset, crc, pts};
  };
  struct {
    const char* what;
    CutEvidence end;
    CutEvidence start;
    CutVerdict verdict;
  } const cases[] = {
      {"the frame checks across",
       {ac3(CutAudioAc3, Offset, TailCrc)},
       {ac3(CutAudioAc3, Offset, Joins)},
       CutProven},
      {"the frame does not",
       {ac3(CutAudioAc3, Offset, TailCrc)},
       {ac3(CutAudioAc3, Offset, Joins ^ 1)},
       CutRefuted},
      {"the frame's rest another length",
       {ac3(CutAudioAc3, Offset, TailCrc)},
       {ac3(CutAudioAc3, Offset + 1, Joins)},
       CutRefuted},
      {"cut at its 5/8 point",
       {ac3(CutAudioAc3AtFiveEighths, Offset, 0)},
       {ac3(CutAudioAc3, Offset, 0)},
       CutPossible},
      {"cut at a frame's edge", {ac3(CutAudioAc3, 0, 0)}, {ac3(CutAudioAc3, 0, 0)}, CutPossible},
      {"the frame after it of another time",
       {ac3(CutAudioAc3, 0, 0, 0x21)},
       {ac3(CutAudioAc3, 0, 0, 0x22)},
       CutRefuted},
      {"of one time", {ac3(CutAudioAc3, 0, 0, 0x21)}, {ac3(CutAudioAc3, 0, 0, 0x21)}, CutPossible},
      {"MPEG audio: its frames' length",
       {ac3(CutAudioMpeg, 100, 0)},
       {ac3(CutAudioMpeg, 100, 0)},
       CutPossible},
      {"MPEG audio: the sync elsewhere",
       {ac3(CutAudioMpeg, 100, 0)},
       {ac3(CutAudioMpeg, 101, 0)},
       CutRefuted},
      {"AC-3 into MPEG audio", {ac3(CutAudioAc3, 0, 0)}, {ac3(CutAudioMpeg, 0, 0)}, CutRefuted},
      {"no audio known", {ac3(CutAudioAc3, Offset, TailCrc)}, {}, CutPossible},
      {"video of other formats", {{}, 12}, {{}, 13}, CutRefuted},
      {"slices that skip a row", {{}, 12, 7}, {{}, 12, 9}, CutRefuted},
      {"slices in order", {{}, 12, 7}, {{}, 12, 8}, CutPossible},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cutVerdict(c.end, c.start), c.verdict) << c.what;
}

// The hard case: recordings of one encoder and one clock, cut at the same clock position
// and at the same audio offset. Across each recording's own cuts the content never
// refutes, and proves where the AC-3 frame split by the cut can be checked; across into
// the other recording's next cluster it never proves.
TEST(RunContentTest, RecordingsOfOneEncoderAndOneClockComeApartAtTheirCuts) {
  for (int quality = 0; quality < image::RecorderFormatCount; ++quality) {
    SCOPED_TRACE(quality);
    const image::StreamFormat& format = image::recorderFormat(quality);
    std::vector<uint8_t> a = image::recorderStream(9 * Cluster, 0, 11, format);
    std::vector<uint8_t> b = image::recorderStream(9 * Cluster, 0, 12, format);
    uint32_t refutedAcross = 0;
    for (uint32_t k = 0; k + 1 < 8; ++k) {
      Candidate tail = profileOf(a, k);
      Candidate own = profileOf(a, k + 1);
      Candidate other = profileOf(b, k + 1);
      ASSERT_TRUE(tail.whole() && own.whole() && other.whole()) << k;
      EXPECT_EQ(tail.tailCut.audio.offset, other.headCut.audio.offset) << k;  // the hard case
      CutVerdict ownVerdict = cutVerdict(tail.tailCut, own.headCut);
      bool checkable = tail.tailCut.audio.kind == CutAudioAc3 && tail.tailCut.audio.offset > 0;
      EXPECT_EQ(ownVerdict, checkable ? CutProven : CutPossible) << k;
      CutVerdict across = cutVerdict(tail.tailCut, other.headCut);
      EXPECT_NE(across, CutProven) << k;
      refutedAcross += across == CutRefuted;
    }
    // Where the CRC cannot tell, the slices' rows mostly do.
    EXPECT_GE(refutedAcross, 5u);
  }
}

// A newer recording's end in its last cluster, the older one's packs of the same clock
// position behind it: the head ends where the newer stream does, and the older packs
// start no run of the newer one.
TEST(RunContentTest, AStreamEndsInItsClusterWhereItsContentDoes) {
  for (bool endCode : {false, true}) {
    for (uint32_t packs : {10u, 100u, 200u}) {
      SCOPED_TRACE(testing::Message() << "end code " << endCode << ", packs " << packs);
      std::vector<uint8_t> older = image::recorderStream(4 * Cluster, 0, 31);
      std::vector<uint8_t> newer = image::recorderStream(2 * Cluster + packs * PackSize, 0, 32,
                                                         image::StreamFormat{}, endCode);
      std::vector<uint8_t> cluster(older.begin() + 2 * Cluster, older.begin() + 3 * Cluster);
      std::copy(newer.begin() + 2 * Cluster, newer.end(), cluster.begin());
      Candidate made;
      ASSERT_TRUE(profileCluster(7, cluster.data(), &made));
      EXPECT_EQ(made.headPacks, packs);
      EXPECT_FALSE(made.whole());
      EXPECT_TRUE(!made.hasTail() || made.tailStart >= packs);
    }
  }
}

// Pieces that may follow one another where the content did not decide: the records keep
// only the ways that give every chain starting as a recording a record's shape.
TEST(RecordJoinTest, TheRecordsDecideOnlyWhereOneWayIsLeft) {
  // A recording's start, two rests that may follow it: one of 2 clusters ending 40 packs
  // into its last, one of 3 ending 90 packs in.
  auto piece = [](uint32_t cluster, uint32_t clusters, uint32_t fill, bool start) {
    Piece made;
    made.item.firstCluster = cluster;
    made.item.runs = {{cluster, clusters}};
    made.item.clusterCount = clusters;
    made.item.endFill = fill;
    made.item.streamBytes = (clusters - 1) * Cluster + fill;
    made.item.startsAsRecording = start;
    made.head = cluster;
    made.tail = fill == Cluster ? cluster + clusters - 1 : NoLink;
    return made;
  };
  struct {
    const char* what;
    std::vector<RecordShape> records;
    uint8_t headOptions;           // tails that may come before each rest
    std::vector<uint32_t> joined;  // clusters of the start after the joining
  } const cases[] = {
      {"one way gives the record's shape", {{3, 40 * PackSize}}, 1, {10, 20, 21}},
      {"both ways give a record's", {{3, 40 * PackSize}, {4, 90 * PackSize}}, 1, {10}},
      {"neither does", {{5, 40 * PackSize}}, 1, {10}},
      {"another tail may come before a rest, not in the group", {{3, 40 * PackSize}}, 2, {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Piece> pieces = {piece(10, 1, Cluster, true), piece(20, 2, 40 * PackSize, false),
                                 piece(30, 3, 90 * PackSize, false)};
    ClockLinks links;
    links.possible = {{10, 20, 2, c.headOptions}, {10, 30, 2, c.headOptions}};
    joinByRecords(c.records, links, &pieces);
    std::vector<uint32_t> clusters;
    for (const ClusterRun& run : pieces[0].item.runs) {
      for (uint32_t i = 0; i < run.count; ++i)
        clusters.push_back(run.first + i);
    }
    EXPECT_EQ(clusters, c.joined);
    EXPECT_EQ(pieces.size(), c.joined.size() == 1 ? 3u : 2u);
  }
}

}  // namespace
