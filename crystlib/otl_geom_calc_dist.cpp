// Module geom_calculations: the distance analyses of an atom list -- distances
// and angles around every atom with or without standard deviations, the plain
// distance listing and the coordination table without listing. All of them go
// through the one neighbour search of otl_geom_calc_search.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_geom_calc_restraints.h"
#include "crystlib/otl_geom_calc_search.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::geom_calculations {

namespace ff = fortran_format;
using crystallographic_symmetry::seitz_op_type;

namespace {

// Cell angle deviations come in degrees while the derivatives taken with them are per radian, so
// this factor is applied before the terms are squared. The one below it turns the finished angle
// deviation back into degrees.
constexpr float to_rad_f = static_cast<float>(0.017453292519943295);
constexpr float to_deg_f = static_cast<float>(57.29577951308232);

const char* const Col_Line_Plain =
    " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext";
const char* const Col_Line_Sigma =
    " Orig. extr. p.equiv.           Distance       tx   ty   tz        x_ext    y_ext    z_ext";

// The operators of the searches that list the inverted operators apart: the
// reduced set, and its products with the inversion for a centric group
// (centre at the origin or not).
bool centric(const group_symmetry_type& spg) { return spg.Centred == 0 || spg.Centred == 2; }

// For a centric group the count doubles, so NumOps = 4 gives operators 1 to 8, with 5 to 8 the
// products with the inversion. The clamp keeps the count within the operator table.
int reduced_op_count(const group_symmetry_type& spg) {
  const int nop = centric(spg) ? 2 * spg.NumOps : spg.NumOps;
  return std::clamp(nop, 0, crystallographic_symmetry::Max_SymOps);
}

// Gives a view into the group's own table, not a copy, so spg must outlive any search built on it.
// Positions follow the table, which is why an operator number reported by the search can index
// spg.SymOp directly.
std::span<const seitz_op_type> op_range(const group_symmetry_type& spg, int nop) {
  return spg.SymOp.span().subspan(0, static_cast<std::size_t>(std::clamp(nop, 0, crystallographic_symmetry::Max_SymOps)));
}

int all_op_count(const group_symmetry_type& spg) { return spg.Multip; }

// Display label of the analysis with deviations: the first five characters,
// moved right by two for a one-character label and by one for two or three.
std::string display_label(std::string_view lab) {
  // Examples: "C" becomes "  C  ", "O1" becomes " O1  ", and "Fe12" stays at the left as "Fe12 ".
  // The result is five characters wide whatever the input, so listing columns line up.
  std::string l = cut(lab, 5);
  const int n = len_trim(l);
  if (n == 1) l = "  " + l;
  else if (n == 2 || n == 3) l = " " + l;
  return cut(pad(l, 5), 5);
}

// Failure is reported in two places, the module's error message and the flag in the coordination
// record. Callers must still return by themselves after calling this.
void fail(std::string_view mess) {
  set_err_geom(mess);
  coord_info.Failed = true;
}

// The image deviations of a neighbour: the coordinates' deviations carried
// through the operator (each image coordinate a combination of the atom's).
vec3f image_sigma(const mat3i& rot, const vec3f& s) {
  // The three coordinates are treated as independent, so contributions add as squares and the
  // signs of the rotation elements drop out. A row (1, -1, 0) with deviations 0.003 and 0.004
  // gives 0.005. The operator's translation is exact and adds nothing.
  vec3f r;
  for (int c = 1; c <= 3; ++c) {
    float v = 0.0f;
    for (int d = 1; d <= 3; ++d) {
      const float e = static_cast<float>(rot(c, d)) * s(d);
      v += e * e;
    }
    r(c) = std::sqrt(v);
  }
  return r;
}

std::string value_text(float v, float s) {
  std::string t;
  string_utilities::setnum_std(v, s, t);
  return t;
}

std::string trans_text(const vec3f& tn) {
  std::string t;
  string_utilities::frac_trans_1dig(tn, t);
  return t;
}

// An absent, zero or negative unit means no listing; the analyses still fill the coordination
// record in that case.
bool listing_on(std::optional<int> lun) { return lun && *lun > 0; }

}  // namespace

