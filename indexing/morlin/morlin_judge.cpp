// Judgement of the kept trial cells (treod), the hand-over of kept cells and
// the end of a search stage (treoc), and the search loop over the data sets.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/units.h"
#include "indexing/morlin/morlin_input.h"
#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_reduce.h"
#include "indexing/morlin/morlin_refine.h"
#include "indexing/morlin/morlin_trial.h"

namespace indexing::morlin {

namespace {

// Drives the search of each data set and decides which trial cells count as a solution. treob runs
// a search, then treoc either hands one kept cell to treod through qform or, when none is left,
// chooses the next crystal system or ends the searches. treod refines the cell, tests it against
// MERIT and NIX, and repeats a promising one with the full line list before accepting it. These
// steps talk through shared run data, above all system_stage, stored_system, cells_left, ls_cycles
// and next_trial, so their order matters.
constexpr unsigned LC = to_list | to_cond;
constexpr unsigned LC2 = to_list | to_cond | to_w2;

// Kept from one trial cell to the next, as the listing pass leaves them.
int print_flag = 0;
int pass_count = 0;

// The difference analysis of the test lines that ends a monoclinic search
// without a solution.
void difference_analysis() {
  const int n = std::min(USE, max_test_lines);
  put(to_list, " PROGRAM FOR DIFFERENCE ANALYSIS");
  put(to_list, " PROGRAM  I1  REF: Z.KRIST. 120(1964)375-378");
  putf(to_list, "(A,I5)", {" NUMBER OF SINE SQUARE(THETA) USED=", n});
  putf(to_list, "(A,F10.5,A,F10.5)", {"  DELTA=X/16 IF THIS IS LESS THAN", D2, " OTHERWISE DELTA=", D2});
  // Filled from index 1 with n lines and their n(n-1)/2 differences, n(n+1)/2 values in all: 20
  // lines give 210, which just fits.
  int value[211] = {}, mult[211] = {};
  int m = 0;
  for (int i = n; i >= 2; --i) {
    value[++m] = isq_test(i);
    for (int j = i - 1; j >= 1; --j) value[++m] = isq_test(i) - isq_test(j);
  }
  value[++m] = isq_test(1);
  for (int e = 1; e <= m; ++e) {
    const int X = value[e];
    if (X <= 0) continue;  // no multiples of a zero difference
    // The tolerance is a sixteenth of X, capped at id2, so that small differences do not match
    // nearly everything.
    const int d = std::min(X / 16, id2);
    int c = 0;
    for (int f = 1; f <= m; ++f) {
      if (f == e) continue;
      const int Y = value[f];
      if (Y / X < 1) continue;
      // Finds the first k*X + d not below Y and then asks whether Y is also at least k*X - d. With
      // X = 1000 and d = 40, Y = 1970 moves t from 1040 to 2040 and counts, as 1960 <= 1970; Y =
      // 1950 does not. A Y below X was skipped before, even if it lies within d of X.
      int t = (Y / X) * X + d;
      while (t < Y) t += X;
      if (t - 2 * d <= Y) ++c;
    }
    mult[e] = c;
  }
  put(to_list, "   NR MULT. DIFF.TABLE");
  const std::string think = fmtw("*", {" NO SOLUTION ACCEPTED.....THINK! "});
  put(to_cond, think);
  mess(2, " NO SOLUTION ACCEPTED.....THINK! ");
  const int rows = std::min(m, 20);
  for (int r = 1; r <= rows; ++r) {
    // Picks the highest multiplicity left, the earliest entry on a tie. The entry is set to -1
    // after printing, so no row repeats, and rows never exceeds m.
    int best = 1;
    for (int e = 2; e <= m; ++e)
      if (mult[e] > mult[best]) best = e;
    const int X = value[best];
    // The column shows the size of X against the largest test line, in steps of two thirds. With a
    // largest line of 9000, X = 5000 is under 6000 but over 4000, so c = 2 and 72 blanks precede
    // it; the smallest values stay at the left with c = 10.
    int c = 10;
    for (int s = 1; s <= 9; ++s) {
      if (static_cast<float>(X) >= static_cast<float>(isq_test(n)) * std::pow(0.66667f, static_cast<float>(s))) {
        c = s;
        break;
      }
    }
    put(to_list, fmtw("(2I5)", {r, mult[best]}) + std::string(9 * (10 - c), ' ') +
                     fmtw("(F9.6)", {static_cast<float>(X) * 0.00001f}));
    mult[best] = -1;
  }
  put(to_list, think);
  put(to_list, " TEST FINISHED");
}

void record_stored_system() {
  // Only the first call after the flag is cleared records the system. Later calls keep it, because
  // treod may change system_stage while it tests another symmetry.
  if (stored_system_set == 0) {
    stored_system = system_stage;
    stored_system_set = 1;
  }
  qform(1) = qform(2) = qform(3) = 0.0f;
}


treoc_answer treoc() {
  record_stored_system();
  // Undoes a change of system_stage made by treod, so the next kept cell is read under the system
  // it was found in.
  system_stage = stored_system;
  if (cells_left > 0) {
    ls_cycles = 3;
    // The kept cells fill the last slots of trial_cells and are taken in rising order: with
    // cells_left = 3 the slots are MRESONE-2, MRESONE-1 and MRESONE. The index must be computed
    // before the count drops.
    const int i = MRESONE + 1 - cells_left;
    --cells_left;
    switch (system_stage) {
      case 1: qform(1) = trial_cells(1, i); break;
      case 2:
      case 4: qform(1) = trial_cells(1, i), qform(2) = trial_cells(2, i); break;
      // Systems 3 and 5 hold their first three constants in reverse order in trial_cells, so slot
      // 3 goes to qform(1).
      case 3: qform(1) = trial_cells(3, i), qform(2) = trial_cells(2, i), qform(3) = trial_cells(1, i); break;
      case 5:
        qform(1) = trial_cells(3, i), qform(2) = trial_cells(2, i), qform(3) = trial_cells(1, i);
        qform(4) = trial_cells(4, i);
        break;
      default:
        qform(1) = trial_cells(1, i), qform(2) = trial_cells(2, i), qform(3) = trial_cells(3, i);
        // Slots 4 and 5 are crossed here: the fourth stored value is qform(5), the fifth qform(4).
        qform(5) = trial_cells(4, i), qform(4) = trial_cells(5, i), qform(6) = trial_cells(6, i);
        break;
    }
    return treoc_answer::refine;
  }
  auto next_system = [](int next) {
    // With vol_pass 1 the same system is searched a second time before moving on, and vol_pass
    // then returns to 1 for the next system. With vol_pass 0 each call moves straight on.
    if (vol_pass == 1) {
      vol_pass = 2;
    } else {
      system_stage = next;
      if (vol_pass == 2) vol_pass = 1;
    }
  };
  switch (stored_system) {
    // The systems follow in the order 1, 2, 4, 3, 5: cubic, tetragonal, hexagonal, orthorhombic,
    // monoclinic.
    case 1: next_system(2); return treoc_answer::search_again;
    case 2: next_system(4); return treoc_answer::search_again;
    case 4: next_system(3); return treoc_answer::search_again;
    case 3: next_system(5); return treoc_answer::search_again;
    case 5:
      // Until both conditions hold, system_stage stays at 5 and treob is called again for more
      // monoclinic work.
      if (mono_stage >= 3 && MONOGAM == 0) {
        if (vol_negative != 1) difference_analysis();
        return treoc_answer::searches_over;
      }
      return treoc_answer::search_again;
    default:
      if (tric_more != 0) return treoc_answer::search_again;
      if (tric_mode == 3) {
        put(LC2 | to_w1, " END OF TRICLINIC TEST ");
        return treoc_answer::searches_over;
      }
      put(LC2 | to_w1, " END OF TRICLINIC DOMINANT ZONE TEST ");
      return treoc_answer::search_again;
  }
}

// Refines and judges the cell in qform; next_trial 1 takes the next cell, 2
// ends the indexing (solution_found 1).
void treod(label_list& line_labels, label_list& saved_labels) {
  // Set first, so that every early return below means "take the next cell"; only closing_advice
  // changes it to 2.
  next_trial = 1;
  const int entry_nlines = nlines;
  int detail_flag = 0, confirm_flag = 0;
  bool orth_solution = false, lines_swapped = false;
  farray<float, 1> own_q(max_obs_lines);
  label_list own_labels(max_obs_lines);
  // A monoclinic cross term no larger than D1 is taken as zero, and the cell is refined as
  // orthorhombic with three constants instead of four.
  if (system_stage == 5 && std::fabs(qform(4)) <= D1) {
    qform(4) = 0.0f;
    system_stage = 3;
  }
  indexed_line_store store;
  farray<float, 2> nm(6, 6), dm(6, 6);
  farray<float, 1> nr(6);
  float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, sa = 0, sb = 0, sc = 0, sal = 0, sbe = 0, sga = 0;
  float cell_volume = 0, ssq = 0;
  int n_single = 0, m20 = 0, n_unindexed = 0;
  merit_limits lim;

  auto restore_lines = [&]() {
    // Does nothing unless the full line list was swapped in, so each exit that drops the trial can
    // call it. Without it the next trial cell would be judged against the wrong lines.
    if (!lines_swapped) return;
    nlines = entry_nlines;
    for (int i = 1; i <= nlines; ++i) sin2_obs(i) = own_q(i), line_labels(i) = own_labels(i);
    lines_swapped = false;
  };
  auto closing_advice = [&]() {
    next_trial = 2;
    if (n_unindexed != 0) {
      put(LC2, "");
      put(LC2, " AS A TEST YOU MAY DECREASE THE PARAMETER NIX ");
      put(LC2, " (UNLESS IT IS ALREADY 0) ");
    } else {
      put(LC2, "");
      put(LC2, " IF YOU WANT TO LOOK FOR A BETTER SOLUTION YOU ");
    }
    putf(LC2, "(A,I5)", {n_unindexed != 0 ? " OR INCREASE THE PARAMETER MERIT ABOVE "
                                          : " MAY TRY TO INCREASE THE PARAMETER MERIT ABOVE ",
                         m20});
    put(LC2, "....OR PERHAPS THIS WAS THE BEST SOLUTION...");
    solution_found = 1;
  };

  for (;;) {  // a pass: every restart comes back here
    if (detail_flag == 1) {
      put(to_list, ""), put(to_list, ""), put(to_list, " CYCLE RESULTS"), put(to_list, ""), put(to_list, "");
    }
    if (confirm_flag == 1) {
      for (const char* s : {"", "", " CYCLE RESULTS", "", ""}) put(to_cond | to_w2, s);
    }
    float A = qform(1), B = qform(2), C = qform(3);
    // Written as !(x > 0) so that a NaN constant is rejected along with zero and negative ones. B
    // is not needed for cubic cells, and C only for systems 3, 5 and 6.
    if (!(A > 0.0f) || ((system_stage != 1) && !(B > 0.0f)) ||
        ((system_stage == 3 || system_stage == 5 || system_stage == 6) && !(C > 0.0f))) {
      restore_lines();
      return;  // no lattice: the trial is dropped
    }
    const float q_limit = set_index_bounds(lim);
    int cycles_left = ls_cycles;

    for (;;) {  // line generation, least squares, final-pass preparation
      generate_lines(store, lim, q_limit);
      // With ls_cycles 3 the lines are generated five times: before each of the three cycles,
      // before the statistics of the refined cell, and once more here for the final listing.
      if (ls_cycles == 0) break;  // the final pass
      if (cycles_left > 0) {
        --cycles_left;
        int n_eq = 0;
        pw55(store, system_stage, nm, nr, n_eq);
        if (n_eq == 0) {
          for (const char* s : {" NUMBER OF EQ LESS THAN NUMBER OF PARAMETERS ", " MAY INDICATE A HIGHER SYMMETRY ",
                                " TWO ALMOST IDENTICAL PARAMETERS ? "})
            put(LC2, s);
          put(LC, "");
          // Ends the refinement without an error: the next turn generates the lines and leaves the
          // loop, skipping the statistics step.
          ls_cycles = 0;
          continue;
        }
        // The number of free constants: 1, 2 and 3 for systems 1 to 3, 2 for system 4, 4 for
        // system 5 and 6 for triclinic.
        const int n_par = (system_stage >= 1 && system_stage <= 5) ? std::min(system_stage == 4 ? 2 : system_stage, 4) : 6;
        int answer = 0;
        pw84(nm, n_par, nr, answer);
        // A singular normal matrix stops the refinement as a divergence does.
        if (answer == 0 || std::fabs(nr(1) - qform(1)) > 0.001f || std::fabs(nr(2) - qform(2)) > 0.001f) {
          ls_cycles = 0;
          continue;
        }
        // Constants the system does not have are set to zero, so no leftover from pw84 reaches the
        // line generation.
        for (int w = 1; w <= 6; ++w) qform(w) = (w <= n_par) ? nr(w) : 0.0f;
        const std::string line = fmtw("(6F10.6)", {qform(1), qform(2), qform(3), qform(4), qform(5), qform(6)});
        if (detail_flag == 1) put(to_list, line);
        if (confirm_flag == 1) put(to_cond | to_w2, line);
        continue;
      }
      // Preparation of the final pass.
      pw71(store, system_stage, qform(1), qform(2), qform(3), qform(4), qform(5), qform(6), ssq, n_single);
      // Makes the next turn the final pass; the statistics below still belong to the lines
      // generated in this turn.
      ls_cycles = 0;
      int cell_ok = 1;
      float tv = 0.0f;
      pw83(qform(1), qform(2), qform(3), qform(4), qform(5), qform(6), WAVE, system_stage, a, b, c, al, be, ga, CEM,
           VOL, cell_ok, tv);
      if (system_stage == 6 && cell_ok == 0) {
        restore_lines();
        return;
      }
      const int n_par = (system_stage >= 1 && system_stage <= 5) ? std::min(system_stage == 4 ? 2 : system_stage, 4) : 6;
      if (system_stage == 6) pw61(a, b, c, al, be, ga, dm);
      else pw62(a, b, c, be, dm, system_stage);
      pw52(n_par, n_single, system_stage, ssq, WAVE, nm, dm, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga,
           cell_volume);
    }

    // Final pass output.
    bool at_summary = true;
    // No line counted as singly indexed, so the cell is worked out directly from qform and listed
    // without standard deviations.
    if (n_single == 0) {
      int cell_ok = 1;
      float tv = 0.0f;
      pw83(qform(1), qform(2), qform(3), qform(4), qform(5), qform(6), WAVE, system_stage, a, b, c, al, be, ga, CEM,
           VOL, cell_ok, tv);
      if (system_stage == 6 && cell_ok == 0) {  // no cell to list: the trial is dropped
        restore_lines();
        return;
      }
      const float h90 = 1.570796f;
      // Fills in the axes and angles that the symmetry fixes, since the volume formula needs all
      // six; 2.094395 is 120 degrees in radians.
      switch (system_stage) {
        case 2: b = a, al = be = ga = h90; break;
        case 3: al = be = ga = h90; break;
        case 4: b = a, al = be = h90, ga = 2.094395f; break;
        case 5: al = ga = h90; break;
        case 6: break;
        default: b = c = a, al = be = ga = h90; break;
      }
      const float ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
      // The max keeps rounding, or angles that close no cell, from giving the square root a
      // negative argument; the volume is then 0.
      cell_volume = a * b * c * std::sqrt(std::max(0.0f, 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
      for (float* x : {&al, &be, &ga}) {
        *x *= 57.295757f;
        if (*x <= 0.0f) *x += 180.0f;
      }
      const unsigned w = to_list | (confirm_flag ? unsigned(to_cond | to_w2) : 0u);
      put(w, " NOT REFINED UNIT CELL ");
      putf(w, "(A,F7.3,A,F7.3,A,F7.3)", {"  A=", a, "  B=", b, "  C=", c});
      putf(w, "(A,F7.3,A,F7.3,A,F7.3,A,F7.2,A)", {" AL=", al, " BE=", be, " GA=", ga, "  CELL VOLUME=", cell_volume, " A**3"});
      at_summary = false;
    }
    print_flag = 0;
    pass_count = 0;
    // Runs at most twice. The first round judges the cell; if p56w sets print_flag, the second
    // repeats the listing with detail_flag on, which then stays on for the rest of this trial.
    for (;;) {
      if (at_summary) {
        const unsigned w = (detail_flag ? unsigned(to_list) : 0u) | (confirm_flag ? unsigned(to_cond | to_w2) : 0u);
        if (w) {
          putf(w, "(1X,A,I5)", {"  NUMBER OF SINGLE INDEXED LINES =", n_single});
          putf(w, "(1X,A,I5)", {"  TOTAL NUMBER OF LINES =", nlines});
          putf(w, "(1X,A,2F10.6,A,2F10.6,A)", {"  A =", a, sa, " A   ALFA =", al, sal, " DEG"});
          putf(w, "(1X,A,2F10.6,A,2F10.6,A)", {"  B =", b, sb, " A   BETA =", be, sbe, " DEG"});
          putf(w, "(1X,A,2F10.6,A,2F10.6,A)", {"  C =", c, sc, " A  GAMMA =", ga, sga, " DEG"});
          putf(w, "(1X,A,F10.2,A)", {"  UNIT CELL VOLUME =", cell_volume, " A**3"});
        }
      }
      at_summary = true;
      p56w(store, line_labels, lim, confirm_flag, detail_flag, m20, n_unindexed, print_flag);
      ++pass_count;
      if (!(pass_count == 1 && print_flag == 1)) break;
      detail_flag = 1;
    }

    const bool passed = m20 >= MERIT && n_unindexed <= NIX;
    if (system_stage == 3) {
      // Remembered across restarts, because the tests below may replace this cell by one of higher
      // symmetry that fails.
      if (passed) orth_solution = true;
      const float t = 0.00015f;
      float& qa = qform(1);
      float& qb = qform(2);
      float& qc = qform(3);
      const float A0 = qa, B0 = qb, C0 = qc;
      const char* test = nullptr;
      // The cubic test must come first, since three equal constants would also meet the pair tests
      // below. It runs whether or not the orthorhombic cell passed.
      if (std::fabs(A0 - B0) <= t && std::fabs(A0 - C0) <= t) {
        qa = (A0 + B0 + C0) / 3.0f, qb = qc = 0.0f, system_stage = 1, test = " TEST OF CUBIC SYMMETRY";
      } else if (std::fabs(A0 - B0) <= t) {
        // For tetragonal cells qform(1) takes the mean of the two equal constants and qform(2) the
        // remaining one, whichever axis it was on.
        qa = (A0 + B0) / 2.0f, qb = C0, qc = 0.0f, system_stage = 2;
      } else if (std::fabs(A0 - C0) <= t) {
        qa = (A0 + C0) / 2.0f, qc = 0.0f, system_stage = 2;
      } else if (std::fabs(B0 - C0) <= t) {
        qa = (B0 + C0) / 2.0f, qb = A0, qc = 0.0f, system_stage = 2;
      } else if (std::fabs(A0 - 3 * B0) <= t) {
        // A ratio of 3 between two constants marks a hexagonal lattice described by orthogonal
        // axes. The result averages A0/3 and B0: 0.0301 and 0.0100 differ from the exact ratio by
        // 0.0001, within t, and give 0.0601/6 = 0.01002.
        qa = (A0 + 3 * B0) / 6.0f, qb = C0, system_stage = 4;
      } else if (std::fabs(B0 - 3 * A0) <= t) {
        qa = (B0 + 3 * A0) / 6.0f, qb = C0, system_stage = 4;
      } else if (std::fabs(A0 - 3 * C0) <= t) {
        qa = (A0 + 3 * C0) / 6.0f, system_stage = 4;
      } else if (std::fabs(C0 - 3 * A0) <= t) {
        qa = (C0 + 3 * A0) / 6.0f, system_stage = 4;
      } else if (std::fabs(B0 - 3 * C0) <= t) {
        qa = (B0 + 3 * C0) / 6.0f, qb = A0, system_stage = 4;
      } else if (std::fabs(C0 - 3 * B0) <= t) {
        qa = (C0 + 3 * B0) / 6.0f, qb = A0, system_stage = 4;
      }
      if (system_stage == 4) qc = 0.0f, test = " TEST OF HEXAGONAL SYMMETRY";
      if (system_stage == 2) test = " TEST OF TETRAGONAL SYMMETRY";
      if (test != nullptr) {
        put(to_list | (confirm_flag ? unsigned(to_cond | to_w2) : 0u), test);
        // The final pass left ls_cycles at 0; without a new count the changed constants would be
        // listed unrefined. As system_stage is no longer 3, this block is not entered again for
        // the new cell.
        ls_cycles = 3;
        continue;
      }
    }

    // The first success only earns a repeat. The working lines are copied aside before the saved
    // list overwrites them, so that restore_lines can bring them back if the cell fails with the
    // full list.
    if (passed && confirm_flag == 0) {
      ls_cycles = 3;
      confirm_flag = 1;
      for (const char* s : {" THIS MAY BE THE SOLUTION !!! ", " THE REFINEMENT OF THE CELL WILL NOW BE REPEATED ",
                            " THREE CYCLES MORE. --- GOOD LUCK !"})
        put(LC2, s);
      all_lines_restored = 1;
      for (int i = 1; i <= nlines; ++i) own_q(i) = sin2_obs(i), own_labels(i) = line_labels(i);
      for (int i = 1; i <= nlines_saved; ++i) sin2_obs(i) = sin2_saved(i), line_labels(i) = saved_labels(i);
      nlines = nlines_saved;
      lines_swapped = true;
      continue;
    }
    if (!passed) {
      restore_lines();
      // An orthorhombic cell that passed earlier in this trial still ends the search, even though
      // a later symmetry test or the repeat with all lines failed.
      if (orth_solution) closing_advice();
      return;
    }

    // Final result.
    for (const char* s : {"", " ANY COMMON FACTOR IN THE QUADRATIC FORMS ? ?", " CHECK CONVERGENCE IN THE REFINEMENT",
                          " (EV. USE PROGRAM TALVEN OR SORBIK)", " END OF INDEXING CALCULATIONS", "", ""})
      put(LC2, s);
    put(to_w1, "");
    put(to_w1, " ***** YOU HAVE GOT AN INTERESTING RESULT !!! *****");
    put(to_w1, " ***** PRINT ONLY THE CONDENSED OUTPUT FILE   *****");
    put(to_w1, " ***** SAVE PAPER....DO NOT PRINT THE BIG OUTPUT FILE. *****");
    if (deleted_line_count == 1) {
      put(LC, " DO NOT FORGET TO ADD THE DELETED LINE IN THE FINAL REFINEMENTS");
      put(to_w2, " DO NOT FORGET TO ADD THE DELETED LINE IN THE FINAL");
      put(to_w2, " REFINEMENTS");
      put(LC2, "");
    } else if (deleted_line_count > 1) {
      putf(LC2, "(A,I2,A)", {" DO NOT FORGET TO ADD THE ", deleted_line_count, " DELETED LINES IN THE"});
      put(LC2, " FINAL REFINEMENTS.");
      put(LC2, "");
    }
    if (system_stage == 5 || system_stage == 6) {
      reduct(out_unit, condensed_unit, a, b, c, al, be, ga);
    } else if (system_stage == 1) {
      put(LC2, "");
      put(LC2, " SET KS=0 TO CHECK THE SOLUTION..... ");
      put(LC2, " AND RUN MORLIN ONCE MORE. ");
    } else if (system_stage == 2 || system_stage == 4) {
      put(LC2, "");
      put(LC2, " SET KS=0 AND THS=0 TO CHECK THE SOLUTION.... ");
      put(LC2, " AND RUN MORLIN ONCE MORE. ");
    }
    closing_advice();
    return;
  }
}

// The searches of one data set already read, and the summary of the counts.
void search_data_set(label_list& line_labels, label_list& saved_labels) {
  // A search has to come before the first treoc call, which only hands out cells already kept or
  // moves to the next system.
  treob();
  for (;;) {
    const treoc_answer answer = treoc();
    if (answer == treoc_answer::search_again) {
      treob();
      continue;
    }
    if (answer == treoc_answer::refine) {
      treod(line_labels, saved_labels);
      // Goes back to treoc for the next kept cell without a new search; treoc asks for one when
      // cells_left reaches 0.
      if (next_trial == 1) continue;
    }
    // The searches of the data set are over.
    if (solution_found == 1) break;
    if (vol_mode == 2) {  // second monoclinic pass at the full volume
      VOL = vol_given;
      // Turns the largest volume into the smallest allowed determinant of the quadratic form,
      // wavelength^6 / (64 V^2). For 1.540598 and V = 1000 this is 13.37 / 64000000, about
      // 2.09e-7; a larger volume lowers the bound.
      det_min_vol = std::pow(WAVE, 6.0f) / (64.0f * vol_given * vol_given);
      SHORT = 1;
      mono_stage = 0;
      system_stage = 5;
      SELECT = 0;
      vol_pass = 2;
      // Moving vol_mode on from 2 keeps this second pass from being started again when it too ends
      // without a solution.
      vol_mode = 3;
      treob();
      continue;
    }
    if (vol_negative != 0 && tric_mode == 1) {
      // Changing tric_mode from 1 lets this restart happen once only; otherwise the loop would
      // come back here after every unsuccessful end.
      tric_mode = 2;
      treob();
      continue;
    }
    break;
  }
  if (MONO != 0 || tric_mode != 0) {
    putf(to_list, "(A,I3,A)", {" NUMBER OF CELLS WITH ", IQ, " OR MORE INDEXABLE LINES "});
    putf(to_list, "(A,I5,A)", {" IN MONOCLINIC (020)-TESTS ", count_mono020, " SOLUTIONS "});
    putf(to_list, "(A,I5,A)", {" IN MONOCLINIC DOMINANT ZONE TESTS ", count_mono_zone, " SOLUTIONS "});
    putf(to_list, "(A,I5,A)", {" IN MONOCLINIC GENERAL TESTS ", count_mono_general, " SOLUTIONS "});
    putf(to_list, "(A,I5,A)", {" IN TRICLINIC TESTS ", count_triclinic, " SOLUTIONS "});
  }
}

}  // namespace

// Works through the data sets until CONTINUE is zero or negative. A data set refused by pwinl
// skips its search, but CONTINUE is still tested, so the ones after it can be run.
void run_data_sets(label_list& line_labels, label_list& saved_labels) {
  for (;;) {
    if (pwinl(line_labels, saved_labels)) search_data_set(line_labels, saved_labels);
    if (CONTINUE <= 0) return;
  }
}

}  // namespace indexing::morlin
