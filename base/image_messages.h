// The messages of disk images and their maps (the image, its map, the imager's areas,
// phases and report, the times of a copy's holes), named here so that their numbers
// are given in one place.
#pragma once

inline constexpr int MsgMapDamaged = 224;  // "... damaged at line %u ..."
inline constexpr int MsgMapUnreadable = 225;
inline constexpr int MsgMapNotSaved = 226;
inline constexpr int MsgImageNotWritten = 227;
inline constexpr int MsgImageOfOtherDisk = 228;
inline constexpr int MsgImageOnRecorderDisk = 229;
inline constexpr int MsgImageWithoutMap = 230;
inline constexpr int MsgImageMissing = 231;
inline constexpr int MsgImageNoSpace = 232;
// The imager's areas, in their order of value, and its phases.
inline constexpr int MsgAreaMetadata = 233;
inline constexpr int MsgAreaUsed = 234;
inline constexpr int MsgAreaFound = 235;
inline constexpr int MsgAreaRest = 236;
inline constexpr int MsgPhaseCopying = 237;
inline constexpr int MsgPhaseTrimming = 238;
inline constexpr int MsgPhaseScraping = 239;
inline constexpr int MsgPhaseRetrying = 240;
inline constexpr int MsgHoleTimes = 241;  // "%s to %s": the recording's times of a hole
inline constexpr int MsgImageDiskStopped = 242;
inline constexpr int MsgRecordingsNotInImage = 243;
inline constexpr int MsgImageRescued = 244;
inline constexpr int MsgImageUnreadable = 245;
inline constexpr int MsgImageNotTried = 246;
