// Symmetry expansion of a phase's atoms and the atom coordinates file.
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

namespace engine::atom_coords {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace cs = crystlib::crystallographic_symmetry;
using crystlib::mat3f;
using crystlib::vec3f;

namespace {

constexpr float tol = 0.0002f, edge = 0.99999f;
constexpr int max_positions = 48;

// Brings a coordinate into the cell: below 0 it is raised by whole cells, at
// or above 0.99999 lowered by one; a value that lands below 0 from there
// (within 0.00001 of a whole number) is that whole number, 0.
float into_cell(float v) {
  while (v < 0.0f) v += 1.0f;
  if (v >= edge) {
    v -= 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
  return v + 0.0f;  // no negative zero
}

bool same(const vec3f& a, const vec3f& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a(i) - b(i)) > tol) return false;
  return true;
}

// x' = (p - o) Q, each component brought into the cell.
vec3f change_setting(const mat3f& q, const vec3f& o, const vec3f& p) {
  vec3f x;
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int l = 1; l <= 3; ++l) s += (p(l) - o(l)) * q(l, i);
    x(i) = into_cell(s);
  }
  return x;
}

std::string position_name(const std::string& label, int n) {
  const char* f = n <= 9 ? "(I1)" : n <= 99 ? "(I2)" : "(I3)";
  return crystlib::cut(crystlib::rtrim(label) + "_" + ff::write(f, {n}), 10);
}

std::string plain_record(const std::string& label, int n, const vec3f& x) {
  return ff::write("(A8,1X,3F8.5)", {crystlib::pad(position_name(label, n), 8), x(1), x(2), x(3)});
}

}  // namespace

std::vector<std::string> atomcor_records(int iph, int atoff) {
  const int jb = std::abs(tp::JBT(iph)), jdi = tp::JDIST(iph);
  const bool magnetic = jb == 1 || jb == 5 || jb == 10 || (jb == 15 && jdi != 2);
  if (magnetic || jb == 15) io::stop_cond(" => The atom coordinates file of magnetic and modulated phases is not available in this build", 1);
  std::vector<std::string> r;
  const auto& cell = tp::cellp(iph);
  cs::latsym(tp::SYMB(iph));
  cs::init_err_symm();
  r.push_back(ff::write("(A,I3)", {"TITLE  Atom coordinates of phase no:", iph}));
  r.push_back(ff::write("(A,6F11.6)",
                        {"CELL ", cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1), cell.ang(2), cell.ang(3)}));
  r.push_back("SPGR " + crystlib::pad(tp::SYMB(iph), 20));

  mat3f p, q;
  vec3f o;
  for (int i = 1; i <= 3; ++i) {
    o(i) = tp::T_cell(iph, i);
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
  auto& g = tp::Spgr(iph);
  int ns = g.Multip;
  const bool no_ops = ns == 0;
  if (no_ops) ns = 1;
  const int nlat = cs::Nlat;

  for (int k = 1; k <= tp::NATOM(iph); ++k) {
    const int a = atoff + k;
    if (std::abs(jdi) == 1 && (jb == 10 || jb == 15) && tp::N_T(a) != 1 && tp::N_T(a) != 3) continue;
    const vec3f x0{tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3)};
    std::vector<vec3f> list;
    auto record = [&](const vec3f& xp) {
      const int n = static_cast<int>(list.size());
      if (jdi == -1) {
        r.push_back(ff::write("(a,a4,1x,5F9.5,5x,a)", {"ATOM ", crystlib::pad(tp::ATEXT(a), 4), xp(1), xp(2), xp(3),
                                                       tp::XL(a, 4), 1.0f, crystlib::pad(tp::NTYP(a), 4)}));
        // A phase without moments: its moment record carries zeros.
        r.push_back(ff::write("(a,I3,1x,6F9.3,F9.5)", {"MK_P ", 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
      } else {
        r.push_back(plain_record(tp::ATEXT(a), n, xp));
      }
    };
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
    int first = tp::ISAP(a, 1), last = tp::ISAP(a, 2);
    if (first == 0 || last == 0) {
      first = 1;
      last = ns;
    }
    std::vector<int> ops;
    if (first != 1 && first <= last) ops.push_back(1);
    for (int j = first; j <= last; ++j) ops.push_back(j);
    for (int j : ops) {
      vec3f y = x0;
      if (!no_ops && j <= g.Multip) {
        const auto& op = g.SymOp(j);
        for (int i = 1; i <= 3; ++i) {
          float s = op.Tr(i);
          for (int l = 1; l <= 3; ++l) s += static_cast<float>(op.Rot(i, l)) * x0(l);
          y(i) = s;
        }
      }
      const vec3f xp = change_setting(q, o, y);
      bool dup = false;
      if (j > 1) {
        for (const auto& s : list) {
          if (same(s, xp)) dup = true;
          for (int L = 2; L <= nlat && !dup; ++L)
            for (int signs = 0; signs < 8 && !dup; ++signs) {
              bool all = true;
              for (int i = 1; i <= 3; ++i) {
                const float sg = (signs >> (i - 1)) & 1 ? -1.0f : 1.0f;
                if (std::fabs(s(i) - xp(i) + sg * cs::Ltr(i, L)) > tol) all = false;
              }
              dup = all;
            }
          if (dup) break;
        }
      }
      if (dup) continue;
      if (!add(xp)) return r;
      record(xp);
    }
    if (std::abs(jdi) == 2) {
      auto complete = [&](const vec3f& v) {
        vec3f c;
        for (int i = 1; i <= 3; ++i) {
          float t = v(i);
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
        const size_t n0 = list.size();
        for (size_t s = 0; s < n0; ++s)
          if (!complete(-list[s])) return r;
      }
      if (nlat > 1) {
        const size_t n1 = list.size();
        for (int L = 2; L <= nlat; ++L)
          for (size_t s = 0; s < n1; ++s) {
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
  const auto lines = atomcor_records(iph, atoff);
  std::string msg;
  if (crystlib::units::write_file_replacing(file, lines, &msg) != 0)
    io::stop_cond(" => Error writing the file: " + file + " (" + msg + ")", 1);
}

bool read_atm(const std::string& file, atm_file& out, std::string& msg) {
  std::ifstream in(crystlib::units::native_path(file));
  if (!in) {
    msg = "cannot open " + file;
    return false;
  }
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
