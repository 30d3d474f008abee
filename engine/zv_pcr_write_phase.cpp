// The phase blocks of the control file as the writer writes them: heading,
// name, command lines, phase flags and contributions, bond-valence lines,
// symmetry, atoms, cell transformation, the profile block of every pattern
// with its special reflections, the propagation vectors, chiral fractions
// and soft constraints. A kind of phase or of line this writer does not
// write is refused with a message naming it, so that no file is written
// that would read back differently.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "engine/zv_pcr.h"
#include "engine/peak_shapes.h"

namespace engine::read_pcr_mod::detail {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
namespace cs = crystlib::crystallographic_symmetry;
using namespace engine::tessival_params;

namespace {

// Pads the number to three columns, so 7 gives "  7" and 12 gives " 12". That is why the messages
// and comment lines join it straight onto a word such as "phase" with no blank of their own.
std::string i3(int v) { return ff::write("(i3)", {v}); }

// 180 divided by pi. rigid_atoms multiplies stored radians by it before any line of a rigid-body
// atom is written.
constexpr float to_degrees = 57.29577951308232f;

// Eighty columns in all: the '!' that marks a comment line, then 79 dashes. write_phase_block puts
// it before and after the lines that quote the R values.
const std::string separator = "!" + std::string(79, '-');

// Both conditions are needed: with S_format set but two patterns, the long form with contribution
// flags and lines per pattern is written. write_flags and further_values_set both ask here, so the
// layout and the refusal test agree on which form is in use.
bool single_form() { return S_format && N_PATT == 1; }

// Atoms of all phases are numbered in one run, and this is the number of atoms before phase n.
// With 3 atoms in phase 1 and 5 in phase 2, phase 3 gets offset 8 and its atoms are 9 to 8 +
// NATOM(3). Phase 1 gets 0.
int first_atom(int n) {
  int offset = 0;
  for (int q = 1; q < n; ++q) offset += NATOM(q);
  return offset;
}

// Decides whether the third number of the flags line is the count NMAGC or the count NANGC.
// write_flags asks for the heading word and again for the value, so the two stay in step.
bool magnetic_third(int n) {
  const int jbt = std::abs(JBT(n));
  return jbt == 1 || jbt == 5;
}

// With GENK "Y" only half of the vectors are written and the count is negative: NVK 4 gives -2.
// write_vectors_and_chirality takes the absolute value of this same result, so the count in the
// flags line and the number of vector lines match.
int nvk_written(int n) { return GENK(n) == "Y" ? -(NVK(n) / 2) : NVK(n); }

// ------------------------------------------------------------ head

// A MAGDOM line keeps its text while it still gives the domain's current
// populations and codewords; chiral tells the form the reader takes the
// line in (two populations once a domain operator with a phase was read).
bool populations_unchanged(const std::string& rest, const magdom_set_type& s, int d, bool chiral) {
  // Indices 0 and 1 take the populations, 2 and 3 the codewords. The two-number form therefore
  // fills 0 and 2, which lets the comparison below use the same places for both forms. The test is
  // for exact equality: the smallest change of a value makes write_commands replace the text.
  float v[4] = {0, 0, 0, 0};
  const bool ok = chiral ? free_read(rest, {v[0], v[1], v[2], v[3]}) : free_read(rest, {v[0], v[2]});
  // Text that cannot be read as the expected numbers counts as changed, so that write_commands
  // puts the current values in its place.
  if (!ok) return false;
  return v[0] == s.pop(1, d) && v[2] == s.cpop(1, d) && (!chiral || (v[1] == s.pop(2, d) && v[3] == s.cpop(2, d)));
}

// Writes nothing at all, not even the COMMANDS heading, when the phase has no command lines. Lines
// pass through as stored, apart from trailing blanks and the domain lines whose numbers are out of
// date.
void write_commands(pcr_writer& out, int n) {
  if (N_CMD(n) <= 0) return;
  out.text("COMMANDS");
  int domain = 0;
  bool chiral = false;
  const int set = MagDom_set(n);
  // At most 20 lines are taken from CMD_TEXT, even if the count is larger.
  for (int k = 1; k <= std::min(N_CMD(n), 20); ++k) {
    std::string line = crystlib::rtrim(CMD_TEXT(k, n));
    const std::string up = su::u_case(line);
    const auto key = up.find("MAGDOM");
    // A line that names LAYER_ or EFF_MOMENT is not taken as a domain line even if MAGDOM occurs
    // in it. It is written unchanged and does not advance the domain counter.
    const bool first_keyword = up.find("LAYER_") == std::string::npos && up.find("EFF_MOMENT") == std::string::npos;
    if (set > 0 && key != std::string::npos && first_keyword) {
      // The populations after the ":" are the current ones of the next
      // domain of the set, in the form the reader takes them.
      const auto colon = line.find(':');
      const magdom_set_type& s = MagDom(set);
      // The domain counter is stepped inside the condition, after the colon tests, so a MAGDOM
      // line without a usable colon does not use up a domain. Keep that order when editing: the
      // number of a domain is its place among the lines that pass. Once the counter exceeds the
      // size of the set, the text stays as it is.
      if (colon != std::string::npos && colon > key + 7 && ++domain <= s.nd) {
        crystlib::mat3i m{};
        float phase = 0.0f;
        // MAGDOM is six characters, so key + 7 skips the word and one separator. In "MAGDOM x,y,z
        // : 0.5 0.0" the key is at 0 and the colon at 13, which hands over the 6 characters "x,y,z
        // ". No more than 30 characters are passed. Only the phase is used from the result.
        cs::read_msymm(std::string_view(line).substr(key + 7, std::min<std::size_t>(colon - key - 7, 30)), m, phase);
        cs::init_err_symm();
        // The switch is never turned back within the phase. From the first operator with a phase
        // onwards, this line and all later domain lines are compared and written with four numbers
        // instead of two.
        if (phase > 0.001f) chiral = true;
        if (!populations_unchanged(line.substr(colon + 1), s, domain, chiral)) {
          pcr_record r;
          // The text up to and including the colon is kept as stored; only what follows it is
          // replaced. A remark behind the old numbers is therefore lost when a line is rewritten.
          r.a(line.substr(0, colon + 1));
          if (chiral)
            r.f(s.pop(1, domain), 10, 5).f(s.pop(2, domain), 10, 5).f(s.cpop(1, domain), 8, 2).f(s.cpop(2, domain), 8, 2);
          else
            r.f(s.pop(1, domain), 10, 5).f(s.cpop(1, domain), 8, 2);
          if (r.nonfinite()) out.refuse("A population of magnetic domain " + std::to_string(domain) + " is not a finite number");
          line = r.str();
        }
      }
    }
    // The test comes after the rewriting, so it sees the line that will really be written. It
    // ignores case and leading blanks and looks only at the first three letters, so "end" and
    // "Ending" are refused as well.
    if (su::u_case(crystlib::trim(line)).rfind("END", 0) == 0)
      out.refuse("Command line " + std::to_string(k) + " of phase" + i3(n) + " begins with END: it would end the commands");
    out.text(line);
  }
  out.text("END COMMANDS");
}

// Jvi, Jdi, Hel, Sol, Mom and Ter: the start of the line of further flags.
pcr_record further_flags(int n) {
  // Six fields of four columns, 24 in all. Both forms of write_flags start their line here and
  // append their own tail: the short form adds the pattern values and N_domains, the long form
  // N_domains alone.
  pcr_record r;
  for (int v : {JVIEW(n), JDIST(n), JHELIX(n), JSOL(n), JMOM(n), JTER(n)}) r.i(v, 4);
  return r;
}

// Values of the line of further flags, which the file holds only when More
// is set.
bool further_values_set(int n) {
  // N_domains stands at the end of the same line in both forms, so it counts here too although
  // further_flags does not write it.
  for (int v : {JVIEW(n), JDIST(n), JHELIX(n), JSOL(n), JMOM(n), JTER(n), N_domains(n)})
    if (v != 0) return true;
  // The reader gives a phase of integrated intensities without the line an
  // RMua of 1, every other phase 0.
  const float rmua_default = std::abs(IRF(n, 1)) == 4 ? 1.0f : 0.0f;
  // Only the short form puts these pattern values on the line that depends on More. In the long
  // form they go into the lines of each pattern, which are written whatever More is, so there is
  // nothing to lose. The comparisons are against the value assumed when the line is absent: 1 for
  // BRINL, the default above for RMUA, and 0 for the rest.
  if (single_form())
    return Nref_sp(n, 1) != 0 || ph_shift(n, 1) != 0 || RMUA(n, 1) != rmua_default || RMUB(n, 1) != 0.0f ||
           RMUC(n, 1) != 0.0f || BRINL(n, 1) != 1.0f;
  return false;
}

// The short form puts phase flags and pattern flags on one line, adds the optional further line
// and returns. The long form writes the phase flags, the contribution flags and then two lines of
// values for each contributing pattern. The order of the fields must stay that of the headings
// above them.
void write_flags(pcr_writer& out, int n) {
  // Leaving the values out silently would change the phase when the file is read again, and
  // switching More on here would change a flag of the phase. The writer does neither and reports
  // the conflict.
  if (IMORE(n) == 0 && further_values_set(n))
    out.refuse("Phase" + i3(n) + " has further flags set while its More is 0: they would not be written");
  const char* third = magnetic_third(n) ? "Mom" : "Ang";
  const int third_value = magnetic_third(n) ? NMAGC(n) : NANGC(n);
  if (single_form()) {
    out.text(std::string("!Nat Dis ") + third + " Pr1 Pr2 Pr3 Jbt" + " Irf Isy Str Furth       ATZ    Nvk Npr More");
    // Pr1 to Pr3 take more decimals when they have more than one.
    pcr_record r;
    r.i(NATOM(n), 4).i(NDIC(n), 4).i(third_value, 4);
    for (int c = 1; c <= 3; ++c) r.f_exact(PREF(n, c, 1, 1), 4, 1);
    r.i(JBT(n), 4).i(IRF(n, 1), 4).i(ISYM(n), 4).i(ISTR(n), 4).i(IFURT(n), 4).f(ATZ(n), 15, 3);
    // The vector count goes through nvk_written, not NVK directly, because its sign and size must
    // fit the vector lines written at the end of the phase.
    r.i(nvk_written(n), 4).i(NPRO(n, 1), 4).i(IMORE(n), 4);
    out.put(r);
    out.text("!");
    if (IMORE(n) != 0) {
      out.text("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      out.put(further_flags(n)
                  .f(BRINL(n, 1), 8, 4)
                  .f(RMUA(n, 1), 8, 4)
                  .f(RMUB(n, 1), 8, 4)
                  .f(RMUC(n, 1), 8, 4)
                  .i(JTYP(n, 1), 5)
                  .i(Nref_sp(n, 1), 7)
                  .i(ph_shift(n, 1), 7)
                  .i(N_domains(n), 7));
      out.text("!");
    }
    return;
  }
  out.text(std::string("!Nat Dis ") + third + " Jbt Isy Str Furth        ATZ     Nvk More");
  out.put(pcr_record()
              .i(NATOM(n), 4)
              .i(NDIC(n), 4)
              .i(third_value, 4)
              .i(JBT(n), 4)
              .i(ISYM(n), 4)
              .i(ISTR(n), 4)
              .i(IFURT(n), 4)
              .f(ATZ(n), 16, 4)
              .i(nvk_written(n), 4)
              .i(IMORE(n), 4));
  if (IMORE(n) != 0) {
    out.text("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
    out.put(further_flags(n).i(N_domains(n), 7));
  }
  out.text("!Contributions (0/1) of this phase to the" + i3(N_PATT) + " patterns");
  // Forty flags a line; the reader takes the rest from the lines after.
  for (int first = 1; first <= N_PATT; first += 40) {
    // With 45 patterns the first pass writes flags 1 to 40 and the second 41 to 45. Each line
    // needs a fresh record, which is why it is declared inside the loop.
    pcr_record r;
    for (int i = first; i <= std::min(N_PATT, first + 39); ++i) r.i(JCONTR(n, i), 2);
    out.put(r);
  }
  for (int i = 1; i <= N_PATT; ++i) {
    // A pattern the phase does not contribute to gets no lines here. write_phase_block leaves out
    // its profile block by the same test on JCONTR, so both places must keep the same rule.
    if (JCONTR(n, i) == 0) continue;
    // A profile-matching phase takes its intensities from the patterns.
    if (std::abs(JBT(n)) == 2 && IRF(n, i) != 2) IRF(n, i) = 2;
    // The correction just above changes the shared IRF table, not a local copy. Later steps see
    // the new value: write_profile_block tests IRF to choose its form, and it finds 2 for such a
    // phase. That depends on write_flags running before the profile blocks.
    out.text("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#" + i3(i));
    out.put(pcr_record().i(IRF(n, i), 4).i(NPRO(n, i), 4).i(JTYP(n, i), 5).i(Nref_sp(n, i), 7).i(ph_shift(n, i), 7));
    out.text("! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#" + i3(i));
    pcr_record r;
    // The three PREF values belong to the first axis. Further axes are written by
    // write_profile_block when NORI is 2 or 3.
    for (float v : {PREF(n, 1, 1, i), PREF(n, 2, 1, i), PREF(n, 3, 1, i), BRINL(n, i), RMUA(n, i), RMUB(n, i),
                    RMUC(n, i)})
      r.f(v, 7, 3);
    out.put(r);
  }
  out.text("!");
}

// These lines depend on flags of the further line: JDIST is written there only if More is set.
// With More 0, or any JDIST other than 3 and 4, nothing may appear here.
void write_bond_valence(pcr_writer& out, int n) {
  if (IMORE(n) == 0 || (JDIST(n) != 3 && JDIST(n) != 4)) return;
  out.text("! Max_dst(dist) (angles)  Bond-Valence Calc.");
  // Trimming makes a request of blanks the same as an empty one, and lets the comparison with
  // "BVS" below ignore padding.
  const std::string req = crystlib::rtrim(bvs(n));
  pcr_record r;
  r.f(dis_max(n), 12, 4).f(ang_max(n), 12, 4).x(8);
  // An empty request is no item: the reader takes it as blank.
  if (!req.empty()) {
    out.word("The bond-valence request of phase" + i3(n), req, 3);
    r.a(req);
  }
  out.put(r);
  // Only the request "BVS" is followed by the ion counts and names. For other requests the block
  // ends with the line just written, without the closing '!' line.
  if (req != "BVS") return;
  out.text("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
  out.put(pcr_record().i(N_cations(n), 8).x(4).i(N_anions(n), 8).x(4).x(8).f(tolerance(n), 8, 2));
  for (int kind = 0; kind < 2; ++kind) {
    // The clamp keeps the index of the names between 1 and N_SPE whatever the counts hold; a
    // negative count gives no names.
    const int count = std::clamp(kind == 0 ? N_cations(n) : N_anions(n), 0, N_SPE);
    pcr_record names;
    for (int k = 1; k <= count; ++k) {
      const std::string& s = kind == 0 ? cations(n, k) : anions(n, k);
      out.word(kind == 0 ? "A cation name of the bond-valence lines" : "An anion name of the bond-valence lines", s, 4);
      // Each name takes five columns, four for the name and one blank, so names of full length
      // stay separate items.
      names.a(crystlib::pad(s, 4)).x(1);
    }
    // A line without names still stands where the reader expects it.
    if (count == 0) names.a("-");
    out.put(names);
  }
  out.text("!");
}

// ------------------------------------------------------------ symmetry

}  // namespace

// An entry codes a matrix in one integer: its size, 1 to 36, picks a table rotation and its sign
// multiplies it. An entry of -1 gives the negative of matrix 1, and a size outside 1 to 36 gives
// nine zeros. The nine elements in four columns and the phase in twelve make 48 columns.
void matrix_line(pcr_record& r, int entry, float phase) {
  const int e = std::abs(entry);
  crystlib::mat3i m{};
  if (e >= 1 && e <= 36) m = cs::Ref_Rotations(e);
  const int s = entry < 0 ? -1 : 1;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r.i(s * m(i, j), 4);
  r.f(phase, 12, 6);
}

// Finds the place in the operator table that belongs to an operator of the space-group record. An
// entry with the same signed rotation and the same translation wins; failing that, the first entry
// with the same rotation is taken, and 0 means that no rotation matches. The result indexes DVEC,
// PDEP, MVEC and PMAG, so write_symmetry checks for 0 before using it.
int table_place(int n, const cs::seitz_op_type& op) {
  int same_rotation = 0;
  for (int j = 1; j <= MLTG(n); ++j) {
    const int e = std::abs(IVEC(n, j));
    // Entries outside 1 to 36 name no table rotation and are passed over, so the table is not
    // asked for a matrix it may not have.
    if (e < 1 || e > 36) continue;
    const crystlib::mat3i r = cs::Ref_Rotations(e);
    const int s = IVEC(n, j) < 0 ? -1 : 1;
    // The flag stands in both loop conditions, so the comparison stops at the first element that
    // differs.
    bool same = true;
    for (int a = 1; a <= 3 && same; ++a)
      for (int b = 1; b <= 3 && same; ++b) same = s * r(a, b) == op.Rot(a, b);
    if (!same) continue;
    // The translations are compared as they stand, without taking out whole cells: 0 against 1
    // gives a difference of 1, not 0. Such an operator falls back to the first entry with its
    // rotation.
    float dt = 0.0f;
    for (int c = 1; c <= 3; ++c) dt += std::fabs(TR(n, j, c) - op.Tr(c));
    if (dt < 1.0e-4f) return j;
    // Only the first match of the rotation is kept, so with several translations for one rotation
    // the earliest place is returned. The loop goes on, because a later entry may still match the
    // translation as well.
    if (same_rotation == 0) same_rotation = j;
  }
  return same_rotation;
}

namespace {

// After the symbol line there are three ways out. ISYM 0 ends with the symbol, or with a list of
// time reversals; a negative ISYM copies the stored operator text under a count line; a positive
// ISYM writes the operators as numbers, each with its matrices. The count line must agree with the
// lines below it, so the counts are worked out first.
void write_symmetry(pcr_writer& out, int n) {
  const int jbt = std::abs(JBT(n));
  // Only these four kinds carry magnetic matrices. For the others the matrix count is written as 0
  // and no matrix lines follow, whatever NMAGR holds.
  const bool magj = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
  const std::string symb = crystlib::pad(SYMB(n), len_SYMB);
  // The emptiness test comes first and guards front(), which must not be called on an empty
  // string. A symbol that starts with '!' would turn its whole line into a comment.
  if (crystlib::rtrim(SYMB(n)).empty() || SYMB(n).front() == '!')
    out.refuse("The space-group symbol of phase" + i3(n) + " is empty or begins with '!'");
  // MAG_GRP is asked before SYMB_TYP, so a phase with both set gets the magnetic ending and no
  // HALL in front.
  if (MAG_GRP(n) == 1)
    out.text(symb + " Magnetic symmetry below");
  else if (SYMB_TYP(n) == 1)
    out.text("HALL " + symb);
  else
    out.text(symb + "     <--Space group symbol");
  // Without listed operators the symbol stands alone, except for |Jbt| 10 and 15 with MAG_GRP 1,
  // where the time reversals must follow.
  if (ISYM(n) == 0) {
    if (MAG_GRP(n) == 1 && (jbt == 10 || jbt == 15)) {
      out.text("! Time Reversal Operations on Crystal Space Group");
      // One more value than the number of operators is written unless ICET is 1. With 48 operators
      // and ICET 2 that makes 49 values: 25 on the first line and 24 on the second.
      const int count = MLTG(n) + (ICET(n) != 1 ? 1 : 0);
      for (int first = 1; first <= count; first += 25) {
        pcr_record r;
        for (int j = first; j <= std::min(count, first + 24); ++j) r.i(INV_TEMP(n, j), 3);
        out.put(r);
      }
    }
    return;
  }
  // nmag can be negative in the text form, where the sign doubles the number of lines per
  // operator. The loops over the numeric matrices run from 1 to nmag and so write nothing for a
  // negative count.
  const int nmag = NMAGR(n), ndep = NDEPR(n);
  const bool basis = magj && ISYM(n) == -2;
  int nsym = MLTG(n);
  if (ISYM(n) < 0) {
    // The operators are the stored text lines: as many as they hold.
    const int per = basis ? 1 + std::abs(nmag) * (nmag < 0 ? 2 : 1) : 1 + ndep + (magj ? nmag : 0);
    // An operator with basis functions and nmag -2 takes 1 + 2 * 2 = 5 text lines, so 20 stored
    // lines give 4 operators and 21 are refused. The test of per against 1 stands first because it
    // also prevents a division by zero. Without a whole number of operators no correct count could
    // be written.
    if (per < 1 || NLINES_TEXT(n) % per != 0) {
      out.refuse("The symmetry text lines of phase" + i3(n) +
                 " do not divide into operators (comment lines among the displacement matrices)");
      return;
    }
    nsym = NLINES_TEXT(n) / per;
  } else {
    // The record holds every operator read, in the order read, also those
    // the operator table dropped as repeats of a centring translation, then
    // the images the reader added: those read are written, so that the file
    // reads back to the same table; the matrices of each come from its place
    // in the table.
    const int listed = N_GIVEN_OPS(n) > 0 ? std::min(N_GIVEN_OPS(n), Spgr(n).Multip) : Spgr(n).Multip;
    // The count is never below MLTG, and the record can raise it only up to 24. With MLTG 4, 8
    // listed operators give 8, and 48 listed give 24.
    nsym = std::max(nsym, std::min(listed, 24));
  }
  // Kind 15 is tested before ISYM -2, so it keeps its own count line with both matrix counts even
  // in that case.
  if (jbt == 15) {
    out.text("!Nsym Cen Laue DepMat MagMat");
    out.put(pcr_record().i(nsym, 4).i(ICET(n), 4).i(NUMSPG(n), 4).i(ndep, 4).i(nmag, 4));
  } else if (ISYM(n) == -2) {
    out.text("! Nsym   Cen  Laue Ireps N_Bas");
    out.put(pcr_record().i(nsym, 6).i(ICET(n), 6).i(NUMSPG(n), 6).i(nmag, 6).i(N_BAS(n), 6));
    out.text("! Real(0)-Imaginary(1) indicator for Ci");
    pcr_record r;
    for (int k = 1; k <= N_BAS(n); ++k) r.i(ICOMPL(k, n), 3);
    // With no basis functions a single 0 is written, so that the indicator line still holds an
    // item.
    if (N_BAS(n) == 0) r.i(0, 3);
    out.put(r);
  } else {
    out.text("!Nsym Cen Laue MagMat");
    // The matrix count is set to 0 for a phase that is not magnetic, which matches the loops
    // below: they write magnetic matrices only when magj is true.
    out.put(pcr_record().i(nsym, 4).i(ICET(n), 4).i(NUMSPG(n), 4).i(magj ? nmag : 0, 4));
  }
  if (ISYM(n) < 0) {
    out.text("!");
    // The stored lines are copied without change apart from trailing blanks. The operators and
    // matrices are not rebuilt from the tables in this case, which is why the function returns
    // here.
    for (int k = 1; k <= NLINES_TEXT(n); ++k) out.text(crystlib::rtrim(PAGE_TEXT(n, k)));
    out.text("!");
    return;
  }
  // Numeric operators: from the phase's space-group record, the matrices
  // from their table entries.
  if (Spgr(n).Multip < nsym) {
    // The loop below reads operators 1 to nsym from the record. If the record holds fewer, it
    // would run past its end.
    out.refuse("The space group of phase" + i3(n) + " holds fewer operators than its operator count");
    return;
  }
  out.text("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
  if (magj && nmag != 0) out.text("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  if (jbt == 15 && ndep != 0) out.text("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
  for (int k = 1; k <= nsym; ++k) {
    const auto& op = Spgr(n).SymOp(k);
    // The table is searched only when matrices will follow the operator. Otherwise the place stays
    // 0 and is not used, so an operator without an entry does no harm in a phase that has no
    // matrices.
    const int j = (jbt == 15 && ndep > 0) || (magj && nmag > 0) ? table_place(n, op) : 0;
    // A place of 0 would index in front of the first matrix, so the phase is refused before any
    // line of this operator is written.
    if (((jbt == 15 && ndep > 0) || (magj && nmag > 0)) && j == 0) {
      out.refuse("Symmetry operator" + i3(k) + " of phase" + i3(n) + " has no place in the operator table");
      return;
    }
    pcr_record r;
    for (int i = 1; i <= 3; ++i) {
      // This j is the column of the rotation and hides the table place of the same name inside the
      // loop only; the matrix lines below use the outer one again.
      for (int j = 1; j <= 3; ++j) r.i(op.Rot(i, j), 4);
      r.f(op.Tr(i), 12, 6);
    }
    out.put(r);
    // The displacement matrices come before the magnetic ones for every operator, in the order of
    // the two counts of the kind 15 count line.
    if (jbt == 15)
      for (int d = 1; d <= ndep; ++d) {
        pcr_record m;
        matrix_line(m, DVEC(n, d, j), PDEP(n, d, j));
        out.put(m);
      }
    if (magj)
      for (int d = 1; d <= nmag; ++d) {
        pcr_record m;
        matrix_line(m, MVEC(n, d, j), PMAG(n, d, j));
        out.put(m);
      }
  }
}

// ------------------------------------------------------------ atoms

float layer_factor(int n, int axis) {
  // Coordinates along the axis named by LAYERT are written multiplied by the cell edge: with an
  // edge of 12, a stored 0.25 is written as 3. The edge is the first positive one among the
  // contributing patterns. Other axes, and a phase where no such edge is found, use the factor 1.
  if (LAYERT(n) != axis) return 1.0f;
  for (int p = 1; p <= N_PATT; ++p)
    if (JCONTR(n, p) != 0 && SAVEC(n, axis, p) > 0.0f) return SAVEC(n, axis, p);
  return 1.0f;
}

// Writes a run of consecutive slots as a line of values and a line of codewords below it. The last
// column has its own width, wl, in both lines. The call with slots 13 to 18 gives 2 blanks, five
// fields of 9 and one of 10, so 57 columns in each line and every codeword under its value.
void value_pair(pcr_writer& out, int a, int first, int count, int w, int d, int wl, int wc, int dc, int lead) {
  pcr_record v, c;
  v.x(lead);
  c.x(lead);
  for (int k = first; k < first + count; ++k) {
    const bool last = k == first + count - 1;
    v.f(XL(a, k), last ? wl : w, d);
    c.f(A(a, k), last ? wl : wc, dc);
  }
  out.put(v);
  out.put(c);
}

// Declared ahead because nuclear_atoms uses it, while its body stands with the other form-factor
// writers further down.
void write_sash(pcr_writer& out, int a);

// Each atom takes a line of values and a line of codewords, then further pairs according to N_T.
// The size of N_T alone matters here, not its sign.
void nuclear_atoms(pcr_writer& out, int n) {
  out.text("!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
  if (IANIS(n) != 0) out.text("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  const int offset = first_atom(n);
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
    out.word("The label of atom " + std::to_string(a - offset) + " of phase" + i3(n), ATEXT(a), len_ATEXT);
    out.word("The type of atom '" + crystlib::rtrim(ATEXT(a)) + "'", NTYP(a), len_NTYP);
    pcr_record r;
    r.a(crystlib::pad(ATEXT(a), 4)).x(1).a(crystlib::pad(NTYP(a), 4)).x(2);
    // The layer factor applies to the three coordinates only; slot 4 is written as stored.
    // Codewords are never scaled.
    for (int k = 1; k <= 4; ++k) r.f(XL(a, k) * (k <= 3 ? layer_factor(n, k) : 1.0f), 9, 5);
    r.f(XL(a, 5), 10, 5).i(ISAP(a, 1), 4).i(ISAP(a, 2), 4).i(N_T(a), 4).i(sp_species(a), 5).x(2);
    r.a(crystlib::rtrim(ATM_INFO(a)));
    out.put(r);
    pcr_record c;
    // Eleven blanks equal the label, the type and their spacing in the line above (4 + 1 + 4 + 2),
    // so that each codeword stands under its value.
    c.x(11);
    for (int k = 1; k <= 4; ++k) c.f(A(a, k), 9, 2);
    c.f(A(a, 5), 10, 2);
    out.put(c);
    // Sizes 4 and 5 carry 14 form-factor values, slots 19 to 25 and 26 to 32, and 2 and 5 carry
    // the six values of slots 13 to 18. Kind 5 has both, and its form factors must come first. A
    // type of "SASH" puts its harmonics lines between them.
    const int nt = std::abs(N_T(a));
    if (nt == 4 || nt == 5) {
      out.text("! Form-factor refinable parameters");
      value_pair(out, a, 19, 7, 10, 4, 10, 10, 2, 0);
      value_pair(out, a, 26, 7, 10, 4, 10, 10, 2, 0);
      if (crystlib::rtrim(NTYP(a)) == "SASH") write_sash(out, a);
    }
    if (nt == 2 || nt == 5) value_pair(out, a, 13, 6, 9, 5, 10, 9, 2, 2);
  }
}

// Magnetic atoms of the moment and cone descriptions (Jbt 1, -1, 5 and the
// other magnetic kinds): four lines per atom.
void moment_atoms(pcr_writer& out, int n) {
  // Only the headings depend on the kind of phase. The same slots in the same columns follow in
  // every case, so the headings tell how those slots are to be understood.
  const std::string head = "!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      ";
  if (JBT(n) == 1 && ISYM(n) == -2) {
    out.text(head + "C1      C2      C3");
    out.text("!     C4     C5     C6      C7      C8      C9     MagPh");
  } else if (JBT(n) == 1) {
    out.text(head + "Rx      Ry      Rz");
    out.text("!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
  } else if (JBT(n) == -1 && JHELIX(n) == 2) {
    out.text(head + "Mr       Mi     Chi");
    out.text("!   Phi    Theta  unused  beta11  beta22  beta33   MagPh");
  } else if (JBT(n) == -1) {
    out.text(head + "Rm      Rphi  Rtheta");
    out.text("!     Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
  } else {
    out.text(head + "Mom     Phic   Phase");
    out.text("!   Phi & Theta  of Cone-axis + unused params");
  }
  const int offset = first_atom(n);
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
    out.word("The label of atom " + std::to_string(a - offset) + " of phase" + i3(n), ATEXT(a), len_ATEXT);
    out.word("The type of atom '" + crystlib::rtrim(ATEXT(a)) + "'", NTYP(a), len_NTYP);
    pcr_record r;
    r.a(crystlib::pad(ATEXT(a), 4)).x(1).a(crystlib::pad(NTYP(a), 4)).i(IMAGR(a), 3).x(1).i(IKV(a), 2).x(1);
    for (int k = 1; k <= 5; ++k) r.f(XL(a, k) * (k <= 3 ? layer_factor(n, k) : 1.0f), 8, 5);
    for (int k = 6; k <= 8; ++k) r.f(XL(a, k), 8, 3);
    out.put(r.x(2).a(crystlib::rtrim(ATM_INFO(a))));
    pcr_record c;
    // Sixteen blanks cover label, type, IMAGR and IKV with their spacing (4 + 1 + 4 + 3 + 1 + 2 +
    // 1), which puts the codewords under the values.
    c.x(16);
    for (int k = 1; k <= 8; ++k) c.f(A(a, k), 8, 2);
    out.put(c);
    pcr_record v, w;
    // Slot 12 is left out of the loop and written last, after 15, because the headings place the
    // magnetic phase at the end of the line. The codewords follow the same order; changing one
    // list without the other would give values the wrong codes.
    for (int k : {9, 10, 11, 13, 14, 15}) {
      v.f(XL(a, k), 8, 3);
      w.f(A(a, k), 8, 2);
    }
    out.put(v.f(XL(a, 12), 8, 5));
    out.put(w.f(A(a, 12), 8, 2));
  }
}

// The spherical-harmonics lines of a SASH atom and the exponents and local
// frame of a multipole atom, from the records their pointer names.
void write_sash(pcr_writer& out, int a) {
  // The atom holds only a number into the list of harmonic sets. A number outside 1 to n_spher
  // names no set, so the atom is refused before the list is read.
  const int k = sp_pointers(a);
  if (k < 1 || k > n_spher) {
    out.refuse("The spherical-harmonics set of atom '" + crystlib::rtrim(ATEXT(a)) + "' is missing");
    return;
  }
  const ylmp_set_type& y = sa_ylmp(k);
  pcr_record r;
  r.a(crystlib::pad(y.typ, 4)).i(y.ncoef, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r.f(y.mat(i, j), 8, 4);
  out.put(r);
  // A set of type "ylmp" has three integers per coefficient, any other type two. The spacing in
  // front of each group differs as well.
  const bool ylmp = crystlib::rtrim(y.typ) == "ylmp";
  // No more than 12 coefficients are written, even though the count on the line above is written
  // as stored.
  const int nc = std::clamp(y.ncoef, 0, 12);
  // Eleven pairs of a "klj " set fill a line; a twelfth goes on the next.
  pcr_record l;
  for (int j = 1; j <= nc; ++j) {
    if (!ylmp && j == 12) {
      out.put(l);
      l = pcr_record();
    }
    l.x(ylmp ? 1 : 2);
    for (int c = 1; c <= (ylmp ? 3 : 2); ++c) l.i(y.lmp(c, j), 3);
  }
  // The coefficient line is written even for an empty set and then holds a single 0, so the number
  // of lines does not depend on the count.
  if (nc == 0) l.i(0, 3);
  out.put(l);
}

// These types are followed by exponents and a local frame in magnetic_form_factors. The text must
// come without trailing blanks, because it is compared as a whole.
bool multipole_kind(const std::string& t) {
  return t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP";
}

void write_multipole(pcr_writer& out, int a, const std::string& typ) {
  // The same pointer array serves two lists: for a "SASH" atom it counts in the harmonic sets, for
  // the multipole types in den_nlm. The type of the atom decides which limit applies, here N_mul.
  const int k = sp_pointers(a);
  if (k < 1 || k > N_mul) {
    out.refuse("The multipole set of atom '" + crystlib::rtrim(ATEXT(a)) + "' is missing");
    return;
  }
  const den_nlm_type& d = den_nlm(k);
  out.text(typ == "MULT"   ? "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):"
           : typ == "DISP" ? "! Exponents(np, ns) & Radial Model :"
                           : "! Exponent(n) & Radial Model :");
  // All six exponents: the reader takes six from the line.
  pcr_record e;
  for (int c = 1; c <= 6; ++c) e.i(d.nl(c), 3);
  out.put(e);
  out.text("! Angle and axis of rotation matrix to local orthogonal frame");
  out.put(pcr_record().f(d.phi, 8, 4).x(2).f(d.u(1), 8, 4).f(d.u(2), 8, 4).f(d.u(3), 8, 4));
}

// The form-factor pairs of a magnetic-list atom (seven values a line, as
// the reader takes them), then its SASH or multipole lines.
void magnetic_form_factors(pcr_writer& out, int a) {
  // The type picks a list of headings, and the length of that list sets how many pairs of seven
  // values follow. "MULT" has five and reaches slot 53, "HXAP" has three and ends at slot 39, and
  // the others have two, slots 19 to 32. To add a pair, add an entry.
  const std::string typ = crystlib::rtrim(NTYP(a));
  std::vector<const char*> comments;
  const char* tag = " <-FormFactor";
  if (typ == "MULT") {
    comments = {"!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ",
                "!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ",
                "!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ",
                "!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ",
                "!   A(42+)    A(43+)    A(44+)    Zed(4)"};
    tag = " <-Multipole";
  } else if (typ == "DIPO") {
    // The empty second entry still produces a pair of lines, only without a heading. Removing it
    // would drop slots 26 to 32 from the file.
    comments = {"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff", nullptr};
    tag = " <- p-orbital";
  } else if (typ == "QUAD") {
    comments = {"!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)",
                "! Phi(21-)    A(20+)  Phi(20+)      Zeff"};
    tag = " <- d-orbital";
  } else if (typ == "HXAP") {
    comments = {"!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)",
                "! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)", "!     Zeff"};
    tag = " <- f-orbital";
  } else if (typ == "DISP") {
    comments = {"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ",
                "! Phi(00+)   Zeff(p)   Zeff(s)"};
    tag = " <- sp-hybrid orbital";
  } else {
    comments = {nullptr, nullptr};
  }
  for (std::size_t i = 0; i < comments.size(); ++i) {
    if (comments[i]) out.text(comments[i]);
    // Each pair starts seven slots after the one before: 19, 26, 33 and so on.
    const int first = 19 + 7 * static_cast<int>(i);
    pcr_record v, c;
    for (int k = first; k < first + 7; ++k) {
      v.f(XL(a, k), 10, 5);
      c.f(A(a, k), 10, 2);
    }
    if (i == 0) v.a(tag);
    out.put(v);
    out.put(c);
  }
  // The extra lines of a type come after all its form-factor pairs. A type is either "SASH" or one
  // of the multipole kinds, so at most one of the two calls writes something.
  if (typ == "SASH") write_sash(out, a);
  if (multipole_kind(typ)) write_multipole(out, a, typ);
}

// A moment, betas or displacement-mode pair of a magnetic-list atom.
void tagged_pair(pcr_writer& out, int a, int first, int count, const char* tag) {
  // Values and codewords share a width of 10 and start in the first column, so they line up
  // without leading blanks. The tag follows the values only.
  pcr_record v, c;
  for (int k = first; k < first + count; ++k) {
    v.f(XL(a, k), 10, 5);
    c.f(A(a, k), 10, 2);
  }
  out.put(v.a(tag));
  out.put(c);
}

// Shared by kinds 10 and 15, which differ in the last integer: kind 10 passes sp_species, kind 15
// the number of displacement blocks that follow the atom.
void magnetic_list_line(pcr_writer& out, int n, int a, int last) {
  out.word("The label of atom " + std::to_string(a - first_atom(n)) + " of phase" + i3(n), ATEXT(a), len_ATEXT);
  out.word("The type of atom '" + crystlib::rtrim(ATEXT(a)) + "'", NTYP(a), len_NTYP);
  pcr_record r;
  r.a(crystlib::pad(ATEXT(a), 4)).x(1).a(crystlib::pad(NTYP(a), 4)).x(3).i(IMAGR(a), 4).x(1).i(IKV(a), 2).x(1);
  for (int k = 1; k <= 5; ++k) r.f(XL(a, k) * (k <= 3 ? layer_factor(n, k) : 1.0f), 10, 5);
  out.put(r.i(N_T(a), 5).i(last, 5).x(2).a(crystlib::rtrim(ATM_INFO(a))));
  pcr_record c;
  // Twenty blanks match label, type, IMAGR and IKV with their spacing in the line above (4 + 1 + 4
  // + 3 + 4 + 1 + 2 + 1).
  c.x(20);
  for (int k = 1; k <= 5; ++k) c.f(A(a, k), 10, 2);
  out.put(c);
}

// Atoms of phases with |Jbt| 10: nuclear and magnetic values in one list.
void kind10_atoms(pcr_writer& out, int n) {
  out.text("!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes");
  if (JBT(n) == -10 && JHELIX(n) == 2)
    out.text("!     Mr       Mi        Chi        Phi      Theta   unused      MagPh  / Line below:Codes");
  else if (JBT(n) == -10)
    out.text("!     Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  / Line below:Codes");
  else if (ISYM(n) == -2)
    out.text("!     C1       C2        C3        C4        C5        C6      MagPh  / Line below:Codes");
  else
    out.text("!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh  / Line below:Codes");
  out.text("!    beta11   beta22   beta33   beta12   beta13   beta23  / Line below:Codes");
  const int offset = first_atom(n);
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
    magnetic_list_line(out, n, a, sp_species(a));
    // The sign of N_T counts here, unlike in nuclear_atoms. Kind 1 writes slots 6 to 12, kind 2
    // slots 13 to 18 and kind 3 both. Kind 4 writes form factors, 5 adds the betas to them, and -5
    // writes them without betas. Other values leave the atom with its first two lines.
    const int nt = N_T(a);
    if (nt == 1 || nt == 3) tagged_pair(out, a, 6, 7, " <-MagPar");
    if (nt == 2 || nt == 3) tagged_pair(out, a, 13, 6, " <-Betas");
    if (nt == 4 || nt == 5 || nt == -5) {
      magnetic_form_factors(out, a);
      if (nt == 5) {
        out.text("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
        tagged_pair(out, a, 13, 6, " <-Betas");
      }
    }
  }
}

// Atoms of phases with |Jbt| 15: magnetic values and displacement modes.
void kind15_atoms(pcr_writer& out, int n) {
  out.text("!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki");
  out.text("!Line below:Codes");
  if (JBT(n) == -15) {
    out.text("!     Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  Dep  Dvek");
    out.text("!Line below:Codes");
  } else {
    out.text("!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek");
    out.text("!Line below:Codes ");
  }
  out.text("!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
  const int offset = first_atom(n);
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
    // The count nk(a) goes into the atom's own line, and the loop at the end of the atom writes
    // that many blocks, so both must use the same number.
    magnetic_list_line(out, n, a, nk(a));
    const int nt = N_T(a);
    if (nt == 4 || nt == 5) {
      for (int first : {19, 26}) {
        pcr_record v, c;
        for (int k = first; k < first + 7; ++k) {
          v.f(XL(a, k), 10, 5);
          c.f(A(a, k), 10, 2);
        }
        out.put(v);
        out.put(c);
      }
      if (nt == 5) tagged_pair(out, a, 13, 6, " <-Betas");
    } else if (nt == 2) {
      // The reader takes the betas of every such atom.
      tagged_pair(out, a, 13, 6, " <-Betas");
    } else if (nt != 0) {
      // Reached for every nonzero kind other than 2, 4 and 5, so kinds 1 and 3 both write slots 6
      // to 12. Kind 0 writes neither moment nor betas.
      tagged_pair(out, a, 6, 7, " <-MagPar");
    }
    for (int i = 1; i <= nk(a); ++i) {
      // Block i starts at slot 19 + 7 * (i - 1): the first takes 19 to 25, the second 26 to 32.
      // This is the same numbering that the form-factor pairs above use.
      const int s = 19 + 7 * (i - 1);
      pcr_record v, c;
      for (int k = s; k < s + 7; ++k) {
        v.f(XL(a, k), 10, 5);
        c.f(A(a, k), 10, 2);
      }
      out.put(v.i(IDEPR(a, i), 5).i(IDKV(a, i), 5).a(" <-DepPar"));
      out.put(c);
    }
  }
}

// Rigid-body atoms (|Jbt| 4): first atoms of groups, members and free
// atoms, sorted by their labels as the reader sorts them.
void rigid_atoms(pcr_writer& out, int n) {
  if (rigid_angles_in_radians) {
    // The run held the angles in radians: they go back to degrees, as read.
    const int offset = first_atom(n);
    // The conversion changes the stored values themselves, and the lines below are then written
    // from them. It must therefore be finished before any line is put out. Atoms whose IKV is not
    // positive are skipped, and their values are written as they are.
    for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
      if (IKV(a) <= 0) continue;
      const int kind = IMAGR(a);
      // Kinds 0 and 3 hold angles in slots 10 and 11, kind 2 only in slot 10, and kind 1 in
      // neither. The choice of decimals for first atoms and members further down repeats this
      // rule, so a change here has to be made there too.
      if (kind == 0 || kind == 3) {
        XL(a, 10) *= to_degrees;
        XL(a, 11) *= to_degrees;
      } else if (kind == 2) {
        XL(a, 10) *= to_degrees;
      }
      // The first atom of a group carries three more angles, in slots 7, 8 and 15. The test on the
      // label comes after the one on IKV, so they are converted only when that is positive.
      if (is_first(ATEXT(a))) {
        XL(a, 7) *= to_degrees;
        XL(a, 8) *= to_degrees;
        XL(a, 15) *= to_degrees;
      }
    }
  }
  const int offset = first_atom(n);
  bool z_matrix = false;
  // One atom whose slot 6 rounds to 4 or -4 is enough to choose the other heading for the whole
  // list. The layout of the lines below does not depend on it.
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) z_matrix = z_matrix || std::lround(std::fabs(XL(a, 6))) == 4;
  out.text("!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  out.text(z_matrix ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                    : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
    const std::string label = crystlib::rtrim(ATEXT(a));
    out.word("The label of atom " + std::to_string(a - offset) + " of phase" + i3(n), ATEXT(a), len_ATEXT);
    out.word("The type of atom '" + label + "'", NTYP(a), len_NTYP);
    // Three cases follow from the label: first atom of a group, free atom, or member. First is
    // tested before free, so a label that fits both counts as first.
    const bool first = is_first(ATEXT(a));
    const bool free = !first && is_free(ATEXT(a));
    const int deg = IKV(a), kind = IMAGR(a);
    // Free atoms are not tested because their lines carry 0 in place of the kind. For the others a
    // kind outside 0 to 3 is refused and the atom skipped, while the remaining atoms are still
    // gone through so that their problems are reported too.
    if ((first || !free) && (kind < 0 || kind > 3)) {
      out.refuse("The coordinate kind" + i3(kind) + " of rigid-body atom '" + label + "' has no written form");
      continue;
    }
    pcr_record r;
    r.a(crystlib::pad(ATEXT(a), 4)).x(1).a(crystlib::pad(NTYP(a), 4)).x(2);
    for (int k = 1; k <= 5; ++k) r.f(XL(a, k) * (k <= 3 ? layer_factor(n, k) : 1.0f), 9, 5);
    if (free) {
      // A free atom may take the short form only if everything that form leaves out is zero:
      // values 6 to 8, 15 and 16, and codewords 6 to 8 and 15. A single nonzero one sends it to
      // the long form below, so nothing is dropped.
      bool plain = true;
      for (int k : {6, 7, 8, 15, 16}) plain = plain && XL(a, k) == 0.0f;
      for (int k : {6, 7, 8, 15}) plain = plain && A(a, k) == 0.0f;
      if (plain) {
        out.put(r.x(20).a(" 0 0 0 ").i(sp_pointers(a), 3).x(2).a(crystlib::rtrim(ATM_INFO(a))));
        pcr_record c, v, w;
        c.x(11);
        for (int k = 1; k <= 5; ++k) c.f(A(a, k), 9, 2);
        v.x(2);
        w.x(2);
        for (int k = 9; k <= 14; ++k) {
          v.f(XL(a, k), 9, 5);
          w.f(A(a, k), 9, 2);
        }
        out.put(c);
        out.put(v);
        out.put(w);
        continue;
      }
    }
    if (first || free) {
      // Angles get special treatment only in the first atom of a group with a positive IKV. The
      // long form of a free atom is written with fixed decimals throughout.
      const bool angles = first && deg > 0;
      for (int k = 6; k <= 8; ++k) {
        // Angles converted from radians take the decimals that read back.
        if (angles && k > 6)
          r.f_exact(XL(a, k), 9, 3);
        else
          r.f(XL(a, k), 9, 5);
      }
      out.put(r.i(sp_pointers(a), 3).x(2).a(crystlib::rtrim(ATM_INFO(a))));
      pcr_record c;
      c.x(11);
      for (int k = 1; k <= 8; ++k) c.f(A(a, k), 9, 2);
      out.put(c);
      pcr_record v;
      v.x(2);
      for (int k = 9; k <= 16; ++k) {
        bool angle = false;
        // Slots 15 and 16 count as angles for every kind, slots 10 and 11 only for the kinds that
        // hold them there.
        if (angles) angle = k >= 15 || ((kind == 0 || kind == 3) && (k == 10 || k == 11)) || (kind == 2 && k == 10);
        // Slots 12, 13 and 14 of a first atom are a position, so they are scaled like the
        // coordinates: k - 11 turns them into axes 1, 2 and 3.
        const float f = first && k >= 12 && k <= 14 ? layer_factor(n, k - 11) : 1.0f;
        if (angle)
          v.f_exact(XL(a, k), 9, 3);
        else
          v.f(XL(a, k) * f, 9, 5);
      }
      out.put(v.i(free ? 0 : deg, 6).i(free ? 0 : kind, 6));
      pcr_record w;
      w.x(2);
      // Slot 16 has a value but no codeword in this form, so the codewords end at 15 although the
      // values above run to 16.
      for (int k = 9; k <= 15; ++k) w.f(A(a, k), 9, 2);
      out.put(w);
      continue;
    }
    // A member: its connectivity integers, its three coordinates.
    bool extras = false;
    // The short lines of a member have no column for these values and codewords. They are refused
    // if any is not zero, since the file would otherwise lose them without notice.
    for (int k : {12, 13, 14, 15, 16}) extras = extras || XL(a, k) != 0.0f;
    for (int k : {6, 7, 8, 12, 13, 14, 15}) extras = extras || A(a, k) != 0.0f;
    if (extras)
      out.refuse("Rigid-body member '" + label + "' holds values its lines do not carry");
    bool integral = true;
    // All three values must be whole numbers for the integer form. With 1, 2 and 3 the line
    // carries three integers of four columns; with 1, 2 and 3.5 all three are written with five
    // decimals.
    for (int k = 6; k <= 8; ++k) integral = integral && XL(a, k) == std::nearbyint(XL(a, k));
    r.x(8);
    for (int k = 6; k <= 8; ++k) {
      if (integral)
        r.i(static_cast<int>(std::lround(XL(a, k))), 4);
      else
        r.f(XL(a, k), 9, 5);
    }
    out.put(r.x(7).i(sp_pointers(a), 3).x(2).a(crystlib::rtrim(ATM_INFO(a))));
    pcr_record c, v, w;
    c.x(11);
    for (int k = 1; k <= 5; ++k) c.f(A(a, k), 9, 2);
    v.x(2);
    w.x(2);
    for (int k = 9; k <= 11; ++k) {
      // The same rule for slots 10 and 11 as in the conversion above. Only the column format
      // depends on it; the codewords keep two decimals.
      const bool angle = deg > 0 && (((kind == 0 || kind == 3) && k >= 10) || (kind == 2 && k == 10));
      if (angle)
        v.f_exact(XL(a, k), 9, 3);
      else
        v.f(XL(a, k), 9, 5);
      w.f(A(a, k), 9, 2);
    }
    out.put(c);
    out.put(v);
    out.put(w);
  }
  rigid_angles_in_radians = false;
}

// Only the size 2 of JDIST asks for these lines, and its sign chooses which of the two conventions
// the heading names. The matrix is written as stored in both cases. Each line holds one row of it
// followed by one component of the origin.
void write_cell_transformation(pcr_writer& out, int n) {
  if (std::abs(JDIST(n)) != 2) return;
  out.text("! Multiple Cell Transformation (origin in old cell)");
  out.text(JDIST(n) == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M "
                         : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
  for (int r = 1; r <= 3; ++r) {
    pcr_record l;
    for (int c = 1; c <= 3; ++c) l.f_exact(Rot_cell(n, r, c), 6, 1);
    out.put(l.f(T_cell(n, r), 9, 4));
  }
}

// ------------------------------------------------------------ profile block

void slot_pair(pcr_writer& out, int n, int p, std::initializer_list<int> slots, char kind, int w, int d, int wc,
               int dc, const int* trailing = nullptr, int wt = 0) {
  // Takes the slots in the order given, which is what the columns of many profile lines need,
  // while slot_run serves consecutive slots. Values and codewords are filled in the same pass, so
  // they cannot get out of step. The optional integer goes behind the values only.
  pcr_record v, c;
  for (int s : slots) {
    if (kind == 'E')
      v.e(PAR(n, s, p), w, d);
    else
      v.f(PAR(n, s, p), w, d);
    c.f(APAR(n, s, p), wc, dc);
  }
  if (trailing) v.i(*trailing, wt);
  out.put(v);
  out.put(c);
}

// ------------------------------------------------------------ anisotropic lines

// A values line of slots first..first+count-1 and its codewords line.
void slot_run(pcr_writer& out, int n, int p, int first, int count, char kind, int w, int d, int wc, int dc) {
  pcr_record v, c;
  for (int s = first; s < first + count; ++s) {
    if (kind == 'E')
      v.e(PAR(n, s, p), w, d);
    else
      v.f(PAR(n, s, p), w, d);
    c.f(APAR(n, s, p), wc, dc);
  }
  out.put(v);
  out.put(c);
}

// The line carries the three components of a vector and has no codewords, so no second line
// follows it.
void axis_line(pcr_writer& out, const rarray<2>& v, int n, const char* what) {
  out.put(pcr_record().f(v(n, 1), 8, 4).f(v(n, 2), 8, 4).f(v(n, 3), 8, 4).x(12).a(what));
}

// One pair of lines in a strain or shift model: its heading, the first slot and the number of
// consecutive slots. The tables of write_shift_lines and write_strain_lines are made of these.
struct coefficient_line {
  const char* comment;
  int first, count;
};

// Called only if JSOL is not zero. The first pair and the model number ISHIF are written in every
// case; the model then decides whether an axis, a list of reflection conditions, a table of
// coefficients or nothing more follows.
void write_shift_lines(pcr_writer& out, int n, int p) {
  out.text("!   Shift1    Shift2    Shift3    ModS");
  pcr_record v, c;
  for (int s = 38; s <= 40; ++s) {
    v.f(PAR(n, s, p), 10, 5);
    c.f(APAR(n, s, p), 10, 2);
  }
  out.put(v.i(ISHIF(n), 8));
  out.put(c);
  const int mods = ISHIF(n);
  if (mods == 1 || mods == -1) {
    axis_line(out, PSH, n, " Shift-cos(1) or Shift-sin(-1) axis");
    return;
  }
  // Here a negative model is a count: -3 writes three conditions, with values in slots 64 to 66.
  // The limit of 10 ends them at slot 73. -102 is kept out because it names a coefficient table
  // and is handled in the switch.
  if (mods < -1 && mods != -102) {
    out.text("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
    for (int i = 1; i <= std::min(-mods, 10); ++i) {
      pcr_record r;
      r.x(13);
      for (int k = 1; k <= 5; ++k) r.i(SHFT(k, i, n), 7);
      out.put(r.f(PAR(n, 63 + i, p), 12, 5).f(APAR(n, 63 + i, p), 10, 3));
    }
    return;
  }
  static const char* const d4_a = "!   D4_400      D4_040      D4_004      D4_220      D4_202";
  static const char* const d4_104 = "!   D4_400      D4_004      D4_220      D4_202 ";
  static const char* const d4_107 = "!   D4_400      D4_004      D4_112      D4_211";
  static const char* const d4_108 = "!   D4_400      D4_004      D4_112";
  static const char* const d4_113 = "!   D4_400      D4_220    ";
  std::vector<coefficient_line> lines;
  // The D2 coefficients start at slot 64 and the D4 ones at 70 in every table, so a model with
  // fewer D2 terms leaves slots in between unwritten. Model 104 writes 64 and 65, then 70 to 73.
  // An unknown model leaves the list empty and adds no lines.
  switch (mods) {
    case 101:
      lines = {{"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 64, 6},
               {d4_a, 70, 5},
               {"!   D4_022      D4_211      D4_121      D4_112      D4_310", 75, 5},
               {"!   D4_301      D4_130      D4_103      D4_013      D4_031", 80, 5}};
      break;
    case 102:
      lines = {{"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 64, 4},
               {d4_a, 70, 5},
               {"!   D4_022      D4_121      D4_301      D4_103", 75, 4}};
      break;
    case -102:
      lines = {{"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 64, 4},
               {d4_a, 70, 5},
               {"!   D4_022      D4_112      D4_310      D4_130", 75, 4}};
      break;
    case 103:
      lines = {{"!   D2_200      D2_020      D2_002    (Laue:mmm)", 64, 3},
               {"!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 70, 6}};
      break;
    case 104: lines = {{"!   D2_200      D2_002     (Laue:4/m)", 64, 2}, {d4_104, 70, 4}}; break;
    case 105: lines = {{"!   D2_200      D2_002     (Laue:4/mmm) ", 64, 2}, {d4_104, 70, 4}}; break;
    case 106: lines = {{"!   D2_200      D2_002     (Laue:-3 R)  ", 64, 2}, {d4_107, 70, 4}}; break;
    case 107: lines = {{"!   D2_200      D2_002     (Laue:-3m R)", 64, 2}, {d4_107, 70, 4}}; break;
    case 108: lines = {{"!   D2_200      D2_002     (Laue:-3 H)", 64, 2}, {d4_108, 70, 3}}; break;
    case 109: lines = {{"!   D2_200      D2_002     (Laue:-3m1)", 64, 2}, {d4_108, 70, 3}}; break;
    case 110: lines = {{"!   D2_200      D2_002     (Laue:-31m)", 64, 2}, {d4_108, 70, 3}}; break;
    case 111: lines = {{"!   D2_200      D2_002     (Laue:6/m)", 64, 2}, {d4_108, 70, 3}}; break;
    case 112: lines = {{"!   D2_200      D2_002     (Laue:6/mmm)", 64, 2}, {d4_108, 70, 3}}; break;
    case 113: lines = {{"!   D2_200     (Laue: m3)", 64, 1}, {d4_113, 70, 2}}; break;
    case 114: lines = {{"!   D2_200     (Laue: m3m)", 64, 1}, {d4_113, 70, 2}}; break;
    default: break;
  }
  for (const coefficient_line& l : lines) {
    out.text(l.comment);
    slot_run(out, n, p, l.first, l.count, 'F', 12, 5, 12, 2);
  }
}

// A size of 1 writes an axis, -2 to -9 a list of conditions, and 15 or more, except 30, a set of
// coefficients. All of these except the axis take their values from slot 51 on.
void write_size_lines(pcr_writer& out, int n, int p) {
  const int sm = ISI(n);
  if (std::abs(sm) == 1) {
    axis_line(out, PSZ, n, " Platelet-Needle vector (Size)");
    return;
  }
  if (sm >= -9 && sm <= -2) {
    out.text("! Selective Size-Broadening:");
    out.text("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
    // The negative model is the number of conditions: -3 writes three, with the values of slots 51
    // to 53 and their codewords on the same lines.
    for (int i = 1; i <= -sm; ++i) {
      pcr_record r;
      for (int k = 1; k <= 3; ++k) r.i(cod_hkl(k, i, n), 3);
      r.x(4);
      for (int k = 1; k <= 5; ++k) r.i(SIZT(k, i, n), 7);
      out.put(r.f(PAR(n, 50 + i, p), 12, 5).f(APAR(n, 50 + i, p), 10, 3));
    }
    return;
  }
  // Model 30 is left out here because write_strain_lines writes its six values in the quadratic
  // form.
  if (std::abs(sm) <= 14 || sm == 30) return;
  // The reader takes six coefficients from the first line and three from
  // the second: the lines carry as many, so that every slot reads back.
  struct harmonic {
    const char* first;
    const char* second;
  };
  static const harmonic names[] = {
      {"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", "!   Y42-       Y44+        Y44-"},
      {"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", "!   Y66+ "},
      {"!   K00        K41         K61        K62         K81 ", nullptr},
      {"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", nullptr},
      {"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", nullptr},
      {"!   Y00        Y20         Y40        Y43+        Y43- ", nullptr},
      {"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", "!   Y64+       Y64-+ "},
      {"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", nullptr}};
  // Models 15 to 22 have headings of their own, at index 0 to 7 of the table; larger ones get a
  // general heading. The second heading is missing for models without a second line, and the
  // condition below must not let those through to out.text.
  const int a = std::abs(sm);
  const harmonic h = a <= 22 ? names[a - 15] : harmonic{"!   Size coefficients", "!   Size coefficients"};
  out.text(h.first);
  slot_run(out, n, p, 51, 6, 'F', 11, 6, 11, 2);
  if (a == 15 || a == 16 || a == 21) {
    out.text(h.second);
    slot_run(out, n, p, 57, 3, 'F', 11, 6, 11, 2);
  }
}

// Uses slots 51 to 56, the same as the first size line of the harmonic models, but with exponents
// in the format. The flag adds the line that names the columns.
void generalised_size(pcr_writer& out, int n, int p, bool heading) {
  out.text(heading ? "! Generalised size parameters (quadratic form): " : "! Generalised size parameters (quadratic form):");
  if (heading) out.text("!      h2           k2           l2          2hk          2hl          2kl");
  slot_run(out, n, p, 51, 6, 'E', 13, 5, 13, 2);
}

void write_strain_lines(pcr_writer& out, int n, int p) {
  // ISTR chooses the form of the description and ISMO the model. The early returns matter: ISTR 3
  // and ISMO 0 end with the general parameters, and any ISTR other than 1, -1 and 4 never reaches
  // the tables.
  const int str = ISTR(n), smo = ISMO(n);
  if (str == 0 && smo == 7) axis_line(out, PST, n, " Axial vector for microstrains");
  if (str == 0 && smo > 8) {
    out.text("! 5 additional strain parameters (IstrainModel>8)");
    slot_run(out, n, p, 21, 5, 'F', 14, 5, 14, 2);
  }
  if (str == 2 || ISI(n) == 30) generalised_size(out, n, p, true);
  if (str == 3) {
    generalised_size(out, n, p, false);
    out.text("! 12 Additional strain parameters:");
    slot_run(out, n, p, 21, 6, 'E', 13, 5, 13, 2);
    slot_run(out, n, p, 27, 6, 'E', 13, 5, 13, 2);
    return;
  }
  if (std::abs(str) != 1 && str != 4) return;
  // Without a model the twelve parameters of slots 21 to 32 are written instead of a coefficient
  // table.
  if (smo == 0) {
    out.text("! 12 General strain parameters:");
    slot_run(out, n, p, 21, 6, 'E', 13, 5, 13, 2);
    slot_run(out, n, p, 27, 6, 'E', 13, 5, 13, 2);
    return;
  }
  // For ISTR -1 the size values stand in front of the strain coefficients; the order cannot be
  // swapped without the reader taking one for the other.
  if (str == -1) generalised_size(out, n, p, false);
  // ISTR 4 selects the harmonic headings. For the same model it can also change the number of
  // slots: model 4 writes 18 to 25 with it and 18 to 21 otherwise.
  const bool harmonic = str == 4;
  static const char* const q400 = "!   S_400         S_040         S_004         S_220         S_202";
  static const char* const q4b = "!       S_400         S_004         S_220         S_202";
  static const char* const q6 = "!       S_400         S_004         S_112         S_211";
  static const char* const q8 = "!       S_400         S_004         S_112";
  static const char* const q13 = "!       S_400         S_220";
  static const char* const h6a = "!       Y00           Y20           Y40           Y43+   (Strain)";
  static const char* const h6b = "!       Y43-                                             (Strain)";
  static const char* const h7a = "!       Y00           Y20           Y40           Y43-  (Strain)";
  static const char* const h7b = "!       Y60           Y63-          Y66+                (Strain)";
  std::vector<coefficient_line> lines;
  // Every table starts at slot 18. write_profile_block relies on this when it leaves slots 18 to
  // 20 out of the scale line, so a model added here has to be added to its condition there. A
  // model without a case writes no lines.
  switch (smo) {
    case 1:
      if (harmonic)
        lines = {{"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 18, 5},
                 {"!     Y22-                                                         (Strain)", 23, 5}};
      else
        lines = {{q400, 18, 5},
                 {"!   S_022         S_211         S_121         S_112         S_310", 23, 5},
                 {"!   S_301         S_130         S_103         S_013         S_031", 28, 5}};
      break;
    case 2:
      if (harmonic)
        lines = {{"!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 18, 5},
                 {"!       Y42+          Y42-          Y44+          Y44-               (Strain)", 23, 4}};
      else
        lines = {{q400, 18, 5}, {"!       S_022         S_121         S_301         S_103", 23, 4}};
      break;
    case -2:
      if (harmonic)
        lines = {{"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 18, 5},
                 {"!     Y42+          Y42-         Y44+          Y44-                (Strain)", 23, 4}};
      else
        lines = {{"!       S_400         S_040         S_004         S_220         S_202", 18, 5},
                 {"!       S_022         S_112         S_310         S_130", 23, 4}};
      break;
    case 3:
      lines = {{harmonic ? "!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)"
                         : "!      S_400        S_040        S_004        S_220        S_202        S_022",
                18, 6}};
      break;
    case 4:
      if (harmonic)
        lines = {{"!       Y00           Y20           Y40           Y44+  (Strain)", 18, 4},
                 {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 22, 4}};
      else
        lines = {{q4b, 18, 4}};
      break;
    case 5:
      if (harmonic)
        lines = {{"!       Y00           Y20           Y40           Y44+   (Strain)", 18, 4},
                 {"!       Y60           Y64+                               (Strain)", 22, 4}};
      else
        lines = {{q4b, 18, 4}};
      break;
    case 6:
      if (harmonic)
        lines = {{h6a, 18, 4}, {h6b, 22, 4}};
      else
        lines = {{q6, 18, 4}};
      break;
    case 7:
      if (harmonic)
        lines = {{h7a, 18, 4}, {h7b, 22, 4}};
      else
        lines = {{q6, 18, 4}};
      break;
    case 8:
      if (harmonic)
        lines = {{h6a, 18, 4}, {h6b, 22, 4}};
      else
        lines = {{q8, 18, 3}};
      break;
    case 9:
    case 10:
      if (harmonic)
        lines = {{h7a, 18, 4}, {h7b, 22, 4}};
      else
        lines = {{q8, 18, 3}};
      break;
    case 11:
      if (harmonic)
        lines = {{"!       Y00           Y20           Y40           Y60     (Strain)", 18, 4},
                 {"!       Y66+          Y66-                                (Strain)", 22, 4}};
      else
        lines = {{q8, 18, 3}};
      break;
    case 12:
      if (harmonic)
        lines = {{"!       Y00           Y20           Y40           Y60      (Strain)", 18, 4},
                 {"!       Y66+                                               (Strain)", 22, 4}};
      else
        lines = {{q8, 18, 3}};
      break;
    case 13:
      lines = {{harmonic ? "!         K00            K41           K61           K62           K81   (Strain)" : q13, 18, 5}};
      break;
    case 14:
      lines = {{harmonic ? "!          K00           K41           K61           K81   (Strain)" : q13, 18, 5}};
      break;
    default: break;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const coefficient_line& l = lines[k];
    out.text(l.comment);
    if (smo == 3)
      slot_run(out, n, p, l.first, l.count, 'F', 13, 6, 13, 2);
    else if (smo == 2 && !harmonic && k == 0)
      slot_run(out, n, p, l.first, l.count, 'F', 14, 6, 14, 6);
    else
      slot_run(out, n, p, l.first, l.count, 'F', 14, 6, 14, 2);
  }
}

// Shift, size and strain lines have to follow in this order. The Lorentzian line comes last and
// depends on the peak shape as well as on the strain flags.
void write_anisotropic_lines(pcr_writer& out, int n, int p) {
  if (JSOL(n) != 0) write_shift_lines(out, n, p);
  write_size_lines(out, n, p);
  write_strain_lines(out, n, p);
  const int str = ISTR(n);
  if (peak_shapes::traits(NPRO(n, p)).size_strain_models && (ISMO(n) != 0 || str == 1 || str == 3)) {
    out.text("!  Lorentzian strain coeff.+ code ");
    // Value and codeword share one line here, unlike the pairs above.
    out.put(pcr_record().f(PAR(n, 33, p), 14, 5).f(APAR(n, 33, p), 14, 5));
  }
}

// The comment line of four exponential terms of a time-of-flight pattern
// with a resolution file: the resolution file's terms plus the shifts.
void instrumental_line(pcr_writer& out, int n, int p, std::array<int, 4> slots, std::array<float, 4> inst) {
  // The line starts with '!' and is for information only. PAR holds just the shifts, and each is
  // added to the term of the same position in the second array, so both arrays must be given in
  // the same order. The shifts themselves are written again in the pair below it.
  pcr_record r;
  r.a("!  Instr. par. + shifts:");
  for (int k = 0; k < 4; ++k) r.f(PAR(n, slots[static_cast<std::size_t>(k)], p) + inst[static_cast<std::size_t>(k)], 12, 6);
  out.put(r.a(" <- Only shifts are refined"));
}

// The width line: LorSiz (slot 51) stands here unless the size lines of a
// spherical-harmonic model carry it.
void width_line(pcr_writer& out, int n, int p, int d, int dc, int wt) {
  pcr_record v, c;
  for (int s : {3, 4, 5, 15, 16, 34, 51}) {
    // When slot 51 belongs to the size lines its column is filled with 0, not left out. The number
    // of items stays at seven, and the size model after them keeps its place.
    const bool shown = s != 51 || ISI(n) < 15;
    v.f(shown ? PAR(n, s, p) : 0.0f, 11, d);
    c.f(shown ? APAR(n, s, p) : 0.0f, 11, dc);
  }
  out.put(v.i(ISI(n), wt));
  out.put(c);
}

// The cell line: the direct cell after the crystal-system equalities (the
// slots hold the metric coefficients by then), and its codewords.
void write_cell_line(pcr_writer& out, int n, int p) {
  out.text("!     a          b         c        alpha      beta       gamma      #Cell Info");
  pcr_record v, c;
  // In hexagonal axes the hk metric term follows a's codeword, but gamma
  // itself stays 120: its codeword is written as 0, as the user gave it.
  const bool hexagonal = NUMSPG(n) >= 8 && NUMSPG(n) <= 12;
  for (int k = 1; k <= 6; ++k) {
    // The codewords of the six cell values are in slots 6 to 11, in the same order as the values,
    // so k = 1 takes slot 6.
    v.f(SAVEC(n, k, p), 11, 6);
    c.f(hexagonal && k == 6 ? 0.0f : APAR(n, 5 + k, p), 11, 5);
  }
  v.x(3).a(crystlib::rtrim(CEL_INFO(n)));
  out.put(v);
  out.put(c);
}

// The lines of a profile block that both forms carry after the cell:
// second-wavelength widths, the additional pair, the anisotropic lines,
// further parameters and special reflections.
void write_common_tail(pcr_writer& out, int n, int p) {
  // Runs at the end of both forms of the profile block. Each part depends on its own flag, and
  // parts that are not asked for write nothing, not even a heading.
  const bool tof = IXUNIT(p) == 1;
  const peak_shapes::peak_shape& shape = peak_shapes::traits(NPRO(n, p));
  if (IUVW(p) == 1) {
    out.text("!Additional U,V,W parameters for Lambda2");
    pcr_record v, c;
    for (int s = 43; s <= 45; ++s) {
      v.f(PAR(n, s, p), 11, 6);
      c.f(APAR(n, s, p), 11, 6);
    }
    out.put(v.a("   <--  U2,V2,W2 for lambda(2) "));
    out.put(c);
  }
  if (shape.items_41_42_read) {
    const char* tail = "            Shape: Shp1 CShp1 & Shp2 CShp2";
    // The same two slots, 41 and 42, are written in either case. The type of the pattern only
    // changes how the heading and the note at the end describe them.
    if (JOBTYP(p) == -1) {
      out.text("!Absorption correction parameters");
      tail = "            ABS: ABSCOR1  ABSCOR2";
    } else {
      out.text(shape.axial_divergence ? "!Additional asymmetry parameters (S_L, D_L)" : "!Additional shape parameters");
    }
    out.put(pcr_record().f(PAR(n, 41, p), 10, 5).f(APAR(n, 41, p), 8, 2).f(PAR(n, 42, p), 10, 5).f(APAR(n, 42, p), 8, 2).a(tail));
  }
  write_anisotropic_lines(out, n, p);
  if (IFURT(n) > 0) {
    out.text("! TLS parameters: ");
    // Parameter i has its value and codeword in slot 97 + i, so the first one is slot 98.
    for (int i = 1; i <= IFURT(n); ++i) {
      out.word("The label of further parameter " + std::to_string(i) + " of phase" + i3(n), NAMEF(n, i), len_NAMEF);
      out.put(pcr_record().a(crystlib::pad(NAMEF(n, i), len_NAMEF)).f(PAR(n, 97 + i, p), 14, 6).f(APAR(n, 97 + i, p), 14, 6));
    }
  }
  // Special reflections.
  const int nsp = Nref_sp(n, p);
  if (nsp > 0) {
    int m0 = 0;
    // Special reflections of all phases of a pattern are numbered in one run. m0 counts those of
    // the phases before this one, with negative counts taken as 0, just as first_atom does for
    // atoms.
    for (int q = 1; q < n; ++q) m0 += std::max(Nref_sp(q, p), 0);
    out.text("! Special reflections: ");
    out.text("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift");
    for (int j = 1; j <= nsp; ++j) {
      // Each reflection takes three slots from 98 on. If phase 1 has two reflections, the first
      // one of phase 2 has m0 = 2 and starts at 98 + 3 * 2 = 104, which uses 104 to 106.
      const int s = 98 + 3 * (m0 + j - 1);
      pcr_record r;
      for (int c = 1; c <= 3; ++c) r.i(hkl_sp(c, j, n, p), 4);
      r.i(hkl_sp(4, j, n, p), 5);
      if (tof)
        r.f(PAR(n, s, p), 12, 3);
      else
        r.g(PAR(n, s, p), 13, 5);
      r.f(APAR(n, s, p), 12, 3).f(PAR(n, s + 1, p), 12, 5).f(APAR(n, s + 1, p), 12, 3);
      r.f(PAR(n, s + 2, p), 12, 5).f(APAR(n, s + 2, p), 12, 3);
      out.put(r);
    }
  }
}

// Slot of the population fraction of domain d in the scale-factor form.
int domain_slot(int d) {
  // The fractions fill the slots that the scale-factor form leaves free. The list steps over 6 to
  // 11, whose codewords belong to the cell, over 13 to 19, which hold extinction, and over 35.
  // There are 23 places, so a domain outside that range gives 0, which is not a valid slot.
  static const int slots[] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  return d >= 1 && d <= 23 ? slots[d - 1] : 0;
}

// The scale-factor form of a profile block (integrated intensities):
// scale factors or domain fractions, extinction, cell, and the x-Lambda/2
// line.
void write_scale_factor_block(pcr_writer& out, int n, int p) {
  const int nd = N_domains(n);
  if (nd > 0) {
    // The fraction of the last domain is what the others leave.
    auto fraction = [&](int d) {
      // The last domain has no parameter of its own. With three domains and stored fractions 0.5
      // and 0.3, the third is written as 1 - 0.8 = 0.2. A single domain gives 1, as the sum is
      // then empty.
      if (d < nd) return PAR(n, domain_slot(d), p);
      float sum = 0.0f;
      for (int k = 1; k < nd; ++k) sum += PAR(n, domain_slot(k), p);
      return 1.0f - sum;
    };
    auto header = [&](int from, int to, bool first) {
      pcr_record h;
      h.a(first ? "!    Scale   " : "!");
      for (int d = from; d <= to; ++d) h.a(first ? "        Dom" + std::to_string(d) : "       Dom" + ff::write("(i2.2)", {d}));
      out.put(h);
    };
    out.text("!  Scale Factor + Domain Fractions ");
    // Six domains still fit on the first line, the sixth being the computed remainder. With seven
    // or more, the first line stops at five, since a sixth fraction would then be a parameter
    // whose codeword has no column here.
    const int first_last = nd <= 6 ? nd : 5;
    header(1, first_last, true);
    pcr_record v, c;
    v.x(1).e(PAR(n, 1, p), 12, 4);
    c.x(1);
    for (int d = 1; d <= first_last; ++d) v.f(fraction(d), 12, 6);
    // Always six codewords: the scale factor's, then those of the first five domains. The number
    // does not shrink when the phase has fewer domains.
    for (int s : {1, 2, 3, 4, 5, 12}) c.f(APAR(n, s, p), 12, 2);
    out.put(v);
    out.put(c);
    int from = 6;
    while (from <= nd) {
      // Up to seven remaining domains go on one line, otherwise six. With 12 domains the line
      // after the first holds 6 to 12; with 13 it holds 6 to 11, and 12 and 13 follow on another.
      // The seventh value can only be the computed fraction, so six codewords are enough.
      const int to = nd - from + 1 <= 7 ? nd : from + 5;
      header(from, to, false);
      pcr_record fv, fc;
      fv.x(1);
      fc.x(1);
      for (int d = from; d <= to; ++d) fv.f(fraction(d), 12, 6);
      // The limit of 23 keeps domain_slot inside its list. Codewords may be written for places
      // beyond the last domain, to fill the six columns.
      for (int d = from; d <= std::min(from + 5, 23); ++d) fc.f(APAR(n, domain_slot(d), p), 12, 2);
      out.put(fv);
      out.put(fc);
      from = to + 1;
    }
  } else {
    out.text("!  Scale Factors ");
    // A count of 0 means the first six factors only, and then the count itself is not written and
    // the heading does not name it.
    const int m = NUM_SCALE(n);
    out.text(m == 0 ? "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6"
                    : "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
    pcr_record v, c;
    for (int s : {1, 2, 3, 4, 5, 12}) {
      v.e(PAR(n, s, p), 12, 4);
      c.f(APAR(n, s, p), 12, 2);
    }
    if (m != 0) v.i(m, 6);
    out.put(v);
    out.put(c);
    struct more {
      int above;
      const char* comment;
      std::vector<int> slots;
    };
    const more lines[] = {{6, "!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ", {20, 21, 22, 23, 24, 25}},
                          {12, "!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ", {26, 27, 28, 29, 30, 31}},
                          {18, "!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  ", {32, 33, 34, 36, 37, 38}}};
    for (const more& l : lines) {
      // Lines are written whole: with 14 factors the lines above 6 and above 12 both appear, which
      // makes 18 values. The limits rise, so the first one not exceeded ends the loop.
      if (m <= l.above) break;
      out.text(l.comment);
      pcr_record lv, lc;
      for (int s : l.slots) {
        lv.e(PAR(n, s, p), 12, 4);
        lc.f(APAR(n, s, p), 12, 2);
      }
      out.put(lv);
      out.put(lc);
    }
  }
  out.text("!  Extinction Parameters ");
  out.text("! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model");
  {
    pcr_record v, c;
    for (int s = 13; s <= 19; ++s) {
      v.e(PAR(n, s, p), 11, 4);
      c.f(APAR(n, s, p), 11, 2);
    }
    out.put(v.i(IEXTINC(n), 4));
    out.put(c);
  }
  write_cell_line(out, n, p);
  out.text("! x-Lambda/2  +          Not yet used parameters");
  // Slots 35 to 39 are written as one run, whatever the block above has used.
  slot_run(out, n, p, 35, 5, 'F', 12, 5, 12, 2);
}

void write_profile_block(pcr_writer& out, int n, int p) {
  const bool tof = IXUNIT(p) == 1;
  const peak_shapes::peak_shape& shape = peak_shapes::traits(NPRO(n, p));
  // Either condition leads to the scale-factor form. IRF is tested by its size, after write_flags
  // may have changed it for a profile-matching phase. Both forms finish with write_common_tail, so
  // this branch calls it before it returns.
  if (std::abs(IRF(n, p)) == 4 || ICRYG == 4) {
    write_scale_factor_block(out, n, p);
    write_common_tail(out, n, p);
    return;
  }
  out.text("!-------> Profile Parameters for Pattern #" + i3(p));
  // Scale line: the strain columns hold slots 18 to 20 (no strain model).
  const int strain_model = ISMO(n);
  out.text(tof ? "!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model"
                : "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
  {
    // Str1 to Str3 stand here unless the strain lines carry them (the
    // strain coefficients of a strain model from slot 18 on).
    const int str = ISTR(n), smo = ISMO(n);
    // True unless write_strain_lines is going to write a table from slot 18 on. With ISTR 1 and
    // ISMO 4 the table carries slots 18 to 21, so this line shows zeros for Str1 to Str3; with
    // ISTR 1 and ISMO 0 the general parameters start at 21 and the columns stay here.
    const bool strain_columns = !((std::abs(str) == 1 || str == 4) && ((smo >= 1 && smo <= 14) || smo == -2));
    const int w = tof ? 9 : 10, d = tof ? 4 : 5, dc = tof ? 2 : 3;
    pcr_record v, c;
    v.e(PAR(n, 1, p), 12, 5);
    c.f(APAR(n, 1, p), 12, 5);
    // The order follows the heading: slot 17 stands in front of slot 2. Both are below 18 and are
    // therefore always shown.
    for (int s : {17, 2, 18, 19, 20}) {
      const bool shown = s < 18 || strain_columns;
      v.f(shown ? PAR(n, s, p) : 0.0f, w, d);
      c.f(shown ? APAR(n, s, p) : 0.0f, w, dc);
    }
    out.put(v.i(strain_model, 8));
    out.put(c);
  }
  // Width line.
  if (tof) {
    out.text("!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model");
    if (IRESO(p) != 0)
      out.put(pcr_record()
                  .a("!")
                  .f(PAR(n, 3, p) + sig2_i(p), 10, 3)
                  .f(PAR(n, 4, p) + sig1_i(p), 11, 3)
                  .f(PAR(n, 5, p) + sig0_i(p), 11, 3)
                  .a(" <- Instr. par. + shifts. Only shifts are refined"));
    // The bare shifts follow the information line above, because they are what is refined. Adding
    // the instrumental terms here would count them twice.
    width_line(out, n, p, 3, 2, 4);
  } else {
    out.text(shape.split ? "!       Ul        Vl         Wl          Xl         Y        GauSiz    LorSiz Size-Model"
                       : "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
    width_line(out, n, p, 6, 3, 5);
  }
  // Slots 46 to 50 serve two purposes: the gamma terms and Lorentzian values of a time-of-flight
  // pattern, or the right-hand widths of a split peak. The time-of-flight test comes first, so the
  // headings for the split peak are used only in other patterns.
  if (tof || shape.split) {
    if (tof) {
      out.text("!    Gam-2     Gam-1     Gam-0     LStr       LSiz  ");
      if (IRESO(p) != 0)
        out.put(pcr_record()
                    .a("!")
                    .f(PAR(n, 46, p) + gamma2_i(p), 9, 3)
                    .f(PAR(n, 47, p) + gamma1_i(p), 10, 3)
                    .f(PAR(n, 48, p) + gamma0_i(p), 10, 3)
                    .a(" <- Instr. par. + shifts. Only shifts are refined"));
      slot_pair(out, n, p, {46, 47, 48, 49, 50}, 'F', 10, 3, 10, 2);
    } else {
      out.text("!       Ur        Vr         Wr        Etar0       Xr   ");
      slot_pair(out, n, p, {46, 47, 48, 49, 50}, 'F', 11, 6, 11, 2);
    }
  }
  write_cell_line(out, n, p);
  // Line after the cell.
  if (!tof && shape.tch_widths) {
    out.text("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    // Shapes with these widths carry slots 41 and 42 on this line as well, eight values instead of
    // the six of the other shapes.
    slot_pair(out, n, p, {12, 13, 14, 35, 36, 37, 41, 42}, 'F', 9, 5, 9, 2);
  } else if (tof) {
    out.text(shape.tof_kappa ? "!      Pref1      Pref2        alph0       beta0       alph1       Kappa"
                       : "!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    if (IRESO(p) != 0)
      instrumental_line(out, n, p, {14, 35, 36, 37}, {alfa0_i(p), beta0_i(p), alfa1_i(p), beta1_i(p)});
    slot_pair(out, n, p, {12, 13, 14, 35, 36, 37}, 'F', 12, 6, 12, 2);
  } else {
    out.text("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
    slot_pair(out, n, p, {12, 13, 14, 35, 36, 37}, 'F', 9, 5, 9, 2);
  }
  // The second set of exponential terms belongs only to the two-stage shapes and must follow the
  // first set directly.
  if (tof && shape.tof_two_stage) {
    out.text("!     alph0t      beta0t      alph1t      beta1t");
    if (IRESO(p) != 0)
      instrumental_line(out, n, p, {60, 61, 62, 63}, {alfa0t_i(p), beta0t_i(p), alfa1t_i(p), beta1t_i(p)});
    slot_pair(out, n, p, {60, 61, 62, 63}, 'F', 12, 6, 12, 2);
  }
  if (ph_shift(n, p) != 0) {
    out.text("!      Zero_ph      SyCos_ph      SySin_ph ");
    slot_pair(out, n, p, {95, 96, 97}, 'F', 14, 6, 14, 6);
  }
  if (NORI(p) == 2 || NORI(p) == 3) {
    if (NORI(p) == 2) {
      out.text("!  March-Dollase multi-axial model for preferred orientation (naxes)");
      out.put(pcr_record().i(Naxes(n, p), 6));
    } else {
      out.text("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
      out.put(pcr_record().i(Naxes(n, p), 6).i(NOrstp(n, p), 6));
    }
    out.text("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // No more than five axes are written. Axis i has its two parameters in slots 83 + 2 * i and 84
    // + 2 * i, so the first uses 85 and 86 and the fifth 93 and 94. The next slot, 95, already
    // belongs to the phase shift above.
    for (int i = 1; i <= std::min(Naxes(n, p), 5); ++i) {
      pcr_record r;
      for (int c = 1; c <= 3; ++c) r.f(PREF(n, c, i, p), 6, 2);
      r.f(PAR(n, 83 + 2 * i, p), 12, 4).f(APAR(n, 83 + 2 * i, p), 9, 3);
      r.f(PAR(n, 84 + 2 * i, p), 12, 4).f(APAR(n, 84 + 2 * i, p), 9, 3);
      out.put(r);
    }
  }
  write_common_tail(out, n, p);
}

void write_vectors_and_chirality(pcr_writer& out, int n) {
  // The absolute value of the number in the flags line. With NVK 4 and GENK "Y" this is 2, so only
  // the first two vectors are written.
  const int nv = std::abs(nvk_written(n));
  if (nv > 0) {
    out.text("! Propagation vectors: ");
    for (int j = 1; j <= nv; ++j) {
      pcr_record v, c;
      for (int k = 1; k <= 3; ++k) {
        v.f(PVK(n, j, k), 12, 7);
        c.f(AVK(n, j, k), 12, 6);
      }
      out.put(v.x(10).a("Propagation Vector ").i(j, 2));
      out.put(c);
    }
  }
  // Only for |Jbt| 1 with propagation vectors and CHIRAL set. NVK is tested directly, so this does
  // not depend on how many vectors were written. The fraction and its codeword come from slot 39
  // of each pattern.
  if (std::abs(JBT(n)) == 1 && NVK(n) > 0 && CHIRAL(n)) {
    for (int p = 1; p <= N_PATT; ++p) {
      out.text("! Chiral fraction + code");
      out.put(pcr_record().f(PAR(n, 39, p), 14, 5).f(APAR(n, 39, p), 14, 5));
    }
  }
}

// Each of the three lists is left out with its heading when its count is not positive, and their
// order is fixed: distances, angles, moments.
void write_constraints(pcr_writer& out, int n) {
  if (NDIC(n) > 0) {
    out.text("! Soft distance constraints:");
    for (int j = 1; j <= NDIC(n); ++j) {
      pcr_record r;
      for (int k = 1; k <= 2; ++k) {
        out.word("An atom of soft distance constraint " + std::to_string(j), CATOD(k, n, j), 4);
        r.a(crystlib::pad(CATOD(k, n, j), 4)).x(1);
      }
      r.i(ISYMC(n, j), 3);
      // The blank in front of each field keeps the numbers apart even when one fills its ten
      // columns.
      for (float v : {TRANSL(1, n, j), TRANSL(2, n, j), TRANSL(3, n, j), DIO(n, j), SDIO(n, j)}) r.x(1).f(v, 10, 5);
      out.put(r);
    }
  }
  if (NANGC(n) > 0) {
    out.text("! Soft angle constraints:");
    for (int j = 1; j <= NANGC(n); ++j) {
      pcr_record r;
      for (int k = 1; k <= 3; ++k) {
        out.word("An atom of soft angle constraint " + std::to_string(j), CATOA(k, n, j), 4);
        r.a(crystlib::pad(CATOA(k, n, j), 4)).x(1);
      }
      r.i(ISYMCA(1, n, j), 3).i(ISYMCA(2, n, j), 4);
      // The six translations belong to two operators: the first pass takes 1 to 3 and the second 4
      // to 6. The blank before each group separates it from the number in front.
      for (int g = 0; g < 2; ++g) {
        r.x(1);
        for (int k = 1; k <= 3; ++k) r.f(TRANSLA(3 * g + k, n, j), 7, 4);
      }
      // An angle sigma beyond two decimals is written with the decimals it has.
      r.f(ANGL(n, j), 7, 2).f_exact(SCANG(n, j), 5, 2);
      out.put(r);
    }
  }
  if (NMAGC(n) > 0) {
    out.text("! Soft moment constraints:");
    for (int j = 1; j <= NMAGC(n); ++j) {
      // Only two columns are given to the name, as it is a prefix that can stand for several atoms
      // and not a full label. The number follows it in the next field of eight.
      out.word("The atom prefix of soft moment constraint " + std::to_string(j), CMATOM(n, j), 2);
      out.put(pcr_record().a(crystlib::pad(CMATOM(n, j), 2)).f(SMO(n, j), 8, 3).f(SSMO(n, j), 8, 5));
    }
  }
}

}  // namespace

// Writes everything the file holds for phase n, and the order of the calls is the order of the
// lines. It also matters for the state: write_flags may set IRF, which the profile blocks test
// later, and the counts it writes announce the atoms, vectors and constraints that follow.
void write_phase_block(pcr_writer& out, int n) {
  out.text(separator);
  for (int p = 1; p <= N_PATT; ++p) {
    // The quoted R value is a comment for the user. Patterns with AFFpat 0 or without a
    // contribution from this phase are left out, so there may be no such line between the
    // separators.
    if (AFFpat(p) == 0 || JCONTR(n, p) == 0) continue;
    out.put(pcr_record()
                .a("!  Data for PHASE number: ")
                .i(n, 3)
                .a("  ==> Current R_Bragg for Pattern#")
                .i(p, 3)
                .a(": ")
                .f(R_braggs(n, p), 8, 2));
  }
  out.text(separator);
  const std::string name = crystlib::rtrim(PHSNM(n));
  if (!name.empty() && name.front() == '!')
    out.refuse("The name of phase" + i3(n) + " begins with '!': it would be read as a comment");
  // The word is also the heading that write_commands puts right after the name, so a name starting
  // with it could not be told from the start of the commands. Case and leading blanks are ignored.
  if (su::u_case(crystlib::trim(name)).rfind("COMMANDS", 0) == 0)
    out.refuse("The name of phase" + i3(n) + " begins with COMMANDS");
  out.text(name);
  out.text("!");
  write_commands(out, n);
  write_flags(out, n);
  write_bond_valence(out, n);
  write_symmetry(out, n);
  const int jbt = std::abs(JBT(n));
  // Kind 3 never has an atom list, and kind 2 has one only if it holds atoms. In these cases even
  // the headings are left out.
  const bool atoms = !(jbt == 3 || (jbt == 2 && NATOM(n) == 0));
  if (atoms) {
    // The sign of JBT matters for 0 and the moment kinds only through the headings; the choice of
    // writer uses its size. Any kind not named here goes to moment_atoms with its four lines per
    // atom.
    if (JBT(n) == 0 || jbt == 2)
      nuclear_atoms(out, n);
    else if (jbt == 4)
      rigid_atoms(out, n);
    else if (jbt == 10)
      kind10_atoms(out, n);
    else if (jbt == 15)
      kind15_atoms(out, n);
    else
      moment_atoms(out, n);
  }
  write_cell_transformation(out, n);
  // One block for each contributing pattern, in rising order, by the same test with which
  // write_flags wrote the pattern's flag lines.
  for (int p = 1; p <= N_PATT; ++p)
    if (JCONTR(n, p) != 0) write_profile_block(out, n, p);
  // Vectors and constraints belong to the phase as a whole, so they follow once, after the blocks
  // of all patterns.
  write_vectors_and_chirality(out, n);
  write_constraints(out, n);
}

}  // namespace engine::read_pcr_mod::detail
