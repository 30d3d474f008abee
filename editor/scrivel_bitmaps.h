// scrivel's own 16 x 16 tool-bar pictures (scripts/gen_scrivel_bitmaps.py)
// and their registration with the kit.
#pragma once

namespace scrivel::bitmaps {

// Gives the kit every tool-bar picture of the editor by its name
// ("scrivel_new", "scrivel_help", ...); the bar's buttons name them.
void register_toolbar_pictures();

}  // namespace scrivel::bitmaps
