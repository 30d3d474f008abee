// The twin law of an olmira run: reading its items from the control file,
// its report with the final domain matrices, and the contributions of the
// domains to one observation.
#include "tools/olmira/twin_mod.h"

#include <cmath>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"

namespace olmira::twin_mod {

namespace ff = crystlib::fortran_format;
using crystlib::units::read_record;
using crystlib::units::write_record;

// Has to run before a second law is read, since read_twinlaw itself clears just ndom and
// lines_read: flags, names and matrices of the earlier law would otherwise stay in force. ang_tol
// is not touched and keeps its value.
void reset_twin() {
  twin_typ = 0;
  ndom = 0;
  twin_name.clear();
  twin_spg.clear();
  twin_mac.clear();
  dmat = {};
  dmat_inv = {};
  twin_ub = {};
  twin_ub_inv = {};
  twin_trf = {};
  twin_wave = 0.0f;
  trf_given = ub_given = spg_given = twin_read = twin_failed = false;
  lines_read = spg_line = 0;
}

namespace {

// Nine numbers by rows into a 3x3 matrix.
bool read_matrix(const std::string& text, mat3f& m) {
  // The numbers go through a local array, so m is unchanged when the text cannot be read. The
  // fourth number, v[3], lands in m(2,1).
  float v[9] = {};
  if (!ff::read(text, "*", {std::span<float>(v, 9)})) return false;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = v[(i - 1) * 3 + (j - 1)];
  return true;
}

void write_rows(int lun, const mat3f& m) {
  for (int i = 1; i <= 3; ++i) ff::write_unit(lun, "(a,3f10.5)", {std::string(19, ' '), m(i, 1), m(i, 2), m(i, 3)});
}

// Indexed by twin_typ - 1. Types 2 and 3 have six lines, and a null pointer fills the seventh
// place, which write_twinlaw skips.
const char* const type_lines[3][7] = {
    {" => Type of the twin-law:  TWIN_typ=1 ",
     "         The domains contributing to an observation have indices      ",
     "         obtained from the input (h,k,l) by multiplying the vector    ",
     "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}   ",
     "         The domains contributing to each observation are those that  ",
     "         give integer indices (hkl)n after applying the matrix P.     ",
     "         The new indices are (hkl)n.                                  "},
    {" => Type of the twin-law:  TWIN_typ=2 ",
     "         The input indices are given w.r.t. the super-lattice. It is   ",
     "         supposed that a sub-lattice exist and the orientation of the  ",
     "         superlattice could have different orientational domains.      ",
     "         Each domain is entered as a matrix relating the superlattice  ",
     "         direct cell to the parent sub-lattice.                        ", nullptr},
    {" => Type of the twin-law:  TWIN_typ=3 ",
     "         The input indices correspond to the first domain. The orientation ",
     "         of the first domain with respect to a cartesian frame is given    ",
     "         by the user as well as for the other domains.                     ",
     "         Each domain is given by the orientation in the Cartesian frame    ",
     "         of each cell parameter a, b, c. Only the direction is needed.      ", nullptr}};

}  // namespace

// Takes records until TWIN_end or the end of the file, and both set twin_read. An item in error is
// reported and ends the reading without setting it, so after a reset write_twinlaw then does
// nothing.
void read_twinlaw(int lun) {
  ndom = 0;
  lines_read = 0;
  std::string rec;
  while (true) {
    if (read_record(lun, rec) != 0) {
      twin_read = true;
      return;
    }
    // Blank and comment lines count too, so that spg_line is a true position in the file: a
    // comment, TWIN_typ and then TWIN_spg give 3.
    ++lines_read;
    const std::string l = ladjust(rec);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    // The keyword is exactly the first eight characters, case included, and its value is whatever
    // follows them. An item that matches none of the names below is passed over without a message.
    const std::string item = l.substr(0, 8);
    const std::string arg = l.size() > 8 ? l.substr(8) : std::string();
    auto fail = [](const char* name) {
      crystlib::io_messages::error_message(std::string(" => Error reading the TWIN law file, item: ") + name);
    };
    if (item == "TWIN_nam") {
      twin_name = trim(arg).substr(0, 80);
    } else if (item == "TWIN_typ") {
      // Read into a local first, so that an illegal number leaves twin_typ as it was.
      int t = 0;
      if (!ff::read(arg, "*", {t})) return fail("TWIN_typ");
      if (t < 1 || t > 3) {
        crystlib::io_messages::error_message(" => Illegal TWIN_typ: It should be 1,2 or 3!");
        return;
      }
      twin_typ = t;
    } else if (item == "TWIN_trf") {
      if (!read_matrix(arg, twin_trf)) return fail("TWIN_trf");
      trf_given = true;
    } else if (item == "TWIN_mat") {
      // The domain store has max_dom slots: a law with more domains is refused.
      if (ndom == max_dom) {
        crystlib::io_messages::error_message(" => Too many TWIN_mat items: a twin law has at most 24 domains");
        return;
      }
      mat3f m{};
      if (!read_matrix(arg, m)) return fail("TWIN_mat");
      // ndom grows after the nine numbers have been read, so it counts complete matrices. Domains
      // are numbered from 1 in file order, and the first is the reference for types 2 and 3.
      dmat(++ndom) = m;
    } else if (item == "TWIN_ubm") {
      if (!read_matrix(arg, twin_ub)) return fail("TWIN_ubm");
      ub_given = true;
    } else if (item == "TWIN_mac") {
      twin_mac = trim(arg.substr(0, 6));
    } else if (item == "TWIN_spg") {
      spg_given = true;
      spg_line = lines_read;
      twin_spg = trim(ladjust(arg).substr(0, 20));
    } else if (item == "TWIN_end") {
      twin_read = true;
      return;
    }
  }
}

// More than a report: it replaces dmat and twin_ub by their final forms and fills dmat_inv and
// twin_ub_inv, so get_domain_contrib depends on it. Call it once for each law read, because a
// second call would apply twin_trf, and the type 3 conversion, to matrices already converted.
void write_twinlaw(int lun, const crystlib::crystal_types::Cell_Type* cell) {
  if (!twin_read) return;
  write_record(lun, "");
  write_record(lun, "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
  write_record(lun, "    ------------------------------------------");
  write_record(lun, "");
  write_record(lun, " => Name of the twin-law: " + trim(twin_name));
  if (twin_typ >= 1 && twin_typ <= 3)
    for (const char* t : type_lines[twin_typ - 1])
      if (t) write_record(lun, t);
  crystlib::math_3d::set_eps(0.001f);
  ff::write_unit(lun, "(a,f6.3)", {" => Epsilon for real/integer comparisons set to: ", 0.001f});
  ff::write_unit(lun, "(a,i3)", {" => Number of matrices describing the twin-law: ", ndom});
  for (int n = 1; n <= ndom; ++n) {
    ff::write_unit(lun, "(a,i3)", {" => Input matrix for domain Number: ", n});
    write_rows(lun, dmat(n));
  }
  if (ub_given) {
    write_record(lun, "");
    write_record(lun, "");
    write_record(lun, " => Input UB-Matrix:   ");
    write_rows(lun, twin_ub);
    if (trf_given) {
      write_record(lun, " => Transformation Matrix:   ");
      write_rows(lun, twin_trf);
      // The product replaces twin_ub before the inverse is taken, so the inverse and the later
      // angle calculations refer to the transformed cell.
      twin_ub = crystlib::matmul(twin_ub, twin_trf);
      write_record(lun, " => Transformed UB-Matrix:   ");
      write_rows(lun, twin_ub);
    }
    twin_ub_inv = crystlib::math_3d::invert_sp(twin_ub);
    write_record(lun, " => Inverse of UB-Matrix:   ");
    write_rows(lun, twin_ub_inv);
  }
  // Type 3 needs the cell lengths and metric tensors below. On this return dmat still holds the
  // directions as entered and dmat_inv has not been filled.
  if (twin_typ == 3 && !cell) {
    crystlib::io_messages::error_message(" => Error: fow TWIN_typ=3, cell must be given!");
    twin_failed = true;
    return;
  }
  write_record(lun, " => Final direct and inverse matrices acting on (hkl): ");
  // Taken before the loop, which overwrites dmat(1) in its first pass. For type 2 domain 1 thus
  // becomes the identity and the others are expressed relative to it.
  const mat3f m1i = crystlib::math_3d::invert_sp(dmat(1));
  mat3f K{};
  for (int n = 1; n <= ndom; ++n) {
    if (twin_typ == 2) {
      dmat(n) = crystlib::matmul(dmat(n), m1i);
    } else if (twin_typ == 3) {
      mat3f D{};
      for (int j = 1; j <= 3; ++j) {
        // Row j gives just the direction of cell axis j, so it is normalised and scaled to the
        // cell length: (1,1,0) with a = 10 becomes (7.071,7.071,0). A row must not be all zeros.
        const float len = std::sqrt(dmat(n)(j, 1) * dmat(n)(j, 1) + dmat(n)(j, 2) * dmat(n)(j, 2) +
                                    dmat(n)(j, 3) * dmat(n)(j, 3));
        for (int c = 1; c <= 3; ++c) D(j, c) = dmat(n)(j, c) / len * cell->cell(j);
      }
      // The rows of T are the reciprocal axes of the domain in the Cartesian frame: row j of D
      // times row k of T is 1 for j = k, else 0.
      const mat3f T = crystlib::transpose(crystlib::math_3d::invert_sp(D));
      // K takes indices of domain 1 to a Cartesian vector. It is made in the first pass and kept
      // for the rest, where GD T turns that vector into indices of domain n. Domain 1 itself comes
      // out as the identity when its axes agree with the cell angles.
      if (n == 1) K = crystlib::matmul(crystlib::transpose(D), cell->GR);
      dmat(n) = crystlib::matmul(crystlib::matmul(cell->GD, T), K);
    }
    dmat_inv(n) = crystlib::math_3d::invert_sp(dmat(n));
    ff::write_unit(lun, "(a,i3)", {" => Matrices for domain Number: ", n});
    for (int i = 1; i <= 3; ++i)
      ff::write_unit(lun, "(a,3f10.5,a,3f10.5)",
                     {std::string(9, ' '), dmat(n)(i, 1), dmat(n)(i, 2), dmat(n)(i, 3), std::string(5, ' '),
                      dmat_inv(n)(i, 1), dmat_inv(n)(i, 2), dmat_inv(n)(i, 3)});
  }
}

// Columns of hd beyond those computed keep what the caller had there, while contr is cleared in
// full.
void get_domain_contrib(const vec3f& h, fmat<float, 3, max_dom>& hd, fvec<int, max_dom>& contr,
                        const fvec<float, 4>* angles,
                        const crystlib::crystallographic_symmetry::group_symmetry_type* spg) {
  using crystlib::math_gen::zbelongv;
  contr = {};
  auto set_col = [&](int n, const vec3f& v) {
    for (int i = 1; i <= 3; ++i) hd(i, n) = v(i);
  };
  if (twin_typ == 1) {
    // Domain 1 is tested like the others here. With P = diag(0.5,1,1), (2,0,0) becomes (1,0,0) and
    // contributes, while (1,0,0) becomes (0.5,0,0) and does not.
    for (int n = 1; n <= ndom; ++n) {
      const vec3f v = crystlib::matmul(dmat(n), h);
      set_col(n, v);
      if (zbelongv(v)) contr(n) = 1;
    }
  } else {
    // The input indices belong to domain 1, which therefore contributes without a test.
    set_col(1, h);
    contr(1) = 1;
    for (int n = ndom; n >= 2; --n) {
      const vec3f v = crystlib::matmul(dmat(n), h);
      set_col(n, v);
      if (zbelongv(v)) {
        contr(n) = 1;
        continue;
      }
      // A non-integer result may still lie close to a spot of domain n. The nearest one, (1,0,3)
      // for (1.02,0,2.98), is taken back through the inverse to indices of domain 1, the ones
      // twin_ub applies to.
      vec3f hn{};
      for (int i = 1; i <= 3; ++i) hn(i) = static_cast<float>(crystlib::nint(v(i)));
      const vec3f hb = crystlib::matmul(dmat_inv(n), hn);
      if (angles && ub_given) {
        float a[4] = {};
        // twin_wave must have been set by the caller, as no TWIN item gives it. The observed
        // angles are expected in the order 2theta, omega, chi, phi and in the ranges get_angles
        // returns; all four must agree within ang_tol.
        get_angles(twin_ub, hb, twin_wave, a[0], a[1], a[2], a[3], 0);
        bool on_spot = true;
        for (int i = 0; i < 4; ++i)
          if (!(std::fabs(a[i] - (*angles)(i + 1)) < ang_tol)) on_spot = false;
        if (on_spot) contr(n) = 1;
      }
    }
  }
  // Comes last because -1 replaces 0 as well as 1: a caller has to test for 1, not for non-zero.
  if (spg) {
    for (int n = 1; n <= ndom; ++n) {
      const vec3f v{hd(1, n), hd(2, n), hd(3, n)};
      if (crystlib::reflections_utilities::hkl_absentr(v, *spg)) contr(n) = -1;
    }
  }
}

// The last argument is not used. The four angles stay zero for a null vector and for one out of
// reach.
void get_angles(const mat3f& ub, const vec3f& h, float wave, float& tth, float& om, float& ch, float& ph, int) {
  tth = om = ch = ph = 0;
  vec3f z = crystlib::matmul(ub, h);
  const float d = std::sqrt(z(1) * z(1) + z(2) * z(2) + z(3) * z(3));
  if (d < 1.0E-5f) return;
  z = z / d;
  // Bragg's law with d as the length of the reciprocal vector, 1/spacing: 0.5 at a wavelength of
  // 1.54 gives sin(theta) = 0.385, omega 22.64 and 2theta 45.29. Above 1 no angle exists.
  const float st = d * wave * 0.5f;
  if (st > 1.0f) {
    crystlib::io_messages::error_message(" => Reciprocal vector outside resolution sphere!");
    return;
  }
  om = crystlib::math_gen::asind_sp(st);
  tth = 2.0f * om;
  crystlib::math_gen::rtan_sp(z(2), z(1), ph, "deg");
  crystlib::math_gen::rtan_sp(z(3), std::sqrt(z(1) * z(1) + z(2) * z(2)), ch, "deg");
  // Brings phi and chi into -180 to 180, so 270 becomes -90.
  for (float* a : {&ph, &ch}) {
    if (*a > 180.0f) *a -= 360.0f;
    if (*a < -180.0f) *a += 360.0f;
  }
  if (ch >= -180.0f && ch < -160.0f) ch += 360.0f;
}

}  // namespace olmira::twin_mod
