// Drawing of the kit's retained lists with Qt, offered to the rest of the
// suite without Qt types: an image file of a list, and a repaint measured.
#pragma once

#include <string>

#include "platform/kit/kit.h"

namespace platform::qt {

// Replays the list into an image of width x height pixels on a white
// background and saves it as PNG; false when it cannot be written.
bool render_png(const kit::drawable& d, int width, int height, const std::string& file);
// The same in another image format ("PNG", "BMP").
bool render_image(const kit::drawable& d, int width, int height, const std::string& file, const char* format);
// Replays the list into an offscreen image (no file); returns the
// milliseconds of the replay.
double render_offscreen_ms(const kit::drawable& d, int width, int height);
// Whether circles of whole-pixel centre and radius may be drawn on screens
// and images by copying one image of each kind of circle (on at start): the
// same pixels, far faster for markers. Off draws every circle by itself, as
// comparisons of the two ways need.
void copy_markers(bool on);
// The colour of pixel (x, y) of a PNG file as rgb(); false when it cannot be read.
bool png_pixel(const std::string& file, int x, int y, kit::colour& c);
// Repaints the window now through its paint event; returns the milliseconds
// spent (-1 when the window has no widget, as with the script backend).
double repaint_now_ms(int window);

}  // namespace platform::qt

namespace platform::qt {

// Size of a PNG image and the number of distinct colours in it (counting
// stops at limit); false when it cannot be read.
bool png_summary(const std::string& file, int& width, int& height, int& colours, int limit = 16);
// The pixels of exactly colour c inside a region given as fractions of the
// image (x from the left, y from the top); -1 when the file cannot be read.
int png_count_colour(const std::string& file, kit::colour c, double left, double top, double right, double bottom);

}  // namespace platform::qt

namespace platform::qt {

// Replays the list onto one PDF page of width x height points (the list
// drawn as on an area of that many pixels); false when it cannot be written.
bool render_pdf(const kit::drawable& d, int width, int height, const std::string& file);

}  // namespace platform::qt
