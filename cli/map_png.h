// The occupancy map as a PNG picture: the map window's client area as the Windows
// program lays it out, the drawing pane with its sunken edge, the cells in their
// colours and the legend row below, its texts in a small built-in font.
#pragma once

#include "disk/occupancy_map.h"

// Picture size for a pane of paneWidth x paneHeight client pixels.
int mapPictureWidth(int paneWidth);
int mapPictureHeight(int paneHeight);

// Writes the picture. 0, or -1 after telling the user.
int writeMapPng(const char* path, const OccupancyMap& map, const MapLegend& legend, int paneWidth,
                int paneHeight);