// ---------------------------------------------------------------- listings shared

namespace detail {

std::vector<vec3f> centring_vectors(const group_symmetry_type& spg) {
  // The count is at least 1, so a search gets one lattice vector even when NumLat is zero. That
  // first entry stays as constructed and stands for no centring shift; the loop therefore starts
  // at 2.
  const int nl = std::clamp(spg.NumLat, 1, crystallographic_symmetry::Max_Lat_Trans);
  std::vector<vec3f> v(static_cast<std::size_t>(nl));
  for (int l = 2; l <= nl; ++l) v[static_cast<std::size_t>(l - 1)] = spg.Latt_trans.col(l);
  return v;
}

void write_distance_header(int lun, float dmax, std::string_view label, int width, const vec3f& xo,
                           std::string_view columns) {
  ff::write_unit(lun, "(/,/,a)", {Dash_Long});
  ff::write_unit(lun, "(a,f8.4,a,a,3f8.4)",
                 {"    Distances less than", dmax, "  to atom: ", ff::out_item::text(label, width), xo(1), xo(2), xo(3)});
  ff::write_unit(lun, "(a,/,/)", {Dash_Long});
  ff::write_unit(lun, "(/,/,a,/,/)", {columns});
}

namespace {

// The header of the angles around one atom.
void write_angle_header(int lun, std::string_view label, const vec3f& xo) {
  ff::write_unit(lun, "(/,/,a)", {Dash_Short});
  ff::write_unit(lun, "(a,a,3f8.4)", {"   -  Angles around atom: ", ff::out_item::text(label, 5), xo(1), xo(2), xo(3)});
  ff::write_unit(lun, "(a,/)", {Dash_Short});
}

// The operators NumOps+1 .. 2 NumOps in two columns of at most 12 lines.
void write_inverted_operators(int lun, const group_symmetry_type& spg) {
  constexpr int max_lines = 12;
  std::string lines[max_lines];
  for (auto& l : lines) l.assign(80, ' ');
  int line = 1;
  // Half the table size is the limit because the loop runs up to 2 n, and that must stay a valid
  // operator number.
  const int n = std::min(spg.NumOps, crystallographic_symmetry::Max_SymOps / 2);
  for (int m = n + 1; m <= 2 * n; ++m) {
    // Guards the fixed array: 12 lines of two entries hold 24 operators. Any beyond that are left
    // out of this printout but still take part in the search.
    if (line > max_lines) break;
    const std::string entry = ff::write("(a,i2,a,a)", {" => SYMM(", m, "): ", rtrim(spg.SymopSymb(m))});
    std::string& l = lines[line - 1];
    // Odd operator numbers go to the left column and even ones to the right, and the line advances
    // after an even one. With NumOps = 4, operators 5 and 6 share the first line, 7 and 8 the
    // second. The replaced pieces are padded to their exact width so that the line keeps its 80
    // characters.
    if (m % 2 == 1) {
      l.replace(0, 34, pad(cut(entry, 34), 34));
    } else {
      l.replace(35, 35, pad(cut(entry, 35), 35));
      ++line;
    }
  }
  ff::write_unit(lun, "(/,a)", {" => Symmetry operators combined with inversion centre:"});
  for (int k = 1; k <= std::min(line, max_lines); ++k) ff::write_unit(lun, "(a)", {lines[k - 1]});
}

// One distance line of the listings without deviations.
void write_plain_distance_line(int lun, int i, int k, int j, std::string_view li, std::string_view lk,
                               const image& im) {
  ff::write_unit(lun, "(1x,3i4,a,a,a,a,a,f9.4,3x,a,2x,3f8.4)",
                 {i, k, j, "  (", ff::out_item::text(li, 5), ")-(", ff::out_item::text(lk, 5), "):", im.dist,
                  trans_text(im.tn), im.x1(1), im.x1(2), im.x1(3)});
}

}  // namespace

}  // namespace detail

// ---------------------------------------------------------------- distances and angles

