// Module crystal_types: construction of the cell record, its report, and the
// conversions that work on a finished cell.
#include "crystlib/otl_cryst_types.h"

#include <cmath>
#include <limits>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::crystal_types {

using math_gen::acosd_sp;
using math_gen::cosd_sp;
using math_gen::sind_sp;

namespace {

// Frame A (x along a) is chosen by a letter "A" or "a"; anything else, or no
// letter, is frame C (z along c).
bool frame_a(const std::optional<std::string_view>& cartype) {
  return cartype && !cartype->empty() && ((*cartype)[0] == 'A' || (*cartype)[0] == 'a');
}

// Cosines and sines of alpha, beta and gamma, taken from degrees once per cell. recip, both frame
// matrices and their derivatives all read the same six values, so they agree to the last bit.
struct trig {
  float ca, cb, cg, sa, sb, sg;
  explicit trig(const vec3f& ang)
      : ca(cosd_sp(ang(1))), cb(cosd_sp(ang(2))), cg(cosd_sp(ang(3))),
        sa(sind_sp(ang(1))), sb(sind_sp(ang(2))), sg(sind_sp(ang(3))) {}
  // 1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg: (V / abc)^2, negative when the three
  // angles cannot close a cell.
  float volume_factor() const { return 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg; }
};

// One NaN or infinity is enough to fail. These arise in a frame matrix from a root of a negative
// number or from dividing by the sine of a flat angle.
bool all_finite(const mat3f& m) {
  for (float x : m.a)
    if (!std::isfinite(x)) return false;
  return true;
}

// The factors satisfy B = 8 pi^2 U and beta = 2 pi^2 U r_i r_j = B r_i r_j / 4; a change to one of
// the first three must keep them consistent, or the conversions below stop being inverses of each
// other.
constexpr float two_pi2 = 19.7392082f;
constexpr float eight_pi2 = 78.9568329f;
constexpr float inv_eight_pi2 = 0.0126651479f;
constexpr float one_third = 0.333333343f;

// Index pairs of the six displacement parameters 11, 22, 33, 12, 13, 23.
constexpr int adp_i[6] = {1, 2, 3, 1, 1, 2};
// Read together with adp_i: position 5 gives 1 and 3, the element 13. Every six-element vector in
// this module uses this order, with 13 before 23.
constexpr int adp_j[6] = {1, 2, 3, 2, 3, 3};

// r_i r_j of each element: GR(i,i) on the diagonal, products of the
// reciprocal lengths off it.
fvec<float, 6> reciprocal_products(const Cell_Type& c) {
  fvec<float, 6> r;
  for (int k = 1; k <= 3; ++k) r(k) = c.GR(k, k);
  for (int k = 4; k <= 6; ++k) r(k) = c.rcell(adp_i[k - 1]) * c.rcell(adp_j[k - 1]);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- construction

void recip(const vec3f& a, const vec3f& ang, vec3f& ar, vec3f& angr, float& vol, float& volr) {
  // Angles are in degrees and must already be filled in, since a zero angle makes the sines in the
  // divisors zero. Reciprocal lengths carry no factor 2 pi: a cubic cell of edge 4 has volume 64
  // and a* = 4 x 4 x 1 / 64 = 0.25.
  const trig t(ang);
  // The absolute value keeps the root real for angles that cannot close a cell, so a plausible
  // volume is no proof of a valid cell; set_crystal_cell tests the sign itself.
  vol = a(1) * a(2) * a(3) * std::sqrt(std::abs(t.volume_factor()));
  volr = 1.0f / vol;
  ar(1) = a(2) * a(3) * t.sa / vol;
  ar(2) = a(1) * a(3) * t.sb / vol;
  ar(3) = a(1) * a(2) * t.sg / vol;
  // Spherical-triangle relation for the reciprocal angles. With angles 90, 90, 120 the third line
  // gives acos(0.5 / 1) = 60 degrees.
  angr(1) = acosd_sp((t.cb * t.cg - t.ca) / (t.sb * t.sg));
  angr(2) = acosd_sp((t.ca * t.cg - t.cb) / (t.sa * t.sg));
  angr(3) = acosd_sp((t.ca * t.cb - t.cg) / (t.sa * t.sb));
}

// Element (i,j) is the dot product of axes i and j, so the pair 1,2 uses the third angle, the one
// between them. The formula serves direct and reciprocal cells alike.
mat3f metrics(const vec3f& a, const vec3f& ang) {
  mat3f g;
  g(1, 1) = a(1) * a(1);
  g(2, 2) = a(2) * a(2);
  g(3, 3) = a(3) * a(3);
  g(1, 2) = g(2, 1) = a(1) * a(2) * cosd_sp(ang(3));
  g(1, 3) = g(3, 1) = a(1) * a(3) * cosd_sp(ang(2));
  g(2, 3) = g(3, 2) = a(2) * a(3) * cosd_sp(ang(1));
  return g;
}

// The columns of the matrix are the cell axes in Cartesian components, so matrix times fractional
// coordinates gives Cartesian ones. No angle is defaulted or checked here; impossible angles leave
// NaN for the caller to detect.
void get_cryst_orthog_matrix(const vec3f& cellv, const vec3f& ang, mat3f& crystort,
                             std::optional<std::string_view> cartype) {
  const trig t(ang);
  crystort = mat3f{};
  if (frame_a(cartype)) {
    // Cosine of alpha*, the same expression as in recip. It splits c into its part in the ab-plane
    // and its height c sin(beta) sin(alpha*) above it.
    const float cas = (t.cb * t.cg - t.ca) / (t.sb * t.sg);
    const float sas = std::sqrt(1.0f - cas * cas);
    crystort(1, 1) = cellv(1);
    crystort(1, 2) = cellv(2) * t.cg;
    crystort(1, 3) = cellv(3) * t.cb;
    crystort(2, 2) = cellv(2) * t.sg;
    crystort(2, 3) = -cellv(3) * t.sb * cas;
    crystort(3, 3) = cellv(3) * t.sb * sas;
  } else {
    // Cosine of gamma*, here used to place a. For a = 4 and angles 90, 90, 120 it is 0.5, and the
    // a column becomes (3.4641, -2, 0) while b lies along y.
    const float cgs = (t.ca * t.cb - t.cg) / (t.sa * t.sb);
    const float sgs = std::sqrt(1.0f - cgs * cgs);
    crystort(1, 1) = cellv(1) * t.sb * sgs;
    crystort(2, 1) = -cellv(1) * t.sb * cgs;
    crystort(2, 2) = cellv(2) * t.sa;
    crystort(3, 1) = cellv(1) * t.cb;
    crystort(3, 2) = cellv(2) * t.ca;
    crystort(3, 3) = cellv(3);
  }
}

// Builds the record in dependent steps: lengths and angles, reciprocal cell, frame matrix, its
// inverse, then the metric tensors. The record is reset before cellv and angl are read, so these
// must not refer to members of celda itself.
void set_crystal_cell(const vec3f& cellv, const vec3f& angl, Cell_Type& celda,
                      std::optional<std::string_view> cartype, std::optional<vec3f> scell,
                      std::optional<vec3f> sangl) {
  init_err_crys();
  celda = Cell_Type{};
  // The standard deviations are stored as a pair; if just one of them is given, both stay at their
  // defaults.
  if (scell && sangl) {
    celda.cell_std = *scell;
    celda.ang_std = *sangl;
  }
  celda.cell = cellv;
  celda.ang = angl;
  // Any angle below 1.0E-5, negative ones included, counts as not given: (0, 0, 120) becomes (90,
  // 90, 120). This must precede recip, which divides by the sines.
  for (float& x : celda.ang.a)
    if (x < 1.0E-5f) x = 90.0f;

  recip(celda.cell, celda.ang, celda.rcell, celda.rang, celda.CellVol, celda.RCellVol);
  get_cryst_orthog_matrix(celda.cell, celda.ang, celda.Cr_Orth_cel, cartype);
  celda.CartType = cartype ? std::string(cartype->substr(0, 1)) : std::string("C");

  // Angles that cannot close a cell would leave square roots of negative
  // numbers in the frame matrix: reject them before anything uses it.
  if (!(trig(celda.ang).volume_factor() > 0.0f) || !all_finite(celda.Cr_Orth_cel)) {
    // The negated test also catches NaN. Angles 60, 60, 150 give a factor of about -0.68 and end
    // here. Lengths, angles and the reciprocal values stay in the record, so callers must look at
    // Err_Crys before using it.
    celda.Cr_Orth_cel = mat3f{};
    Err_Crys = true;
    Err_Mess_Crys = " Bad cell parameters";
    return;
  }
  int ifail = 0;
  // The test above judges the angles and finiteness only, so a zero length still passes it and
  // gives a matrix with a zero column; a failure reported by the inversion is handled here.
  math_3d::matrix_inverse(celda.Cr_Orth_cel, celda.Orth_Cr_cel, ifail);
  if (ifail != 0) {
    Err_Crys = true;
    Err_Mess_Crys = " Bad cell parameters";
    return;
  }
  // Filled last, so GD and GR keep their defaults in a rejected cell.
  celda.GD = metrics(celda.cell, celda.ang);
  celda.GR = metrics(celda.rcell, celda.rang);
}

void write_crystal_cell(const Cell_Type& celda, std::optional<int> lun) {
  namespace ff = fortran_format;
  const int u = lun.value_or(6);
  const vec3f& c = celda.cell;
  const vec3f& a = celda.ang;
  const vec3f& rc = celda.rcell;
  const vec3f& ra = celda.rang;
  ff::write_unit(u, "(/,a)", {"        Metric information:"});
  ff::write_unit(u, "(a,/)", {"        -------------------"});
  ff::write_unit(u, "(a,/)", {" => Direct cell parameters:"});
  ff::write_unit(u, "(3(a,f12.4))", {"         a = ", c(1), "      b = ", c(2), "      c = ", c(3)});
  ff::write_unit(u, "(3(a,f12.3))", {"     alpha = ", a(1), "   beta = ", a(2), "  gamma = ", a(3)});
  ff::write_unit(u, "(a,f12.4,/)", {"                        Direct Cell Volume = ", celda.CellVol});
  ff::write_unit(u, "(a,/)", {" => Reciprocal cell parameters:"});
  ff::write_unit(u, "(3(a,f12.6))", {"         a*= ", rc(1), "      b*= ", rc(2), "      c*= ", rc(3)});
  ff::write_unit(u, "(3(a,f12.3))", {"     alpha*= ", ra(1), "   beta*= ", ra(2), "  gamma*= ", ra(3)});
  ff::write_unit(u, "(a,f12.8,/)", {"                    Reciprocal Cell Volume = ", celda.RCellVol});
  ff::write_unit(u, "(a,/)", {" => Direct and Reciprocal Metric Tensors:"});
  ff::write_unit(u, "(a)", {"                   GD                                       GR"});
  for (int i = 1; i <= 3; ++i)
    ff::write_unit(u, "(3f12.4,6x,3f12.6)",
                   {celda.GD(i, 1), celda.GD(i, 2), celda.GD(i, 3), celda.GR(i, 1), celda.GR(i, 2), celda.GR(i, 3)});
  // The frame text follows the stored CartType, the letter the matrices were built with, so it
  // matches the numbers printed below it.
  if (frame_a(celda.CartType))
    ff::write_unit(u, "(/,a,/)", {" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "});
  else
    ff::write_unit(u, "(/,a,/)", {" =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   "});
  ff::write_unit(u, "(a)", {"     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix"});
  ff::write_unit(u, "(a)", {"              Cr_Orth_cel                               Orth_Cr_cel  "});
  const mat3f& m = celda.Cr_Orth_cel;
  const mat3f& r = celda.Orth_Cr_cel;
  for (int i = 1; i <= 3; ++i)
    ff::write_unit(u, "(3f12.4,6x,3f12.6)", {m(i, 1), m(i, 2), m(i, 3), r(i, 1), r(i, 2), r(i, 3)});
}

// ---------------------------------------------------------------- conversions

vec3f cart_vector(std::string_view mode, const vec3f& v, const Cell_Type& celda) {
  // Only the first letter counts. For R the reciprocal components are first turned into direct
  // ones by GR: in a cubic cell of edge 4, (1,0,0) becomes 0.0625 along a and then 0.25 in
  // Cartesian length, which is a*. Any other mode yields the default vector.
  const char m = mode.empty() ? ' ' : mode[0];
  if (m == 'd' || m == 'D') return matmul(celda.Cr_Orth_cel, v);
  if (m == 'r' || m == 'R') return matmul(celda.Cr_Orth_cel, matmul(celda.GR, v));
  return vec3f{};
}

vec3f cart_u_vector(std::string_view mode, const vec3f& v, const Cell_Type& celda) {
  vec3f u = cart_vector(mode, v, celda);
  const float m = std::sqrt(dot_product(u, u));
  // A vector of length zero is returned as it is rather than divided by zero.
  if (m > 0.0f) u *= 1.0f / m;
  return u;
}

// With a cubic edge of 4 the product r(1) is 0.0625, so B11 = 1.6 gives beta11 = 0.25 x 1.6 x
// 0.0625 = 0.025; convert_betas_b takes it back.
vec6f convert_b_betas(const vec6f& b, const Cell_Type& celda) {
  const vec6f r = reciprocal_products(celda);
  vec6f beta;
  for (int k = 1; k <= 6; ++k) beta(k) = 0.25f * b(k) * r(k);
  return beta;
}

vec6f convert_betas_b(const vec6f& beta, const Cell_Type& celda) {
  const vec6f r = reciprocal_products(celda);
  vec6f b;
  for (int k = 1; k <= 6; ++k) b(k) = 4.0f * beta(k) / r(k);
  return b;
}

vec6f convert_u_betas(const vec6f& u, const Cell_Type& celda) {
  const vec6f r = reciprocal_products(celda);
  vec6f beta;
  for (int k = 1; k <= 6; ++k) beta(k) = two_pi2 * u(k) * r(k);
  return beta;
}

// Divides by the reciprocal products, so the cell must have been built successfully; a default
// record has no usable lengths.
vec6f convert_betas_u(const vec6f& beta, const Cell_Type& celda) {
  const vec6f r = reciprocal_products(celda);
  vec6f u;
  for (int k = 1; k <= 6; ++k) u(k) = beta(k) / (two_pi2 * r(k));
  return u;
}

vec6f convert_b_u(const vec6f& b) { return b * inv_eight_pi2; }
vec6f convert_u_b(const vec6f& u) { return u * eight_pi2; }

// One third of the trace of U in an orthonormal frame; the factor 2 counts both symmetric
// off-diagonal elements. For a hexagonal cell with U11 = U22 = U33 = 0.03 and U12 = 0.015 the sum
// is 0.08 + 0.03 - 0.02 = 0.09, giving 0.03.
float u_equiv(const Cell_Type& celda, const vec6f& u) {
  const vec3f& a = celda.cell;
  const vec3f& r = celda.rcell;
  const float s = u(1) * a(1) * a(1) * r(1) * r(1) + u(2) * a(2) * a(2) * r(2) * r(2) +
                  u(3) * a(3) * a(3) * r(3) * r(3) +
                  2.0f * u(4) * a(1) * a(2) * r(1) * r(2) * cosd_sp(celda.ang(3)) +
                  2.0f * u(5) * a(1) * a(3) * r(1) * r(3) * cosd_sp(celda.ang(2)) +
                  2.0f * u(6) * a(2) * a(3) * r(2) * r(3) * cosd_sp(celda.ang(1));
  return one_third * s;
}

namespace {

// Rodrigues rotation about the Cartesian direction e (not yet normalised).
mat3f rodrigues(vec3f e, float angle) {
  // An axis of practically no length falls back to z, so the result is still a rotation. A
  // positive angle turns counter-clockwise: 90 degrees about z takes x to y.
  const float m = std::sqrt(dot_product(e, e));
  if (m < std::numeric_limits<float>::min())
    e = {0, 0, 1};
  else
    e = e / m;
  const float c = cosd_sp(angle), s = sind_sp(angle), t = 1.0f - c;
  return mat3f::from_rows({t * e(1) * e(1) + c, t * e(1) * e(2) - s * e(3), t * e(1) * e(3) + s * e(2),
                           t * e(1) * e(2) + s * e(3), t * e(2) * e(2) + c, t * e(2) * e(3) - s * e(1),
                           t * e(1) * e(3) - s * e(2), t * e(2) * e(3) + s * e(1), t * e(3) * e(3) + c});
}

}  // namespace

mat3f rot_matrix(const vec3f& axis, float angle) { return rodrigues(axis, angle); }
// The axis is given in direct cell components and converted by the frame matrix, but the result
// still acts on Cartesian vectors, not on fractional coordinates.
mat3f rot_matrix(const vec3f& axis, float angle, const Cell_Type& celda) {
  return rodrigues(matmul(celda.Cr_Orth_cel, axis), angle);
}

void change_setting_cell(const Cell_Type& celda, const mat3f& mat, Cell_Type& celln,
                         std::optional<std::string_view> matkind) {
  // A singular matrix would give parallel axes, whose zero angle the cell
  // constructor takes for an unset 90 degrees: refuse it here.
  if (!(std::abs(math_3d::determ_a_r(mat)) > 1.0E-6f)) {
    // The constructor that normally clears the error state is not reached on this path, so it is
    // cleared here before the new error is set.
    init_err_crys();
    celln = Cell_Type{};
    Err_Crys = true;
    Err_Mess_Crys = " Bad cell parameters";
    return;
  }
  // Both letters must have the same case; "It" or a missing text selects the other convention, in
  // which the rows of mat, not its columns, hold the new axes in terms of the old.
  const bool it = matkind && matkind->size() >= 2 &&
                  (((*matkind)[0] == 'i' && (*matkind)[1] == 't') || ((*matkind)[0] == 'I' && (*matkind)[1] == 'T'));
  // The new metric tensor holds all dot products of the new axes. Rows (1,1,0), (-1,1,0), (0,0,1)
  // on a cubic edge of 4 give g11 = 32, a length of 5.657, and g12 = 0, a right angle.
  const mat3f g = it ? matmul(transpose(mat), matmul(celda.GD, mat)) : matmul(mat, matmul(celda.GD, transpose(mat)));
  const vec3f len{std::sqrt(g(1, 1)), std::sqrt(g(2, 2)), std::sqrt(g(3, 3))};
  const vec3f ang{acosd_sp(g(2, 3) / (len(2) * len(3))), acosd_sp(g(1, 3) / (len(1) * len(3))),
                  acosd_sp(g(1, 2) / (len(1) * len(2)))};
  // No frame letter is passed on, so the new cell is in frame C whatever the old one used. Lengths
  // and angles are already in locals, so celln may be the same object as celda.
  set_crystal_cell(len, ang, celln);
}

// Classifies by lengths and angles alone, with no regard to the symmetry of the contents. Texts
// are cleared first, so a rejected cell leaves them empty; Err_Crys is set on failure but not
// cleared on success.
void get_cryst_family(const Cell_Type& celda, std::string& car_family, std::string& car_symbol,
                      std::string& car_system) {
  constexpr float tol = 1.0E-4f;
  car_family.clear();
  car_symbol.clear();
  car_system.clear();
  const vec3f& l = celda.cell;
  const vec3f& a = celda.ang;
  for (int i = 1; i <= 3; ++i) {
    // Negated tests so that NaN fails as well.
    if (!(l(i) > 0.0f) || !(a(i) > 0.0f && a(i) < 180.0f)) {
      Err_Crys = true;
      Err_Mess_Crys = " Error obtaining Crystal Familiy";
      return;
    }
  }
  // The tolerance is absolute and shared by lengths and degrees: 90.00005 still counts as a right
  // angle, 90.001 does not.
  auto eq = [](float x, float y) { return std::abs(x - y) <= tol; };
  auto set = [&](const char* family, const char* symbol, const char* system) {
    car_family = family;
    car_symbol = symbol;
    car_system = system;
  };
  int n90 = 0, odd = 0;  // right angles, and the one angle that is not (when two are)
  for (int i = 1; i <= 3; ++i) {
    if (eq(a(i), 90.0f))
      ++n90;
    else
      odd = i;
  }
  // Any equal pair will do for tetragonal, so 5, 7, 7 qualifies as well as 7, 7, 5; the unique
  // axis need not be c.
  const bool ab = eq(l(1), l(2)), ac = eq(l(1), l(3)), bc = eq(l(2), l(3));
  if (n90 == 3) {
    if (ab && ac)
      set("Cubic", "c", "Cubic");
    else if (ab || ac || bc)
      set("Tetragonal", "t", "Tetragonal");
    else
      set("Orthorhombic", "o", "Orthorhombic");
  } else if (n90 == 2) {
    // The two axes that bound the odd angle: equal and 120 degrees apart make
    // hexagonal axes; otherwise the odd angle is the monoclinic one.
    const int i = odd == 1 ? 2 : 1, j = odd == 3 ? 2 : 3;
    // With angles 90, 90, 120 the odd angle is the third and axes 1 and 2 are compared: lengths 4,
    // 4, 7 are hexagonal, 4, 5, 7 monoclinic.
    if (eq(a(odd), 120.0f) && eq(l(i), l(j)))
      set("Hexagonal", "h", "Hexagonal");
    else
      set("Monoclinic", "m", "Monoclinic");
  } else if (ab && ac && eq(a(2), a(1)) && eq(a(3), a(1))) {
    set("Hexagonal", "h", "Trigonal");  // rhombohedral axes
  } else {
    set("Triclinic", "a", "Triclinic");
  }
}

// Element (i,j,k) is the derivative of frame matrix element (i,j) by parameter k: a, b, c, then
// alpha, beta, gamma per radian, not per degree. The frame comes from cartype, not from the
// record, so pass the letter the cell was built with.
void get_deriv_orth_cell(const Cell_Type& cellp, farray<float, 3>& de_orthcell,
                         std::optional<std::string_view> cartype) {
  if (!de_orthcell.allocated() || de_orthcell.size(1) != 3 || de_orthcell.size(2) != 3 ||
      de_orthcell.size(3) != 6 || de_orthcell.lbound(1) != 1 || de_orthcell.lbound(2) != 1 ||
      de_orthcell.lbound(3) != 1)
    de_orthcell.allocate(3, 3, 6);
  // Only the non-zero derivatives are assigned below; a reused array would otherwise keep values
  // from the earlier call or frame.
  de_orthcell.fill(0.0f);
  farray<float, 3>& d = de_orthcell;
  const float a = cellp.cell(1), b = cellp.cell(2), c = cellp.cell(3);
  const trig t(cellp.ang);
  const float ca = t.ca, cb = t.cb, cg = t.cg, sa = t.sa, sb = t.sb, sg = t.sg;
  if (frame_a(cartype)) {
    // Matrix (a, b cg, c cb; 0, b sg, c u; 0, 0, c w).
    const float u = (ca - cb * cg) / sg;
    // The c column divided by c is a unit vector, so w^2 = 1 - cb^2 - u^2 = sb^2 - u^2. A flat
    // cell makes w zero, and the angle derivatives divide by it.
    const float w = std::sqrt(sb * sb - u * u);
    // Derivatives of u by alpha, beta and gamma. Those of w follow from w^2 = sb^2 - u^2, which
    // gives -u q / w, plus sb cb / w for beta.
    const float q_al = -sa / sg, q_be = sb * cg / sg, q_ga = (cb - ca * cg) / (sg * sg);
    d(1, 1, 1) = 1.0f;
    d(1, 2, 2) = cg;
    d(2, 2, 2) = sg;
    d(1, 3, 3) = cb;
    d(2, 3, 3) = u;
    d(3, 3, 3) = w;
    d(2, 3, 4) = c * q_al;
    d(3, 3, 4) = -c * u * q_al / w;
    d(1, 3, 5) = -c * sb;
    d(2, 3, 5) = c * q_be;
    d(3, 3, 5) = c * (sb * cb - u * q_be) / w;
    d(1, 2, 6) = -b * sg;
    d(2, 2, 6) = b * cg;
    d(2, 3, 6) = c * q_ga;
    d(3, 3, 6) = -c * u * q_ga / w;
  } else {
    // Matrix (a z, 0, 0; a v, b sa, 0; a cb, b ca, c).
    const float v = (cg - ca * cb) / sa;
    // Same scheme as in frame A, with the a column in place of c: cb, v and z are the components
    // of a unit vector.
    const float z = std::sqrt(sb * sb - v * v);
    // Derivatives of v by the three angles, used directly in row 2 and through z in row 1. With
    // all angles 90 degrees p_ga is -1, so d(2,1,6) is -a.
    const float p_al = (cb - ca * cg) / (sa * sa), p_be = sb * ca / sa, p_ga = -sg / sa;
    d(1, 1, 1) = z;
    d(2, 1, 1) = v;
    d(3, 1, 1) = cb;
    d(2, 2, 2) = sa;
    d(3, 2, 2) = ca;
    d(3, 3, 3) = 1.0f;
    d(1, 1, 4) = -a * v * p_al / z;
    d(2, 1, 4) = a * p_al;
    d(2, 2, 4) = b * ca;
    d(3, 2, 4) = -b * sa;
    d(1, 1, 5) = a * (sb * cb - v * p_be) / z;
    d(2, 1, 5) = a * p_be;
    d(3, 1, 5) = -a * sb;
    d(1, 1, 6) = -a * v * p_ga / z;
    d(2, 1, 6) = a * p_ga;
  }
}

}  // namespace crystlib::crystal_types
