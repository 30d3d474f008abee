// Symmetry information of a phase in the first listing and the symmetry file:
// the space group or the operators read from the control file, with their
// element symbols, rotation parts and translations, and the magnetic and
// displacement matrices or basis vectors of magnetic phases.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace sy = crystlib::crystallographic_symmetry;
using detail::put;

namespace {

// Rotation of element index it: cubic 1..48 (25..48 with the inversion),
// hexagonal 1..24 (13..24 with the inversion).
crystlib::mat3i element_rotation(int it, bool hexa) {
  crystlib::mat3i r{};
  if (it < 1 || it > (hexa ? 24 : 48)) return r;
  int m = 0, sign = 1;
  if (hexa) {
    m = it <= 12 ? 24 + it : 24 + it - 12;
    sign = it <= 12 ? 1 : -1;
  } else {
    m = it <= 24 ? it : it - 24;
    sign = it <= 24 ? 1 : -1;
  }
  if (m < 1 || m > 36) return r;
  r = sy::Ref_Rotations(m);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) *= sign;
  return r;
}

// Two-character term of one coordinate: "  ", " x", "-x", or with a
// preceding term "+y".
std::string term(int c, char v, bool after) {
  if (c == 0) return "  ";
  if (c < 0) return std::string("-") + v;
  return std::string(after ? "+" : " ") + v;
}

}  // namespace

// Rotation part of an element in the listing's notation: "( x, y, z)" for the
// cubic family (10 characters), "( x  ,   y, z)" for the hexagonal one (14).
std::string rotation_part_text(int it, bool hexa) {
  if (it < 1 || it > (hexa ? 24 : 48)) return std::string();
  const crystlib::mat3i r = element_rotation(it, hexa);
  const char v[3] = {'x', 'y', 'z'};
  std::string s = "(";
  for (int i = 1; i <= 3; ++i) {
    if (hexa && i < 3) {
      const std::string a = term(r(i, 1), 'x', false);
      s += a + term(r(i, 2), 'y', a != "  ");
    } else {
      int j = 1;
      while (j <= 3 && r(i, j) == 0) ++j;
      s += j <= 3 ? term(r(i, j), v[j - 1], false) : "  ";
    }
    s += i < 3 ? "," : ")";
  }
  return s;
}

std::string operator_row(int k, int it, std::string_view symb, std::string_view rot, const float (&t)[3]) {
  // The numbers go through a record compiled once, with blank columns where
  // the two texts go; the texts are then laid into them as A14 would.
  thread_local const ff::plain_record row("(i4,': (',i2,') ',14x,' --> ',14x,' + {',3f8.4,'}')");
  constexpr std::size_t symb_at = 11, rot_at = 30, width = 14;
  std::string rec;
  const int ints[2] = {k, it};
  row.form(rec, ints, t);
  const std::string_view s = symb.substr(0, std::min(symb.size(), width));
  rec.replace(symb_at, s.size(), s);
  const std::string_view r = rot.substr(0, std::min(rot.size(), width));
  rec.replace(rot_at + width - r.size(), r.size(), r);
  return rec;
}

