/*
 * Runs the dialog that edits the restraints of a refinement: limits on single parameters, linear
 * relations between parameters, and for each phase distances with either angles or magnetic
 * moments. The pages are filled from the engine's parameter arrays, which stay unchanged until OK
 * has read and checked the entries. The phase pages show one phase at a time, so the rows of a
 * phase are staged when another number is chosen, and OK stores the staged phases together.
 * Variables are picked from a shared list of names that must be built before a page is filled and
 * is released when the dialog closes.
 */
#include "editor/scrivel_restraints.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_constraints.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_constraints.h"
#include "editor/scrivel_dialog_aids.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"
#include "engine/zv_pcr.h"

namespace scrivel::scrivel_restraints {

namespace tp = engine::tessival_params;
namespace tc = engine::tessival_codes;
namespace cw = scrivel::scrivel_codewords;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

// The position in this list, counted from 1, is the option number that the grids hold. Options 1,
// 2 and 27 are the blank entry and the two headings; 3 to 26 are 24 operators and 28 to 39 another
// 12. option_of_operator and operator_of_option depend on exactly this order, so an entry added or
// moved here must be followed there.
const std::vector<std::string>& rotation_options() {
  static const std::vector<std::string> o = {
      "",
      "Non-Hexagonal Frames",
      "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)",
      "(-z,-x, y)", "(-z, x,-y)", "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)",
      "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)", "( x, z,-y)", "(-x, z, y)",
      "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
      "Hexagonal Frames",
      "( x,    y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x   ,   -y, z)", "(   y,-x+y, z)", "( x-y, x  , z)",
      "(    y, x  ,-z)", "( x-y,   -y,-z)", "(-x   ,-x+y,-z)", "(   -y,-x   ,-z)", "(-x+y,   y,-z)",
      "( x   , x-y,-z)"};
  return o;
}

// The sign of the operator is dropped, because the grids show it in a check box of its own. The
// second heading shifts the later operators by one more: 24 gives option 26, but 25 gives 28. A
// number outside 1 to 36 gives the blank option.
int option_of_operator(int n) {
  n = std::abs(n);
  if (n >= 1 && n <= 24) return n + 2;
  if (n >= 25 && n <= 36) return n + 3;
  return 1;
}

// The inverse of option_of_operator, without the sign: option 26 gives 24 and 28 gives 25. The
// blank entry and the headings give 0, which read_phase refuses as no operator.
int operator_of_option(int option) {
  if (option >= 3 && option <= 26) return option - 2;
  if (option >= 28 && option <= 39) return option - 3;
  return 0;
}

// The counters are set to zero before the names are collected, and the groups are put together
// only afterwards, since their counts are copied at that point. Entry 0 is a blank name, so option
// 1 means that no variable is chosen and the first real name is option 2.
void build_variable_list() {
  cw::nr_glb = cw::nr_xl = cw::nr_par = cw::nr_nvk = 0;
  for (const char* k : {"glb", "xl", "par", "nvk"}) cw::get_refinablenames(k);
  name_refinable.assign(1, std::string(20, ' '));
  const std::pair<const std::vector<std::string>*, int> groups[] = {{&cw::name_refinable_glb, cw::nr_glb},
                                                                   {&cw::name_refinable_xl, cw::nr_xl},
                                                                   {&cw::name_refinable_par, cw::nr_par},
                                                                   {&cw::name_refinable_nvk, cw::nr_nvk}};
  // A group with a count of zero adds nothing, whatever its vector still holds.
  for (const auto& [names, n] : groups)
    if (n > 0) name_refinable.insert(name_refinable.end(), names->begin(), names->end());
}

namespace {

// The option whose name is the name in full (trailing blanks aside); 1 when
// none is.
int option_of_name(const std::string& name) {
  // Blanks are trimmed on both sides before comparing, and an empty name goes straight to the
  // blank option. The searches start at index 1 to pass over the blank entry, and a hit at index k
  // is returned as option k + 1.
  const std::string want = crystlib::trim(name);
  if (want.empty()) return 1;
  for (size_t k = 1; k < name_refinable.size(); ++k)
    if (crystlib::trim(name_refinable[k]) == want) return static_cast<int>(k) + 1;
  // With one phase a name may leave out the phase's suffix.
  if (tp::NPHASE == 1)
    for (size_t k = 1; k < name_refinable.size(); ++k)
      if (crystlib::trim(name_refinable[k]) == want + "_ph1") return static_cast<int>(k) + 1;
  return 1;
}

}  // namespace

// Goes from the option to its name, from the name to the codeword it stands for, and from there to
// the parameter number. It returns 0 for the blank option, an option past the list or a name
// without a codeword; the readers take a result below 1 as no variable.
int parameter_of_option(int option) {
  if (option < 2 || option > static_cast<int>(name_refinable.size())) return 0;
  const float* c = scrivel_constraints::code_of_text(name_refinable[static_cast<size_t>(option - 1)]);
  return c ? tc::code_number(*c) : 0;
}

namespace {

// ---- What the pages hold, read and checked before anything is stored ----
struct limit_row {
  // Number of the limited parameter. The limits low and high are stored under this number, whereas
  // step and bp are stored under the row of the relation.
  int ili = 0;
  float low = 0, high = 0, step = 0;
  int bp = 0;
  std::string name;
};
struct linear_row {
  std::string name;
  // How many of the ten terms below are in use. The rest are carried along unchanged, so a row can
  // be written back whole.
  int ncoef = 0;
  float val = 0, sig = 0;
  std::array<float, 10> coef{};
  std::array<int, 10> para{};
};
struct distance_row {
  std::string atom[2];
  // The magnitude is the operator number from 1, and a negative sign stands for the ticked box
  // beside it.
  int isym = 0;
  float t[3] = {};
  float d = 0, s = 0;
};
struct angle_row {
  std::string atom[3];
  // Element 0 goes with the first three values of t and element 1 with the last three; the
  // messages call them parts #2 and #3.
  int isym[2] = {};
  float t[6] = {};
  float a = 0, s = 0;
};
struct moment_row {
  // Beginning of an atom label, not a full one: read_phase cuts it to two characters and accepts
  // it when a magnetic atom's label starts with it.
  std::string atom;
  float m = 0, s = 0;
};
struct phase_pages {
  bool taken = false;  // read from the pages (else the model's)
  std::vector<distance_row> dis;
  std::vector<angle_row> ang;
  std::vector<moment_row> mom;
};

// Decides whether a phase has the moment page or the angle page. Filling, reading, storing and the
// tab states all ask this function, so that they agree on which of the two counts.
bool magnetic(int k) { return std::abs(tp::JBT(k)) == 1 || std::abs(tp::JBT(k)) == 5; }

// A one-digit number gets a trailing blank, so that the labels of rows 1 to 99 are equally long.
std::string row_label(int i) {
  std::string n = std::to_string(i);
  if (n.size() < 2) n += ' ';
  return "Relation #" + n;
}

// A translation as text: each component in Fw.d (more decimals when
// needed), one blank at least between two.
std::string translation_text(const float* t, int w, int d) {
  // A component shorter than w is padded on the left and so brings its own separating blank. The
  // extra blank is needed only when a text fills or exceeds the width; without it two numbers
  // would run together and three_reals could not split them again.
  std::string s;
  for (int c = 0; c < 3; ++c) {
    std::string x = exact_text(t[c], w, d);
    x = crystlib::trim(x);
    if (x.size() < static_cast<size_t>(w)) x = std::string(static_cast<size_t>(w) - x.size(), ' ') + x;
    if (!s.empty() && x.front() != ' ') s += ' ';
    s += x;
  }
  return s;
}

// Three reals from a text; a blank text gives zeros. False when the text
// holds anything but three numbers.
bool three_reals(const std::string& text, float* t) {
  // An empty cell means no translation, so it is valid input and not an undefined field.
  if (crystlib::trim(text).empty()) {
    t[0] = t[1] = t[2] = 0;
    return true;
  }
  const char* p = text.c_str();
  for (int c = 0; c < 3; ++c) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod leaves end at p when it finds no number, and it also accepts words such as "inf" and
    // "nan", hence the second test. On failure t may already hold the first components, so the
    // callers give up the whole row.
    if (end == p || !std::isfinite(v)) return false;
    t[c] = static_cast<float>(v);
    p = end;
  }
  while (*p == ' ' || *p == ',') ++p;
  // Anything left after the third number, such as a fourth one, makes the text invalid.
  return *p == 0;
}

std::string cell_text(int grid, int col, int row) {
  std::string s;
  wgridgetcellstring(grid, col, row, s);
  return s;
}

// A count field's value within 0..cap; false with a message otherwise.
bool read_count(int field, int cap, const std::string& what, int& n) {
  // The first infoerror(1) clears an error left by earlier calls, so that the test below speaks of
  // this field alone. The upper bound matters because the count later sets how many array elements
  // store writes.
  infoerror(1);
  n = 0;
  wdialoggetinteger(field, n);
  if (infoerror(1) != ErrNone || n < 0 || n > cap) {
    info_message("The number of " + what + " must be 0 to " + std::to_string(cap));
    return false;
  }
  return true;
}

// What the control-file reader accepts of a restraint of phase k: atom
// labels of the phase's atoms, operators among the phase's own, and moment
// labels that begin the label of one of its magnetic atoms. The message
// when not, else empty.
std::string atoms_of_phase(int k, const std::string* labels, int n, int row) {
  // Atoms of the phases are numbered one after another, so those of phase k follow the atoms of
  // the phases before it. With 3 atoms in phase 1 and 5 in phase 2, the offset for phase 2 is 3
  // and its atoms are 4 to 8.
  int offset = 0;
  for (int q = 1; q < k; ++q) offset += tp::NATOM(q);
  for (int l = 0; l < n; ++l) {
    bool found = false;
    for (int a = offset + 1; a <= offset + tp::NATOM(k) && !found; ++a)
      found = crystlib::rtrim(tp::ATEXT(a)) == crystlib::rtrim(labels[l]);
    // The first label without a match ends the check. Trailing blanks do not count in the
    // comparison, but case and leading blanks do.
    if (!found)
      return "The atom \"" + crystlib::rtrim(labels[l]) + "\" of row " + std::to_string(row) +
             " is not an atom of phase " + std::to_string(k);
  }
  return {};
}
// Tests only the upper bound, by magnitude: with 4 operators in the phase, -4 passes and -5 is
// reported as operator 5. The callers have turned away operator 0 before.
std::string operator_of_phase(int k, int op, int row) {
  if (std::abs(op) <= tp::MLTG(k)) return {};
  return "Option no valid: the rotation part of row " + std::to_string(row) + " is operator " +
         std::to_string(std::abs(op)) + ", and phase " + std::to_string(k) + " has " + std::to_string(tp::MLTG(k)) +
         " operators";
}
std::string magnetic_atom_of_phase(int k, const std::string& label, int row) {
  int offset = 0;
  for (int q = 1; q < k; ++q) offset += tp::NATOM(q);
  // An empty prefix must be excluded by the test below, since it would match the start of any
  // label. Atoms whose N_T is 0 or 2 do not count as magnetic here.
  const std::string prefix = crystlib::rtrim(label);
  for (int a = offset + 1; a <= offset + tp::NATOM(k); ++a)
    if (tp::N_T(a) != 0 && tp::N_T(a) != 2 && !prefix.empty() && tp::ATEXT(a).rfind(prefix, 0) == 0) return {};
  return "No magnetic atom of phase " + std::to_string(k) + " has a label beginning with \"" + prefix +
         "\" (row " + std::to_string(row) + ")";
}
// Shows the message, if there is one, and returns true to stop the caller. Checks joined with ||
// therefore end at the first refusal and show a single message.
bool refused(const std::string& why) {
  if (why.empty()) return false;
  info_message(why);
  return true;
}

// Besides attaching the list to the columns, this puts the given rows back on the blank option. It
// must therefore run before the options of the rows are set.
void variable_lists(int grid, std::initializer_list<int> columns, int rows) {
  for (int c : columns) {
    wgridlistcolumn(grid, c, name_refinable);
    for (int r = 1; r <= rows; ++r) wgridputcelloption(grid, c, r, 1);
  }
}

// ---- The dialog ----
class restraints_dialog {
 public:
  // The fill functions bring the model into the pages, the read functions bring the pages into
  // plain rows, and store alone writes rows to the model. A read function returns false after
  // showing its own message, so the caller only has to stop.
  void run();

