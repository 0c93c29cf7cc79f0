// Candidate clusters made in the tests: clusters of packs at chosen clocks as the pack
// writer lays them, their profiles as the candidate scan makes them, and the chains
// that the clock links make of them.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/candidates.h"

// The clock time of one pack at the DVD rate.
extern const uint64_t PackTime;

// The clock of the first pack of a stream's cluster number k.
uint64_t at(uint64_t k);

// A cluster of packs one pack's time apart at the DVD rate, the first at clock first,
// as the pack writer lays them; the stream ends after packs packs when fewer than 256.
std::vector<uint8_t> clusterOf(uint64_t first, uint32_t packs = 256, uint64_t seed = 1);

// The profile of a cluster's bytes (expected to be a candidate).
Candidate profiled(uint32_t cluster, const std::vector<uint8_t>& bytes);

// The profile of cluster k of a stream as a disk holds it: zeros after the stream's end.
Candidate profileOf(const std::vector<uint8_t>& stream, uint32_t k);

// A cluster of a recording's stream: cluster k of it, its first clock at(k) and offset
// later, its cuts carrying what the content of recording tells (0: nothing, as LPCM):
// the frame of AC-3 that the cut after cluster k splits checks across into cluster k + 1
// of the same recording, and into no other's.
Candidate clusterOfRecording(uint32_t cluster, int recording, uint64_t k, uint64_t offset = 0);

// The candidates' chains, as their clusters, each from a head that no tail took, in the
// order of their first clusters; with the number of gaps in each when asked.
std::vector<std::vector<uint32_t>> chainsOf(const std::vector<Candidate>& candidates,
                                            std::vector<uint32_t>* gaps = nullptr);
