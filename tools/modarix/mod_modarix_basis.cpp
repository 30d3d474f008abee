// Basis functions of a site by projection operators, their listing, the
// symbolic Fourier coefficients and the block of lines for the engine's
// control file.
#include <charconv>
#include <cmath>
#include <complex>
#include <numeric>

#include "crystlib/farray.h"
#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"
#include "tools/modarix/mod_modarix.h"
#include "tools/modarix/symmetry_var.h"

namespace modarix::mod_modarix {

namespace ff = crystlib::fortran_format;
namespace kp = modarix::karep_proc;
namespace mg = crystlib::math_gen;
namespace su = crystlib::string_utilities;
namespace un = crystlib::units;
namespace sv = modarix::symmetry_var;
using cf = std::complex<float>;

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr int Max_Basis = 36;
constexpr int Max_Constants = 50;
constexpr std::string_view letters = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";
constexpr std::string_view const_names =
    "r0r1r2r3r4r5r6r7r8r9p0p1p2p3p4p5p6p7p8p9q0q1q2q3q4q5q6q7q8q9s0s1s2s3s4s5s6s7s8s9t0t1t2t3t4t5t6t7t8t9";

std::string const_name(int k) { return std::string(const_names.substr(static_cast<std::size_t>(2 * (k - 1)), 2)); }

bool is_int(float x) { return mg::zbelongn(x); }

// A coordinate of the atom row, read by the engine in free format: F8.5 when
// that gives the value back, else all the digits it needs (0.1234567 lost its
// last two), and always after a blank (a negative coordinate filled its eight
// columns and ran into the one before it, "0.25000-0.12500", which the engine
// refused). A coordinate of -0 is written 0.
std::string coordinate_field(float v) {
  if (v == 0.0f) v = 0.0f;
  std::string t = ff::write("(f8.5)", {v});
  float back = 0;
  if (!(ff::read(crystlib::trim(t), "*", {back}) && back == v)) {
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    t.assign(digits, end);
    if (t.size() < 8) t.insert(0, 8 - t.size(), ' ');
  }
  if (t[0] != ' ') t.insert(0, 1, ' ');
  return t;
}

// One term of a component expression: sign, factor, letter.
void append_term(std::string& expr, float x, bool integer, const std::vector<float>& constants, char letter, bool& any) {
  std::string t = x > 0.0f ? "+" : "-";
  const float ax = std::fabs(x);
  if (integer) {
    const int n = crystlib::nint(ax);
    if (n != 1) t += std::to_string(n);
  } else {
    int found = 0;
    for (std::size_t k = 0; k < constants.size() && found == 0; ++k)
      if (std::fabs(ax - constants[k]) < 0.001f) found = static_cast<int>(k) + 1;
    if (found > 0) {
      t += const_name(found) + ".";
    } else {
      // A value without a registered constant is written as its fraction
      // (3/2u), so that the only "." of an expression follows a constant name.
      std::string f;
      su::get_fraction_2dig(ax, f);
      f = crystlib::trim(f);
      if (f.empty() || f == "***/**") f = crystlib::trim(ff::write("(f8.4)", {ax}));
      if (f[0] == '+') f.erase(0, 1);
      t += f;
    }
  }
  t += letter;
  expr = crystlib::rtrim(expr) + t;
  any = true;
}

// The BASR or BASI lines of one atom (continuation lines when one is full)
// and the three component expressions of that part.
void part_lines(const std::string& key, const crystlib::farray<cf, 2>& bv, int nbas, int j, bool imag_part,
                const std::vector<float>& constants, std::vector<std::string>& out_lines, std::array<std::string, 3>& expr,
                bool& any) {
  std::string line = key + " ";
  expr = {"", "", ""};
  any = false;
  for (int b = 1; b <= nbas; ++b) {
    float x[3];
    for (int c = 0; c < 3; ++c) {
      const cf v = bv(3 * (j - 1) + c + 1, b);
      x[c] = imag_part ? v.imag() : v.real();
    }
    const bool all_int = is_int(x[0]) && is_int(x[1]) && is_int(x[2]);
    std::string group;
    if (all_int) {
      group = ff::write("(3i3)", {crystlib::nint(x[0]), crystlib::nint(x[1]), crystlib::nint(x[2])});
      for (int c = 0; c < 3; ++c)
        if (crystlib::nint(x[c]) != 0)
          append_term(expr[static_cast<std::size_t>(c)], x[c], true, constants, letters[static_cast<std::size_t>(b - 1)], any);
    } else {
      group = ff::write("(3f8.4)", {x[0], x[1], x[2]});
      for (int c = 0; c < 3; ++c)
        if (std::fabs(x[c]) > 0.001f)
          append_term(expr[static_cast<std::size_t>(c)], x[c] <= 0.0f ? -std::fabs(x[c]) : x[c], is_int(x[c]), constants,
                      letters[static_cast<std::size_t>(b - 1)], any);
    }
    // A full line of 256 characters continues on a further line of the same key.
    if (line.size() + group.size() + 1 > 256) {
      out_lines.push_back(crystlib::rtrim(line));
      line = key + " ";
    }
    line += group + " ";
  }
  out_lines.push_back(crystlib::rtrim(line));
  for (auto& e : expr) {
    if (!e.empty() && e[0] == '+') e[0] = ' ';
    if (any && crystlib::trim(e).empty()) e = "0";
  }
}

}  // namespace

