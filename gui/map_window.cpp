// The occupancy map: the frame "MapM_HDD" over the main window's client area, its pane
// "Map1_HDD" of coloured cells, the legend row and the close button. The same window
// draws the map of the disk's image while it is made: each cell a block of the device's
// bytes, coloured by what the image holds of it. The counting, the colours and the
// legend texts are the engine's; cells, legend and button are placed at the window's
// DPI, the grid counted in the pixels of a 96-DPI screen.
#include <string>
#include <vector>

#include "app/disk_image.h"
#include "base/messages.h"
#include "disk/occupancy_map.h"
#include "gui/app.h"
#include "gui/views.h"
#include "image/image_cells.h"

namespace {

constexpr wchar_t FrameClass[] = L"MapM_HDD";
constexpr wchar_t PaneClass[] = L"Map1_HDD";
constexpr int CloseButton = 1;
constexpr int LegendCount = MapLegendTexts > ImageLegendTexts ? MapLegendTexts : ImageLegendTexts;

// A legend text: its control, and the colours it is shown in.
struct LegendField {
  HWND control = nullptr;
  bool coloured = false;
  COLORREF background = 0;
  bool whiteText = false;
};

struct MapWindow {
  HWND frame = nullptr;
  HWND pane = nullptr;
  HWND button = nullptr;
  bool image = false;  // the image's map, not FAT 1's
  OccupancyMap occupancy;
  ImageCells cells;
  LegendField legend[LegendCount];
};
MapWindow gWindow;

COLORREF colourOf(const MapColour& colour) {
  return RGB(colour.red, colour.green, colour.blue);
}

const MapGrid& grid() {
  return gWindow.image ? gWindow.cells.grid : gWindow.occupancy.grid;
}

uint32_t cellCount() {
  if (gWindow.image) return static_cast<uint32_t>(gWindow.cells.states.size());
  return gWindow.occupancy.cells ? gWindow.occupancy.grid.cellCount : 0;
}

COLORREF cellColour(uint32_t cell) {
  if (gWindow.image) return colourOf(imageCellColours[gWindow.cells.states[cell]]);
  return colourOf(mapCellColours[mapCellState(gWindow.occupancy, cell)]);
}

// Each cell's square at the window's DPI, one brush per colour.
void paintPane(HWND pane) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(pane, &paint);
  UINT dpi = windowDpi(pane);
  std::vector<std::pair<COLORREF, HBRUSH>> brushes;
  for (uint32_t cell = 0; cell < cellCount(); ++cell) {
    COLORREF colour = cellColour(cell);
    HBRUSH brush = nullptr;
    for (const auto& made : brushes)
      if (made.first == colour) brush = made.second;
    if (!brush) {
      brush = CreateSolidBrush(colour);
      brushes.emplace_back(colour, brush);
    }
    MapCellRect square = mapCellRect(grid(), cell);
    RECT rect = {scaled(square.left, dpi), scaled(square.top, dpi), scaled(square.right, dpi),
                 scaled(square.bottom, dpi)};
    FillRect(dc, &rect, brush);
  }
  for (const auto& made : brushes)
    DeleteObject(made.second);
  EndPaint(pane, &paint);
}

LRESULT CALLBACK paneProcedure(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    paintPane(pane);
    return 0;
  }
  return DefWindowProcW(pane, message, wParam, lParam);
}

HWND child(HWND parent, const wchar_t* className, const char* text, DWORD style, DWORD exStyle,
           int id) {
  HWND window = CreateWindowExW(
      exStyle, className, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app.instance, nullptr);
  if (window && app.dialogFont)
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(app.dialogFont), FALSE);
  return window;
}

// The pane's client area in pixels of a 96-DPI screen.
SIZE paneSize() {
  RECT client = {};
  GetClientRect(gWindow.pane, &client);
  UINT dpi = windowDpi(gWindow.pane);
  return {unscaled(client.right, dpi), unscaled(client.bottom, dpi)};
}

