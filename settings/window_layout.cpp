/*
 * Converts window sizes and column widths between plain numbers and the few bytes the settings
 * hold for them. A size takes four bytes, width before height, each low byte first; a column takes
 * one byte that counts steps. Zero means nothing kept in both forms, so the writers refuse or
 * raise a value that would be stored as zero. Each writer reports whether its bytes changed, and
 * rememberWindow gathers the reports to decide whether the file is written.
 */
#include "settings/window_layout.h"

#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

uint8_t* sizeBytes(int window) {
  switch (window) {
    case LayoutRecoveryWindow:
      return settings.recoveryWindowSize;
    case LayoutRescueReport:
      return settings.rescueReportSize;
    case LayoutMainWindow:
      return settings.mainWindowSize;
  }
  return nullptr;
}

int get16(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8;
}

bool put16(uint8_t* bytes, int value) {
  if (value < 0) value = 0;
  if (value > 0xFFFF) value = 0xFFFF;
  bool changed = get16(bytes) != value;
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  return changed;
}

}  // namespace

bool keptWindowSize(int window, int* width, int* height) {
  const uint8_t* bytes = sizeBytes(window);
  if (!bytes) return false;
  int w = get16(bytes);
  int h = get16(bytes + 2);
  // Half a size is no size: both are written together.
  if (w == 0 || h == 0) return false;
  *width = w;
  *height = h;
  return true;
}

bool keepWindowSize(int window, int width, int height) {
  uint8_t* bytes = sizeBytes(window);
  if (!bytes || width <= 0 || height <= 0) return false;
  bool changed = put16(bytes, width);
  // put16 stands on the left so that the height is stored even when the width has changed; the
  // other way round, || would skip it.
  return put16(bytes + 2, height) || changed;
}

int keptColumnWidth(int column) {
  if (column < 0 || column >= LayoutColumnCount) return 0;
  return settings.recoveryColumns[column] * LayoutColumnStep;
}

bool keepColumnWidth(int column, int width) {
  if (column < 0 || column >= LayoutColumnCount) return false;
  // Half a step is added before dividing: 101 gives 25 steps, read back as 100, and 102 gives 26,
  // read back as 104.
  int steps = (width + LayoutColumnStep / 2) / LayoutColumnStep;
  if (steps < 1) steps = 1;
  if (steps > 255) steps = 255;
  uint8_t stored = static_cast<uint8_t>(steps);
  if (settings.recoveryColumns[column] == stored) return false;
  settings.recoveryColumns[column] = stored;
  return true;
}

int rememberWindow(int window, int width, int height, const int* widths, int columnCount) {
  bool changed = keepWindowSize(window, width, height);
  for (int column = 0; column < columnCount && column < LayoutColumnCount; ++column) {
    if (keepColumnWidth(column, widths[column])) changed = true;
  }
  return changed ? writeConfigFile() : 0;
}
