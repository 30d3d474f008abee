/*
 * Runs the output-options dialog, in which the user chooses the files and listings the job writes.
 * The pages are filled from the engine's parameters, then read back at once as a baseline; OK
 * reads them again, and the values that differ between the two readings go into the model. Each
 * page function takes a mode whose first letter selects filling (F), reading into the shared work
 * record (S) or reacting to a changed cell (M). The reading order matters, because several pages
 * write the same switch and the later one wins. The geometry grid also shares its current numbers
 * of cation and anion columns between the functions that build, read and fill it.
 */
#include "editor/scrivel_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc.h"
#include "editor/rc/scrivel_rc_output.h"
#include "editor/scrivel_dialog_aids.h"
#include "engine/afpd_par.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_output {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;
namespace da = scrivel::dialog_aids;

namespace {

// Sizes the name arrays below and is the ceiling for typed counts, so a count above it must be
// refused before the names are copied.
constexpr int max_names = tp::N_SPE;  // cation and anion names a phase holds

// Every output switch of the job, as the model holds them or as the
// dialog's controls give them.
struct phase_switches {
  // The reading gives jvi 1 or 2 from the graphics page and 11 from the overlapped page. It gives
  // jdi 3 or 4 from the geometry grid and 1, -1 or 2 from the atom files page, with 0 for no
  // choice.
  int jvi = 0, jdi = 0, more = 0;
  float dmax = 0, dang = 0, tol = 0;
  std::string bvs;
  int ncat = 0, nan = 0;
  std::string cat[max_names], an[max_names];
};
// Arrays here count from 0 while the model's accessors count from 1, so pattern p is at index p -
// 1. The sizes 7 and 16 must agree with the limits in npatt and nphase.
struct switches {
  int pcr = 0, classical = 0, rpa = 0, sym = 0, sho = 0, mat = 0, dum = 0;
  int ls1[7] = {}, ls2[7] = {}, ls3[7] = {}, ipr[7] = {}, ioc[7] = {}, ana[7] = {}, ppl[7] = {}, fou[7] = {},
      hkl[7] = {}, prf[7] = {};
  // One pair of limits per pattern serves both the reflection list and the plot page, which is why
  // the order of reading those two pages matters.
  float t1[7] = {}, t2[7] = {};
  phase_switches ph[16];
};

// The clamps here and in nphase keep loops inside the fixed arrays of switches: a count of 9
// patterns is handled as 7, and a negative count as none.
int npatt() { return std::clamp(tp::N_PATT, 0, 7); }
int nphase() { return std::clamp(tp::NPHASE, 0, 16); }

// Takes the model's values as they stand, including ones no control can show. read_all starts from
// this copy, so a switch that no page reads compares equal at OK and is left alone.
switches model_switches() {
  switches s;
  s.pcr = tp::NXT, s.classical = tp::S_format ? 1 : 0, s.rpa = tp::JCIL, s.sym = tp::JSY, s.sho = tp::ISHOR;
  s.mat = tp::MAT, s.dum = tp::IDUM;
  for (int p = 1; p <= npatt(); ++p) {
    const size_t i = static_cast<size_t>(p - 1);
    s.ls1[i] = tp::LST1(p), s.ls2[i] = tp::LST2(p), s.ls3[i] = tp::LST3(p), s.ipr[i] = tp::IOT(p);
    s.ioc[i] = tp::IPC(p), s.ana[i] = tp::IANALY(p), s.ppl[i] = tp::IPL(p), s.fou[i] = tp::JFOU(p);
    s.hkl[i] = tp::JLKH(p), s.prf[i] = tp::PL_PRF(p), s.t1[i] = tp::t1_lim(p), s.t2[i] = tp::t2_lim(p);
  }
  for (int j = 1; j <= nphase(); ++j) {
    phase_switches& q = s.ph[j - 1];
    q.jvi = tp::JVIEW(j), q.jdi = tp::JDIST(j), q.more = tp::IMORE(j), q.dmax = tp::dis_max(j);
    q.dang = tp::ang_max(j), q.tol = tp::tolerance(j), q.bvs = crystlib::rtrim(tp::bvs(j));
    q.ncat = tp::N_cations(j), q.nan = tp::N_anions(j);
    // Copies all the name slots, not just those within the counts, so that slots the grid never
    // shows also compare equal later.
    for (int k = 1; k <= max_names; ++k) q.cat[k - 1] = tp::cations(j, k), q.an[k - 1] = tp::anions(j, k);
  }
  return s;
}

// What the controls showed at opening, read as OK reads them: a switch
// whose reading at OK is the same keeps the model's value.
switches shown_at_opening;
// The switches being read from the controls.
switches work;
std::string refusal;  // why the controls cannot be stored (empty: they can)

// Compares two readings of the controls, not the reading with the model. With JLKH at -4 the
// dialog ticks row 4 and reads 4 both times, so the model keeps -4; ticking row 2 instead reads 2
// and stores 2.
template <class T>
void take(T& model, const T& base, const T& now) {
  if (!(base == now)) model = now;
}

// Expects both records to come from read_all, with the pattern and phase counts unchanged between
// them. Nothing is checked here, so a refused reading must be stopped by the caller.
void apply(const switches& b, const switches& n) {
  take(tp::NXT, b.pcr, n.pcr);
  if (b.classical != n.classical) tp::S_format = n.classical != 0;
  take(tp::JCIL, b.rpa, n.rpa), take(tp::JSY, b.sym, n.sym), take(tp::ISHOR, b.sho, n.sho);
  take(tp::MAT, b.mat, n.mat), take(tp::IDUM, b.dum, n.dum);
  for (int p = 1; p <= npatt(); ++p) {
    const size_t i = static_cast<size_t>(p - 1);
    take(tp::LST1(p), b.ls1[i], n.ls1[i]), take(tp::LST2(p), b.ls2[i], n.ls2[i]);
    take(tp::LST3(p), b.ls3[i], n.ls3[i]), take(tp::IOT(p), b.ipr[i], n.ipr[i]);
    take(tp::IPC(p), b.ioc[i], n.ioc[i]), take(tp::IANALY(p), b.ana[i], n.ana[i]);
    take(tp::IPL(p), b.ppl[i], n.ppl[i]), take(tp::JFOU(p), b.fou[i], n.fou[i]);
    take(tp::JLKH(p), b.hkl[i], n.hkl[i]), take(tp::PL_PRF(p), b.prf[i], n.prf[i]);
    take(tp::t1_lim(p), b.t1[i], n.t1[i]), take(tp::t2_lim(p), b.t2[i], n.t2[i]);
  }
  // The names are compared slot by slot, so changing one cation writes that slot and leaves its
  // neighbours as they are.
  for (int j = 1; j <= nphase(); ++j) {
    const phase_switches &x = b.ph[j - 1], &y = n.ph[j - 1];
    take(tp::JVIEW(j), x.jvi, y.jvi), take(tp::JDIST(j), x.jdi, y.jdi), take(tp::IMORE(j), x.more, y.more);
    take(tp::dis_max(j), x.dmax, y.dmax), take(tp::ang_max(j), x.dang, y.dang);
    take(tp::tolerance(j), x.tol, y.tol);
    if (x.bvs != y.bvs) tp::bvs(j) = y.bvs;
    take(tp::N_cations(j), x.ncat, y.ncat), take(tp::N_anions(j), x.nan, y.nan);
    for (int k = 1; k <= max_names; ++k) {
      take(tp::cations(j, k), x.cat[k - 1], y.cat[k - 1]);
      take(tp::anions(j, k), x.an[k - 1], y.an[k - 1]);
    }
  }
}

bool box(int grid, int col, int row) {
  int s = 0;
  wgridgetcellcheckbox(grid, col, row, s);
  return s != 0;
}
void put_box(int grid, int col, int row, bool on) { wgridputcellcheckbox(grid, col, row, on ? 1 : 0); }
// The row k (1-based) that alone is ticked in a column; 0 when none or several are.
int only_row(int grid, int col, int rows) {
  // Two ticks in a column count as no choice: rows 2 and 4 ticked give count 2 and the result 0,
  // while row 4 alone gives 4.
  int found = 0, count = 0;
  for (int r = 1; r <= rows; ++r)
    if (box(grid, col, r)) found = r, ++count;
  return count == 1 ? found : 0;
}
// Columns beyond the patterns (or phases) read "-" and cannot change.
void unused_columns(int grid, int used, int columns) {
  // Starts just after the last used column, so with 3 patterns and 7 columns it closes 4 to 7, and
  // with all columns used it does nothing.
  for (int c = used + 1; c <= columns; ++c) {
    wgridlabelcolumn(grid, c, "-");
    wgridstate(grid, c, ReadOnly);
  }
}
// The cell of a grid, or the value given when it holds no number.
float cell_or(int grid, int col, int row, float old) {
  // The old value is returned again on failure, so whatever get_cell may have left in v is not
  // used.
  float v = old;
  return da::get_cell(grid, col, row, v) ? v : old;
}
int int_cell_or(int grid, int col, int row, int old) {
  // This first call clears an error left by an earlier operation; without it the test after the
  // read could blame this cell for an old failure and discard a good number.
  infoerror(1);
  int v = old;
  wgridgetcellinteger(grid, col, row, v);
  return infoerror(1) == ErrNone ? v : old;
}
std::string text_cell(int grid, int col, int row) {
  std::string t;
  wgridgetcellstring(grid, col, row, t);
  return t;
}
std::string pattern_label(int p) { return "Pattern " + std::to_string(p); }

// Whether a phase has atoms; whether a phase is profile matching with a
// constant scale.
bool any_atoms() {
  for (int j = 1; j <= nphase(); ++j)
    if (tp::NATOM(j) != 0) return true;
  return false;
}
// Decides whether the overlapped-reflections tab is open. The reading tests the same condition
// phase by phase before it accepts a tick there.
bool any_jbt2() {
  for (int j = 1; j <= nphase(); ++j)
    if (tp::JBT(j) == 2) return true;
  return false;
}

// The change message names cell (col, row) left and entered; true when both
// are the same cell.
bool same_cell(const win_message& m, int& col, int& row) {
  // A message that the user moved from one cell to another gives two different positions, and the
  // callers then leave the boxes alone. Both column and row are filled in even when the result is
  // false.
  int c2 = 0, r2 = 0;
  wgridpos(m.value3, col, row);
  wgridpos(m.value4, c2, r2);
  return m.value1 == m.value2 && col == c2 && row == r2;
}

// An empty mode gives a blank, which matches no branch, so the page functions then do nothing.
// Case does not matter: "f" and "Fill" both fill.
char mode_of(const std::string& mode) {
  return mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
}

}  // namespace

