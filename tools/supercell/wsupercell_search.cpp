// Module supercell_var: the search of supercells made of whole multiples of
// the basic cell (superlattice) and the search of propagation vectors on a
// grid over the reciprocal cell (k_search).
#include <algorithm>
#include <cmath>
#include <limits>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/program_stop.h"
#include "platform/realwin/realwin.h"
#include "tools/supercell/sup_mod.h"
#include "tools/supercell/wsupercell.h"

namespace supercell::supercell_var {

namespace ff = crystlib::fortran_format;
using window_module::mess;

namespace {

// The F.O.M. of a stored inverse: an exact match (R = 0) has no bound.
float fom_of(float inverse) { return inverse > 0.0f ? 1.0f / inverse : std::numeric_limits<float>::infinity(); }

// 2theta in degrees of a position S (reciprocal angstrom).
// A calculated S may pass the back-scattering limit 2/lambda by its rounding
// or within the tolerance of an observation at that limit: it is written at
// 180 degrees (asin would give NaN).
float two_theta(float S) { return 2.0f * std::asin(std::clamp(S * sv.lambda / 2.0f, -1.0f, 1.0f)) * 57.29578f; }

// Match table of one candidate: per observation, the count and the numbers
// of the first reflections within tolerance, and the closest of them.
struct match_table {
  // Observations number from 1, so element 0 stays unused in the three arrays. Both searches reuse
  // one table for all candidates: list entries at or past count[i] are left over from earlier
  // ones, and after a failed match so is everything of the observations not reached.
  int count[max_obs + 1] = {};
  int list[max_obs + 1][max_match] = {};
  // Holds an index into Scal, not a position. It can be relied on only when match returned a value
  // that is not negative, and only until Scal is filled again.
  int closest[max_obs + 1] = {};
};

// Records for every observation the first 24 entries of Scal(1..n) within
// its tolerance and the closest of them (ties to the earlier); returns the
// sum of the smallest relative differences, or a negative value when an
// observation has none (the remaining ones are not examined).
float match(int n, match_table& m) {
  const supercell_data& s = sv;
  float r = 0.0f;
  for (int i = 1; i <= s.NOBS; ++i) {
    const float so = s.Sobs(i), ds = s.dSobs(i);
    int c = 0;
    for (int j = 1; j <= n && c < max_match; ++j)
      if (std::abs(s.Scal(j) - so) <= ds) m.list[i][c++] = j;
    m.count[i] = c;
    // The sum is built from absolute differences over positive positions, so it cannot fall below
    // zero and a negative value is free to mean failure.
    if (c == 0) return -1.0f;
    float best = 1.0e30f;
    for (int q = 0; q < c; ++q) {
      // Dividing by the observed position makes this a fraction: Sobs 0.2000 against Scal 0.2010
      // gives 0.005. The fractions are summed, not averaged, so the result grows with the number
      // of observations; k_search turns it into percent, superlattice keeps it as it is.
      const float d = std::abs(so - s.Scal(m.list[i][q])) / so;
      if (d < best) {
        best = d;
        m.closest[i] = m.list[i][q];
      }
    }
    r += best;
  }
  return r;
}

// Ends the propagation-vector search before its walk, the input file named
// with the reason, on the screen and in the file.
[[noreturn]] void refuse_search(const std::string& why) {
  const std::string text = " => " + sv.infile + ": " + why;
  both(text);
  throw crystlib::program_stop(text, 1);
}

}  // namespace

// ---------------------------------------------------------------- supercells

void superlattice() {
  // Each pass fills the shared working cell, metric and reflection list of sv, so whatever must
  // outlive the pass goes into the local tables. Reports are written after the walk, from these
  // tables alone.
  supercell_data& s = sv;
  struct row {
    int ia, ib, ic, nref;
    // r is the sum from match and inv the inverse of the F.O.M.; storing the inverse makes smaller
    // better for both, so one ascending sort serves the two listings and an exact match needs no
    // division by zero.
    float r, inv;
    float cell[6];
  };
  // The solution table and its two sort keys, sized once for the search.
  std::vector<row> rows(max_sol + 1);
  farray<float, 1> key_r(max_sol), key_f(max_sol);
  farray<int, 1> indx(max_sol);
  // A row number alone would not bring back the matched reflections, because genh rebuilds Scal
  // and hkl for the next supercell. Their positions and indices are therefore copied when a best
  // solution is found.
  struct best_copy {
    int row = 0;
    float S[max_obs + 1] = {};
    int h[max_obs + 1][3] = {};
  } best_r, best_f;
  match_table m;
  int Nfound = 0;
  float bestR = 9999999.0f, bestF = 9999999.0f;
  // With several trials the rows can come from different basic cells, so each listed row must show
  // its own; with a single trial the column is left out.
  const bool wide = s.NTRIALS > 1;
  // A break leaves only the innermost loop, so the conditions of the outer loops test this flag
  // too.
  bool full = false;

  // Reads the current Nfound, m, Scal and hkl, so it must run after the new row is counted and
  // before the next genh.
  auto copy_closest = [&](best_copy& b) {
    b.row = Nfound;
    for (int i = 1; i <= s.NOBS; ++i) {
      const int j = m.closest[i];
      b.S[i] = s.Scal(j);
      for (int q = 0; q < 3; ++q) b.h[i][q] = s.hkl(q + 1, j);
    }
  };

  for (int trial = 1; trial <= s.NTRIALS && !full; ++trial) {
    cell_setup();
    for (int ia = 1; ia <= s.IaMax && !full; ++ia)
      for (int ib = 1; ib <= s.IbMax && !full; ++ib)
        for (int ic = 1; ic <= s.IcMax && !full; ++ic) {
          // Only the axes are multiplied and the angles are kept: a = 4.0 with ia = 3 gives 12.0.
          // The result goes to scell, so cell stays the basic cell for the following multiples.
          s.scell(1) = s.cell(1) * ia;
          s.scell(2) = s.cell(2) * ib;
          s.scell(3) = s.cell(3) * ic;
          for (int j = 4; j <= 6; ++j) s.scell(j) = s.cell(j);
          // The order is fixed: recip takes the metric from scell, genh lists reflections for that
          // metric, and match compares the resulting Scal with the observations.
          recip();
          genh(s.Ind);
          const float r = match(s.NRef, m);
          // A supercell that leaves even one observation unexplained gets no row and no solution
          // number.
          if (r < 0.0f) continue;
          // Tested only once a further solution is in hand, so a search that finds exactly max_sol
          // solutions ends without this message.
          if (Nfound == max_sol) {
            both(ff::write("(A,I5,A)", {" => The table of solutions is full (", max_sol,
                                        " rows): the search ends here"}));
            full = true;
            break;
          }
          ++Nfound;
          row& w = rows[Nfound];
          // The reflection count weighs against large supercells, which meet observations by
          // chance more easily. For r = 0.02 and 150 reflections inv is 0.02 * 0.01 * 150 = 0.03,
          // a F.O.M. of 33.3; with 300 reflections it falls to 16.7.
          w = row{ia, ib, ic, s.NRef, r, r * 0.01f * static_cast<float>(s.NRef), {}};
          for (int j = 0; j < 6; ++j) w.cell[j] = s.cell(j + 1);
          // The two criteria are tested independently, so one supercell can lead in both. The
          // strict comparison keeps the earlier solution on a tie.
          if (r < bestR) {
            bestR = r;
            copy_closest(best_r);
            both(ff::write("(A,I5,A,3I3,A,F12.4)",
                           {" => SOLUTION No:", Nfound, " (", ia, ib, ic, " )  R_factor:", r}));
          }
          if (w.inv < bestF) {
            bestF = w.inv;
            copy_closest(best_f);
            both(ff::write("(A,I5,A,3I3,A,F14.4)",
                           {" => SOLUTION No:", Nfound, " (", ia, ib, ic, " )  F.O.M.:", fom_of(w.inv)}));
          }
        }
  }

  // A F.O.M. of a million or more (a supercell that meets every satellite
  // to the rounding of its positions) keeps its 8 columns in the exponent
  // form, where the fixed one was asterisks.
  auto block = [&](const best_copy& b, bool by_r) {
    const row& w = rows[b.row];
    wfile("");
    const std::string head = by_r ? ff::write("(A,F8.4)", {" => Best solution for  R_factor = ", w.r})
                                  : ff::write("(A," + ff::fitting_real(fom_of(w.inv), 8, 1) + ")",
                                              {" => Best solution for  F.O.M = ", fom_of(w.inv)});
    wfile(head);
    mess("");
    mess(head);
    wfile(ff::write("(A,6F10.4)", {" => The basic cell is:", w.cell[0], w.cell[1], w.cell[2], w.cell[3], w.cell[4],
                                   w.cell[5]}));
    const std::string best =
        by_r ? ff::write("(A,I2,A,I2,A,I2,A,A," + ff::fitting_real(fom_of(w.inv), 8, 1) + ",A)",
                         {" => The best cell is:", w.ia, "a x", w.ib, "b x", w.ic, "c", "   (F.O.M. = ", fom_of(w.inv),
                          " )"})
             : ff::write("(A,I2,A,I2,A,I2,A,A,F8.4,A)",
                         {" => The best cell is:", w.ia, "a x", w.ib, "b x", w.ic, "c", "  (R_factor = ", w.r, " )"});
    both(best);
    wfile(" => The observed and calculated values are:");
    wfile("");
    wfile("   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff");
    // Diff is observed minus calculated in 1/d, so a positive value means that the calculated
    // reflection lies at the lower angle.
    for (int i = 1; i <= s.NOBS; ++i)
      wfile(ff::write("(3I4,2X,F10.4,2X,F10.4,2X,F10.5,2X,F10.5,2X,F10.5)",
                      {b.h[i][0], b.h[i][1], b.h[i][2], s.TTobs(i), two_theta(b.S[i]), s.Sobs(i), b.S[i],
                       s.Sobs(i) - b.S[i]}));
  };

  if (Nfound == 0) {
    both(" => There is no SOLUTION!");
  } else {
    block(best_r, true);
    block(best_f, false);
  }
  // Keeps the listings within the rows that were filled: 20 requested and 7 found gives 7.
  s.Nsol = std::min(Nfound, s.Nsol);
  if (s.Nsol == 0) {
    std::string answer;
    // The text of the answer is not used; the read only holds the program until a line is entered,
    // and the stop that follows carries status 0, not an error status.
    realwin::read_scroll_line(window_module::main_handle, answer);
    throw crystlib::program_stop("", 0);
  }
  // The keys are copies in row order. The sort returns an index and leaves them unchanged, so rows
  // stays in the order of discovery and serves both listings.
  for (int k = 1; k <= Nfound; ++k) {
    key_r(k) = rows[k].r;
    key_f(k) = rows[k].inv;
  }
  const char* header = wide ? "   N    Cell indices       R_factor   No.of Reflections   F.O.M.      Basic Cell"
                            : "   N    Cell indices       R_factor   No.of Reflections   F.O.M.";
  auto listing = [&](const char* title, const farray<float, 1>& key) {
    wfile("");
    wfile(title);
    wfile("");
    wfile(ff::write("(A,I3,A)", {" => The best ", s.Nsol, " solutions are:"}));
    wfile("");
    // All found rows are sorted although only the first Nsol are printed, since the best may stand
    // anywhere in the table. indx is overwritten by each listing.
    sort(Nfound, key, indx);
    wfile(header);
    for (int k = 1; k <= s.Nsol; ++k) {
      const row& w = rows[indx(k)];
      std::string line = ff::write("(I4,A,3I5,A,F8.4,5X,I10,F14.3)",
                                   {k, " (", w.ia, w.ib, w.ic, " )    ", w.r, w.nref, fom_of(w.inv)});
      if (wide) line += ff::write("(6F10.4)", {w.cell[0], w.cell[1], w.cell[2], w.cell[3], w.cell[4], w.cell[5]});
      wfile(line);
    }
  };
  // The orders can differ: r = 0.02 with 400 reflections (inv 0.08) comes before r = 0.03 with 100
  // (inv 0.03) here, but after it in the F.O.M. listing.
  listing(" => ORDERING by R_factor", key_r);
  listing(" => ORDERING by F.O.M.", key_f);
}

// ---------------------------------------------------------------- propagation vectors

void k_search() {
  // The parents are listed once and stay in hkl, while Scal is refilled with satellite positions
  // at each grid point that passes the axis constraints. A point counts as a candidate when match
  // finds a satellite for every observation.
  supercell_data& s = sv;
  namespace ct = crystlib::crystal_types;
  namespace ru = crystlib::reflections_utilities;
  ct::Cell_Type basic;
  ct::set_crystal_cell(vec3f{s.cell(1), s.cell(2), s.cell(3)}, vec3f{s.cell(4), s.cell(5), s.cell(6)}, basic);
  // Has to be tested before the reciprocal lengths are used, as the index limits below divide by
  // them.
  if (ct::Err_Crys) {
    both(" => The basic cell has no volume: no propagation vector can be searched");
    return;
  }
  // S of a vector in reciprocal-axis units: twice sin(theta)/lambda.
  auto S_of = [&](float x, float y, float z) { return 2.0f * ru::hs_r(vec3f{x, y, z}, basic); };
  const vec3f rl = basic.rcell;
  vec3f rs;
  for (int j = 1; j <= 3; ++j) rs(j) = crystlib::math_gen::sind_sp(basic.rang(j));

  // Parents: the whole box of the largest observed S, with the centring.
  float Smax = 0.0f;
  for (int i = 1; i <= s.NOBS; ++i) Smax = std::max(Smax, s.Sobs(i));
  // Truncates to a whole index, 3.7 to 3. The bounds are applied before the conversion because a
  // float outside the range of int has no defined result; 10000 is still above 999, so a capped
  // value is refused below.
  auto lim = [](float x) { return x > 1.0e4f ? 10000 : x > 0.0f ? static_cast<int>(x) : 0; };
  const int HM = std::max(lim(Smax * rs(3) / rl(1)), lim(Smax * rs(2) / rl(1)));
  const int KM = std::max(lim(Smax * rs(1) / rl(2)), lim(Smax * rs(3) / rl(2)));
  const int LM = std::max(lim(Smax * rs(1) / rl(3)), lim(Smax * rs(2) / rl(3)));
  // The listings give a parent's indices three columns: a cell of thousands
  // of angstroms, whose parents at the largest observed position need more,
  // is no basic cell.
  if (const int top = std::max({HM, KM, LM}); top > 999)
    refuse_search("the basic cell gives parent indices up to " + std::to_string(top) +
                  ", beyond 999: give the cell of the basic structure");
  wfile("");
  wfile(ff::write("(A,3I3)", {" => Calculated H,K,L(MAX) =", HM, KM, LM}));
  // With a harmonic the satellite table holds two entries a parent.
  const int cap = s.N_harmonic != 0 ? max_ref / 2 : max_ref;
  s.NRef = 0;
  bool dropped = false;
  for (int h = -HM; h <= HM && !dropped; ++h)
    for (int k = -KM; k <= KM && !dropped; ++k)
      for (int l = -LM; l <= LM; ++l) {
        bool take = true;
        // Lattice codes without a case keep every parent. The remainders are compared with zero
        // only, which also holds for negative indices, where C++ gives a negative remainder. In
        // case 3 the two tests together demand indices of equal parity: (1,1,1) stays, (1,0,0)
        // goes.
        switch (s.ILAT) {
          case 2: take = (-h + k + l) % 3 == 0; break;
          case 3: take = (h + k) % 2 == 0 && (k + l) % 2 == 0; break;
          case 4: take = (h + k + l) % 2 == 0; break;
          case 5: take = (h + k) % 2 == 0; break;
          default: break;
        }
        if (!take) continue;
        // Tested before the count is raised, so a list that fits exactly is not reported as cut.
        // The walk starts at -HM, so the parents lost are those at the high end of h.
        if (s.NRef == cap) {
          dropped = true;
          break;
        }
        ++s.NRef;
        s.hkl(1, s.NRef) = h;
        s.hkl(2, s.NRef) = k;
        s.hkl(3, s.NRef) = l;
      }
  wfile(ff::write("(A,I5)", {" => Total number of generated parent reflections: ", s.NRef}));
  if (dropped)
    both(ff::write("(A,I5,A)", {" => The parent list is full: only the first ", cap, " parents are used"}));
  // Number of Scal entries that match scans: first one satellite per parent, then, with a
  // harmonic, a second block of the same length.
  const int nsat = s.N_harmonic != 0 ? 2 * s.NRef : s.NRef;

  // Must come before the walk, whose insertions shift rows up to index Nsol.
  if (s.Nsol > max_sol) {
    both(ff::write("(A," + ff::fitting_int(s.Nsol, 5) + ",A,I4)",
                   {" => Nsol of ", s.Nsol, " is above the table's rows: reduced to ", max_sol}));
    s.Nsol = max_sol;
  }
  // The default r of 30 equals the starting bestR, so an unfilled row ranks behind any solution
  // below 30 and rows[1].r equals bestR from the start.
  struct krow {
    float kx = 0, ky = 0, kz = 0, r = 30.0f;
  };
  std::vector<krow> rows(max_sol + 1);
  float bestR = 30.0f;
  bool have_best = false;
  krow best_k;
  int best_sat[max_obs + 1] = {};
  float best_S[max_obs + 1] = {};

  int nx = 0, ny = 0, nz = 0;
  long long npoints = 0;
  // The cap avoids converting a huge or infinite quotient to int. It also keeps the product of
  // three axes near 10^18, which long long can hold.
  auto clamp_div = [](float x) { return x > 1.0e6f ? 1000000 : static_cast<int>(x); };
  if (s.ICOND == 0) {
    float t = 1000.0f;
    // The tightest observation sets the step. Rounding and adding one makes the step smaller than
    // t unless the cap applies: a* = 0.1 and t = 0.003 give 33 + 1 = 34 divisions, a step of
    // 0.0029.
    for (int i = 1; i <= s.NOBS; ++i) t = std::min(t, s.dSobs(i));
    for (;;) {
      s.N_div_a = clamp_div(std::round(rl(1) / t)) + 1;
      s.N_div_b = clamp_div(std::round(rl(2) / t)) + 1;
      s.N_div_c = clamp_div(std::round(rl(3) / t)) + 1;
      // nx, ny and nz are the last step numbers of the walk, while the N_div values remain the
      // divisors. Setting one to 0 holds that component at its lower limit, so the fixed axes must
      // be known before the points are counted.
      nx = s.N_div_a, ny = s.N_div_b, nz = s.N_div_c;
      if (s.IAXE == 1) ny = nz = 0;
      if (s.IAXE == 2) nx = nz = 0;
      if (s.IAXE == 3) nx = ny = 0;
      if (s.IX0 == 1) nx = 0;
      if (s.IY0 == 1) ny = 0;
      if (s.IZ0 == 1) nz = 0;
      // Only the walk is shortened, not the divisor: 34 steps become 18, and over a range of 0 to
      // 1 the last point is 18/34 = 0.53. Axes held at 0 are left alone.
      if (s.ILAT == 1) {
        for (int* n : {&nx, &ny, &nz})
          if (*n != 0) *n = *n / 2 + 1;
      }
      // The cast on the first factor carries the whole product in 64 bits; in int it would
      // overflow for fine grids.
      npoints = static_cast<long long>(nx + 1) * (ny + 1) * (nz + 1);
      mess(ff::write("(A,I10,A,F6.4)", {" => The number of points is ", npoints, " for tolerance ", t}));
      mess(" => Do you want to chage the tolerance? (y/n): ");
      std::string answer;
      realwin::read_scroll_line(window_module::main_handle, answer);
      // Only an answer starting with y or Y asks for another tolerance; an empty line accepts the
      // grid just shown.
      if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) break;
      mess(" => New tolerance in (1/Angstroms): ");
      realwin::read_scroll_line(window_module::main_handle, answer);
      float tn = 0.0f;
      // A line without a positive number keeps the tolerance.
      if (ff::read(answer, "*", {tn}) && tn > 0.0f) {
        // Here the new value changes the grid step and the figure in the message for no solution.
        // match continues to use the tolerances in dSobs.
        s.TOL = tn;
        t = tn;
      } else {
        mess(" => Not a positive number: the tolerance is kept");
      }
    }
    wfile("");
    wfile(ff::write("(A,I8,A)", {" => Brillouin Zone divided in ", s.N_div_a, " steps along a*"}));
    wfile(ff::write("(A,I8,A)", {" => Brillouin Zone divided in ", s.N_div_b, " steps along b*"}));
    wfile(ff::write("(A,I8,A)", {" => Brillouin Zone divided in ", s.N_div_c, " steps along c*"}));
    wfile("");
  } else {
    // A range of practically no width becomes one point at its lower limit, instead of many equal
    // points.
    nx = s.Kxmax - s.Kxmin < 0.000001f ? 0 : s.N_div_a;
    ny = s.Kymax - s.Kymin < 0.000001f ? 0 : s.N_div_b;
    nz = s.Kzmax - s.Kzmin < 0.000001f ? 0 : s.N_div_c;
    npoints = static_cast<long long>(nx + 1) * (ny + 1) * (nz + 1);
  }
  // Placed after both branches, so it also covers a grid the user has just accepted in the
  // dialogue.
  if (npoints > max_grid_points)
    refuse_search("the grid of " + std::to_string(npoints) + " points is more than the search walks (at most " +
                  std::to_string(max_grid_points) + "): " +
                  (s.ICOND == 0 ? "give a larger tolerance" : "give fewer divisions"));
  const std::string points = ff::write("(A,I8)", {" =>  Total number of points in the grid :", npoints});
  mess(points);
  wfile("");
  wfile(points);
  wfile("");
  wfile(ff::write("(5X,A,I5,A,I5,A,2F8.4,A)", {"I from", 0, " to", nx, "  for (Kxmin, Kxmax) = (", s.Kxmin, s.Kxmax, ")"}));
  wfile(ff::write("(5X,A,I5,A,I5,A,2F8.4,A)", {"J from", 0, " to", ny, "  for (Kymin, Kymax) = (", s.Kymin, s.Kymax, ")"}));
  wfile(ff::write("(5X,A,I5,A,I5,A,2F8.4,A)", {"K from", 0, " to", nz, "  for (Kzmin, Kzmax) = (", s.Kzmin, s.Kzmax, ")"}));
  wfile("");

