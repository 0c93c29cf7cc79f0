// The MPEG video elementary stream of a recording, as far as the recovery reads it: its
// start codes (00 00 01 and a code) found across the payloads that carry the stream,
// the sequence header (B3) whose picture size, aspect, frame rate and bit rate are the
// recording's format, and the sequence end code (B7) after which nothing of that
// sequence follows. Two recordings of other qualities differ in their sequence headers.
#pragma once

#include <cstdint>

inline constexpr uint8_t VideoSequenceHeader = 0xB3;
inline constexpr uint8_t VideoSequenceEnd = 0xB7;

// The format of a sequence header, from the bytes after its start code (size, aspect,
// frame rate, bit rate), as a code from 1 to 127.
inline constexpr uint32_t VideoFormatBytes = 7;
uint8_t videoFormatCode(const uint8_t* fields);

// Whether the bytes start with a sequence header's start code.
bool startsWithSequenceHeader(const uint8_t* bytes, uint32_t size);

// Where the video stands at a cut, as one code: the row of the slice met (1 to
// VideoRowsCounted, the rows counted round), VideoPictureCode for any other start code
// (a picture's header or extension, a GOP, a sequence header or end), VideoPlaceUnknown
// where nothing is known. Slices come row by row from the first in every picture, and a
// row may have more than one: at a cut, the first code after it is the last code's row,
// the next, or (after the last row) a picture's; after a picture's codes, row 1 or more
// codes.
inline constexpr uint8_t VideoPlaceUnknown = 0;
inline constexpr uint8_t VideoRowsCounted = 30;
inline constexpr uint8_t VideoPictureCode = 31;
bool videoPlacesFollow(uint8_t before, uint8_t after);

// The video's start codes, fed a payload at a time: the format of the first sequence
// header met, where the first code met and the last one stand, and whether the
// sequence's end code came last.
class VideoCodes {
 public:
  void feed(const uint8_t* bytes, uint32_t size);
  uint8_t format() const { return format_; }
  // The end code was met and no start code after it.
  bool ended() const { return ended_; }
  uint8_t firstPlace() const { return first_; }
  // Unknown where the bytes end in zeros that may begin a code the cut splits.
  uint8_t lastPlace() const { return zeros_ > 0 || afterPrefix_ ? VideoPlaceUnknown : last_; }

 private:
  void found(uint8_t code);

  uint32_t zeros_ = 0;        // zero bytes before the position, up to 2
  bool afterPrefix_ = false;  // 00 00 01 before the position: a code comes next
  uint8_t fields_[VideoFormatBytes] = {};
  uint32_t fieldsWanted_ = 0;  // bytes of a sequence header's fields still to come
  uint8_t format_ = 0;
  bool ended_ = false;
  uint8_t first_ = VideoPlaceUnknown;
  uint8_t last_ = VideoPlaceUnknown;
};