void calc_dist_angle(float dmax, float dang, const Cell_Type& cell, const group_symmetry_type& spg,
                     const atom_set_type& a, std::optional<int> lun) {
  init_err_geom();
  const int n = a.natoms;
  int max_coor = 0;
  // Sizes the shared coordination record for this atom list and sets max_coor, the number of
  // neighbours one atom may have. Nothing may be written to the record before the error test that
  // follows.
  allocate_coordination_type(n, spg.Multip, dmax, max_coor);
  if (err_geom) return;
  const bool list = listing_on(lun);
  const int nop = reduced_op_count(spg);
  if (list && centric(spg)) detail::write_inverted_operators(*lun, spg);

  const std::vector<vec3f> lat = detail::centring_vectors(spg);
  // The reduced operators are paired with the centring vectors here, whereas the analysis with
  // deviations takes the full operator list and a single lattice vector. Mixing the two schemes
  // would find images of a centred cell twice.
  detail::neighbour_search search(dmax, cell, op_range(spg, nop), lat);
  // One extra element lets the neighbours be numbered from 1, in step with the columns of the
  // coordination record.
  std::vector<vec3f> bcoo(static_cast<std::size_t>(max_coor) + 1);

  for (int i = 1; i <= n; ++i) {
    const vec3f xo = a.atom(i).X;
    const std::string& l0 = a.atom(i).Lab;
    if (list) detail::write_distance_header(*lun, dmax, l0, 5, xo, Col_Line_Plain);
    // A reference into the record, so the stored count is right after every accepted neighbour,
    // even if the analysis stops early.
    int& nc = coord_info.Coord_Num(i);
    nc = 0;
    for (int k = 1; k <= n; ++k) {
      const auto st = search.run(xo, a.atom(k).X, [&](const detail::image& im) {
        // Tested before the count is raised, so neither the record nor bcoo is written past
        // max_coor. Returning false ends the search, whose stop value then makes the whole
        // analysis return; atoms after this one are not processed.
        if (nc + 1 > max_coor) {
          fail(" => Too many distances around atom: " + cut(l0, 5));
          return false;
        }
        ++nc;
        coord_info.Dist(i, nc) = im.dist;
        coord_info.N_Cooatm(i, nc) = k;
        bcoo[static_cast<std::size_t>(nc)] = im.x1;
        if (list) detail::write_plain_distance_line(*lun, i, k, im.op, l0, a.atom(k).Lab, im);
        return true;
      });
      if (st != detail::stop::none) return;
    }
    if (dang <= 0.001f) continue;
    if (list) detail::write_angle_header(*lun, l0, xo);
    // Neighbours nearer than 0.001 are on the central atom's own site. They count as distances but
    // cannot form an angle, and a zero length would be a divisor in the cosine formula below.
    auto near = [&](int s) { return coord_info.Dist(i, s) >= 0.001f && coord_info.Dist(i, s) <= dang; };
    for (int b = 1; b <= nc; ++b) {
      if (!near(b)) continue;
      for (int c = b + 1; c <= nc; ++c) {
        if (!near(c)) continue;
        const float d1 = coord_info.Dist(i, b), d2 = coord_info.Dist(i, c);
        const vec3f& p1 = bcoo[static_cast<std::size_t>(b)];
        const vec3f& p2 = bcoo[static_cast<std::size_t>(c)];
        const float d23 = distance_fr(p1, p2, cell);
        // Two neighbours on one site (two atoms of the list sharing it) make no
        // triangle: the pair is left out, as in the analysis with deviations.
        if (d23 < 0.0001f) continue;
        // Law of cosines, divided through by the two sides. This first angle is at the central
        // atom, opposite d23; the second is at neighbour c, opposite d1; the third, at neighbour
        // b, completes 180 degrees. Three equal sides give 0.5 (1 + 1 - 1) = 0.5, hence 60 degrees
        // each.
        const float ang1 = math_gen::acosd_sp(0.5f * (d1 / d2 + d2 / d1 - d23 * d23 / (d1 * d2)));
        const float ang2 = math_gen::acosd_sp(0.5f * (d23 / d2 + d2 / d23 - d1 * d1 / (d2 * d23)));
        const float ang3 = 180.0f - ang2 - ang1;
        if (!list) continue;
        const auto L0 = ff::out_item::text(l0, 5);
        const auto L1 = ff::out_item::text(a.atom(coord_info.N_Cooatm(i, b)).Lab, 5);
        const auto L2 = ff::out_item::text(a.atom(coord_info.N_Cooatm(i, c)).Lab, 5);
        // The printed numbering runs neighbour b, central atom, neighbour c. The local d2, from
        // centre to c, therefore appears as d23, and the local d23, between the two neighbours, as
        // d13.
        ff::write_unit(*lun, "(/,a,f8.4,a,f8.4,a,f8.4)",
                       {"     Atm-1   Atm-2   Atm-3            d12 =", d1, "  d23 =", d2, "   d13 =", d23});
        ff::write_unit(*lun, "(7a,f8.3)", {"    (", L1, ")-(", L0, ")-(", L2, "):", ang1});
        ff::write_unit(*lun, "(7a,f8.3)", {"    (", L0, ")-(", L2, ")-(", L1, "):", ang2});
        ff::write_unit(*lun, "(7a,f8.3)", {"    (", L0, ")-(", L1, ")-(", L2, "):", ang3});
        ff::write_unit(*lun, "(3a,3f8.4,3a,3f8.4)",
                       {"         (", L1, ") :", p1(1), p1(2), p1(3), "  (", L2, ") :", p2(1), p2(2), p2(3)});
      }
    }
  }
}

