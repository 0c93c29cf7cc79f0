// The messages of disk images and their maps (the image, its map, the imager's areas,
// phases and report, the times of a copy's holes), named here so that their numbers
// are given in one place.
#pragma once

inline constexpr int MsgMapDamaged = 221;  // "... damaged at line %u ..."
inline constexpr int MsgMapUnreadable = 222;
inline constexpr int MsgMapNotSaved = 223;
inline constexpr int MsgImageNotWritten = 224;
inline constexpr int MsgImageOfOtherDisk = 225;
inline constexpr int MsgImageOnRecorderDisk = 226;
inline constexpr int MsgImageWithoutMap = 227;
inline constexpr int MsgImageMissing = 228;
inline constexpr int MsgImageNoSpace = 229;
// The imager's areas, in their order of value, and its phases.
inline constexpr int MsgAreaMetadata = 230;
inline constexpr int MsgAreaUsed = 231;
inline constexpr int MsgAreaFound = 232;
inline constexpr int MsgAreaRest = 233;
inline constexpr int MsgPhaseCopying = 234;
inline constexpr int MsgPhaseTrimming = 235;
inline constexpr int MsgPhaseScraping = 236;
inline constexpr int MsgPhaseRetrying = 237;
inline constexpr int MsgHoleTimes = 238;  // "%s to %s": the recording's times of a hole
inline constexpr int MsgImageDiskStopped = 239;
inline constexpr int MsgRecordingsNotInImage = 240;
inline constexpr int MsgImageRescued = 241;
inline constexpr int MsgImageUnreadable = 242;
inline constexpr int MsgImageNotTried = 243;
