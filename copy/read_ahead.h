// Reading ahead of a copy's writes: a thread of its own reads the clusters the copy
// asks for, in the order asked, into a ring of buffers, while the copy writes the ones
// before. The disk's arm and the target's then work at the same time, and a copy takes
// about the longer of the read and the write time instead of their sum. A read that
// fails is handed on as failed, with the system's error, for the copy to tell when it
// reaches that cluster, as it tells any failed read: nothing here shows anything, and
// the device stays open.
//
// The reader and its ring outlive a copy: the next file's copy takes them up again, so
// that a copy of many small files neither starts a thread nor maps fresh memory for
// each. And when the copy comes to a cluster the reader has not begun (its thread has
// not had a processor since it was asked), the copy reads that cluster itself instead
// of waiting for the reader's turn; one read at a time either way.
#pragma once

#include <cstdint>

// Buffers of the ring: 4 MiB of clusters.
inline constexpr uint32_t ReadAheadDepth = 8;

// A cluster as the reader hands it on.
struct ReadCluster {
  uint8_t* bytes = nullptr;  // a cluster's room, page-aligned; the copy's until released
  bool whole = false;        // the read gave every byte
  uint32_t done = 0;         // bytes the read gave
  uint32_t error = 0;        // the system's error of a read that failed
};

struct ReadAhead;

// Starts the reader with depth buffers (1: each cluster is read only when the one before
// was released, as a copy without reading ahead reads), or takes up the one kept from
// the last copy. nullptr after the memory message.
ReadAhead* startReadAhead(uint32_t depth = ReadAheadDepth);
// Ends the copy's use of the reader, waiting for a read under way; clusters asked for
// and not begun are not read. The reader and its ring are kept for the next copy.
void stopReadAhead(ReadAhead* ahead);
// Ends the kept reader's thread and frees its ring (done at the program's end too).
void releaseReadAhead();

// Asks for LargeClusterSize bytes at the disk's byte offset, after the ones asked for
// before. False when every buffer is taken: ask again after a release.
bool requestCluster(ReadAhead* ahead, uint64_t offset);
// How many more clusters may be asked for now.
uint32_t freeBuffers(const ReadAhead* ahead);
// The first cluster asked for and not yet taken, once it is read.
ReadCluster takeCluster(ReadAhead* ahead);
// Gives the buffer of the cluster taken last back to the ring.
void releaseCluster(ReadAhead* ahead);

// Waits until no read is under way and starts none until resumed: the copy reads the
// disk itself meanwhile (a rescue copy's sector by sector).
void pauseReadAhead(ReadAhead* ahead);
void resumeReadAhead(ReadAhead* ahead);
