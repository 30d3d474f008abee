/*
 * Runs the dialogs that edit the refinement controls of the model in tessival_params: a main
 * dialog with one tab page per pattern and per phase, and the dialogs its buttons open. Most of
 * these describe their grids as lists of cell_ref, which tie a grid cell to a value and a
 * codeword; fill_cells shows them, read_cells copies them out, and store_cells writes them back.
 * run_dialog drives a nested dialog from the callbacks in a dialog_loop and reselects the main
 * dialog afterwards. An OK handler reads into local buffers and writes to the model once its
 * checks have passed, so a refused OK leaves the dialog open. Winteracter calls act on the
 * currently selected dialog, so the order of the wdialogselect calls matters throughout.
 */
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_cells.h"
#include "editor/scrivel_refine_magnetic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <array>
#include <functional>
#include <string_view>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/units.h"
#include "editor/rc/scrivel_rc.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_par_win.h"
#include "engine/afpd_par.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

namespace tp = engine::tessival_params;
namespace cw = scrivel::scrivel_codewords;
namespace pw = scrivel::scrivel_par_win;
using namespace winteracter;
using namespace scrivel::rc;

constexpr auto* error_box = &scrivel::dialog_aids::error_message;
constexpr auto* info_box = &scrivel::dialog_aids::info_message;

namespace {

const char* const construction = "Sorry! This option is under construction!";
const char* const undefined = "Some fields are undefined";

constexpr auto* help = &scrivel::dialog_aids::help_page;


// "Pattern n " and "Phase   n": the ten characters the titles end with.
std::string pattern_tag(int i) { return "Pattern " + std::to_string(i % 10) + " "; }

}  // namespace
std::string phase_pattern_tag(int phase, int pattern, const char* between) {
  char b[64];
  std::snprintf(b, sizeof b, "Phase %4d%sPattern %2d", phase, between, pattern);
  return b;
}

// ---- Cells of the parameter grids ----
void fill_cells(const std::vector<cell_ref>& cells) {
  const cw::code_census census;  // the model's codes counted once for the whole fill
  for (const cell_ref& c : cells) {
    // A null code marks a plain number with no box beside it, such as a cell constant in the
    // intensity dialog. The value pointer is read in both branches, so the lists built only for
    // marking, which carry a null value, must not be passed here.
    if (c.code)
      cw::wgridputcellcodeword(c.grid, c.col, c.row, *c.value, census.kind(*c.code), c.format);
    else
      wgridputcellreal(c.grid, c.col, c.row, *c.value, c.format);
  }
}

// Reads the whole list even after a bad cell, so got keeps one value and one codeword per entry in
// list order; store_cells and the callers index it by that position. The result is false if at
// least one number could not be read, and got is then not fit to store.
bool read_cells(const std::vector<cell_ref>& cells, cell_values& got) {
  bool ok = true;
  got = {};
  for (const cell_ref& c : cells) {
    // infoerror(1) returns the last error and clears it. This call drops an error left by earlier
    // work, so the test after the read speaks of this cell alone.
    infoerror(1);
    double v = 0;
    wgridgetcellreal(c.grid, c.col, c.row, v);
    if (infoerror(1) != ErrNone) ok = false;
    got.values.push_back(static_cast<float>(v));
    // The codeword starts from the one the cell refers to, so a box that stays ticked can keep its
    // existing nonzero codeword instead of getting a new one. The box stands in the column right
    // after the number.
    float code = c.code ? *c.code : 0.0f;
    if (c.code) cw::wgridgetcellcodeword(c.grid, c.col + 1, c.row, code);
    got.codes.push_back(code);
  }
  return ok;
}
// Expects got to come from a successful read_cells over the same list, since entries are matched
// by index alone. Value pointers are written without a test; code pointers may be null, and those
// codewords are skipped.
void store_cells(const std::vector<cell_ref>& cells, const cell_values& got) {
  for (size_t k = 0; k < cells.size(); ++k) {
    *cells[k].value = got.values[k];
    if (cells[k].code) *cells[k].code = got.codes[k];
  }
}

// Refine All ("refin") and Fix All ("fixed"): every pair whose cell holds a
// number keeps that number and gets its box ticked or cleared.
void mark_cells(const std::vector<cell_ref>& cells, const char* kind) {
  for (const cell_ref& c : cells) {
    if (!c.code) continue;
    infoerror(1);
    double v = 0;
    wgridgetcellreal(c.grid, c.col, c.row, v);
    // A blank or unreadable cell is passed over. Writing it would put the 0 that v starts from
    // into a cell the user left empty.
    if (infoerror(1) != ErrNone) continue;
    cw::wgridputcellcodeword(c.grid, c.col, c.row, static_cast<float>(v), kind, c.format);
  }
}

// The caller loads and fills the dialog first; this shows it, runs its messages until a button
// handler asks to leave, and unloads it. The callbacks capture the caller's locals by reference,
// which works because this call does not return before the loop has ended. on_ok must be set, as
// it is called without a test; on_change, on_button, markable and format_of may be empty.
void run_dialog(dialog_loop& d) {
  wdialogselect(d.id);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  // Returns true when the dialog is to close. OK closes it only if on_ok returns true, so a
  // handler that reports an error returns false. Refine All and Fix All are handled here when
  // markable is set; otherwise they fall through to on_button, which is how the profile dialog
  // gets them for its several pages.
  auto press = [&d](int b) {
    wdialogselect(d.id);
    bool leave = false;
    if (b == IDOK) leave = d.on_ok();
    else if (b == IDCANCEL) leave = true;
    else if (b == IDHELP) help(d.help_page);
    else if ((b == IDB_RefineAll || b == IDB_FixAll) && d.markable)
      mark_cells(d.markable(), b == IDB_RefineAll ? "refin" : "fixed");
    else if (d.on_button) d.on_button(b);
    // A callback may have selected a tab page or another dialog, so the selection is put back
    // before the loop goes on.
    wdialogselect(d.id);
    return leave;
  };
  // Lets the dialog react first, then brings a number and its box into step if the changed field
  // is a grid of this dialog and format_of is set. The usual step is 2, a number followed by its
  // box; step_of gives another for grids laid out differently. Fields on a tab page are not found
  // in this form, so the profile dialog handles its pages in on_change.
  auto change = [&d](int, const win_message& m) {
    wdialogselect(d.id);
    if (d.on_change) d.on_change(m);
    wdialogselect(d.id);
    platform::kit::form* f = platform::kit::find_form(d.id);
    platform::kit::form_field* x = f ? f->field(m.value2) : nullptr;
    if (scrivel::dialog_aids::inside(m) && x && x->kind == Grid && d.format_of)
      cw::wgridactualizecode(m, d.step_of ? d.step_of(m.value1) : 2, d.format_of(m));
    wdialogselect(d.id);
  };
  scrivel::dialog_aids::run_loop(d.id, press, change, {}, true);
  wdialogunload(d.id);
  // The main dialog must be selected again, because its handlers go on reading fields after a
  // nested dialog closes. The test lets the nested dialogs also be run while the main one is not
  // loaded.
  if (platform::kit::find_form(IDD_Refinement)) wdialogselect(IDD_Refinement);
}

