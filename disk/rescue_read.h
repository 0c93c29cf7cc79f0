// Cluster reads for rescue copies off a failing recorder disk. A cluster that cannot
// be read whole is read again sector by sector, each sector tried a few times; the
// sectors that stay unreadable are filled with zeros and named to the caller. A failed
// read here never closes the device. A disk on which no sector of many clusters in a
// row can be read has stopped answering: the reads end there with a message.
#pragma once

#include <cstdint>
#include <vector>

// Reads of one sector before it counts as unreadable.
inline constexpr int RescueSectorTries = 3;
// Clusters in a row without one readable sector that end the reads.
inline constexpr uint32_t RescueDeadClusterLimit = 32;

// Reads the first sectors (1 to 1024) of the FS1 cluster that begins at sector into
// buffer. unreadable receives the sectors (0-based within the cluster) that stayed
// unreadable; they are zeros in buffer. While a read runs the progress dialog's messages
// are dispatched (disk/disk_reader.h). 0 (with or without unreadable sectors), or -1 after a
// message when the disk is not open or has stopped answering, or without one when the user
// confirmed an Abort meanwhile.
int rescueReadLargeCluster(uint32_t sector, uint32_t sectors, uint8_t* buffer,
                           std::vector<uint32_t>* unreadable);
// The same after the whole cluster was read already (by a reader ahead of the copy): the
// read gave done bytes of it, all of them when whole. Only what it did not give is read
// again.
int rescueAfterWholeRead(uint32_t sector, uint32_t sectors, uint8_t* buffer, bool whole,
                         uint32_t done, std::vector<uint32_t>* unreadable);

// Clusters of which no sector could be read, counted in a row: RescueDeadClusterLimit of
// them mean the disk stopped answering. The rescue copy's reads and the recovery's
// search hold a disk to this one rule.
struct DeadRun {
  uint32_t inRow = 0;
  bool stopped = false;
  void readable() { inRow = 0; }
  void dead() {
    if (++inRow >= RescueDeadClusterLimit) stopped = true;
  }
};

// Reads the bytes quietly (the device stays open); where the whole read fails, each
// sector on its own, a sector that cannot be read left as zeros. readable (may be null)
// receives a flag for each sector. 0 when all was read, 1 when some sector was, -1 when
// none was. Once the user has stopped the work, the sectors not read yet count as
// unreadable and no more is read.
int readSectorsQuietly(uint64_t offset, uint8_t* bytes, uint32_t size,
                       std::vector<bool>* readable = nullptr);

// A new run of reads: no dead clusters counted, the disk not given up.
void resetRescueReads();
// True when the reads ended because the disk stopped answering.
bool rescueDiskStopped();
