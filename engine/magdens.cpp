// Magnetisation-density maps: the real-space density of each atom's refined
// form-factor model, spread over its symmetry images, and the binary map
// file of the phase.
#include "engine/magdens.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_spher_harm.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/flipr.h"
#include "engine/flipr_internal.h"

namespace engine::magdens_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;
namespace fm = engine::flipr_mod;
namespace sh = crystlib::spherical_harmonics;
using crystlib::mat3f;
using crystlib::vec3f;

namespace {

constexpr double pi_d = 3.14159265358979323846;
// The harmonic of degree 0, about 0.2821; its square integrates to 1 over the sphere.
const double y00 = 1.0 / std::sqrt(4.0 * pi_d);

void warn(const std::string& s) { crystlib::io_messages::error_message(s); }

// The real-space model of one atom: an orbital (amplitudes with their
// harmonics and phases, one or two radial parts) or a multipole expansion.
struct atom_model {
  // Chooses the branch of model_value: orbitals use nf, the amplitudes and R[0] and R[1],
  // multipoles use lt, coef and up to six radial functions.
  bool mult = false;
  double occ = 0.0;  // population of the orbital
  int nf = 0;
  // Eleven slots are more than the seven components of the largest orbital, degree 3. rad holds 0
  // or 1, the radial function in R that the component uses.
  int l[4 + 7] = {}, m[4 + 7] = {}, rad[4 + 7] = {};
  // ph is in radians. cph and sph stay 0 until the amplitudes have been normalised.
  double a[4 + 7] = {}, ph[4 + 7] = {}, cph[4 + 7] = {}, sph[4 + 7] = {};
  fm::radial_fn R[6];
  bool has[6] = {};
  // Multipole terms: first coefficient slot, order, radial function.
  int first[6] = {}, lt[6] = {};
  // Indexed by term and by l + m, so degree 4 fills all nine places.
  double coef[6][9] = {};
  // Left at 0 when no radial part is available, which makes add_images skip the atom.
  double rcut = 0.0;
};

// Largest r (angstroms, at most 25) where the radial density is still above
// 1e-7 of its largest value, plus a margin.
double cutoff(const fm::radial_fn& f, bool squared) {
  // The peak is a running one, yet the result holds for the final peak: points beyond the maximum
  // are compared with it, and those before it are overtaken by the maximum's own r.
  double peak = 0.0, last = 0.0;
  for (double r = 0.0; r <= 25.0; r += 0.01) {
    double v = std::fabs(fm::radial_value(f, r));
    // An orbital's density goes with the square of its radial part, while a multipole radial
    // function is already a density.
    if (squared) v *= v;
    peak = std::max(peak, v);
    if (v > 1.0e-7 * peak) last = r;
  }
  return last + 0.2;
}

fm::radial_fn orbital_radial(int iatom, int n, int l, double z, bool& has) {
  // The sign and size of n choose the function. For l = 2, n = -3 gives a Slater function of 3 and
  // n = 3 a hydrogen-like one, while n = 2 only warns and leaves has false, so the atom adds no
  // density.
  has = false;
  if (n < 0) {
    fm::check_slater(z);
    has = true;
    return fm::slater_fn(-n, z);
  }
  if (n > l) {
    fm::check_hydrogen(n, l, z);
    has = true;
    return fm::hydrogen_fn(n, l, z);
  }
  warn("Radial part of atom " + crystlib::rtrim(ATEXT(iatom)) +
       " taken from the tabulated <jl>: not accounted in the density");
  return {};
}

// Orbital kinds: degree, amplitude/phase slots as in the form factors.
atom_model orbital_model(int iatom, int lo, bool sp) {
  atom_model am;
  am.occ = XL(iatom, 19);
  const int r = sp_pointers(iatom);
  // The pointer is tested before it is used as an index into den_nlm.
  if (r < 1 || r > N_SETS) stop_cond(" No orbital form-factor record for atom " + crystlib::rtrim(ATEXT(iatom)), 1);
  const auto& rec = den_nlm(r);
  if (sp) {
    // The three p components share R[0] and the s component takes R[1]. A phase slot of 0 marks
    // the first amplitude as the reference, whose phase is fixed at zero.
    const int ls[4] = {1, 1, 1, 0}, ms[4] = {1, -1, 0, 0}, amps[4] = {20, 21, 23, 25}, phs[4] = {0, 22, 24, 26};
    am.nf = 4;
    for (int j = 0; j < 4; ++j) {
      am.l[j] = ls[j], am.m[j] = ms[j], am.rad[j] = j == 3;
      am.a[j] = XL(iatom, amps[j]);
      am.ph[j] = phs[j] ? XL(iatom, phs[j]) * pi_d / 180.0 : 0.0;
    }
    // The sign of np decides the family for both radial parts, so only the size of the s number is
    // used.
    const int np = rec.nl(1), ns = std::abs(rec.nl(2));
    if (np == 0 || np == 1)
      stop_cond(" The sp hybrid of atom " + crystlib::rtrim(ATEXT(iatom)) +
                    " needs a Slater-type (negative) or hydrogen-like (2 or more) p function: np = " + std::to_string(np),
                1);
    if (np < 0) {
      fm::check_slater(XL(iatom, 27));
      fm::check_slater(XL(iatom, 28));
      am.R[0] = fm::slater_fn(-np, XL(iatom, 27));
      am.R[1] = fm::slater_fn(ns, XL(iatom, 28));
    } else {
      fm::check_hydrogen(np, 1, XL(iatom, 27));
      fm::check_hydrogen(ns, 0, XL(iatom, 28));
      am.R[0] = fm::hydrogen_fn(np, 1, XL(iatom, 27));
      am.R[1] = fm::hydrogen_fn(ns, 0, XL(iatom, 28));
    }
    am.has[0] = am.has[1] = true;
  } else {
    am.nf = 2 * lo + 1;
    int k = 0;
    // For lo = 2 the orders run 2, -2, 1, -1, 0; the last is the zero left by initialisation. The
    // amplitudes are read in this same order.
    for (int mm = lo; mm >= 1; --mm) am.m[k++] = mm, am.m[k++] = -mm;
    for (int j = 0; j < am.nf; ++j) {
      am.l[j] = lo;
      // Slot 20 holds the first amplitude, which has no phase; after it amplitudes and phases
      // alternate: 21 and 22, 23 and 24, and so on.
      am.a[j] = XL(iatom, j == 0 ? 20 : 21 + 2 * (j - 1));
      am.ph[j] = j == 0 ? 0.0 : XL(iatom, 22 + 2 * (j - 1)) * pi_d / 180.0;
    }
    // The exponent sits just after the last phase: slot 25 for three components, 29 for five and
    // 33 for seven.
    am.R[0] = orbital_radial(iatom, rec.nl(1), lo, XL(iatom, 19 + 2 * am.nf), am.has[0]);
  }
  // Amplitudes are scaled so that their squares sum to 1, which leaves occ alone to carry the
  // population: 3 and 4 become 0.6 and 0.8.
  double N = 0.0;
  for (int j = 0; j < am.nf; ++j) N += am.a[j] * am.a[j];
  N = std::sqrt(N);
  // Amplitudes that are practically zero cannot be scaled. A population of 0 makes add_images
  // return without adding anything.
  if (N < 1.0e-5) {
    am.occ = 0.0;
    return am;
  }
  // Cosines and sines are worked out once here because model_value needs them at each grid point
  // it evaluates.
  for (int j = 0; j < am.nf; ++j) am.a[j] /= N, am.cph[j] = std::cos(am.ph[j]), am.sph[j] = std::sin(am.ph[j]);
  // The sphere must hold the more extended of the two radial parts.
  for (int r2 = 0; r2 < 2; ++r2)
    if (am.has[r2]) am.rcut = std::max(am.rcut, cutoff(am.R[r2], true));
  return am;
}

atom_model multipole_model(int iatom) {
  atom_model am;
  am.mult = true;
  const int r = sp_pointers(iatom);
  if (r < 1 || r > N_SETS) stop_cond(" No orbital form-factor record for atom " + crystlib::rtrim(ATEXT(iatom)), 1);
  const auto& rec = den_nlm(r);
  // Each term takes 2l + 1 coefficient slots followed by its exponent: the degree 2 term has
  // coefficients in 27 to 31 and its exponent in 32. The three lists must stay in step.
  static constexpr int zslot[6] = {20, 22, 26, 32, 40, 50}, first[6] = {19, 21, 23, 27, 33, 41}, lt[6] = {0, 0, 1, 2, 3, 4};
  for (int t = 0; t < 6; ++t) {
    const int n = rec.nl(t + 1);
    const float zed = XL(iatom, zslot[t]);
    am.first[t] = first[t], am.lt[t] = lt[t];
    // An inactive term keeps has false, and model_value passes over it.
    if (!fm::mult_term_active(iatom, zed, n)) continue;
    // Density zed^(n+3)/(n+2)! r^n exp(-zed r): one Slater term.
    fm::radial_fn f;
    f.pw = n, f.nt = 1, f.beta = zed, f.z = zed, f.c[0] = fm::mult_norm(n, zed);
    am.R[t] = f;
    am.has[t] = true;
    for (int m = 0; m <= 2 * lt[t]; ++m) am.coef[t][m] = XL(iatom, first[t] + m);
    am.rcut = std::max(am.rcut, cutoff(f, false));
  }
  // The coefficients already carry the populations. The 1 merely gets the model past the zero test
  // in add_images.
  am.occ = 1.0;
  return am;
}

// Density of the model at the local Cartesian vector v (angstroms).
double model_value(const atom_model& am, const vec3f& v) {
  const double r = std::sqrt(double(v(1)) * v(1) + double(v(2)) * v(2) + double(v(3)) * v(3));
  // Close to the atom the direction v / r is undefined, so the harmonics are not evaluated and Y
  // must not be read.
  const bool origin = r <= 1.0e-5;
  // Degrees 0 to 4 need 1 + 3 + 5 + 7 + 9 = 25 values. Degree l, order m sits at l * l + l + m, so
  // l = 2, m = -1 is entry 5.
  double Y[25];
  if (!origin) fm::real_harmonics(am.mult ? 4 : 3, v(1) / r, v(2) / r, v(3) / r, Y);
  if (am.mult) {
    double s = 0.0;
    for (int t = 0; t < 6; ++t) {
      if (!am.has[t]) continue;
      const int l = am.lt[t];
      double P = 0.0;
      if (l == 0) {
        P = am.coef[t][0] * y00;
      } else if (!origin) {  // at the atom only the spherical terms are defined (their mean)
        for (int m = -l; m <= l; ++m) P += am.coef[t][l + m] * Y[l * l + l + m];
      }
      s += P * fm::radial_value(am.R[t], r);
    }
    return s;
  }
  const double Rv[2] = {am.has[0] ? fm::radial_value(am.R[0], r) : 0.0, am.has[1] ? fm::radial_value(am.R[1], r) : 0.0};
  if (origin) {  // the mean over directions: the harmonics are orthonormal
    // Products of different harmonics average to zero over all directions and each square averages
    // to 1 / (4 pi), so the phases drop out.
    double s = 0.0;
    for (int j = 0; j < am.nf; ++j) s += am.a[j] * am.a[j] * Rv[am.rad[j]] * Rv[am.rad[j]];
    return am.occ * s / (4.0 * pi_d);
  }
  // Components are summed as complex amplitudes before squaring, so their phases matter.
  // Contributions of 0.6 and 0.8 in phase give 1.96, but 1.00 when they are 90 degrees apart.
  double re = 0.0, im = 0.0;
  for (int j = 0; j < am.nf; ++j) {
    const double w = am.a[j] * Rv[am.rad[j]] * Y[am.l[j] * am.l[j] + am.l[j] + am.m[j]];
    re += w * am.cph[j];
    im += w * am.sph[j];
  }
  return am.occ * (re * re + im * im);
}

// Integer inverse of a crystallographic rotation (determinant +/- 1).
crystlib::mat3f inverse_rotation(const crystlib::mat3i& R) {
  mat3f m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = float(R(i, j));
  const float det = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                    m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  mat3f inv;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // The cyclic indices give each cofactor its sign without a separate factor. Rows follow j
      // and columns follow i, which supplies the transposition an inverse needs.
      const int i1 = j % 3 + 1, i2 = (j + 1) % 3 + 1, j1 = i % 3 + 1, j2 = (i + 1) % 3 + 1;
      inv(i, j) = (m(i1, j1) * m(i2, j2) - m(i1, j2) * m(i2, j1)) / det;
    }
  return inv;
}

