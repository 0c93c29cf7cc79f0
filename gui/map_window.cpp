// The occupancy map: the frame "MapM_HDD" over the main window's client area, its pane
// "Map1_HDD" of coloured cells, the legend row and the close button. The counting,
// the colours and the legend texts are the engine's.
#include <string>

#include "base/messages.h"
#include "disk/occupancy_map.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

constexpr wchar_t FrameClass[] = L"MapM_HDD";
constexpr wchar_t PaneClass[] = L"Map1_HDD";
constexpr int CloseButton = 1;

HWND gFrame = nullptr;
OccupancyMap gMap;
HWND gLegend[MapLegendTexts] = {};

COLORREF colourOf(MapCellState state) {
  const MapColour& colour = mapCellColours[state];
  return RGB(colour.red, colour.green, colour.blue);
}

void paintPane(HWND pane) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(pane, &paint);
  for (uint32_t cell = 0; gMap.cells && cell < gMap.grid.cellCount; ++cell) {
    COLORREF colour = colourOf(mapCellState(gMap, cell));
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    MapCellRect square = mapCellRect(gMap.grid, cell);
    Rectangle(dc, square.left, square.top, square.right, square.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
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
           int x, int y, int width, int height, int id) {
  HWND window =
      CreateWindowExW(exStyle, className, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y,
                      width, height, parent, reinterpret_cast<HMENU>(id), app.instance, nullptr);
  if (window && app.dialogFont)
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(app.dialogFont), FALSE);
  return window;
}

int createFrame(HWND frame) {
  RECT client;
  GetClientRect(frame, &client);
  int w = client.right;
  int h = client.bottom;
  HWND pane = child(frame, PaneClass, "", 0, WS_EX_CLIENTEDGE, 4, 4, w - 8, h - 36, 0);
  HWND button = child(frame, L"button", messageText(MapCloseMessage), WS_TABSTOP, 0, w - 104,
                      h - 28, 100, 24, CloseButton);
  if (!pane || !button) return -1;
  RECT paneClient;
  GetClientRect(pane, &paneClient);
  if (countOccupancyMap(&gMap, paneClient.right, paneClient.bottom) != 0) return -1;

  MapLegend legend;
  buildMapLegend(gMap, &legend);
  // Widths as the close button's drawing surface measures them, with the font the
  // legend is drawn in, so that no legend text is cut.
  HDC dc = GetDC(button);
  HGDIOBJ oldFont = app.dialogFont ? SelectObject(dc, app.dialogFont) : nullptr;
  int x = 4;
  for (int i = 0; i < legend.count; ++i) {
    SIZE size = {};
    std::wstring text = widen(legend.texts[i]);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    DWORD align = mapLegendStyles[i].centred ? SS_CENTER : SS_LEFT;
    gLegend[i] = child(frame, L"static", legend.texts[i], align, 0, x, h - 24, size.cx, 18, -1);
    x += size.cx;
  }
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(button, dc);
  return 0;
}

LRESULT legendColours(HWND frame, HDC dc, HWND control, WPARAM wParam, LPARAM lParam) {
  for (int i = 0; i < MapLegendTexts; ++i) {
    if (gLegend[i] != control || !mapLegendStyles[i].coloured) continue;
    const MapLegendStyle& style = mapLegendStyles[i];
    SetBkColor(dc, colourOf(style.background));
    SetTextColor(dc, style.whiteText ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOWTEXT));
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
      releaseOccupancyMap(&gMap);
      for (HWND& text : gLegend)
        text = nullptr;
      gFrame = nullptr;
      return 0;
  }
  return DefWindowProcW(frame, message, wParam, lParam);
}

}  // namespace

ATOM registerMapClasses() {
  if (!registerWindowClass(FrameClass, frameProcedure)) return 0;
  return registerWindowClass(PaneClass, paneProcedure);
}

int openOccupancyMap() {
  if (!occupancyMapAvailable() || gFrame) return 0;
  RECT main;
  GetWindowRect(app.mainWindow, &main);
  int caption = GetSystemMetrics(SM_CYCAPTION);
  int frameWidth = GetSystemMetrics(SM_CXDLGFRAME);
  int frameHeight = GetSystemMetrics(SM_CYDLGFRAME);
  gFrame = CreateWindowExW(0, FrameClass, FrameClass, WS_POPUP | WS_VISIBLE | WS_THICKFRAME,
                           main.left + frameWidth + 1, main.top + caption + frameHeight + 25,
                           (main.right - main.left) - 2 * frameWidth - 2,
                           (main.bottom - main.top) - caption - 2 * frameHeight - 26,
                           app.mainWindow, nullptr, app.instance, nullptr);
  return gFrame ? 0 : -1;
}