void write_symm_info(int ph, int lun) {
  const int a = std::abs(JBT(ph));
  const bool magnetic = a == 1 || a == 5 || a == 10 || a == 15;
  const bool basis = magnetic && ISYM(ph) == -2;
  // The basis-function sets of the phase follow those of the earlier
  // phases given by basis functions; a negative count has imaginary parts.
  const bool imag = basis && NMAGR(ph) < 0;
  const int nsets = basis ? std::min(std::abs(NMAGR(ph)), NIREPS) : 0;
  int set0 = 0;
  for (int q = 1; q < ph; ++q)
    if (ISYM(q) == -2) set0 += std::abs(NMAGR(q));
  bool hexa = false;
  const int nsym = MLTG(ph);
  if (ISYM(ph) == 0) {
    const sy::group_symmetry_type& g = Spgr(ph);
    NUMSPG(ph) = sy::get_laue_num(g.Laue);
    ICET(ph) = g.Centred;
    put(lun, "(/,a,a)", {" => Symmetry information on space group: ", ff::out_item::text(SYMB(ph), 20)});
    if (g.NumSpg == 0 && g.Multip == 0) {
      std::string t = " Space Group Symbol " + crystlib::rtrim(SYMB(ph)).substr(0, 60) +
                      " is illegal: reflections cannot be generated!";
      tessival_inout::stop_cond(t.substr(0, 80), 1);
    }
    sy::latsym(SYMB(ph));
    put(lun, "(a,i4)", {" -> The multiplicity of the general position is:", g.Multip});
    put(lun, "(a,a)", {" -> The space group is ", ff::out_item::text(g.Centre, 25)});
    const int il = sy::Inlat >= 1 && sy::Inlat <= 8 ? sy::Inlat : 1;
    put(lun, "(a,a51)", {" -> Lattice type", detail::padded(std::string(sy::Bravais_Texts[il - 1]), 51)});
    put(lun, "(a,/)", {" -> Reduced set of symmetry operators:"});
    put(lun, "(a,a)", {"  No.  IT   Symmetry symbol    Rotation part", "     Associated Translation"});
    hexa = g.Hexa;
  } else {
    put(lun, "(/,a,/)", {" => Symmetry operators read from file"});
    put(lun, "(a,i3,a,i3,/)", {"  => NUMSPG:", NUMSPG(ph), " NMAGR:", NMAGR(ph)});
    const std::string cen = ICET(ph) == 1 ? " non-centrosymmetric " : " centrosymmetric ";
    put(lun, "(a,i4)", {" -> The multiplicity of the general position is:", nsym});
    put(lun, "(a,a20)", {" -> The structure is treated as", detail::padded(cen, 25)});
    put(lun, "(/,a,a)", {"  No.  IT   Symmetry symbol    Rotation part", "     Associated Translation"});
    hexa = NUMSPG(ph) > 5 && NUMSPG(ph) <= 12;
  }
  sy::Hexa = hexa;
  // The reduced set of the phase: its operator codes and translations.
  const int nops = std::min(nsym, N_EQ);
  for (int k = 1; k <= nops; ++k) {
    const int c = IVEC(ph, k);
    const float t[3] = {TR(ph, k, 1), TR(ph, k, 2), TR(ph, k, 3)};
    int it = 0;
    std::string symb, rot;
    if (hexa) {
      it = std::abs(c) - 24 + (c < 0 ? 12 : 0);
      if (it >= 1 && it <= 24) symb = std::string(sy::Elem_Labels_Hex(it));
    } else {
      it = std::abs(c) + (c < 0 ? 24 : 0);
      if (it >= 1 && it <= 48) symb = std::string(sy::Elem_Labels_Cub(it));
    }
    if (!symb.empty()) rot = rotation_part_text(it, hexa);
    crystlib::units::write_record(lun, operator_row(k, it, symb, rot, t));
    if (basis && k <= N_EQ) {
      for (int j = set0 + 1; j <= std::min(set0 + nsets, NIREPS); ++j) {
        for (int part = 0; part < (imag ? 2 : 1); ++part) {
          std::vector<ff::out_item> items{ff::out_item(part == 0 ? "  Basis Vectors (Real) : " : "  Basis Vectors (Imag) : ")};
          std::vector<float> keep;
          for (int b = 1; b <= std::min(N_BAS(ph), NBASIS); ++b) {
            const rarray<4>& v = part == 0 ? BASR : BASI;
            items.emplace_back("(");
            items.emplace_back(v(1, b, j, k));
            items.emplace_back(v(2, b, j, k));
            items.emplace_back(v(3, b, j, k));
            items.emplace_back(") ");
          }
          ff::write_unit(lun, "(1x,a,6(a,3f8.4,a),/,26x,6(a,3f8.4,a))", items);
        }
      }
    }
    const char* mfmt = hexa ? "(4x,a,i2,a,a19,a,f12.4)" : "(4x,a,i2,a,a13,a,f12.4)";
    // The text of a matrix code: cubic entries for the codes 1..24, hexagonal
    // ones for 25..36, whichever family the operators belong to, so that a
    // hexagonal rotation in a cubic-family phase still shows its own action.
    auto matrix_text = [&](int m, char letter) {
      const int e = sy::mag_rot_entry(m);
      std::string t = e >= 1 && e <= 72 ? std::string(sy::Mag_Rot_Texts(e)) : std::string();
      if (letter == 'D')
        for (char& ch : t)
          if (ch == 'M') ch = 'D';
      return t;
    };
    if (a == 15 && !basis && NDEPR(ph) > 0 && k <= N_EQ)
      for (int j = 1; j <= std::min(NDEPR(ph), NMAGM); ++j)
        put(lun, mfmt, {"  (", j, "): ", matrix_text(DVEC(ph, j, k), 'D'), " DPhas: ", PDEP(ph, j, k)});
    if (magnetic && !basis && NMAGR(ph) > 0 && k <= N_EQ)
      for (int j = 1; j <= std::min(NMAGR(ph), NMAGM); ++j)
        put(lun, mfmt, {"  (", j, "): ", matrix_text(MVEC(ph, j, k), 'M'), " MPhas: ", PMAG(ph, j, k)});
  }
  if (basis) {
    put(lun, "(/,a)", {" => Real(0)-Imaginary(1) indicators of basis functions coefficients"});
    std::vector<ff::out_item> items;
    for (int i = 1; i <= std::min(N_BAS(ph), NBASIS); ++i) {
      items.emplace_back("  C");
      items.emplace_back(i);
      items.emplace_back(":");
      items.emplace_back(ICOMPL(i, ph));
      items.emplace_back(hexa ? "  " : ",");
    }
    ff::write_unit(lun, "(4x,9(a,i1,a,i1,a))", items);
  }
  if (magnetic) {
    const int ind = INV_TEMP(ph, std::min(nops, N_EQ) + 1);
    if (ind == -1) put(lun, "(/,a,/)", {" => The magnetic structure is non-centrosymmetric"});
    else if (ind == 1) put(lun, "(/,a,/)", {" => The magnetic structure is centrosymmetric"});
  }
}

}  // namespace engine::write_out_mod