namespace {

// ---- The refinement information dialog ----
int current_pattern = 0, current_phase = 0;

// Turns a page's dialog identifier into its place in the list, counted from 1 like the model's
// pattern and phase numbers. 0 means the page is not in the list, and callers treat it as no
// pattern or phase.
int page_index(const int* pages, int n, int page) {
  for (int k = 0; k < n; ++k)
    if (pages[k] == page) return k + 1;
  return 0;
}

// What a control cannot show is kept unless the user picks another choice:
// the radio or item shown for such a value, to compare at OK.
struct kept_choice {
  // The choice, counted from 1, that the control displays while the model holds a value it has no
  // choice for.
  int shown = 0;
  int original = 0;
  // True when the model's value has no matching choice. Only then does an unchanged control leave
  // the model alone at OK.
  bool outside = false;
};
kept_choice kept_dum, kept_ias;
// One entry per pattern page, indexed by pattern minus 1. The array has seven entries, so a
// pattern number above 7 must not reach fill_pattern_page or read_refinement.
kept_choice kept_iwg[7];

// Gives the place of the pressed radio button in the group that begins at first_button, counted
// from 1. Values that count from 0 are therefore stored as the result minus 1.
int chosen(int first_button) {
  int which = 0;
  wdialoggetradiobutton(first_button, which);
  return which;
}

// Fills one pattern page and closes the buttons that do not apply to it. With no patterns at all
// the first page still stands in the dialog, so its fields are disabled and the argument is not
// used. Both ways out leave the main dialog selected.
void fill_pattern_page(int i) {
  if (tp::N_PATT == 0) {
    wdialogselect(pattern_pages[0]);
    for (int id : {IDB_Background, IDB_Instrumental, IDB_MicroAbs, ID_STE, ID_IWG0, ID_IWG1, ID_IWG2})
      wdialogfieldstate(id, Disabled);
    wdialogselect(IDD_Refinement);
    return;
  }
  wdialogselect(pattern_pages[i - 1]);
  wdialograngeinteger(ID_STE, 0, 1000);
  wdialogputinteger(ID_STE, tp::ISTEP(i));
  kept_choice& k = kept_iwg[i - 1];
  k.original = tp::IWGT(i);
  // The three radio buttons stand for 0, 1 and 2. With a weight of 5, for example, no button is
  // pressed here, the one the page shows anyway is recorded in shown, and read_refinement leaves
  // the 5 in place unless another button is picked.
  k.outside = k.original < 0 || k.original > 2;
  if (!k.outside) wdialogputradiobutton(ID_IWG0 + k.original);
  k.shown = chosen(ID_IWG0);
  // Kind -2 has no background dialog: dialog_refpat_background opens nothing for it either.
  if (tp::NBCKGD(i) == -2) wdialogfieldstate(IDB_Background, Disabled);
  if (tp::ICRYG != 0)
    for (int id : {IDB_Background, IDB_Instrumental, IDB_MicroAbs}) wdialogfieldstate(id, Disabled);
  // Microabsorption is offered only for job types 0 and 2 with ILOR equal to 0.
  if (!((tp::JOBTYP(i) == 0 || tp::JOBTYP(i) == 2) && tp::ILOR(i) == 0)) wdialogfieldstate(IDB_MicroAbs, Disabled);
  wdialogselect(IDD_Refinement);
}

// Gives the lowest pattern number the phase contributes to, or 0 if it contributes to none.
int first_contributing(int j) {
  for (int p = 1; p <= tp::N_PATT; ++p)
    if (tp::JCONTR(j, p) == 1) return p;
  return 0;
}

// Fills one phase page. The radio button of pattern p has the identifier 1189 + p, so patterns 1
// to 7 take 1190 to 1196. Buttons of patterns that do not exist or that the phase does not
// contribute to are closed, and the first contributing one is pressed.
void fill_phase_page(int j) {
  const int buttons[] = {IDB_Profile, IDB_MicroStructure, IDB_HKLShifts, IDB_Further};
  if (tp::NPHASE == 0) {
    wdialogselect(phase_pages[0]);
    for (int id : {IDB_Atoms, IDB_PropVectors}) wdialogfieldstate(id, Disabled);
    for (int id : buttons) wdialogfieldstate(id, Disabled);
    for (int p = 1; p <= 7; ++p) wdialogfieldstate(1189 + p, Disabled);
    wdialogselect(IDD_Refinement);
    return;
  }
  wdialogselect(phase_pages[j - 1]);
  for (int p = tp::N_PATT + 1; p <= 7; ++p) wdialogfieldstate(1189 + p, Disabled);
  for (int p = 1; p <= std::min(tp::N_PATT, 7); ++p)
    if (tp::JCONTR(j, p) == 0) wdialogfieldstate(1189 + p, Disabled);
  const int first = first_contributing(j);
  if (first >= 1 && first <= 7) wdialogputradiobutton(1189 + first);
  // These four dialogs work on a phase and pattern pair, so without a contributing pattern there
  // is nothing for them to edit. Atoms and propagation vectors belong to the phase alone and are
  // not touched by this.
  if (tp::N_PATT == 0 || first == 0) {
    for (int id : buttons) wdialogfieldstate(id, Disabled);
  } else if (std::abs(tp::IRF(j, first)) == 4) {
    // A value of 4 or -4 makes phase_button open the intensity dialog in place of the profile
    // dialog, so the button takes a matching caption. The test looks at the first contributing
    // pattern only, whereas phase_button looks at the one whose radio button is pressed.
    wdialogputstring(IDB_Profile, "Intensities");
    wdialogfieldstate(IDB_MicroStructure, Disabled);
  }
  const int jbt = std::abs(tp::JBT(j));
  if (jbt == 2 || jbt == 3) wdialogfieldstate(IDB_Atoms, Disabled);
  wdialogselect(IDD_Refinement);
}

// The pattern or phase whose page a tab control shows.
int shown_index(int tab, const int* pages, int n) {
  // The tab control belongs to the main dialog, so that dialog has to be selected before the tab
  // is asked for its page. The page identifier is then turned into a number from 1, or 0 if it is
  // unknown.
  wdialogselect(IDD_Refinement);
  int page = 0;
  wdialoggettab(tab, page);
  return page_index(pages, n, page);
}

void pattern_button(int button) {
  const int i = shown_index(IDT_Patterns, pattern_pages, 7);
  // This covers both a page that is not in the list, which gives 0, and the first page of a model
  // without patterns, which gives 1 while N_PATT is 0.
  if (i < 1 || i > tp::N_PATT) return;
  current_pattern = i;
  if (button == IDB_Background) dialog_refpat_background(i);
  else if (button == IDB_Instrumental) dialog_refpat_instrumental(i);
  else if (button == IDB_MicroAbs) dialog_refpat_absorption(i);
}

void phase_button(int button) {
  const int j = shown_index(IDT_Phases, phase_pages, 16);
  if (j < 1 || j > tp::NPHASE) return;
  current_phase = j;
  // The pattern buttons live on the phase's own page, so that page is selected just long enough to
  // read which one is pressed, and the main dialog is selected again before a nested one opens.
  wdialogselect(phase_pages[j - 1]);
  const int pattern = chosen(ID_PhasePattern1);
  wdialogselect(IDD_Refinement);
  // The checks on the pattern number sit inside the branches because atoms and propagation vectors
  // need only the phase and must open even when no pattern is chosen.
  if (button == IDB_Profile) {
    if (pattern < 1 || pattern > tp::N_PATT) return;
    if (std::abs(tp::IRF(j, pattern)) == 4) dialog_refpha_intensity(j, pattern);
    else dialog_refpha_profile(j, pattern);
  } else if (button == IDB_Atoms) {
    dialog_refpha_atoms(j);
  } else if (button == IDB_PropVectors) {
    dialog_refpha_propag(j);
  } else if (button == IDB_Further) {
    if (pattern >= 1 && pattern <= tp::N_PATT) dialog_refpha_futher(j, pattern);
  } else if (button == IDB_HKLShifts || button == IDB_MicroStructure) {
    if (pattern < 1 || pattern > tp::N_PATT) return;
    if (button == IDB_HKLShifts) dialog_refpha_shift(j, pattern);
    else dialog_refpha_micro(j, pattern);
  } else {
    info_box(construction);
  }
  wdialogselect(IDD_Refinement);
}

// Called twice at OK: first with store false, which only reports whether the numbers can be read,
// then with store true, which reads them again and writes them to the model. Nothing is written
// before every checked number has been read, so a bad step on one pattern page cannot leave the
// cycle count changed.
bool read_refinement(bool store) {
  wdialogselect(IDD_Refinement);
  // Clears an older error; the single test after the six reads then covers them together.
  infoerror(1);
  int ncy = 0;
  double eps = 0, r[4] = {};
  wdialoggetinteger(ID_NCY, ncy);
  wdialoggetreal(ID_EPS, eps);
  const int rid[4] = {ID_RAT, ID_RAN, ID_RPR, ID_RGL};
  for (int k = 0; k < 4; ++k) wdialoggetreal(rid[k], r[k]);
  bool ok = infoerror(1) == ErrNone;
  int ste[7] = {};
  for (int i = 1; i <= tp::N_PATT; ++i) {
    wdialogselect(pattern_pages[i - 1]);
    wdialoggetinteger(ID_STE, ste[i - 1]);
    // The error test comes after each page's read, and ok is combined rather than replaced, so a
    // good page cannot hide a bad one before it.
    ok = ok && infoerror(1) == ErrNone;
  }
  wdialogselect(IDD_Refinement);
  if (!ok || !store) return ok;
  tp::MCYCLE = ncy;
  tp::EPS = static_cast<float>(eps);
  for (int k = 0; k < 4; ++k) tp::RELAX(k + 1) = static_cast<float>(r[k]);
  const int ias = chosen(ID_IAS0);
  if (ias >= 1 && !(kept_ias.outside && ias == kept_ias.shown)) tp::IASG = ias - 1;
  int dum3 = 0, item = 0;
  wdialoggetcheckbox(ID_DUM3, dum3);
  wdialoggetmenu1(ID_DUM, item);
  // The tick box stands for 3 and wins over the menu, whose items 1 to 3 stand for 0 to 2. If the
  // model held 7 and the menu is still on item 1, the 7 stays; picking item 2 stores 1.
  if (dum3) tp::IDUM = 3;
  else if (!(kept_dum.outside && item == kept_dum.shown) && item >= 1) tp::IDUM = item - 1;
  for (int i = 1; i <= tp::N_PATT; ++i) {
    wdialogselect(pattern_pages[i - 1]);
    tp::ISTEP(i) = ste[i - 1];
    const int w = chosen(ID_IWG0);
    const kept_choice& k = kept_iwg[i - 1];
    // Button 3 stores 2. The value is left alone when it had no button at opening and the button
    // shown then is still the pressed one.
    if (w >= 1 && !(k.outside && w == k.shown)) tp::IWGT(i) = w - 1;
  }
  wdialogselect(IDD_Refinement);
  return true;
}

}  // namespace

// Refills the page from the model before bringing it to the front, so numbers typed on it and not
// yet stored are replaced. The main dialog must be loaded. With patterns present the number must
// lie between 1 and N_PATT, since it indexes the page list directly.
void dialog_refinementpat(int pattern) {
  fill_pattern_page(pattern);
  if (tp::N_PATT > 0) wdialogsettab(IDT_Patterns, pattern_pages[pattern - 1]);
}

// The phase counterpart: the page is filled from the model again and then shown, and the number
// must lie between 1 and NPHASE when there are phases.
void dialog_refinementpha(int phase) {
  fill_phase_page(phase);
  if (tp::NPHASE > 0) wdialogsettab(IDT_Phases, phase_pages[phase - 1]);
}

// Loads the main dialog, fills its pages from the model, runs it and unloads it. The pages are
// filled before the dialog is shown, and field and tab messages are switched on only after that.
void info_refinement() {
  wdialogload(IDD_Refinement);
  current_pattern = tp::N_PATT > 0 ? 1 : 0;
  current_phase = tp::NPHASE > 0 ? 1 : 0;
  // With one pattern and one phase, the phase must contribute to that pattern. This writes to the
  // model at opening, so Cancel does not undo it, and it has to come before fill_phase_page, which
  // closes buttons when JCONTR is 0.
  if (tp::N_PATT == 1 && tp::NPHASE == 1) tp::JCONTR(1, 1) = 1;
  for (int i = tp::N_PATT + 1; i <= 7; ++i) wdialogtabstate(IDT_Patterns, pattern_pages[i - 1], 0);
  for (int j = tp::NPHASE + 1; j <= 16; ++j) wdialogtabstate(IDT_Phases, phase_pages[j - 1], 0);
  wdialograngeinteger(ID_NCY, 0, 100000);
  wdialogputinteger(ID_NCY, tp::MCYCLE);
  wdialogputreal(ID_EPS, tp::EPS, "(f5.2)");
  const int rid[4] = {ID_RAT, ID_RAN, ID_RPR, ID_RGL};
  for (int k = 0; k < 4; ++k) wdialogputreal(rid[k], tp::RELAX(k + 1), "(f5.2)");
  // Item 1 is taken as the menu's displayed choice when the value has none of its own. The value 3
  // counts as known although the menu lacks it, because the separate tick box shows it.
  kept_dum = {1, tp::IDUM, tp::IDUM < 0 || tp::IDUM > 3};
  if (tp::IDUM >= 0 && tp::IDUM <= 2) {
    wdialogputoption1(ID_DUM, tp::IDUM + 1);
  } else if (tp::IDUM == 3) {
    wdialogputcheckbox(ID_DUM3, 1);
    wdialogfieldstate(ID_DUM, Disabled);
  }
  kept_ias = {0, tp::IASG, tp::IASG != 0 && tp::IASG != 1};
  if (!kept_ias.outside) wdialogputradiobutton(ID_IAS0 + tp::IASG);
  // Every page is filled once: a tab change keeps what was typed there.
  for (int i = 1; i <= std::max(1, tp::N_PATT); ++i) fill_pattern_page(i);
  for (int j = 1; j <= std::max(1, tp::NPHASE); ++j) fill_phase_page(j);
  if (current_pattern) wdialogsettab(IDT_Patterns, pattern_pages[0]);
  if (current_phase) wdialogsettab(IDT_Phases, phase_pages[0]);
  wdialogselect(IDD_Refinement);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  wmessageenable(TabChangedMsgs, 1);
  auto press = [](int b) {
    bool leave = false;
    if (b == IDOK) {
      // The first call checks and the second stores, so the model changes only when the whole
      // dialog can be read. On failure the dialog stays open with what was typed.
      leave = read_refinement(false);
      if (leave) read_refinement(true);
      else error_box(undefined);
    } else if (b == IDCANCEL) {
      leave = true;
    } else if (b == IDHELP) {
      help("dialog_refinement.htm");
    } else if (b == IDB_Background || b == IDB_Instrumental || b == IDB_MicroAbs) {
      pattern_button(b);
    } else if (b == IDB_Atoms || b == IDB_PropVectors || b == IDB_Profile || b == IDB_MicroStructure ||
               b == IDB_HKLShifts || b == IDB_Further) {
      phase_button(b);
    }
    // The buttons open nested dialogs that are selected and unloaded, so the main dialog is made
    // current again whatever was pressed.
    wdialogselect(IDD_Refinement);
    return leave;
  };
  auto change = [](int form, const win_message& m) {
    if (form != IDD_Refinement || m.value2 != ID_DUM3) return;
    wdialogselect(IDD_Refinement);
    int on = 0;
    wdialoggetcheckbox(ID_DUM3, on);
    // The menu is closed while the box is ticked, in line with read_refinement, where the box
    // overrides the menu.
    wdialogfieldstate(ID_DUM, on ? Disabled : Enabled);
  };
  auto tab = [](const win_message& m) {
    if (m.value1 == IDT_Patterns) current_pattern = page_index(pattern_pages, 7, m.value2);
    if (m.value1 == IDT_Phases) current_phase = page_index(phase_pages, 16, m.value2);
    wdialogselect(IDD_Refinement);
  };
  // Its OK names the fields that hold no number itself ("Some fields are
  // undefined").
  scrivel::dialog_aids::run_loop(IDD_Refinement, press, change, tab, true, true);
  wdialogselect(IDD_Refinement);
  // run_dialog switches field messages on and leaves them on, since the main dialog still needs
  // them when a nested one closes. They are switched off here, once the main dialog itself has
  // finished.
  wmessageenable(FieldChangedMsgs, 0);
  wmessageenable(TabChangedMsgs, 0);
  wdialogunload(IDD_Refinement);
}

namespace {

void subdialog_backgroundpoints(int pattern);
void subdialog_backgroundpolynomial(int pattern);

}  // namespace

// ---- Background ----
void dialog_refpat_background(int pattern) {
  // NBCKGD is both a kind and a point count: 2 and above is the number of points for linear
  // interpolation, -5 and below the negated number for cubic splines. The codes 1, 0, -1, -3 and
  // -4 are coefficient backgrounds, and -2 opens nothing. The minimum of 2 and 5 points enforced
  // in the points dialog keeps a stored count out of the range of these codes.
  const int nba = tp::NBCKGD(pattern);
  if (nba <= -5 || nba >= 2) subdialog_backgroundpoints(pattern);
  else if (nba != -2) subdialog_backgroundpolynomial(pattern);
  if (platform::kit::find_form(IDD_Refinement)) wdialogselect(IDD_Refinement);
}