// The legend's texts side by side along the bottom, each as wide as the close button's
// drawing surface measures it in the legend's font, so that none is cut.
void placeLegend(const std::string* texts, int count) {
  RECT client;
  GetClientRect(gWindow.frame, &client);
  UINT dpi = windowDpi(gWindow.frame);
  HDC dc = GetDC(gWindow.button);
  HGDIOBJ oldFont = app.dialogFont ? SelectObject(dc, app.dialogFont) : nullptr;
  int x = scaled(4, dpi);
  for (int i = 0; i < LegendCount; ++i) {
    HWND control = gWindow.legend[i].control;
    if (!control) continue;
    if (i >= count || texts[i].empty()) {
      ShowWindow(control, SW_HIDE);
      continue;
    }
    SIZE size = {};
    std::wstring text = widen(texts[i]);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SetWindowTextW(control, text.c_str());
    SetWindowPos(control, nullptr, x, client.bottom - scaled(24, dpi), size.cx, scaled(18, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    x += size.cx;
  }
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(gWindow.button, dc);
  // Fields that moved or shrank leave their old place behind: the strip is painted anew.
  RECT strip = {0, client.bottom - scaled(26, dpi), x > client.right ? x : client.right,
                client.bottom};
  InvalidateRect(gWindow.frame, &strip, TRUE);
  for (int i = 0; i < LegendCount; ++i) {
    if (gWindow.legend[i].control) InvalidateRect(gWindow.legend[i].control, nullptr, TRUE);
  }
}

int countOccupancy() {
  SIZE size = paneSize();
  MapLegend legend;
  if (countOccupancyMap(&gWindow.occupancy, size.cx, size.cy) != 0) return -1;
  buildMapLegend(gWindow.occupancy, &legend);
  std::string texts[LegendCount];
  for (int i = 0; i < legend.count; ++i) {
    texts[i] = legend.texts[i];
    const MapLegendStyle& style = mapLegendStyles[i];
    gWindow.legend[i] = {gWindow.legend[i].control, style.coloured,
                         colourOf(mapCellColours[style.background]), style.whiteText};
  }
  placeLegend(texts, legend.count);
  return 0;
}

void countImage() {
  SIZE size = paneSize();
  if (!imageMapCells(size.cx, size.cy, &gWindow.cells)) return;
  ImageLegendItem legend[ImageLegendTexts];
  buildImageLegend(gWindow.cells, legend);
  std::string texts[LegendCount];
  for (int i = 0; i < ImageLegendTexts; ++i) {
    texts[i] = legend[i].text;
    gWindow.legend[i] = {gWindow.legend[i].control, legend[i].coloured,
                         colourOf(imageCellColours[legend[i].background]), legend[i].whiteText};
  }
  placeLegend(texts, ImageLegendTexts);
}

int createFrame(HWND frame) {
  gWindow.frame = frame;
  RECT client;
  GetClientRect(frame, &client);
  UINT dpi = windowDpi(frame);
  auto s = [dpi](int value) { return scaled(value, dpi); };
  int w = client.right;
  int h = client.bottom;
  gWindow.pane = child(frame, PaneClass, "", 0, WS_EX_CLIENTEDGE, 0);
  gWindow.button = child(frame, L"button", messageText(MsgQuit), WS_TABSTOP, 0, CloseButton);
  if (!gWindow.pane || !gWindow.button) return -1;
  MoveWindow(gWindow.pane, s(4), s(4), w - s(8), h - s(36), FALSE);
  MoveWindow(gWindow.button, w - s(104), h - s(28), s(100), s(24), FALSE);
  for (LegendField& field : gWindow.legend)
    field.control = child(frame, L"static", "", SS_CENTER, 0, -1);
  // The block size is left-aligned.
  SetWindowLongW(gWindow.legend[0].control, GWL_STYLE, WS_CHILD | WS_VISIBLE | SS_LEFT);
  if (!gWindow.image) return countOccupancy();
  countImage();
  return 0;
}

LRESULT legendColours(HWND frame, HDC dc, HWND control, WPARAM wParam, LPARAM lParam) {
  for (const LegendField& field : gWindow.legend) {
    if (field.control != control || !field.coloured) continue;
    SetBkColor(dc, field.background);
    SetTextColor(dc, field.whiteText ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(app.backgroundBrush);
  }
  return DefWindowProcW(frame, WM_CTLCOLORSTATIC, wParam, lParam);
}

LRESULT CALLBACK frameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return createFrame(frame);
    case WM_CTLCOLORSTATIC:
      return legendColours(frame, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                           wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == CloseButton) DestroyWindow(frame);
      return 0;
    case WM_DESTROY:
      releaseOccupancyMap(&gWindow.occupancy);
      gWindow = MapWindow{};
      return 0;
  }
  return DefWindowProcW(frame, message, wParam, lParam);
}

// The frame over the main window's client area below its top 25 pixels.
int createMapWindow(bool image) {
  RECT main;
  GetWindowRect(app.mainWindow, &main);
  int caption = GetSystemMetrics(SM_CYCAPTION);
  int frameWidth = GetSystemMetrics(SM_CXDLGFRAME);
  int frameHeight = GetSystemMetrics(SM_CYDLGFRAME);
  int top = scaled(25, windowDpi(app.mainWindow));
  gWindow = MapWindow{};
  gWindow.image = image;
  HWND frame = CreateWindowExW(0, FrameClass, FrameClass, WS_POPUP | WS_VISIBLE | WS_THICKFRAME,
                               main.left + frameWidth + 1, main.top + caption + frameHeight + top,
                               (main.right - main.left) - 2 * frameWidth - 2,
                               (main.bottom - main.top) - caption - 2 * frameHeight - top - 1,
                               app.mainWindow, nullptr, app.instance, nullptr);
  if (!frame) gWindow = MapWindow{};
  return frame ? 0 : -1;
}

}  // namespace

// Must succeed before openOccupancyMap can create the frame and its pane; 0 if either class fails.
ATOM registerMapClasses() {
  if (!registerWindowClass(FrameClass, frameProcedure)) return 0;
  return registerWindowClass(PaneClass, paneProcedure);
}

int openOccupancyMap() {
  if (!occupancyMapAvailable() || gWindow.frame) return 0;
  return createMapWindow(false);
}

void openImageMap() {
  // An occupancy map open now gives way to the image's.
  if (gWindow.frame && !gWindow.image) DestroyWindow(gWindow.frame);
  if (!gWindow.frame) createMapWindow(true);
}

void refreshImageMap() {
  if (!gWindow.frame || !gWindow.image) return;
  countImage();
  InvalidateRect(gWindow.pane, nullptr, FALSE);
  UpdateWindow(gWindow.pane);
}
