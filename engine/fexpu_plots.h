// Profile-file layouts and exports of a refined pattern for other plotting
// programs: the tab-separated columns (Prf 3 / -3) and the IGOR command file
// (Prf 2) of the profile file, the pl1/pl2 column files (Prf 4, 5, 6) and the
// Grace project (Prf 7).
//
// Every writer takes the pattern after the end of the run has added the
// background into YC. The record builders are separate from the file
// writers so that the layouts can be checked line by line; the writers put
// each file under a temporary name and rename it into place.
#pragma once

#include <string>
#include <vector>

#include "engine/fexpu.h"

namespace engine::fexpu::plots {

// The smallest background of pattern n over its points (1.0E20 when it has
// none).
float smallest_background(int n);

// The tab-separated layout of pattern n into f: nr reflections, nkv non-zero
// when some phase has propagation vectors, bmin and ymax as above. With Prf
// -3 and more reflections (all phase slots) than points, Prf becomes 3.
void kaleida(text_file& f, int n, int nr, int nkv, float bmin, float ymax);

// The IGOR command file of pattern n with nr reflections and nph phases;
// date "dd/mm/yyyy" and time "hh:mm:ss.s" of the run's clock.
std::vector<std::string> wigor_records(int n, int nr, int nph, const std::string& date, const std::string& time);
void wigor(text_file& f, int n, int nr, int nph);

// The pl1 and pl2 files of pattern n: kind 4 free columns (picsure), 5 fixed
// columns with integer intensities (plot_xvgr), 6 fixed columns with reals
// (plot_xy). picsure writes nothing when ymax <= bmin and leaves the points
// of the excluded regions at zero in Y and YC.
void picsure(int n, int nref, float bmin, float ymax);
void plot_xvgr(int n, int nref, float bmin, float ymax);
void plot_xy(int n, int nref, float bmin, float ymax);

// The Grace project of pattern n (file code, "_n" with several patterns,
// ".agr"); date_text is the time-stamp text of the run's clock.
std::vector<std::string> agr_records(int n, int nref, float ymax, int npts, const std::string& date_text);
void plot_agr(int n, int nref, float ymax, int npts);

// The profile-file layouts of Prf 2, 3 and -3 into f, and the exports of Prf
// 4 to 7, as the end of the run calls them.
void profile_layout(text_file& f, int n, int prf, int nref, int ksum, float ymax);
void plot_export(int n, int prf, int nref, float ymax);

}  // namespace engine::fexpu::plots
