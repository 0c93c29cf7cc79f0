// make_art: draws the Windows program's art and writes it as resource files.
//   make_art OUTDIR   writes OUTDIR/ravelin.ico (program icon, 16 and 32 px)
//                     and OUTDIR/tree.bmp (the tree control's 13 pictures)
// Everything is drawn here from rectangles, lines, circles and a tiny pixel
// font, in the 16 standard Windows colours, so the build needs no image tools.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The 16 standard VGA/Windows colours; the pictures use their indices.
enum Colour : uint8_t {
  kBlack,
  kDarkRed,
  kDarkGreen,
  kOlive,
  kNavy,
  kPurple,
  kTeal,
  kSilver,
  kGrey,
  kRed,
  kGreen,
  kYellow,
  kBlue,
  kMagenta,
  kCyan,
  kWhite,
  kClear,  // icon only: transparent, through the AND mask
};

struct Rgb {
  uint8_t r, g, b;
};

constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// ---------------------------------------------------------------------------
// Canvas and drawing helpers. Pixel (x, y) covers [x, x+1) x [y, y+1) and
// shapes are tested at pixel centres: circle(7.5, 7.5, 7.5) is a round disc
// 15 pixels across, centred on pixel (7, 7).

struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;

  Canvas(int w, int h, uint8_t background) : width(w), height(h), pixels(w * h, background) {}

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t at(int x, int y) const { return pixels[y * width + x]; }
  void set(int x, int y, uint8_t c) {
    if (contains(x, y)) pixels[y * width + x] = c;
  }
};

// A region of the plane, tested at a point.
using Shape = std::function<bool(double x, double y)>;

Shape circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

// The band between two circles around (cx, cy): r0 < distance <= r1.
Shape ring(double cx, double cy, double r0, double r1) {
  return [=](double x, double y) {
    double d = std::hypot(x - cx, y - cy);
    return d > r0 && d <= r1;
  };
}

// Pixels x0..x1, y0..y1 inclusive, corners rounded with radius r (r = 2 cuts
// the corner pixel, r = 4 cuts three).
Shape roundRect(int x0, int y0, int x1, int y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 + 1 || y < y0 || y > y1 + 1) return false;
    double dx = std::max({x0 + r - x, 0.0, x - (x1 + 1 - r)});
    double dy = std::max({y0 + r - y, 0.0, y - (y1 + 1 - r)});
    return dx * dx + dy * dy <= r * r;
  };
}

// A convex polygon given by its corners (edge coordinates), in either winding.
Shape polygon(std::vector<std::pair<double, double>> corners) {
  return [=](double x, double y) {
    bool negative = false, positive = false;
    for (size_t i = 0; i < corners.size(); ++i) {
      auto [px, py] = corners[i];
      auto [qx, qy] = corners[(i + 1) % corners.size()];
      double side = (qx - px) * (y - py) - (qy - py) * (x - px);
      negative |= side < 0;
      positive |= side > 0;
    }
    return !(negative && positive);
  };
}

// The wedge between two directions from (cx, cy), in degrees clockwise from
// the positive x axis (y grows downwards), a0 < a1 within -180..180.
Shape sector(double cx, double cy, double a0, double a1) {
  return [=](double x, double y) {
    double a = std::atan2(y - cy, x - cx) * 180 / 3.14159265358979;
    return a >= a0 && a <= a1;
  };
}

Shape both(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && b(x, y); };
}

bool covers(const Shape& s, int x, int y) {
  return s(x + 0.5, y + 0.5);
}

// Fills the shape; its border pixels (those with a side neighbour outside)
// take the outline colour. Pass the fill colour twice for no outline.
void paint(Canvas& c, const Shape& s, uint8_t fill, uint8_t outline) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      if (!covers(s, x, y)) continue;
      bool edge = !covers(s, x - 1, y) || !covers(s, x + 1, y) || !covers(s, x, y - 1) ||
                  !covers(s, x, y + 1);
      c.set(x, y, edge ? outline : fill);
    }
}

void fillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      c.set(x, y, colour);
}

void hline(Canvas& c, int x0, int x1, int y, uint8_t colour) {
  fillRect(c, x0, y, x1, y, colour);
}
void vline(Canvas& c, int x, int y0, int y1, uint8_t colour) {
  fillRect(c, x, y0, x, y1, colour);
}

// Bresenham line between pixel positions, both ends included.
void line(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  for (;;) {
    c.set(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Recolours the pixels of one colour inside a shape (shading on a filled area).
void tint(Canvas& c, const Shape& s, uint8_t from, uint8_t to) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (covers(s, x, y) && c.at(x, y) == from) c.set(x, y, to);
}

void blit(Canvas& dst, const Canvas& src, int x0, int y0) {
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      dst.set(x0 + x, y0 + y, src.at(x, y));
}

// ---------------------------------------------------------------------------
// Pixel font: 3 x 5 glyphs for the few letters the pictures need. The short
// lower-case letters leave the top row empty and sit on the digits' baseline.

struct Glyph {
  char ch;
  std::array<std::string_view, 5> rows;
};

constexpr Glyph kFont[] = {
    {'J', {".##", "..#", "..#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'M', {"#.#", "###", "###", "#.#", "#.#"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}}, {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}}, {'v', {"...", "#.#", "#.#", "#.#", ".#."}},
    {'r', {"...", "#.#", "##.", "#..", "#.."}}, {'o', {"...", ".#.", "#.#", "#.#", ".#."}},
    {'e', {".#.", "#.#", "###", "#..", ".##"}},
};

constexpr int kGlyphWidth = 3, kGlyphGap = 1;

int textWidth(std::string_view text) {
  return static_cast<int>(text.size()) * (kGlyphWidth + kGlyphGap) - kGlyphGap;
}

// Draws text with its top-left corner at (x, y); rows y..y+4.
void text(Canvas& c, int x, int y, std::string_view s, uint8_t colour) {
  for (char ch : s) {
    for (const Glyph& g : kFont) {
      if (g.ch != ch) continue;
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < kGlyphWidth; ++col)
          if (g.rows[row][col] == '#') c.set(x + col, y + row, colour);
    }
    x += kGlyphWidth + kGlyphGap;
  }
}

// Text centred on pixel column mid (the words used are all an odd width).
void centredText(Canvas& c, int mid, int y, std::string_view s, uint8_t colour) {
  text(c, mid - textWidth(s) / 2, y, s, colour);
}

// ---------------------------------------------------------------------------
// Shared parts of the tree pictures.

// A yellow folder filling x0..x1, y0..y1: a tab on the top left, a light
// edge along the top and left, a shaded one along the bottom and right.
void folder(Canvas& c, int x0, int y0, int x1, int y1) {
  paint(c, roundRect(x0, y0, x0 + 6, y0 + 2, 2), kYellow, kBlack);
  paint(c, roundRect(x0, y0 + 2, x1, y1, 2), kYellow, kBlack);
  hline(c, x0 + 1, x0 + 5, y0 + 2, kYellow);  // the tab opens into the body
  c.set(x0, y0 + 2, kBlack);
  // The front cover, lit along its top edge, shaded along the bottom.
  hline(c, x0 + 1, x1 - 1, y0 + 3, kOlive);
  hline(c, x0 + 1, x1 - 1, y0 + 4, kWhite);
  hline(c, x0 + 1, x1 - 1, y1 - 1, kOlive);
  vline(c, x1 - 1, y0 + 5, y1 - 1, kOlive);
}

// A compact disc filling the circle of radius r around (cx, cy): silver with
// a dark rim, light caught in arcs along the grooves, and optionally the hub.
void disc(Canvas& c, double cx, double cy, double r, bool hub) {
  paint(c, circle(cx, cy, r), kSilver, kGrey);
  auto arc = [&](double r0, double r1, double a0, double a1, uint8_t colour) {
    tint(c, both(ring(cx, cy, r0, r1), sector(cx, cy, a0, a1)), kSilver, colour);
  };
  double k = r / 7.5;  // the arcs scale with the disc
  arc(3.5 * k, 5.5 * k, -170, -100, kWhite);
  arc(5.5 * k, 6.5 * k, -150, -115, kCyan);
  arc(3.5 * k, 5.5 * k, 10, 80, kWhite);
  arc(5.5 * k, 6.5 * k, 30, 65, kMagenta);
  if (hub) paint(c, circle(cx, cy, r >= 7 ? 2.6 : 1.6), kWhite, kGrey);
}

// A rounded badge across the picture with a word in white.
void badge(Canvas& c, std::string_view word, uint8_t fill, uint8_t light) {
  paint(c, roundRect(0, 3, 15, 13, 2), fill, kBlack);
  hline(c, 2, 13, 4, light);
  centredText(c, 7, 6, word, kWhite);
}

// A round mark in the given colours with "e1", "e2" or "e3".
void episodeMark(Canvas& c, std::string_view word, uint8_t fill, uint8_t outline, uint8_t ink) {
  paint(c, circle(7.5, 7.5, 7.5), fill, outline);
  tint(c, both(ring(7.5, 7.5, 5.2, 6.5), sector(7.5, 7.5, -170, -100)), fill, kWhite);
  centredText(c, 7, 5, word, ink);
}

// ---------------------------------------------------------------------------
// The tree pictures, one function each, each on a white 16 x 16 canvas.

void drawFolder(Canvas& c) {
  folder(c, 0, 2, 15, 14);
}

void drawTextPage(Canvas& c) {
  // A page with its top-right corner folded over.
  paint(c, polygon({{2, 0}, {11, 0}, {14, 3}, {14, 16}, {2, 16}}), kWhite, kBlack);
  paint(c, polygon({{10, 0}, {14, 4}, {10, 4}}), kSilver, kBlack);
  // Lines of text.
  hline(c, 4, 8, 3, kGrey);
  hline(c, 4, 11, 5, kGrey);
  hline(c, 4, 10, 7, kGrey);
  hline(c, 4, 11, 9, kGrey);
  hline(c, 4, 9, 11, kGrey);
  hline(c, 4, 11, 13, kGrey);
}

void drawJpg(Canvas& c) {
  badge(c, "JPG", kTeal, kCyan);
}

void drawMusic(Canvas& c) {
  // Two beamed quavers.
  paint(c, roundRect(1, 11, 5, 14, 2), kNavy, kNavy);
  paint(c, roundRect(9, 9, 13, 12, 2), kNavy, kNavy);
  c.set(2, 12, kBlue);
  c.set(10, 10, kBlue);
  vline(c, 5, 3, 12, kNavy);
  vline(c, 13, 1, 10, kNavy);
  line(c, 5, 3, 13, 1, kNavy);
  line(c, 5, 4, 13, 2, kNavy);
  line(c, 5, 5, 13, 3, kNavy);
}

void drawFilm(Canvas& c) {
  fillRect(c, 2, 0, 13, 15, kBlack);
  // Sprocket holes down both edges.
  for (int y = 1; y < 16; y += 2) {
    c.set(3, y, kWhite);
    c.set(12, y, kWhite);
  }
  // Three frames: sky over a green hill.
  for (int top : {1, 6, 11}) {
    fillRect(c, 5, top, 10, top + 3, kCyan);
    hline(c, 5, 10, top + 3, kGreen);
    hline(c, 7, 9, top + 2, kGreen);
    c.set(6, top, kWhite);
  }
}

void drawVroDisc(Canvas& c) {
  disc(c, 7.5, 7.5, 7.5, false);
  // A white label band across the middle carries the word.
  Shape band = both(circle(7.5, 7.5, 6.5), roundRect(0, 5, 15, 10, 0));
  for (uint8_t colour : {kSilver, kCyan, kMagenta})
    tint(c, band, colour, kWhite);
  centredText(c, 7, 5, "vro", kNavy);
}

void drawMp3(Canvas& c) {
  badge(c, "MP3", kPurple, kMagenta);
}

void drawE1(Canvas& c) {
  episodeMark(c, "e1", kGreen, kDarkGreen, kBlack);
}
void drawE2(Canvas& c) {
  episodeMark(c, "e2", kYellow, kOlive, kBlack);
}
void drawE3(Canvas& c) {
  episodeMark(c, "e3", kRed, kDarkRed, kWhite);
}

void drawVroFolder(Canvas& c) {
  folder(c, 0, 2, 15, 14);
  centredText(c, 7, 7, "vro", kNavy);
}

void drawDisc(Canvas& c) {
  disc(c, 7.5, 7.5, 7.5, true);
}

void drawDiscWithFolder(Canvas& c) {
  disc(c, 5.5, 5.5, 5.5, true);
  folder(c, 5, 7, 15, 15);
}

// ---------------------------------------------------------------------------
// The program icon: a hard disk with a dark-blue ravelin (the triangular
// outwork of a fortress) on its lid and a red recording dot. Outside the
// case the icon is transparent.

Canvas drawIcon(int size) {
  Canvas c(size, size, kClear);
  if (size >= 32) {
    paint(c, roundRect(1, 4, 30, 27, 4), kSilver, kBlack);
    hline(c, 3, 28, 5, kWhite);
    vline(c, 2, 6, 21, kWhite);
    // The front of the case, with its activity light.
    hline(c, 1, 30, 22, kBlack);
    fillRect(c, 2, 23, 29, 26, kGrey);
    hline(c, 3, 28, 23, kSilver);
    hline(c, 5, 8, 25, kGreen);
    // Screws.
    for (auto [x, y] : {std::pair{4, 7}, {27, 7}, {4, 19}, {27, 19}})
      c.set(x, y, kGrey);
    // The ravelin: two faces, one lit, meeting at the salient point.
    Shape ravelin = polygon({{7, 7}, {24, 7}, {24, 12}, {15.5, 21.5}, {7, 12}});
    paint(c, ravelin, kNavy, kBlack);
    tint(c, both(ravelin, [](double x, double) { return x < 15.5; }), kNavy, kBlue);
    // The recording dot.
    paint(c, circle(25, 17, 4), kRed, kDarkRed);
    c.set(23, 15, kWhite);
    c.set(24, 15, kWhite);
    c.set(23, 16, kWhite);
  } else {
    paint(c, roundRect(0, 2, 15, 14, 2), kSilver, kBlack);
    hline(c, 1, 14, 3, kWhite);
    hline(c, 0, 15, 11, kBlack);
    fillRect(c, 1, 12, 14, 13, kGrey);
    c.set(3, 12, kGreen);
    c.set(4, 12, kGreen);
    Shape ravelin = polygon({{2, 4}, {12, 4}, {12, 7}, {7, 11.5}, {2, 7}});
    paint(c, ravelin, kNavy, kBlack);
    tint(c, both(ravelin, [](double x, double) { return x < 7; }), kNavy, kBlue);
    paint(c, circle(12.5, 8.5, 2.5), kRed, kDarkRed);
    c.set(11, 7, kWhite);
  }
  return c;
}

// ---------------------------------------------------------------------------
// File writers.

class Bytes {
 public:
  void u8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) { u8(v & 0xff), u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
  size_t size() const { return data_.size(); }
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

constexpr int kPaletteBytes = 16 * 4;

// Bytes per row of a bottom-up DIB, padded to 4 bytes.
int rowBytes(int width, int bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// BITMAPINFOHEADER for a 4-bit BI_RGB image; ICO images give twice the height.
void infoHeader(Bytes& b, int width, int height, uint32_t imageBytes) {
  b.u32(40);
  b.u32(width);
  b.u32(height);
  b.u16(1);  // planes
  b.u16(4);  // bits per pixel
  b.u32(0);  // BI_RGB
  b.u32(imageBytes);
  b.u32(2835);  // 72 dpi
  b.u32(2835);
  b.u32(16);  // colours used
  b.u32(0);   // all important
}

void palette(Bytes& b) {
  for (const Rgb& c : kPalette)
    b.u8(c.b), b.u8(c.g), b.u8(c.r), b.u8(0);
}

// The 4-bit pixels, bottom row first; transparent pixels are written black.
void pixels4(Bytes& b, const Canvas& c) {
  int stride = rowBytes(c.width, 4);
  for (int y = c.height - 1; y >= 0; --y) {
    for (int x = 0; x < stride * 2; x += 2) {
      auto colour = [&](int px) -> uint32_t {
        if (px >= c.width || c.at(px, y) == kClear) return kBlack;
        return c.at(px, y);
      };
      b.u8(colour(x) << 4 | colour(x + 1));
    }
  }
}

// The 1-bit AND mask, bottom row first: set where the icon is transparent.
void mask1(Bytes& b, const Canvas& c) {
  int stride = rowBytes(c.width, 1);
  for (int y = c.height - 1; y >= 0; --y)
    for (int i = 0; i < stride; ++i) {
      uint32_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        int x = i * 8 + bit;
        if (x < c.width && c.at(x, y) == kClear) bits |= 0x80u >> bit;
      }
      b.u8(bits);
    }
}

Bytes bmpFile(const Canvas& c) {
  uint32_t imageBytes = rowBytes(c.width, 4) * c.height;
  uint32_t offset = 14 + 40 + kPaletteBytes;
  Bytes b;
  b.u8('B'), b.u8('M');
  b.u32(offset + imageBytes);
  b.u32(0);  // reserved
  b.u32(offset);
  infoHeader(b, c.width, c.height, imageBytes);
  palette(b);
  pixels4(b, c);
  return b;
}

Bytes icoFile(const std::vector<Canvas>& images) {
  Bytes b;
  b.u16(0);  // reserved
  b.u16(1);  // icon
  b.u16(images.size());
  uint32_t offset = 6 + 16 * images.size();
  for (const Canvas& c : images) {
    uint32_t size = 40 + kPaletteBytes + (rowBytes(c.width, 4) + rowBytes(c.width, 1)) * c.height;
    b.u8(c.width), b.u8(c.height);
    b.u8(16);  // colours
    b.u8(0);
    b.u16(1);  // planes
    b.u16(4);  // bits per pixel
    b.u32(size);
    b.u32(offset);
    offset += size;
  }
  for (const Canvas& c : images) {
    infoHeader(b, c.width, 2 * c.height, (rowBytes(c.width, 4) + rowBytes(c.width, 1)) * c.height);
    palette(b);
    pixels4(b, c);
    mask1(b, c);
  }
  return b;
}

bool writeFile(const std::filesystem::path& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data().data()), b.size());
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_art: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

Canvas treeStrip() {
  // In the order of the tree control's image indices.
  const std::function<void(Canvas&)> pictures[] = {
      drawFolder, drawTextPage, drawJpg, drawMusic,     drawFilm, drawVroDisc,        drawMp3,
      drawE1,     drawE2,       drawE3,  drawVroFolder, drawDisc, drawDiscWithFolder,
  };
  constexpr int kCount = std::size(pictures);
  Canvas strip(16 * kCount, 16, kWhite);
  for (int i = 0; i < kCount; ++i) {
    Canvas picture(16, 16, kWhite);
    pictures[i](picture);
    blit(strip, picture, 16 * i, 0);
  }
  return strip;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_art OUTDIR\n");
    return 1;
  }
  std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "make_art: cannot create %s: %s\n", dir.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  if (!writeFile(dir / "tree.bmp", bmpFile(treeStrip()))) return 1;
  if (!writeFile(dir / "ravelin.ico", icoFile({drawIcon(16), drawIcon(32)}))) return 1;
  return 0;
}
