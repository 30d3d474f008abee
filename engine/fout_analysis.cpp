// Classification of the refined parameters and their correlation records.
#include "engine/fout_analysis.h"

#include <algorithm>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/fout_cycle.h"

namespace engine::refinement_analysis {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;

namespace {

// Calls visit(table class) for every quantity of the four tables of pattern
// n driven by q, in the order of the search; visit returns false to stop.
template <class F>
void each_quantity(int n, int q, F&& visit) {
  // Global quantities belong to no phase, so visit gets phase 0 with class 1.
  for (int c = 1; c <= tp::NGL; ++c)
    if (tp::LGLB(c, n) == q && !visit(1, 0)) return;
  // LP holds the atoms of all phases one after another, and offset counts those of the phases
  // already passed. With 5 atoms in phase 1, the first atom of phase 2 is row 6.
  int offset = 0;
  for (int j = 1; j <= tp::NPHASE; ++j) {
    for (int m = 1; m <= tp::MPAR; ++m)
      if (tp::LPAR(j, m, n) == q && !visit(m == 12 || m == 13 ? 4 : 2, j)) return;
    for (int v = 1; v <= tp::NVK(j); ++v)
      for (int c = 1; c <= 3; ++c)
        if (tp::LVK(j, v, c) == q && !visit(3, j)) return;
    for (int a = 1; a <= tp::NATOM(j); ++a)
      for (int c = 1; c <= tp::NAT_P; ++c)
        if (tp::LP(offset + a, c) == q && !visit(4, j)) return;
    offset += tp::NATOM(j);
  }
}

}  // namespace

// Walks the tables twice for each parameter: the first walk stops at the first quantity found,
// which fixes the class, and the second counts all of them. Class 0 remains for a parameter that
// drives nothing. The vectors have one extra element because parameters and phases count from 1.
parameter_classes classify_parameters(int n, int npar) {
  parameter_classes r;
  const size_t np = static_cast<size_t>(std::max(npar, 0)) + 1;
  r.klass.assign(np, 0);
  r.appearances.assign(np, 0);
  r.distinct.assign(np, 0);
  r.Nintdp.assign(static_cast<size_t>(tp::NPHASE) + 1, 0);
  r.Nprofp.assign(static_cast<size_t>(tp::NPHASE) + 1, 0);
  for (int q = 1; q <= npar; ++q) {
    int& k = r.klass[static_cast<size_t>(q)];
    bool through_pref = false;
    each_quantity(n, q, [&](int kind, int j) {
      k = kind;
      if (kind == 1) {
        ++r.Ng;
      } else if (kind == 4) {
        ++r.Ni;
        ++r.Nintdp[static_cast<size_t>(j)];
      } else {
        ++r.Np;
        ++r.Nprofp[static_cast<size_t>(j)];
      }
      // Stopping here counts a parameter once in the totals, however many quantities it drives.
      // Classes 2 and 3 share the profile totals.
      return false;
    });
    // The preferred-orientation slots are the profile slots of class 4.
    if (k == 4)
      for (int j = 1; j <= tp::NPHASE && !through_pref; ++j)
        for (int m : {12, 13})
          if (tp::LPAR(j, m, n) == q) through_pref = true;
    if (through_pref) r.preferred_orientation = true;
    // A parameter driving two atom items has 2 appearances and 0 distinct; one driving a global
    // and an atom item has class 1, 2 appearances and 1 distinct.
    each_quantity(n, q, [&](int kind, int) {
      ++r.appearances[static_cast<size_t>(q)];
      if (kind != k) ++r.distinct[static_cast<size_t>(q)];
      return true;
    });
  }
  return r;
}

// Returns four for each parameter warned about, not the number of warnings; parameters that merely
// appear several times within one class add nothing.
int write_correlated_parameters(const parameter_classes& c) {
  const int sum = engine::cycle_report::summary_unit;
  ff::write_unit(sum, "(/,A,/)", {" => ANALYSIS OF CORRELATED PARAMETERS "});
  int listed = 0;
  const int npar = static_cast<int>(c.appearances.size()) - 1;
  for (int q = 1; q <= npar; ++q)
    if (c.appearances[static_cast<size_t>(q)] > 1) {
      ff::write_unit(sum, "(A,I4,A,I4,A)",
                     {"  -> The parameter: ", q, " appears", c.appearances[static_cast<size_t>(q)], " times"});
      ++listed;
    }
  ff::write_unit(sum, "(A,I4,/)", {"  -> The number of correlated parameters is :", listed});
  int nw = 0;
  for (int q = 1; q <= npar; ++q)
    if (c.distinct[static_cast<size_t>(q)] > 0) {
      ff::write_unit(sum, "(A,I4,A)", {" => WARNING!!!  Parameter: ", q, " -> correlation of distinct kind"});
      nw += 4;
    }
  return nw;
}

}  // namespace engine::refinement_analysis
