// Parameter limits and the displacement-ellipsoid analysis of the cycle report.
#include "engine/fout_cycle.h"

#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"

namespace engine::cycle_report {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

namespace {
// A shift that is not a finite number (a singular or overflowing solution)
// stops the refinement before it reaches the model, so that nothing
// non-finite is listed or written back into the control file.
void check_shift(float shift, int n) {
  if (std::isfinite(shift)) return;
  engine::tessival_inout::stop_cond(
      ff::write("(a,i5,a)", {" => The solution of the cycle gives parameter", n,
                             " a shift that is not a finite number: the refinement stops"}),
      1);
}
}  // namespace

// One parameter number may move several model values. The first occurrence in a cycle is tested
// against the limits and fixes the step for the others. With value 0.9, shift 0.3, f = 1 and an
// upper limit of 1, the step becomes 0.1, and a later occurrence with f = -1 moves by -0.1, which
// keeps the tie.
void limite(float& value, float shift, float f, int n, int& out_count) {
  check_shift(shift, n);
  if (tp::NUMPAR(n) == 0) {
    value += shift;
    return;
  }
  // A later occurrence ignores its own shift and is not tested against the limits again; it
  // follows the step stored by the first one.
  if (tp::IANA(n) == 1) {
    value += f * tp::SHF(n);
    return;
  }
  tp::IANA(n) = 1;
  const float t = value + shift;
  float step = shift;
  if (t < tp::VLIM1(n)) {
    ++out_count;
    // The sign tells plimite which limit was hit: negative for the lower one, positive for the
    // upper one.
    tp::JPOUT(out_count) = -n;
    step = tp::VLIM1(n) - value;
    value = tp::VLIM1(n);
  } else if (t > tp::VLIM2(n)) {
    ++out_count;
    tp::JPOUT(out_count) = n;
    step = tp::VLIM2(n) - value;
    value = tp::VLIM2(n);
  } else {
    value = t;
  }
  // The step per unit multiplier: a later occurrence scales it by its own.
  tp::SHF(n) = f != 0.0f ? step / f : 0.0f;
}

void move_parameter(float& value, float shift, float f, int n, int npar, int& out_count) {
  check_shift(shift, n);
  // Numbers above npar bypass the limits because start_cycle_limits clears the occurrence marks of
  // 1 to npar only.
  if (tp::NRELL == 0 || n > npar)
    value += shift;
  else
    limite(value, shift, f, n, out_count);
}

// Has to run before the first shift of each cycle. A mark left from the previous cycle would make
// limite apply the old stored step instead of the new shift.
void start_cycle_limits(int npar, int& out_count) {
  out_count = 0;
  if (tp::NRELL != 0)
    for (int n = 1; n <= npar; ++n) tp::IANA(n) = 0;
}

void plimite(int summary_on, int out_count, int /*npar*/) {
  const char* title = " => WARNING!! the following parameters have gone out of limits!";
  ff::write_unit(listing_unit, "(/,A,/)", {title});
  if (summary_on != 0) ff::write_unit(summary_unit, "(/,A,/)", {title});
  for (int k = 1; k <= out_count; ++k) {
    const int m = std::abs(tp::JPOUT(k));
    // An entry of -7 reports the lower limit of parameter 7 and an entry of 7 its upper limit. The
    // listing gets each line, the summary just when summary_on is set.
    const float lim = tp::JPOUT(k) > 0 ? tp::VLIM2(m) : tp::VLIM1(m);
    const std::string line = ff::write("(A,I3,A,F10.4)", {"  -> Parameter no.: ", m, " Fixed to: ", lim});
    if (summary_on != 0) un::write_record(summary_unit, line);
    un::write_record(listing_unit, line);
  }
  un::write_record(listing_unit, " ");
  if (summary_on != 0) un::write_record(summary_unit, " ");
}

void write_lines(int unit, std::initializer_list<const char*> lines) {
  for (const char* t : lines) un::write_record(unit, t);
}

// The six values are taken in the order 11, 22, 33, 12, 13, 23. They are divided by 2 pi squared,
// carried to orthogonal axes as A U A-transposed and diagonalized, so the eigenvalues are the mean
// square displacements along the principal axes.
void rms_b(int iph, const float* b6) {
  using crystlib::mat3f;
  using crystlib::vec3f;
  const auto& cell = tp::cellp(iph);
  const float pi = 3.14159265f;
  mat3f b;
  b(1, 1) = b6[0];
  b(2, 2) = b6[1];
  b(3, 3) = b6[2];
  b(1, 2) = b(2, 1) = b6[3];
  b(1, 3) = b(3, 1) = b6[4];
  b(2, 3) = b(3, 2) = b6[5];
  mat3f ustar;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) ustar(i, j) = b(i, j) * 0.5f * (1.0f / pi) * (1.0f / pi);
  const mat3f& a = cell.Cr_Orth_cel;
  mat3f ucart;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) s += a(i, k) * ustar(k, l) * a(j, l);
      ucart(i, j) = s;
    }
  vec3f e;
  mat3f v;
  crystlib::math_3d::matrix_diageigen(ucart, e, v);

  const int lst = listing_unit;
  ff::write_unit(lst, "(/,A)", {"    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)"});
  for (int k = 1; k <= 3; ++k) {
    // The factor brings the eigenvalues to the A**2 of the heading, as b6 holds values multiplied
    // by 10000. For an orthogonal cell with a 10 A axis, b11 = 10 gives 50.66 and then 0.00507
    // A**2, a displacement of 0.071 A.
    e(k) *= 0.0001f;
    ff::write_unit(lst, "(5X,F10.5,A,3(1X,F10.5))", {e(k), "          ----", v(1, k), v(2, k), v(3, k)});
  }
  const float sum = e(1) + e(2) + e(3);
  vec3f r;
  bool positive = true;
  for (int k = 1; k <= 3; ++k) {
    // A zero eigenvalue is accepted. A negative one has no square root, so r(k) stays unset and
    // the function returns before the table that would print it, after the isotropic equivalents.
    if (e(k) >= 0.0f) {
      r(k) = std::sqrt(e(k));
    } else {
      ff::write_unit(lst, "(/,A)", {"   -> Matrix U non-positive definite! "});
      positive = false;
    }
  }
  const float ueq = sum / 3.0f;
  ff::write_unit(lst, "(/,A,F8.4)", {"    Isotropic temperature factor Uequiv(A**2): ", ueq});
  const float beq = ueq * 8.0f * pi * pi;
  ff::write_unit(lst, "(A,F8.4,/)", {"    Isotropic temperature factor Bequiv(A**2): ", beq});
  if (!positive) return;
  mat3f w;
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      // Column k of a divided by the cell length is the unit vector along cell axis k, so s is the
      // cosine of its angle to eigenvector j. Rounding can push it slightly past 1, outside the
      // domain of the arc cosine, hence the clamp.
      for (int l = 1; l <= 3; ++l) s += a(l, k) / cell.cell(k) * v(l, j);
      if (std::fabs(s) > 1.0f) s = s < 0.0f ? -1.0f : 1.0f;
      w(k, j) = crystlib::math_gen::acosd_sp(s);
    }
  ff::write_unit(lst, "(A)", {"     R.M.S. in ANGSTROMS ------       Angles with A, B, C"});
  for (int j = 1; j <= 3; ++j)
    ff::write_unit(lst, "(5X,F10.5,A,3(1X,F10.3))", {r(j), "          ----", w(1, j), w(2, j), w(3, j)});
  un::write_record(lst, " ");
}

}  // namespace engine::cycle_report