// ---- General page ----
void dialogtab_general(const std::string& mode, const win_message& m) {
  // The listing rows 2 and 4 share their switches with the pattern page, which stores further
  // values of LST2 and IOT. Those values show here as unticked boxes.
  const char k = mode_of(mode);
  const int n = npatt();
  if (k == 'F') {
    wdialogselect(IDD_OutListing);
    wdialogputcheckbox(ID_LastCycle, tp::ISHOR > 0 ? 1 : 0);
    // The options count from 1 and MAT from 0. A MAT outside 0 to 2 shows as the first option and
    // reads as 0, yet stays in the model unless another option is chosen.
    wdialogputoption1(ID_Correlation, tp::MAT >= 0 && tp::MAT <= 2 ? tp::MAT + 1 : 1);
    unused_columns(IDG_Listing, n, 7);
    for (int p = 1; p <= n; ++p) {
      put_box(IDG_Listing, p, 1, tp::LST1(p) == 1);
      put_box(IDG_Listing, p, 2, tp::LST2(p) == 1);
      put_box(IDG_Listing, p, 3, tp::LST3(p) == 1);
      put_box(IDG_Listing, p, 4, tp::IOT(p) == 1);
      // One value feeds two boxes: IPC 1 ticks row 5 alone, IPC 2 ticks rows 5 and 6. The reading
      // tests row 6 first and so gets 2 back.
      put_box(IDG_Listing, p, 5, tp::IPC(p) == 1 || tp::IPC(p) == 2);
      put_box(IDG_Listing, p, 6, tp::IPC(p) == 2);
    }
    wdialogselect(IDD_OutSimulated);
    unused_columns(IDG_Simulated, n, 7);
    for (int p = 1; p <= n; ++p) {
      // A job type below 2 in size is not a simulation, so its box is cleared and locked. IDUM is
      // one value for the whole job and is therefore repeated in the column of each simulated
      // pattern.
      if (std::abs(tp::JOBTYP(p)) < 2) {
        wgridclearcell(IDG_Simulated, p, 1);
        wgridstate(IDG_Simulated, p, ReadOnly);
      } else {
        put_box(IDG_Simulated, p, 1, tp::IDUM == 1);
      }
    }
    wdialogselect(IDD_OutSummary);
    unused_columns(IDG_Summary, n, 7);
    for (int p = 1; p <= n; ++p) put_box(IDG_Summary, p, 1, tp::IANALY(p) != 0);
  } else if (k == 'S') {
    wdialogselect(IDD_OutListing);
    work.sho = da::checked(ID_LastCycle) ? 1 : 0;
    // The option number goes back to counting from 0, and max turns a result of 0 for no option
    // into 0 instead of -1.
    work.mat = std::max(da::menu_item(ID_Correlation) - 1, 0);
    for (int p = 1; p <= n; ++p) {
      const size_t i = static_cast<size_t>(p - 1);
      work.ls1[i] = box(IDG_Listing, p, 1), work.ls2[i] = box(IDG_Listing, p, 2);
      work.ls3[i] = box(IDG_Listing, p, 3), work.ipr[i] = box(IDG_Listing, p, 4);
      work.ioc[i] = box(IDG_Listing, p, 6) ? 2 : box(IDG_Listing, p, 5) ? 1 : 0;
    }
    // The simulated-pattern file is asked for only where a pattern is simulated.
    wdialogselect(IDD_OutSimulated);
    // One ticked box among the simulated patterns is enough to give 1, so switching the file off
    // means clearing them all. With no simulated pattern the value copied from the model stays.
    bool simulated = false, asked = false;
    for (int p = 1; p <= n; ++p)
      if (std::abs(tp::JOBTYP(p)) >= 2) simulated = true, asked = asked || box(IDG_Simulated, p, 1);
    if (simulated) work.dum = asked ? 1 : 0;
    wdialogselect(IDD_OutSummary);
    for (int p = 1; p <= n; ++p) work.ana[static_cast<size_t>(p - 1)] = box(IDG_Summary, p, 1) ? 1 : 0;
  } else if (k == 'M') {
    int c = 0, r = 0;
    // The simulated grid's changes are sent here too and end at this test, since its boxes do not
    // depend on each other.
    if (m.value2 != IDG_Listing || !same_cell(m, c, r) || c < 1 || c > 7) return;
    // Row 6 is an extension of row 5, so the two are kept consistent: clearing 5 clears 6, and
    // ticking 6 ticks 5. The combination of 6 without 5 therefore does not stay on screen.
    if (r == 5 && !box(IDG_Listing, c, 5)) put_box(IDG_Listing, c, 6, false);
    if (r == 6 && box(IDG_Listing, c, 6)) put_box(IDG_Listing, c, 5, true);
  }
}