void simple_form(std::span<std::complex<float>> f, std::vector<float>& constants) {
  bool sixths = true;
  float fmax = 0.0f;
  for (const cf& v : f) {
    if (!is_int(6.0f * v.real()) || !is_int(6.0f * v.imag())) sixths = false;
    fmax = std::max({fmax, std::fabs(v.real()), std::fabs(v.imag())});
  }
  if (sixths) {
    // The bound runs over the real and imaginary parts, so that a purely
    // imaginary function is scaled like a real one: (0.5i,0,0) -> (i,0,0).
    float fmin = fmax;
    for (const cf& z : f)
      for (float v : {std::fabs(z.real()), std::fabs(z.imag())})
        if (v > 0.02f && v < fmin) fmin = v;
    if (fmin > 0.0f)
      for (cf& z : f) z /= fmin;
    return;
  }
  float fint = 1.0f;
  for (const cf& z : f)
    for (float x : {z.real(), z.imag()})
      if (is_int(x) && std::fabs(x) > fint) fint = std::fabs(x);
  if (fint > 1.0f)
    for (cf& z : f) z /= fint;
  for (int part = 0; part < 2; ++part)
    for (const cf& z : f) {
      const float x = part == 0 ? z.real() : z.imag();
      if (is_int(x)) continue;
      const float v = std::fabs(x);
      bool known = false;
      for (float q : constants)
        if (std::fabs(v - q) < 0.001f) known = true;
      if (known) continue;
      if (static_cast<int>(constants.size()) >= Max_Constants)
        throw crystlib::program_stop(" => More than 50 real constants for one representation: limit of the names");
      constants.push_back(v);
    }
}