void check_grid(const density_grid& g) {
  // n - 1 is both a divisor and the period of the grid, so a single point along an axis would
  // divide by zero.
  for (int a = 0; a < 3; ++a)
    if (g.n[a] <= 1)
      stop_cond(" The grid of a density map needs at least two points along each axis: " + std::to_string(g.n[0]) + " x " +
                    std::to_string(g.n[1]) + " x " + std::to_string(g.n[2]),
                1);
}

// Adds the density of every symmetry image of the atom: for the image of
// operator s at c = R x + t, the grid points within the cutoff, taken over
// all cells (the grid is periodic with n-1 points per axis), get the density
// of the atom at R^-1 (p - c) in its local frame.
void add_images(int iph, int iatom, const atom_model& am, density_grid& g) {
  check_grid(g);
  if (am.occ == 0.0 || am.rcut <= 0.0) return;
  const auto& cell = cellp(iph);
  const auto& grp = Spgr(iph);
  // The identity stands when the atom has no record, so the local frame is then the Cartesian one.
  mat3f M = mat3f::identity();
  if (const int r = sp_pointers(iatom); r >= 1 && r <= N_SETS)
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) M(a, b) = den_nlm(r).mat(a, b);
  // Each operator adds its image with this weight, even where several images fall on the same
  // place.
  const double site = XL(iatom, 5);
  const int nops = std::max(grp.Multip, 1);
  const double rc = am.rcut;
  const int per[3] = {g.n[0] - 1, g.n[1] - 1, g.n[2] - 1};
  // A sphere of radius rc reaches rc times the reciprocal cell length along each fractional axis,
  // in oblique cells too.
  const double ext[3] = {rc * cell.rcell(1), rc * cell.rcell(2), rc * cell.rcell(3)};
  const vec3f x{XL(iatom, 1), XL(iatom, 2), XL(iatom, 3)};
  for (int s = 1; s <= nops; ++s) {
    crystlib::mat3i R = crystlib::mat3i::identity();
    vec3f t{0, 0, 0};
    if (grp.Multip >= 1) R = grp.SymOp(s).Rot, t = grp.SymOp(s).Tr;
    const mat3f Ri = inverse_rotation(R);
    // Cartesian of the original frame, then local: L = M Cr R^-1.
    mat3f L;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // Read from right to left: the fractional offset is turned back by the inverse rotation,
        // made Cartesian, then taken into the atom's local frame.
        double v = 0.0;
        for (int k = 1; k <= 3; ++k)
          for (int q = 1; q <= 3; ++q) v += double(M(i, k)) * cell.Cr_Orth_cel(k, q) * Ri(q, j);
        L(i, j) = float(v);
      }
    double c[3];
    for (int i = 1; i <= 3; ++i) c[i - 1] = R(i, 1) * x(1) + R(i, 2) * x(2) + R(i, 3) * x(3) + t(i);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      // With c = 0.06, an extent of 0.2 and 40 intervals, the range is -5 to 10. It may run
      // outside the cell, so c need not be reduced first.
      lo[a] = int(std::ceil((c[a] - ext[a]) * per[a]));
      hi[a] = int(std::floor((c[a] + ext[a]) * per[a]));
    }
    for (int gi = lo[0]; gi <= hi[0]; ++gi) {
      const double d1 = double(gi) / per[0] - c[0];
      // The offset uses the unwrapped gi, so it is measured from this image, while the index is
      // wrapped: -5 of 40 becomes 36. The added period is needed because % keeps a negative sign.
      // A sphere wider than the cell rightly meets the same point more than once.
      const int i = ((gi % per[0]) + per[0]) % per[0] + 1;
      for (int gj = lo[1]; gj <= hi[1]; ++gj) {
        const double d2 = double(gj) / per[1] - c[1];
        const int j = ((gj % per[1]) + per[1]) % per[1] + 1;
        for (int gk = lo[2]; gk <= hi[2]; ++gk) {
          const double d3 = double(gk) / per[2] - c[2];
          const vec3f v{float(L(1, 1) * d1 + L(1, 2) * d2 + L(1, 3) * d3), float(L(2, 1) * d1 + L(2, 2) * d2 + L(2, 3) * d3),
                        float(L(3, 1) * d1 + L(3, 2) * d2 + L(3, 3) * d3)};
          // The ranges enclose a box around the sphere; its corners are dropped before the costly
          // evaluation.
          if (double(v(1)) * v(1) + double(v(2)) * v(2) + double(v(3)) * v(3) > rc * rc) continue;
          const int k = ((gk % per[2]) + per[2]) % per[2] + 1;
          // Wrapped indices stop at n - 1, so the last plane of each axis stays untouched until
          // densmap fills it.
          g.at(i, j, k) += float(site * model_value(am, v));
        }
      }
    }
  }
}

