// read_constrain: the soft distance, angle and moment constraints that close
// a phase block of the control file. Every atom a constraint names must be
// an atom of the phase and every operator number one of its operators: a
// line that names anything else is refused with the line, so that no
// constraint is dropped without a word.
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/zv_pcr.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using namespace engine::tessival_params;
using namespace detail;

namespace {

struct source {
  std::string text;
  int number = 0;
};

bool resolve(int n, const std::string& label, int& number, const char* what, int j, const source& src) {
  number = restraint_atom_number(n, label);
  if (number != 0) return true;
  set_pcr_error({" The atom \"" + crystlib::rtrim(label) + "\" of soft " + what + " constraint" + ff::write("(i4)", {j}) +
                 " is not an atom of phase" + phase_text(n)},
                src.text, src.number);
  return false;
}

bool operator_number(int n, int it, const char* what, int j) {
  if (it != 0 && std::abs(it) <= MLTG(n)) return true;
  set_pcr_error({" The symmetry operator of soft " + std::string(what) + " constraint" + ff::write("(i4)", {j}) +
                     " must be 1 to" + ff::write("(i3)", {MLTG(n)}) + " or its negative. Phase:" + phase_text(n)},
                aLine, su::scan_line_count);
  return false;
}

}  // namespace

// Run-wide number of the atom of phase n whose label is the given one (four
// characters, case kept), 0 when there is none.
int restraint_atom_number(int n, const std::string& label) {
  int offset = 0;
  for (int q = 1; q < n; ++q) offset += NATOM(q);
  const std::string want = crystlib::rtrim(label);
  for (int a = offset + 1; a <= offset + NATOM(n); ++a)
    if (crystlib::rtrim(ATEXT(a)) == want) return a;
  return 0;
}

void read_constrain(int n) {
  std::vector<source> lines;
  for (int j = 1; j <= NDIC(n); ++j) {
    if (!data_line("44ifffff")) return;
    if (!take_items({ff::in_item::text(CATOD(1, n, j), 4), ff::in_item::text(CATOD(2, n, j), 4), ISYMC(n, j),
                     TRANSL(1, n, j), TRANSL(2, n, j), TRANSL(3, n, j), DIO(n, j), SDIO(n, j)}))
      return;
    if (!operator_number(n, ISYMC(n, j), "distance", j)) return;
    if (SDIO(n, j) < 1.0e-8f) SDIO(n, j) = 1.0e-5f;
    lines.push_back({aLine, su::scan_line_count});
  }
  // Each label is looked up on its own, so that a constraint between an atom
  // and its own image resolves both ends.
  for (int j = 1; j <= NDIC(n); ++j) {
    const source& src = lines[static_cast<std::size_t>(j - 1)];
    for (int k = 1; k <= 2; ++k)
      if (!resolve(n, CATOD(k, n, j), P_dis(k, n, j), "distance", j, src)) return;
  }
  lines.clear();
  for (int j = 1; j <= NANGC(n); ++j) {
    if (!data_line("444iiffffffff")) return;
    if (!take_items({ff::in_item::text(CATOA(1, n, j), 4), ff::in_item::text(CATOA(2, n, j), 4),
                     ff::in_item::text(CATOA(3, n, j), 4), ISYMCA(1, n, j), ISYMCA(2, n, j), TRANSLA(1, n, j),
                     TRANSLA(2, n, j), TRANSLA(3, n, j), TRANSLA(4, n, j), TRANSLA(5, n, j), TRANSLA(6, n, j),
                     ANGL(n, j), SCANG(n, j)}))
      return;
    if (!operator_number(n, ISYMCA(1, n, j), "angle", j) || !operator_number(n, ISYMCA(2, n, j), "angle", j)) return;
    if (SCANG(n, j) < 1.0e-7f) SCANG(n, j) = 1.0e-4f;
    lines.push_back({aLine, su::scan_line_count});
  }
  for (int j = 1; j <= NANGC(n); ++j) {
    const source& src = lines[static_cast<std::size_t>(j - 1)];
    for (int k = 1; k <= 3; ++k)
      if (!resolve(n, CATOA(k, n, j), P_ang(k, n, j), "angle", j, src)) return;
  }
  int offset = 0;
  for (int q = 1; q < n; ++q) offset += NATOM(q);
  for (int j = 1; j <= NMAGC(n); ++j) {
    if (!data_line("2ff")) return;
    if (!take_items({ff::in_item::text(CMATOM(n, j), 2), SMO(n, j), SSMO(n, j)})) return;
    // The constraint applies to the magnetic atoms whose labels begin with
    // its two characters: at least one must exist.
    const std::string prefix = crystlib::rtrim(CMATOM(n, j));
    bool found = false;
    for (int a = offset + 1; a <= offset + NATOM(n) && !found; ++a)
      found = N_T(a) != 0 && N_T(a) != 2 && ATEXT(a).rfind(prefix, 0) == 0;
    if (!found) {
      set_pcr_error({" No magnetic atom of phase" + phase_text(n) + " has a label beginning with \"" + prefix +
                     "\" (soft moment constraint" + ff::write("(i4)", {j}) + ")"},
                    aLine, su::scan_line_count);
      return;
    }
    // The refinement weighs by 1/Sigma^2: a zero is taken as the smallest
    // value the line can hold.
    if (!(SSMO(n, j) >= 1.0e-5f)) SSMO(n, j) = 1.0e-5f;
  }
}

}  // namespace engine::read_pcr_mod