namespace {

// The coefficient cells of dialog 128 by the background kind.
std::vector<cell_ref> polynomial_cells(int i) {
  std::vector<cell_ref> c;
  // Adds n pairs on row 1 of a grid, starting at slot first of the pattern's global parameters.
  // The numbers go to columns 1, 3, 5 and so on, with each box in the column after it: the third
  // coefficient of a list that begins at 13 is slot 15, in column 5.
  auto row = [&](int grid, int first, int n) {
    for (int k = 0; k < n; ++k)
      c.push_back({grid, 2 * k + 1, 1, &tp::GLB(first + k, i), &tp::AGLB(first + k, i), "(g12.5)"});
  };
  switch (tp::NBCKGD(i)) {
    case 0: row(IDG_Grid1042, 13, 6); break;
    case 1: row(IDG_Grid1042, 13, 4); break;
    // This kind uses all three grids, and its slots are not one run: 13 to 18 for the first grid,
    // then 25 to 30 and 31 to 36, with 19 to 24 left out.
    case -1:
      row(IDG_Grid1042, 13, 6);
      row(IDG_Grid1106, 25, 6);
      row(IDG_Grid1197, 31, 6);
      break;
    case -3:
    case -4:
      // Twelve coefficients in one run, slots 13 to 24, split over the two lower grids with six in
      // each.
      row(IDG_Grid1106, 13, 6);
      row(IDG_Grid1197, 19, 6);
      break;
    default: break;
  }
  return c;
}


// Shows the coefficient backgrounds in one dialog with three grids and closes those the kind does
// not use. The grids closed here have to agree with polynomial_cells, since a cell listed there is
// both filled and required at OK.
void subdialog_backgroundpolynomial(int i) {
  const int nba = tp::NBCKGD(i);
  const char* kind = nba == 0    ? "6 Coefficients Polynomial Background: "
                     : nba == 1  ? "Background read from file and transformed by 4 coefficients expression: "
                     : nba == -1 ? "Debye-like (12 Coeff.) + Polynomial Function: "
                     : nba == -3 ? "12 Coefficients Polynomial Background: "
                                 : "12 Coefficients Fourier-Cosine series background: ";
  wdialogload(IDD_BackPoly);
  wdialogtitle(std::string(kind) + pattern_tag(i));
  for (int g : {IDG_Grid1042, IDG_Grid1106, IDG_Grid1197})
    wgridlabelrow(g, 1, g == IDG_Grid1042 ? "Coefficients" : "Coefficents");
  if (nba == 0 || nba == 1) {
    wdialogfieldstate(IDG_Grid1106, Disabled);
    wdialogfieldstate(IDG_Grid1197, Disabled);
    wdialogputstring(nba == 0 ? IDG_Debye : IDG_BackPoly, " ");
    if (nba == 1)
      for (int c = 9; c <= 12; ++c) wgridstate(IDG_Grid1042, c, ReadOnly);
  } else if (nba == -3 || nba == -4) {
    wdialogfieldstate(IDG_Grid1042, Disabled);
    wdialogputstring(IDG_Debye, "Background Polynomial");
    wdialogputstring(IDG_BackPoly, " ");
  }
  // The same list serves filling, marking, reading and storing. The callbacks hold it by
  // reference, so it must live until run_dialog returns.
  const std::vector<cell_ref> cells = polynomial_cells(i);
  fill_cells(cells);
  dialog_loop d;
  d.id = IDD_BackPoly;
  d.help_page = "dialog_refpatbackground.htm";
  d.markable = [&] { return cells; };
  d.format_of = [](const win_message&) { return std::string("(g12.5)"); };
  d.on_ok = [&] {
    cell_values got;
    if (!read_cells(cells, got)) {
      error_box(undefined);
      return false;
    }
    store_cells(cells, got);
    return true;
  };
  run_dialog(d);
}

}  // namespace

// Collects the points of a background file, clearing whatever points held before. False means only
// that the file could not be opened; a file without a usable line gives true and an empty list, so
// the caller tests for both.
bool read_background_file(const std::string& file, std::vector<background_point>& points, bool& three_columns) {
  points.clear();
  three_columns = false;
  std::ifstream in(file);
  if (!in) return false;
  bool first = true;
  for (std::string line; std::getline(in, line); first = false) {
    if (first) crystlib::units::drop_utf8_bom(line);  // an editor's byte-order mark
    // Text beyond the first 150 characters of a line is ignored, and the cut is made before the
    // line is trimmed.
    if (line.size() > 150) line.resize(150);
    const std::string t = crystlib::trim(line);
    // Blank lines and lines whose first character after trimming is an exclamation mark hold no
    // point.
    if (t.empty() || t[0] == '!') continue;
    // The numbers the line begins with; reading stops at the first item
    // that is not a number.
    float vet[8] = {};
    int ivet[8] = {};
    int iv = 0;
    crystlib::string_utilities::getnum(t, vet, ivet, iv);
    const std::vector<float> v(vet, vet + std::clamp(iv, 0, 8));
    // A number too large for single precision reads as infinite: no point
    // of the pattern lies there.
    if (!std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); })) continue;
    // Only lines with exactly two or three numbers count: position and height, with an optional
    // codeword that is 0 when absent. Lines with one number, or with four or more, are skipped
    // without a message.
    if (v.size() == 2) points.push_back({v[0], v[1], 0.0f});
    if (v.size() == 3) {
      points.push_back({v[0], v[1], v[2]});
      // A single line with three numbers is enough to set this for the whole file, and the import
      // then shows the points in spline mode.
      three_columns = true;
    }
  }
  return true;
}

namespace {

// State of the background points dialog shared by its callbacks: the current mode and the
// codewords behind the boxes. The grid has three columns, for position, height and box.
struct points_dialog {
  int pattern = 0;
  bool splines = false;

  // In spline mode the boxes cannot be edited and Refine All and Fix All are closed; in linear
  // mode all three are open. It changes access only, so a caller that enters linear mode must
  // colour the heights itself.
  void set_mode(bool spl) {
    splines = spl;
    wgridstate(IDG_Points, 3, spl ? ReadOnly : Enabled);
    wdialogfieldstate(IDB_RefineAll, spl ? Disabled : Enabled);
    wdialogfieldstate(IDB_FixAll, spl ? Disabled : Enabled);
  }
  void label_rows(int n) {
    char b[16];
    for (int m = 1; m <= n; ++m) {
      std::snprintf(b, sizeof b, "%3d", m);
      wgridlabelrow(IDG_Points, m, b);
    }
  }
  // Replaces the grid's content with pts, drawn according to the current mode, so splines must be
  // set before the call. The codes member is not updated here; callers fill it from the same
  // points.
  void show_points(const std::vector<background_point>& pts) {
    const int n = static_cast<int>(pts.size());
    wdialogputinteger(ID_NBA, n);
    wgridrows(IDG_Points, n);
    label_rows(n);
    const cw::code_census census;
    for (int m = 1; m <= n; ++m) {
      const background_point& p = pts[static_cast<size_t>(m - 1)];
      wgridputcellreal(IDG_Points, 1, m, p.pos, "(f12.3)");
      if (splines) {
        wgridputcellreal(IDG_Points, 2, m, p.height, "(f12.3)");
        // Spline mode has plain numbers without the codeword colouring, so the box is set by hand:
        // a codeword smaller than 0.001 in size counts as fixed.
        wgridputcellcheckbox(IDG_Points, 3, m, std::fabs(p.code) < 0.001f ? 0 : 1);
      } else {
        cw::wgridputcellcodeword(IDG_Points, 2, m, p.height, census.kind(p.code), "(f12.3)");
      }
    }
    set_mode(splines);
  }
  // The heights' codewords as the model holds them (or an import gave them).
  std::vector<float> codes;
  // The count is limited to 0 to IBACP, so the rows and the codes built from it stay within what
  // the model can hold for a pattern.
  int rows() {
    int n = 0;
    infoerror(1);
    wdialoggetinteger(ID_NBA, n);
    return std::clamp(n, 0, tp::IBACP);
  }
};


// Edits a background given by points, linear or spline. The points are copied from the model,
// shown, and written back only by the OK handler, which also sets the kind from the final mode and
// number of rows.
void subdialog_backgroundpoints(int i) {
  points_dialog pd;
  pd.pattern = i;
  const int nba = tp::NBCKGD(i);
  const int n = std::min(std::abs(nba), tp::IBACP);
  wdialogload(IDD_BackPoints);
  wdialogcolour(ID_NBA, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NBA, 2, tp::IBACP);
  wdialogtitle(std::string(nba >= 2 ? "Linear interpolation between a set of Background Points: "
                                    : "Interpolation by Cubic splines between a set of Background Points: ") +
               pattern_tag(i));
  pd.splines = nba <= 0;
  wdialogputradiobutton(pd.splines ? ID_Splines : ID_Linear);
  std::vector<background_point> pts;
  // Point m has its height and codeword in slot 12 + m, so the first point uses slot 13, the same
  // slot where the coefficient backgrounds begin. Positions have an array of their own.
  for (int m = 1; m <= n; ++m) pts.push_back({tp::POS(m, i), tp::GLB(12 + m, i), tp::AGLB(12 + m, i)});
  pd.codes.clear();
  for (const auto& p : pts) pd.codes.push_back(p.code);
  pd.show_points(pts);
  dialog_loop d;
  d.id = IDD_BackPoints;
  d.help_page = "dialog_refpatbackground.htm";
  // A row here is position, height and box, so boxes recur every three columns instead of every
  // two.
  d.step_of = [](int) { return 3; };
  d.format_of = [](const win_message&) { return std::string("(f12.3)"); };
  d.markable = [&] {
    // Refine All and Fix All keep what the cells hold.
    std::vector<cell_ref> c;
    // An empty list leaves the spline boxes untouched, in agreement with set_mode, which makes
    // them read-only.
    if (pd.splines) return c;
    const int rows = winfogrid(IDG_Points, GridRows);
    for (int m = 1; m <= rows; ++m) c.push_back({IDG_Points, 2, m, nullptr, &cw::codecol, "(f12.3)"});
    return c;
  };
  d.on_change = [&](const win_message& m) {
    if (m.value2 == ID_Linear || m.value2 == ID_Splines) {
      const int rows = pd.rows();
      if (m.value2 == ID_Linear && rows < 2) return error_box("You need 2 points as minimum");
      if (m.value2 == ID_Splines && rows < 5) return error_box("You need 5 points as minimum");
      pd.set_mode(m.value2 == ID_Splines);
      // Going to linear mode, the heights have to be written again as coloured pairs. The kind is
      // taken from the box as it stands, and a row without a readable height is skipped so that it
      // does not turn into 0.
      if (!pd.splines) {
        const int gr = winfogrid(IDG_Points, GridRows);
        for (int r = 1; r <= gr; ++r) {
          int on = 0;
          double v = 0;
          infoerror(1);
          wgridgetcellreal(IDG_Points, 2, r, v);
          if (infoerror(1) != ErrNone) continue;
          wgridgetcellcheckbox(IDG_Points, 3, r, on);
          cw::wgridputcellcodeword(IDG_Points, 2, r, static_cast<float>(v), on ? "refin" : "fixed", "(f12.3)");
        }
      }
    } else if (m.value2 == ID_NBA) {
      const int rows = pd.rows();
      wgridrows(IDG_Points, rows);
      pd.label_rows(rows);
      // The codewords follow the row count: added points begin at 0, and those of removed points
      // are dropped, so a point removed and added again does not get its old codeword back.
      pd.codes.resize(static_cast<size_t>(rows), 0.0f);
      // The column state is set again after the row count changes, so that the boxes of added rows
      // are read-only as well.
      if (pd.splines) wgridstate(IDG_Points, 3, ReadOnly);
    }
  };
  d.on_button = [&](int b) {
    if (b != IDB_ImportBgr) return;
    std::string name;
    if (!wselectfile("Background Input File|*.bgr|", name, "Importing Background File")) return;
    std::vector<background_point> got;
    bool three = false;
    // The file is read into a separate list, so a file that cannot be opened or has no points
    // leaves the grid as it was.
    if (!read_background_file(name, got, three) || got.empty()) {
      error_box("No background points were read from " + name);
      return;
    }
    if (static_cast<int>(got.size()) > tp::IBACP) {
      info_box("The file holds " + std::to_string(got.size()) + " points: the first " + std::to_string(tp::IBACP) +
               " are taken");
      got.resize(static_cast<size_t>(tp::IBACP));
    }
    wdialogselect(IDD_BackPoints);
    // The number of columns in the file selects the mode: three-column files are shown as splines,
    // two-column files as linear. The mode has to be set before show_points, which draws the boxes
    // according to it.
    pd.splines = three;
    wdialogputradiobutton(three ? ID_Splines : ID_Linear);
    pd.codes.clear();
    for (const auto& p : got) pd.codes.push_back(p.code);
    pd.show_points(got);
  };
  d.on_ok = [&] {
    const int rows = pd.rows();
    // Linear is the first button of its group, so any answer other than 1 is taken as splines.
    const bool spl = chosen(ID_Linear) != 1;
    if (!spl && rows < 2) {
      error_box("You need 2 points as minimum");
      return false;
    }
    if (spl && rows < 5) {
      error_box("You need 5 points as minimum");
      return false;
    }
    pd.codes.resize(static_cast<size_t>(rows), 0.0f);
    std::vector<float> pos(static_cast<size_t>(rows)), height(static_cast<size_t>(rows));
    // Works on a copy, so that an OK refused for an undefined cell does not change the codewords
    // the dialog will start from next time.
    std::vector<float> code(pd.codes);
    bool ok = true;
    for (int m = 1; m <= rows; ++m) {
      double p = 0, h = 0;
      infoerror(1);
      wgridgetcellreal(IDG_Points, 1, m, p);
      wgridgetcellreal(IDG_Points, 2, m, h);
      // Both reads of the row are covered by this one test. The loop runs on to the last row, and
      // the message is given once after it.
      if (infoerror(1) != ErrNone) ok = false;
      pos[static_cast<size_t>(m - 1)] = static_cast<float>(p);
      height[static_cast<size_t>(m - 1)] = static_cast<float>(h);
      // A ticked box keeps a nonzero codeword, as in every grid; in spline
      // mode the codewords stay as they are (the file does not carry them).
      if (!spl) cw::wgridgetcellcodeword(IDG_Points, 3, m, code[static_cast<size_t>(m - 1)]);
    }
    if (!ok) {
      error_box(undefined);
      return false;
    }
    for (int m = 1; m <= rows; ++m) {
      tp::POS(m, i) = pos[static_cast<size_t>(m - 1)];
      tp::GLB(12 + m, i) = height[static_cast<size_t>(m - 1)];
      tp::AGLB(12 + m, i) = code[static_cast<size_t>(m - 1)];
    }
    // The sign carries the mode and the size the count: 7 points are stored as 7 when linear and
    // as -7 for splines, which is what this dialog and dialog_refpat_background decode when they
    // open.
    tp::NBCKGD(i) = spl ? -rows : rows;
    tp::ISBAC(i) = spl ? -1 : 1;
    return true;
  };
  run_dialog(d);
}

}  // namespace