// ------------------------------------------------------------ binary map file

struct record_writer {
  std::string bytes;
  int records = 0;
  // The record being built. Nothing reaches bytes until end() is called.
  std::string rec;
  void i4(int32_t v) { put(&v, 4); }
  void r4(float v) { put(&v, 4); }
  void text(const std::string& s, size_t n) {
    // Text is cut or padded with blanks to exactly n bytes, which keeps the later fields at their
    // offsets.
    std::string t = s.substr(0, std::min(n, s.size()));
    t.resize(n, ' ');
    rec += t;
  }
  void zeros(size_t n) { rec.append(n, '\0'); }
  void put(const void* p, size_t n) {  // little-endian hosts only (checked below)
    rec.append(static_cast<const char*>(p), n);
  }
  void end() {
    // The length goes before and after the data, as in Fortran sequential unformatted files: the
    // five characters of "03.20" take 13 bytes.
    const int32_t len = int32_t(rec.size());
    bytes.append(reinterpret_cast<const char*>(&len), 4);
    bytes += rec;
    bytes.append(reinterpret_cast<const char*>(&len), 4);
    rec.clear();
    ++records;
  }
};
static_assert(std::endian::native == std::endian::little, "the map file is written little-endian");

void mat_by_columns(record_writer& w, const mat3f& m) {
  // The row index runs fastest, the storage order of Fortran arrays.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) w.r4(m(i, j));
}

