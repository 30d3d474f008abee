// Symmetry expansion of a phase's atoms (with the moments of magnetic phases
// and the cells of modulated ones) and the atom coordinates file.
#include "engine/fout_atoms.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/zv_codes.h"
#include "engine/zvmath.h"

namespace engine::atom_coords {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace cs = crystlib::crystallographic_symmetry;
using crystlib::mat3f;
using crystlib::vec3f;

namespace {

// Positions are compared per component to within tol, in cell fractions. edge lies just under 1 so
// that a coordinate such as 0.999995, a rounded whole number, is listed as 0 and not as 1.
constexpr float tol = 0.0002f, edge = 0.99999f;
constexpr int max_positions = 48;

// Brings a coordinate into the cell: below 0 it is raised by whole cells, at
// or above 0.99999 lowered by whole cells; a value that lands below 0 from
// there (within 0.00001 of a whole number) is that whole number, 0.
float into_cell(float v) {
  while (v < 0.0f) v += 1.0f;
  while (v >= edge) v -= 1.0f;
  if (v < 0.0f) v = 0.0f;
  return v + 0.0f;  // no negative zero
}

// The comparison does not wrap around the cell: 0.9999 and 0.0 count as different. It therefore
// expects both arguments already brought into the cell.
bool same(const vec3f& a, const vec3f& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a(i) - b(i)) > tol) return false;
  return true;
}

// x' = (p - o) Q, each component brought into the cell.
vec3f change_setting(const mat3f& q, const vec3f& o, const vec3f& p) {
  // The sum runs over the first index of q, so p - o is taken as a row vector. With o zero and a
  // setting matrix that doubles the first axis, q(1,1) is 0.5 and a first coordinate of 1.25
  // becomes 0.625.
  vec3f x;
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int l = 1; l <= 3; ++l) s += (p(l) - o(l)) * q(l, i);
    x(i) = into_cell(s);
  }
  return x;
}

// The number is written without padding, so label Fe1 and n = 12 give Fe1_12. The format widens at
// 10 and at 100 because a fixed width would put blanks inside the name.
std::string position_name(const std::string& label, int n) {
  const char* f = n <= 9 ? "(I1)" : n <= 99 ? "(I2)" : "(I3)";
  return crystlib::cut(crystlib::rtrim(label) + "_" + ff::write(f, {n}), 10);
}

// The columns are a contract with read_atm: eight for the name, one blank, then three fields of
// eight for the coordinates.
std::string plain_record(const std::string& label, int n, const vec3f& x) {
  return ff::write("(A8,1X,3F8.5)", {crystlib::pad(position_name(label, n), 8), x(1), x(2), x(3)});
}

// The proper rotations selected by a magnetic rotation code (1 to 36): the
// cubic group, then the hexagonal group, in the order of their general
// positions.
const char* const rotation_texts[36] = {
    "x,y,z",   "-x,-y,z",  "-x,y,-z", "x,-y,-z", "z,x,y",    "z,-x,-y",   "-z,-x,y",   "-z,x,-y",  "y,z,x",
    "-y,z,-x", "y,-z,-x",  "-y,-z,x", "y,x,-z",  "-y,-x,-z", "y,-x,z",    "-y,x,z",    "x,z,-y",   "-x,z,y",
    "-x,-z,-y", "x,-z,y",  "z,y,-x",  "z,-y,x",  "-z,y,x",   "-z,-y,-x",  "x,y,z",     "-y,x-y,z", "-x+y,-x,z",
    "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z",  "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"};

// The matrix of a rotation text: each of the three comma-separated parts is a
// sum of +x, -y, ... terms.
mat3f rotation_matrix(const char* text) {
  // Terms are added into a zeroed matrix, one row per comma-separated part. The text "-y,x-y,z"
  // gives the rows (0,-1,0), (1,-1,0) and (0,0,1).
  mat3f m{};
  int row = 1;
  float sign = 1.0f;
  for (const char* c = text; *c; ++c) {
    switch (*c) {
      case ',': ++row; sign = 1.0f; break;
      case '-': sign = -1.0f; break;
      case '+': sign = 1.0f; break;
      default:
        // The letters x, y and z map to columns 1, 2 and 3. The sign goes back to plus after each
        // letter, since a leading term without a sign is positive.
        m(row, *c - 'x' + 1) += sign;
        sign = 1.0f;
    }
  }
  return m;
}