// ---- Instrumental and microabsorption ----
instrumental_layout instrumental_layout_of(int uni, int npr) {
  instrumental_layout l;
  // Unit 0 keeps the defaults of the layout apart from caption and format. The bank flag stays
  // unset, so the fourth pair is an ordinary parameter, and the empty headers leave those of the
  // dialog in place.
  if (uni == 0) {
    l.caption = "2_Theta";
    l.format = "(f11.6)";
    return l;
  }
  // Energy patterns take the constant-wavelength layout of the other dialogs
  // but their own headers here, as the writer's line of them has.
  l.bank = true;
  l.format = "(f10.4)";
  // Only unit 1 with profile 10 needs the second grid of thermal constants, and that also gives
  // the taller window. Energy patterns, unit 2, share the bank angle cell but not the second grid.
  l.thermal = uni == 1 && npr == 10;
  if (l.thermal) l.height = 140;
  l.caption = uni == 2 ? "Energy" : l.thermal ? "T.O.F. (TOF vs D_Spacing -> Morvane)" : "T.O.F. (TOF vs D_Spacing -> quadratic)";
  if (l.thermal) l.heads[0] = "Zero-epithermal", l.heads[1] = "Dtt1-epithermal", l.heads[2] = "Dtt2 (not used)";
  else if (uni == 2) l.heads[1] = "Energy Pos.1", l.heads[2] = "Energy Pos.2";
  else l.heads[0] = "Zero", l.heads[1] = "Dtt1", l.heads[2] = "Dtt2";
  l.heads[3] = "2Theta(\u00ba)";
  return l;
}

// Builds the dialog for the pattern's unit and profile. The first three parameters are common to
// the layouts; the fourth cell is either parameter 9 with its codeword or the bank angle, which
// has none.
void dialog_refpat_instrumental(int i) {
  const int uni = tp::IXUNIT(i);
  const instrumental_layout l = instrumental_layout_of(uni, tp::NPROF(i));
  const bool tof10 = l.thermal;
  wdialogload(IDD_Instrumental);
  wdialogtitle("Instrumental Parameters Refinement: " + pattern_tag(i));
  // The loaded copy is cut to its first group unless the thermal constants
  // show: the group of the thermal constants leaves it and the buttons go
  // up under the first group (a window keeps every field it holds inside
  // it, so a field below the cut would stretch it again).
  if (platform::kit::form* f = platform::kit::find_form(IDD_Instrumental)) {
    f->h = l.height;
    if (!tof10) {
      std::erase_if(f->fields, [](const platform::kit::form_field& x) { return x.id == IDG_TOF || x.id == IDG_Grid1416; });
      for (platform::kit::form_field& x : f->fields)
        if (x.kind == platform::kit::f_push) x.y = instrumental_cut_buttons_y;
    }
  }
  wgridlabelrow(IDG_Grid1415, 1, "Coefficients");
  if (tof10) wgridlabelrow(IDG_Grid1416, 1, "Coefficients");
  const std::string fmt = l.format;
  wdialogputstring(IDG_Instr, l.caption);
  for (int k = 0; k < 4; ++k)
    if (!l.heads[k].empty()) wgridlabelcolumn(IDG_Grid1415, 2 * k + 1, l.heads[k]);
  std::vector<cell_ref> cells;
  for (int k = 1; k <= 3; ++k) cells.push_back({IDG_Grid1415, 2 * k - 1, 1, &tp::GLB(k, i), &tp::AGLB(k, i), fmt});
  // Column 7 is a parameter with a box for unit 0. In the other units it shows the bank angle, so
  // the box in column 8 is closed; the angle itself comes from bank_cell below.
  if (!l.bank) cells.push_back({IDG_Grid1415, 7, 1, &tp::GLB(9, i), &tp::AGLB(9, i), fmt});
  else wgridstate(IDG_Grid1415, 8, ReadOnly);
  std::vector<cell_ref> tof;
  // Slots 4 to 8 go to columns 1, 3, 5, 7 and 9. The list is built whatever the profile, but it is
  // filled, marked, read and stored only when the thermal grid is shown.
  for (int k = 4; k <= 8; ++k) tof.push_back({IDG_Grid1416, 2 * (k - 4) + 1, 1, &tp::GLB(k, i), &tp::AGLB(k, i), "(f14.6)"});
  fill_cells(cells);
  if (tof10) fill_cells(tof);
  // The angle is shown from a local copy. The OK handler compares what was read with the model and
  // updates the model itself, so bank_cell is never passed to store_cells.
  float bank = tp::TOFTET(i);
  const std::vector<cell_ref> bank_cell = {{IDG_Grid1415, 7, 1, &bank, nullptr, fmt}};
  if (l.bank) {
    fill_cells(bank_cell);
    // The angle has no codeword to refine, so it gets the colour of a fixed value.
    wgridcolourcell(IDG_Grid1415, 7, 1, cw::kind_colour("fixed"), -1);
  }
  dialog_loop d;
  d.id = IDD_Instrumental;
  d.help_page = uni == 0 ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm";
  d.markable = [&] {
    std::vector<cell_ref> all = cells;
    if (tof10) all.insert(all.end(), tof.begin(), tof.end());
    return all;
  };
  d.format_of = [&](const win_message& m) { return m.value1 == IDG_Grid1416 ? std::string("(f14.6)") : fmt; };
  d.on_ok = [&] {
    cell_values a, b, c;
    bool ok = read_cells(cells, a);
    // The read stands before the && so that it runs even if an earlier one failed; a reversed
    // order would leave b empty in that case.
    if (tof10) ok = read_cells(tof, b) && ok;
    if (l.bank) ok = read_cells(bank_cell, c) && ok;
    if (!ok) {
      error_box(undefined);
      return false;
    }
    store_cells(cells, a);
    if (tof10) store_cells(tof, b);
    if (l.bank && c.values[0] != tp::TOFTET(i)) {
      // A new bank angle: the writer takes 2 sin(theta) beside the angle.
      tp::TOFTET(i) = c.values[0];
      // Parameter 9 depends on the angle, so both are renewed together. The angle is 2 theta in
      // degrees, and dividing by 360 instead of 180 halves it: 90 gives 2 sin(45 degrees), about
      // 1.414.
      tp::GLB(9, i) = 2.0f * static_cast<float>(std::sin(c.values[0] * M_PI / 360.0));
    }
    return true;
  };
  run_dialog(d);
}

// Edits the three microabsorption parameters, slots 10 to 12, and the box that switches them on.
// When the correction is off at opening the cells are left unfilled, so after ticking the box the
// user has to supply the numbers.
void dialog_refpat_absorption(int i) {
  wdialogload(IDD_Absorption);
  wdialogtitle("Micro-absorption parameters: " + pattern_tag(i));
  wgridlabelrow(IDG_Grid1103, 1, "Coefficients");
  std::vector<cell_ref> cells;
  for (int k = 10; k <= 12; ++k) cells.push_back({IDG_Grid1103, 2 * (k - 10) + 1, 1, &tp::GLB(k, i), &tp::AGLB(k, i), "(f10.5)"});
  // MORE 1 microabsorption, 2 background profiles, 3 both: the box is the first.
  const bool active = tp::IGLMORE(i) == 1 || tp::IGLMORE(i) == 3;
  if (active) {
    wdialogputcheckbox(ID_MORE, 1);
    fill_cells(cells);
  } else {
    wdialogfieldstate(IDG_Grid1103, Disabled);
  }
  auto box = [] {
    int on = 0;
    wdialoggetcheckbox(ID_MORE, on);
    return on != 0;
  };
  dialog_loop d;
  d.id = IDD_Absorption;
  d.help_page = "dialog_refpatmicroabs.htm";
  // With the box cleared the grid is disabled, so there is nothing to mark.
  d.markable = [&] { return box() ? cells : std::vector<cell_ref>{}; };
  d.format_of = [](const win_message&) { return std::string("(f10.5)"); };
  d.on_change = [&](const win_message& m) {
    if (m.value2 == ID_MORE) wdialogfieldstate(IDG_Grid1103, box() ? Enabled : Disabled);
  };
  d.on_ok = [&] {
    // Keeps the background-profile part of the flag while the box decides the rest. A value of 3
    // becomes 2 when the box is cleared, and 2 becomes 3 when it is ticked; 0 and 1 switch between
    // each other in the same way.
    const int profiles = tp::IGLMORE(i) >= 2 ? 2 : 0;
    if (!box()) {
      // The cells are neither read nor checked when the box is cleared, so the old coefficients
      // and codewords stay in the model.
      tp::IGLMORE(i) = profiles;
      return true;
    }
    cell_values got;
    if (!read_cells(cells, got)) {
      error_box(undefined);
      return false;
    }
    store_cells(cells, got);
    tp::IGLMORE(i) = profiles + 1;
    return true;
  };
  run_dialog(d);
}

// ---- Integrated-intensity phase ----
void dialog_refpha_intensity(int j, int p) {
  // Edits a phase whose data are integrated intensities, for one pattern. It has three grids: cell
  // constants without boxes, scale factors, and extinction parameters, the last two as number and
  // box pairs.
  wdialogload(IDD_Intensity);
  wdialogtitle("Integrate Intensities: " + phase_pattern_tag(j, p, "  "));
  for (int g : {IDG_Cell1267, IDG_Scales, IDG_Extinctions}) wgridlabelrow(g, 1, "Coefficients");
  std::vector<cell_ref> cell, scales, ext;
  // The cell constants have no boxes, so they stand in adjacent columns 1 to 6 and carry a null
  // code.
  for (int k = 1; k <= 6; ++k) cell.push_back({IDG_Cell1267, k, 1, &tp::SAVEC(j, k, p), nullptr, k <= 3 ? "(f10.5)" : "(f10.2)"});
  // The parameter slots behind the six scale pairs; they are not one run, as the sixth pair uses
  // slot 12.
  const int slots[6] = {1, 2, 3, 4, 5, 12};
  for (int k = 0; k < 6; ++k)
    scales.push_back({IDG_Scales, 2 * k + 1, 1, &tp::PAR(j, slots[k], p), &tp::APAR(j, slots[k], p), "(g10.5)"});
  for (int k = 0; k < 7; ++k) ext.push_back({IDG_Extinctions, 2 * k + 1, 1, &tp::PAR(j, 13 + k, p), &tp::APAR(j, 13 + k, p), "(g10.5)"});
  fill_cells(cell);
  fill_cells(scales);
  fill_cells(ext);
  dialog_loop d;
  d.id = IDD_Intensity;
  d.help_page = "dialog_refphapatintensities.htm";
  d.markable = [&] {
    // Only the grids with boxes are marked. The cell constants have no codewords here.
    std::vector<cell_ref> all = scales;
    all.insert(all.end(), ext.begin(), ext.end());
    return all;
  };
  d.format_of = [](const win_message&) { return std::string("(g10.5)"); };
  d.on_ok = [&] {
    cell_values a, b, c;
    // The three groups are read in full before the test, so nothing is stored unless every one of
    // them is complete.
    bool ok = read_cells(cell, a);
    ok = read_cells(scales, b) && ok;
    ok = read_cells(ext, c) && ok;
    if (!ok) {
      error_box(undefined);
      return false;
    }
    store_cells(cell, a);
    store_cells(scales, b);
    store_cells(ext, c);
    return true;
  };
  run_dialog(d);
}