// ---------------------------------------------------------------- with standard deviations

void distance_and_sigma(const Cell_Type& cellp, const farray<float, 3>& derm, const vec3f& x0, const vec3f& x1,
                        const vec3f& s0, const vec3f& s1, float& dis, float& s) {
  const vec3f d = x1 - x0;
  const vec3f v = matmul(cellp.Cr_Orth_cel, d);
  dis = std::sqrt(dot_product(v, v));
  // Coincident points have no defined derivative of the distance, and the final division by dis
  // would fail. The negated test also catches a distance that is not a number.
  if (!(dis > 0.0f)) {
    s = 0.0f;
    return;
  }
  // For each cell parameter p, lengths first and then angles, this is v . (dM/dp d), with M the
  // orthogonalising matrix. It is dis times the derivative of the distance; the common division by
  // dis is left to the last line.
  float g[6];
  for (int p = 1; p <= 6; ++p) {
    vec3f dd;
    for (int r = 1; r <= 3; ++r) dd(r) = derm(r, 1, p) * d(1) + derm(r, 2, p) * d(2) + derm(r, 3, p) * d(3);
    g[p - 1] = dot_product(v, dd);
  }
  // The same for the fractional coordinates: h / dis is the gradient at x1 and -h / dis the one at
  // x0, so the squares use h for both. Example: in an orthogonal cell with a = 10, d = (0.1, 0, 0)
  // gives v = (1, 0, 0) and h(1) = 10. Deviations of 0.001 in both x coordinates and none in the
  // cell then give sqrt(2 * 0.01^2) = 0.014.
  const vec3f h = matmul(transpose(cellp.Cr_Orth_cel), v);
  float sum = 0.0f;
  for (int c = 1; c <= 3; ++c) {
    const float tc = cellp.cell_std(c) * g[c - 1];
    const float ta = cellp.ang_std(c) * g[c + 2] * to_rad_f;
    const float t1 = s1(c) * h(c), t0 = s0(c) * h(c);
    sum += tc * tc + ta * ta + t1 * t1 + t0 * t0;
  }
  s = std::sqrt(sum) / dis;
}

