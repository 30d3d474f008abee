// The editor's tool-bar pictures: the generated table of text rows decoded
// into the kit's pixels.
#include "editor/scrivel_bitmaps.h"

#include <cstdint>
#include <vector>

#include "platform/kit/kit.h"

namespace scrivel::bitmaps {

namespace {

constexpr int picture_size = 16;
using platform::kit::palette_entry;
// A picture: its name and its 16 rows of 16 pixel characters.
struct picture_rows {
  const char *name;
  const char *rows[picture_size];
};

#include "editor/scrivel_bitmaps.inc"

} // namespace

void register_toolbar_pictures() {
  for (const picture_rows &p : toolbar_pictures)
    platform::kit::add_picture(
        p.name, picture_size, picture_size,
        platform::kit::pixels_of_rows(p.rows, picture_size, bitmap_palette));
}

} // namespace scrivel::bitmaps