// ---- Phase profile parameters ----
shape_row shape_layout(int npr) {
  // Gives, for a constant-wavelength profile, the headers and parameter slots of up to four shape
  // values and the first read-only column. Slot 0 means no parameter. Profile 13 has null headers,
  // which keep the dialog's own, while a header of one blank marks an unused pair. A profile
  // without shape values gets column 1, which closes the whole grid.
  switch (npr) {
    case 4: return {{"Eta_0", "X", "Y", "Shp1"}, {17, 15, 16, 41}, 9};
    case 5: case 12: return {{"Eta_0", "X", " ", " "}, {17, 15, 0, 0}, 5};
    case 6: return {{"m_0", "X", "Y", " "}, {17, 15, 16, 0}, 7};
    case 7: return {{"X", "Y", "SZ", " "}, {15, 16, 51, 0}, 7};
    case 8: case 9: case 10: return {{"Shp1", "Shp2", " ", " "}, {41, 42, 0, 0}, 5};
    case 11: return {{"Eta_0l", "X_l", "Eta_0r", "X_r"}, {17, 15, 49, 50}, 9};
    case 13: return {{nullptr, nullptr, nullptr, nullptr}, {0, 0, 0, 0}, 9};
    default: return {{" ", " ", " ", " "}, {0, 0, 0, 0}, 1};
  }
}

namespace {

// The cells of the profile dialog, grouped by the unit in which they are filled and stored. The
// groups lie on different tab pages, and a page has to be selected before its cells can be
// reached.
struct profile_groups {
  std::vector<cell_ref> factors, cell, fwhm, uvw2, asym, pref;
  std::vector<cell_ref> axes;  // rows 1 .. naxes (or the single axis)
};

}  // namespace

// Builds a parent dialog and three tab pages for one phase and pattern, with headers, columns and
// slots chosen by unit and profile number. Cells are filled while their page is selected, and the
// parent is selected again at the end. The OK handler reads all pages before it stores a group.
void dialog_refpha_profile(int j, int p) {
  const bool tof = tp::IXUNIT(p) == 1;  // energy patterns take the constant-wavelength layout
  const int npr = tp::NPRO(j, p), nor = tp::NORI(p);
  auto slot = [&](int s) { return std::pair<float*, float*>{&tp::PAR(j, s, p), &tp::APAR(j, s, p)}; };
  profile_groups g;
  // Adds one parameter with its codeword: the value goes to column col and its box is expected in
  // the next one. Row 1 is assumed unless given; only the preferred-orientation axes use other
  // rows.
  auto add = [&](std::vector<cell_ref>& to, int grid, int col, int s, const std::string& fmt, int row = 1) {
    auto [v, c] = slot(s);
    to.push_back({grid, col, row, v, c, fmt});
  };
  wdialogload(IDD_Profile);
  wdialogtitle("Profile Parameters: " + phase_pattern_tag(j, p, " "));
  add(g.factors, IDG_Factors, 1, 1, "(g12.5)");
  add(g.factors, IDG_Factors, 3, 2, "(g12.5)");
  // The cell constants have their values in SAVEC, but their codewords are parameter slots 6 to
  // 11, hence the 5 + k. Lengths get six decimals and angles three.
  for (int k = 1; k <= 6; ++k)
    g.cell.push_back({IDG_Cell1378, 2 * k - 1, 1, &tp::SAVEC(j, k, p), &tp::APAR(j, 5 + k, p), k <= 3 ? "(f11.6)" : "(f11.3)"});
  // Page 143.
  wdialogselect(IDD_ProfFWHM);
  const std::vector<int> pair8 = {GridReal, GridCheckBox, GridReal, GridCheckBox, GridReal, GridCheckBox, GridReal, GridCheckBox};
  if (tof) {
    const char* heads[9] = {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz"};
    for (int k = 0; k < 9; ++k) wgridlabelcolumn(IDG_FWHM, 2 * k + 1, heads[k]);
    // Three shape values: the fourth pair, blank and read-only, is not shown.
    const char* sh[3] = {"Extinc", "Abs1", "Abs2"};
    wgridcolumns(IDG_Shape, 6, std::vector<int>(pair8.begin(), pair8.begin() + 6));
    for (int k = 0; k < 3; ++k) wgridlabelcolumn(IDG_Shape, 2 * k + 1, sh[k]);
    wdialogfieldstate(ID_UVW2, Disabled);
    wdialogfieldstate(IDG_UVW2, Disabled);
  } else {
    if (npr == 11) {
      const char* heads[3] = {"Ul", "Vl", "Wl"};
      for (int k = 0; k < 3; ++k) wgridlabelcolumn(IDG_FWHM, 2 * k + 1, heads[k]);
    } else {
      wgridcolumns(IDG_FWHM, 8, pair8);
    }
    const shape_row sr = shape_layout(npr);
    // The pairs after the shape's last value have blank headers and hold
    // nothing: the grid ends at that value (a shape of no values keeps all).
    int pairs = 4;
    while (pairs > 0 && sr.heads[pairs - 1] && std::string_view(sr.heads[pairs - 1]) == " ") --pairs;
    if (pairs == 0) pairs = 4;
    if (pairs < 4) wgridcolumns(IDG_Shape, 2 * pairs, std::vector<int>(pair8.begin(), pair8.begin() + 2 * pairs));
    for (int k = 0; k < pairs; ++k)
      if (sr.heads[k]) wgridlabelcolumn(IDG_Shape, 2 * k + 1, sr.heads[k]);
    // This closes columns only where blank pairs were kept. For profile 6 the first read-only
    // column is 7 while the grid ends at 6, so nothing happens; with no shape values at all it
    // closes columns 1 to 8.
    for (int c = sr.ro_from; c <= 2 * pairs; ++c) wgridstate(IDG_Shape, c, ReadOnly);
  }
  for (int grid : {IDG_FWHM, IDG_Shape, IDG_UVW2}) wgridlabelrow(grid, 1, "Coefficients");
  // The first four pairs are slots 3, 4, 5 and 34 in every layout. The later pairs exist only for
  // time of flight and for profile 11.
  add(g.fwhm, IDG_FWHM, 1, 3, "(f12.6)");
  add(g.fwhm, IDG_FWHM, 3, 4, "(f12.6)");
  add(g.fwhm, IDG_FWHM, 5, 5, "(f12.6)");
  add(g.fwhm, IDG_FWHM, 7, 34, "(f12.6)");
  if (tof) {
    // Slots 46 to 50 fill columns 9 to 17, after the four common pairs.
    for (int k = 0; k < 5; ++k) add(g.fwhm, IDG_FWHM, 9 + 2 * k, 46 + k, "(f12.6)");
    add(g.fwhm, IDG_Shape, 1, 17, "(f12.6)");
    if (npr == 4 || npr >= 8) {
      add(g.fwhm, IDG_Shape, 3, 41, "(f12.6)");
      add(g.fwhm, IDG_Shape, 5, 42, "(f12.6)");
    }
  } else {
    if (npr == 11) {
      for (int k = 0; k < 3; ++k) add(g.fwhm, IDG_FWHM, 9 + 2 * k, 46 + k, "(f12.6)");
      add(g.fwhm, IDG_FWHM, 15, 41, "(f12.6)");
      add(g.fwhm, IDG_FWHM, 17, 42, "(f12.6)");
    }
    const shape_row sr = shape_layout(npr);
    // A slot of 0 adds no cell, so a blank pair is neither filled nor required at OK.
    for (int k = 0; k < 4; ++k)
      if (sr.slots[k]) add(g.fwhm, IDG_Shape, 2 * k + 1, sr.slots[k], "(f12.6)");
  }
  for (int k = 0; k < 3; ++k) add(g.uvw2, IDG_UVW2, 2 * k + 1, 43 + k, "(f12.6)");
  fill_cells(g.fwhm);
  // The flag is kept per pattern, not per phase, so ticking this box changes it for the other
  // phases of the pattern too. If the box is clear the second set is left unfilled, and OK does
  // not read it.
  if (!tof && tp::IUVW(p) == 1) {
    wdialogputcheckbox(ID_UVW2, 1);
    fill_cells(g.uvw2);
  } else if (!tof) {
    wdialogfieldstate(IDG_UVW2, Disabled);
  }
  // Page 266.
  wdialogselect(IDD_ProfAsym);
  wgridlabelrow(IDG_SLDL, 1, "Coefficients");
  wgridlabelrow(IDG_Asym, 1, "Coefficients");
  wgridlabelrow(IDG_Asym2, 1, "Coefficents");
  // Closed by default and opened below only for time of flight with profile 10, the one case that
  // adds its cells, slots 60 to 63.
  wdialogfieldstate(IDG_Asym2, Disabled);
  if (!tof) {
    const char* h[4] = {"Asym1", "Asym2", "Asym3", "Asym4"};
    for (int k = 0; k < 4; ++k) wgridlabelcolumn(IDG_Asym, 2 * k + 1, h[k]);
  } else {
    wdialogtitle("Exponential Decay Parameters");
    const char* h[4] = {"Alph0", "Beta0", "Alph1", npr == 13 ? "kappa" : "Beta1"};
    for (int k = 0; k < 4; ++k) wgridlabelcolumn(IDG_Asym, 2 * k + 1, h[k]);
    if (npr == 10) {
      wdialogfieldstate(IDG_Asym2, Enabled);
      const char* t[4] = {"Alph0T", "Beta0T", "Alph1T", "Beta1T"};
      for (int k = 0; k < 4; ++k) wgridlabelcolumn(IDG_Asym2, 2 * k + 1, t[k]);
      for (int k = 0; k < 4; ++k) add(g.asym, IDG_Asym2, 2 * k + 1, 60 + k, "(f12.6)");
    }
  }
  add(g.asym, IDG_Asym, 1, 14, "(f12.6)");
  for (int k = 0; k < 3; ++k) add(g.asym, IDG_Asym, 3 + 2 * k, 35 + k, "(f12.6)");
  // Profiles 7 and 12 use slots 41 and 42 in this grid; their shape_layout entries do not list
  // those slots.
  if (npr == 7 || npr == 12) {
    add(g.asym, IDG_SLDL, 1, 41, "(f12.6)");
    add(g.asym, IDG_SLDL, 3, 42, "(f12.6)");
  } else {
    wdialogfieldstate(IDG_SLDL, Disabled);
  }
  fill_cells(g.asym);
  // Page 287.
  wdialogselect(IDD_ProfPref);
  wgridlabelrow(IDG_Pref, 1, "Coefficients");
  add(g.pref, IDG_Pref, 1, 12, "(f12.6)");
  add(g.pref, IDG_Pref, 3, 13, "(f12.6)");
  fill_cells(g.pref);
  wdialograngeinteger(ID_NAXES, 0, 5);
  // Opens the rows of the first n axes and closes the rest. The box in column 7 of the last open
  // row is closed separately, and this has to follow the loop, which would open it again. Because
  // the loop covers all five rows, a former last row is reopened when n grows.
  auto axis_rows = [&](int n) {
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 7; ++c) wgridstatecell(IDG_Axes, c, r, r <= n ? Enabled : ReadOnly);
    if (n >= 1) wgridstatecell(IDG_Axes, 7, n, ReadOnly);
  };
  // Lists the cells for n axes. With NORI below 2 there is a single axis with three components and
  // no fractions, and n is ignored. Otherwise each axis adds two parameters with codewords at
  // slots 83 + 2i and 84 + 2i: 85 and 86 for the first axis, 93 and 94 for the fifth.
  auto axes_cells = [&](int n) {
    std::vector<cell_ref> c;
    if (nor < 2) {
      for (int k = 1; k <= 3; ++k) c.push_back({IDG_Axes, k, 1, &tp::PREF(j, k, 1, p), nullptr, "(f12.6)"});
      return c;
    }
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= 3; ++k) c.push_back({IDG_Axes, k, i, &tp::PREF(j, k, i, p), nullptr, "(f12.6)"});
      add(c, IDG_Axes, 4, 83 + 2 * i, "(f12.6)", i);
      add(c, IDG_Axes, 6, 84 + 2 * i, "(f12.6)", i);
    }
    return c;
  };
  const int naxes = std::clamp(tp::Naxes(j, p), 0, 5);
  if (nor < 2) {
    wdialogputinteger(ID_NAXES, 1);
    wdialogfieldstate(ID_NAXES, Disabled);
    wdialogfieldstate(ID_NORSTP, Disabled);
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 7; ++c)
        if (r > 1 || c > 3) wgridstatecell(IDG_Axes, c, r, ReadOnly);
  } else {
    wdialogputinteger(ID_NAXES, naxes);
    if (nor == 2) wdialogfieldstate(ID_NORSTP, Disabled);
    else wdialogputinteger(ID_NORSTP, tp::NOrstp(j, p));
    axis_rows(naxes);
  }
  fill_cells(axes_cells(naxes));
  // The factor and cell grids belong to the parent, so it is selected again before they are
  // labelled and filled.
  wdialogselect(IDD_Profile);
  wgridlabelrow(IDG_Factors, 1, "Coefficients");
  wgridlabelrow(IDG_Cell1378, 1, "Coefficients");
  fill_cells(g.factors);
  fill_cells(g.cell);

  // Tells whether a grid of a page is open, and leaves that page selected, which the marking that
  // follows depends on.
  auto on_page = [](int page, int grid) {
    wdialogselect(page);
    return winfodialogfield(grid, FieldStateInfo) != Disabled;
  };
  dialog_loop d;
  d.id = IDD_Profile;
  d.help_page = tof ? "dialog_refphapatprofiletof.htm" : "dialog_refphapatprofile.htm";
  // Refine All and Fix All arrive here because markable is not set. They act on the parent's two
  // grids and on the visible tab page; the other pages keep their boxes, and the axes grid is not
  // included.
  d.on_button = [&](int b) {
    if (b != IDB_RefineAll && b != IDB_FixAll) return;
    const char* kind = b == IDB_RefineAll ? "refin" : "fixed";
    wdialogselect(IDD_Profile);
    mark_cells(g.factors, kind);
    mark_cells(g.cell, kind);
    int page = 0;
    wdialoggettab(IDT_Profile, page);
    std::vector<int> grids;
    if (page == IDD_ProfFWHM) grids = {IDG_FWHM, IDG_Shape, IDG_UVW2};
    if (page == IDD_ProfAsym) grids = {IDG_SLDL, IDG_Asym, IDG_Asym2};
    if (page == IDD_ProfPref) grids = {IDG_Pref};
    for (int grid : grids) {
      if (!on_page(page, grid)) continue;
      const int cols = winfogrid(grid, GridColumns);
      std::vector<cell_ref> c;
      // The pairs are taken from the grid's present width, as the layouts differ. mark_cells skips
      // the cells that hold no number, so unused pairs do no harm.
      for (int col = 1; col < cols; col += 2) c.push_back({grid, col, 1, nullptr, &cw::codecol, "(f10.3)"});
      mark_cells(c, kind);
    }
    wdialogselect(IDD_Profile);
  };
  d.on_change = [&](const win_message& m) {
    if (m.win == IDD_ProfFWHM && m.value2 == ID_UVW2) {
      wdialogselect(IDD_ProfFWHM);
      int on = 0;
      wdialoggetcheckbox(ID_UVW2, on);
      wdialogfieldstate(IDG_UVW2, on ? Enabled : Disabled);
    } else if (m.win == IDD_ProfPref && m.value2 == ID_NAXES && nor >= 2) {
      wdialogselect(IDD_ProfPref);
      int n = 0;
      infoerror(1);
      wdialoggetinteger(ID_NAXES, n);
      // While the count cannot be read the rows stay as they are, instead of closing as they would
      // for 0.
      if (infoerror(1) == ErrNone) axis_rows(std::clamp(n, 0, 5));
    } else if (m.win == IDD_ProfPref && m.value1 == IDG_Axes && m.value2 == IDG_Axes && m.value3 == m.value4) {
      // The axis rows' boxes stand in columns 5 and 7.
      int c = 0, r = 0;
      // The axes grid is not made of plain pairs: three components come first, so the boxes are in
      // columns 5 and 7 and the generic pair handling does not fit. The value belonging to a box
      // is in the column before it, and it is written again to take the colour of its new state.
      wgridpos(m.value4, c, r);
      if (c != 5 && c != 7) return;
      wdialogselect(IDD_ProfPref);
      float code = 0;
      cw::wgridgetcellcodeword(IDG_Axes, c, r, code);
      double v = 0;
      infoerror(1);
      wgridgetcellreal(IDG_Axes, c - 1, r, v);
      if (infoerror(1) == ErrNone) cw::wgridputcellcodeword(IDG_Axes, c - 1, r, static_cast<float>(v), cw::getcodecolor(code), "(f12.6)");
    } else if (m.value1 == m.value2 && m.win != IDD_Profile && m.value1 != IDG_Axes) {
      // Pairs of the pages: their grids are in the page's dialog.
      wdialogselect(m.win);
      cw::wgridactualizecode(m, 2, m.win == IDD_ProfFWHM ? "(f10.3)" : "(f12.6)");
    }
  };
  d.format_of = [](const win_message& m) {
    int c = 0, r = 0;
    wgridpos(m.value4, c, r);
    if (m.value1 == IDG_Factors) return std::string("(g12.5)");
    // For the parent's cell grid: the lengths stand before column 7 and the angles from there on,
    // with the same formats they were filled with.
    return std::string(c < 7 ? "(f11.6)" : "(f11.3)");
  };
  d.on_ok = [&] {
    cell_values f, c, w, w2, a, pf, ax;
    // Selects the page that holds the cells before reading them, and leaves it selected; the
    // tick-box read after the width cells depends on that.
    auto read_on = [&](int page, const std::vector<cell_ref>& cells, cell_values& got) {
      wdialogselect(page);
      return read_cells(cells, got);
    };
    // Holds the first failure only, so the message names the earliest group that could not be
    // read, although the later groups are still read.
    const char* fail = nullptr;
    if (!read_on(IDD_Profile, g.factors, f)) fail = "Undefine Scale or Overall Displacement parameters";
    if (!read_on(IDD_Profile, g.cell, c) && !fail) fail = "Undefine Cell parameters";
    bool ok1 = read_on(IDD_ProfFWHM, g.fwhm, w);
    int uvw2 = 0;
    wdialoggetcheckbox(ID_UVW2, uvw2);
    if (!tof && uvw2) ok1 = read_on(IDD_ProfFWHM, g.uvw2, w2) && ok1;
    if (!ok1 && !fail) fail = "Some fields are undefined (1)";
    if (!read_on(IDD_ProfAsym, g.asym, a) && !fail) fail = "Some fields are undefined (2)";
    wdialogselect(IDD_ProfPref);
    // Both start from the model's values, so a field that is closed for this kind of preferred
    // orientation, and therefore not read, keeps its value.
    int n = naxes, steps = tp::NOrstp(j, p);
    infoerror(1);
    if (nor >= 2) wdialoggetinteger(ID_NAXES, n);
    if (nor == 3) wdialoggetinteger(ID_NORSTP, steps);
    // This test must come before the axis cells are read, because read_cells clears the error
    // state and a bad count would go unnoticed.
    bool ok3 = infoerror(1) == ErrNone;
    n = std::clamp(n, 0, 5);
    const std::vector<cell_ref> axes = axes_cells(n);
    ok3 = read_on(IDD_ProfPref, axes, ax) && ok3;
    ok3 = read_on(IDD_ProfPref, g.pref, pf) && ok3;
    if (!ok3 && !fail) fail = "Some fields are undefined (3)";
    wdialogselect(IDD_Profile);
    if (fail) {
      error_box(fail);
      return false;
    }
    // From here nothing can be refused, and the groups are stored together.
    store_cells(g.factors, f);
    store_cells(g.cell, c);
    store_cells(g.fwhm, w);
    if (!tof) {
      // The second set is written only if the box is ticked; clearing the box turns the flag off
      // and leaves the old numbers in the model.
      tp::IUVW(p) = uvw2 ? 1 : 0;
      if (uvw2) store_cells(g.uvw2, w2);
    }
    store_cells(g.asym, a);
    if (nor >= 2) {
      tp::Naxes(j, p) = n;
      if (nor == 3) tp::NOrstp(j, p) = steps;
    }
    store_cells(axes, ax);
    store_cells(g.pref, pf);
    return true;
  };
  run_dialog(d);
}