vec3f times(const mat3f& m, const vec3f& v) {
  vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

float dot(const vec3f& a, const vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

// The flag text of propagation vector j of phase iph: used as the vector of
// magnetic atoms (MAG) or of displacement waves (DEP).
std::string vector_flags(int iph, int atoff, int j) {
  // The magnetic vector number is compared by absolute value, so an atom with IKV = -2 marks
  // vector 2, while a displacement wave has to match j exactly. A vector that no atom uses still
  // gets a MAG text, with one leading blank fewer.
  bool mag = false, dep = false;
  for (int k = 1; k <= tp::NATOM(iph); ++k) {
    const int a = atoff + k;
    if (tp::IMAGR(a) != 0 && std::abs(tp::IKV(a)) == j) mag = true;
    for (int w = 1; w <= std::min(tp::nk(a), tp::N_EQ); ++w)
      if (tp::IDKV(a, w) == j) dep = true;
  }
  const char* t = mag && dep ? "DEP MAG" : mag ? "  MAG" : dep ? "  DEP" : " MAG";
  return crystlib::pad(t, 16);
}

// The moment of one listed position: real and imaginary components and the
// phase in turns.
struct moment {
  vec3f r, i;
  float phase = 0.0f;
};

}  // namespace

// Builds the header records first, then handles one atom at a time: operators generate positions,
// duplicates are dropped and the rest are written in the layout the phase calls for. It also
// changes the model, through Multip, SymOp, MVEC and TR. When a limit is exceeded, the records
// gathered so far are returned after the stop request.
std::vector<std::string> atomcor_records(int iph, int atoff) {
  const int jbt = tp::JBT(iph), jb = std::abs(jbt), jdi = tp::JDIST(iph);
  // A phase with JBT of 15 or -15 and JDIST = 2 is still listed in its multiple cell but without
  // moments, so magnetic and multiple are tested separately from here on.
  const bool magnetic = jb == 1 || jb == 5 || jb == 10 || (jb == 15 && jdi != 2);
  const bool multiple = jb == 15;
  const bool cone = jb == 5, cone_with_axis = cone && tp::IRF(iph, 1) == 0;
  std::vector<std::string> r;
  const auto& cell = tp::cellp(iph);
  // cs::Nlat and cs::Ltr, read further down, carry no phase index, so the lattice symbol of this
  // phase has to be processed before them.
  cs::latsym(tp::SYMB(iph));
  cs::init_err_symm();
  r.push_back(ff::write("(A,I3)", {"TITLE  Atom coordinates of phase no:", iph}));
  r.push_back(ff::write("(A,6F11.6)",
                        {"CELL ", cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1), cell.ang(2), cell.ang(3)}));
  r.push_back("SPGR " + crystlib::pad(tp::SYMB(iph), 20));
  // The stored vectors: the given ones, followed by their opposites when the
  // control file asked for them (a negative count).
  const bool with_opposites = tp::NVK(iph) < 0;
  // A count of -4 means two given vectors and their two opposites: nv is 2, and the opposites are
  // stored from index 3.
  const int nv = with_opposites ? std::abs(tp::NVK(iph)) / 2 : std::abs(tp::NVK(iph));
  auto kvec = [&](int j) { return vec3f{tp::PVK(iph, j, 1), tp::PVK(iph, j, 2), tp::PVK(iph, j, 3)}; };
  if (magnetic || multiple) {
    r.push_back(ff::write("(A,I3)", {"JBTV ", 1}));
    // A cone with an axial component needs one more vector: the zero vector is listed as number 1
    // for the constant part and the first propagation vector as number 2 for the rotating part.
    // The MK_P records of the atoms use the same two numbers.
    r.push_back(ff::write("(A,I3)", {"VECK ", cone_with_axis ? nv + 1 : nv}));
    if (cone_with_axis) {
      r.push_back(ff::write("(A,I1,A,3F9.5)", {"Vk_", 1, " ", 0.0f, 0.0f, 0.0f}));
      const vec3f k1 = kvec(1);
      r.push_back(ff::write("(A,I1,A,3F9.5)", {"Vk_", 2, " ", k1(1), k1(2), k1(3)}));
    } else {
      for (int j = 1; j <= nv; ++j) {
        const vec3f k = kvec(j);
        r.push_back(ff::write("(A,I1,A,3F9.5,3X,A)", {"Vk_", j, " ", k(1), k(2), k(3), vector_flags(iph, atoff, j)}));
      }
    }
  }

  mat3f p, q;
  vec3f o;
  for (int i = 1; i <= 3; ++i) {
    o(i) = tp::T_cell(iph, i);
    // JDIST = -2 reads the control file's matrix transposed. p itself is listed in the CELL_T
    // records, while the positions are transformed with its inverse q.
    for (int j = 1; j <= 3; ++j) p(i, j) = jdi == -2 ? tp::Rot_cell(iph, j, i) : tp::Rot_cell(iph, i, j);
  }
  int ifail = 0;
  crystlib::math_3d::matrix_inverse(p, q, ifail);
  if (ifail != 0) {
    // A singular setting matrix: the positions are listed in the given setting.
    q = mat3f{};
    for (int i = 1; i <= 3; ++i) q(i, i) = 1.0f;
    o = vec3f{};
  }
  // A size of 1 along each axis makes the cell loops below run once, so phases without a multiple
  // cell share the same code path.
  int mc[3] = {1, 1, 1};
  if (multiple) {
    engine::fcal1::determ_multiple_cell(iph, nv, mc);
    r.push_back(ff::write("(A,3I4)", {"M_CEL", mc[0], mc[1], mc[2]}));
    for (int i = 1; i <= 3; ++i) r.push_back(ff::write("(A,3F6.1,F8.3)", {"CELL_T", p(i, 1), p(i, 2), p(i, 3), o(i)}));
  }
  auto& g = tp::Spgr(iph);
  // A centrosymmetric magnetic phase lists the inverted operators with the
  // rotation codes of their originals.
  if (tp::ICET(iph) == 2 && magnetic) {
    // With ns0 = 4, operator 5 is the inverse of operator 1, operator 6 of operator 2, and so on.
    // The doubled count stays in the model after the return, so later users of this phase's
    // operators see the longer list.
    const int ns0 = g.Multip;
    if (2 * ns0 > std::min(tp::N_EQ, static_cast<int>(g.SymOp.size())))
      io::stop_cond(" => Too many operators for the atom coordinates file of phase " + std::to_string(iph), 1);
    for (int j = 1; j <= ns0; ++j) {
      auto& op = g.SymOp(ns0 + j);
      for (int a = 1; a <= 3; ++a) {
        op.Tr(a) = -g.SymOp(j).Tr(a);
        for (int b = 1; b <= 3; ++b) op.Rot(a, b) = -g.SymOp(j).Rot(a, b);
      }
      for (int k = 1; k <= tp::NATOM(iph); ++k) {
        const int m = tp::IMAGR(atoff + k);
        // A moment is an axial vector, which inversion leaves unchanged, so the rotation code is
        // copied with its sign although the operator itself is negated.
        if (m >= 1 && m <= tp::NMAGM) tp::MVEC(iph, m, ns0 + j) = tp::MVEC(iph, m, j);
      }
    }
    g.Multip = 2 * ns0;
  }
  int ns = g.Multip;
  const bool no_ops = ns == 0;
  // One pass with the atom's own coordinates remains in these cases. no_ops is taken before ns is
  // raised to 1, because the position loop uses it to stay away from an empty operator list.
  if (jbt == 5 || no_ops) {
    for (int c = 1; c <= 3; ++c) tp::TR(iph, 1, c) = 0.0f;
    ns = 1;
  }
  const int nlat = cs::Nlat;
  const vec3f abc{cell.cell(1), cell.cell(2), cell.cell(3)};
  const mat3f& D = cell.Orth_Cr_cel;
  const double d2r = 3.14159265358979323846 / 180.0;
  // These axes live outside the atom loop: the first atom of a cone phase sets them and the other
  // atoms of the phase reuse them.
  vec3f e1, e2, e3;
  auto code = [&](int a, int c) { return engine::tessival_codes::make_code(tp::LP(a, c), tp::A(a, c)); };

  for (int k = 1; k <= tp::NATOM(iph); ++k) {
    const int a = atoff + k;
    // With JDIST of 1 or -1, phases of type 10 and 15 list just the atoms whose N_T is 1 or 3.
    // Cone phases are not affected, so their first atom, which sets the axes, is not skipped.
    if (std::abs(jdi) == 1 && (jb == 10 || jb == 15) && tp::N_T(a) != 1 && tp::N_T(a) != 3) continue;
    const vec3f x0{tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3)};
    const std::string lab = crystlib::pad(tp::ATEXT(a), 4), typ = crystlib::pad(tp::NTYP(a), 4);
    // The moment components of the atom.
    vec3f mr{}, mi{}, m0{};
    if (magnetic) {
      if (cone) {
        // Parameters 9 and 10 of the first atom are the azimuth and the polar angle, in degrees,
        // of the cone axis e3; e1 and e2 are perpendicular to it. Both angles zero give e1, e2 and
        // e3 along the orthogonal x, y and z before scaling.
        if (k == 1) {
          const double A = tp::XL(a, 9) * d2r, T = tp::XL(a, 10) * d2r;
          e1 = vec3f{static_cast<float>(std::cos(A) * std::cos(T)), static_cast<float>(std::sin(A) * std::cos(T)),
                     static_cast<float>(-std::sin(T))};
          e2 = vec3f{static_cast<float>(-std::sin(A)), static_cast<float>(std::cos(A)), 0.0f};
          e3 = vec3f{static_cast<float>(std::cos(A) * std::sin(T)), static_cast<float>(std::sin(A) * std::sin(T)),
                     static_cast<float>(std::cos(T))};
          for (int c = 1; c <= 3; ++c) {
            e1(c) *= abc(c);
            e2(c) *= abc(c);
            e3(c) *= abc(c);
          }
        }
        const float mu = tp::XL(a, 6);
        const double psi = tp::XL(a, 7) * d2r;
        // The moment is split by the angle psi from the axis. For mu = 4 and psi = 30 degrees, the
        // rotating part is 2, used along e1 for the real and e2 for the imaginary component, and
        // the axial part is 3.464 along e3.
        const float s = static_cast<float>(mu * std::sin(psi)), c = static_cast<float>(mu * std::cos(psi));
        mr = times(D, vec3f{s * e1(1), s * e1(2), s * e1(3)});
        mi = times(D, vec3f{s * e2(1), s * e2(2), s * e2(3)});
        if (cone_with_axis) m0 = times(D, vec3f{c * e3(1), c * e3(2), c * e3(3)});
      } else {
        mr = vec3f{tp::XL(a, 6), tp::XL(a, 7), tp::XL(a, 8)};
        mi = vec3f{tp::XL(a, 9), tp::XL(a, 10), tp::XL(a, 11)};
        // For these negative types the six parameters are not used as components directly:
        // spherx_mat replaces mr and mi with converted values. A negative cone type does not come
        // here, since the cone branch takes it first.
        if (jbt == -1 || jbt == -10 || jbt == -15) {
          engine::zv_math::spherx_mat(tp::XL(a, 6), tp::XL(a, 7), tp::XL(a, 8), D, abc, mr);
          engine::zv_math::spherx_mat(tp::XL(a, 9), tp::XL(a, 10), tp::XL(a, 11), D, abc, mi);
        }
      }
    }
    const int vek = tp::IKV(a);
    int kk = vek;
    // A negative number selects an opposite vector. With nv = 2 and stored opposites, -1 gives
    // index 3; without stored opposites, -1 gives index 2. Zero or an index beyond N_EQ falls back
    // to the first vector.
    if (vek < 0) kk = with_opposites ? nv + std::abs(vek) : std::abs(vek) + 1;
    if (kk == 0 || kk > tp::N_EQ) kk = 1;

    // Holds the kept positions of this atom in the output setting. It starts empty for each atom,
    // so numbering restarts and two atoms on the same site are not taken for duplicates.
    std::vector<vec3f> list;
    auto record = [&](const vec3f& xp, const vec3f& yr, const moment& m, const int* ic, const float* d) {
      // The number of a position is the current length of the list, so add has to come before
      // record.
      const int n = static_cast<int>(list.size());
      if (jdi == -1) {
        const std::string atom_fmt = "(a,a4,1x,5F9.5,5x,a)", mk_fmt = "(a,I3,1x,6F9.3,F9.5)";
        if (!magnetic) {
          // A phase without moments: its moment record carries zeros.
          r.push_back(ff::write(atom_fmt, {"ATOM ", lab, yr(1), yr(2), yr(3), tp::XL(a, 4), 1.0f, typ}));
          r.push_back(ff::write(mk_fmt, {"MK_P ", 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
          return;
        }
        auto mk = [&](int v, const vec3f& u, const vec3f& w, float ph) {
          r.push_back(ff::write(mk_fmt, {"MK_P ", v, u(1), u(2), u(3), w(1), w(2), w(3), ph}));
        };
        if (cone) {
          r.push_back(ff::write(atom_fmt, {"ATOM ", lab, yr(1), yr(2), yr(3), tp::XL(a, 4), 1.0f, typ}));
          if (cone_with_axis) {
            mk(1, m0, vec3f{}, 0.0f);
            mk(2, m.r, m.i, m.phase);
          } else {
            mk(std::abs(vek) < 2 ? 1 : std::abs(vek), m.r, m.i, m.phase);
          }
        } else if (std::abs(vek) <= 1) {
          r.push_back(ff::write(atom_fmt, {"ATOM ", lab, yr(1), yr(2), yr(3), tp::XL(a, 4), 1.0f, typ}));
          mk(1, m.r, m.i, m.phase);
        } else {
          // An atom on vector 2 or higher writes no ATOM record, just its moment for that vector,
          // which follows the records already listed.
          mk(std::abs(vek), m.r, m.i, m.phase);
        }
      } else if (magnetic) {
        r.push_back(ff::write("(A4,1x,A4,I3,1x,I2,1x,5F8.5,3F8.3)", {lab, typ, tp::IMAGR(a), vek, yr(1), yr(2), yr(3),
                                                                    tp::XL(a, 4), 1.0f, m.r(1), m.r(2), m.r(3)}));
        r.push_back(ff::write("(16x,8F8.2)", {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), code(a, 6),
                                              code(a, 7), code(a, 8)}));
        r.push_back(ff::write("(6F8.3,F8.5)", {m.i(1), m.i(2), m.i(3), tp::XL(a, 13), tp::XL(a, 14), tp::XL(a, 15),
                                               m.phase}));
        // The codes follow the order of the values above them: the phase is parameter 12 but is
        // written last in its record, so its code comes last too.
        r.push_back(ff::write("(7F8.2)", {code(a, 9), code(a, 10), code(a, 11), code(a, 13), code(a, 14), code(a, 15),
                                          code(a, 12)}));
      } else if (multiple) {
        r.push_back(ff::write("(A4,1x,A4,I3,1x,I2,1x,5F8.5,2i5,3x,3F10.5,3F4.1)",
                              {lab, typ, tp::IMAGR(a), vek, xp(1), xp(2), xp(3), tp::XL(a, 4), 1.0f, 0, 0, yr(1), yr(2),
                               yr(3), static_cast<float>(ic[0]), static_cast<float>(ic[1]), static_cast<float>(ic[2])}));
        r.push_back(ff::write("(16x,5F8.2,13x,3F10.5)",
                              {code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), d[0], d[1], d[2]}));
      } else {
        r.push_back(plain_record(tp::ATEXT(a), n, xp));
      }
    };
    // Position 48 is still accepted and the next one requests the stop. The false return makes the
    // callers leave at once, so the list does not grow past the limit.
    auto add = [&](const vec3f& xp) -> bool {
      if (static_cast<int>(list.size()) >= max_positions) {
        io::stop_cond(" => More than 48 positions of atom " + crystlib::rtrim(tp::ATEXT(a)) +
                          " in the atom coordinates file",
                      1);
        return false;
      }
      list.push_back(xp);
      return true;
    };
    auto duplicate = [&](const vec3f& xp) {
      for (const auto& s : list) {
        if (same(s, xp)) return true;
        // Magnetic phases compare positions directly, so those that differ by a centring
        // translation stay listed separately, each with its own moment.
        if (magnetic) continue;
        for (int L = 2; L <= nlat; ++L)
          for (int signs = 0; signs < 8; ++signs) {
            bool all = true;
            for (int i = 1; i <= 3; ++i) {
              // Both positions lie inside the cell, so a translation of one half may show as +0.5
              // or -0.5 in each component independently. The three bits of signs run through the
              // eight combinations: (0.1,0.7,0.2) and (0.6,0.2,0.7) match under (1/2,1/2,1/2) with
              // mixed signs.
              const float sg = (signs >> (i - 1)) & 1 ? -1.0f : 1.0f;
              if (std::fabs(s(i) - xp(i) + sg * cs::Ltr(i, L)) > tol) all = false;
            }
            if (all) return true;
          }
      }
      return false;
    };
    int first = tp::ISAP(a, 1), last = tp::ISAP(a, 2);
    // Without a stored operator range the atom goes through the full list. Magnetic phases ignore
    // the range as well.
    if (first == 0 || last == 0 || magnetic) {
      first = 1;
      last = ns;
    }
    std::vector<int> ops;
    // Operator 1 is put in front when the range starts later, so the atom's first position leads
    // its list: a range of 3 to 5 gives 1, 3, 4, 5. A range with first above last lists no
    // position.
    if (first != 1 && first <= last) ops.push_back(1);
    for (int j = first; j <= last; ++j) ops.push_back(j);
    for (int j : ops) {
      vec3f y = x0;
      if (!no_ops && !cone && j <= g.Multip) {
        const auto& op = g.SymOp(j);
        for (int i = 1; i <= 3; ++i) {
          float t = op.Tr(i);
          for (int l = 1; l <= 3; ++l) t += static_cast<float>(op.Rot(i, l)) * x0(l);
          y(i) = t;
        }
      }
      vec3f yr, w;
      for (int i = 1; i <= 3; ++i) {
        yr(i) = into_cell(y(i));
        // w is the whole-cell shift applied by the reduction: y = -0.3 becomes yr = 0.7 with w =
        // 1. The moment phase needs it, since a shift by whole cells changes the phase by k.w
        // turns, 0.5 for k = 1/2.
        w(i) = yr(i) - y(i);
      }
      bool dup = false;
      for (int c1 = 0; c1 < mc[0] && !dup; ++c1)
        for (int c2 = 0; c2 < mc[1] && !dup; ++c2)
          for (int c3 = 0; c3 < mc[2] && !dup; ++c3) {
            vec3f pp = y;
            float d[3] = {};
            if (multiple) {
              engine::fcal1::determ_displacement(d, iph, a, j, c1, c2, c3);
              // The cell offset and the displacement are added to the unreduced y, in units of the
              // original cell, before the change of setting brings the result into the output
              // cell.
              pp = vec3f{y(1) + static_cast<float>(c1) + d[0], y(2) + static_cast<float>(c2) + d[1],
                         y(3) + static_cast<float>(c3) + d[2]};
            }
            const vec3f xp = change_setting(q, o, pp);
            // Operator 1 is exempt, so its copies in the cells of the multiple cell are all kept.
            // For later operators the first duplicate ends all three cell loops, through dup in
            // the outer loop conditions.
            if (j > 1 && duplicate(xp)) {
              dup = true;
              break;
            }
            if (!add(xp)) return r;
            moment m;
            if (magnetic) {
              const vec3f kv = nv > 0 ? kvec(kk) : vec3f{};
              m.phase = (nv > 0 ? dot(kv, w) : 0.0f) + tp::XL(a, 12);
              if (cone) {
                // Since w = yr - y, the two products combine to -k.y, the phase of the unreduced
                // position. For k = 0.25 and y = 1.2 along one axis, w is -1 and yr 0.2, giving
                // -0.25 - 0.05 = -0.3.
                m.phase = m.phase - dot(kv, yr) + tp::XL(a, 8);
                m.r = mr;
                m.i = mi;
              } else {
                const int ms = tp::IMAGR(a);
                mat3f rot{};
                float factor = 1.0f;
                for (int i = 1; i <= 3; ++i) rot(i, i) = 1.0f;
                if (ms >= 1 && ms <= tp::NMAGM && j <= tp::N_EQ) {
                  const int c = tp::MVEC(iph, ms, j);
                  // The size of the code selects the rotation and its sign the direction; code 0
                  // removes the moment. Code -2 turns (1,2,3) into (-1,-2,3) and then into
                  // (1,2,-3). A size above 36 keeps the identity rotation, so just the sign acts.
                  factor = c == 0 ? 0.0f : (c > 0 ? 1.0f : -1.0f);
                  if (std::abs(c) >= 1 && std::abs(c) <= 36) rot = rotation_matrix(rotation_texts[std::abs(c) - 1]);
                  m.phase += tp::PMAG(iph, ms, j);
                }
                m.r = times(rot, mr);
                m.i = times(rot, mi);
                for (int i = 1; i <= 3; ++i) {
                  m.r(i) *= factor;
                  m.i(i) *= factor;
                }
              }
            }
            const int ic[3] = {c1, c2, c3};
            record(xp, yr, m, ic, d);
          }
    }
    // The operators alone do not cover inversion and centring for phases without moments. With
    // JDIST of 2 or -2 the missing positions are added here, the inverted ones first so that
    // centring is applied to them too.
    if (std::abs(jdi) == 2 && !magnetic) {
      auto complete = [&](const vec3f& v) {
        vec3f c;
        for (int i = 1; i <= 3; ++i) {
          float t = v(i);
          // One shift suffices for an inverted position: the listed ones lie between 0 and 1, so
          // 0.3 becomes -0.3 and then 0.7.
          if (t >= edge) t -= 1.0f;
          if (t < 0.0f) t += 1.0f;
          c(i) = t + 0.0f;
        }
        for (const auto& s : list)
          if (same(s, c)) return true;
        if (!add(c)) return false;
        r.push_back(plain_record(tp::ATEXT(a), static_cast<int>(list.size()), c));
        return true;
      };
      if (tp::ICET(iph) == 2) {
        // The length is fixed before the loop because complete appends to the same list; without
        // this the new positions would be processed again.
        const size_t n0 = list.size();
        for (size_t s = 0; s < n0; ++s)
          if (!complete(-list[s])) return r;
      }
      if (nlat > 1) {
        const size_t n1 = list.size();
        for (int L = 2; L <= nlat; ++L)
          for (size_t s = 0; s < n1; ++s) {
            // Copied because v is shifted in place, while the listed position must stay as it is
            // for the next translation and for later comparisons.
            vec3f v = list[s];
            for (int i = 1; i <= 3; ++i) v(i) += cs::Ltr(i, L);
            if (!complete(v)) return r;
          }
      }
    }
  }
  return r;
}

