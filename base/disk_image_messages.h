// The messages of the Windows program's disk images (the menu commands, the open-file
// dialog, the image's progress dialog, its map window, its report and the question
// that follows), named here so that their numbers are given in one place.
#pragma once

inline constexpr int MsgMakeImageCommand = 247;
inline constexpr int MsgOpenImageCommand = 248;
inline constexpr int MsgDiskImageFiles = 249;  // the open-file dialog's filter
inline constexpr int MsgImageCaption = 250;    // the progress dialog's and report's caption
inline constexpr int MsgImageAreaLine = 251;   // "Area %d of 4: %s"
inline constexpr int MsgImagePhaseLine = 252;  // "%s, pass %d"
inline constexpr int MsgImageRescuedLine = 253;
inline constexpr int MsgImageBadLine = 254;
inline constexpr int MsgImageRateLine = 255;
inline constexpr int MsgImagePartly = 256;     // the map's legend
inline constexpr int MsgImageBlockSize = 257;  // the map's legend
inline constexpr int MsgWorkThroughImage = 258;
inline constexpr int MsgImageReportLabel = 259;
inline constexpr int MsgImageStopped = 260;
inline constexpr int MsgImageWhole = 261;