// Storage image of the cell record (228 bytes).
void cell_image(record_writer& w, const crystlib::crystal_types::Cell_Type& c) {
  for (const vec3f* v : {&c.cell, &c.ang, &c.cell_std, &c.ang_std, &c.rcell, &c.rang})
    for (int i = 1; i <= 3; ++i) w.r4((*v)(i));
  mat_by_columns(w, c.GD);
  mat_by_columns(w, c.GR);
  mat_by_columns(w, c.Cr_Orth_cel);
  mat_by_columns(w, c.Orth_Cr_cel);
  w.r4(c.CellVol);
  w.r4(c.RCellVol);
  w.text(c.CartType, 1);
  // Padding after the single character: 72 bytes of vectors, 144 of matrices, 8 of volumes, 1 and
  // 3 make 228.
  w.zeros(3);
}

// Storage image of the space-group record (68 764 bytes): the symbol at
// bytes 4-23, the multiplicity at 456, the operators from 464; every other
// byte 0.
void group_image(record_writer& w, const crystlib::crystallographic_symmetry::group_symmetry_type& g) {
  // The record may already hold data, as it does in densmap where the symbol comes first, so the
  // final padding is counted from here.
  const size_t start = w.rec.size();
  w.zeros(4);
  w.text(g.SPG_Symb, 20);
  w.zeros(456 - 24);
  w.i4(g.Multip);
  w.zeros(4);
  // Each operator takes 48 bytes, so 192 of them end at 464 + 9216 = 9680, well inside the record,
  // and the last fill cannot go negative.
  const int nop = std::clamp(g.Multip, 0, 192);
  for (int s = 1; s <= nop; ++s) {
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) w.i4(g.SymOp(s).Rot(i, j));
    for (int i = 1; i <= 3; ++i) w.r4(g.SymOp(s).Tr(i));
  }
  w.zeros(68764 - (w.rec.size() - start));
}

