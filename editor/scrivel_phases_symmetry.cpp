// The symmetry dialog of one phase: the space-group symbol, or operators
// typed by the user with their magnetic and displacement matrices, or the
// operators with the basis functions of the irreducible representations;
// and the time-reversal flags of nuclear-and-magnetic phases.
#include <algorithm>
#include <cmath>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_string_util_text.h"
#include "editor/rc/scrivel_rc_phases.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_phases.h"
#include "engine/afpd_par.h"

namespace scrivel::scrivel_phases {

namespace tp = engine::tessival_params;
namespace cs = crystlib::crystallographic_symmetry;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

bool split_matrix(const std::string& text, matrix_line& m) {
  // The matrix itself contains commas, so the last one is the separator: "u,v,w, 0.5" gives the
  // text "u,v,w" and the phase 0.5.
  const auto comma = text.rfind(',');
  if (comma == std::string::npos) {
    m.text = crystlib::trim(text);
    m.phase = 0;
    return true;
  }
  // The text is set before the number is checked. On failure the caller still has the matrix to
  // show, while the phase keeps its former value.
  m.text = crystlib::trim(text.substr(0, comma));
  const std::string num = crystlib::trim(text.substr(comma + 1));
  if (num.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(num.c_str(), &end);
  // The first test catches text where no number starts, the second catches anything left over, as
  // in "0.5x".
  if (end == num.c_str() || *end != '\0') return false;
  m.phase = v;
  return true;
}

std::vector<std::string> user_operator_text(const std::vector<operator_lines>& ops) {
  std::vector<std::string> out;
  // The phase is written with three decimals and its padding trimmed: "u,v,w" with 0.25 becomes
  // "MSYM u,v,w,0.250", which split_matrix can take apart again.
  auto matrix = [](const char* key, const matrix_line& m) {
    return std::string(key) + " " + crystlib::trim(m.text) + "," +
           crystlib::trim(crystlib::fortran_format::write("(f10.3)", {m.phase}));
  };
  for (const operator_lines& op : ops) {
    out.push_back("SYMM " + crystlib::trim(op.symm));
    for (const auto& m : op.msym) out.push_back(matrix("MSYM", m));
    for (const auto& m : op.dsym) out.push_back(matrix("DSYM", m));
  }
  return out;
}

namespace {

constexpr colour yellow = 65535;
constexpr int max_basis = tp::NBASIS;

// The state of the open dialog, apart from the model until OK. isym is positive only when it came
// from the model, since take_list sets 0, -1 or -2. For basis functions the sign of nmagr tells
// whether imaginary parts are given, so sizes use its absolute value.
struct working {
  int phase = 0, kind = 0;
  int isym = 0, mltg = 0, nmagr = 0, ndepr = 0;
  std::string symb, old_symb;
} w;

// Two operators share a row, so an odd count rounds up: 5 operators need 3 rows.
int rows_of(int n) { return (n + 1) / 2; }

void grid_on(int grid, int rows) {
  if (rows > 0) {
    wdialogfieldstate(grid, Enabled);
    wgridrows(grid, rows);
  } else {
    // A count of zero disables the grid and does not resize it, so its former rows and contents
    // remain.
    wdialogfieldstate(grid, Disabled);
  }
}

void clear_grid(int grid) {
  const int cols = winfogrid(grid, GridColumns), rows = winfogrid(grid, GridRows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) wgridclearcell(grid, c, r);
}

// Puts operator i (1-based) into the operator grid: odd ones on the left,
// even ones on the right, two a row.
void put_operator(int i, const std::string& text) {
  // Columns 1 to 3 hold the number, text and time-reversal box of an odd operator, columns 4 to 6
  // those of an even one. Operator 4 goes to row 2, starting at column 4.
  const int row = rows_of(i), col = i % 2 == 1 ? 1 : 4;
  if (winfogrid(ID_SYMOP, GridRows) < row) wgridrows(ID_SYMOP, row);
  wgridputcellinteger(ID_SYMOP, col, row, i);
  wgridputcellstring(ID_SYMOP, col + 1, row, crystlib::trim(text));
}

// The group flag is read from the model, so it does not follow edits made in this dialog.
bool time_reversal() { return (std::abs(w.kind) == 10 || std::abs(w.kind) == 15) && tp::MAG_GRP(w.phase) == 1; }

// Rebuilds all pages from w and the model. The tabs are first disabled, then those that suit the
// presentation and the kind are enabled; each block must select its page before touching its
// fields.
void fill() {
  const int ph = w.phase, kind = std::abs(w.kind), isym = std::abs(w.isym);
  wdialogselect(IDD_DialogSymmetryInfo);
  for (int p : {IDD_DialogSymmetryInfo1, IDD_DialogSymmetryInfo2, IDD_DialogSymmetryInfo3})
    wdialogtabstate(IDT_Symmetry, p, Disabled);
  // Presentations 0, -1 and -2 are items 1, 2 and 3; a positive one from the model shows under the
  // item of its absolute value.
  wdialogputoption(ID_ISYM, std::clamp(isym, 0, 2) + 1);
  wdialogfieldstate(IDB_Apply, isym == 0 ? Enabled : Disabled);
  if (!crystlib::trim(w.symb).empty()) wdialogputstring(ID_SYMB, w.symb);

  // Operators.
  wdialogtabstate(IDT_Symmetry, IDD_DialogSymmetryInfo1, Enabled);
  wdialogselect(IDD_DialogSymmetryInfo1);
  wdialogputcheckbox(ID_ICET, 0);
  wdialogputinteger(ID_MLTG, 0);
  clear_grid(ID_SYMOP);
  wdialogputcheckbox(ID_TIMEREVC, 0);
  // Everything starts disabled, and the branches below enable what applies.
  for (int id : {ID_NLAUE, ID_ICET, ID_MLTG, ID_SYMOP, ID_TIMEREVC}) wdialogfieldstate(id, Disabled);
  int rows = 0;
  if (w.isym == 0) {
    cs::group_symmetry_type g;
    // The error flag is shared by the symmetry library, so it is cleared before the call, to see
    // only this symbol's result, and again afterwards.
    cs::init_err_symm();
    cs::set_spacegroup(w.symb, g);
    if (!cs::Err_Symm) {
      int laue = cs::get_laue_num(g.Laue);
      // The list uses numbers up to 14, so higher Laue numbers move down by two: 15 becomes item
      // 13.
      if (laue > 14) laue -= 2;
      if (laue >= 1) wdialogputoption(ID_NLAUE, laue);
      wdialogputcheckbox(ID_ICET, g.Centred == 2 ? 1 : 0);
      wdialogputinteger(ID_MLTG, g.Multip);
      rows = rows_of(g.NumOps);
      grid_on(ID_SYMOP, rows);
      for (int i = 1; i <= g.NumOps; ++i) put_operator(i, g.SymopSymb(i));
      // Operators derived from a symbol cannot be edited; the time-reversal block below unlocks
      // columns 3 and 6 again where flags apply.
      for (int c : {2, 3, 5, 6}) wgridstate(ID_SYMOP, c, ReadOnly);
    }
    cs::init_err_symm();
  } else {
    for (int id : {ID_NLAUE, ID_ICET, ID_MLTG}) wdialogfieldstate(id, Enabled);
    wdialogputinteger(ID_MLTG, w.mltg);
    rows = rows_of(w.mltg);
    grid_on(ID_SYMOP, rows);
    for (int c : {2, 5}) wgridstate(ID_SYMOP, c, Enabled);
    wdialogputcheckbox(ID_ICET, tp::ICET(ph) == 2 ? 1 : 0);
    // Operators the control file gives as numbers: shown from the phase's
    // group, and kept as they are unless the user chooses another kind.
    if (w.isym > 0)
      for (int i = 1; i <= std::min(w.mltg, tp::Spgr(ph).Multip); ++i) put_operator(i, tp::Spgr(ph).SymopSymb(i));
    if (tp::NUMSPG(ph) >= 1 && tp::NUMSPG(ph) <= 14) wdialogputoption(ID_NLAUE, tp::NUMSPG(ph));
  }
  if (time_reversal()) {
    wdialogfieldstate(ID_TIMEREVC, Enabled);
    if (rows > 0) {
      wgridstate(ID_SYMOP, 3, Enabled);
      wgridstate(ID_SYMOP, 6, Enabled);
      for (int k = 1; k <= std::min(tp::MLTG(ph), tp::N_EQ); ++k)
        if (tp::INV_TEMP(ph, k) == -1) wgridputcellcheckbox(ID_SYMOP, k % 2 == 1 ? 3 : 6, rows_of(k), 1);
    }
    // The flag of the inversion centre sits in the slot after the last operator: with 8 operators
    // it is slot 9. This is why the range goes up to N_EQ + 1.
    const int inv = tp::MLTG(ph) + 1;
    if (tp::ICET(ph) != 1 && inv >= 1 && inv <= tp::N_EQ + 1 && tp::INV_TEMP(ph, inv) == -1)
      wdialogputcheckbox(ID_TIMEREVC, 1);
  }

  // Magnetic and displacement matrices.
  if (isym == 1 || (isym == 2 && kind != 1)) {
    wdialogselect(IDD_DialogSymmetryInfo);
    wdialogtabstate(IDT_Symmetry, IDD_DialogSymmetryInfo2, Enabled);
    wdialogselect(IDD_DialogSymmetryInfo2);
    for (int id : {ID_NDEPR, ID_SYMMAG, ID_SYMDIS}) wdialogfieldstate(id, Disabled);
    wdialogputinteger(ID_NMAGR, w.nmagr);
    // Every operator has its own set of matrices: 2 matrices for 8 operators take 16 rows.
    grid_on(ID_SYMMAG, w.nmagr * w.mltg);
    if (isym == 1 && kind == 15) {
      wdialogfieldstate(ID_NDEPR, Enabled);
      wdialogputinteger(ID_NDEPR, w.ndepr);
      grid_on(ID_SYMDIS, w.ndepr * w.mltg);
    }
  }

  // Basis functions.
  if (w.isym == -2 || (isym == 2 && kind == 1)) {
    wdialogselect(IDD_DialogSymmetryInfo);
    wdialogtabstate(IDT_Symmetry, IDD_DialogSymmetryInfo3, Enabled);
    wdialogselect(IDD_DialogSymmetryInfo3);
    wdialogfieldstate(ID_ICOMPL, Disabled);
    wdialogfieldstate(ID_SYMBASRI, Disabled);
    const int nbas = std::clamp(tp::N_BAS(ph), 0, max_basis);
    if (w.isym == -2) {
      wdialogputinteger(ID_NBASIS, nbas);
      grid_on(ID_ICOMPL, nbas);
      for (int b = 1; b <= nbas; ++b) {
        wgridputcellinteger(ID_ICOMPL, 1, b, b);
        // The model's 0 and 1 are options 1 and 2 of the cell; read_answer subtracts 1 to go back.
        wgridputcelloption(ID_ICOMPL, 2, b, tp::ICOMPL(b, ph) == 1 ? 2 : 1);
      }
    }
    if (kind == 1) {
      wdialogputinteger(ID_IREPS, std::abs(w.nmagr));
      wdialogputcheckbox(ID_IREPSNEG, w.nmagr < 0 ? 1 : 0);
      wdialogputinteger(ID_NBASIS, nbas);
      // Each function has a real and an imaginary row, whatever the sign of nmagr: 2 functions for
      // 4 operators take 16 rows.
      const int n = 2 * std::abs(w.nmagr) * w.mltg;
      grid_on(ID_SYMBASRI, n);
      for (int r = 1; r <= n; ++r) wgridlabelrow(ID_SYMBASRI, r, r % 2 == 1 ? "Real" : "Imag");
    }
  }

  // The grids from the phase's text lines.
  if (w.isym == -1 || w.isym == -2) {
    // The row counters start so that steps of two give rows 1, 3, 5 for real parts and 2, 4, 6 for
    // imaginary ones. When a phase has no BASI lines, the imaginary rows stay blank and the real
    // parts still line up.
    int op = 0, mrow = 0, drow = 0, odd = -1, even = 0;
    const int lines = std::min(tp::NLINES_TEXT(ph), tp::PAGE_TEXT.size(2));
    for (int k = 1; k <= lines; ++k) {
      const std::string line = tp::PAGE_TEXT(ph, k);
      const std::string key = crystlib::string_utilities::u_case(crystlib::cut(line, 4));
      const auto blank = line.find(' ');
      // The text is everything after the first blank (a basis-function
      // line keeps its own alignment).
      const std::string text = blank == std::string::npos ? "" : crystlib::rtrim(line.substr(blank + 1));
      if (key == "SYMM") {
        // Operators are counted even when the grid has no room for them, because the matrix and
        // basis lines that follow are labelled with this number.
        ++op;
        wdialogselect(IDD_DialogSymmetryInfo1);
        if (op <= 2 * winfogrid(ID_SYMOP, GridRows)) put_operator(op, crystlib::cut(crystlib::trim(text), 120));
      } else if (w.isym == -1 && (key == "MSYM" || key == "DSYM")) {
        const int grid = key == "MSYM" ? ID_SYMMAG : ID_SYMDIS;
        int& row = key == "MSYM" ? mrow : drow;
        wdialogselect(IDD_DialogSymmetryInfo2);
        if (++row > winfogrid(grid, GridRows)) continue;
        matrix_line m;
        const bool number = split_matrix(text, m);
        wgridputcellinteger(grid, 1, row, op);
        wgridputcellstring(grid, 2, row, m.text);
        // If the part after the comma is no number, the matrix still shows and its phase cell is
        // left unset.
        if (number) wgridputcellreal(grid, 3, row, m.phase, "(f8.3)");
      } else if (w.isym == -2 && (key == "BASR" || key == "BASI")) {
        int& row = key == "BASR" ? odd : even;
        row += 2;
        wdialogselect(IDD_DialogSymmetryInfo3);
        if (row > winfogrid(ID_SYMBASRI, GridRows)) continue;
        wgridputcellinteger(ID_SYMBASRI, 1, row, op);
        wgridputcellstring(ID_SYMBASRI, 2, row, text);
      }
    }
  }
  wdialogselect(IDD_DialogSymmetryInfo);
}

// The variable starts at old; read_answer passes -1 so that a field yielding no value is seen as a
// negative, undefined count.
int get_int(int field, int old) {
  int v = old;
  wdialoggetinteger(field, v);
  return v;
}

// A text cell as typed (trailing blanks dropped); blank when it holds
// nothing but blanks.
std::string cell_text(int grid, int col, int row) {
  std::string t;
  wgridgetcellstring(grid, col, row, t);
  return crystlib::trim(t).empty() ? std::string() : crystlib::rtrim(t);
}

// Everything OK stores, read and checked before the model is touched.
struct symmetry_answer {
  std::string symb;
  int isym = 0, mltg = 0, icet = 1, numspg = 0, nmagr = 0, ndepr = 0, nbas = 0;
  bool lines = false;
  bool numeric = false;  // numeric operators of the control file, kept
  std::vector<std::string> text;
  std::vector<int> icompl, inv;
  int inv_centre = 1;
};

// Gathers the pages into a and returns false, after a message, when something is wrong; nothing is
// written to the model here, so the user can correct the input and press OK again.
bool read_answer(symmetry_answer& a) {
  const int kind = std::abs(w.kind);
  wdialogselect(IDD_DialogSymmetryInfo);
  wdialoggetstring(ID_SYMB, a.symb);
  a.symb = crystlib::cut(crystlib::trim(a.symb), tp::len_SYMB);
  int item = 1;
  wdialoggetmenu1(ID_ISYM, item);
  a.isym = item == 2 ? -1 : item == 3 ? -2 : 0;
  // True only while the list still stands for the positive presentation read from the model. Once
  // the user picks an item, take_list replaces w.isym and the operators are read from the grid
  // instead.
  a.numeric = w.isym > 0 && w.isym == tp::ISYM(w.phase) && item == 2;
  if (a.numeric) {
    a.isym = tp::ISYM(w.phase);
    a.mltg = tp::MLTG(w.phase);
    a.icet = tp::ICET(w.phase);
  } else if (a.isym == 0) {
    cs::group_symmetry_type g;
    cs::init_err_symm();
    // The symbol must be interpretable, since the operator count and the centring are taken from
    // the resulting group and not from the fields.
    cs::set_spacegroup(a.symb, g);
    const bool bad = cs::Err_Symm || g.NumOps < 1;
    cs::init_err_symm();
    if (bad) {
      info_message("The space group symbol \"" + a.symb + "\" cannot be interpreted");
      return false;
    }
    a.mltg = g.NumOps;
    a.icet = g.Centred == 2 ? 2 : 1;
  } else {
    wdialogselect(IDD_DialogSymmetryInfo1);
    a.mltg = get_int(ID_MLTG, -1);
    a.icet = checked(ID_ICET) ? 2 : 1;
    wdialoggetmenu1(ID_NLAUE, a.numspg);
    const bool too_many = a.mltg > tp::N_EQ;
    // From here on undefined collects every missing entry and stops the reading loops, so that one
    // message at the end covers them all.
    bool undefined = a.mltg < 0 || a.numspg < 1;
    // The clamp keeps a negative or too large count from sizing the list; both cases are rejected
    // below.
    std::vector<operator_lines> ops(static_cast<size_t>(std::clamp(a.mltg, 0, tp::N_EQ)));
    for (int k = 1; k <= static_cast<int>(ops.size()) && !undefined; ++k) {
      ops[static_cast<size_t>(k - 1)].symm = cell_text(ID_SYMOP, k % 2 == 1 ? 2 : 5, rows_of(k));
      undefined = ops[static_cast<size_t>(k - 1)].symm.empty();
    }
    if (a.isym == -1) {
      wdialogselect(IDD_DialogSymmetryInfo2);
      a.nmagr = get_int(ID_NMAGR, -1);
      // For other kinds ndepr stays 0, so no displacement rows are read and the test below passes.
      if (kind == 15) a.ndepr = get_int(ID_NDEPR, -1);
      undefined = undefined || a.nmagr < 0 || a.ndepr < 0;
      // Each operator's matrices are the next rows of their grid.
      int mrow = 0, drow = 0;
      // The row is passed by reference and runs on from one operator to the next: with 2 matrices
      // each, the third operator reads rows 5 and 6. Both the text and the phase must be filled.
      auto matrices = [&undefined](int grid, int count, int& row, std::vector<matrix_line>& out) {
        for (int j = 0; j < count && !undefined; ++j) {
          matrix_line m;
          m.text = cell_text(grid, 2, ++row);
          undefined = m.text.empty() || !get_cell(grid, 3, row, m.phase);
          out.push_back(m);
        }
      };
      for (auto& op : ops) {
        matrices(ID_SYMMAG, a.nmagr, mrow, op.msym);
        matrices(ID_SYMDIS, a.ndepr, drow, op.dsym);
      }
      a.lines = true;
      a.text = user_operator_text(ops);
    } else {
      wdialogselect(IDD_DialogSymmetryInfo3);
      const int ireps = get_int(ID_IREPS, -1);
      undefined = undefined || ireps < 0;
      a.nmagr = checked(ID_IREPSNEG) ? -ireps : ireps;
      // Text lines are built only for kind 1. For other kinds lines stays false, and
      // store_operators leaves the phase's text as it is.
      if (kind == 1 && !undefined) {
        a.lines = true;
        int row = 0;
        for (const auto& op : ops) {
          a.text.push_back("SYMM " + op.symm);
          for (int r = 0; r < ireps && !undefined; ++r) {
            // Both rows are stepped over even when only real parts are wanted, which keeps the
            // reading in step with the paired rows that fill lays out.
            const std::string re = cell_text(ID_SYMBASRI, 2, ++row);
            const std::string im = cell_text(ID_SYMBASRI, 2, ++row);
            // An imaginary part is required, and written as a BASI line, only when nmagr is
            // negative.
            undefined = re.empty() || (a.nmagr < 0 && im.empty());
            a.text.push_back("BASR " + re);
            if (a.nmagr < 0) a.text.push_back("BASI " + im);
          }
        }
      }
      a.nbas = get_int(ID_NBASIS, -1);
      undefined = undefined || a.nbas < 0 || a.nbas > max_basis;
      for (int b = 1; b <= a.nbas && !undefined; ++b) {
        int choice = 0;
        wgridgetcelloption(ID_ICOMPL, 2, b, choice);
        undefined = choice < 1 || choice > 2;
        a.icompl.push_back(choice - 1);
      }
    }
    // Tested before undefined, so that too high a count is reported as such.
    if (too_many) {
      info_message("At most " + std::to_string(tp::N_EQ) + " symmetry operators can be given");
      return false;
    }
    // The second dimension of PAGE_TEXT is the number of lines a phase can hold. It fills quickly:
    // 48 operators with 2 matrices each make 48 * 3 = 144 lines.
    if (static_cast<int>(a.text.size()) > tp::PAGE_TEXT.size(2)) {
      info_message("Too many symmetry text lines: at most " + std::to_string(tp::PAGE_TEXT.size(2)));
      return false;
    }
    if (undefined) {
      info_message("Symmetry Operators undefined");
      return false;
    }
  }
  if (time_reversal()) {
    wdialogselect(IDD_DialogSymmetryInfo1);
    const int rows = winfogrid(ID_SYMOP, GridRows);
    for (int k = 1; k <= std::min(a.mltg, tp::N_EQ); ++k) {
      int s = 0;
      // An operator without a row in the grid keeps s at 0 and so gets +1, no time reversal.
      if (rows_of(k) <= rows) wgridgetcellcheckbox(ID_SYMOP, k % 2 == 1 ? 3 : 6, rows_of(k), s);
      a.inv.push_back(s != 0 ? -1 : 1);
    }
    a.inv_centre = checked(ID_TIMEREVC) ? -1 : 1;
  }
  return true;
}

void store_operators(const symmetry_answer& a);

void store(const symmetry_answer& a) {
  const int ph = w.phase, kind = std::abs(w.kind);
  // For profile matching with a constant scale factor a new symbol makes the old reflection list
  // unsuitable, so the source goes back to 0, generation from the symbol. Upper and lower case are
  // not told apart here.
  if (kind == 2 && crystlib::string_utilities::u_case(a.symb) != crystlib::string_utilities::u_case(w.old_symb))
    for (int p = 1; p <= 7; ++p) tp::IRF(ph, p) = 0;  // the editor's patterns
  tp::SYMB(ph) = a.symb;
  // Numeric operators from the control file keep their counts and text; just the symbol and the
  // time-reversal flags are updated for them.
  if (!a.numeric) store_operators(a);
  if (time_reversal()) {
    for (size_t k = 0; k < a.inv.size(); ++k) tp::INV_TEMP(ph, static_cast<int>(k) + 1) = a.inv[k];
    // The centre's flag goes to the slot that fill reads it from, and only when the phase has a
    // centre.
    if (a.icet != 1 && a.mltg + 1 <= tp::N_EQ + 1) tp::INV_TEMP(ph, a.mltg + 1) = a.inv_centre;
  }
}

void store_operators(const symmetry_answer& a) {
  const int ph = w.phase;
  tp::ISYM(ph) = a.isym;
  tp::MLTG(ph) = a.mltg;
  tp::ICET(ph) = a.icet;
  // The counts are cleared first, so that a phase given by its symbol keeps none from an earlier
  // operator list.
  tp::NMAGR(ph) = 0;
  tp::NDEPR(ph) = 0;
  if (a.isym != 0) {
    tp::NUMSPG(ph) = a.numspg;
    tp::NMAGR(ph) = a.nmagr;
    tp::NDEPR(ph) = a.ndepr;
  }
  // Without new lines the stored text and its count are left alone.
  if (a.lines) {
    tp::NLINES_TEXT(ph) = static_cast<int>(a.text.size());
    for (int k = 1; k <= tp::NLINES_TEXT(ph); ++k)
      tp::PAGE_TEXT(ph, k) = crystlib::cut(a.text[static_cast<size_t>(k - 1)], tp::len_PAGE_TEXT);
  }
  if (a.isym == -2) {
    tp::N_BAS(ph) = a.nbas;
    for (int b = 1; b <= a.nbas; ++b) tp::ICOMPL(b, ph) = a.icompl[static_cast<size_t>(b - 1)];
  }
}

// Takes over the symbol and the list item. This drops a positive isym, after which the numeric
// operators are no longer kept at OK.
void take_list() {
  wdialogselect(IDD_DialogSymmetryInfo);
  wdialoggetstring(ID_SYMB, w.symb);
  w.symb = crystlib::trim(w.symb);
  int item = 1;
  wdialoggetmenu1(ID_ISYM, item);
  w.isym = item == 2 ? -1 : item == 3 ? -2 : 0;
}

// In these messages value1 is the field being left and value2 the one entered. Changes of a count
// update w and resize the grids that depend on it.
void field_changed(int form, const win_message& m) {
  const int id = m.value1;
  if (form == IDD_DialogSymmetryInfo) {
    if (id == ID_ISYM && inside(m)) {
      take_list();
      fill();
    } else if (id == ID_SYMB && m.value2 == ID_ISYM) {
      std::string s;
      wdialogselect(IDD_DialogSymmetryInfo);
      wdialoggetstring(ID_SYMB, s);
      // The comparison is with the symbol present when the dialog opened, which Apply does not
      // change.
      if (crystlib::trim(s) != w.old_symb) wdialogfieldstate(IDB_Apply, Enabled);
    }
    return;
  }
  wdialogselect(form);
  // The first infoerror call discards an older error, so the second reports on this field alone;
  // unreadable input counts as 0, which disables the grid.
  auto value = [&](int field) {
    int v = 0;
    infoerror();
    wdialoggetinteger(field, v);
    return infoerror() == 0 ? v : 0;
  };
  switch (id) {
    case ID_MLTG:
      w.mltg = std::max(0, value(ID_MLTG));
      grid_on(ID_SYMOP, rows_of(w.mltg));
      break;
    case ID_NMAGR:
      w.nmagr = std::max(0, value(ID_NMAGR));
      grid_on(ID_SYMMAG, w.nmagr * w.mltg);
      break;
    case ID_NDEPR:
      w.ndepr = std::max(0, value(ID_NDEPR));
      grid_on(ID_SYMDIS, w.ndepr * w.mltg);
      break;
    case ID_IREPS: {
      const int n = std::max(0, value(ID_IREPS));
      w.nmagr = checked(ID_IREPSNEG) ? -n : n;
      grid_on(ID_SYMBASRI, 2 * n * w.mltg);
      // The labels are set again because resizing can add rows that have none.
      for (int r = 1; r <= 2 * n * w.mltg; ++r) wgridlabelrow(ID_SYMBASRI, r, r % 2 == 1 ? "Real" : "Imag");
      break;
    }
    case ID_NBASIS: {
      const int n = std::clamp(value(ID_NBASIS), 0, max_basis);
      grid_on(ID_ICOMPL, n);
      for (int b = 1; b <= n; ++b) wgridputcellinteger(ID_ICOMPL, 1, b, b);
      break;
    }
    // Only the sign changes. The grid already has a row for each imaginary part, so its size stays
    // the same.
    case ID_IREPSNEG: {
      const int n = std::max(0, value(ID_IREPS));
      w.nmagr = checked(ID_IREPSNEG) ? -n : n;
      break;
    }
    default: break;
  }
}

}  // namespace

// The kind comes from the caller and not from JBT, because the kind chosen in the phases dialog
// may not be stored yet.
void dialog_symmetry(int phase, int kind) {
  if (phase < 1) return;
  wdialogload(IDD_DialogSymmetryInfo);
  wdialogcolour(ID_SYMB, -1, yellow);
  wdialogselect(IDD_DialogSymmetryInfo1);
  wdialogcolour(ID_MLTG, -1, yellow);
  wdialograngeinteger(ID_MLTG, 0, tp::N_EQ);
  wdialogselect(IDD_DialogSymmetryInfo2);
  wdialogcolour(ID_NMAGR, -1, yellow);
  wdialogcolour(ID_NDEPR, -1, yellow);
  wdialograngeinteger(ID_NMAGR, 0, 100000);
  wdialograngeinteger(ID_NDEPR, 0, 100000);
  wdialogselect(IDD_DialogSymmetryInfo3);
  wdialogcolour(ID_NBASIS, -1, yellow);
  wdialogcolour(ID_IREPS, -1, yellow);
  wdialograngeinteger(ID_NBASIS, 0, max_basis);
  // The working state outlives the dialog, so it is reset here before this phase is loaded; fill
  // depends on these values.
  w = working{};
  w.phase = phase;
  w.kind = kind;
  w.isym = tp::ISYM(phase);
  w.symb = crystlib::trim(tp::SYMB(phase));
  w.mltg = tp::MLTG(phase);
  w.nmagr = tp::NMAGR(phase);
  w.ndepr = tp::NDEPR(phase);
  fill();
  w.old_symb = w.symb;
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogSymmetryInfo,
      [](int button) {
        switch (button) {
          case IDB_Apply:
            take_list();
            fill();
            // Must follow fill, which enables the button whenever the symbol presentation is
            // chosen.
            wdialogfieldstate(IDB_Apply, Disabled);
            return false;
          case IDHELP: help_page("dialog_phasymmetry.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: {
            symmetry_answer a;
            // A failed check returns false, which keeps the dialog open with the typed values;
            // store runs only on a complete answer.
            if (!read_answer(a)) return false;
            store(a);
            return true;
          }
          default: return false;
        }
      },
      field_changed);
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogSymmetryInfo);
}

}  // namespace scrivel::scrivel_phases
