// A sample of a recording to look at before copying it: its first 16 MiB written to a
// new .mpg file in the user's folder of temporary files and opened with the user's
// player (base/shell_open). A deleted or lost recording of the recovery's list, or a
// file of the tree. The samples of the session are deleted when the program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RecoveryList;

// The texts of samples: the command's, and the word when no recording is selected.

// The bytes a sample holds at most.
inline constexpr uint64_t SampleBytes = 16ull << 20;
// The extension of a sample, which the user's player knows.
inline constexpr char SampleExtension[] = ".mpg";

// Writes the first SampleBytes of the bytes in the clusters (in their order, the first
// from firstOffset on, size bytes in all) as a new file in the folder of temporary
// files, named after name with the sample's extension (numbered when that name is
// taken). 0 with its path in path, or -1 after a message; a sample that could not be
// written whole is deleted.
int writeSample(const std::vector<uint32_t>& clusters, uint32_t firstOffset, uint64_t size,
                const char* name, std::string* path);

// The clusters a sample of the tree's node takes: along its chain in FAT 1, as far as
// the chain goes and no further than the sample's bytes.
std::vector<uint32_t> nodeSampleClusters(int node);

// Whether the tree's node is a file a sample can be made of (a file with bytes).
bool nodeHasSample(int node);

// Writes a sample and opens it: of the item of the recovery's list, of the tree's
// node. 0, or -1 after a message (none selected: told so).
int playRecoverySample(const RecoveryList& list, size_t index);
int playNodeSample(int node);

// The samples written in this session, in order.
const std::vector<std::string>& samplesWritten();
// Deletes them (a sample the player still holds open stays); tells nobody.
void deleteSamples();
