// Module search_points of the newer plotter: the automatic search, in one
// observed pattern between two x limits, of background points or of Bragg
// peaks (main peaks and shoulders on either flank, Ka2 companions removed on
// request), judged on a cubic-spline resampling of the pattern at half its
// mean step by the smoothed first and second derivatives. The points found
// are also written to "background.xy" or "peak.aps" in the current directory.
#pragma once

#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::search_points {

using crystlib::farray;

// ---- Search settings (kept for the whole run; the detection dialogs set them) ----
inline float peak_threshold = 0.02f;     // fraction of the strongest derivative swing
inline float shoulder_threshold = 2.0f;  // multiple of the background noise level
inline float bkg_threshold = 0.05f;      // fraction of the largest derivative change
// 1 single peaks; 2, 3, 4 doublets of Cu, Mo, Co K-alpha (the plotter's
// global peak search type).
inline int& peak_type = tqn_param_global::peak_search_type;
inline int iterations = 3;  // smoothing passes of each derivative curve
// State of the last search.
inline bool err_points = false;
inline std::string err_mess_points;  // 120

// ---- Work lists of the last search ----
inline farray<float, 1> background_X, background_Y;
inline farray<float, 1> peak_position, peak_intensity, peak_background;

// The result of one search.
struct pkb_set {
  int count = 0;
  std::vector<float> x, y, bkg;
};

// Searches pattern between xmin and xmax: background points when mode is
// "background" (its first ten characters), peaks otherwise. Success or
// failure is read from err_points / err_mess_points; a failure leaves pkb as
// it was.
void automatic_pkb_search(const tqn_param_global::typebas& pattern, float xmin, float xmax, const std::string& mode,
                          pkb_set& pkb);

// Sorts a(1..n) ascending by exchanges (for each i, every later smaller entry
// is swapped into place), carrying b and, when given, c along; equal keys are
// never exchanged.
void sort_by_increasing_order(farray<float, 1>& a, farray<float, 1>& b, int n, farray<float, 1>* c = nullptr);

// The result files, written whole by replacement (false with err_points set
// when it could not be written).
bool write_background_file(const tqn_param_global::typebas& pattern, int nb);
bool write_peak_file(const tqn_param_global::typebas& pattern, int np);

}  // namespace tarquilgl::search_points
