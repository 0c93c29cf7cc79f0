/*
 * Serialises a description of recordings into one big-endian byte image, growing a single vector
 * from front to back: the file header, then for each recording its header, its part records and
 * the lists its layout has. One row of an offset table decides where each header field lands, so
 * the same writing code serves the six layouts. The counts can be set apart from the data that is
 * really written, which makes files that contradict themselves. The finished bytes can be put on a
 * disk image, and a fixed set of three recordings serves as sample content.
 */
#include "tests/support/mmedb_builder.h"

#include <algorithm>
#include <cstdio>

namespace mmedb {

namespace {

constexpr size_t FileHeaderSize = 72;
// The two paths fill bytes 0 to 127, the size stands at 160 and the duration at 180. What build
// does not write stays zero.
constexpr size_t PartRecordSize = 232;
constexpr size_t PathUnits = 32;

// One row per layout, in the member order of Fields. Layouts 2 and 3 share all their offsets, and
// in each row the part count stands 12 bytes before the end of the header.
const Fields Layouts[LayoutCount] = {
    {228, 88, 100, 103, 115, 116, 138, 216, 0},  {236, 92, 108, 111, 123, 124, 146, 224, 1},
    {244, 100, 116, 119, 131, 132, 154, 232, 2}, {244, 100, 116, 119, 131, 132, 154, 232, 2},
    {252, 100, 116, 119, 139, 140, 162, 240, 2}, {260, 100, 116, 119, 139, 140, 162, 248, 2},
};

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void put64(uint8_t* p, uint64_t v) {
  put32(p, static_cast<uint32_t>(v >> 32));
  put32(p + 4, static_cast<uint32_t>(v));
}

// UTF-16 big-endian units into count units at p, cut or padded with NUL units.
void putUnits(uint8_t* p, const std::u16string& text, size_t count) {
  // A text of count units or more fills the field and leaves no closing NUL.
  for (size_t i = 0; i < count; ++i)
    put16(p + 2 * i, i < text.size() ? static_cast<uint16_t>(text[i]) : 0);
}

// A trailing list: its count, then items that the reader skips unread.
void appendList(std::vector<uint8_t>& out, uint16_t count, size_t itemSize) {
  size_t at = out.size();
  // The 8-byte head is written even for an empty list. Two items of 96 bytes give 8 + 192 = 200
  // bytes; the non-zero filler stands out if a reader takes item bytes for the next record.
  out.resize(at + 8 + count * itemSize, 0xA5);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(at),
            out.begin() + static_cast<std::ptrdiff_t>(at + 8), 0);
  put16(out.data() + at, count);
}

}  // namespace

// layout must be 0 to LayoutCount - 1, as it indexes the table directly.
const Fields& fields(int layout) {
  return Layouts[layout];
}

int probeNameLength(int layout) {
  return layout == 0 ? 20 : 22;
}

std::string partName(int layout, const std::string& prefix) {
  std::string name = prefix;
  // A prefix that already has the length or more is kept whole, not cut.
  if (name.size() < static_cast<size_t>(probeNameLength(layout)))
    name.resize(probeNameLength(layout), '0');
  return name;
}