// Deviation in degrees of the angle at x0 between the directions to x1 and x2, by propagating the
// deviations of the three points and six cell parameters as independent. The order of arguments
// matters: the vertex and its deviation come first. The result stays zero wherever the derivative
// does not exist.
void angle_sigma(const Cell_Type& cellp, const farray<float, 3>& derm, const vec3f& x0, const vec3f& x1,
                 const vec3f& x2, const vec3f& s0, const vec3f& s1, const vec3f& s2, float& s) {
  s = 0.0f;
  // Double precision is used because the gradients come from differences of nearly equal unit
  // vectors when the angle is close to 0 or 180 degrees.
  double du[3], dw[3], u[3] = {}, w[3] = {};
  for (int c = 0; c < 3; ++c) {
    du[c] = static_cast<double>(x1(c + 1)) - x0(c + 1);
    dw[c] = static_cast<double>(x2(c + 1)) - x0(c + 1);
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      u[r] += cellp.Cr_Orth_cel(r + 1, c + 1) * du[c];
      w[r] += cellp.Cr_Orth_cel(r + 1, c + 1) * dw[c];
    }
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (!(lu > 0.0) || !(lw > 0.0)) return;
  double cs = 0.0;
  for (int r = 0; r < 3; ++r) cs += u[r] * w[r] / (lu * lw);
  // d(angle)/du = -(w^ - cos u^) / (|u| sin), sin = |w^ - cos u^|; likewise w.
  double gu[3], gw[3], nu = 0.0, nw = 0.0;
  for (int r = 0; r < 3; ++r) {
    gu[r] = w[r] / lw - cs * u[r] / lu;
    gw[r] = u[r] / lu - cs * w[r] / lw;
    nu += gu[r] * gu[r];
    nw += gw[r] * gw[r];
  }
  nu = std::sqrt(nu);
  nw = std::sqrt(nw);
  // The norms equal the sine of the angle. For a straight or folded arrangement it vanishes and
  // the divisions below would blow up, so such an angle is given a zero deviation.
  if (nu < 1.0e-7 || nw < 1.0e-7) return;
  for (int r = 0; r < 3; ++r) {
    // After this the gradients are in radians per unit length, and a longer arm weakens the
    // effect. For an arm of 2, a sideways shift of 0.01 turns the angle by 0.005 radian, about
    // 0.29 degrees.
    gu[r] = -gu[r] / (nu * lu);
    gw[r] = -gw[r] / (nw * lw);
  }
  // Gradients in the fractional coordinates of the ends; the vertex takes
  // minus their sum.
  double h1[3] = {}, h2[3] = {};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      h1[c] += cellp.Cr_Orth_cel(r + 1, c + 1) * gu[r];
      h2[c] += cellp.Cr_Orth_cel(r + 1, c + 1) * gw[r];
    }
  double g[6];
  for (int p = 1; p <= 6; ++p) {
    double v = 0.0;
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c)
        v += derm(r, c, p) * (gu[r - 1] * du[c - 1] + gw[r - 1] * dw[c - 1]);
    // A change of a cell parameter moves both arms at once, so their two contributions are added
    // with sign before squaring in the sum below.
    g[p - 1] = v;
  }
  double sum = 0.0;
  auto sq = [](double x) { return x * x; };
  for (int c = 1; c <= 3; ++c) {
    sum += sq(cellp.cell_std(c) * g[c - 1]) + sq(cellp.ang_std(c) * g[c + 2] * to_rad_f);
    // The vertex belongs to both arms, so its two gradients are summed first and then squared.
    // Squaring them apart would lose their correlation.
    sum += sq(s1(c) * h1[c - 1]) + sq(s2(c) * h2[c - 1]) + sq(s0(c) * (h1[c - 1] + h2[c - 1]));
  }
  s = static_cast<float>(std::sqrt(sum) * to_deg_f);
}

// Predicts the length of a listing by running the same search without writing. It gives up as soon
// as the estimate passes the limit, so an oversized request costs little, and then the reported
// largest neighbour count is a lower bound.
listing_size distance_listing_size(detail::neighbour_search& search, const atom_set_type& a, float dangl,
                                   int capacity, const listing_layout& layout, double limit) {
  listing_size r;
  const int n = a.natoms;
  const bool angles = dangl > 0.001f;
  double bytes = 0.0;
  for (int i = 1; i <= n && bytes <= limit; ++i) {
    const vec3f xo = a.atom(i).X;
    int nc = 0;
    double near = 0.0;
    const double before = bytes;
    bool full = false;
    for (int k = 1; k <= n && !full && bytes <= limit; ++k) {
      search.run(xo, a.atom(k).X, [&](const detail::image& im) {
        // Sets the flag and returns false in one expression, which ends this search and, through
        // the loop condition, the loop over k.
        if (nc + 1 > capacity) return !(full = true);
        ++nc;
        if (angles && im.dist >= 0.001f && im.dist <= dangl) near += 1.0;
        bytes = before + layout.headers + layout.distance_line * nc + layout.angle_group * near * (near - 1.0) / 2.0;
        return bytes <= limit;
      });
    }
    if (nc > r.most) r.most = nc, r.most_at = i;
    if (full) {
      // An atom over capacity stops the analysis before its angles, so the angle part is taken out
      // of the estimate again. The capacity error is then reported by the analysis itself unless
      // the size limit is exceeded first.
      bytes = before + layout.headers + layout.distance_line * nc;
      break;
    }
  }
  r.fits = bytes <= limit;
  return r;
}