// ---- Atoms of a nuclear phase ----
namespace {

// Maps the model's atom kind to the menu option: 0, 2, 4 and -2 become 1, 2, 3 and 4. A kind with
// no option gives 0, and the OK handler uses that to leave it unchanged.
int kind_option(int nt) { return nt == 0 ? 1 : nt == 2 ? 2 : nt == 4 ? 3 : nt == -2 ? 4 : 0; }
// The inverse of kind_option for options 1 to 4. Option 0 also gives 0, so a new atom for which
// nothing was picked becomes kind 0.
int kind_nt(int option) { return option == 2 ? 2 : option == 3 ? 4 : option == 4 ? -2 : 0; }
bool bvs_phase(int j) { return crystlib::rtrim(tp::bvs(j)) == "BVS" && (tp::JDIST(j) == 3 || tp::JDIST(j) == 4); }
std::string atom_label(int i) {
  char b[24];
  std::snprintf(b, sizeof b, "Atom #%3d", i);
  return b;
}
// Builds each column list once and keeps it. There are only two lists, 28 columns for 14 pairs and
// another for every other argument, so it may be called with 7 or 14 only: a third number would
// get the list made for 7.
const std::vector<int>& pair_kinds(int pairs) {
  static std::vector<int> k28, k14;
  std::vector<int>& k = pairs == 14 ? k28 : k14;
  if (k.empty())
    for (int c = 0; c < pairs; ++c) k.push_back(GridReal), k.push_back(GridCheckBox);
  return k;
}

struct atoms_dialog {
  // The atoms of the phases follow one another in the model, and offset is the number of atoms in
  // the phases before this one. nat0 is the phase's count at opening, rows the count the grid has
  // now.
  int phase = 0, offset = 0, nat0 = 0, rows = 0;
  bool bvs = false;
  // The model's slots 1 to 32 of the phase's atoms at opening: what grid
  // 1354 is filled from when it is reshaped (zeros for new atoms).
  std::vector<std::array<float, 32>> xl, code;
  std::vector<int> record;  // the special form-factor record an atom owns (0: none)
  std::vector<int> second_rows, sash_rows;
  // The sizes of the two lists when their grids were last filled, which reshape compares to decide
  // on a refill.
  size_t saved_second = 0, saved_sash = 0;