std::vector<uint8_t> build(const Database& database) {
  const Fields& f = fields(database.layout);
  std::vector<uint8_t> out(FileHeaderSize, 0);
  // A count of 0 or more is written as given, even if it disagrees with the recordings that
  // follow.
  uint32_t count = database.count >= 0 ? static_cast<uint32_t>(database.count)
                                       : static_cast<uint32_t>(database.recordings.size());
  put32(out.data() + 8, count);
  for (const Recording& recording : database.recordings) {
    std::vector<uint8_t> header(f.header, 0);
    uint8_t* start = header.data() + f.start;
    put16(start, recording.start.year);
    put16(start + 2, recording.start.month);
    put16(start + 4, recording.start.day);
    put16(start + 6, recording.start.hour);
    start[8] = recording.start.minute;
    start[9] = recording.start.second;
    header[f.source] = recording.source;
    for (size_t i = 0; i < 6; ++i)
      header[f.channel + i] =
          i < recording.channel.size() ? static_cast<uint8_t>(recording.channel[i]) : ' ';
    header[f.quality] = recording.quality;
    uint8_t* nameTime = header.data() + f.nameTime;
    put16(nameTime, recording.nameTime.year);
    nameTime[2] = recording.nameTime.month;
    nameTime[3] = recording.nameTime.day;
    nameTime[4] = recording.nameTime.hour;
    nameTime[5] = recording.nameTime.minute;
    putUnits(header.data() + f.title,
             recording.rawTitle.empty() ? image::utf16(recording.title) : recording.rawTitle, 33);
    // Only the stored number changes here; the loop below still writes each element of parts.
    int parts =
        recording.partCount >= 0 ? recording.partCount : static_cast<int>(recording.parts.size());
    put16(header.data() + f.partCount, static_cast<uint16_t>(parts));
    out.insert(out.end(), header.begin(), header.end());

    for (const Part& part : recording.parts) {
      uint8_t record[PartRecordSize] = {};
      std::u16string name = image::utf16(part.name);
      // With a 22-character name the path takes 3 + 22 + 4 = 29 of the 32 units, so three NULs
      // close it.
      putUnits(record, u"A:\\" + name + u".str", PathUnits);
      putUnits(record + 64, u"A:\\" + name + u".idx", PathUnits);
      put64(record + 160, part.size);
      put32(record + 180, part.duration);
      out.insert(out.end(), record, record + PartRecordSize);
    }
    // List A must come before list B. A layout without a list drops its count silently: listA has
    // no effect in layout 0, nor listB in layouts 0 and 1.
    if (f.lists >= 1) appendList(out, recording.listA, 96);
    if (f.lists >= 2) appendList(out, recording.listB, 104);
  }
  out.resize(out.size() + database.extraBytes, 0);
  return out;
}

uint32_t addTo(image::DiskImage& disk, const Database& database) {
  return disk.addFs2File("MME", "DB", build(database));
}

Database demoDatabase(int layout) {
  // The name of a part: its number and recording id, then the digits of the
  // recording's name time up to the layout's name length.
  auto name = [layout](const char* id, const NameTime& time) {
    char digits[32];
    // An 8-character id, 12 digits of date and time and the closing 00 make 22 characters. Layout
    // 0 cuts this to 20 and so loses just the 00: 0000A1B2200803141930.
    snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u00", time.year, time.month, time.day,
             time.hour, time.minute);
    return (std::string(id) + digits).substr(0, static_cast<size_t>(probeNameLength(layout)));
  };
  Database database;
  database.layout = layout;

  Recording news;
  news.title = "News";
  news.nameTime = {2008, 3, 14, 19, 30};
  news.start = {2008, 3, 14, 19, 30, 5};
  news.source = 0;
  news.channel = "BBC1  ";
  news.quality = 2;
  news.parts = {{name("0000A1B2", news.nameTime), 3 * 524288 + 1000, 1805}};
  news.listA = 2;
  database.recordings.push_back(news);

  Recording film;
  film.title = "Film night";
  film.nameTime = {2008, 3, 15, 21, 0};
  film.start = {2008, 3, 15, 21, 0, 0};
  film.source = 1;
  film.quality = 1;
  // The three names differ only in their first four digits; the id after them and the name time
  // are the same.
  film.parts = {{name("0001C3D4", film.nameTime), 2 * 524288, 2400},
                {name("0002C3D4", film.nameTime), 524288 + 4096, 1200},
                {name("0003C3D4", film.nameTime), 700000, 900}};
  film.listB = 1;
  database.recordings.push_back(film);

  Recording concert;
  concert.title = "Concert";
  concert.nameTime = {2008, 3, 16, 18, 45};
  concert.start = {2008, 3, 16, 18, 45, 30};
  concert.source = 0x77;
  concert.quality = 3;
  concert.parts = {{name("0000E5F6", concert.nameTime), 2500000, 3600}};
  database.recordings.push_back(concert);
  return database;
}

}  // namespace mmedb
