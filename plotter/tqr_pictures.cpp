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
  std::vector<std::uint32_t> pixels;
  pixels.reserve(picture_size * picture_size);
  for (const char* row : picture.rows)
    for (int x = 0; x < picture_size; ++x) {
      std::uint32_t v = 0;
      for (const palette_entry& e : bitmap_palette)
        if (e.code == row[x]) v = e.argb;
      pixels.push_back(v);
    }
  return pixels;
}

void register_picture_table(std::span<const picture_rows> table) {
  for (const picture_rows& p : table) platform::kit::add_picture(p.name, picture_size, picture_size, picture_pixels(p));
}

}  // namespace tarquil::pictures
