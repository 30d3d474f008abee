// The user scattering sets of one pattern: analytical sets (a scattering
// length, Df' and Df'' alone or with the coefficients of an expansion) and
// tabulated form factors. The control file keeps one presentation per
// pattern, told by the sign of NSCAT: with a negative count every form
// factor is a table.
#include <algorithm>
#include <cmath>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"

namespace scrivel::scrivel_patterns {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

constexpr int analytic_cols = 12;

// The sets as the dialog showed them: their indices in the model, in the
// order of the rows of each grid.
std::vector<int> shown_analytic, shown_tables;

bool neutron_job(int p) { return std::abs(tp::JOBTYP(p)) == 1 || std::abs(tp::JOBTYP(p)) == 3; }

void put_text(int grid, int col, int row, const std::string& t) { wgridputcellstring(grid, col, row, t); }

void clear_cells(int grid, int row, int from, int to) {
  for (int c = from; c <= to; ++c) wgridclearcell(grid, c, row);
}

// A tabulated set read from the grid.
struct table_set {
  int row = 0;  // its first row
  std::string name;
  float dfp = 0, dfpp = 0;
  std::vector<float> s, v;
};

void fill(int p) {
  wdialogtitle("User given Scattering Sets: " + pattern_text(p));
  wdialogcolour(ID_NSCATG, -1, rgb(255, 255, 0));
  wdialogcolour(ID_NSCATT, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NSCATG, 0, tp::N_FORM);
  wdialograngeinteger(ID_NSCATT, 0, tp::N_FORM);
  const int n = std::min(std::abs(tp::NSCAT(p)), max_sets);
  const bool tables = tp::NSCAT(p) < 0;
  wdialogputinteger(ID_NSCAT, n);
  shown_analytic.clear();
  shown_tables.clear();
  int trow = 0;
  for (int i = 1; i <= n; ++i) {
    const int ity = tp::ITY(i, p);
    const bool neutron = neutron_job(p);
    int cells = 0;  // analytical cells after the symbol
    if (ity == 0 && neutron) cells = 1;
    else if (ity == 2) cells = 2;
    else if (ity == 1 && !tables) cells = 9;
    else if (ity == 0 && !tables) cells = 11;
    else if (ity != 0 && ity != 1) continue;  // a kind the dialog does not show
    if (cells > 0) {
      const int r = static_cast<int>(shown_analytic.size()) + 1;
      shown_analytic.push_back(i);
      put_text(ID_SCATG, 1, r, crystlib::rtrim(tp::NAM(i, p)));
      put_cell(ID_SCATG, 2, r, tp::DFP(i, p), 12, 5);
      if (cells >= 2) put_cell(ID_SCATG, 3, r, tp::DFPP(i, p), 12, 5);
      for (int k = 1; k <= cells - 2; ++k) put_cell(ID_SCATG, 3 + k, r, tp::AC(k, i, p), 12, 5);
      clear_cells(ID_SCATG, r, cells + 2, analytic_cols);
      continue;
    }
    // A table: its first row holds the symbol and Df', Df''; a point a row;
    // an empty row after the last point.
    shown_tables.push_back(i);
    ++trow;
    put_text(ID_SCATT, 1, trow, crystlib::rtrim(tp::NAM(i, p)));
    put_cell(ID_SCATT, 2, trow, tp::DFP(i, p), 12, 5);
    put_cell(ID_SCATT, 3, trow, tp::DFPP(i, p), 12, 5);
    for (int k = 1; k <= std::min(tp::NPSC(i, p), tp::N_FORM); ++k) {
      put_cell(ID_SCATT, 4, trow, tp::STAR(k, i, p), 12, 5);
      put_cell(ID_SCATT, 5, trow, tp::AC(k, i, p), 12, 5);
      ++trow;
      if (trow <= winfogrid(ID_SCATT, GridRows)) clear_cells(ID_SCATT, trow, 1, 3);
    }
    if (tp::NPSC(i, p) <= 0) ++trow;
  }
  const int g = static_cast<int>(shown_analytic.size()), t = static_cast<int>(shown_tables.size());
  if (n == 0) {
    for (int id : {ID_NSCATG, ID_SCATG, ID_NSCATT, ID_SCATT}) wdialogfieldstate(id, Disabled);
  } else {
    if (g == 0) {
      wdialogfieldstate(ID_NSCATG, Disabled);
      wdialogfieldstate(ID_SCATG, Disabled);
    } else {
      wdialogputcheckbox(ID_ITYG, 1);
    }
    if (t == 0) {
      wdialogfieldstate(ID_NSCATT, Disabled);
      wdialogfieldstate(ID_SCATT, Disabled);
    } else {
      wdialogputcheckbox(ID_ITYT, 1);
    }
  }
  wdialogputinteger(ID_NSCATG, g);
  wdialogputinteger(ID_NSCATT, t);
}

int count_value(int field) {
  infoerror();
  int v = 0;
  wdialoggetinteger(field, v);
  return infoerror() != 0 ? -1 : v;
}

// The number of filled cells of an analytical row, from the first up to the
// first empty one.
int filled_cells(int row) {
  int c = 0;
  while (c < analytic_cols && cell_filled(ID_SCATG, c + 1, row, c == 0)) ++c;
  return c;
}

// The tabulated sets of the grid: a set starts at a row with a symbol and
// runs to the row before the next one; its points are the rows with both a
// sin(theta)/lambda and a value. False with a message when a row holds half
// a point or a set too many points.
bool read_tables(std::vector<table_set>& sets) {
  const int rows = winfogrid(ID_SCATT, GridRows);
  for (int r = 1; r <= rows; ++r) {
    if (cell_filled(ID_SCATT, 1, r, true)) {
      table_set t;
      t.row = r;
      wgridgetcellstring(ID_SCATT, 1, r, t.name);
      t.name = crystlib::cut(crystlib::trim(t.name), tp::len_NAM);
      if (!get_cell(ID_SCATT, 2, r, t.dfp) || !get_cell(ID_SCATT, 3, r, t.dfpp)) {
        error_message("Input values are incorrect");
        return false;
      }
      sets.push_back(t);
    }
    const bool s = cell_filled(ID_SCATT, 4, r), v = cell_filled(ID_SCATT, 5, r);
    if (!s && !v) continue;
    if (sets.empty() || s != v) {
      error_message("Input values are incorrect");
      return false;
    }
    table_set& t = sets.back();
    float x = 0, y = 0;
    get_cell(ID_SCATT, 4, r, x);
    get_cell(ID_SCATT, 5, r, y);
    if (static_cast<int>(t.s.size()) == max_table_points) {
      error_message("A tabulated form factor holds at most " + std::to_string(max_table_points) +
                    " points: the set " + t.name + " has more");
      return false;
    }
    t.s.push_back(x);
    t.v.push_back(y);
  }
  return true;
}

// OK: false when the dialog stays open.
bool store(int p) {
  const int gN = count_value(ID_NSCATG), tN = count_value(ID_NSCATT);
  if (gN < 0 || tN < 0) return false;
  if (gN + tN > max_sets) {
    error_message("At most " + std::to_string(max_sets) + " scattering sets can be given for a pattern");
    return false;
  }
  std::vector<int> cells(static_cast<size_t>(gN));
  bool coefficients = false;
  for (int i = 1; i <= gN; ++i) {
    cells[static_cast<size_t>(i - 1)] = filled_cells(i);
    coefficients = coefficients || cells[static_cast<size_t>(i - 1)] >= 10;
  }
  std::vector<table_set> tables;
  if (tN > 0) {
    if (!read_tables(tables)) return false;
    if (static_cast<int>(tables.size()) < tN ||
        std::any_of(tables.begin(), tables.begin() + tN, [](const table_set& t) { return t.s.empty(); })) {
      error_message("Input values are incorrect");
      return false;
    }
    if (coefficients) {
      error_message("Analytical form factors and tabulated form factors cannot be given together: the control file "
                    "keeps one presentation per pattern");
      return false;
    }
  }
  // The sets keep their places when the counts are those shown; otherwise
  // the analytical sets come first.
  const bool same = gN == static_cast<int>(shown_analytic.size()) && tN == static_cast<int>(shown_tables.size());
  auto index_g = [&](int r) { return same ? shown_analytic[static_cast<size_t>(r - 1)] : r; };
  auto index_t = [&](int t) { return same ? shown_tables[static_cast<size_t>(t - 1)] : gN + t; };
  for (int r = 1; r <= gN; ++r) {
    const int i = index_g(r);
    const int c = cells[static_cast<size_t>(r - 1)];
    if (c != 2 && c != 3 && c != 10 && c != 12) {
      error_message("Format is incompatible");
      continue;
    }
    std::string name;
    wgridgetcellstring(ID_SCATG, 1, r, name);
    tp::NAM(i, p) = crystlib::cut(crystlib::trim(name), tp::len_NAM);
    get_cell(ID_SCATG, 2, r, tp::DFP(i, p));
    if (c >= 3) get_cell(ID_SCATG, 3, r, tp::DFPP(i, p));
    for (int k = 1; k <= c - 3; ++k) get_cell(ID_SCATG, 3 + k, r, tp::AC(k, i, p));
    tp::ITY(i, p) = c == 3 ? 2 : c == 10 ? 1 : 0;
  }
  for (int t = 1; t <= tN; ++t) {
    const int i = index_t(t);
    const table_set& s = tables[static_cast<size_t>(t - 1)];
    tp::NAM(i, p) = s.name;
    tp::DFP(i, p) = s.dfp;
    tp::DFPP(i, p) = s.dfpp;
    for (size_t k = 0; k < s.s.size(); ++k) {
      tp::STAR(static_cast<int>(k) + 1, i, p) = s.s[k];
      tp::AC(static_cast<int>(k) + 1, i, p) = s.v[k];
    }
    tp::NPSC(i, p) = static_cast<int>(s.s.size());
    // A table in a neutron job is a magnetic form factor.
    if (!same || (tp::ITY(i, p) != 0 && tp::ITY(i, p) != 1)) tp::ITY(i, p) = neutron_job(p) ? 1 : 0;
  }
  tp::NSCAT(p) = tN == 0 ? gN : -(gN + tN);
  return true;
}

void switch_grid(int box, int count, int grid) {
  int on = 0;
  wdialoggetcheckbox(box, on);
  wdialogfieldstate(count, on ? Enabled : Disabled);
  wdialogfieldstate(grid, on && count_value(count) > 0 ? Enabled : Disabled);
}

}  // namespace

void dialog_scatter(int& p) {
  wdialogload(IDD_DialogScatterFormData);
  fill(p);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogScatterFormData,
      [&p](int button) {
        switch (button) {
          case IDHELP: help_page("dialog_patscatterform.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: return store(p);
          default: return false;
        }
      },
      [](int, const win_message& m) {
        if (m.value2 == ID_NSCATG || m.value2 == ID_NSCATT) {
          const int grid = m.value2 == ID_NSCATG ? ID_SCATG : ID_SCATT;
          const int n = count_value(m.value2);
          if (n == 0) wdialogfieldstate(grid, Disabled);
          else if (n > 0) wdialogfieldstate(grid, Enabled);
        } else if (m.value2 == ID_ITYG && inside(m)) {
          switch_grid(ID_ITYG, ID_NSCATG, ID_SCATG);
        } else if (m.value2 == ID_ITYT && inside(m)) {
          switch_grid(ID_ITYT, ID_NSCATT, ID_SCATT);
        }
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogScatterFormData);
}

}  // namespace scrivel::scrivel_patterns
