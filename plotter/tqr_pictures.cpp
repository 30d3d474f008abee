// The plotters' pictures: the older plotter's table and the decoding of the
// text rows into the kit's pixels.
#include "plotter/tqr_pictures.h"

#include "platform/kit/kit.h"

namespace tarquil::pictures {

namespace {
#include "plotter/tqr_bitmaps.inc"
}  // namespace

std::span<const picture_rows> tarquil_pictures() { return bitmap_pictures; }

std::vector<std::uint32_t> picture_pixels(const picture_rows& picture) {
  return platform::kit::pixels_of_rows(picture.rows, picture_size, bitmap_palette);
}

void register_picture_table(std::span<const picture_rows> table) {
  for (const picture_rows& p : table) platform::kit::add_picture(p.name, picture_size, picture_size, picture_pixels(p));
}

}  // namespace tarquil::pictures
