// Reading ahead of a copy's writes: the reader's thread (disk/disk_reader.h) reads the
// clusters the copy asks for, in the order asked, into a ring of buffers, while the copy
// writes the ones before. The disk's arm and the target's then work at the same time,
// and a copy takes about the longer of the read and the write time instead of their
// sum. A read that fails is handed on as failed, with the system's error, for the copy
// to tell when it reaches that cluster, as it tells any failed read: nothing here shows
// anything, and the device stays open. A read the user stopped is handed on as given
// up; it may go on into its buffer, which the ring keeps.
//
// The ring outlives a copy: the next file's copy takes it up again, so that a copy of
// many small files maps no fresh memory for each.
#pragma once

#include <cstdint>

// Buffers of the ring: 4 MiB of clusters.
inline constexpr uint32_t ReadAheadDepth = 8;

// A cluster as the reader hands it on.
struct ReadCluster {
  uint8_t* bytes = nullptr;  // a cluster's room, page-aligned; the copy's until released
  bool whole = false;        // the read gave every byte
  bool givenUp = false;      // the user stopped the work before or during the read
  uint32_t done = 0;         // bytes the read gave
  uint32_t error = 0;        // the system's error of a read that failed
};

struct ReadAhead;

// Takes up the ring with depth buffers (1: each cluster is read only when the one before
// was released, as a copy without reading ahead reads), kept from the last copy or new.
// nullptr after the memory message.
ReadAhead* startReadAhead(uint32_t depth = ReadAheadDepth);
// Ends the copy's use of the ring: clusters asked for and not begun are not read, and a
// read under way is waited for when awaitRead is set; after the user stopped the copy it
// is not, and goes on into its buffer. The ring is kept for the next copy, whose reads
// come after it.
void stopReadAhead(ReadAhead* ahead, bool awaitRead);
// Frees the kept ring once no read goes on into it.
void releaseReadAhead();

// Asks for LargeClusterSize bytes at the disk's byte offset, after the ones asked for
// before. False when every buffer is taken: ask again after a release.
bool requestCluster(ReadAhead* ahead, uint64_t offset);
// How many more clusters may be asked for now.
uint32_t freeBuffers(const ReadAhead* ahead);
// The first cluster asked for and not yet taken, once it is read (the windows answered
// meanwhile).
ReadCluster takeCluster(ReadAhead* ahead);
// Gives the buffer of the cluster taken last back to the ring.
void releaseCluster(ReadAhead* ahead);

// No cluster asked for begins until resumed: the copy reads the disk itself meanwhile (a
// rescue copy's sector by sector), and those reads come before the clusters asked.
void pauseReadAhead(ReadAhead* ahead);
void resumeReadAhead(ReadAhead* ahead);
