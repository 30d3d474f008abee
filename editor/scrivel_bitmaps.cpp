// The editor's tool-bar pictures: the generated table of text rows decoded
// into the kit's pixels.
#include "editor/scrivel_bitmaps.h"

#include <cstdint>
#include <vector>

#include "platform/kit/kit.h"

namespace scrivel::bitmaps {

namespace {

constexpr int picture_size = 16;
// One colour of the palette: a pixel character and its 0xAARRGGBB.
struct palette_entry {
  char code;
  std::uint32_t argb;
};
// A picture: its name and its 16 rows of 16 pixel characters.
struct picture_rows {
  const char* name;
  const char* rows[picture_size];
};

#include "editor/scrivel_bitmaps.inc"

// The pixels row by row; a character outside the palette is transparent.
std::vector<std::uint32_t> pixels_of(const picture_rows& p) {
  std::vector<std::uint32_t> out;
  out.reserve(picture_size * picture_size);
  for (const char* row : p.rows)
    for (int x = 0; x < picture_size; ++x) {
      std::uint32_t v = 0;
      for (const palette_entry& e : bitmap_palette)
        if (e.code == row[x]) v = e.argb;
      out.push_back(v);
    }
  return out;
}

}  // namespace

void register_toolbar_pictures() {
  for (const picture_rows& p : toolbar_pictures)
    platform::kit::add_picture(p.name, picture_size, picture_size, pixels_of(p));
}

}  // namespace scrivel::bitmaps