 private:
  void common_beginning(int page, int count_field, int cap, bool per_phase);
  // The count in its field and the grid with that many rows, disabled at 0.
  void show_count(int count_field, int grid, int n);
  void fill_limits();
  void fill_linear();
  void fill_phase(int k);
  void set_phase_tabs(int k);
  // Count changes: the grid keeps step with its count.
  void count_changed(int form, int field);
  bool read_limits(std::vector<limit_row>& out);
  bool read_linear(std::vector<linear_row>& out);
  bool read_phase(int k, phase_pages& out);
  void store(const std::vector<limit_row>& lim, const std::vector<linear_row>& lin);
  void phase_changed(int form);

  // Phase whose rows the phase pages hold now; 0 until fill_phase has run. The number field may
  // already hold another value, so reading and staging go by this member.
  int shown_phase_ = 0;
  // Phase number to the rows read from its pages. Phases that were never shown have no entry and
  // keep the model's restraints; on Cancel the entries are dropped with the dialog object.
  std::map<int, phase_pages> staged_;
  std::map<int, int> applied_;  // grid -> the count it was last set to
  // Rows (and terms) filled with a parameter that the Variable list does not
  // hold: left on the blank option, they keep that parameter.
  std::map<int, int> kept_limits_;
  // The key is the relation and the term, both counted from 1.
  std::map<std::pair<int, int>, int> kept_terms_;
};

// Leaves the page selected, and the callers rely on that for the fields and grids they fill next.
// With per_phase set, shown_phase_ must already be a valid phase, because its number and name are
// written here.
void restraints_dialog::common_beginning(int page, int count_field, int cap, bool per_phase) {
  wdialogselect(page);
  wdialogcolour(count_field, -1, rgb(255, 255, 0));
  wdialograngeinteger(count_field, 0, cap);
  if (per_phase) {
    wdialogcolour(ID_NUMPHASE, -1, rgb(255, 255, 0));
    wdialograngeinteger(ID_NUMPHASE, 1, tp::NPHASE);
    wdialogputinteger(ID_NUMPHASE, shown_phase_);
    wdialogputstring(ID_LABPHASEINFO, crystlib::trim(tp::PHSNM(shown_phase_)));
    wdialogcolour(ID_LABPHASEINFO, rgb(0, 0, 255), -1);
  }
}

// Recording the count in applied_ makes count_changed ignore a later message that reports the same
// number. Otherwise it would reset the variable columns just filled.
void restraints_dialog::show_count(int count_field, int grid, int n) {
  wdialogputinteger(count_field, n);
  applied_[grid] = n;
  wgridrows(grid, n);
  wdialogfieldstate(grid, n == 0 ? Disabled : Enabled);
}

void restraints_dialog::fill_limits() {
  common_beginning(IDD_DialogInfoRestraintsA, ID_NRELL, tp::MaxPARAM, false);
  const int n = tp::NRELL;
  show_count(ID_NRELL, ID_NRELAT, n);
  variable_lists(ID_NRELAT, {1}, n);
  for (int i = 1; i <= n; ++i) {
    // The relation holds a parameter number but the grid needs a list option, so the way leads
    // through the parameter's name. The range test comes first because the number is used as an
    // index into NAMPAR.
    const int p = tp::ILI(i);
    wgridlabelrow(ID_NRELAT, i, row_label(i));
    const bool known = p >= 1 && p <= tp::NAMPAR.size();
    const int option = known ? option_of_name(tp::NAMPAR(p)) : 1;
    wgridputcelloption(ID_NRELAT, 1, i, option);
    // The parameter has no entry in the list, so the row shows the blank option. Its number is
    // remembered here and read_limits gives it back; without this, OK would refuse a row that
    // nobody touched.
    if (known && option == 1) kept_limits_[i] = p;
    if (known && p <= tp::VLIM1.size()) {
      put_cell(ID_NRELAT, 2, i, tp::VLIM1(p), 10, 5);
      put_cell(ID_NRELAT, 3, i, tp::VLIM2(p), 10, 5);
    }
    // The steps and the check box values are indexed by relation, unlike the limits above. Their
    // arrays may be shorter than the number of relations, in which case zero is shown.
    put_cell(ID_NRELAT, 4, i, i <= tp::steppar.size() ? tp::steppar(i) : 0.0f, 10, 5);
    wgridputcellcheckbox(ID_NRELAT, 5, i, i <= tp::bound_cond.size() && tp::bound_cond(i) != 0 ? 1 : 0);
  }
}

// Term j takes two columns, its coefficient in 2j + 3 and its variable in 2j + 4: term 1 uses 5
// and 6, term 10 uses 23 and 24. The variable columns listed below and the loops in read_linear
// follow the same layout.
void restraints_dialog::fill_linear() {
  common_beginning(IDD_DialogInfoRestraintsB, ID_Nlinc, tp::N_LINC, false);
  const int n = tp::NLINC;
  show_count(ID_Nlinc, ID_NLINCREL, n);
  variable_lists(ID_NLINCREL, {6, 8, 10, 12, 14, 16, 18, 20, 22, 24}, n);
  for (int i = 1; i <= n; ++i) {
    wgridlabelrow(ID_NLINCREL, i, row_label(i));
    wgridputcellstring(ID_NLINCREL, 1, i, crystlib::rtrim(tp::name_linc(i)));
    wgridputcellinteger(ID_NLINCREL, 2, i, tp::num_coef(i));
    put_cell(ID_NLINCREL, 3, i, tp::val_lin(i), 10, 5);
    put_cell(ID_NLINCREL, 4, i, tp::sval_lin(i), 10, 5);
    for (int j = 1; j <= 10; ++j) {
      if (j <= tp::num_coef(i)) {
        put_cell(ID_NLINCREL, 2 * j + 3, i, tp::lin_coef(j, i), 10, 5);
        const int p = tp::lin_para(j, i);
        const int option = p >= 1 && p <= tp::NAMPAR.size() ? option_of_name(tp::NAMPAR(p)) : 1;
        wgridputcelloption(ID_NLINCREL, 2 * j + 4, i, option);
        if (option == 1 && p >= 1) kept_terms_[{i, j}] = p;
      } else {
        // Terms past the row's count are locked, and read_linear does not read their cells.
        wgridstatecell(ID_NLINCREL, 2 * j + 3, i, ReadOnly);
        wgridstatecell(ID_NLINCREL, 2 * j + 4, i, ReadOnly);
      }
    }
  }
}

// The distance page is open for any phase, while the angle and moment pages exclude each other.
// read_phase reads just the one that is open here.
void restraints_dialog::set_phase_tabs(int k) {
  wdialogselect(IDD_DialogInfoRestraints);
  wdialogtabstate(IDT_Restraints, IDD_DialogInfoRestraintsC, Enabled);
  wdialogtabstate(IDT_Restraints, IDD_DialogInfoRestraintsD, magnetic(k) ? Disabled : Enabled);
  wdialogtabstate(IDT_Restraints, IDD_DialogInfoRestraintsE, magnetic(k) ? Enabled : Disabled);
}

// shown_phase_ is set first because common_beginning writes the number and name of that phase on
// each page.
void restraints_dialog::fill_phase(int k) {
  shown_phase_ = k;
  const auto st = staged_.find(k);
  // Rows staged earlier take precedence over the model, so returning to a phase shows what was
  // entered before and not the stored state.
  const phase_pages* s = st != staged_.end() && st->second.taken ? &st->second : nullptr;
  // Distances.
  common_beginning(IDD_DialogInfoRestraintsC, ID_NDIC, tp::NCONST, true);
  const int nd = s ? static_cast<int>(s->dis.size()) : tp::NDIC(k);
  show_count(ID_NDIC, ID_NDICINFO, nd);
  for (int i = 1; i <= nd; ++i) {
    distance_row r;
    if (s) {
      r = s->dis[static_cast<size_t>(i - 1)];
    } else {
      r.atom[0] = tp::CATOD(1, k, i), r.atom[1] = tp::CATOD(2, k, i), r.isym = tp::ISYMC(k, i);
      for (int c = 0; c < 3; ++c) r.t[c] = tp::TRANSL(c + 1, k, i);
      r.d = tp::DIO(k, i), r.s = tp::SDIO(k, i);
    }
    wgridputcellstring(ID_NDICINFO, 1, i, crystlib::rtrim(r.atom[0]));
    wgridputcellstring(ID_NDICINFO, 2, i, crystlib::rtrim(r.atom[1]));
    // The signed operator is split over two cells: -7 becomes option 9 with the box ticked.
    // read_phase joins them again.
    wgridputcelloption(ID_NDICINFO, 3, i, option_of_operator(r.isym));
    wgridputcellcheckbox(ID_NDICINFO, 4, i, r.isym < 0 ? 1 : 0);
    wgridputcellstring(ID_NDICINFO, 5, i, translation_text(r.t, 9, 4));
    put_cell(ID_NDICINFO, 6, i, r.d, 8, 4);
    put_cell(ID_NDICINFO, 7, i, r.s, 8, 4);
  }
  // Angles.
  common_beginning(IDD_DialogInfoRestraintsD, ID_NANGL, tp::NCONST, true);
  // A magnetic phase shows an empty angle grid even if the model holds angles for it; store leaves
  // that angle count as it is.
  const int na = magnetic(k) ? 0 : s ? static_cast<int>(s->ang.size()) : tp::NANGC(k);
  show_count(ID_NANGL, ID_NANGLINFO, na);
  for (int i = 1; i <= na; ++i) {
    angle_row r;
    if (s) {
      r = s->ang[static_cast<size_t>(i - 1)];
    } else {
      for (int a = 0; a < 3; ++a) r.atom[a] = tp::CATOA(a + 1, k, i);
      r.isym[0] = tp::ISYMCA(1, k, i), r.isym[1] = tp::ISYMCA(2, k, i);
      for (int c = 0; c < 6; ++c) r.t[c] = tp::TRANSLA(c + 1, k, i);
      r.a = tp::ANGL(k, i), r.s = tp::SCANG(k, i);
    }
    for (int a = 0; a < 3; ++a) wgridputcellstring(ID_NANGLINFO, a + 1, i, crystlib::rtrim(r.atom[a]));
    // The first operator uses columns 4 and 5, the second 6 and 7; their translations follow in
    // columns 8 and 9.
    for (int o = 0; o < 2; ++o) {
      wgridputcelloption(ID_NANGLINFO, 4 + 2 * o, i, option_of_operator(r.isym[o]));
      wgridputcellcheckbox(ID_NANGLINFO, 5 + 2 * o, i, r.isym[o] < 0 ? 1 : 0);
    }
    wgridputcellstring(ID_NANGLINFO, 8, i, translation_text(r.t, 11, 5));
    wgridputcellstring(ID_NANGLINFO, 9, i, translation_text(r.t + 3, 11, 5));
    put_cell(ID_NANGLINFO, 10, i, r.a, 8, 4);
    put_cell(ID_NANGLINFO, 11, i, r.s, 8, 4);
  }
  // Moments.
  common_beginning(IDD_DialogInfoRestraintsE, ID_NMAGC, tp::NCONST, true);
  const int nm = !magnetic(k) ? 0 : s ? static_cast<int>(s->mom.size()) : tp::NMAGC(k);
  show_count(ID_NMAGC, ID_NMAGCINFO, nm);
  for (int i = 1; i <= nm; ++i) {
    moment_row r;
    if (s) r = s->mom[static_cast<size_t>(i - 1)];
    else r.atom = tp::CMATOM(k, i), r.m = tp::SMO(k, i), r.s = tp::SSMO(k, i);
    wgridputcellstring(ID_NMAGCINFO, 1, i, crystlib::rtrim(r.atom));
    put_cell(ID_NMAGCINFO, 2, i, r.m, 8, 5);
    put_cell(ID_NMAGCINFO, 3, i, r.s, 8, 5);
  }
  set_phase_tabs(k);
}

// Called with each field a change message names, so a field that is not the count of this page
// falls through the loop without effect.
void restraints_dialog::count_changed(int form, int field) {
  struct count_page {
    int page, count, grid, cap;
  };
  const count_page all[] = {{IDD_DialogInfoRestraintsA, ID_NRELL, ID_NRELAT, tp::MaxPARAM},
                            {IDD_DialogInfoRestraintsB, ID_Nlinc, ID_NLINCREL, tp::N_LINC},
                            {IDD_DialogInfoRestraintsC, ID_NDIC, ID_NDICINFO, tp::NCONST},
                            {IDD_DialogInfoRestraintsD, ID_NANGL, ID_NANGLINFO, tp::NCONST},
                            {IDD_DialogInfoRestraintsE, ID_NMAGC, ID_NMAGCINFO, tp::NCONST}};
  for (const count_page& c : all) {
    if (c.page != form || c.count != field) continue;
    wdialogselect(form);
    infoerror(1);
    int n = 0;
    wdialoggetinteger(c.count, n);
    // An unreadable or out-of-range count is passed over without a message, and the grid keeps its
    // rows. read_count reports it when the page is read.
    if (infoerror(1) != ErrNone || n < 0 || n > c.cap || n == applied_[c.grid]) return;
    applied_[c.grid] = n;
    // The grid is only disabled here and its rows are not touched. Since applied_ is now 0,
    // entering the former count again runs the steps below.
    if (n == 0) {
      wdialogfieldstate(c.grid, Disabled);
      return;
    }
    wdialogfieldstate(c.grid, Enabled);
    wgridrows(c.grid, n);
    if (c.grid == ID_NRELAT || c.grid == ID_NLINCREL) {
      for (int i = 1; i <= n; ++i) wgridlabelrow(c.grid, i, row_label(i));
      // variable_lists puts the rows back on the blank option, so the remembered parameters have
      // to go as well. If they stayed, a row left blank would silently get its former parameter
      // back on reading.
      if (c.grid == ID_NRELAT) variable_lists(c.grid, {1}, n), kept_limits_.clear();
      else variable_lists(c.grid, {6, 8, 10, 12, 14, 16, 18, 20, 22, 24}, n), kept_terms_.clear();
    }
  }
}

bool restraints_dialog::read_limits(std::vector<limit_row>& out) {
  wdialogselect(IDD_DialogInfoRestraintsA);
  int n = 0;
  if (!read_count(ID_NRELL, tp::MaxPARAM, "range-limiting relations", n)) return false;
  out.assign(static_cast<size_t>(n), {});
  infoerror(1);
  // Undefined numbers are gathered over all rows and reported once after the loop, whereas a
  // missing variable ends the reading at once because it can name its relation.
  bool undefined = false;
  for (int i = 1; i <= n; ++i) {
    limit_row& r = out[static_cast<size_t>(i - 1)];
    int option = 0;
    wgridgetcelloption(ID_NRELAT, 1, i, option);
    r.ili = parameter_of_option(option);
    if (option == 1 && kept_limits_.count(i)) r.ili = kept_limits_[i];
    // store uses this number as an index for the limits and the name, so nothing outside 1 to
    // MaxPARAM may get through.
    if (r.ili < 1 || r.ili > tp::MaxPARAM) {
      info_message("Option no valid: Variable of Relation #" + std::to_string(i));
      return false;
    }
    // The limit line names its parameter: a name that stands for the option
    // chosen stays as it is.
    const std::string& old = r.ili <= tp::NAMPAR.size() ? tp::NAMPAR(r.ili) : std::string();
    // With one phase, an old name "abc" stands for the list entry "abc_ph1". If that entry is
    // still chosen, "abc" is kept and the name does not change just by pressing OK. A remembered
    // parameter on the blank option keeps its name too, having none in the list.
    r.name = option == 1 || (!crystlib::trim(old).empty() && option_of_name(old) == option)
                 ? old
                 : crystlib::trim(name_refinable[static_cast<size_t>(option - 1)]);
    // get_cell stands on the left of || so that it is called even when an earlier cell was
    // undefined. Swapped round, the later cells would be skipped.
    undefined = !get_cell(ID_NRELAT, 2, i, r.low) || undefined;
    undefined = !get_cell(ID_NRELAT, 3, i, r.high) || undefined;
    undefined = !get_cell(ID_NRELAT, 4, i, r.step) || undefined;
    int bp = 0;
    wgridgetcellcheckbox(ID_NRELAT, 5, i, bp);
    r.bp = bp ? 1 : 0;
  }
  if (undefined || infoerror(1) != ErrNone) {
    info_message("There are some fields undefined");
    return false;
  }
  return true;
}

bool restraints_dialog::read_linear(std::vector<linear_row>& out) {
  wdialogselect(IDD_DialogInfoRestraintsB);
  int n = 0;
  if (!read_count(ID_Nlinc, tp::N_LINC, "linear restraints", n)) return false;
  out.assign(static_cast<size_t>(n), {});
  infoerror(1);
  bool undefined = false;
  for (int i = 1; i <= n; ++i) {
    linear_row& r = out[static_cast<size_t>(i - 1)];
    // Terms beyond the row's count keep the model's values.
    if (i <= tp::NLINC)
      for (int j = 1; j <= 10; ++j) r.coef[j - 1] = tp::lin_coef(j, i), r.para[j - 1] = tp::lin_para(j, i);
    r.name = crystlib::cut(cell_text(ID_NLINCREL, 1, i), tp::len_name_linc);
    infoerror(1);
    // A count outside 0 to 10 would run past the ten terms of the row. It is set to 0 so that the
    // loop below reads no terms, and the row is reported at the end as undefined.
    wgridgetcellinteger(ID_NLINCREL, 2, i, r.ncoef);
    if (infoerror(1) != ErrNone || r.ncoef < 0 || r.ncoef > 10) {
      undefined = true;
      r.ncoef = 0;
    }
    undefined = !get_cell(ID_NLINCREL, 3, i, r.val) || undefined;
    undefined = !get_cell(ID_NLINCREL, 4, i, r.sig) || undefined;
    for (int j = 1; j <= r.ncoef; ++j) {
      undefined = !get_cell(ID_NLINCREL, 2 * j + 3, i, r.coef[j - 1]) || undefined;
      int option = 0;
      wgridgetcelloption(ID_NLINCREL, 2 * j + 4, i, option);
      r.para[j - 1] = parameter_of_option(option);
      if (option == 1 && kept_terms_.count({i, j})) r.para[j - 1] = kept_terms_[{i, j}];
      // Unlike an undefined number, a term without a variable ends the reading immediately, as the
      // message names the term and the relation.
      if (r.para[j - 1] < 1) {
        info_message("Option no valid: Variable " + std::to_string(j) + " of Relation #" + std::to_string(i));
        return false;
      }
    }
  }
  if (undefined || infoerror(1) != ErrNone) {
    info_message("There are some fields undefined");
    return false;
  }
  return true;
}

bool restraints_dialog::read_phase(int k, phase_pages& out) {
  out = {};
  int n = 0;
  // Distances.
  wdialogselect(IDD_DialogInfoRestraintsC);
  if (!read_count(ID_NDIC, tp::NCONST, "distance restraints", n)) return false;
  infoerror(1);
  bool undefined = false;
  for (int i = 1; i <= n; ++i) {
    distance_row r;
    // Labels are cut to four characters before the check, so the text compared with the phase's
    // atoms is the one that gets stored.
    r.atom[0] = crystlib::cut(cell_text(ID_NDICINFO, 1, i), 4);
    r.atom[1] = crystlib::cut(cell_text(ID_NDICINFO, 2, i), 4);
    int option = 0, c = 0;
    wgridgetcelloption(ID_NDICINFO, 3, i, option);
    r.isym = operator_of_option(option);
    // This test must precede the change of sign and operator_of_phase, which looks only for
    // numbers that are too large.
    if (r.isym == 0) {
      info_message("Option no valid: Rotation Part #2 of row " + std::to_string(i));
      return false;
    }
    wgridgetcellcheckbox(ID_NDICINFO, 4, i, c);
    if (c) r.isym = -r.isym;
    if (refused(operator_of_phase(k, r.isym, i)) || refused(atoms_of_phase(k, r.atom, 2, i))) return false;
    if (!three_reals(cell_text(ID_NDICINFO, 5, i), r.t)) {
      info_message("Three reals are expected: Traslation #2 of row " + std::to_string(i));
      return false;
    }
    undefined = !get_cell(ID_NDICINFO, 6, i, r.d) || undefined;
    undefined = !get_cell(ID_NDICINFO, 7, i, r.s) || undefined;
    out.dis.push_back(r);
  }
  if (undefined || infoerror(1) != ErrNone) {
    info_message("There are some fields undefined");
    return false;
  }
  // From here on n is the count of the second page. Any undefined distance has already led to a
  // return, so the shared flag starts this part as false.
  if (!magnetic(k)) {
    wdialogselect(IDD_DialogInfoRestraintsD);
    if (!read_count(ID_NANGL, tp::NCONST, "angle restraints", n)) return false;
    infoerror(1);
    for (int i = 1; i <= n; ++i) {
      angle_row r;
      for (int a = 0; a < 3; ++a) r.atom[a] = crystlib::cut(cell_text(ID_NANGLINFO, a + 1, i), 4);
      for (int o = 0; o < 2; ++o) {
        int option = 0, c = 0;
        wgridgetcelloption(ID_NANGLINFO, 4 + 2 * o, i, option);
        r.isym[o] = operator_of_option(option);
        if (r.isym[o] == 0) {
          info_message("Option no valid: Rotation Part #" + std::to_string(o + 2) + " of row " + std::to_string(i));
          return false;
        }
        wgridgetcellcheckbox(ID_NANGLINFO, 5 + 2 * o, i, c);
        if (c) r.isym[o] = -r.isym[o];
        if (refused(operator_of_phase(k, r.isym[o], i))) return false;
        // Part o reads column 8 + o into t from 3 * o on: the first translation fills t[0] to t[2]
        // and the second t[3] to t[5].
        if (!three_reals(cell_text(ID_NANGLINFO, 8 + o, i), r.t + 3 * o)) {
          info_message("Three reals are expected: Traslation #" + std::to_string(o + 2) + " of row " +
                       std::to_string(i));
          return false;
        }
      }
      if (refused(atoms_of_phase(k, r.atom, 3, i))) return false;
      undefined = !get_cell(ID_NANGLINFO, 10, i, r.a) || undefined;
      undefined = !get_cell(ID_NANGLINFO, 11, i, r.s) || undefined;
      out.ang.push_back(r);
    }
    if (undefined || infoerror(1) != ErrNone) {
      info_message("There are some fields undefined");
      return false;
    }
  } else {
    wdialogselect(IDD_DialogInfoRestraintsE);
    if (!read_count(ID_NMAGC, tp::NCONST, "moment restraints", n)) return false;
    infoerror(1);
    for (int i = 1; i <= n; ++i) {
      moment_row r;
      r.atom = crystlib::cut(cell_text(ID_NMAGCINFO, 1, i), 2);
      if (refused(magnetic_atom_of_phase(k, r.atom, i))) return false;
      undefined = !get_cell(ID_NMAGCINFO, 2, i, r.m) || undefined;
      undefined = !get_cell(ID_NMAGCINFO, 3, i, r.s) || undefined;
      out.mom.push_back(r);
    }
    if (undefined || infoerror(1) != ErrNone) {
      info_message("Fields undefined");
      return false;
    }
  }
  // Set only after both pages have passed, so an incomplete reading is never marked as usable for
  // fill_phase or store.
  out.taken = true;
  return true;
}

// Expects rows that the read functions have accepted, because it uses their parameter numbers and
// counts as indexes without testing them again.
void restraints_dialog::store(const std::vector<limit_row>& lim, const std::vector<linear_row>& lin) {
  tp::NRELL = static_cast<int>(lim.size());
  // These two arrays can be smaller than the relations need, so they are enlarged before the loop
  // writes to them.
  if (tp::steppar.size() < tp::MaxPARAM) tp::steppar.allocate(tp::MaxPARAM);
  if (tp::bound_cond.size() < tp::MaxPARAM) tp::bound_cond.allocate(tp::MaxPARAM);
  for (int i = 1; i <= tp::NRELL; ++i) {
    const limit_row& r = lim[static_cast<size_t>(i - 1)];
    tp::ILI(i) = r.ili;
    // The limits belong to the parameter: if two relations name the same one, the later row's
    // limits and name remain, while each relation keeps its own step and check box value.
    tp::VLIM1(r.ili) = r.low;
    tp::VLIM2(r.ili) = r.high;
    tp::steppar(i) = r.step;
    tp::bound_cond(i) = r.bp;
    // The limit line carries the parameter's name.
    tp::NAMPAR(r.ili) = r.name;
  }
  tp::NLINC = static_cast<int>(lin.size());
  for (int i = 1; i <= tp::NLINC; ++i) {
    const linear_row& r = lin[static_cast<size_t>(i - 1)];
    tp::name_linc(i) = r.name;
    tp::num_coef(i) = r.ncoef;
    tp::val_lin(i) = r.val;
    tp::sval_lin(i) = r.sig;
    // All ten terms are written, not just those in use. In a relation the model already had, the
    // terms past the count get their former values back; in a new one they become zero.
    for (int j = 1; j <= 10; ++j) tp::lin_coef(j, i) = r.coef[j - 1], tp::lin_para(j, i) = r.para[j - 1];
  }
  for (const auto& [k, s] : staged_) {
    if (!s.taken) continue;
    tp::NDIC(k) = static_cast<int>(s.dis.size());
    for (int i = 1; i <= tp::NDIC(k); ++i) {
      const distance_row& r = s.dis[static_cast<size_t>(i - 1)];
      tp::CATOD(1, k, i) = r.atom[0], tp::CATOD(2, k, i) = r.atom[1];
      // The atom numbers follow the labels, as the reader sets them, so that
      // a later change of the atom list renumbers the right atoms.
      for (int e = 1; e <= 2; ++e)
        tp::P_dis(e, k, i) = engine::read_pcr_mod::restraint_atom_number(k, tp::CATOD(e, k, i));
      tp::ISYMC(k, i) = r.isym;
      for (int c = 0; c < 3; ++c) tp::TRANSL(c + 1, k, i) = r.t[c];
      tp::DIO(k, i) = r.d, tp::SDIO(k, i) = r.s;
    }
    // Only the count and rows of the open page are written; the other kind of restraint stays in
    // the model as it was.
    if (magnetic(k)) {
      tp::NMAGC(k) = static_cast<int>(s.mom.size());
      for (int i = 1; i <= tp::NMAGC(k); ++i) {
        const moment_row& r = s.mom[static_cast<size_t>(i - 1)];
        tp::CMATOM(k, i) = r.atom, tp::SMO(k, i) = r.m, tp::SSMO(k, i) = r.s;
      }
    } else {
      tp::NANGC(k) = static_cast<int>(s.ang.size());
      for (int i = 1; i <= tp::NANGC(k); ++i) {
        const angle_row& r = s.ang[static_cast<size_t>(i - 1)];
        for (int a = 0; a < 3; ++a) {
          tp::CATOA(a + 1, k, i) = r.atom[a];
          tp::P_ang(a + 1, k, i) = engine::read_pcr_mod::restraint_atom_number(k, r.atom[a]);
        }
        tp::ISYMCA(1, k, i) = r.isym[0], tp::ISYMCA(2, k, i) = r.isym[1];
        for (int c = 0; c < 6; ++c) tp::TRANSLA(c + 1, k, i) = r.t[c];
        tp::ANGL(k, i) = r.a, tp::SCANG(k, i) = r.s;
      }
    }
  }
}

void restraints_dialog::phase_changed(int form) {
  wdialogselect(form);
  infoerror(1);
  int k = 0;
  wdialoggetinteger(ID_NUMPHASE, k);
  // Nothing happens while the number still names the phase shown. This also absorbs a second
  // message for the same change, once the new phase is in place.
  if (infoerror(1) != ErrNone || k == shown_phase_) return;
  if (k < 1 || k > tp::NPHASE) {
    wdialogputinteger(ID_NUMPHASE, shown_phase_);
    return;
  }
  phase_pages s;
  // A phase can be left only when its pages read without complaint. Otherwise the old number is
  // put back on the three pages, each of which has its own number field, and the entries stay for
  // correction.
  if (!read_phase(shown_phase_, s)) {
    for (int page : {IDD_DialogInfoRestraintsC, IDD_DialogInfoRestraintsD, IDD_DialogInfoRestraintsE}) {
      wdialogselect(page);
      wdialogputinteger(ID_NUMPHASE, shown_phase_);
    }
    return;
  }
  // The rows must be staged before fill_phase overwrites the grids, which are the only place where
  // they exist until then.
  staged_[shown_phase_] = std::move(s);
  fill_phase(k);
}

void restraints_dialog::run() {
  // Has to come before the fill functions, which attach this list to the grids and look names up
  // in it.
  build_variable_list();
  wdialogload(IDD_DialogInfoRestraints);
  fill_limits();
  fill_linear();
  wdialogselect(IDD_DialogInfoRestraints);
  if (tp::NPHASE <= 0) {
    for (int page : {IDD_DialogInfoRestraintsC, IDD_DialogInfoRestraintsD, IDD_DialogInfoRestraintsE})
      wdialogtabstate(IDT_Restraints, page, Disabled);
  } else {
    fill_phase(1);
  }
  wdialogselect(IDD_DialogInfoRestraints);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Change messages are switched on only after the pages are filled and off again before the
  // dialog is unloaded, so that phase_changed and count_changed work on complete pages.
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogInfoRestraints,
      [&](int id) {
        if (id == IDCANCEL) return true;
        if (id == IDHELP) {
          help_page("dialog_restraints.htm");
          return false;
        }
        if (id != IDOK) return false;
        std::vector<limit_row> lim;
        std::vector<linear_row> lin;
        // The readers are chained so that the first failure ends the reading and the user sees one
        // message at a time.
        bool ok = read_limits(lim) && read_linear(lin);
        if (ok && tp::NPHASE > 0) {
          phase_pages s;
          // The phase on screen is staged only when it is left, so its latest entries must be
          // fetched here or OK would lose them.
          ok = read_phase(shown_phase_, s);
          if (ok) staged_[shown_phase_] = std::move(s);
        }
        wdialogselect(IDD_DialogInfoRestraints);
        // Returning false keeps the loop running with the entries in place. Nothing has reached
        // the model at this point, as store runs only after the pages have been read in full.
        if (!ok) return false;
        store(lim, lin);
        return true;
      },
      [&](int form, const win_message& m) {
        // A change message carries two field numbers, and either may be the one of interest, so
        // both are tried.
        for (int field : {m.value1, m.value2}) {
          if (field == ID_NUMPHASE) phase_changed(form);
          else count_changed(form, field);
        }
        wdialogselect(IDD_DialogInfoRestraints);
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogselect(IDD_DialogInfoRestraints);
  wdialogunload(IDD_DialogInfoRestraints);
  // The name lists live outside the dialog object and would otherwise outlast it. The next call
  // builds them afresh.
  name_refinable.clear();
  cw::del_refinablenames();
}

}  // namespace

// The staged phases and remembered parameters live in this local object, so each call starts from
// the model.
void info_restraints() {
  restraints_dialog d;
  d.run();
}

}  // namespace scrivel::scrivel_restraints