// ---- Pattern page ----
namespace {

// Describes a grid with one column per pattern in which at most one row should be ticked. The rows
// count bounds both the filling and the search for the ticked row.
struct choice_page {
  int page, grid, rows;
};
// Filling, reading and message dispatch all walk this table, but the meaning of a row is coded by
// grid in dialogtab_patterns. A new entry needs its cases there as well, including the row count
// used when boxes are cleared.
const choice_page choice_pages[] = {{IDD_OutBackground, IDG_OutBackground, 2}, {IDD_OutFourier, IDG_OutFourier, 4},
                                    {IDD_OutReflections, IDG_OutReflections, 5}, {IDD_OutProfile, IDG_OutProfile, 5},
                                    {IDD_OutSubtracted, IDG_OutSubtracted, 2}};

// Grids 1525 and 1526: a row per pattern (at least four), the limits open
// where the row's box is ticked.
void limit_rows(int grid, const std::vector<bool>& on) {
  // The vector passed in must hold an entry for each of these n patterns. Rows from n + 1 to 4 are
  // there for looks only and are locked in all three columns.
  const int n = npatt();
  wgridrows(grid, std::max(4, n));
  for (int r = 1; r <= std::max(4, n); ++r) {
    wgridlabelrow(grid, r, r <= n ? pattern_label(r) : " ");
    for (int c = 1; c <= 3; ++c) wgridstatecell(grid, c, r, r <= n ? Enabled : ReadOnly);
  }
  for (int p = 1; p <= n; ++p) {
    const bool o = on[static_cast<size_t>(p - 1)];
    put_box(grid, 1, p, o);
    // Limits are written only for a ticked row. A row ticked later starts with empty cells, and
    // the reading then falls back on the model's limits.
    if (o) {
      wgridputcellreal(grid, 2, p, tp::t1_lim(p));
      wgridputcellreal(grid, 3, p, tp::t2_lim(p));
    }
    for (int c = 2; c <= 3; ++c) wgridstatecell(grid, c, p, o ? Enabled : ReadOnly);
  }
}

}  // namespace