  match_table m;
  long long visited = 0;
  int candidates = 0, accepted = 0;
  const float n_h = static_cast<float>(s.N_harmonic);
  // A count of 0 returns lo before the division, which matters because n may then be 0 as well.
  // Otherwise lo = 0, hi = 0.5, step 3 of 10 gives 0.15.
  auto comp = [](float lo, float hi, int i, int n, int count) {
    return count == 0 ? lo : lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(n);
  };
  for (int ix = 0; ix <= nx; ++ix)
    for (int iy = 0; iy <= ny; ++iy)
      for (int iz = 0; iz <= nz; ++iz) {
        // Counted before the constraint test because npoints includes the skipped points too;
        // otherwise the percentage would not reach 100.
        ++visited;
        if ((s.IXY == 1 && ix != iy) || (s.IYZ == 1 && iy != iz) || (s.IXZ == 1 && ix != iz)) continue;
        const float kx = comp(s.Kxmin, s.Kxmax, ix, s.N_div_a, nx);
        const float ky = comp(s.Kymin, s.Kymax, iy, s.N_div_b, ny);
        const float kz = comp(s.Kzmin, s.Kzmax, iz, s.N_div_c, nz);
        for (int j = 1; j <= s.NRef; ++j) {
          const float h = static_cast<float>(s.hkl(1, j)), k = static_cast<float>(s.hkl(2, j)),
                      l = static_cast<float>(s.hkl(3, j));
          // Parents of both signs are in a complete list, and H - k is as long as -H + k, so one
          // sign of k covers both satellites of a parent pair.
          s.Scal(j) = S_of(h - kx, k - ky, l - kz);
          // The harmonic of parent j is stored NRef places further on; the final listing relies on
          // this offset to find the parent and the order.
          if (s.N_harmonic != 0) s.Scal(s.NRef + j) = S_of(h - n_h * kx, k - n_h * ky, l - n_h * kz);
        }
        const float sum = match(nsat, m);
        if (sum < 0.0f) continue;
        const float R = 100.0f * sum;
        // Numbers every vector that meets all observations, also those rejected next by R_admis,
        // so the solution numbers in the file can have gaps.
        ++candidates;
        const float percent = static_cast<float>(visited) * 100.0f / static_cast<float>(npoints);
        mess(ff::write("(F7.2,A,I5,A,3F7.4,A,F8.4,A,F8.4)",
                       {percent, "%  S:", candidates, " k =(", kx, ky, kz, ")  R-F: ", R, "   R-best:", bestR}));
        if (R > s.R_admis) continue;
        wfile(ff::write("(A,I5,A,3F7.4,A,F8.4)",
                        {"  Solution: ", candidates, "   k =(", kx, ky, kz, ")    R-Factor: ", R}));
        ++accepted;
        const krow nk{kx, ky, kz, R};
        // An equal R takes over first place, so among equal best vectors the last one visited is
        // reported.
        if (R <= bestR) {
          bestR = R;
          // Runs from the end down so that each row is copied before it is overwritten; the last
          // row drops out.
          for (int p = std::min(s.Nsol, max_sol); p >= 2; --p) rows[p] = rows[p - 1];
          rows[1] = nk;
          best_k = nk;
          have_best = true;
          for (int i = 1; i <= s.NOBS; ++i) {
            // Scal is overwritten at the next grid point, so the position is copied. hkl does not
            // change during the walk, so for the indices the entry number is enough.
            best_sat[i] = m.closest[i];
            best_S[i] = s.Scal(m.closest[i]);
          }
        } else {
          // Starts at 2 because R is already known to be worse than the first row. With 0.2, 0.5,
          // 0.9 and a new 0.6 the list becomes 0.2, 0.5, 0.6; a vector worse than all rows is not
          // listed.
          for (int p = 2; p <= s.Nsol; ++p)
            if (rows[p].r > R) {
              for (int q = s.Nsol; q > p; --q) rows[q] = rows[q - 1];
              rows[p] = nk;
              break;
            }
        }
      }