  int atom(int r) const { return offset + r; }
  // Rows and slots count from 1. A row beyond the atoms present at opening has no stored value and
  // gives 0; model_code does the same for codewords.
  float model_value(int r, int s) const { return r <= nat0 ? xl[static_cast<size_t>(r - 1)][static_cast<size_t>(s - 1)] : 0.0f; }
  float model_code(int r, int s) const { return r <= nat0 ? code[static_cast<size_t>(r - 1)][static_cast<size_t>(s - 1)] : 0.0f; }
  int option(int r) const {
    int o = 0;
    wgridgetcelloption(IDG_Atoms, 13, r, o);
    return o;
  }
  std::string typ(int r) const {
    std::string t;
    wgridgetcellstring(IDG_Atoms, 2, r, t);
    return crystlib::trim(t);
  }
  int count_field() const {
    int n = 0;
    wdialoggetinteger(ID_NAT, n);
    return std::clamp(n, 0, 500);
  }
  // The rows of grid 1354 (atoms of option 2 or 3) and the atoms of the
  // special form-factor blocks, from the grid as it stands; the B cell of an
  // anisotropic atom is 0 and read-only.
  void recount(int n) {
    // Rebuilds both lists from the options and types now in the grid. A list entry's position is
    // the row, or block of three rows, that the atom takes in the lower grids, so the ascending
    // order matters: the OK handler counts through the atoms in the same order.
    second_rows.clear();
    sash_rows.clear();
    for (int r = 1; r <= n; ++r) {
      const int o = option(r);
      if (o == 2) {
        second_rows.push_back(r);
        wgridputcellreal(IDG_Atoms, 9, r, 0.0, "(f10.5)");
        wgridcolourcell(IDG_Atoms, 9, r, cw::kind_colour("fixed"), -1);
        wgridputcellcheckbox(IDG_Atoms, 10, r, 0);
        wgridstatecell(IDG_Atoms, 9, r, ReadOnly);
        wgridstatecell(IDG_Atoms, 10, r, ReadOnly);
      } else {
        wgridstatecell(IDG_Atoms, 9, r, Enabled);
        wgridstatecell(IDG_Atoms, 10, r, Enabled);
      }
      if (o == 3) {
        // A form-factor atom always takes a row of the second grid, and a block in the special
        // grid as well if its type is SASH.
        second_rows.push_back(r);
        if (typ(r) == "SASH") sash_rows.push_back(r);
      }
    }
  }
  // Refills the second grid from the values kept at opening. Its shape depends on what is listed:
  // 7 pairs if all the atoms are anisotropic, 14 as soon as one has a form factor. In a mixed grid
  // the first six headers name both uses, such as B11/F1.
  void fill_second() {
    if (second_rows.empty()) {
      wdialogfieldstate(IDG_AnisoFF, Disabled);
      return;
    }
    wdialogfieldstate(IDG_AnisoFF, Enabled);
    bool aniso = false, ff = false;
    for (int r : second_rows) (option(r) == 2 ? aniso : ff) = true;
    wgridcolumns(IDG_AnisoFF, aniso && !ff ? 14 : 28, pair_kinds(aniso && !ff ? 7 : 14));
    wgridrows(IDG_AnisoFF, static_cast<int>(second_rows.size()));
    const char* betas[6] = {"B11", "B22", "B33", "B12", "B13", "B23"};
    for (int k = 1; k <= (aniso && !ff ? 7 : 14); ++k) {
      char f2[16];
      std::snprintf(f2, sizeof f2, ff && !aniso ? "F%2d " : "F%2d", k);
      std::string h = f2;
      if (aniso && ff && k <= 6) h = std::string(betas[k - 1]) + "/F" + std::to_string(k);
      if (aniso && !ff) h = k <= 6 ? betas[k - 1] : " ";
      wgridlabelcolumn(IDG_AnisoFF, 2 * k - 1, h);
    }
    const cw::code_census census;
    int row = 0;
    for (int r : second_rows) {
      ++row;
      wgridlabelrow(IDG_AnisoFF, row, atom_label(r));
      const bool an = option(r) == 2;
      for (int c = 1; c <= winfogrid(IDG_AnisoFF, GridColumns); ++c) {
        // The rows may have belonged to other atoms before, so each cell is emptied and opened
        // before the new content goes in.
        wgridclearcell(IDG_AnisoFF, c, row);
        wgridstatecell(IDG_AnisoFF, c, row, Enabled);
      }
      // An anisotropic atom has its six betas in slots 13 to 18, a form-factor atom its 14 values
      // in slots 19 to 32. The OK handler writes to the same slots.
      const int first = an ? 13 : 19, count = an ? 6 : 14;
      for (int k = 0; k < count; ++k)
        cw::wgridputcellcodeword(IDG_AnisoFF, 2 * k + 1, row, model_value(r, first + k),
                                 census.kind(model_code(r, first + k)), "(f10.5)");
      if (an)
        for (int c = ff ? 15 : 13; c <= (ff ? 28 : 14); ++c) wgridstatecell(IDG_AnisoFF, c, row, ReadOnly);
    }
  }
  // Fills the special form-factor grid with a block of three rows per SASH atom, at most 20
  // blocks. An atom with its own record shows that record's kind, matrix and indices; one without
  // begins as ylmp with no coefficients.
  void fill_sash() {
    if (sash_rows.empty()) {
      wdialogfieldstate(IDG_Sash, Disabled);
      return;
    }
    wdialogfieldstate(IDG_Sash, Enabled);
    const int blocks = std::min<int>(static_cast<int>(sash_rows.size()), 20);
    wgridrows(IDG_Sash, 3 * blocks);
    for (int b = 0; b < blocks; ++b) {
      const int r = sash_rows[static_cast<size_t>(b)];
      const int rec = r <= nat0 ? record[static_cast<size_t>(r - 1)] : 0;
      const int top = 3 * b + 1;
      wgridlabelrow(IDG_Sash, top, atom_label(r));
      std::string kind = "ylmp";
      int nc = 0;
      if (rec > 0) {
        const tp::ylmp_set_type& y = tp::sa_ylmp(rec);
        kind = crystlib::rtrim(y.typ);
        nc = std::clamp(y.ncoef, 0, 12);
        for (int k = 1; k <= 3; ++k)
          for (int c = 1; c <= 3; ++c) wgridputcellreal(IDG_Sash, 2 + c, top + k - 1, y.mat(k, c), "(f8.4)");
        for (int k = 1; k <= 3; ++k)
          for (int c = 1; c <= nc; ++c) wgridputcellinteger(IDG_Sash, 7 + c, top + k - 1, y.lmp(k, c));
      }
      const bool ylmp = kind == "ylmp";
      for (int k = 0; k < 3; ++k) {
        const int row = top + k;
        if (kind == "ylmp" || kind == "klj") wgridputcelloption(IDG_Sash, 1, row, ylmp ? 1 : 2);
        // Kind, text and number of coefficients belong to the block as a whole, so only its first
        // row can be edited.
        if (k > 0) {
          wgridstatecell(IDG_Sash, 1, row, ReadOnly);
          wgridstatecell(IDG_Sash, 2, row, ReadOnly);
          wgridstatecell(IDG_Sash, 6, row, ReadOnly);
        }
        wgridputcellstring(IDG_Sash, 7, row, k == 0 ? "l" : ylmp ? "m" : "j");
        // Indices start in column 8, one column per coefficient. With 4 coefficients, columns 8 to
        // 11 stay open and 12 to 19 are closed.
        for (int c = 8 + nc; c <= 19; ++c) wgridstatecell(IDG_Sash, c, row, ReadOnly);
      }
      wgridputcellinteger(IDG_Sash, 6, top, nc);
      if (!ylmp)
        for (int c = 7; c <= 19; ++c) wgridstatecell(IDG_Sash, c, top + 2, ReadOnly);
    }
  }
  // The index cells a block's number of coefficients opens (at most 12);
  // the third row only for spherical harmonics.
  void sash_index_states() {
    const int rows = winfogrid(IDG_Sash, GridRows);
    for (int top = 1; top + 2 <= rows; top += 3) {
      int nc = 0, kind = 0;
      infoerror(1);
      wgridgetcellinteger(IDG_Sash, 6, top, nc);
      // An unreadable number counts as 0 and closes the block's index cells until a valid one is
      // typed.
      if (infoerror(1) != ErrNone) nc = 0;
      wgridgetcelloption(IDG_Sash, 1, top, kind);
      nc = std::clamp(nc, 0, 12);
      for (int k = 0; k < 3; ++k) {
        const bool row_used = k < 2 || kind != 2;
        for (int c = 8; c <= 19; ++c) wgridstatecell(IDG_Sash, c, top + k, row_used && c < 8 + nc ? Enabled : ReadOnly);
        // Only the first row's kind can be edited, so it is copied to the other two rows to keep
        // the block consistent.
        if (k > 0) wgridputcelloption(IDG_Sash, 1, top + k, kind);
        wgridputcellstring(IDG_Sash, 7, top + k, k == 0 ? "l" : kind == 2 ? "j" : "m");
      }
    }
  }
  // Run after a change in the atoms grid. Refilling a lower grid puts back the values from opening
  // and would discard what was typed there, so it is done only if the number of atoms listed for
  // that grid has changed.
  void reshape() {
    recount(rows);
    if (second_rows.size() != saved_second) fill_second();
    if (sash_rows.size() != saved_sash) fill_sash();
    saved_second = second_rows.size();
    saved_sash = sash_rows.size();
  }
  void species_state(int n) {
    for (int r = 1; r <= n; ++r) wgridstatecell(IDG_Atoms, 14, r, bvs ? Enabled : ReadOnly);
  }
};

// Everything read for one atom at OK. The rows are collected here first, so the model is not
// touched until every atom has passed its checks.
struct atom_row {
  std::string label, typ;
  float v[5] = {}, c[5] = {};
  int option = 0, species = 0;
  std::vector<float> sv, sc;  // grid 1354: betas or form factors
  bool sash = false;
  std::string sash_kind;
  int ncoef = 0;
  float mat[3][3] = {};
  int lmp[3][12] = {};
};


// Edits the atoms of one phase in three linked grids: the main one, one for betas or form factors,
// and one for special form factors. The atoms' slots are copied at opening so that the lower grids
// can be refilled when their shape changes.
void subdialog_atomref1(int j) {
  atoms_dialog ad;
  ad.phase = j;
  for (int k = 1; k < j; ++k) ad.offset += tp::NATOM(k);
  ad.nat0 = std::clamp(tp::NATOM(j), 0, 500);
  ad.rows = ad.nat0;
  ad.bvs = bvs_phase(j);
  for (int r = 1; r <= ad.nat0; ++r) {
    std::array<float, 32> v{}, c{};
    for (int s = 1; s <= 32; ++s) v[static_cast<size_t>(s - 1)] = tp::XL(ad.atom(r), s), c[static_cast<size_t>(s - 1)] = tp::A(ad.atom(r), s);
    ad.xl.push_back(v);
    ad.code.push_back(c);
    const int a = ad.atom(r), nt = std::abs(tp::N_T(a));
    // The pointer is used as a record number only for a SASH atom of kind 4 or 5 and only if it
    // lies within the records in use. The OK handler also stores a species number in the same
    // field, so a pointer by itself does not prove that the atom owns a record.
    const bool owns = crystlib::rtrim(tp::NTYP(a)) == "SASH" && (nt == 4 || nt == 5) && tp::sp_pointers(a) >= 1 &&
                      tp::sp_pointers(a) <= tp::n_spher;
    ad.record.push_back(owns ? tp::sp_pointers(a) : 0);
  }
  wdialogload(IDD_Atoms1);
  wdialogcolour(ID_NAT, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NAT, 0, 500);
  char title[40];
  std::snprintf(title, sizeof title, "Atoms Information: Phase %4d", j);
  wdialogtitle(title);
  wdialogfieldstate(IDG_AnisoFF, Disabled);
  wdialogfieldstate(IDG_Sash, Disabled);
  wdialogputinteger(ID_NAT, ad.nat0);
  if (ad.nat0 == 0) {
    wdialogfieldstate(IDG_Atoms, Disabled);
  } else {
    wgridrows(IDG_Atoms, ad.nat0);
    ad.species_state(ad.nat0);
    std::vector<cell_ref> cells;
    for (int r = 1; r <= ad.nat0; ++r) {
      const int a = ad.atom(r);
      wgridlabelrow(IDG_Atoms, r, atom_label(r));
      wgridputcellstring(IDG_Atoms, 1, r, crystlib::rtrim(tp::ATEXT(a)));
      wgridputcellstring(IDG_Atoms, 2, r, crystlib::rtrim(tp::NTYP(a)));
      // Slots 1 to 5 go to columns 3, 5, 7, 9 and 11, each with its box in the next column. Slot
      // 4, in column 9, is the B value that recount closes for anisotropic atoms.
      for (int s = 1; s <= 5; ++s) cells.push_back({IDG_Atoms, 2 * s + 1, r, &tp::XL(a, s), &tp::A(a, s), "(f10.5)"});
      if (kind_option(tp::N_T(a))) wgridputcelloption(IDG_Atoms, 13, r, kind_option(tp::N_T(a)));
      if (ad.bvs) wgridputcellinteger(IDG_Atoms, 14, r, tp::sp_species(a));
    }
    fill_cells(cells);
  }
  // Has to follow the filling of the main grid, because the lists are made from the options and
  // types shown there.
  ad.recount(ad.rows);
  ad.fill_second();
  ad.fill_sash();
  ad.saved_second = ad.second_rows.size();
  ad.saved_sash = ad.sash_rows.size();

  // Builds a list for marking only: the null value and the shared codecol are enough for
  // mark_cells, but the list must not be filled or stored.
  auto value_cells = [&](int grid, std::vector<int> cols, const std::function<bool(int)>& row_ok) {
    std::vector<cell_ref> c;
    const int rows = winfogrid(grid, GridRows);
    for (int r = 1; r <= rows; ++r)
      if (row_ok(r))
        for (int col : cols) c.push_back({grid, col, r, nullptr, &cw::codecol, "(f10.5)"});
    return c;
  };
  auto second_cols = [] {
    std::vector<int> c;
    for (int col = 1; col < winfogrid(IDG_AnisoFF, GridColumns); col += 2) c.push_back(col);
    return c;
  };
  auto all = [](int) { return true; };
  dialog_loop d;
  d.id = IDD_Atoms1;
  d.help_page = "dialog_refphaatm1.htm";
  // The special form-factor grid has no pairs of number and box. The step of 1000 is far wider
  // than its columns, in place of the usual 2.
  d.step_of = [](int grid) { return grid == IDG_Sash ? 1000 : 2; };
  d.format_of = [](const win_message&) { return std::string("(f10.5)"); };
  d.on_change = [&](const win_message& m) {
    if (m.value2 == IDG_Atoms) {
      ad.reshape();
    } else if (m.value2 == IDG_Sash) {
      ad.sash_index_states();
    } else if (m.value2 == ID_NAT) {
      const int n = ad.count_field();
      if (n == 0) {
        for (int g : {IDG_AnisoFF, IDG_Sash, IDG_Atoms}) wdialogfieldstate(g, Disabled);
        return;
      }
      const int old = winfogrid(IDG_Atoms, GridRows);
      wgridrows(IDG_Atoms, n);
      for (int r = old + 1; r <= n; ++r) {
        // Added rows may still show what an earlier, longer grid had in them, so the text, number
        // and box columns are emptied.
        for (int c = 1; c <= 12; ++c) wgridclearcell(IDG_Atoms, c, r);
        wgridlabelrow(IDG_Atoms, r, atom_label(r));
      }
      wdialogfieldstate(IDG_Atoms, Enabled);
      ad.species_state(n);
      ad.rows = n;
      ad.reshape();
    }
  };
  d.on_button = [&](int b) {
    const int n = ad.rows;
    auto rows_upto = [&](int r) { return r <= n; };
    if (b == IDB_RefinePos) mark_cells(value_cells(IDG_Atoms, {3, 5, 7}, rows_upto), "refin");
    // Only options 1 and 4 are marked. Option 2 has its B cell closed at 0, and option 3 is left
    // out as well.
    if (b == IDB_RefineBiso)
      mark_cells(value_cells(IDG_Atoms, {9}, [&](int r) { return r <= n && (ad.option(r) == 1 || ad.option(r) == 4); }), "refin");
    const bool second = winfodialogfield(IDG_AnisoFF, FieldStateInfo) != Disabled;
    if (b == IDB_RefineBaniso && second) mark_cells(value_cells(IDG_AnisoFF, second_cols(), all), "refin");
    if (b == IDB_FixAll) {
      mark_cells(value_cells(IDG_Atoms, {3, 5, 7, 9, 11}, rows_upto), "fixed");
      if (second) mark_cells(value_cells(IDG_AnisoFF, second_cols(), all), "fixed");
    }
  };
  d.on_ok = [&] {
    // A count the field cannot hold would read as 0 and drop every atom.
    int n = 0;
    if (!read_count(ID_NAT, 500, n)) {
      error_box("The number of atoms is 0 to 500");
      return false;
    }
    // The atoms of all phases share one table of NATS entries, so the new count is checked
    // together with those of the other phases. With 300 atoms elsewhere and 40 here, the table
    // must hold 340.
    int others = 0;
    for (int k = 1; k <= tp::NPHASE; ++k)
      if (k != j) others += tp::NATOM(k);
    if (others + n > tp::NATS) {
      error_box("The atoms of all phases would be " + std::to_string(others + n) + ": at most " + std::to_string(tp::NATS));
      return false;
    }
    ad.rows = n;
    // The lists are made again from the grid as it is now, so the numbering of the lower rows
    // below agrees with the options being read.
    ad.recount(n);
    std::vector<atom_row> got(static_cast<size_t>(n));
    // Running positions in the two lower grids, advanced in atom order just as recount listed the
    // atoms.
    size_t second = 0, sash = 0;
    int new_records = 0;
    for (int r = 1; r <= n; ++r) {
      atom_row& a = got[static_cast<size_t>(r - 1)];
      infoerror(1);
      wgridgetcellstring(IDG_Atoms, 1, r, a.label);
      wgridgetcellstring(IDG_Atoms, 2, r, a.typ);
      a.label = crystlib::cut_letters(crystlib::rtrim(a.label), 4);
      a.typ = crystlib::cut_letters(crystlib::rtrim(a.typ), 4);
      bool ok = infoerror(1) == ErrNone;
      for (int s = 1; s <= 5; ++s) {
        double v = 0;
        wgridgetcellreal(IDG_Atoms, 2 * s + 1, r, v);
        a.v[s - 1] = static_cast<float>(v);
        // Starts from the codeword at opening, so a box that is still ticked can keep it; a new
        // atom starts from 0.
        a.c[s - 1] = ad.model_code(r, s);
        cw::wgridgetcellcodeword(IDG_Atoms, 2 * s + 2, r, a.c[s - 1]);
      }
      a.option = ad.option(r);
      if (ad.bvs) wgridgetcellinteger(IDG_Atoms, 14, r, a.species);
      ok = ok && infoerror(1) == ErrNone;
      if (a.option == 2 || a.option == 3) {
        const int row = static_cast<int>(++second);
        const int first = a.option == 2 ? 13 : 19, count = a.option == 2 ? 6 : 14;
        for (int k = 0; k < count; ++k) {
          double v = 0;
          float c = ad.model_code(r, first + k);
          wgridgetcellreal(IDG_AnisoFF, 2 * k + 1, row, v);
          cw::wgridgetcellcodeword(IDG_AnisoFF, 2 * k + 2, row, c);
          a.sv.push_back(static_cast<float>(v));
          a.sc.push_back(c);
        }
        ok = ok && infoerror(1) == ErrNone;
      }
      if (!ok) {
        error_box("Some cells are undefined (II)");
        return false;
      }
      if (a.option == 3 && a.typ == "SASH") {
        a.sash = true;
        if (++sash > 20) {
          error_box("At most 20 atoms of a phase have a special form factor");
          return false;
        }
        if (r > ad.nat0 || ad.record[static_cast<size_t>(r - 1)] == 0) ++new_records;
        // Blocks have three rows, so the first SASH atom starts at row 1, the second at 4 and the
        // third at 7.
        const int top = 3 * static_cast<int>(sash - 1) + 1;
        int kind = 0;
        wgridgetcelloption(IDG_Sash, 1, top, kind);
        a.sash_kind = kind == 2 ? "klj " : "ylmp";
        for (int k = 0; k < 3; ++k)
          for (int c = 0; c < 3; ++c) {
            double v = 0;
            wgridgetcellreal(IDG_Sash, 3 + c, top + k, v);
            a.mat[k][c] = static_cast<float>(v);
          }
        wgridgetcellinteger(IDG_Sash, 6, top, a.ncoef);
        bool bad = infoerror(1) != ErrNone;
        // The limit is checked before the indices are read, as ncoef bounds the loop that writes
        // into lmp, which has 12 columns.
        if (!bad && (a.ncoef < 0 || a.ncoef > 12)) {
          error_box("A special form factor has at most 12 coefficients");
          return false;
        }
        // The third index row is read only for ylmp. For klj it is closed, and the array keeps the
        // zeros it started with.
        for (int k = 0; k < (a.sash_kind == "ylmp" ? 3 : 2) && !bad; ++k)
          for (int c = 0; c < a.ncoef; ++c) wgridgetcellinteger(IDG_Sash, 8 + c, top + k, a.lmp[k][c]);
        if (bad || infoerror(1) != ErrNone) {
          error_box("Some cells are undefined (III)");
          return false;
        }
      }
    }
    // Only atoms without a record need a new one. Checking the total here ensures that the
    // numbering at the end of the store stays within N_SETS.
    if (tp::n_spher + new_records > tp::N_SETS) {
      error_box("The special form factors of all phases would be more than " + std::to_string(tp::N_SETS));
      return false;
    }
    // A restrained atom cannot go: the saved file would name an atom the
    // phase no longer has.
    const std::string dropped = dropped_restraint_atom(j, ad.offset, n);
    if (!dropped.empty()) {
      error_box(dropped);
      return false;
    }
    // The new count must be in place before the atoms are written. It is the last step that can
    // refuse, so every check that leaves the dialog open comes before it.
    if (!tp::set_atom_count(j, n)) {
      error_box("The atoms of all phases would be more than " + std::to_string(tp::NATS));
      return false;
    }
    for (int r = 1; r <= n; ++r) {
      const atom_row& g = got[static_cast<size_t>(r - 1)];
      const int a = ad.atom(r);
      tp::ATEXT(a) = g.label;
      tp::NTYP(a) = g.typ;
      // An atom that was and stays anisotropic keeps its B behind the 0 shown.
      const bool kept_b = g.option == 2 && r <= ad.nat0 && tp::N_T(a) == 2;
      // Slot 4 is skipped for an atom that keeps its hidden B; writing it would replace that B
      // with the displayed 0. The test behind kept_b needs the old kind, so it is made before N_T
      // is stored below.
      for (int s = 1; s <= 5; ++s)
        if (s != 4 || !kept_b) tp::XL(a, s) = g.v[s - 1], tp::A(a, s) = g.c[s - 1];
      // A kind no option shows stays as it was unless the user picks one.
      if (g.option != 0 || r > ad.nat0) tp::N_T(a) = kind_nt(g.option);
      const int first = g.option == 2 ? 13 : 19;
      // sv is empty for options other than 2 and 3, so such an atom's betas or form-factor slots
      // are left as they were.
      for (size_t k = 0; k < g.sv.size(); ++k) {
        tp::XL(a, first + static_cast<int>(k)) = g.sv[k];
        tp::A(a, first + static_cast<int>(k)) = g.sc[k];
      }
      int rec = r <= ad.nat0 ? ad.record[static_cast<size_t>(r - 1)] : 0;
      if (ad.bvs) {
        tp::sp_species(a) = g.species;
        // In a bond-valence phase the pointer repeats the species number, except for a SASH atom,
        // whose pointer has to lead to its form-factor record.
        if (!g.sash) tp::sp_pointers(a) = g.species;
      }
      if (!g.sash) continue;
      if (rec == 0) rec = ++tp::n_spher;  // the next free record
      tp::sp_pointers(a) = rec;
      tp::ylmp_set_type& y = tp::sa_ylmp(rec);
      y.typ = g.sash_kind;
      y.ncoef = g.ncoef;
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) y.mat(k + 1, c + 1) = g.mat[k][c];
      // Indices beyond the number of coefficients are set to 0, so none remain from a longer
      // earlier set.
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 12; ++c) y.lmp(k + 1, c + 1) = c < g.ncoef ? g.lmp[k][c] : 0;
    }
    // Restraints follow their atoms: a renamed atom gives its new label to
    // the restraints that name it.
    relabel_restraint_atoms(j);
    return true;
  };
  run_dialog(d);
}

}  // namespace

