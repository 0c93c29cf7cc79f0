/*
 * Builds clusters of packs at chosen clocks, profiles them with the real scan code and links them
 * with the real clock linker, so that tests can compare chains as plain lists of cluster numbers.
 * The clocks, the pack bytes and the cut checksums are worked out from a cluster's place in its
 * recording, which makes neighbours of one recording fit together.
 */
#include "tests/support/candidate_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "recover/ac3_frames.h"
#include "recover/clock_chains.h"
#include "recover/mpeg_pack.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;

}  // namespace

const uint64_t PackTime = packTicks(image::DvdMuxRate);

uint64_t at(uint64_t k) {
  return k * 256 * PackTime;
}

std::vector<uint8_t> clusterOf(uint64_t first, uint32_t packs, uint64_t seed) {
  std::vector<uint8_t> bytes = image::packStream(uint64_t{packs} * PackSize, first, seed);
  // Fewer packs than fill the cluster leave zeros after the stream's end.
  bytes.resize(Cluster, 0);
  return bytes;
}

Candidate profiled(uint32_t cluster, const std::vector<uint8_t>& bytes) {
  Candidate made;
  EXPECT_TRUE(profileCluster(cluster, bytes.data(), &made));
  return made;
}

Candidate profileOf(const std::vector<uint8_t>& stream, uint32_t k) {
  std::vector<uint8_t> cluster(Cluster, 0);
  // Both ends are held to the stream's size, so a cluster that lies partly or wholly past the end
  // copies only what exists.
  size_t from = std::min<size_t>(stream.size(), k * Cluster);
  size_t to = std::min<size_t>(stream.size(), from + Cluster);
  std::copy(stream.begin() + from, stream.begin() + to, cluster.begin());
  Candidate made;
  EXPECT_TRUE(profileCluster(k, cluster.data(), &made));
  return made;
}

Candidate clusterOfRecording(uint32_t cluster, int recording, uint64_t k, uint64_t offset) {
  Candidate made =
      profiled(cluster, clusterOf(at(k) + offset, 256, static_cast<uint64_t>(recording)));
  if (recording == 0) return made;
  auto tailCrc = [&](uint64_t of) {
    // The lowest bit is set so that the checksum is never 0. Recording 1, cluster 1 gives 7919 +
    // 104729 = 112648, then 112649, which is 47113 in 16 bits.
    return static_cast<uint16_t>((recording * 7919 + of * 104729) | 1);
  };
  const uint16_t Offset = 100;
  made.tailCut.audio = {CutAudioAc3, Offset, tailCrc(k), 0};
  // The head carries the previous cluster's tail checksum, shifted by the bytes before the cut, so
  // cluster 2's head answers cluster 1's tail. Cluster 0 has nothing before it.
  if (k > 0) made.headCut.audio = {CutAudioAc3, Offset, ac3CrcShifted(tailCrc(k - 1), Offset), 0};
  return made;
}

std::vector<std::vector<uint32_t>> chainsOf(const std::vector<Candidate>& candidates,
                                            std::vector<uint32_t>* gaps) {
  CandidateList list;
  for (const Candidate& candidate : candidates)
    list.add(candidate);
  ClockLinks links = linkCandidates(list, nullptr);
  std::vector<std::pair<std::vector<uint32_t>, uint32_t>> chains;
  for (uint32_t head = 0; head < list.size(); ++head) {
    // A taken candidate is the successor of another one and is listed in that one's chain.
    if (links.taken[head]) continue;
    chains.emplace_back();
    for (uint32_t member = head; member != NoLink; member = links.next[member]) {
      chains.back().first.push_back(list.cluster(member));
      if (gapAfter(links, member)) ++chains.back().second;
    }
  }
  // Sorted together with their gap counts, so that the two result lists stay in step.
  std::sort(chains.begin(), chains.end());
  std::vector<std::vector<uint32_t>> result;
  for (const auto& [clusters, gapCount] : chains) {
    result.push_back(clusters);
    if (gaps) gaps->push_back(gapCount);
  }
  return result;
}