void calc_dist_angle_sigma(float dmax, float dangl, const Cell_Type& cell, const group_symmetry_type& spg,
                           const atom_set_type& a, std::optional<int> lun, std::optional<int> lun_cons) {
  init_err_geom();
  const int n = a.natoms;
  int max_coor = 0;
  allocate_coordination_type(n, spg.Multip, dmax, max_coor);
  if (err_geom) return;
  const bool list = listing_on(lun);
  farray<float, 3> derm;
  crystal_types::get_deriv_orth_cell(cell, derm, "A");
  // The restraints of this analysis; a run that stops early discards them.
  std::unique_ptr<restraint_lists> rl;
  // Exists just when a restraint unit was given, and its presence is the switch tested from here
  // on. The lists are completed by close() on the last line, which is reached if no atom failed.
  if (lun_cons) rl = std::make_unique<restraint_lists>(*lun_cons, spg);

  // The search takes the full operator list, so one lattice vector without shift is enough. It
  // also makes im.op a number valid in spg.SymOp, as needed for the deviations and for N_Sym.
  const std::vector<vec3f> lat(1);
  detail::neighbour_search search(dmax, cell, op_range(spg, all_op_count(spg)), lat);
  // A listing or restraint file past the bound is refused before a line of
  // it is written (limits of tens of angstroms give tens of gigabytes).
  if (list || rl) {
    constexpr listing_layout sigma_layout{700.0, 92.0, 333.0};
    const listing_size size = distance_listing_size(search, a, dangl, max_coor, sigma_layout);
    if (!size.fits) {
      char text[200];
      std::snprintf(text, sizeof text,
                    " => Distances up to %.4f and angles up to %.4f angstrom would take more than %.0f GB "
                    "(at least %d neighbours around %s): give smaller limits",
                    static_cast<double>(dmax), static_cast<double>(dangl), max_listing_bytes / 1.0e9, size.most,
                    rtrim(a.atom(size.most_at).Lab).c_str());
      fail(text);
      return;
    }
  }
  std::vector<vec3f> bcoo(static_cast<std::size_t>(max_coor) + 1), sbcoo(bcoo.size());

  for (int i = 1; i <= n; ++i) {
    const vec3f x0 = a.atom(i).X, s0 = a.atom(i).X_Std;
    const std::string l0 = display_label(a.atom(i).Lab);
    int& nc = coord_info.Coord_Num(i);
    nc = 0;
    if (list) detail::write_distance_header(*lun, dmax, l0, 5, x0, Col_Line_Sigma);
    for (int k = 1; k <= n; ++k) {
      const vec3f sk = a.atom(k).X_Std;
      const std::string lk = display_label(a.atom(k).Lab);
      const auto st = search.run(x0, a.atom(k).X, [&](const detail::image& im) {
        if (nc >= max_coor) {
          fail(" => Too many distances around atom: " + l0);
          return false;
        }
        // Depends on the operator, not just on the atom, so it is worked out for each image. It is
        // also kept in sbcoo, since the angles need the deviations at the image position.
        const vec3f s1 = image_sigma(spg.SymOp(im.op).Rot, sk);
        float d, sd;
        // The distance stored and printed is the one computed here with its deviation, not im.dist
        // from the search.
        distance_and_sigma(cell, derm, x0, im.x1, s0, s1, d, sd);
        ++nc;
        coord_info.Dist(i, nc) = d;
        coord_info.S_Dist(i, nc) = sd;
        coord_info.N_Cooatm(i, nc) = k;
        coord_info.N_Sym(i, nc) = im.op;
        bcoo[static_cast<std::size_t>(nc)] = im.x1;
        sbcoo[static_cast<std::size_t>(nc)] = s1;
        if (rl) rl->add_distance(nc, a.atom(i).Lab, a.atom(k).Lab, im.op, im.tn, d, sd);
        if (list)
          ff::write_unit(*lun, "(a,3i4,5a,a,a,a,a,3f9.5)",
                         {" ", i, k, im.op, "  (", ff::out_item::text(l0, 5), ")-(", ff::out_item::text(lk, 5), "):",
                          ff::out_item::text(value_text(d, sd), 12), "   ", trans_text(im.tn), "  ", im.x1(1), im.x1(2),
                          im.x1(3)});
        return true;
      });
      if (st != detail::stop::none) return;
    }
    if (dangl <= 0.001f) continue;
    if (rl) rl->begin_angles(a.atom(i).Lab);
    if (list) detail::write_angle_header(*lun, l0, x0);
    auto near = [&](int s) { return coord_info.Dist(i, s) >= 0.001f && coord_info.Dist(i, s) <= dangl; };
    for (int j = 1; j <= nc; ++j) {
      if (!near(j)) continue;
      for (int k = j + 1; k <= nc; ++k) {
        if (!near(k)) continue;
        const float d1 = coord_info.Dist(i, j), s1 = coord_info.S_Dist(i, j);
        const float d2 = coord_info.Dist(i, k), s2 = coord_info.S_Dist(i, k);
        const vec3f& pj = bcoo[static_cast<std::size_t>(j)];
        const vec3f& pk = bcoo[static_cast<std::size_t>(k)];
        float d3, s3;
        // The side opposite the central atom, with the deviations of both images. The test that
        // follows must precede the cosines, which divide by d3.
        distance_and_sigma(cell, derm, pk, pj, sbcoo[static_cast<std::size_t>(k)], sbcoo[static_cast<std::size_t>(j)],
                           d3, s3);
        if (d3 < 0.0001f) continue;
        const float c0 = (d1 / d2 + d2 / d1 - d3 * d3 / (d1 * d2)) / 2.0f;
        const float t0 = math_gen::acosd_sp(c0);
        const float ck = (d3 / d2 + d2 / d3 - d1 * d1 / (d2 * d3)) / 2.0f;
        const float tk = math_gen::acosd_sp(ck);
        const float tj = 180.0f - tk - t0;
        // Each angle's deviation from those of the three atoms and the cell,
        // through its own derivatives (not from the three distances' ones,
        // which share atoms and the cell).
        const vec3f &sj = sbcoo[static_cast<std::size_t>(j)], &sk = sbcoo[static_cast<std::size_t>(k)];
        float st0, stk, stj;
        // The first point is the vertex, and the deviations follow the order of the points:
        // centre, then neighbour k, then neighbour j. This matches t0, tk and tj above.
        angle_sigma(cell, derm, x0, pj, pk, s0, sj, sk, st0);
        angle_sigma(cell, derm, pk, x0, pj, sk, s0, sj, stk);
        angle_sigma(cell, derm, pj, x0, pk, sj, s0, sk, stj);
        // Of the three angles, the restraint receives tj, the one at neighbour j between the
        // central atom and neighbour k. The numbers j and k are those given to add_distance for
        // this central atom.
        if (rl)
          rl->add_angle(a.atom(i).Lab, j, display_label(a.atom(coord_info.N_Cooatm(i, j)).Lab), k,
                        display_label(a.atom(coord_info.N_Cooatm(i, k)).Lab), tj, stj);
        if (!list) continue;
        const auto L0 = ff::out_item::text(l0, 5);
        const auto L1 = ff::out_item::text(display_label(a.atom(coord_info.N_Cooatm(i, j)).Lab), 5);
        const auto L2 = ff::out_item::text(display_label(a.atom(coord_info.N_Cooatm(i, k)).Lab), 5);
        // The three fields are cut or padded to 21 characters including the heading, so the
        // columns hold for values of different length.
        auto dtext = [](const char* head, float v, float s) {
          return ff::out_item::text(head + pad(value_text(v, s), 20), 21);
        };
        ff::write_unit(*lun, "(/,a,3a)",
                       {"     Atm-1   Atm-2   Atm-3           ", dtext(" d12 =", d1, s1), dtext("  d23 =", d2, s2),
                        dtext("   d13 =", d3, s3)});
        ff::write_unit(*lun, "(8a)", {"    (", L1, ")-(", L0, ")-(", L2, "):", ff::out_item::text(value_text(t0, st0), 12)});
        ff::write_unit(*lun, "(8a)", {"    (", L0, ")-(", L2, ")-(", L1, "):", ff::out_item::text(value_text(tk, stk), 12)});
        ff::write_unit(*lun, "(8a)", {"    (", L0, ")-(", L1, ")-(", L2, "):", ff::out_item::text(value_text(tj, stj), 12)});
        ff::write_unit(*lun, "(3a,3f9.5,3a,3f9.5)",
                       {"         (", L1, ") :", pj(1), pj(2), pj(3), "  (", L2, ") :", pk(1), pk(2), pk(3)});
      }
    }
  }
  if (rl) rl->close();
}

