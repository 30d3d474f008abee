// Binary map files of the average-size and micro-strain diagrams.
#include "engine/fexpu_maps.h"

#include <algorithm>
#include <cmath>

#include "crystlib/ftext.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"

namespace engine::fexpu::maps {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ct = crystlib::crystal_types;
namespace cs = crystlib::crystallographic_symmetry;

using record = crystlib::map_binary::record;

namespace {

// The records of the size ("size") or strain (any other kind) diagram of
// phase iph from the surface (theta 0..90, phi 0..360), and the file written
// from them: name (trailing blanks removed) followed by ".bin", under a
// temporary name and renamed; a failure stops the run naming the file.
std::vector<bytes> filebin_records(int iph, const crystlib::farray<float, 2>& surface, const std::string& kind) {
  constexpr int n = 61;
  std::vector<bytes> out;
  record title;
  title.text(kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);
  out.push_back(title.b);
  record version;
  version.text("03.20", 5);
  out.push_back(version.b);
  ct::Cell_Type cell;
  ct::set_crystal_cell(crystlib::vec3f{5.0f, 5.0f, 5.0f}, crystlib::vec3f{90.0f, 90.0f, 90.0f}, cell, "A");
  out.push_back(cell_image(cell));
  const cs::group_symmetry_type& g = tp::Spgr(iph);
  record group;
  group.text(g.SPG_Symb, 20);
  bytes gi = group_image(g);
  group.b.insert(group.b.end(), gi.begin(), gi.end());
  out.push_back(group.b);
  record natoms;
  natoms.i32(0);
  out.push_back(natoms.b);
  // A placeholder atom record (readers skip it: the count is 0).
  record atom;
  atom.text("Fedum", 10);
  atom.text("Fe", 2);
  atom.i32(26);
  atom.i32(1);
  for (int k = 0; k < 9; ++k) atom.f32(0.0f);
  atom.f32(1.0f);
  atom.f32(0.45f);
  atom.i32(1);
  atom.text("beta", 4);
  atom.text("aniso", 5);
  atom.zeros(3);
  for (int k = 0; k < 14; ++k) atom.f32(0.0f);
  atom.f32(3.0f);
  atom.f32(5.0f);
  for (int k = 0; k < 10; ++k) atom.i32(0);
  out.push_back(atom.b);
  record r7;
  for (int k = 0; k < 4; ++k) r7.text("", 150);
  for (int k = 0; k < 10; ++k) r7.i32(0);
  r7.f32(2.0f);
  r7.f32(2.0f);
  out.push_back(r7.b);
  record r8;
  r8.f32(0.0f);
  r8.f32(0.0f);
  r8.i32(1);
  r8.f32(0.0f);
  r8.f32(1.0f);
  r8.f32(2.0f);
  r8.i32(0);
  out.push_back(r8.b);
  const float h = 2.0f / 60.0f;
  const float step = h * 0.5f;
  record r9;
  for (int k = 0; k < 3; ++k) r9.i32(n);
  r9.f32(1.0f);
  r9.f32(5.0f);
  for (int k = 0; k < 3; ++k) {
    r9.f32(0.0f);
    r9.f32(1.0f);
  }
  for (int k = 0; k < 3; ++k) r9.f32(step);
  out.push_back(r9.b);
  // The solid: 5 inside the surface, 1 outside. The header's average and
  // standard deviation are those of the grid written.
  std::vector<float> grid;
  grid.reserve(static_cast<size_t>(n) * n * n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      for (int k = 1; k <= n; ++k) {
        const crystlib::vec3f x{-1.0f + static_cast<float>(i - 1) * h, -1.0f + static_cast<float>(j - 1) * h,
                                -1.0f + static_cast<float>(k - 1) * h};
        float rr = 0, th = 0, ph = 0;
        crystlib::math_3d::get_spheric_coord_sp(x, rr, th, ph, "D");
        if (th > 90.0f) th = 180.0f - th;
        if (ph < 0.0f) ph += 360.0f;
        const int it = std::clamp(static_cast<int>(std::lround(th)), 0, 90);
        const int ip = std::clamp(static_cast<int>(std::lround(ph)), 0, 360);
        grid.push_back(rr <= surface(it, ip) ? 5.0f : 1.0f);
      }
    }
  }
  double sum = 0.0, sum2 = 0.0;
  for (float v : grid) {
    sum += v;
    sum2 += static_cast<double>(v) * v;
  }
  const double cnt = grid.empty() ? 1.0 : static_cast<double>(grid.size());
  const double mean = sum / cnt;
  record r10;
  r10.f32(static_cast<float>(mean));
  r10.f32(static_cast<float>(std::sqrt(std::max(0.0, sum2 / cnt - mean * mean))));
  out.push_back(r10.b);
  size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      record line;
      for (int k = 1; k <= n; ++k) line.f32(grid[at++]);
      out.push_back(line.b);
    }
  }
  return out;
}

}  // namespace

void crea_filebin(int iph, const crystlib::farray<float, 2>& surface, const std::string& name,
                  const std::string& kind) {
  const std::string file = crystlib::rtrim(name) + ".bin";
  std::string msg;
  if (write_records_replacing(file, filebin_records(iph, surface, kind), &msg) != 0)
    io::stop_cond(" => Error writing the file: " + file + " (" + msg + ")", 1);
}

}  // namespace engine::fexpu::maps