void dialogtab_patterns(const std::string& mode, const win_message& m) {
  const char k = mode_of(mode);
  const int n = npatt();
  if (k == 'F') {
    for (const choice_page& c : choice_pages) {
      wdialogselect(c.page);
      unused_columns(c.grid, n, 7);
      for (int p = 1; p <= n; ++p) {
        int row = 0;
        // The switch values 2 and 3 lie on rows 1 and 2, and the reading adds the 1 back. An IPL
        // of 1 has no row, so it shows nothing and is kept while the column is not changed.
        if (c.grid == IDG_OutBackground) row = tp::IPL(p) == 2 ? 1 : tp::IPL(p) == 3 ? 2 : 0;
        if (c.grid == IDG_OutFourier) row = tp::JFOU(p) >= 1 && tp::JFOU(p) <= 4 ? tp::JFOU(p) : 0;
        if (c.grid == IDG_OutReflections) {
          // The sign of JLKH has no place in the grid, so -3 and 3 both tick row 3. The sign
          // survives as long as the pattern's choice reads the same at OK.
          const int h = std::abs(tp::JLKH(p));
          row = h >= 1 && h <= 5 ? h : 0;
          if (h == 1 && std::abs(tp::JOBTYP(p)) > 1) wgridlabelrow(c.grid, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
        }
        // Both -3 and 1 tick row 1, and the reading returns 1 for it. The -3 is therefore replaced
        // only after the choice for that pattern has changed.
        if (c.grid == IDG_OutProfile) row = tp::PL_PRF(p) == -3 ? 1 : tp::PL_PRF(p) >= 1 && tp::PL_PRF(p) <= 5 ? tp::PL_PRF(p) : 0;
        if (c.grid == IDG_OutSubtracted) row = tp::IOT(p) == 2 ? 1 : tp::IOT(p) == 3 ? 2 : 0;
        for (int r = 1; r <= c.rows; ++r) put_box(c.grid, p, r, r == row);
      }
    }
    std::vector<bool> saved(static_cast<size_t>(n)), screen(static_cast<size_t>(n));
    // JCIL is one value for the job, so the list's boxes are all equal, while the plot's boxes
    // follow each pattern's own LST2.
    for (int p = 1; p <= n; ++p) saved[static_cast<size_t>(p - 1)] = tp::JCIL == 2, screen[static_cast<size_t>(p - 1)] = tp::LST2(p) == 4;
    wdialogselect(IDD_OutSaved);
    limit_rows(IDG_OutSaved, saved);
    wdialogselect(IDD_OutScreen);
    limit_rows(IDG_OutScreen, screen);
  } else if (k == 'S') {
    for (const choice_page& c : choice_pages) {
      wdialogselect(c.page);
      for (int p = 1; p <= n; ++p) {
        const size_t i = static_cast<size_t>(p - 1);
        const int row = only_row(c.grid, p, c.rows);
        if (c.grid == IDG_OutBackground) work.ppl[i] = row ? row + 1 : 0;
        if (c.grid == IDG_OutFourier) work.fou[i] = row;
        if (c.grid == IDG_OutReflections) work.hkl[i] = row;
        if (c.grid == IDG_OutProfile) work.prf[i] = row;
        // Written only when a row is ticked, because the general page has already put its own 0 or
        // 1 in ipr. Storing 0 here would lose that choice; a ticked row 1 or 2 replaces it with 2
        // or 3.
        if (c.grid == IDG_OutSubtracted && row) work.ipr[i] = row + 1;
      }
    }
    // An empty limit cell keeps the model's limit.
    wdialogselect(IDD_OutSaved);
    // With no box ticked rpa stays at the 0 that read_all set beforehand, which is how the list is
    // switched off.
    bool any = false;
    for (int p = 1; p <= n; ++p) any = any || box(IDG_OutSaved, 1, p);
    if (any) {
      work.rpa = 2;
      for (int p = 1; p <= n; ++p) {
        const size_t i = static_cast<size_t>(p - 1);
        work.t1[i] = cell_or(IDG_OutSaved, 2, p, tp::t1_lim(p));
        work.t2[i] = cell_or(IDG_OutSaved, 3, p, tp::t2_lim(p));
      }
    }
    // The plot limits come last: they win over the list's for the same pattern.
    wdialogselect(IDD_OutScreen);
    for (int p = 1; p <= n; ++p) {
      if (!box(IDG_OutScreen, 1, p)) continue;
      const size_t i = static_cast<size_t>(p - 1);
      // Replaces the 0 or 1 that the general page read for LST2. Patterns without a tick are
      // skipped above and keep that reading and their limits.
      work.ls2[i] = 4;
      work.t1[i] = cell_or(IDG_OutScreen, 2, p, tp::t1_lim(p));
      work.t2[i] = cell_or(IDG_OutScreen, 3, p, tp::t2_lim(p));
    }
  } else if (k == 'M') {
    int c = 0, r = 0;
    if (!same_cell(m, c, r)) return;
    const int g = m.value2;
    if (g == IDG_OutBackground || g == IDG_OutSubtracted || g == IDG_OutFourier || g == IDG_OutReflections ||
        g == IDG_OutProfile) {
      const int rows = g == IDG_OutBackground || g == IDG_OutSubtracted ? 2 : g == IDG_OutFourier ? 4 : 5;
      // Clearing a box needs no action, since an empty column is a valid choice and reads as 0.
      // Only a new tick clears the other rows of its column.
      if (c < 1 || c > 7 || !box(g, c, r)) return;
      for (int q = 1; q <= rows; ++q)
        if (q != r) put_box(g, c, q, false);
    } else if (g == IDG_OutSaved && c == 1 && r >= 1 && r <= n) {
      // The list's boxes act as one switch for all patterns.
      const bool on = box(g, 1, r);
      // Copies the box just changed to all patterns, because the model has a single switch for the
      // list. The limit cells of each row are opened or locked with it.
      for (int p = 1; p <= n; ++p) {
        put_box(g, 1, p, on);
        for (int q = 2; q <= 3; ++q) wgridstatecell(g, q, p, on ? Enabled : ReadOnly);
      }
    } else if (g == IDG_OutScreen && c == 1 && r >= 1 && r <= n) {
      for (int q = 2; q <= 3; ++q) wgridstatecell(g, q, r, box(g, 1, r) ? Enabled : ReadOnly);
    }
  }
}

// ---- Phase page ----
namespace {

// Lets callers pass a full word such as "modify", of which three letters are compared. Shorter
// words are taken whole.
std::string lower3(const std::string& mode) {
  std::string t = mode.substr(0, std::min<size_t>(3, mode.size()));
  for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return t;
}
std::string phase_label(int p) { return "Phase " + std::to_string(p); }
// The grid has 6 columns when there are no names, and otherwise 7 plus the number of names, so a
// result of at least 7 means the tolerance column exists.
int last_column() { return winfogrid(IDG_OutDistances, GridColumns); }
constexpr const char* distance_format = "(f8.4)";
constexpr const char* tolerance_format = "(f8.3)";

// The states of row p of grid 1524 by its two boxes and its counts: the
// distances open with GC or BVS, the counts, the tolerance and the names of
// the phase's own counts with BVS.
void row_states(int p, const geometry_row& g) {
  // Columns 8 onwards hold the cations, then the anions. With 2 cation columns and 1 anion column,
  // column 9 opens for a phase with at least 2 cations, and column 10 for one with at least 1
  // anion.
  const int last = last_column();
  for (int c = 2; c <= 3; ++c) wgridstatecell(IDG_OutDistances, c, p, g.gc || g.bvs ? Enabled : ReadOnly);
  for (int c = 5; c <= last; ++c) {
    bool open = g.bvs != 0;
    if (c >= 8 && c < 8 + cation_columns) open = open && c - 7 <= g.ncat;
    if (c >= 8 + cation_columns) open = open && c - 7 - cation_columns <= g.nan;
    if (c == 7) open = open && g.ncat + g.nan > 0;
    wgridstatecell(IDG_OutDistances, c, p, open ? Enabled : ReadOnly);
  }
}

// Both boxes can be ticked at once: JDIST 3 with the text "BVS" sets gc and bvs. JDIST 4 alone
// also ticks the BVS box, but the counts, tolerance and names are taken only when the text is
// there.
geometry_row model_row(int j) {
  geometry_row g;
  g.gc = tp::JDIST(j) == 3;
  g.bvs = tp::JDIST(j) == 4 || crystlib::rtrim(tp::bvs(j)) == "BVS";
  if (tp::JDIST(j) == 3 || tp::JDIST(j) == 4) g.dmax = tp::dis_max(j), g.dang = tp::ang_max(j);
  if (crystlib::rtrim(tp::bvs(j)) == "BVS") {
    g.bvs = 1;
    g.ncat = std::clamp(tp::N_cations(j), 0, max_names);
    g.nan = std::clamp(tp::N_anions(j), 0, max_names);
    g.tol = tp::tolerance(j);
    for (int k = 1; k <= g.ncat; ++k) g.cations.push_back(crystlib::rtrim(tp::cations(j, k)));
    for (int k = 1; k <= g.nan; ++k) g.anions.push_back(crystlib::rtrim(tp::anions(j, k)));
  }
  return g;
}

// The largest count of a column (5 cations, 6 anions) over the phases' rows.
int largest_count(int col) {
  // The name columns are shared by all phases, so the phase with most names decides how many
  // exist. The clamp keeps an excessive count, while it is being typed, from creating more columns
  // than the model has names.
  int most = 0;
  for (int p = 1; p <= nphase(); ++p) most = std::max(most, int_cell_or(IDG_OutDistances, col, p, 0));
  return std::clamp(most, 0, max_names);
}


void get_outpha_dis(std::vector<geometry_row>& rows, int phases) {
  // Reads the grid in its present layout, so cation_columns and anion_columns must still describe
  // it. Phases without BVS get no counts or names, even if their cells hold some.
  rows.assign(static_cast<size_t>(std::max(phases, 0)), geometry_row{});
  for (int p = 1; p <= phases; ++p) {
    geometry_row& g = rows[static_cast<size_t>(p - 1)];
    g.gc = box(IDG_OutDistances, 1, p), g.bvs = box(IDG_OutDistances, 4, p);
    // A value of -1 marks an empty cell, and fill_outpha_dis leaves such a cell empty when it
    // writes the row back.
    if (g.gc || g.bvs) g.dmax = cell_or(IDG_OutDistances, 2, p, -1), g.dang = cell_or(IDG_OutDistances, 3, p, -1);
    if (!g.bvs) continue;
    // The counts as typed (OK refuses more than the model holds); names
    // only for the columns the grid has.
    g.ncat = std::max(int_cell_or(IDG_OutDistances, 5, p, 0), 0);
    g.nan = std::max(int_cell_or(IDG_OutDistances, 6, p, 0), 0);
    if (g.ncat + g.nan > 0 && last_column() >= 7) g.tol = cell_or(IDG_OutDistances, 7, p, -1);
    // A name is read only from a column the grid has for it.
    for (int k = 1; k <= g.ncat; ++k)
      g.cations.push_back(k <= cation_columns ? crystlib::rtrim(text_cell(IDG_OutDistances, 7 + k, p)) : "");
    // The list gets an entry for each counted anion, blank where no column exists yet, so its
    // length matches the count. With 2 cation columns the first anion is read from column 10.
    for (int k = 1; k <= g.nan; ++k)
      g.anions.push_back(k <= anion_columns ? crystlib::rtrim(text_cell(IDG_OutDistances, 7 + cation_columns + k, p)) : "");
  }
}

void fill_outpha_dis(const std::vector<geometry_row>& rows, int phases) {
  for (int p = 1; p <= phases && p <= static_cast<int>(rows.size()); ++p) {
    const geometry_row& g = rows[static_cast<size_t>(p - 1)];
    // Old content is removed first, since after a reshape a column may have held something else
    // and the writes below skip empty values.
    for (int c = 1; c <= last_column(); ++c) wgridclearcell(IDG_OutDistances, c, p);
    put_box(IDG_OutDistances, 1, p, g.gc);
    put_box(IDG_OutDistances, 4, p, g.bvs);
    // The small negative bound lets 0 through in spite of rounding and keeps out the -1 that
    // stands for an empty cell.
    if (g.dmax > -0.0001f) wgridputcellreal(IDG_OutDistances, 2, p, g.dmax, distance_format);
    if (g.dang > -0.0001f) wgridputcellreal(IDG_OutDistances, 3, p, g.dang, distance_format);
    if (g.bvs) {
      wgridputcellinteger(IDG_OutDistances, 5, p, g.ncat);
      wgridputcellinteger(IDG_OutDistances, 6, p, g.nan);
      if (last_column() >= 7 && g.tol > -0.0001f) wgridputcellreal(IDG_OutDistances, 7, p, g.tol, tolerance_format);
      for (int k = 1; k <= std::min<int>(static_cast<int>(g.cations.size()), cation_columns); ++k)
        wgridputcellstring(IDG_OutDistances, 7 + k, p, g.cations[static_cast<size_t>(k - 1)]);
      for (int k = 1; k <= std::min<int>(static_cast<int>(g.anions.size()), anion_columns); ++k)
        wgridputcellstring(IDG_OutDistances, 7 + cation_columns + k, p, g.anions[static_cast<size_t>(k - 1)]);
    }
    row_states(p, g);
  }
}

}  // namespace

void def_outpha_dis(int cations, int anions, int phases, const std::string& mode) {
  // Any mode other than "ini" carries the typed rows over to the new layout.
  const bool keep = lower3(mode) != "ini";
  std::vector<geometry_row> rows;
  // Must come before the columns are redefined: the rows are found by the old column counts, and
  // after the change an anion could be read from a cation's column.
  if (keep) get_outpha_dis(rows, phases);
  cations = std::clamp(cations, 0, max_names), anions = std::clamp(anions, 0, max_names);
  const int total = cations + anions;
  // The first six columns are permanent. Tolerance and names are added only when some phase has a
  // count, so 2 cations and 1 anion give 6 + 1 + 3 = 10 columns.
  std::vector<int> kinds = {GridCheckBox, GridReal, GridReal, GridCheckBox, GridSpin, GridSpin};
  if (total > 0) {
    kinds.push_back(GridReal);
    for (int k = 0; k < total; ++k) kinds.push_back(GridString);
  }
  wgridcolumns(IDG_OutDistances, static_cast<int>(kinds.size()), kinds);
  // Set after the old rows were read and before they are written back, because row_states and
  // fill_outpha_dis place the names by these two counts.
  cation_columns = cations, anion_columns = anions;
  const char* heads[] = {"GC", "Max. Distance", "Max. Distance (Angle)", "BVS", "N. Cations", "N. Anions", "(%) Tolerance"};
  for (int c = 1; c <= std::min<int>(7, static_cast<int>(kinds.size())); ++c) {
    wgridlabelcolumn(IDG_OutDistances, c, heads[c - 1]);
    wgridstate(IDG_OutDistances, c, Enabled);
  }
  for (int k = 1; k <= total; ++k) {
    wgridlabelcolumn(IDG_OutDistances, 7 + k, k <= cations ? "Cation" : "Anion");
    wgridstate(IDG_OutDistances, 7 + k, Enabled);
  }
  const int nrows = std::max(phases, 3);
  wgridrows(IDG_OutDistances, nrows);
  for (int r = 1; r <= nrows; ++r) {
    wgridlabelrow(IDG_OutDistances, r, r <= phases ? phase_label(r) : " ");
    if (r > phases)
      for (int c = 1; c <= static_cast<int>(kinds.size()); ++c) wgridstatecell(IDG_OutDistances, c, r, ReadOnly);
  }
  if (keep) fill_outpha_dis(rows, phases);
}

void dialogtab_phases(const std::string& mode, const win_message& m) {
  const char k = mode_of(mode);
  const int n = nphase();
  if (k == 'F') {
    wdialogselect(IDD_OutGraphics);
    unused_columns(IDG_OutGraphics, n, 16);
    for (int j = 1; j <= n; ++j) {
      put_box(IDG_OutGraphics, j, 1, tp::JVIEW(j) == 1);
      put_box(IDG_OutGraphics, j, 2, tp::JVIEW(j) == 2);
    }
    wdialogselect(IDD_OutOverlapped);
    unused_columns(IDG_OutOverlapped, n, 16);
    for (int j = 1; j <= n; ++j) put_box(IDG_OutOverlapped, j, 1, tp::JVIEW(j) == 11);
    // Without atoms the geometry and atom files pages stay unfilled, and the reading skips them
    // under the same condition, so their switches keep the model's values.
    if (!any_atoms()) return;
    wdialogselect(IDD_OutDistances);
    std::vector<geometry_row> rows;
    int cat = 0, an = 0;
    for (int j = 1; j <= n; ++j) {
      rows.push_back(model_row(j));
      // The grid needs room for the largest counts before a row is written, so all rows are
      // collected first.
      cat = std::max(cat, rows.back().ncat), an = std::max(an, rows.back().nan);
    }
    def_outpha_dis(cat, an, n);
    fill_outpha_dis(rows, n);
    wdialogselect(IDD_OutAtomFiles);
    const int cols = std::max(10, n);
    std::vector<int> kinds(static_cast<size_t>(cols), GridCheckBox);
    wgridcolumns(IDG_OutAtomFiles, cols, kinds);
    for (int c = 1; c <= cols; ++c) wgridlabelcolumn(IDG_OutAtomFiles, c, std::to_string(c));
    unused_columns(IDG_OutAtomFiles, n, cols);
    for (int j = 1; j <= n; ++j) {
      const int jdi = tp::JDIST(j);
      put_box(IDG_OutAtomFiles, j, 1, jdi == 1);
      put_box(IDG_OutAtomFiles, j, 2, jdi == -1);
      put_box(IDG_OutAtomFiles, j, 3, jdi == 2);
      // These two values belong to the geometry grid, so the phase has no atoms file to show and
      // its column is locked.
      if (jdi == 3 || jdi == 4) {
        wgridlabelcolumn(IDG_OutAtomFiles, j, "-");
        wgridstate(IDG_OutAtomFiles, j, ReadOnly);
      }
    }
  } else if (k == 'S') {
    wdialogselect(IDD_OutGraphics);
    // Gives 0, 1 or 2. The overlapped page comes next and may replace the result with 11, so it
    // wins if both are ticked.
    for (int j = 1; j <= n; ++j) work.ph[j - 1].jvi = only_row(IDG_OutGraphics, j, 2);
    wdialogselect(IDD_OutOverlapped);
    for (int j = 1; j <= n; ++j)
      if (tp::JBT(j) == 2 && box(IDG_OutOverlapped, j, 1)) work.ph[j - 1].jvi = 11;
    if (any_atoms()) {
      wdialogselect(IDD_OutDistances);
      std::vector<geometry_row> rows;
      get_outpha_dis(rows, n);
      for (int j = 1; j <= n; ++j) {
        phase_switches& q = work.ph[j - 1];
        const geometry_row& g = rows[static_cast<size_t>(j - 1)];
        // Cleared first, so that unticking both boxes gives 0 and no text. With both ticked GC
        // decides the number, 3, and BVS is kept in the text alone.
        q.jdi = 0;
        q.bvs.clear();
        if (g.gc) q.jdi = 3;
        if (g.bvs) {
          q.bvs = "BVS";
          if (q.jdi == 0) q.jdi = 4;
        }
        // An empty cell keeps what the model holds; negative values are 0.
        float v = 0;
        if (q.jdi == 3 || q.jdi == 4) {
          if (da::get_cell(IDG_OutDistances, 2, j, v)) q.dmax = std::max(v, 0.0f);
          if (da::get_cell(IDG_OutDistances, 3, j, v)) q.dang = std::max(v, 0.0f);
        }
        if (q.bvs == "BVS") {
          const int ncat = int_cell_or(IDG_OutDistances, 5, j, 0), nan = int_cell_or(IDG_OutDistances, 6, j, 0);
          // The test must precede the name loops, which would otherwise write past the fixed
          // arrays. The rest of this page is then left unread, and the press handler shows the
          // message and stores nothing.
          if (ncat > max_names || nan > max_names) {
            refusal = phase_label(j) + ": at most " + std::to_string(max_names) + " cations and " +
                      std::to_string(max_names) + " anions";
            return;
          }
          q.ncat = std::max(ncat, 0), q.nan = std::max(nan, 0);
          if (last_column() >= 7 && da::get_cell(IDG_OutDistances, 7, j, v)) q.tol = v;
          // Applies to the model's own tolerance as well when the cell is empty, so a negative
          // value reads as 0 here in both readings.
          q.tol = std::max(q.tol, 0.0f);
          // A name with no matching entry becomes blank. Slots above the count are not touched and
          // still hold the model's names.
          for (int c = 1; c <= q.ncat; ++c) q.cat[c - 1] = c <= static_cast<int>(g.cations.size()) ? crystlib::cut(g.cations[static_cast<size_t>(c - 1)], 4) : "";
          for (int c = 1; c <= q.nan; ++c) q.an[c - 1] = c <= static_cast<int>(g.anions.size()) ? crystlib::cut(g.anions[static_cast<size_t>(c - 1)], 4) : "";
        }
      }
      // An atoms file chosen alone wins over the geometry choice.
      wdialogselect(IDD_OutAtomFiles);
      for (int j = 1; j <= n; ++j) {
        const int row = only_row(IDG_OutAtomFiles, j, 3);
        // Rows 1, 2 and 3 stand for 1, -1 and 2, matching the filling. Without a single ticked row
        // the geometry choice read above remains.
        if (row) work.ph[j - 1].jdi = row == 1 ? 1 : row == 2 ? -1 : 2;
      }
    }
    // The flag is only ever raised here: when both choices are 0 it keeps the model's value,
    // because other settings may need it.
    for (int j = 1; j <= n; ++j)
      if (work.ph[j - 1].jvi != 0 || work.ph[j - 1].jdi != 0) work.ph[j - 1].more = 1;
  } else if (k == 'M') {
    const int g = m.value2;
    int c = 0, r = 0;
    const bool same = same_cell(m, c, r);
    if (g == IDG_OutDistances) {
      // A count typed in column 5 or 6 reshapes the name columns as soon as
      // the grid reports a change; the cells each row opens follow its boxes
      // and counts.
      const int cat = largest_count(5), an = largest_count(6);
      // The return is enough after a reshape, since def_outpha_dis has already written the rows
      // back and set their cell states.
      if (cat != cation_columns || an != anion_columns) {
        def_outpha_dis(cat, an, n, "modify");
        return;
      }
      std::vector<geometry_row> rows;
      get_outpha_dis(rows, n);
      for (int p = 1; p <= n; ++p) row_states(p, rows[static_cast<size_t>(p - 1)]);
      return;
    }
    if (!same || c < 1 || c > 16 || !box(g, c, r)) return;
    // The grid has two rows, so 3 - r is the other one: ticking row 1 clears row 2, and the
    // reverse.
    if (g == IDG_OutGraphics) put_box(g, c, 3 - r, false);
    if (g == IDG_OutAtomFiles)
      for (int q = 1; q <= 3; ++q)
        if (q != r) put_box(g, c, q, false);
  }
}

// ---- The dialog ----
namespace {

// Used for the baseline at opening and again at OK. Both readings must go through the same steps,
// or apply would see differences that the user did not make.
void read_all() {
  work = model_switches();
  refusal.clear();
  // The pages can only set the list's 2, so the value starts from 0. The RPA and CIF boxes are
  // read after the pages and override it with 1 or -1.
  work.rpa = 0;
  // The general page has to come before the pattern page, which overwrites its LST2 and IOT
  // readings where a plot or subtracted-pattern choice is ticked.
  dialogtab_general("S");
  dialogtab_patterns("S");
  dialogtab_phases("S");
  wdialogselect(IDD_Output);
  work.pcr = da::menu_item(ID_PcrUpdate) == 2 ? 2 : 1;
  work.classical = da::checked(ID_Classical) ? 1 : 0;
  if (da::checked(ID_RpaFile)) work.rpa = 1;
  if (da::checked(ID_CifFile)) work.rpa = -1;
  work.sym = da::checked(ID_SymFile) ? 1 : 0;
}

void list_page_state() {
  // The boxes are read with the main dialog selected and the tab is set with the pattern page
  // selected. The final selection puts the main dialog back for the caller.
  wdialogselect(IDD_Output);
  const bool off = da::checked(ID_RpaFile) || da::checked(ID_CifFile);
  wdialogselect(IDD_OutPatterns);
  wdialogtabstate(IDT_OutPatterns, IDD_OutSaved, off ? Disabled : Enabled);
  wdialogselect(IDD_Output);
}

}  // namespace

void info_output() {
  wdialogload(IDD_Output);
  wdialogputoption1(ID_PcrUpdate, tp::NXT == 1 ? 1 : 2);
  // With two or more patterns the box is locked and not filled, so it reads the same both times
  // and S_format is not changed.
  if (npatt() < 2) wdialogputcheckbox(ID_Classical, tp::S_format ? 1 : 0);
  else wdialogfieldstate(ID_Classical, Disabled);
  wdialogputcheckbox(ID_CifFile, tp::JCIL < 0 ? 1 : 0);
  wdialogputcheckbox(ID_RpaFile, tp::JCIL == 1 ? 1 : 0);
  wdialogputcheckbox(ID_SymFile, tp::JSY > 0 ? 1 : 0);
  dialogtab_general("F");
  wdialogselect(IDD_OutPatterns);
  if (std::abs(tp::JCIL) == 1) wdialogtabstate(IDT_OutPatterns, IDD_OutSaved, Disabled);
  dialogtab_patterns("F");
  wdialogselect(IDD_OutPhases);
  // These tabs are closed under the same conditions by which the phase page skips filling or
  // ignores their boxes.
  if (!any_atoms()) {
    wdialogtabstate(IDT_OutPhases, IDD_OutDistances, Disabled);
    wdialogtabstate(IDT_OutPhases, IDD_OutAtomFiles, Disabled);
  }
  if (!any_jbt2()) wdialogtabstate(IDT_OutPhases, IDD_OutOverlapped, Disabled);
  dialogtab_phases("F");
  // Taken after all pages are filled and before the user can change anything. Taken earlier, it
  // would miss what the later pages show and OK would store false changes.
  read_all();
  shown_at_opening = work;
  wdialogselect(IDD_Output);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Change messages are switched on for this dialog's loop, where the grids need them to keep
  // their boxes consistent, and off again once it ends.
  wmessageenable(FieldChangedMsgs, 1);
  auto press = [](int b) {
    // Leaves without calling apply, so the model keeps its values; until then the dialog has
    // changed only its own records.
    if (b == IDCANCEL) return true;
    if (b == IDHELP) {
      da::help_page("dialog_output.htm");
      wdialogselect(IDD_Output);
      int page = 0;
      wdialoggettab(IDT_Output, page);
      if (page == IDD_OutGeneral) da::help_page("dialog_outputgeneral.htm");
      if (page == IDD_OutPatterns) da::help_page("dialog_outputpattern.htm");
      if (page == IDD_OutPhases) da::help_page("dialog_outputphase.htm");
      return false;
    }
    if (b != IDOK) return false;
    read_all();
    // The dialog stays open with what the user typed, so the count can be corrected and OK pressed
    // again.
    if (!refusal.empty()) {
      da::error_message(refusal);
      wdialogselect(IDD_Output);
      return false;
    }
    apply(shown_at_opening, work);
    return true;
  };
  auto change = [](int, const win_message& m) {
    wdialogselect(IDD_Output);
    if (da::inside(m) && (m.value2 == ID_RpaFile || m.value2 == ID_CifFile)) {
      // RPA and CIF exclude each other; either one closes the reflection list.
      if (m.value2 == ID_RpaFile && da::checked(ID_RpaFile)) wdialogputcheckbox(ID_CifFile, 0);
      if (m.value2 == ID_CifFile && da::checked(ID_CifFile)) wdialogputcheckbox(ID_RpaFile, 0);
      list_page_state();
    }
    const int g = m.value2;
    // The page holding the grid is selected before its handler runs, because the grid calls there
    // name a grid but not its dialog.
    if (g == IDG_OutOverlapped || g == IDG_OutAtomFiles || g == IDG_OutGraphics || g == IDG_OutDistances) {
      const int page = g == IDG_OutOverlapped ? IDD_OutOverlapped : g == IDG_OutAtomFiles ? IDD_OutAtomFiles
                       : g == IDG_OutGraphics ? IDD_OutGraphics : IDD_OutDistances;
      wdialogselect(page);
      dialogtab_phases("M", m);
    } else if (g == IDG_Listing || g == IDG_Simulated) {
      wdialogselect(g == IDG_Listing ? IDD_OutListing : IDD_OutSimulated);
      dialogtab_general("M", m);
    } else {
      for (const choice_page& c : choice_pages)
        if (c.grid == g) {
          wdialogselect(c.page);
          dialogtab_patterns("M", m);
        }
      if (g == IDG_OutSaved || g == IDG_OutScreen) {
        wdialogselect(g == IDG_OutSaved ? IDD_OutSaved : IDD_OutScreen);
        dialogtab_patterns("M", m);
      }
    }
    // The page functions leave one of the pages selected, so the main dialog is selected again
    // before the loop goes on.
    wdialogselect(IDD_Output);
  };
  da::run_loop(IDD_Output, press, change);
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_Output);
}

const std::vector<std::string>& help_pages() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The names are those the Help button uses and have to be changed together with them.
  static const std::vector<std::string> pages = {"dialog_output.htm", "dialog_outputgeneral.htm",
                                                 "dialog_outputpattern.htm", "dialog_outputphase.htm"};
  return pages;
}

}  // namespace scrivel::scrivel_output