void dialog_refpha_atoms(int phase) {
  // The sign of JBT is ignored and its size selects the atom dialog; 0 and 2 share the one in this
  // file. Other values open nothing.
  const int jbt = std::abs(tp::JBT(phase));
  if (jbt == 0 || jbt == 2) subdialog_atomref1(phase);
  else if (jbt == 4) subdialog_atomref3(phase);
  else if (jbt == 1) subdialog_atomref2(phase);
  else if (jbt == 5) subdialog_atomref4(phase);
  else if (jbt == 10) subdialog_atomref5(phase);
  else if (jbt == 15) subdialog_atomref6(phase);
  if (platform::kit::find_form(IDD_Refinement)) wdialogselect(IDD_Refinement);
}

// The help pages named by the refinement dialogs. The list is built on the first call and returned
// by reference afterwards; a dialog given a new help page needs its name added here too.
const std::vector<std::string>& help_pages() {
  static const std::vector<std::string> pages = {
      "dialog_refinement.htm",   "dialog_refpatbackground.htm", "dialog_refpatinstrum.htm",
      "dialog_refpatinstrum2.htm", "dialog_refpatmicroabs.htm",   "dialog_refphapatintensities.htm",
      "dialog_refphapatprofile.htm", "dialog_refphapatprofiletof.htm", "dialog_refphaatm1.htm",
      "dialog_refphapatfurther.htm",
      "dialog_refphapatshifts.htm", "dialog_refphapatmicrostruct.htm", "dialog_refphaatm3.htm"};
  return pages;
}

}  // namespace scrivel::scrivel_refinement
