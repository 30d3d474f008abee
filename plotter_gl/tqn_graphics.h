// Module tqn_graphics: everything the main window of the newer plotter shows.
// Each view is drawn into the off-screen plot_bitmap and copied to the main
// window; the overlays of the calculation mode and the highlights under the
// mouse are drawn on the window after the copy, so the next repaint removes
// them. Limits, tick rows and the z matrix are the graphics state of
// tqn_param_global.
#pragma once

#include <string>
#include <vector>

#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_graphics {

// Text sizes of a size setting, as fractions of the graphics area.
float cw(int n);

// ---- Frame (set-up, redraw, expose) ----
void plot_graphinit();
void plot_remake();
void plot_redraw();
void plot_expose();
void calcfocus();
void calc_xmaxmin();

// ---- 2D plot and overlays ----
void plot_graph2d(int n, float xlo, float xhi, float ylo, float yhi);
// The points of region j of a profile inside the window (excl_x, excl_y).
void exclregallocate(const tqn_param_global::typebas& profile, const tqn_param_global::typeadd& extra, int j,
                     float xlo, float xhi, int& err);
inline std::vector<float> excl_x, excl_y;
void highlightreflprf(int n, const std::vector<int>& list);
void highlightreflhkl(int n, const std::vector<int>& list);
void showlistfloating(float x, float y, int n, int width, const std::vector<std::string>& texts);
void showlistrefl(float x, float y, int n, const std::vector<int>& list);

// ---- Contour, 3D lines and surface ----
void prep_zmatrix(float xlo, float xhi, int first, int last, int& err, std::string& message);
void plot_graph2dcontour(int n, float xlo, float xhi, int first, int last);
void plot_graph3dsurf(float rotation, float elevation);
void plot_data_3d(int n, float xmin, float xmax, float ymin, float ymax, float rotation, float elevation);

}  // namespace tarquilgl::tqn_graphics