void atomcor(int iph, int atoff) {
  const std::string file = crystlib::rtrim(io::FILENAM) + std::to_string(iph) + ".atm";
  // The records are complete in memory before the file is touched. Phase 2 of a run with code name
  // sample is written to sample2.atm.
  const auto lines = atomcor_records(iph, atoff);
  std::string msg;
  if (crystlib::units::write_file_replacing(file, lines, &msg) != 0)
    io::stop_cond(" => Error writing the file: " + file + " (" + msg + ")", 1);
}

bool read_atm(const std::string& file, atm_file& out, std::string& msg) {
  // A file written earlier may still wait for its final rename; completing that first lets the
  // reader see the new content. The result is ignored, and the open below decides.
  if (crystlib::units::replacement_pending(file)) (void)crystlib::units::finish_replacements();
  std::ifstream in(crystlib::units::native_path(file));
  if (!in) {
    msg = "cannot open " + file;
    return false;
  }
  // The output is cleared after the file has opened, so a failed open leaves the caller's data
  // alone, while a bad record leaves what was read before it.
  out = atm_file{};
  std::string s;
  int line = 0;
  auto fail = [&](const std::string& why) {
    msg = file + ", line " + std::to_string(line) + ": " + why;
    return false;
  };
  while (std::getline(in, s)) {
    ++line;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.rfind("TITLE", 0) == 0) {
      // The title text written by atomcor_records is 36 characters long and the phase number
      // follows it. The bound keeps substr from throwing on a shorter line.
      const auto st = ff::read(s.substr(std::min<size_t>(s.size(), 36)), "(I3)", {out.phase});
      if (st.iostat != 0) return fail("unreadable phase number");
    } else if (s.rfind("CELL ", 0) == 0) {
      const auto st = ff::read(s.substr(5), "(6F11.6)",
                               {out.cell[0], out.cell[1], out.cell[2], out.cell[3], out.cell[4], out.cell[5]});
      if (st.iostat != 0) return fail("unreadable cell");
    } else if (s.rfind("SPGR ", 0) == 0) {
      out.spgr = crystlib::rtrim(s.substr(5));
    } else if (s.rfind("ATOM ", 0) == 0 || s.rfind("MK_P ", 0) == 0) {
      return fail("keyword position records are not plain positions");
    } else if (!crystlib::rtrim(s).empty()) {
      atm_position p;
      // Nine characters are the name columns and the blank after them; a shorter record would make
      // the substr below throw.
      if (s.size() < 9) return fail("short position record");
      p.name = crystlib::rtrim(s.substr(0, 8));
      const auto st = ff::read(s.substr(9), "(3F8.5)", {p.x[0], p.x[1], p.x[2]});
      if (st.iostat != 0 || p.name.empty()) return fail("unreadable position record");
      out.positions.push_back(p);
    }
  }
  return true;
}

}  // namespace engine::atom_coords