// ---------------------------------------------------------------- listing and table without deviations

void print_distances(int lun, float dmax, const Cell_Type& cell, const group_symmetry_type& spg,
                     const atom_set_type& a) {
  if (centric(spg)) detail::write_inverted_operators(lun, spg);
  const std::vector<vec3f> lat = detail::centring_vectors(spg);
  detail::neighbour_search search(dmax, cell, op_range(spg, reduced_op_count(spg)), lat);
  for (int i = 1; i <= a.natoms; ++i) {
    const vec3f xo = a.atom(i).X;
    detail::write_distance_header(lun, dmax, a.atom(i).Lab, 5, xo, Col_Line_Plain);
    for (int k = 1; k <= a.natoms; ++k)
      search.run(xo, a.atom(k).X, [&](const detail::image& im) {
        detail::write_plain_distance_line(lun, i, k, im.op, a.atom(i).Lab, a.atom(k).Lab, im);
        return true;
      });
  }
}

// Fills a coordination record that must already be allocated for at least this many atoms; it does
// not allocate. Distances, neighbour numbers and operators are stored, but S_Dist is not updated.
void set_tdist_coordination(int max_coor, float dmax, const Cell_Type& cell, const group_symmetry_type& spg,
                            const atom_set_type& a) {
  init_err_geom();
  const int n = a.natoms;
  if (n > coord_info.Natoms || coord_info.Coord_Num.size() < n) {
    fail(" => The coordination record holds fewer atoms than the list in Set_TDist_Coordination");
    return;
  }
  coord_info.Failed = false;
  const std::vector<vec3f> lat(1);
  // Two limits are at work: max_coor, raised to at least 1, is handed to the search as its
  // capacity for one pair of atoms, while coord_info.Max_Coor bounds the total around one atom in
  // the callback.
  detail::neighbour_search search(dmax, cell, op_range(spg, all_op_count(spg)), lat, false, std::max(max_coor, 1));
  for (int i = 1; i <= n; ++i) {
    const vec3f xo = a.atom(i).X;
    int& nc = coord_info.Coord_Num(i);
    nc = 0;
    for (int k = 1; k <= n; ++k) {
      const auto st = search.run(xo, a.atom(k).X, [&](const detail::image& im) {
        if (nc >= coord_info.Max_Coor) {
          fail(" => Too many distances around atom: " + cut(a.atom(i).Lab, 5));
          return false;
        }
        ++nc;
        coord_info.N_Cooatm(i, nc) = k;
        coord_info.N_Sym(i, nc) = im.op;
        coord_info.Dist(i, nc) = im.dist;
        return true;
      });
      // A stop from the callback has already set its own message, whereas the search's pair limit
      // has not, so it gets one here. Both then end the whole calculation, leaving later atoms
      // unprocessed.
      if (st == detail::stop::pair_capacity)
        fail(" => Too many images of atom " + rtrim(cut(a.atom(k).Lab, 5)) + " around atom: " + cut(a.atom(i).Lab, 5));
      if (st != detail::stop::none) return;
    }
  }
}

}  // namespace crystlib::geom_calculations