// Storage image of an atom record (292 bytes).
void atom_image(record_writer& w, const crystlib::atom_module::atom_type& a) {
  w.text(a.Lab, 10);
  w.text(a.ChemSymb, 2);
  w.text(a.SfacSymb, 4);
  w.i4(a.Active ? 1 : 0);
  w.i4(a.Z);
  w.i4(a.Mult);
  for (const vec3f* v : {&a.X, &a.X_Std, &a.MX})
    for (int i = 1; i <= 3; ++i) w.r4((*v)(i));
  for (int i = 1; i <= 3; ++i) w.i4(a.LX(i));
  w.r4(a.Occ), w.r4(a.Occ_Std), w.r4(a.MOcc), w.i4(a.LOcc);
  w.r4(a.Biso), w.r4(a.Biso_std), w.r4(a.MBiso), w.i4(a.LBiso);
  w.text(a.Utype, 4);
  w.text(a.ThType, 5);
  // Brings the 4 and 5 characters above to 12 bytes, so that the numbers after them start on a
  // multiple of 4.
  w.zeros(3);
  for (int i = 1; i <= 6; ++i) w.r4(a.U(i));
  for (int i = 1; i <= 6; ++i) w.r4(a.U_std(i));
  w.r4(a.Ueq);
  for (int i = 1; i <= 6; ++i) w.r4(a.MU(i));
  for (int i = 1; i <= 6; ++i) w.i4(a.LU(i));
  w.r4(a.Charge);
  w.r4(a.Moment);
  // The fields so far come to 228 bytes; these 64 complete the 292.
  w.zeros(64);
}

