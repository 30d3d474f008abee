// Hard copies of a retained drawing list written by our own code: PostScript
// (a page of the list's size in points, one pixel a point), SVG, DXF, CGM
// and the bitmaps (BMP, PNG, PCX). Each is written to a temporary and
// renamed into place.
#pragma once

#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace platform::kit {

// The list as drawn on an area of width x height pixels. False with *why
// set when the file cannot be written.
bool write_postscript(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);
bool write_svg(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);

// AutoCAD DXF release 12 (AC1009): LINE, POLYLINE (outlines), SOLID (fills,
// polygons split into triangles from their first vertex), CIRCLE and TEXT
// on layer 0, y upwards, one drawing unit a pixel; the list's clip
// rectangles are applied to lines and fills (DXF has none), texts whose
// point lies outside are left out. Colours are the nearest of the standard
// colour numbers.
bool write_dxf(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);
// Computer Graphics Metafile, binary encoding, version 1: direct colour,
// integer VDC of one pixel with y upwards, absolute line and edge widths,
// POLYLINE, POLYGON, RECTANGLE, CIRCLE and TEXT with the list's clip
// rectangles as CLIP RECTANGLE and CLIP INDICATOR.
bool write_cgm(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);
// The bytes of the metafile write_cgm writes.
std::string cgm_bytes(const drawable& d, int width, int height);
// PCX version 5 of 24-bit pixels (three colour planes of each scan line,
// each run-length encoded): pixels row by row from the top, rgb() values.
bool write_pcx(const std::vector<colour>& pixels, int width, int height, const std::string& file,
               std::string* why = nullptr);
// A picture of the list by the file's extension: .png and .bmp rendered by
// the Qt image path, .pcx the same pixels run-length encoded. False with
// *why set for another extension or a write failure.
bool write_bitmap(const drawable& d, int width, int height, const std::string& file, std::string* why = nullptr);
// The name of the temporary a picture of `file` is rendered to before it is
// renamed into place: the file's name and `suffix` when they fit the 255
// bytes a name holds, else a short name of the same folder (a file name of
// 251 to 255 bytes left no room for ".part", and its picture was refused).
std::string staging_name(const std::string& file, const std::string& suffix = ".part");
// Appends the operations of one list to another (its texts and polygon
// points re-indexed).
void append_drawing(drawable& to, const drawable& from);

}  // namespace platform::kit
