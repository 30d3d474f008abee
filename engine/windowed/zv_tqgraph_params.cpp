// Reset of the live plot's settings before each pattern is drawn.
#include "engine/windowed/zv_tqgraph_params.h"

#include "platform/realwin/realwin.h"

namespace engine::windowed::zv_tqgraph_params {

void zv_plot_ini() {
  // Minima start at 1e9 and maxima at -1e9, an inverted range, so the first ordinary value
  // compared with them replaces both.
  xmin = 1e9f;
  xmax = -1e9f;
  ymin = 1e9f;
  ymax = -1e9f;
  ybase = 1e9f;
  dmax = -1e9f;
  dmin = 1e9f;
  frame_left = 0.15f;
  frame_right = 0.85f;
  frame_top = 0.15f;
  frame_bottom = 0.85f;
  // Stored apart from the edges, so the two must change together: 0.85 - 0.15 = 0.70 both across
  // and down.
  frame_width = 0.70f;
  frame_height = 0.70f;
  first_point = 1;
  last_point = 1;
  diff_offset = 0;
  refl_count = 0;
  x_title.clear();
  y_title.clear();
  label_font = realwin::select_font("Times New Roman", 12);
  title_font = realwin::select_font("Times New Roman", 14);
  spare_font = realwin::select_font("Times New Roman", 14);
  text_colour = 0;
  tolerance = 1e-6f;
}

}  // namespace engine::windowed::zv_tqgraph_params