  // Covers both outcomes: no vector met all the observations, or those that did exceeded R_admis.
  if (accepted == 0) {
    both(ff::write("(A,F8.5)", {" => No solution found within the given tolerance: Error <", s.TOL}));
    return;
  }
  mess("");
  const std::string heading =
      ff::write("(A,I2,A,I2,A)", {" => List of the best ", s.Nsol, " solutions for ", s.NOBS, " satellites"});
  const std::string header = "     Kx        Ky        Kz       R-factor ";
  mess(heading);
  wfile("");
  wfile(heading);
  mess(header);
  wfile("");
  wfile(header);
  for (int p = 1; p <= s.Nsol; ++p)
    both(ff::write("(3F10.4,F12.4)", {rows[p].kx, rows[p].ky, rows[p].kz, rows[p].r}));
  if (!have_best) {
    // Every accepted vector lay above an R-factor of 30: there is no best
    // vector whose satellites could be listed.
    wfile("");
    both(" => No propagation vector with an R-factor of 30.0 or less: no list of satellites");
    return;
  }
  wfile("");
  wfile(" => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:");
  wfile("");
  wfile(ff::write("(5X,A,F6.4,5X,A,F6.4,5X,A,F6.4)", {"       Kx=", best_k.kx, "Ky=", best_k.ky, "Kz=", best_k.kz}));
  wfile("");
  wfile("     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
  wfile("     " + std::string(73, '-') + " ");
  for (int i = 1; i <= s.NOBS; ++i) {
    // Undoes the storage offset: with 200 parents, entry 215 is the harmonic satellite of parent
    // 15, and entry 15 its first-order one.
    int j = best_sat[i], n = 1;
    if (j > s.NRef) {
      j -= s.NRef;
      n = s.N_harmonic;
    }
    const float S = best_S[i];
    const float tt = two_theta(S);
    wfile(ff::write("(3X,3I3,I4,5(4X,F8.4))",
                    {s.hkl(1, j), s.hkl(2, j), s.hkl(3, j), n, S, s.Sobs(i), tt, s.TTobs(i), s.TTobs(i) - tt}));
  }
  wfile("");
  wfile(ff::write("(A,F8.4,A)", {" =>  Best R-factor:", bestR, " %  for propagation vector: "}));
  wfile(ff::write("(35X,A,3F8.4,A)", {"k  = (", best_k.kx, best_k.ky, best_k.kz, ") "}));
  // The components are multiplied without being brought back into the range of the grid: order 3
  // of 0.3500 is printed as 1.0500.
  if (s.N_harmonic != 0)
    wfile(ff::write("(A,I2,A,3F8.4,A)", {"     and its harmonic of order ", s.N_harmonic, ", kn = (", n_h * best_k.kx,
                                         n_h * best_k.ky, n_h * best_k.kz, ") "}));
}

}  // namespace supercell::supercell_var