// The file through the unit layer's replacing writer (a temporary of its
// own in the same directory, renamed into place once complete): a full disk
// stops the run with the file named.
void write_binary(const std::string& name, const std::string& bytes) {
  std::string msg;
  if (crystlib::units::write_bytes_replacing(name, bytes, &msg) != 0)
    stop_cond(" => Error writing the file: " + name + " (" + msg + ")", 1);
}

bool listed_kind(const std::string& t) {
  return t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "OCTU" || t == "DISP" || t == "MULT" || t == "MPOL";
}

}  // namespace

double hydrogen(int l, int n, double zeff, double r) {
  // No hydrogen-like function exists for n at or below l. The arguments here are l, n, while
  // hydrogen_fn takes n, l.
  if (n <= l) return 0.0;
  return fm::radial_value(fm::hydrogen_fn(n, l, zeff), r);
}

void add_dipo(int iph, int iatom, density_grid& g) {
  // This only warns; the atom is still processed, and add_images leaves early when the population
  // is exactly 0.
  if (std::fabs(XL(iatom, 19)) <= 1.0e-15f) warn("    P-orbital without occupacy");
  add_images(iph, iatom, orbital_model(iatom, 1, false), g);
}
void add_disp(int iph, int iatom, density_grid& g) {
  if (std::fabs(XL(iatom, 19)) <= 1.0e-15f) warn("    S-P hybrid without occupacy");
  add_images(iph, iatom, orbital_model(iatom, 1, true), g);
}
void add_quad(int iph, int iatom, density_grid& g) { add_images(iph, iatom, orbital_model(iatom, 2, false), g); }
void add_hxap(int iph, int iatom, density_grid& g) { add_images(iph, iatom, orbital_model(iatom, 3, false), g); }
void add_mult(int iph, int iatom, density_grid& g) { add_images(iph, iatom, multipole_model(iatom), g); }

void default_grid(int iph, int ngrid[3]) {
  for (int a = 0; a < 3; ++a) {
    // Five points per angstrom, held between 32 and 61: an axis of 4 gives 20 and so 32, 10.3
    // gives 51, and 15 gives 75 and so 61.
    int n = int(5.0 * double(cellp(iph).cell(a + 1)));  // the exact product, truncated
    n = std::min(n, 61);
    ngrid[a] = std::max(n, 32);
  }
}

