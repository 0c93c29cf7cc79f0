// Pieces joined where the deleted records decide. The content does not tell every cut:
// an AC-3 frame cut at its edge or at its 5/8 point, or MPEG audio, in recordings of one
// encoder whose clocks start alike, leaves a few pieces that may follow a few others. The
// records can: of every way the pieces of such a group may follow one another (each piece
// followed by one that may follow it, or by none), only those are kept that give every
// chain that starts as a recording starts the cluster count and tail fill of a deleted
// record of its own. When exactly one is kept, its links are made. A group is looked at
// only when what may follow each of its pieces, and what may come before, is all in it,
// and it has at most MaxJoinEnds pieces that may be followed.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/clock_chains.h"
#include "recover/recovery_list.h"

inline constexpr size_t MaxJoinEnds = 6;

// What a deleted record asks of the recording it names.
struct RecordShape {
  uint32_t clusters = 0;
  uint32_t fill = 0;  // bytes of its last cluster, up to whole packs
};

// A piece of the candidates as an item, with the candidates that start and end it: its
// head (NoLink when it starts inside a cluster) and the tail it ends with when nothing is
// linked to it (NoLink when its stream ends in its last cluster).
struct Piece {
  RecoveredItem item;
  uint32_t head = NoLink;
  uint32_t tail = NoLink;
};

// Joins the pieces that the records decide, by the continuations of the links.
void joinByRecords(const std::vector<RecordShape>& records, const ClockLinks& links,
                   std::vector<Piece>* pieces);
