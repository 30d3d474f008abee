// Merging of equivalent reflections of a single-crystal job: the
// Fourier-reflection file sorted by sin(theta)/lambda, equivalents grouped
// within a window of 1e-5 and averaged with weights 1/sigma^2, the internal
// agreement factors, the data-reduction listing and the file rewritten with
// the unique reflections.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fstrfac_intint.h"

namespace engine::reflections_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace engine::tessival_params;

namespace {

// One reflection as read from a line of the file. Whole records are moved when the list is sorted,
// so indices and values stay together, and c[4] is both the sort key and the value the equivalence
// window compares.
struct merge_refl {
  crystlib::vec3i h{};
  float c[5] = {};  // Fcalc, phase, Fobs, sigma, sin(theta)/lambda
};

}  // namespace

// The whole file is held in memory before anything is written, because the same unit is later
// rewound and overwritten. Positions in R are handled as 1-based numbers i, j and p, hence the "-
// 1" at each access. An input without reflections ends as an empty file and a listing with zero
// counts.
void merge_reflections(int lun, int iph) {
  if (JOBTYP(1) == 0) merge_friedel = false;
  // Read the whole file (fixed format 3i4, 5f14.6).
  std::vector<merge_refl> in;
  un::rewind_unit(lun);
  for (std::string line; un::read_record(lun, line) == 0;) {
    if (static_cast<int>(in.size()) >= max_merge_lines) {
      engine::tessival_inout::stop_cond(" Too many reflections in the Fourier file for merging", 1);
      return;
    }
    merge_refl r;
    // Blank numeric fields read as zero in Fortran, so an empty line must not reach the reader as
    // a reflection 0 0 0.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const auto st = ff::read(line, "(3i4,5f14.6)", {r.h(1), r.h(2), r.h(3), r.c[0], r.c[1], r.c[2], r.c[3], r.c[4]});
    if (st.iostat > 0) continue;  // a line that is not a reflection
    // A standard deviation of zero would give an infinite weight: taken as
    // 0.001, as the integrated-intensity reader does.
    if (r.c[3] <= 1.0e-8f) r.c[3] = 0.001f;
    in.push_back(r);
  }
  const int n = static_cast<int>(in.size());

  // Ascending sin(theta)/lambda.
  std::vector<merge_refl> R(n);
  if (n > 0) {
    crystlib::farray<float, 1> key(n);
    crystlib::farray<int, 1> order(n);
    for (int i = 1; i <= n; ++i) key(i) = in[i - 1].c[4];
    // The sort delivers positions, not values: order(i) is the 1-based place in the input of the
    // i-th smallest key, and the next loop copies the records in that order.
    crystlib::math_gen::sort_r(key, n, order);
    for (int i = 1; i <= n; ++i) R[i - 1] = in[order(i) - 1];
  }

  const std::string mrg = engine::tessival_inout::FILENAM + ".mrg";
  const int lst = un::free_unit();
  un::open_unit(lst, mrg, "replace");
  un::write_record(lst, " DATA REDUCTION FILE ");
  un::write_record(lst, "");
  crystlib::crystallographic_symmetry::write_spacegroup(Spgr(iph), lst, "full");
  crystlib::crystal_types::write_crystal_cell(cellp(iph), lst);
  un::write_record(lst, "");
  un::write_record(lst, "    DETAILED TREATMENT OF REFLECTIONS");
  un::write_record(lst, "    =================================");
  un::write_record(lst, "");
  un::write_record(lst, "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");

  // ini and fin are 1-based positions in R of the first and last member. The span between them can
  // also hold reflections of other groups with nearly the same sin(theta)/lambda, so later loops
  // over it must test mark.
  struct group {
    int ini, fin, neqv;
    double mean, sigma;
  };
  // Zero means not yet grouped; otherwise the entry is the position of the first member of its
  // group, which equals that group's ini.
  std::vector<int> mark(n, 0);
  std::vector<group> groups;
  auto refl_line = [&](int i) {
    const merge_refl& r = R[i - 1];
    // The 18 blanks take the place of the three i6 columns in the group's "=>" line, which keeps
    // the value columns aligned.
    un::write_record(lst, ff::write("(i5,3i4,18x,2f12.3,12x,f10.4)", {i, r.h(1), r.h(2), r.h(3), r.c[2], r.c[3], r.c[4]}));
  };
  double sum_sigma = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (mark[i - 1] != 0) continue;
    group g{i, i, 1, 0.0, 0.0};
    mark[i - 1] = i;
    double W = 1.0 / (double(R[i - 1].c[3]) * R[i - 1].c[3]);
    refl_line(i);
    for (int j = i + 1; j <= n; ++j) {
      // Leaving the loop here relies on the ascending order: once one reflection lies outside the
      // window, so do the later ones. The distance is measured from the first member, not from the
      // latest one found.
      if (std::fabs(R[i - 1].c[4] - R[j - 1].c[4]) > 1.0e-5f) break;
      if (crystlib::reflections_utilities::hkl_equivi(R[i - 1].h, R[j - 1].h, Spgr(iph), merge_friedel)) {
        mark[j - 1] = i;
        ++g.neqv;
        W += 1.0 / (double(R[j - 1].c[3]) * R[j - 1].c[3]);
        g.fin = j;
        refl_line(j);
      }
    }
    double M = 0.0, S = 0.0, a = 0.0;
    for (int p = g.ini; p <= g.fin; ++p) {
      // Weighted mean with weights normalised by W. For Fobs 100 and 104 with sigmas 1 and 2, W is
      // 1.25, the normalised weights are 0.8 and 0.2, and M is 100.8.
      if (mark[p - 1] == i) M += (1.0 / (double(R[p - 1].c[3]) * R[p - 1].c[3])) / W * R[p - 1].c[2];
      a += R[p - 1].c[3];
    }
    for (int p = g.ini; p <= g.fin; ++p)
      if (mark[p - 1] == i) {
        const double w = (1.0 / (double(R[p - 1].c[3]) * R[p - 1].c[3])) / W;
        // Weighted variance about the mean, so M must be complete before this second pass. The
        // example above gives 0.8 * 0.64 + 0.2 * 10.24 = 2.56, a spread of 1.6.
        S += w * (M - R[p - 1].c[2]) * (M - R[p - 1].c[2]);
      }
    a /= std::max(g.fin - g.ini, 1);
    g.mean = M;
    // A group of one reflection has S = 0 and keeps its own sigma, since the divisor above is held
    // at 1 or more.
    g.sigma = std::max(std::sqrt(S), a);
    sum_sigma += g.sigma;
    groups.push_back(g);
    const merge_refl& r = R[i - 1];
    un::write_record(lst, ff::write("(a,3i4,3i6,2f12.3)", {"   =>", r.h(1), r.h(2), r.h(3), g.neqv, g.ini, g.fin,
                                                          float(g.mean), float(g.sigma)}));
    un::write_record(lst, "");
  }

  un::write_record(lst, "");
  un::write_record(lst, "  FINAL LIST OF UNIQUE REFLECTIONS");
  un::write_record(lst, "  ================================");
  un::write_record(lst, "");
  un::write_record(lst, "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda");

  // Internal agreement over the groups of two or more members.
  double sd = 0, sf = 0, sD = 0, sQ = 0;
  int n_eq = 0;
  for (const group& g : groups) {
    if (g.neqv <= 1) continue;
    // The group record does not keep its sum of weights, so it is formed again from the marked
    // members.
    double Wg = 0;
    for (int p = g.ini; p <= g.fin; ++p)
      if (mark[p - 1] == g.ini) Wg += 1.0 / (double(R[p - 1].c[3]) * R[p - 1].c[3]);
    for (int p = g.ini; p <= g.fin; ++p) {
      if (mark[p - 1] != g.ini) continue;
      // Counts each member of a multiple group, the first one included.
      ++n_eq;
      const double d = g.mean - R[p - 1].c[2], s = R[p - 1].c[3];
      sd += std::fabs(d);
      sf += R[p - 1].c[2];
      sD += (1.0 / Wg) * d * d / (s * s);
      sQ += (1.0 / Wg) * (R[p - 1].c[2] / s) * (R[p - 1].c[2] / s);
    }
  }
  // Both factors are percentages, and the lower bound of 1 on the denominators avoids a division
  // by zero when no group has two members. The pair 100 and 104 with sigmas 1 and 2 gives 100 *
  // (0.8 + 3.2) / 204 = 1.96 here and about 1.59 for r_w.
  const double r_int = 100.0 * sd / std::max(sf, 1.0);
  const double r_w = 100.0 * std::sqrt(sD / std::max(sQ, 1.0));
  const double avg_sigma = groups.empty() ? 0.0 : sum_sigma / static_cast<double>(groups.size());

  // The Fourier file now holds the unique reflections only.
  un::rewind_unit(lun);
  std::uintmax_t bytes = 0;
  for (const group& g : groups) {
    // The first member in sorted order stands for the group: its indices, Fcalc and phase are
    // taken over unaveraged, and only Fobs is the mean.
    const merge_refl& r = R[g.ini - 1];
    const std::string u =
        ff::write("(3i4,2f14.8,f12.4)", {r.h(1), r.h(2), r.h(3), float(g.mean), r.c[0], r.c[1]});
    un::write_record(lun, u);
    // Record length plus one for the line end; the total is the length to which the file is cut
    // below.
    bytes += u.size() + 1;
    un::write_record(lst, ff::write("(3i4,5f14.8)", {r.h(1), r.h(2), r.h(3), float(g.mean), float(g.sigma), r.c[0],
                                                     r.c[1], r.c[4]}));
  }
  // Buffered records must reach the file before its length is set. The cut then removes old lines
  // that still lie beyond the rewritten ones.
  un::flush_unit(lun);
  std::error_code ec;
  std::filesystem::resize_file(un::native_path(un::name_of_unit(lun)), bytes, ec);

  un::write_record(lst, "");
  un::write_record(lst, ff::write("(a,i6)", {" => Number of reflections read               : ", n}));
  un::write_record(lst, ff::write("(a,i6)", {" => Number of valid independent   reflections: ", int(groups.size())}));
  un::write_record(lst, ff::write("(a,i6)", {" => Number of equivalent          reflections: ", n_eq}));
  un::write_record(lst, ff::write("(a,f6.2)", {" => R-internal for equivalent reflections (%): ", float(r_int)}));
  un::write_record(lst, ff::write("(a,f6.2)", {" => R-weighted for equivalent reflections (%): ", float(r_w)}));
  un::write_record(lst, ff::write("(a,f6.2)", {" => Average sigfob  equivalent reflections   : ", float(avg_sigma)}));
  un::close_unit(lst);
}

}  // namespace engine::reflections_mod