std::string densmap(int iph, int iat0, int natm, std::optional<crystlib::fvec<int, 3>> ngrid) {
  density_grid g;
  if (ngrid)
    for (int a = 0; a < 3; ++a) g.n[a] = (*ngrid)(a + 1);
  else
    default_grid(iph, g.n);
  check_grid(g);
  const int nx = g.n[0], ny = g.n[1], nz = g.n[2];
  // The map must be sized and zeroed before the first atom, because the add functions accumulate
  // into it.
  g.rho.assign(size_t(nx) * ny * nz, 0.0f);

  std::vector<crystlib::atom_module::atom_type> atomos;
  for (int m = 1; m <= natm; ++m) {
    const int n = iat0 + m;
    const std::string& t = NTYP(n);
    // An atom of another kind goes neither into the density nor into the file's atom list.
    if (!listed_kind(t)) continue;
    crystlib::atom_module::atom_type a;
    crystlib::atom_module::init_atom_type(a);
    a.Lab = crystlib::rtrim(ATEXT(n));
    a.X = vec3f{XL(n, 1), XL(n, 2), XL(n, 3)};
    atomos.push_back(a);
    if (t == "DIPO") add_dipo(iph, n, g);
    else if (t == "DISP") add_disp(iph, n, g);
    else if (t == "QUAD") add_quad(iph, n, g);
    else if (t == "HXAP") add_hxap(iph, n, g);
    else if (t == "MULT") add_mult(iph, n, g);
  }
  // The last plane of each axis repeats the first.
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) g.at(i, j, nz) = g.at(i, j, 1);
  // These copies run over the full range of the other axes, including planes already copied, so
  // the corner (nx, ny, nz) ends up equal to (1, 1, 1).
  for (int i = 1; i <= nx; ++i)
    for (int k = 1; k <= nz; ++k) g.at(i, ny, k) = g.at(i, 1, k);
  for (int j = 1; j <= ny; ++j)
    for (int k = 1; k <= nz; ++k) g.at(nx, j, k) = g.at(1, j, k);
  // Statistics over the cell (indices 1..n-1).
  double mn = g.rho.empty() ? 0.0 : g.rho[0], mx = mn, sum = 0.0, sum2 = 0.0;
  long long cnt = 0;
  for (int k = 1; k < nz; ++k)
    for (int j = 1; j < ny; ++j)
      for (int i = 1; i < nx; ++i) {
        // Leaving out the repeated planes keeps their points from being counted twice in the mean
        // and deviation.
        const double v = g.at(i, j, k);
        mn = std::min(mn, v), mx = std::max(mx, v), sum += v, sum2 += v * v, ++cnt;
      }
  const double mean = cnt ? sum / cnt : 0.0;
  // Rounding can make the variance of a flat map slightly negative, so it is held at 0 before the
  // root. Values 1 and 3 give a mean of 2 and a deviation of 1.
  const double sd = cnt ? std::sqrt(std::max(sum2 / cnt - mean * mean, 0.0)) : 0.0;

  record_writer w;
  w.text(" Magnetization Density map", 80), w.end();
  w.text("03.20", 5), w.end();
  cell_image(w, cellp(iph)), w.end();
  w.text(Spgr(iph).SPG_Symb, 20), group_image(w, Spgr(iph)), w.end();
  w.i4(int32_t(atomos.size())), w.end();
  // All atoms share one record, which is still written, with length 0, when there are none.
  for (const auto& a : atomos) atom_image(w, a);
  w.end();
  for (int i = 0; i < 4; ++i) w.text("", 150);
  for (int i = 0; i < 10; ++i) w.i4(0);
  w.r4(2.0f), w.r4(2.0f), w.end();
  w.r4(0.0f), w.r4(0.0f), w.i4(1), w.r4(0.0f), w.r4(1.0f), w.r4(2.0f), w.i4(0), w.end();
  w.i4(nx), w.i4(ny), w.i4(nz), w.r4(float(mn)), w.r4(float(mx));
  // Each axis runs from 0 to 1 in fractions of the cell, followed by the steps: 51 points give
  // 0.02.
  for (int a = 0; a < 3; ++a) w.r4(0.0f), w.r4(1.0f);
  for (int a = 0; a < 3; ++a) w.r4(1.0f / float(g.n[a] - 1));
  w.end();
  w.r4(float(mean)), w.r4(float(sd)), w.end();
  // One record for each pair i, j, holding nz values with k running fastest; the repeated last
  // planes are written too.
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      for (int k = 1; k <= nz; ++k) w.r4(g.at(i, j, k));
      w.end();
    }
  const std::string name = crystlib::rtrim(engine::tessival_inout::FILENAM) + "_dens_" + std::to_string(iph) + ".bin";
  // The file is built in memory and written in one go, after every step that could stop the run on
  // bad input.
  write_binary(name, w.bytes);
  return name;
}

}  // namespace engine::magdens_mod
