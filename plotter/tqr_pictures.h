// The plotters' own 16 x 16 pictures (tool-bar bitmaps, the older plotter's
// icon) as text rows, one character a pixel, and their registration with the
// kit. Both plotters register their pictures through here: the older plotter
// its own table, the newer one the same table and a few pictures of its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/kit/kit.h"

namespace tarquil::pictures {

// One colour of the pictures' palette: a pixel character and its 0xAARRGGBB.
using palette_entry = platform::kit::palette_entry;
// A picture: its name and its 16 rows of 16 pixel characters.
struct picture_rows {
  const char* name;
  const char* rows[16];
};
inline constexpr int picture_size = 16;

// The older plotter's pictures (scripts/gen_tarquil_bitmaps.py).
std::span<const picture_rows> tarquil_pictures();
// The pixels of a picture, row by row, through the common palette (a
// character outside the palette is transparent).
std::vector<std::uint32_t> picture_pixels(const picture_rows& picture);
// Gives the kit every picture of the table by its name.
void register_picture_table(std::span<const picture_rows> table);

}  // namespace tarquil::pictures