void projection_operators(int s) {
  const int n = sv::nat_site(s);
  const int ncomp = 3 * n;
  const int lun = lun_mdx, zv = lun_zv, scr = lun_screen;
  un::write_record(lun, "");
  un::write_record(lun, std::string(80, '-'));
  un::write_record(lun, "");
  un::write_record(lun, " => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: ");
  ff::write_unit(lun, "(a,i2)", {"                    Calculation for SITE number: ", s});
  un::write_record(lun, "                (Only non-null functions are written) ");
  un::write_record(lun, "");
  // The tests of this routine run at 0.002; the tolerance in force is given
  // back on return, so that every site's orbit and decomposition run at the
  // tolerance of the input step.
  const float saved_eps = mg::epsg;
  mg::set_epsg(0.002f);
  struct restore_eps {
    float e;
    ~restore_eps() { mg::set_epsg(e); }
  } restore{saved_eps};

  crystlib::farray<cf, 2> bv(ncomp, Max_Basis);
  crystlib::farray<cf, 1> cand(ncomp);
  for (int nu = 1; nu <= kp::nirreps_gk; ++nu) {
    if (sv::mult_gamma(nu) == 0) continue;
    const int d = kp::irrep_dim(nu);
    bv.fill(cf{});
    int nbas = 0;
    std::vector<bool> imag_flag(Max_Basis + 1, false);
    std::vector<float> constants;
    std::vector<std::vector<std::complex<double>>> ortho;  // orthonormal basis of the kept functions
    for (int lam = 1; lam <= d; ++lam)
      for (int mu = 1; mu <= d; ++mu)
        for (int alpha = 1; alpha <= 3; ++alpha) {
          cand.fill(cf{});
          for (int g = 1; g <= kp::nops_gk; ++g) {
            const int j = sv::perm_atom(g, 1);
            const double theta = -two_pi * (kp::irrep_phase(lam, mu, nu, g) + sv::phase_ret(g, 1));
            const cf w(static_cast<float>(kp::irrep_mod(lam, mu, nu, g) * std::cos(theta)),
                       static_cast<float>(kp::irrep_mod(lam, mu, nu, g) * std::sin(theta)));
            for (int beta = 1; beta <= 3; ++beta)
              cand(3 * (j - 1) + beta) += w * static_cast<float>(sv::vec_rep(g)(beta, alpha));
          }
          float s1 = 0, s2 = 0;
          for (int c = 1; c <= ncomp; ++c) {
            s1 += std::abs(cand(c));
            s2 += std::fabs(cand(c).imag());
          }
          if (!(s1 > 0.002f || s2 > 0.002f)) continue;
          // Dependence on the kept functions, with complex coefficients: the
          // part of the unit-length candidate outside their span (kept as an
          // orthonormal basis in double precision) below 1e-3 of its length.
          // The relative bound absorbs the single-precision rounding of the
          // representations, and the test costs one pass per kept function.
          const float norm = std::sqrt(std::accumulate(cand.begin(), cand.end(), 0.0f,
                                                       [](float acc, const cf& z) { return acc + std::norm(z); }));
          std::vector<std::complex<double>> resid(static_cast<std::size_t>(ncomp));
          for (int c = 1; c <= ncomp; ++c) resid[static_cast<std::size_t>(c - 1)] = cand(c) / norm;
          for (const auto& q : ortho) {
            std::complex<double> pr{};
            for (int c = 0; c < ncomp; ++c) pr += std::conj(q[static_cast<std::size_t>(c)]) * resid[static_cast<std::size_t>(c)];
            for (int c = 0; c < ncomp; ++c) resid[static_cast<std::size_t>(c)] -= pr * q[static_cast<std::size_t>(c)];
          }
          double rn = 0.0;
          for (const auto& z : resid) rn += std::norm(z);
          rn = std::sqrt(rn);
          if (rn < 1.0e-3) continue;
          for (auto& z : resid) z /= rn;
          ortho.push_back(resid);
          if (nbas >= Max_Basis)
            throw crystlib::program_stop(" => More than 36 basis functions for one representation: limit of the table");
          ++nbas;
          for (int c = 1; c <= ncomp; ++c) bv(c, nbas) = cand(c);
          imag_flag[static_cast<std::size_t>(nbas)] = s2 > 0.002f;
        }
    // Simple form of each function and its constants.
    for (int b = 1; b <= nbas; ++b) simple_form(std::span<cf>(&bv(1, b), static_cast<std::size_t>(ncomp)), constants);
    // Headings and count check.
    const std::string plus = "   " + std::string(87, '+');
    const std::string head = ff::write("(a,i2,a,i2,a,i2,a)", {" => Basis functions of Representation IRrep(", nu, ") of dimension ", d,
                                                           " contained", sv::mult_gamma(nu), " times in GAMMA"});
    un::write_record(lun, "");
    un::write_record(lun, plus);
    un::write_record(lun, head);
    un::write_record(lun, plus);
    un::write_record(lun, "");
    if (nu == 1) write_site_atoms(zv, s);
    un::write_record(zv, "");
    un::write_record(zv, head);
    ff::write_unit(zv, "(a,i2,a,i2)", {"    Representation number    : ", nu, " for Site: ", s});
    ff::write_unit(zv, "(a,i2)", {"    Number of basis functions: ", nbas});
    const int expected = d * sv::mult_gamma(nu);
    if (nbas > expected) {
      const std::string w = " => Warning! more basis functions than allowed! Look for linear dependencies ...";
      un::write_record(scr, w);
      un::write_record(lun, "");
      un::write_record(lun, w);
      un::write_record(zv, w);
    } else if (nbas < expected) {
      const std::string w = " => Warning! less basis functions than expected ... continue ...";
      un::write_record(scr, w);
      un::write_record(lun, "");
      un::write_record(lun, w);
      un::write_record(zv, " => Warning! less basis functions than allowed! ");
    }
    // Listing of the functions, four atoms at a time.
    for (int j1 = 1; j1 <= n; j1 += 4) {
      const int j2 = std::min(n, j1 + 3);
      std::string l1 = " SYMM  ", l2 = " Atoms:    ";
      for (int j = j1; j <= j2; ++j) {
        l1 += crystlib::rtrim(sv::opxyz_site(j, s)) + "   ";
        l2 += "  " + crystlib::pad(sv::lab_site(j, s), 8) + std::string(8, ' ');
      }
      un::write_record(lun, l1);
      un::write_record(lun, l2);
      for (int b = 1; b <= nbas; ++b) {
        for (int part = 0; part < 2; ++part) {
          if (part == 1 && !imag_flag[static_cast<std::size_t>(b)]) continue;
          bool ints = true;
          for (int c = 1; c <= ncomp; ++c) ints = ints && is_int(part == 0 ? bv(c, b).real() : bv(c, b).imag());
          std::string l = part == 0 ? ff::write("(i3,a)", {b, ":Re "}) : std::string("    Im ");
          for (int j = j1; j <= j2; ++j) {
            l += "(";
            for (int c = 1; c <= 3; ++c) {
              const float x = part == 0 ? bv(3 * (j - 1) + c, b).real() : bv(3 * (j - 1) + c, b).imag();
              // Four decimals, as the block writes them, so that the listed
              // functions can be used as they stand.
              l += ints ? ff::write("(i8)", {crystlib::nint(x)}) : ff::write("(f8.4)", {x});
            }
            l += ") ";
          }
          un::write_record(lun, l);
        }
      }
      un::write_record(lun, " ");
    }
    // The block for the control file and the Fourier coefficients.
    un::write_record(lun, "");
    un::write_record(lun, " ----- LINEAR COMBINATIONS of Basis Functions: coefficients u,v,w,p,q ....");
    un::write_record(lun, "       General expressions of the Fourier coefficients Sk(i) i=1,2,...nat ");
    un::write_record(zv, "");
    un::write_record(zv, " ----- Block-of-lines for PCR start just below this line");
    // The lattice letter of the group, whether it was given by symbol or by
    // generators.
    // The comment is the one the engine's own writer puts on this line: the
    // engine reads the words of the line as words of at most nine characters,
    // so the block goes into a control file as it stands.
    std::string lat = crystlib::cut(kp::SpG.SPG_lat, 1);
    if (lat.empty()) lat = "P";
    un::write_record(zv, crystlib::pad(lat + " -1                     <--Space group symbol", 65));
    un::write_record(zv, "! Nsym   Cen  Laue Ireps N_Bas ");
    // The Laue class is 1, but for a group of hexagonal axes: the engine
    // looks up the rotations of the operators in the hexagonal table only
    // for a hexagonal or trigonal Laue class, and with 1 it refused the
    // block at the first operator of order 3 or 6 ("has no rotation of the
    // phase's crystal family").
    int laue = 1;
    if (kp::SpG.Hexa) {
      laue = crystlib::crystallographic_symmetry::get_laue_num(kp::SpG.Laue);
      if (laue < 6 || laue > 12) laue = 12;
    }
    ff::write_unit(zv, "(5i6)", {n, 1, laue, -1, nbas});
    un::write_record(zv, "! Real(0)-Imaginary(1) indicator for Ci");
    // The indicators go twelve to a line: the engine reads them from one line
    // of at most twelve, the most functions a phase of its can hold, so that
    // a site of ten to twelve functions (nine to a line put the last ones on
    // a line of their own, which the engine took for the first SYMM line)
    // pastes as it stands.
    if (nbas == 0) un::write_record(zv, "");
    for (int b0 = 1; b0 <= nbas; b0 += 12) {
      std::string l;
      for (int b = b0; b <= std::min(nbas, b0 + 11); ++b) l += "  0";
      un::write_record(zv, l);
    }
    for (int j = 1; j <= n; ++j) {
      un::write_record(zv, "SYMM " + crystlib::pad(sv::opxyz_site(j, s), 60));
      un::write_record(lun, "");
      ff::write_unit(lun, "(a,a60,a,a8,3f8.4)",
                     {"       SYMM ", ff::out_item::text(sv::opxyz_site(j, s), 60), "   Atom: ",
                      ff::out_item::text(sv::lab_site(j, s), 8), sv::xyz_site(1, j, s), sv::xyz_site(2, j, s),
                      sv::xyz_site(3, j, s)});
      std::vector<std::string> blines;
      std::array<std::string, 3> expr;
      bool any_re = false, any_im = false;
      part_lines("BASR", bv, nbas, j, false, constants, blines, expr, any_re);
      for (const auto& l : blines) un::write_record(zv, l);
      const std::string skhead = ff::write("(a,i2,a)", {"       Sk(", j, "): "});
      std::string expr_re = skhead, expr_im;
      if (any_re) {
        std::string v;
        common_fact(expr, v);
        expr_re += crystlib::rtrim(v);
      }
      blines.clear();
      part_lines("BASI", bv, nbas, j, true, constants, blines, expr, any_im);
      for (const auto& l : blines) un::write_record(zv, l);
      if (any_im) {
        std::string w;
        common_fact(expr, w);
        expr_im = (crystlib::len_trim(expr_re) < 16 ? "    i  " : "  + i  ") + crystlib::rtrim(w);
      }
      std::string t;
      phase_fact(su::pack_string(expr_re), su::pack_string(expr_im), t);
      const int colon = crystlib::index1(t, ":");
      if (colon > 0 && crystlib::char_at(t, colon + 1) != ' ') t.insert(static_cast<std::size_t>(colon), " ");
      const int ii = crystlib::index1(t, "i");
      if (ii > 0 && crystlib::char_at(t, ii + 1) != '.') t.insert(static_cast<std::size_t>(ii), ".");
      const int p = crystlib::index1(t, ").(");
      if (p > 7) {
        const std::string a = crystlib::substr1(t, p - 7, p - 6), b = crystlib::substr1(t, p - 2, p - 1);
        const char sgn = crystlib::char_at(t, p - 5);
        double x = 0, y = 0;
        for (std::size_t k = 0; k < constants.size(); ++k) {
          if (const_name(static_cast<int>(k) + 1) == a) x = constants[k];
          if (const_name(static_cast<int>(k) + 1) == b) y = constants[k];
        }
        if (sgn == '-') y = -y;
        const double phi = std::atan2(y, x) / two_pi;
        const std::string vec = crystlib::rtrim(crystlib::substr1(t, p + 2, p + 41));
        t = crystlib::rtrim(t) + " = " + vec + (phi >= 0 ? " . exp{ 2.pi.i." : " . exp{-2.pi.i." ) +
            ff::write("(f10.7)", {static_cast<float>(std::fabs(phi))}) + "}";
      }
      un::write_record(lun, "       " + t);
    }
    if (!constants.empty()) {
      un::write_record(lun, "");
      un::write_record(lun, "");
      un::write_record(lun, "        Values of real constants r0,r1,...");
      std::string l(10, ' ');
      for (std::size_t k = 0; k < constants.size(); ++k) {
        l += "    " + const_name(static_cast<int>(k) + 1) + " = " + ff::write("(f10.6)", {constants[k]});
        if ((k + 1) % 10 == 0) {
          un::write_record(lun, l);
          l.clear();
        }
      }
      if (!l.empty()) un::write_record(lun, l);
      un::write_record(lun, "");
      un::write_record(lun, "        Check combinations of values by pairs: usually these real constants are related to k-vector");
      un::write_record(lun, "        They can constitute real and/or imaginary parts of exp{2.pi.i.K.T },");
      un::write_record(lun, "        being T the translation associated to a symmetry operator");
      un::write_record(lun, "        In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...");
      un::write_record(lun, "");
      un::write_record(lun, "");
      un::write_record(lun, " ");
    }
    // The atom row of the site in the layout of a magnetic phase with basis
    // functions: the first atom of the orbit, the other atoms being the
    // images by the block's SYMM lines. Every atom of the orbit has its own
    // operator, so the site is a general position of the block's symmetry
    // and its occupancy is 1; the moment coefficients and Biso are the
    // user's to give.
    un::write_record(zv, "!");
    un::write_record(zv, "!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      C1      C2      C3");
    un::write_record(zv, "!     C4     C5     C6      C7      C8      C9     MagPh");
    {
      const bool k_zero = sv::kvec(1) == 0.0f && sv::kvec(2) == 0.0f && sv::kvec(3) == 0.0f;
      std::string type = crystlib::rtrim(sv::typ_site(s));
      if (type.empty()) type = crystlib::cut(sv::lab_site(1, s), 4);
      // X Y Z Biso Occ C1 C2 C3, their codes, C4 to C9 and the magnetic
      // phase, their codes: all zero but the coordinates and the occupancy.
      std::string first = ff::write("(a4,1x,a4,i3,1x,i2)", {crystlib::pad(crystlib::cut(sv::lab_site(1, s), 4), 4),
                                                             crystlib::pad(type, 4), 1, k_zero ? 0 : 1}) +
                          " ";
      for (int c = 1; c <= 3; ++c) first += coordinate_field(sv::xyz_site(c, 1, s));
      first += ff::write("(2f8.5,3f8.3)", {0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
      un::write_record(zv, first);
      std::vector<ff::out_item> rest(22, ff::out_item(0.0f));
      ff::write_unit(zv, "(16x,8f8.2/6f8.3,f8.5/7f8.2)", rest);
    }
    un::write_record(zv, " ----- End-of-block of lines for PCR ");
  }
  un::write_record(lun, std::string(80, '-'));
}

}  // namespace modarix::mod_modarix
