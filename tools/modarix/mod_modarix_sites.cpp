// Seitz symbols, the listing of the irreducible representations of G_k, the
// operators of a sublattice, the orbits of the sites, their permutation
// tables and the decomposition of their representations.
#include <cmath>
#include <complex>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"
#include "tools/modarix/mod_modarix.h"
#include "tools/modarix/symmetry_var.h"

namespace modarix::mod_modarix {

namespace cs = crystlib::crystallographic_symmetry;
namespace ff = crystlib::fortran_format;
namespace kp = modarix::karep_proc;
namespace mg = crystlib::math_gen;
namespace su = crystlib::string_utilities;
namespace un = crystlib::units;
namespace sv = modarix::symmetry_var;
using crystlib::mat3i;
using crystlib::vec3f;

namespace {
constexpr double two_pi = 6.283185307179586;

// The operator as text of the kind x,y,z, the form in which it is listed and in which seitz_symb
// takes it apart.
std::string triplet(const mat3i& r, const vec3f& t) {
  std::string s;
  cs::get_symsymbi(r, t, s);
  return s;
}

std::string lattice_letter() { return crystlib::cut(kp::SpG.SPG_lat, 1); }

// Gives R x + t for operator g of G_k, not reduced to the cell. The translations are those that
// write_ireps has brought into [0, 1), so the images agree with the operators printed in the
// listing.
vec3f apply(int g, const vec3f& x) {
  vec3f y;
  for (int i = 1; i <= 3; ++i) {
    float v = kp::tra_gk(g)(i);
    for (int j = 1; j <= 3; ++j) v += static_cast<float>(kp::rot_gk(g)(i, j)) * x(j);
    y(i) = v;
  }
  return y;
}
}  // namespace

// ---------------------------------------------------------------- Seitz symbols

void seitz_symb(std::string_view xyz, std::string& seitz, std::string_view kov, std::string* element) {
  // Two symbols come out of one call: the full international symbol in element, which may be null
  // when it is not wanted, and a short one of at most 15 characters in seitz for the columns of
  // the symbolic table.
  std::string el;
  cs::symmetry_symbol_xyz(xyz, el, 40);
  if (element) *element = crystlib::trim(el);
  static constexpr const char* fr[11] = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6", "1/8", "3/8", "5/8", "7/8"};
  static constexpr char code[11] = {'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'};
  const std::string x(crystlib::rtrim(xyz));
  // The first and the last comma separate the three components, so the text must have exactly two
  // of them.
  const int c1 = crystlib::index1(x, ","), c2 = crystlib::index1_back(x, ",");
  const std::string comps[3] = {crystlib::substr1(x, 1, c1 - 1), crystlib::substr1(x, c1 + 1, c2 - 1),
                                crystlib::substr1(x, c2 + 1, static_cast<int>(x.size()))};
  std::string tpart = "|";
  for (const auto& comp : comps) {
    std::string cd = " 0";
    const int sl = crystlib::index1(comp, "/");
    if (sl > 0) {
      // The four characters are the sign and the fraction. In "x+1/2" the slash is at 4, columns 2
      // to 5 give "+1/2", and the code is " p"; a minus sign would give "-p". A component without
      // a listed fraction keeps " 0".
      const std::string four = crystlib::substr1(comp, sl - 2, sl + 1);
      const std::string three = four.substr(1);
      for (int f = 0; f < 11; ++f)
        if (three == fr[f]) {
          cd = std::string(1, four[0] == '-' ? '-' : ' ') + code[f];
          break;
        }
    }
    tpart += cd;
  }
  tpart += "}";
  // Taking out the blanks joins the codes: "x+1/2,y,-z+1/4" gives "| p 0 s}" and then "|p0s}".
  tpart = su::pack_string(tpart);
  std::string epart(kov);
  const int arrow = crystlib::index1(epart, "->");
  if (arrow > 0) epart = epart.substr(0, static_cast<std::size_t>(arrow - 1));
  epart = crystlib::trim(epart);
  // Brackets and commas are dropped to save columns: a text such as "C(2,1,3)" turns into "C_2 1 3
  // " and, packed, into "C_213". Two passes are enough for the two commas of three numbers.
  if (epart.find('(') != std::string::npos) {
    epart[epart.find('(')] = '_';
    if (epart.find(')') != std::string::npos) epart[epart.find(')')] = ' ';
    for (int n = 0; n < 2; ++n)
      if (epart.find(',') != std::string::npos) epart[epart.find(',')] = ' ';
  }
  epart = su::pack_string(epart);
  // The rotational part is cut first and the whole symbol again, so it is the end of the
  // translation that goes when the room runs out.
  seitz = crystlib::cut("{" + crystlib::cut(epart, 14) + tpart, 15);
}

// ---------------------------------------------------------------- operators of a sublattice

void determ_symmops(int s) {
  // Names each atom typed under SUBL by an operator of G_k that carries the first atom onto it,
  // modulo a lattice translation. The positions stay as typed; an atom that no operator reaches
  // means that the list is not one sublattice, and the program stops.
  const int n = sv::nat_site(s);
  vec3f x1;
  for (int i = 1; i <= 3; ++i) x1(i) = sv::xyz_site(i, 1, s);
  std::vector<bool> found(static_cast<std::size_t>(n + 1), false);
  int count = 0;
  const std::string lat = lattice_letter();
  // The search ends as soon as every atom has its operator. An atom keeps the first operator that
  // reaches it, as atoms already found are skipped.
  for (int g = 1; g <= kp::nops_gk && count < n; ++g) {
    const vec3f y = apply(g, x1);
    for (int j = 1; j <= n; ++j) {
      if (found[static_cast<std::size_t>(j)]) continue;
      vec3f d;
      for (int i = 1; i <= 3; ++i) d(i) = sv::xyz_site(i, j, s) - y(i);
      // d is what must be added to the image to land on the typed position: for an image at 1.25
      // and an atom at 0.25 it is -1. Only a translation of the lattice, centring included, is
      // accepted, and it is added to the operator below so that the symbol gives the typed
      // position itself.
      if (!cs::lattice_trans(d, lat)) continue;
      found[static_cast<std::size_t>(j)] = true;
      ++count;
      std::string ft;
      su::frac_trans_1dig(d, ft);
      sv::op_site(j, s) = crystlib::cut("(" + crystlib::rtrim(sv::op_xyz(g)) + ")" + " + " + crystlib::rtrim(ft), 60);
      sv::opxyz_site(j, s) = crystlib::cut(su::pack_string(triplet(kp::rot_gk(g), kp::tra_gk(g) + d)), 60);
      // One operator carries the first atom to one position, so the other atoms need not be
      // compared with it.
      break;
    }
  }
  if (count == n) return;
  un::write_record(lun_mdx, "");
  un::write_record(lun_mdx, "");
  ff::write_unit(lun_mdx, "(a,i2)", {" Fatal error: analysis for site ", s});
  // All the atoms left over are listed before the stop, so one run shows the whole of the error.
  for (int j = 1; j <= n; ++j) {
    if (found[static_cast<std::size_t>(j)]) continue;
    ff::write_unit(lun_mdx, "(a,3f8.4,a,3f8.4,a)",
                   {" => The atom at (", sv::xyz_site(1, j, s), sv::xyz_site(2, j, s), sv::xyz_site(3, j, s),
                    ") does not belong to the same sublattice as that of (", x1(1), x1(2), x1(3), ")"});
  }
  throw crystlib::program_stop(" => The program has finished with errors! (the sites of " + crystlib::trim(input_name) +
                               ")");
}

// ---------------------------------------------------------------- orbits

void genatoms(bool keep, std::string_view label, const vec3f& x, int s) {
  // Builds the orbit of x under G_k. Operator 1 is taken as the identity: the first atom is x
  // itself, never moved into the cell, and the loop starts at operator 2. An operator adds an atom
  // only if its image is new modulo the lattice, so a special position gives fewer atoms than
  // operators.
  const std::string lab = crystlib::rtrim(label);
  for (int i = 1; i <= 3; ++i) sv::xyz_site(i, 1, s) = x(i);
  sv::lab_site(1, s) = crystlib::cut(lab + "_1", 8);
  sv::op_site(1, s) = crystlib::cut("(" + crystlib::rtrim(sv::op_xyz(1)) + ")", 60);
  sv::opxyz_site(1, s) = crystlib::rtrim(sv::op_xyz(1));
  int count = 1;
  const std::string lat = lattice_letter();
  for (int g = 2; g <= kp::nops_gk; ++g) {
    vec3f y = apply(g, x);
    // t gathers every translation applied to y, so that y = R x + tra_gk + t holds after each
    // step. Both ways of storing the atom below depend on it.
    vec3f t{};
    for (int i = 1; i <= 3; ++i) {
      // Into [0, 1) by the whole lattice translation at once (a step of 1 at
      // a time never ends on a coordinate that large); the sum of a small
      // negative coordinate and 1 that rounds to 1 is taken back to 0.
      const float f = std::floor(y(i));
      // An image at 1.25 gives f = 1, y = 0.25 and t = -1. For -1e-9 the floor is -1 and y rounds
      // to 1, so the second step brings y back to 0 and t to 0.
      y(i) -= f;
      t(i) -= f;
      if (y(i) >= 1.0f) {
        y(i) -= 1.0f;
        t(i) -= 1.0f;
      }
    }
    // In a centred lattice the image is also moved down by the first centring vector that keeps
    // all three coordinates from going negative. With (1/2,1/2,1/2), the point (0.75,0.5,0.6) goes
    // to (0.25,0,0.1), while (0.75,0.25,0.6) stays. At most one vector is taken off.
    if (lat != "P") {
      for (int m = 2; m <= kp::SpG.NumLat; ++m) {
        bool ok = true;
        for (int i = 1; i <= 3; ++i)
          if (y(i) - kp::SpG.Latt_trans(i, m) < 0.0f) ok = false;
        if (ok) {
          for (int i = 1; i <= 3; ++i) {
            y(i) -= kp::SpG.Latt_trans(i, m);
            t(i) -= kp::SpG.Latt_trans(i, m);
          }
          break;
        }
      }
    }
    bool known = false;
    for (int kk = 1; kk <= count && !known; ++kk) {
      vec3f d;
      for (int i = 1; i <= 3; ++i) d(i) = sv::xyz_site(i, kk, s) - y(i);
      // The comparison is modulo the lattice, so it also holds when the stored atoms were kept
      // outside the cell.
      known = cs::lattice_trans(d, lat);
    }
    if (known) continue;
    // Tested before the count goes up, so nothing is written past the end of the site tables.
    if (count >= sv::Max_Site_Atoms) throw crystlib::program_stop(" => More than 48 atoms in a site: limit of the site tables");
    const int j = ++count;
    // With keep false the reduced position is stored, and the symbol includes t so that it leads
    // there.
    if (!keep) {
      for (int i = 1; i <= 3; ++i) sv::xyz_site(i, j, s) = y(i);
      std::string ft;
      su::frac_trans_1dig(t, ft);
      sv::op_site(j, s) = crystlib::cut("(" + crystlib::rtrim(sv::op_xyz(g)) + ")" + " + " + crystlib::rtrim(ft), 60);
      sv::opxyz_site(j, s) = crystlib::cut(su::pack_string(triplet(kp::rot_gk(g), kp::tra_gk(g) + t)), 60);
    } else {
      // Undoes the reduction: for y = 0.25 and t = -1 the atom goes back to 1.25, the image given
      // by the operator alone, which is why no translation is added to its symbol.
      for (int i = 1; i <= 3; ++i) sv::xyz_site(i, j, s) = y(i) - t(i);
      sv::op_site(j, s) = crystlib::cut("(" + crystlib::rtrim(sv::op_xyz(g)) + ")", 60);
      sv::opxyz_site(j, s) = crystlib::cut(su::pack_string(triplet(kp::rot_gk(g), kp::tra_gk(g))), 60);
    }
    sv::lab_site(j, s) = crystlib::cut(lab + "_" + std::to_string(j), 8);
  }
  // The later loops over the atoms run up to this count. Entries beyond it are not cleared.
  sv::nat_site(s) = count;
}

void write_site_atoms(int lun, int s) {
  ff::write_unit(lun, "(a,i2)", {"                 X       Y       Z           for site: ", s});
  for (int j = 1; j <= sv::nat_site(s); ++j)
    ff::write_unit(lun, "(a,a8,a,3f8.4,a,a60)",
                   {" -> ", ff::out_item::text(sv::lab_site(j, s), 8), ": ", sv::xyz_site(1, j, s), sv::xyz_site(2, j, s),
                    sv::xyz_site(3, j, s), "  : ", ff::out_item::text(sv::op_site(j, s), 60)});
}

namespace {

// The atom of site s that y coincides with modulo the lattice, and x_j - y.
void ret_per(int s, const vec3f& y, int& j, vec3f& a) {
  // On return, j is the atom that the image y falls on and a is the returning vector, the lattice
  // translation from y to the stored position of that atom.
  const std::string lat = lattice_letter();
  const int n = sv::nat_site(s);
  for (j = 1; j <= n; ++j) {
    for (int i = 1; i <= 3; ++i) a(i) = sv::xyz_site(i, j, s) - y(i);
    if (cs::lattice_trans(a, lat)) return;
  }
  // With no match the last atom is returned and a keeps the difference to it, which is not a
  // lattice translation. The caller goes on with these values, and the warning goes to both the
  // screen and the listing.
  j = n;
  const std::string w = ff::write("(a,3f8.4)", {" => Warning! no returning vector found for atom at: ", y(1), y(2), y(3)});
  un::write_record(lun_screen, w);
  un::write_record(lun_mdx, w);
  un::write_record(lun_mdx, " subsequent calculations are wrong!!!");
  un::write_record(lun_mdx, " => Check the list of atoms in your input file!");
}

}  // namespace

void trans(int s) {
  // For each operator finds which atom every atom of the site goes to, with its returning vector
  // and phase, and from these the characters of the vector and permutation parts. The tables hold
  // one site at a time, and decomp reads them next.
  const int n = sv::nat_site(s);
  un::write_record(lun_mdx, "");
  un::write_record(lun_mdx, "");
  ff::write_unit(lun_mdx, "(a,i2)", {"     CALCULATIONS FOR SITE :", s});
  un::write_record(lun_mdx, "");
  const std::string eq(80, '='), dash(80, '-');
  un::write_record(lun_mdx, eq);
  un::write_record(lun_mdx, "       Sym.Op.     Atoms Numbers, phases and returning Vectors");
  un::write_record(lun_mdx, "      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM ");
  un::write_record(lun_mdx, eq);
  for (int g = 1; g <= kp::nops_gk; ++g) {
    std::string kov;
    cs::get_symkov(kp::rot_gk(g), kov);
    // An axial vector, such as a magnetic moment, also changes sign when the determinant is -1. A
    // mirror with diagonal 1, 1, -1 has the character 1 for polar vectors and -1 for axial ones.
    const int sg = sv::polar_vectors ? 1 : sv::det_op(g);
    sv::vec_rep(g) = kp::rot_gk(g) * sg;
    sv::chi_vec(g) = static_cast<float>(sv::vec_rep(g)(1, 1) + sv::vec_rep(g)(2, 2) + sv::vec_rep(g)(3, 3));
    std::string vtext;
    cs::decodmatmag(sv::vec_rep(g), vtext);
    sv::chi_perm_re(g) = sv::chi_perm_im(g) = 0.0f;
    for (int j = 1; j <= n; ++j) {
      vec3f xj;
      for (int i = 1; i <= 3; ++i) xj(i) = sv::xyz_site(i, j, s);
      const vec3f y = apply(g, xj);
      int jp = 0;
      vec3f a;
      ret_per(s, y, jp, a);
      sv::perm_atom(g, j) = jp;
      for (int i = 1; i <= 3; ++i) sv::ret_vec(i, g, j) = a(i);
      // The phase is kept as a fraction of 2 pi, as in the phases of the representations.
      const float phi = sv::kvec(1) * a(1) + sv::kvec(2) * a(2) + sv::kvec(3) * a(3);
      sv::phase_ret(g, j) = phi;
      // Only an atom that comes back to its own place, up to a lattice translation, lies on the
      // diagonal of the permutation matrix. It adds exp(-2 pi i k.a): with k = (1/2,0,0) and a =
      // (1,0,0) the phase is 0.5 and the atom adds -1.
      if (jp == j) {
        sv::chi_perm_re(g) += static_cast<float>(std::cos(-two_pi * phi));
        sv::chi_perm_im(g) += static_cast<float>(std::sin(-two_pi * phi));
      }
    }
    // The character of the product of the two representations is the product of their characters.
    // That of the vector part is real, so it simply scales both parts.
    const float tr = sv::chi_vec(g) * sv::chi_perm_re(g), ti = sv::chi_vec(g) * sv::chi_perm_im(g);
    ff::write_unit(lun_mdx, "(a,a10,a,a30,a,a30)",
                   {" ", ff::out_item::text(kp::name_gk(g), 10), ": ", ff::out_item::text(sv::op_xyz(g), 30), " : ",
                    ff::out_item::text(kov, 30)});
    // Four atoms to a line, with a last shorter group: 6 atoms give 1 + 1 = 2 groups, atoms 1 to 4
    // and 5 to 6.
    const int ngroups = n / 4 + (n % 4 ? 1 : 0);
    for (int grp = 0; grp < ngroups; ++grp) {
      const int j1 = grp * 4 + 1, j2 = std::min(n, j1 + 3);
      std::string l1 = grp == 0 ? "       Atoms:" : std::string(11, ' '), l2 = "       Phase:", l3 = "      Vector:";
      if (grp > 0) l2 = std::string(13, ' '), l3 = std::string(13, ' ');
      for (int j = j1; j <= j2; ++j) {
        // The first number ends in column 24 in both cases, as 13 + 11 or 11 + 13 characters.
        // After it each atom takes 16 columns in all three lines, so a change of one width has to
        // be made in the others.
        l1 += ff::write(j == j1 ? (grp == 0 ? "(i11)" : "(i13)") : "(i16)", {sv::perm_atom(g, j)});
        l2 += ff::write("(f13.4,3x)", {sv::phase_ret(g, j)});
        l3 += ff::write("(4x,3f4.1)", {sv::ret_vec(1, g, j), sv::ret_vec(2, g, j), sv::ret_vec(3, g, j)});
      }
      un::write_record(lun_mdx, l1);
      un::write_record(lun_mdx, l2);
      un::write_record(lun_mdx, l3);
    }
    un::write_record(lun_mdx, "      Vector Representation: " + crystlib::pad(vtext, 19));
    ff::write_unit(lun_mdx, "(5x,5(a,f6.3))",
                   {" Ch(V): ", sv::chi_vec(g), " Chr(P): ", sv::chi_perm_re(g), " Chi(P): ", sv::chi_perm_im(g),
                    " Chr(T): ", tr, " Chi(T): ", ti});
    un::write_record(lun_mdx, dash);
  }
}

namespace {

// " -> GAMMA: " with the decomposition text in lines of 70 characters.
void write_decomposition(const std::string& prefix, const crystlib::fvec<int, sv::Max_Irreps>& mult) {
  std::string buf;
  for (int nu = 1; nu <= kp::nirreps_gk; ++nu) buf += ff::write("(a,i2,a,i2,a)", {"+", mult(nu), " Irep_k(", nu, ")"});
  const int l = crystlib::len_trim(buf);
  const int m = l / 70 + 1;
  un::write_record(lun_mdx, "");
  if (m == 1) {
    un::write_record(lun_mdx, prefix + crystlib::rtrim(buf));
  } else {
    // The text is filled to whole lines so that each substr starts inside it. A term has 14
    // characters, so 7 representations give 98, filled to 140: five terms on the first line and
    // two on the second. The indent of 11 is the length of the prefix.
    buf.resize(static_cast<std::size_t>(70 * m), ' ');
    un::write_record(lun_mdx, prefix + buf.substr(0, 70));
    for (int q = 1; q < m; ++q) un::write_record(lun_mdx, std::string(11, ' ') + buf.substr(static_cast<std::size_t>(70 * q), 70));
  }
  un::write_record(lun_mdx, "  " + std::string(80, '-'));
}

// re and im are functions of the operator number, so the same layout serves GAMMA and each
// representation. The heads have 7 characters, like the blanks under them, and both formats take 9
// columns per operator, which keeps the values under their titles.
void character_rows(const std::string& head, auto re, auto im) {
  const int n = kp::nops_gk;
  const int groups = n / 8 + (n % 8 ? 1 : 0);
  for (int q = 0; q < groups; ++q) {
    const int g1 = q * 8 + 1, g2 = std::min(n, g1 + 7);
    std::string a = head, b(7, ' ');
    for (int g = g1; g <= g2; ++g) {
      a += ff::write("(a,i2,a)", {"    G(", g, ")"});
      b += ff::write("(1x,2f4.1)", {re(g), im(g)});
    }
    un::write_record(lun_mdx, a);
    un::write_record(lun_mdx, b);
  }
  un::write_record(lun_mdx, " ");
}

}  // namespace

void decomp() {
  // Counts how often each representation is contained in GAMMA and in the permutation part: the
  // sum over the group of conj(chi_nu) times the character, divided by the order. For two
  // operators with chi_nu = 1, -1, permutation characters 2, 0 and vector characters 3, 1 the
  // results are 6/2 = 3 and 2/2 = 1.
  const int n = kp::nops_gk;
  for (int nu = 1; nu <= kp::nirreps_gk; ++nu) {
    double nre = 0, nim = 0, pre = 0, pim = 0;
    for (int g = 1; g <= n; ++g) {
      const double a = sv::chi_irrep_re(nu, g), b = sv::chi_irrep_im(nu, g), p = sv::chi_perm_re(g), q = sv::chi_perm_im(g),
                   v = sv::chi_vec(g);
      // (a - ib)(p + iq) = (ap + bq) + i(aq - bp). The vector character v is real and multiplies
      // both parts.
      nre += (a * p + b * q) * v;
      nim += (a * q - b * p) * v;
      pre += a * p + b * q;
      pim += a * q - b * p;
    }
    const float fre = static_cast<float>(nre / n), fim = static_cast<float>(nim / n), gre = static_cast<float>(pre / n),
                gim = static_cast<float>(pim / n);
    // A multiplicity must be a whole number with no imaginary part. Departures are only reported
    // on the screen: the run goes on with the rounded values.
    if (!mg::zbelongn(fre)) un::write_record(lun_screen, ff::write("(a,f8.5)", {" => Warning! Non-integer N_nu! ->", fre}));
    if (std::fabs(fim) > 0.0002f) un::write_record(lun_screen, ff::write("(a,f8.5)", {" => Warning! Imaginary N_nu! ->", fim}));
    if (!mg::zbelongn(gre))
      un::write_record(lun_screen, ff::write("(a,f8.5)", {" => Warning! Non-integer N_nu(Perm)! ->", gre}));
    if (std::fabs(gim) > 0.0002f)
      un::write_record(lun_screen, ff::write("(a,f8.5)", {" => Warning! Imaginary N_nu(Perm)! ->", gim}));
    sv::mult_gamma(nu) = crystlib::nint(fre);
    sv::mult_perm(nu) = crystlib::nint(gre);
  }
  un::write_record(lun_mdx, "");
  un::write_record(lun_mdx, " => Decomposition of the Magnetic/Mechanic representation:");
  un::write_record(lun_mdx, "");
  un::write_record(lun_mdx, " -> Characters of GAMMA and IRreps:");
  un::write_record(lun_mdx, "");
  character_rows("  GAMMA", [](int g) { return sv::chi_vec(g) * sv::chi_perm_re(g); },
                 [](int g) { return sv::chi_vec(g) * sv::chi_perm_im(g); });
  for (int nu = 1; nu <= kp::nirreps_gk; ++nu)
    character_rows(ff::write("(a,i2,a)", {"Ire(", nu, ")"}), [nu](int g) { return sv::chi_irrep_re(nu, g); },
                   [nu](int g) { return sv::chi_irrep_im(nu, g); });
  write_decomposition(" -> GAMMA: ", sv::mult_gamma);
  un::write_record(lun_mdx, "");
  un::write_record(lun_mdx, " => Decomposition of the Permutational Representation:");
  write_decomposition(" -> PermP: ", sv::mult_perm);
}

// ---------------------------------------------------------------- listing of the representations

namespace {

// Two parallel lists: sym[k] is the name of the phase p[k], a fraction of 2 pi. They grow together
// in register_phase, in the order in which the phases are first met.
struct phase_symbols {
  std::vector<float> p;
  std::vector<std::string> sym;
};

void register_phase(phase_symbols& ps, float phase) {
  // Phases within 0.001 of one already listed share its symbol, so registering the same phase
  // again has no effect.
  for (float q : ps.p)
    if (std::fabs(phase - q) <= 0.001f) return;
  if (ps.p.size() >= 50) throw crystlib::program_stop(" => More than 50 distinct phases in the representations: limit of the phase list");
  static constexpr const char* letters = "abcdefghkmnopqrstuvw";
  // The letter goes with the place in the list, not with the number of letters used: a phase named
  // i or by a minus sign still uses up its letter. The letter i is missing from the row because it
  // stands for the phase 0.25.
  const std::size_t n = ps.p.size() + 1;
  std::string sym = n <= 20 ? std::string(" ") + letters[n - 1] : "";
  if (std::fabs(phase - 0.25f) < 0.001f) sym = " i";
  if (std::fabs(phase - 0.75f) < 0.001f) sym = "-i";
  for (std::size_t k = 0; k + 1 < n; ++k) {
    // Half a turn changes the sign, exp(2 pi i (p + 1/2)) = -exp(2 pi i p), so such a phase takes
    // the name of its partner with the sign reversed: if 0.125 is " a", then 0.625 is "-a". The
    // size test leaves out partners named by a number, which have no sign place.
    if (std::fabs(std::fabs(phase - ps.p[k]) - 0.5f) <= 0.001f && ps.sym[k].size() == 2) {
      sym = ps.sym[k][0] != '-' ? std::string("-") + ps.sym[k][1] : std::string(" ") + ps.sym[k][1];
      break;
    }
  }
  // Phases beyond the twenty letters are named by their value.
  if (sym.empty()) sym = crystlib::trim(ff::write("(f6.4)", {phase}));
  ps.p.push_back(phase);
  ps.sym.push_back(sym);
}

std::string symbol_of(const phase_symbols& ps, float phase) {
  // The tolerance is the one of register_phase, so a registered phase is found again under the
  // symbol it was given or shares.
  for (std::size_t k = 0; k < ps.p.size(); ++k)
    if (std::fabs(phase - ps.p[k]) <= 0.001f) return ps.sym[k];
  return "?";
}

// Writes one matrix element in the shortest of four forms: real, whole real part with i, pure
// imaginary, or two decimals as in "0.5000+0.8660i". A negative imaginary part brings its own
// sign, so only a positive one needs the plus.
std::string cell_text(float re, float im) {
  const bool imneg = mg::negligibler(im), reneg = mg::negligibler(re), reint = mg::zbelongn(re);
  std::string t;
  auto imag_part = [&]() {
    const int n = crystlib::nint(im);
    if (n == 1) return std::string(" i");
    if (n == -1) return std::string("-i");
    return ff::write("(i4)", {n}) + "i";
  };
  if (imneg) {
    t = reint ? "    " + ff::write("(i4)", {crystlib::nint(re)}) : ff::write("(f8.4)", {re});
  } else if (reint && !reneg) {
    t = crystlib::trim(ff::write("(i4)", {crystlib::nint(re)})) + (im > 0 ? "+" : "");
    t += imag_part();
  } else if (reneg) {
    t = imag_part();
  } else {
    t = crystlib::trim(ff::write("(f8.4)", {re})) + (im > 0 ? "+" : " ");
    t += crystlib::trim(ff::write("(f8.4)", {im})) + "i";
  }
  t = su::pack_string(t);
  // A blank takes the place of the minus sign, so that positive and negative elements line up.
  if (re >= 0.0f || (reneg && im >= 0.0f)) t = " " + t;
  return t;
}

}  // namespace

void write_ireps() {
  // More than a listing: it reduces the translations in kp::tra_gk and corrects the phases in
  // kp::irrep_phase in place, and it fills op_xyz, phase_corr, det_op and the characters for the
  // site calculations. It therefore belongs right after karep, with sv::kvec already set.
  const int ng = kp::nops_gk;
  const int lun = lun_mdx;
  un::write_record(lun, "");
  un::write_record(lun, " ---------------------------------------------------------- ");
  ff::write_unit(lun, "(a,i3)", {" => Number of elements of G_k: ", ng});
  ff::write_unit(lun, "(a,i3)", {" => Number of irreducible representations of G_k: ", kp::nirreps_gk});
  std::string dims = " => Dimensions: ";
  for (int nu = 1; nu <= kp::nirreps_gk; ++nu) dims += ff::write("(i2)", {kp::irrep_dim(nu)});
  un::write_record(lun, dims);
  un::write_record(lun, "");
  un::write_record(lun, " => Symmetry elements of G_k and ireps:");
  un::write_record(lun, "    Symmetry elements reduced to the standard form (positive translations < 1) ");
  un::write_record(lun, "    The matrices of IRreps have been multiplied by the appropriate phase factor");
  un::write_record(lun, "");
  phase_symbols ps;
  std::vector<std::string> seitz(static_cast<std::size_t>(ng + 1)), element(static_cast<std::size_t>(ng + 1));
  // A setting shared by the symmetry module. It comes before the symbols are made, as those calls
  // are not told the lattice type.
  cs::Hexa = kp::SpG.Hexa;
  for (int g = 1; g <= ng; ++g) {
    vec3f t{};
    for (int c = 1; c <= 3; ++c) {
      // v is a reference, so the translation of the operator itself is changed. t counts the
      // steps: -1/2 becomes 1/2 with t = 1.
      float& v = kp::tra_gk(g)(c);
      while (v < 0.0f) {
        v += 1.0f;
        t(c) += 1.0f;
      }
      while (v >= 1.0f) {
        v -= 1.0f;
        t(c) -= 1.0f;
      }
    }
    // Shifting an operator by a lattice translation t multiplies its matrices by a phase k.t. With
    // k = (1/2,0,0) and t = (1,0,0) it is 0.5, a change of sign.
    sv::phase_corr(g) = sv::kvec(1) * t(1) + sv::kvec(2) * t(2) + sv::kvec(3) * t(3);
    sv::op_xyz(g) = crystlib::cut(triplet(kp::rot_gk(g), kp::tra_gk(g)), 30);
    std::string kov;
    cs::get_symkov(kp::rot_gk(g), kov);
    seitz_symb(sv::op_xyz(g), seitz[static_cast<std::size_t>(g)], kov, &element[static_cast<std::size_t>(g)]);
    ff::write_unit(lun, "(a,a10,a,a25,a,a30,a,a)",
                   {" -> ", ff::out_item::text(kp::name_gk(g), 10), ":  ", ff::out_item::text(sv::op_xyz(g), 25), ": ",
                    ff::out_item::text(kov, 30), "  Int. symbol: ", element[static_cast<std::size_t>(g)]});
    ff::write_unit(lun, "(a,f8.4)", {"    Phase factor for correcting input data:", sv::phase_corr(g)});
    for (int nu = 1; nu <= kp::nirreps_gk; ++nu) {
      const int d = kp::irrep_dim(nu);
      ff::write_unit(lun, "(a,i2,a)", {"    Matrix of IRrep(", nu, "):"});
      for (int i = 1; i <= d; ++i) {
        std::string row(20, ' ');
        for (int j = 1; j <= d; ++j) {
          // fmod keeps the sign of its argument, so 10 is added to make the sum positive: 0.25 -
          // 0.5 + 10 = 9.75 gives 0.75. This holds as long as the sum before it is above -10.
          const float ph = std::fmod(kp::irrep_phase(i, j, nu, g) + sv::phase_corr(g) + 10.0f, 1.0f);
          // Stored back, because the symbolic table and the characters below are computed from the
          // corrected phase.
          kp::irrep_phase(i, j, nu, g) = ph;
          const float m = kp::irrep_mod(i, j, nu, g);
          const float re = m * static_cast<float>(std::cos(two_pi * ph)), im = m * static_cast<float>(std::sin(two_pi * ph));
          // Only elements with an imaginary part need a symbol. Real ones, and those of modulus
          // zero, are printed as numbers.
          if (std::fabs(im) > 0.001f) register_phase(ps, ph);
          row += " " + crystlib::rtrim(cell_text(re, im)) + " ";
        }
        un::write_record(lun, row);
      }
    }
  }
  // Symbolic table.
  un::write_record(lun, "");
  un::write_record(lun, "");
  const std::string bar = "    =============================================================================";
  un::write_record(lun, bar);
  un::write_record(lun, "    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)");
  un::write_record(lun, "    Numeric values of symbols a,b,c,d, ... are given at the end of the table     ");
  un::write_record(lun, bar);
  un::write_record(lun, "   ");
  un::write_record(lun, "   In this section the translations associated to Seitz symbols are simplified as");
  un::write_record(lun, "      1/2  1/3  2/3  1/4  3/4  1/6  5/6  1/8  3/8  5/8  7/8  ");
  un::write_record(lun, "        p    q    r    s    t    u    v    w    x    y    z  ");
  un::write_record(lun, "   ");
  un::write_record(lun, "    The rotational part of Seitz symbols contains information about the orientation as ");
  un::write_record(lun, "   defined in Kovalev. The international symbols may be truncated (for format reasons) in");
  un::write_record(lun, "   the table below. The complete international symbols can be found in the previous list.");
  std::string dashes;
  for (int g = 0; g <= ng; ++g) dashes += "--------------";
  un::write_record(lun, dashes);
  un::write_record(lun, "  Ireps               Symmetry operators ->");
  std::string h1 = "    v     ", h2 = "    v     ", h3 = "    v     ";
  for (int g = 1; g <= ng; ++g) {
    h1 += crystlib::pad(element[static_cast<std::size_t>(g)], 14);
    h2 += crystlib::pad(seitz[static_cast<std::size_t>(g)], 14);
    h3 += ff::write("(a,i2,a)", {"   Symm(", g, ")   "});
  }
  un::write_record(lun, h1);
  un::write_record(lun, h2);
  un::write_record(lun, h3);
  un::write_record(lun, dashes);
  for (int nu = 1; nu <= kp::nirreps_gk; ++nu) {
    const int d = kp::irrep_dim(nu);
    // W is the width of one element and w that of the text within it. For dimensions 1, 2, 3, 4
    // and 6 the product d W is 12, which with the two blanks after each operator fills the 14
    // columns of the headings: d = 2 gives W = 6 and w = 3.
    const int W = 11 / d + 1, w = (11 / d) / 2 + 1;
    un::write_record(lun, "");
    un::write_record(lun, "");
    for (int i = 1; i <= d; ++i) {
      std::string buf;
      for (int g = 1; g <= ng; ++g) {
        for (int j = 1; j <= d; ++j) {
          const float m = kp::irrep_mod(i, j, nu, g), ph = kp::irrep_phase(i, j, nu, g);
          const float re = m * static_cast<float>(std::cos(two_pi * ph)), im = m * static_cast<float>(std::sin(two_pi * ph));
          std::string f;
          // The same test on the imaginary part decided above which phases were registered by
          // size, so real elements are sorted out first, as whole numbers or decimals, before a
          // symbol is looked up.
          if (mg::negligibler(im) && mg::zbelongn(re)) {
            f = ff::write("(i" + std::to_string(w) + ")", {crystlib::nint(re)});
          } else if (mg::negligibler(im)) {
            f = ff::write("(f6.3)", {re});
          } else {
            const std::string s = symbol_of(ps, ph);
            if (mg::zbelongn(m)) f = w == 1 ? s.substr(0, 1) : crystlib::adjustr(crystlib::pad(s, static_cast<std::size_t>(w)));
            else f = ff::write("(f4.1)", {m}) + ":" + s;
          }
          // A text longer than its field takes the room it needs.
          buf += crystlib::adjustr(crystlib::pad(f, std::max<std::size_t>(static_cast<std::size_t>(W), f.size())));
        }
        buf += "  ";
      }
      // The head of the first row has 11 characters, the indent of the rows after it.
      if (i == 1) un::write_record(lun, ff::write("(a,i2,a)", {" IRrep(", nu, "):"}) + crystlib::rtrim(buf));
      else un::write_record(lun, std::string(11, ' ') + crystlib::rtrim(buf));
    }
  }
  // Constants.
  un::write_record(lun, " ");
  un::write_record(lun, " ");
  un::write_record(lun, " --------------------------------------------------------------");
  un::write_record(lun, " List of constants and phase factors defined in the above table");
  un::write_record(lun, " --------------------------------------------------------------");
  un::write_record(lun, " ");
  ff::write_unit(lun, "(a,f8.5,a,f8.5,a,f8.5,a)",
                 {" The propagation vector is k=(", sv::kvec(1), ",", sv::kvec(2), ",", sv::kvec(3), ")"});
  static constexpr float fr[11] = {0.5f, 1.f / 3, 2.f / 3, 0.25f, 0.75f, 1.f / 6, 5.f / 6, 0.125f, 0.375f, 0.625f, 0.875f};
  static constexpr const char* frt[11] = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6", "1/8", "3/8", "5/8", "7/8"};
  static constexpr const char* kn[3] = {"kx", "ky", "kz"};
  auto fraction = [](float v) {
    std::string e;
    su::get_fraction_2dig(v, e);
    e = crystlib::trim(e);
    return e == "***/**" ? std::string() : e;
  };
  for (std::size_t n = 0; n < ps.p.size(); ++n) {
    const float p = ps.p[n];
    // Three attempts, the simplest first: the phase as a fraction, as a fraction of one component
    // of k, and as such a term plus a constant. A ratio p/kx = 1/2 is written 1/2.kx, and (p -
    // 1/2)/kx = 1/2 is written 1/2.kx+1/2. The loops end at the first success.
    std::string e = fraction(p);
    for (int c = 1; c <= 3 && e.empty(); ++c)
      if (std::fabs(sv::kvec(c)) > 0.001f) {
        const std::string f = fraction(p / sv::kvec(c));
        if (!f.empty()) e = f + "." + kn[c - 1];
      }
    for (int c = 1; c <= 3 && e.empty(); ++c)
      if (std::fabs(sv::kvec(c)) > 0.001f)
        for (int q = 0; q < 11 && e.empty(); ++q) {
          const std::string f = fraction((p - fr[q]) / sv::kvec(c));
          if (!f.empty()) e = f + "." + kn[c - 1] + "+" + frt[q];
        }
    std::string line = ff::write("(a,a,a,f8.5,a,f8.5,a,f8.5)",
                                 {"  Phase factor: ", ps.sym[n], " = exp{2.pi.i.", p, "} = (", std::cos(two_pi * p), ",",
                                  std::sin(two_pi * p)});
    if (e.empty()) {
      line += ")  ";
    } else {
      if (e[0] == '+') e[0] = ' ';
      line += ")     Exponent(fraction 2pi) = " + crystlib::trim(e);
    }
    un::write_record(lun, line);
  }
  // The determinants of the rotations, 1 or -1, kept for trans, which needs them for axial
  // vectors.
  for (int g = 1; g <= ng; ++g) sv::det_op(g) = crystlib::math_3d::determ_a_i(kp::rot_gk(g));
  for (int g = 1; g <= ng; ++g)
    for (int nu = 1; nu <= kp::nirreps_gk; ++nu) {
      double re = 0, im = 0;
      // The character is the trace, so only diagonal elements are summed, in double precision and
      // with the corrected phases. decomp relies on these values for every site.
      for (int i = 1; i <= kp::irrep_dim(nu); ++i) {
        re += kp::irrep_mod(i, i, nu, g) * std::cos(two_pi * kp::irrep_phase(i, i, nu, g));
        im += kp::irrep_mod(i, i, nu, g) * std::sin(two_pi * kp::irrep_phase(i, i, nu, g));
      }
      sv::chi_irrep_re(nu, g) = static_cast<float>(re);
      sv::chi_irrep_im(nu, g) = static_cast<float>(im);
    }
}

}  // namespace modarix::mod_modarix
