// The configurations files of a global search: one file per kept
// configuration (code + ".so1" the best, up to ".so9"), each holding every
// phase's block in control-file syntax with the atoms of that configuration,
// so that a block can be pasted into a control file. The files are written
// whole through a temporary; the model is not changed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fxtal.h"
#include "engine/fxtal_search.h"
#include "engine/zv_pcr.h"

namespace engine::integrated_mod {

namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
namespace un = crystlib::units;

// The name depends on FILENAM and s alone, so write_configs gets the same name for the writing and
// for the error message. For s = 1 it ends in ".so1".
std::string configs_file_name(int s) {
  // Whole: a name cut short would be another file.
  return crystlib::rtrim(io::FILENAM) + ".so" + std::to_string(s);
}

namespace {

// Codeword of an atom slot: sign(multiplier) (10 code + |multiplier|).
float codeword(int a, int k) {
  // The sign of the multiplier becomes the sign of the whole word: LP 12 with A 0.5 gives 120.5,
  // and with A -0.5 gives -120.5. A slot with LP 0 and A 0 gives 0.
  const float f = tp::A(a, k);
  const float w = 10.0f * static_cast<float>(tp::LP(a, k)) + std::fabs(f);
  return f < 0.0f ? -w : w;
}

// The phase's atom slots with row s of its table put in: the leading slot of
// a kept parameter takes the kept value, the others follow by their
// multipliers. Without a row the model's values stand.
std::vector<float> atoms_of_row(int ipat, int p, int off, int nat, int s) {
  // A copy of the slots, NAT_P values per atom, atom after atom and counted from zero. The kept
  // values go into this copy and XL stays as it is.
  std::vector<float> x(static_cast<size_t>(nat) * tp::NAT_P);
  for (int j = 1; j <= nat; ++j)
    for (int k = 1; k <= tp::NAT_P; ++k) x[size_t(j - 1) * tp::NAT_P + size_t(k - 1)] = tp::XL(off + j, k);
  // The conditional mixes an element with a temporary, so t is a copy of the phase's table whose
  // life is extended to the end of the function. The reference row below points into it.
  const auto& t = static_cast<size_t>(p) < best_tables.size() ? best_tables[size_t(p)] : std::vector<solution_row>{};
  // Rows are counted from 1. A phase with fewer rows than s has no such configuration and leaves
  // here with the model's values.
  if (s > static_cast<int>(t.size())) return x;
  const solution_row& row = t[size_t(s - 1)];
  // One entry per parameter of the row: how far the kept value lies from the model's value. It
  // stays zero until the leading slot of that parameter has been visited.
  std::vector<float> shift(row.value.size(), 0.0f);
  walk_slots(
      ipat, p, off, nat, true,
      [&](float&, int n, float mult, bool leading, int id) {
        // The slot passed by reference is ignored and the id is decoded instead, as 65 times the
        // atom number plus the parameter number. With off 10, id 847 is atom 13, parameter 2, so
        // the third atom of x. The parameter number must stay within 1 to 64 for this to hold.
        float& y = x[size_t(id / 65 - off - 1) * tp::NAT_P + size_t(id % 65 - 1)];
        // A parameter that the row does not carry leaves its slots at the model's values.
        if (!row.carried[size_t(n)]) return;
        // The leading slot must come before its followers, because it sets the shift they use. A
        // model value 0.25 with kept value 0.30 gives a shift of 0.05; a follower at 0.75 with
        // multiplier -1 then becomes 0.70.
        if (leading) {
          shift[size_t(n)] = row.value[size_t(n)] - y;
          y = row.value[size_t(n)];
        } else {
          y += mult * shift[size_t(n)];
        }
      },
      true);
  return x;
}

// Collects records in a vector owned by the caller, which must outlive the writer. Nothing reaches
// the disk here: write_configs hands the finished vector over in one piece.
struct block_writer {
  std::vector<std::string>& out;
  void line(const std::string& fmt, ff::out_list items) {
    ff::append_records(out, fmt, items);
  }
  // The overload for rows put together at run time. One call can append several records, since a
  // slash in the format or a list longer than the format starts a new one.
  void line(const std::string& fmt, const std::vector<ff::out_item>& items) {
    ff::append_records(out, fmt, std::span<const ff::out_item>(items));
  }
  void text(const std::string& t) { out.push_back(t); }
};

// Writes what has to follow the space group symbol. ISYM 0 needs nothing but the time reversal
// signs of a magnetic group with |Jbt| 10, a negative ISYM repeats the stored text lines, and a
// positive one lists the operators as matrices.
void symmetry_part(block_writer& w, int p) {
  const int jbt = std::abs(tp::JBT(p));
  if (tp::ISYM(p) == 0) {
    if (jbt == 10 && tp::MAG_GRP(p) == 1) {
      w.text("! Time Reversal Operations on Crystal Space Group");
      // One sign per operator, and one more when ICET is not 1: MLTG 4 with ICET 2 gives five. The
      // format holds 24 to a record and starts again for the rest.
      const int n = std::max(0, tp::MLTG(p) + (tp::ICET(p) != 1 ? 1 : 0));
      std::vector<ff::out_item> v;
      for (int j = 1; j <= n; ++j) v.emplace_back(tp::INV_TEMP(p, j));
      w.line("(24i3)", v);
    }
    return;
  }
  w.text("!Nsym Cen Laue MagMat");
  w.line("(4i4)", {tp::MLTG(p), tp::ICET(p), tp::NUMSPG(p), tp::NMAGR(p)});
  if (tp::ISYM(p) < 0) {
    for (int k = 1; k <= tp::NLINES_TEXT(p); ++k) w.text(crystlib::rtrim(tp::PAGE_TEXT(p, k)));
    w.text("!");
    return;
  }
  // The magnetic matrices of each operator come from its place in the
  // operator table, as the control-file writer finds them.
  const int nmag = (jbt == 1 || jbt == 5 || jbt == 10) ? std::min(tp::NMAGR(p), tp::NMAGM) : 0;
  if (tp::MLTG(p) != 0) w.text("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
  if (tp::NMAGR(p) != 0) w.text("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  // The smaller of the two counts is the limit, so that no operator is asked for beyond the end of
  // the group's list.
  for (int i = 1; i <= std::min(tp::MLTG(p), tp::Spgr(p).Multip); ++i) {
    const auto& op = tp::Spgr(p).SymOp(i);
    std::vector<ff::out_item> v;
    // The items go row by row, three rotation elements and then the translation, because the
    // format repeats 3i4,f12.6 three times. Another order would put a translation into an integer
    // field.
    for (int r = 1; r <= 3; ++r) {
      for (int c = 1; c <= 3; ++c) v.emplace_back(op.Rot(r, c));
      v.emplace_back(op.Tr(r));
    }
    w.line("(3(3i4,f12.6))", v);
    if (nmag <= 0) continue;
    // MVEC and PMAG are indexed by this place and not by i, as the two orders may differ. An
    // operator without a place (j not above 0) gets zero elements and a zero phase.
    const int j = read_pcr_mod::detail::table_place(p, op);
    for (int k = 1; k <= nmag; ++k) {
      read_pcr_mod::detail::pcr_record m;
      read_pcr_mod::detail::matrix_line(m, j > 0 ? tp::MVEC(p, k, j) : 0, j > 0 ? tp::PMAG(p, k, j) : 0.0f);
      w.text(m.str());
    }
  }
}

// The value of Jbt selects one of four layouts: 0, 4 or -4, 10 or -10, and the rest. In each of
// them the values come from configuration s while labels, flags and codewords come from the model,
// so the files of one search differ in the atoms' numbers and not in their codes.
void atom_list(block_writer& w, int ipat, int p, int off, int s) {
  const int nat = tp::NATOM(p), jbt = tp::JBT(p);
  const std::vector<float> x = atoms_of_row(ipat, p, off, nat, s);
  auto val = [&](int j, int k) { return x[size_t(j - 1) * tp::NAT_P + size_t(k - 1)]; };
  // Here j counts within the phase. The values are read from x with j itself, the codewords from
  // the model's tables with off + j, so the offset must not be added by the caller.
  auto vals = [&](int j, std::initializer_list<int> ks, bool codes) {
    std::vector<ff::out_item> v;
    for (int k : ks) v.emplace_back(codes ? codeword(off + j, k) : val(j, k));
    return v;
  };
  // The first list is taken by value and returned, so nested calls build a row from left to right
  // without changing a named list that was passed in.
  auto cat = [](std::vector<ff::out_item> a, const std::vector<ff::out_item>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  if (jbt == 0) {
    w.line("(a,a)", {"!Atom Typ       X        Y        Z     Biso", "      Occ     In Fin N_t  /Codes"});
    // The comment of the betas when an atom has lines beyond its first two.
    bool extra = false;
    // The test covers the values of N_t that lead to further lines below: 2 gives the betas, 4 the
    // form-factor parameters, 5 both.
    for (int j = 1; j <= nat; ++j) extra = extra || std::abs(tp::N_T(off + j)) == 2 || std::abs(tp::N_T(off + j)) >= 4;
    if (extra)
      w.line("(a,a)", {"!    beta11   beta22   beta33   beta12", "   beta13   beta23  /Codes"});
    for (int j = 1; j <= nat; ++j) {
      const int a = off + j;
      std::vector<ff::out_item> v{crystlib::pad(tp::ATEXT(a), 4), crystlib::pad(tp::NTYP(a), 4)};
      v = cat(v, vals(j, {1, 2, 3, 4, 5}, false));
      v.emplace_back(tp::ISAP(a, 1)), v.emplace_back(tp::ISAP(a, 2)), v.emplace_back(tp::N_T(a));
      v = cat(v, vals(j, {1, 2, 3, 4, 5}, true));
      // Fifteen items fill two records: label, type, five values and three integers, then the five
      // codewords under the values. The order in which v was filled must match this format item by
      // item.
      w.line("(a4,1x,a4,2x,5f9.5,3i4/11x,5f9.2)", v);
      const int nt = std::abs(tp::N_T(a));
      if (nt == 4 || nt == 5) {
        w.text("! Form-factor refinable parameters");
        w.line("(2x,7f9.5,/,2x,7f9.2)", cat(vals(j, {19, 20, 21, 22, 23, 24, 25}, false),
                                            vals(j, {19, 20, 21, 22, 23, 24, 25}, true)));
        w.line("(2x,7f9.5,/,2x,7f9.2)", cat(vals(j, {26, 27, 28, 29, 30, 31, 32}, false),
                                            vals(j, {26, 27, 28, 29, 30, 31, 32}, true)));
      }
      if (nt == 2 || nt == 5)
        w.line("(2x,6f9.5,/,2x,6f9.2)", cat(vals(j, {13, 14, 15, 16, 17, 18}, false),
                                            vals(j, {13, 14, 15, 16, 17, 18}, true)));
    }
    return;
  }
  if (std::abs(jbt) == 4) {
    w.text("!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
    w.text("!      d      theta     phi       X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
    for (int j = 1; j <= nat; ++j) {
      const int a = off + j, deg = tp::IKV(a), kind = tp::IMAGR(a);
      // Angles of a group given in degrees are kept in radians.
      const float f = deg >= 1 ? 57.29578f : 1.0f;
      const std::string label = crystlib::pad(tp::ATEXT(a), 4), typ = crystlib::pad(tp::NTYP(a), 4);
      const std::string comment = crystlib::rtrim(tp::ATM_INFO(a));
      // Just the value is converted: 1.5708 is printed as 90.000 when the group is in degrees. The
      // codewords go through vals and keep their multipliers unscaled.
      auto scaled = [&](int k) { return ff::out_item(f * val(j, k)); };
      const bool first = read_pcr_mod::is_first(tp::ATEXT(a));
      // The leading atom of a group in degrees takes four records. Slots 7, 8, 10, 11 and 15 are
      // the angles and get three decimals. Slot 16 is printed as a value, but no codeword of it is
      // written.
      if (first && deg >= 1) {
        std::vector<ff::out_item> v{label, typ};
        v = cat(v, vals(j, {1, 2, 3, 4, 5, 6}, false));
        v = cat(v, {scaled(7), scaled(8), tp::sp_species(a), comment});
        v = cat(v, vals(j, {1, 2, 3, 4, 5, 6, 7, 8}, true));
        v = cat(v, {val(j, 9), scaled(10), scaled(11), val(j, 12), val(j, 13), val(j, 14), scaled(15), val(j, 16),
                    deg, kind});
        v = cat(v, vals(j, {9, 10, 11, 12, 13, 14, 15}, true));
        w.line("(a4,1x,a4,2x,6f9.5,2f9.3,i3,2x,a,/,11x,8f9.2,/,2x,f9.5,2f9.3,3f9.5,2f9.3,2i6,/,2x,7f9.2)", v);
        continue;
      }
      // The same four records for a group not given in degrees: nothing is scaled and the real
      // values all have five decimals.
      if (first) {
        std::vector<ff::out_item> v{label, typ};
        v = cat(v, vals(j, {1, 2, 3, 4, 5, 6, 7, 8}, false));
        v = cat(v, {tp::sp_species(a), comment});
        v = cat(v, vals(j, {1, 2, 3, 4, 5, 6, 7, 8}, true));
        v = cat(v, vals(j, {9, 10, 11, 12, 13, 14, 15, 16}, false));
        v = cat(v, {deg, kind});
        v = cat(v, vals(j, {9, 10, 11, 12, 13, 14, 15}, true));
        w.line("(a4,1x,a4,2x,8f9.5,i3,2x,a/11x,8f9.2/2x,8f9.5,2i6/ 2x,7f9.2)", v);
        continue;
      }
      // A free atom or a satellite of a group: the position line first.
      w.line("(a4,1x,a4,2x,5f9.5,20x,a,i3,2x,a)",
             cat(cat({label, typ}, vals(j, {1, 2, 3, 4, 5}, false)), {" 0 0 0 ", tp::sp_species(a), comment}));
      const auto codes = vals(j, {1, 2, 3, 4, 5}, true);
      // A free atom has six further values, slots 9 to 14, where a satellite has three. The
      // codewords of the position line are written first, as they belong under it.
      if (read_pcr_mod::is_free(tp::ATEXT(a))) {
        w.line("(11x,5f9.2,/,2x,6f9.5,/,2x,6f9.2)",
               cat(cat(codes, vals(j, {9, 10, 11, 12, 13, 14}, false)), vals(j, {9, 10, 11, 12, 13, 14}, true)));
      } else if (deg < 1 || kind == 1) {
        w.line("(11x,5f9.2,/,2x,3f9.5,/,2x,3f9.2)",
               cat(cat(codes, vals(j, {9, 10, 11}, false)), vals(j, {9, 10, 11}, true)));
      } else if (kind == 0 || kind == 3) {
        // For these kinds slot 9 is printed as it is, while slots 10 and 11 are angles and are
        // converted to degrees.
        w.line("(11x,5f9.2,/,2x,f9.5,2f9.3,/,2x,3f9.2)",
               cat(cat(codes, {val(j, 9), scaled(10), scaled(11)}), vals(j, {9, 10, 11}, true)));
      } else if (kind == 2) {
        // In this kind slot 10 alone is an angle; slots 9 and 11 are printed unscaled with five
        // decimals.
        w.line("(11x,5f9.2,/,2x,f9.5,f9.3,f9.5,/,2x,3f9.2)",
               cat(cat(codes, {val(j, 9), scaled(10), val(j, 11)}), vals(j, {9, 10, 11}, true)));
      }
    }
    return;
  }
  if (std::abs(jbt) == 10) {
    w.line("(a,a,/,a)", {"!Atom Typ    Mag Vek      X         Y    ", "     Z       Biso      Occ    N_type",
                         "!Line below:Codes"});
    if (jbt == -10)
      w.line("(a,a,/,a)", {"!     Rm      Rphi   Rtheta        Im   ", "    Rphi     Rtheta      MagPh",
                           "!Line below:Codes or..."});
    else
      w.line("(a,a,/,a)", {"!     Rx       Ry        Rz        Ix   ", "     Iy        Iz      MagPh",
                           "!Line below:Codes or..."});
    w.line("(a,a)", {"!    beta11   beta22   beta33   beta12", "   beta13   beta23  /Line below:Codes"});
    for (int j = 1; j <= nat; ++j) {
      const int a = off + j, nt = tp::N_T(a);
      w.line("(a4,1x,a4,3x,i4,1x,i2,1x,5f10.5,i5)",
             cat(cat({crystlib::pad(tp::ATEXT(a), 4), crystlib::pad(tp::NTYP(a), 4), tp::IMAGR(a), tp::IKV(a)}, vals(j, {1, 2, 3, 4, 5}, false)), {nt}));
      w.line("(20x,5f10.2)", vals(j, {1, 2, 3, 4, 5}, true));
      // N_t decides which pairs of lines follow: 1 gives slots 6 to 12, 2 gives slots 13 to 18, 3
      // gives both, in this order. Any other value leaves the atom with its first two lines.
      if (nt == 1 || nt == 3) {
        w.line("(7f10.5,a)", cat(vals(j, {6, 7, 8, 9, 10, 11, 12}, false), {" <-MagPar"}));
        w.line("(7f10.2)", vals(j, {6, 7, 8, 9, 10, 11, 12}, true));
      }
      if (nt == 2 || nt == 3) {
        w.line("(6f10.5,a)", cat(vals(j, {13, 14, 15, 16, 17, 18}, false), {" <-Betas"}));
        w.line("(6f10.2)", vals(j, {13, 14, 15, 16, 17, 18}, true));
      }
    }
    return;
  }
  const char* head = "!Atom Typ  Mag Vek    X      Y      Z    ";
  if (jbt == 1 && tp::ISYM(p) == -2) {
    w.line("(a,a)", {head, "   Biso   Occ      C1      C2      C3"});
    w.line("(a,a)", {"!     C4     C5     C6      C7      C8    ", "  C9     MagPh"});
  } else if (jbt == 1) {
    w.line("(a,a)", {head, "   Biso   Occ      Rx      Ry      Rz"});
    w.line("(a,a)", {"!     Ix     Iy     Iz    beta11  beta22  ", "beta33   MagPh"});
  } else if (jbt == -1) {
    w.line("(a,a)", {head, "   Biso   Occ      Rm      Rphi  Rtheta"});
    w.line("(a,a)", {"!     Im   Iphi   Itheta  beta11  beta22  ", "beta33   MagPh"});
  } else {
    w.line("(a,a)", {head, "   Biso   Occ      Mom     Phic   Phase"});
    w.text("!   Phi & Theta  of Cone-axis + unused params");
  }
  // One list gathers the atoms of the whole phase. Each atom adds 34 items, exactly what the
  // format below consumes in four records, so the format starts afresh with the next atom. An item
  // too many or too few would displace the atoms after it.
  std::vector<ff::out_item> v;
  for (int j = 1; j <= nat; ++j) {
    const int a = off + j;
    v = cat(v, {crystlib::pad(tp::ATEXT(a), 4), crystlib::pad(tp::NTYP(a), 4), tp::IMAGR(a), tp::IKV(a)});
    v = cat(v, vals(j, {1, 2, 3, 4, 5, 6, 7, 8}, false));
    v = cat(v, vals(j, {1, 2, 3, 4, 5, 6, 7, 8}, true));
    // Slot 12 is written last, to stand under the MagPh heading. The codewords in the next line
    // need the same order, or they would stand under the wrong values.
    v = cat(v, vals(j, {9, 10, 11, 13, 14, 15, 12}, false));
    v = cat(v, vals(j, {9, 10, 11, 13, 14, 15, 12}, true));
  }
  // Without atoms a blank record takes the place of the table, and the format is not run with an
  // empty list.
  if (nat == 0) w.text("");
  else w.line("(a4,1x,a4,i3,1x,i2,1x,5f8.5,3f8.3/16x,8f8.2/6f8.3,f8.5/7f8.2)", v);
}

// The order of the records is that of a control file: name, flags, optional flags, symbol,
// symmetry, atoms. The cost of the configuration appears only in the comment line on top.
void phase_block(block_writer& w, int ipat, int p, int s, float cost) {
  w.text("!");
  w.line("(a,i3,a,f8.2)", {"!  Data for PHASE number: ", p, "  ==> Current R_Bragg: ", cost});
  w.text(tp::PHSNM(p));
  w.text("!");
  w.line("(a,a)", {"!Nat Dis Mom Pr1 Pr2 Pr3 Jbt", " Irf Isy Str Furth     ATZ   Nvk Npr More"});
  // A profile-matching phase with a fixed scale is written with Irf 2.
  int irf = tp::IRF(p, ipat);
  if (std::abs(tp::JBT(p)) == 2) irf = 2;
  // With GENK "Y" the count is written as minus half of NVK: 6 becomes -3. Otherwise NVK stands as
  // it is.
  const int nvk = tp::GENK(p) == "Y" ? -(tp::NVK(p) / 2) : tp::NVK(p);
  w.line("(3i4,3f4.1,5i4,f12.2,3i4)",
         {tp::NATOM(p), tp::NDIC(p), tp::NMAGC(p), tp::PREF(p, 1, 1, ipat), tp::PREF(p, 2, 1, ipat),
          tp::PREF(p, 3, 1, ipat), tp::JBT(p), irf, tp::ISYM(p), tp::ISTR(p), tp::IFURT(p), tp::ATZ(p), nvk,
          tp::NPRO(p, ipat), tp::IMORE(p)});
  w.text("!");
  // The IMORE flag printed at the end of the line above announces this line, so both must depend
  // on the same value.
  if (tp::IMORE(p) != 0) {
    w.line("(a,a)", {"!Jvi Jdi Hel Sol Mom Ter  Brind", "   RMua    RMub    RMuc   Jtyp"});
    w.line("(6i4,4f8.4,i4)", {tp::JVIEW(p), tp::JDIST(p), tp::JHELIX(p), tp::JSOL(p), tp::JMOM(p), tp::JTER(p),
                              tp::BRINL(p, ipat), tp::RMUA(p, ipat), tp::RMUB(p, ipat), tp::RMUC(p, ipat),
                              tp::JTYP(p, ipat)});
    w.text("!");
  }
  if (tp::MAG_GRP(p) == 0) w.line("(a20,'     <--Space group symbol')", {crystlib::pad(tp::SYMB(p), 20)});
  else w.line("(a20,a)", {crystlib::pad(tp::SYMB(p), 20), " Magnetic symmetry below"});
  symmetry_part(w, p);
  atom_list(w, ipat, p, atom_offset_of(p), s);
}

}  // namespace

// Writes one file for each rank s, with all phases in it. The tables may differ in length: if one
// phase kept five rows and another three, ".so4" and ".so5" show the second phase with the model's
// values.
void write_configs(int ipat) {
  // Rows kept by the phases of the search; at least the best one is written.
  int rows = 1;
  for (const auto& t : best_tables) rows = std::max(rows, static_cast<int>(t.size()));
  // The limit of nine keeps the number in the extension to a single digit.
  rows = std::min(rows, 9);
  for (int s = rows; s >= 1; --s) {
    std::vector<std::string> lines;
    block_writer w{lines};
    for (int p = 1; p <= tp::NPHASE; ++p) {
      const auto& t = static_cast<size_t>(p) < best_tables.size() ? best_tables[size_t(p)] : std::vector<solution_row>{};
      // The R factor falls back to the model's under the same condition under which atoms_of_row
      // falls back to the model's atoms, so the heading and the atoms describe the same state.
      const float cost = s <= static_cast<int>(t.size()) ? t[size_t(s - 1)].cost : tp::R_braggs(p, ipat);
      phase_block(w, ipat, p, s, cost);
    }
    std::string msg;
    if (un::write_file_replacing(configs_file_name(s), lines, &msg) != 0)
      io::stop_cond(" => The configurations file " + configs_file_name(s) + " cannot be written (" + msg + ")", 1);
  }
}

}  // namespace engine::integrated_mod
