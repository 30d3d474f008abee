/*
 * Steps the user through the patterns of the job and edits their weights, backgrounds and excluded
 * regions directly in the engine's parameter model. One current pattern number, 0 when there is
 * none, is shared by the helpers: a move, an addition or a deletion first stores the weight on
 * screen, then changes the number and redraws label, weight and buttons. The main loop passes that
 * number to the five pattern dialogs, two of which are here. These two fill their form from the
 * model and write back on OK alone. Stepping, adding and deleting change the model at once, so
 * Cancel in the main dialog just closes it.
 */
#include "editor/scrivel_patterns.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_file_names.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "engine/afpd_par.h"

namespace scrivel::scrivel_patterns {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

// The listed first wavelengths lie more than 0.1 apart, so at most one entry can match. The result
// counts from 1: 1.5406 is within 0.00007 of the Cu entry and gives 3.
int anode_of(float lambda) {
  for (size_t i = 0; i < anodes.size(); ++i)
    if (std::fabs(anodes[i].lambda1 - lambda) <= 0.0001f) return static_cast<int>(i) + 1;
  return 0;
}

// Example: "run.2026/si.xrdml" gives the stem "run.2026/si" and the extension ".xrdml", which just
// fits the 6 characters.
bool split_name(const std::string& name, std::string& stem, std::string& ext) {
  const auto sep = name.find_last_of("/\\");
  const auto dot = name.rfind('.');
  // A last dot before the last separator belongs to a folder. In "run.2026/back" the dot is at 3
  // and the separator at 8, so the result is false and stem and ext keep their old values.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return false;
  stem = name.substr(0, dot);
  ext = crystlib::cut(name.substr(dot), 6);
  return true;
}

bool has_extension(std::string_view name) {
  return crystlib::file_names::name_extension_dot(name) != std::string_view::npos;
}

std::string with_extension(const std::string& chosen, std::string_view ext) {
  std::string name = crystlib::trim(chosen);
  if (!has_extension(name)) name += ext;
  return crystlib::cut(name, 255);
}

// ---------------------------------------------------------------- patterns

namespace {

// Number of the pattern on screen: 1 to N_PATT, or 0 when the model has none.
int n_pat = 0;
const int pattern_buttons[] = {IDB_ProfileDialog, IDB_BackgroundDialog, IDB_ExcludeRegDialog, IDB_GeometryDialog,
                               IDB_ScatterDialog};

// The remainder keeps each number to one digit; up to the editor's limit of seven it changes
// nothing.
void write_label() {
  wdialogputstring(ID_LABPATTINFO, "Pattern: " + std::to_string(n_pat % 10) + "/" + std::to_string(tp::N_PATT % 10));
}

// Has to run while n_pat still names the pattern whose weight is on screen. A greyed field means
// the weight is not open to editing, so the model's value stays.
void store_weight() {
  if (n_pat < 1 || winfodialogfield(ID_WPAT, FieldStateInfo) != Enabled) return;
  tp::W_pat(n_pat) = get_real(ID_WPAT, tp::W_pat(n_pat));
}

void show_weight() {
  if (n_pat >= 1) put_real(ID_WPAT, tp::W_pat(n_pat), 6, 4);
}

// Must follow each change of n_pat or N_PATT. At pattern 1 of 3 the first and back buttons are
// grey and the forward and last ones live; at 0 of 0 only the new-pattern button is left.
void button_rule() {
  wdialogfieldstate(IDB_INICIO, n_pat >= 2 ? Enabled : Disabled);
  wdialogfieldstate(IDB_ATRAS, n_pat >= 2 ? Enabled : Disabled);
  wdialogfieldstate(IDB_AVANCE, n_pat < tp::N_PATT ? Enabled : Disabled);
  wdialogfieldstate(IDB_FIN, n_pat < tp::N_PATT ? Enabled : Disabled);
  wdialogfieldstate(IDB_BORRAR, n_pat != 0 ? Enabled : Disabled);
  // The model has no slot beyond the seventh pattern.
  wdialogfieldstate(IDB_NUEVO, tp::N_PATT < max_patterns ? Enabled : Disabled);
}

// The background button has a second condition: it stays grey while ICRYG is not 0, even when the
// others are switched on.
void pattern_buttons_state(bool on) {
  for (int id : pattern_buttons)
    wdialogfieldstate(id, on && (id != IDB_BackgroundDialog || tp::ICRYG == 0) ? Enabled : Disabled);
}

// The weight is stored before n_pat changes; the other way round, the old pattern's weight would
// be written into the new pattern.
void move_to(int n) {
  store_weight();
  n_pat = n;
  write_label();
  show_weight();
  button_rule();
}

void add_pattern() {
  store_weight();
  if (tp::N_PATT >= max_patterns) return;
  ++tp::N_PATT;
  n_pat = tp::N_PATT;
  write_label();
  // The field may be grey because there was no pattern, or one in S_format. Left grey, it would
  // make store_weight skip whatever is typed for the new pattern.
  wdialogfieldstate(ID_WPAT, Enabled);
  tp::W_pat(n_pat) = 1.0f;
  // In the refinement, as the reader puts every pattern of a file: a slot
  // left out would drop at the save every code of the pattern and of the
  // phases that contribute to it alone.
  tp::AFFpat(n_pat) = 1;
  show_weight();
  button_rule();
  // The buttons were greyed for want of a pattern, so only the step from none to one has to switch
  // them on.
  if (tp::N_PATT == 1) pattern_buttons_state(true);
}

// Deleting 3 of 3 lowers the count and shows pattern 2. Deleting 2 of 3 leaves n_pat at 2 with a
// count of 2. Deleting the only pattern ends at 0 of 0, with the weight and the pattern buttons
// greyed.
void delete_current() {
  store_weight();
  if (n_pat < 1) return;
  if (n_pat == tp::N_PATT) {
    tp::N_PATT = std::max(0, tp::N_PATT - 1);
    n_pat = tp::N_PATT;
  } else {
    // The count is lowered after this call, so delete_pattern runs while N_PATT still includes the
    // pattern being removed.
    tp::delete_pattern(n_pat);
    --tp::N_PATT;
  }
  write_label();
  show_weight();
  button_rule();
  if (tp::N_PATT == 0) {
    pattern_buttons_state(false);
    wdialogfieldstate(ID_WPAT, Disabled);
  }
}

// The called dialog selects its own forms, and field calls act on the selected form. Selecting the
// main form again lets the label, weight and button updates that follow reach it.
void run_pattern_dialog(void (*dialog)(int&)) {
  dialog(n_pat);
  wdialogselect(IDD_DialogInfoPatterns);
}

}  // namespace

namespace {

// Declared ahead because info_patterns uses them before their definitions in the unnamed namespace
// further down.
void dialog_background(int& p);
void dialog_excludereg(int& p);

}  // namespace

void info_patterns() {
  wdialogload(IDD_DialogInfoPatterns);
  wdialograngereal(ID_WPAT, 0.0, 1.0);
  n_pat = tp::N_PATT > 0 ? 1 : 0;
  write_label();
  if (tp::N_PATT == 0) {
    pattern_buttons_state(false);
    wdialogfieldstate(ID_WPAT, Disabled);
  } else if (tp::N_PATT == 1 && tp::S_format) {
    // The weight of a lone S_format pattern is neither shown nor editable; store_weight sees the
    // grey field and leaves the model's weight as it is.
    wdialogfieldstate(ID_WPAT, Disabled);
  } else {
    show_weight();
  }
  button_rule();
  if (tp::ICRYG != 0) wdialogfieldstate(IDB_BackgroundDialog, Disabled);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  // The handler's result steers the loop: true closes the dialog, false keeps it open.
  run_loop(IDD_DialogInfoPatterns, [](int button) {
    switch (button) {
      case IDB_INICIO: move_to(1); break;
      case IDB_ATRAS: move_to(std::max(1, n_pat - 1)); break;
      case IDB_AVANCE: move_to(std::min(tp::N_PATT, n_pat + 1)); break;
      case IDB_FIN: move_to(tp::N_PATT); break;
      case IDB_NUEVO: add_pattern(); break;
      case IDB_BORRAR: delete_current(); break;
      case IDB_ProfileDialog: run_pattern_dialog(dialog_profile); break;
      case IDB_BackgroundDialog: run_pattern_dialog(dialog_background); break;
      case IDB_ExcludeRegDialog: run_pattern_dialog(dialog_excludereg); break;
      case IDB_GeometryDialog: run_pattern_dialog(dialog_geometry); break;
      case IDB_ScatterDialog: run_pattern_dialog(dialog_scatter); break;
      case IDHELP: help_page("dialog_patterns.htm"); break;
      case IDOK:
        store_weight();
        // S_format can hold for exactly one pattern, so accepting none or several clears it.
        if (tp::N_PATT != 1) tp::S_format = false;
        return true;
      case IDCANCEL: return true;
      default: break;
    }
    return false;
  });
  wdialogunload(IDD_DialogInfoPatterns);
}

// ---------------------------------------------------------------- background

namespace {

// Codes 2 and -5 each stand for a whole range of NBCKGD values: 2 and above, and -5 and below. The
// other codes are stored as they are.
const std::vector<code_item> background_kinds = {{ID_NBCK1, 0},  {ID_NBCK2, -3}, {ID_NBCK3, -1}, {ID_NBCK4, -4},
                                                 {ID_NBCK5, -2}, {ID_NBCK6, 1},  {ID_NBCK7, 2},  {ID_NBCK8, -5}};

void background_fields(int code) {
  wdialogfieldstate(ID_FWINDOW, code == -2 ? Enabled : Disabled);
  wdialogfieldstate(ID_FILEBACK, code == 1 ? Enabled : Disabled);
  wdialogfieldstate(IDB_Browse, code == 1 ? Enabled : Disabled);
}


void dialog_background(int& p) {
  wdialogload(IDD_DialogBackGroundData);
  wdialograngereal(ID_FWINDOW, 0.0, 100000.0);
  wdialogspinnerstep(ID_FWINDOW, 0.5, 10.0);
  background_fields(0);
  put_real(ID_BKPOS, tp::BKPOS(p), 10, 3);
  const int nba = tp::NBCKGD(p);
  // Folds a point count into its button's code: 25 becomes 2, -12 becomes -5, and -3 stays -3.
  const int code = nba <= -5 ? -5 : nba >= 2 ? 2 : nba;
  put_radio(background_kinds, code);
  if (code == -2) {
    wdialogfieldstate(ID_FWINDOW, Enabled);
    put_real(ID_FWINDOW, tp::FWINDOW(p), 10, 2);
  }
  if (code == 1) background_fields(1);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogBackGroundData,
      [&p](int button) {
        switch (button) {
          case IDB_Browse: {
            std::string name;
            if (!wselectfile("Name of Background Data File|*.bac|", name, "Tessival Input Files")) name.clear();
            else name = with_extension(name, ".bac");
            wdialogputstring(ID_FILEBACK, name);
            return false;
          }
          case IDHELP: help_page("dialog_patbackground.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: {
            tp::BKPOS(p) = get_real(ID_BKPOS, tp::BKPOS(p));
            int kind = 0;
            // With no button chosen, NBCKGD and its sign flag both stay as they were.
            if (get_radio(background_kinds, kind)) {
              if (kind == 2) {
                // A count of 25 stays 25, while a pattern coming from another kind, say 0, starts
                // with 10.
                if (tp::NBCKGD(p) < 2) tp::NBCKGD(p) = 10;  // a point count is kept
              } else if (kind == -5) {
                // The negative counterpart: -12 is kept, and -2 or 1 becomes -10.
                if (tp::NBCKGD(p) > -5) tp::NBCKGD(p) = -10;
              } else {
                tp::NBCKGD(p) = kind;
                if (kind == -2) tp::FWINDOW(p) = get_real(ID_FWINDOW, tp::FWINDOW(p));
              }
              // The editor holds the count signed; the sign flag the writer
              // takes follows it.
              tp::ISBAC(p) = tp::NBCKGD(p) < 0 ? -1 : 1;
            }
            return true;
          }
          default: return false;
        }
      },
      [](int, const win_message& m) {
        int kind = 0;
        if (inside(m) && get_radio(background_kinds, kind)) background_fields(kind);
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogBackGroundData);
}

}  // namespace

// ---------------------------------------------------------------- excluded regions

namespace {

// Zero regions grey the grid without resizing it, so a row count of 0 is never asked for.
void region_rows(int n) {
  if (n == 0) {
    wdialogfieldstate(ID_REGLH, Disabled);
    return;
  }
  wdialogfieldstate(ID_REGLH, Enabled);
  wgridrows(ID_REGLH, n);
  for (int i = 1; i <= n; ++i) wgridlabelrow(ID_REGLH, i, "Region " + std::to_string(i));
}


void dialog_excludereg(int& p) {
  wdialogload(IDD_DialogExcludeRegData);
  wdialogcolour(ID_NEXCRG, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NEXCRG, 0, max_regions);
  wdialogtitle("Exclude Regions: " + pattern_text(p));
  // The count from the model is limited to 0 to 30 before it sizes the grid and indexes the
  // bounds.
  const int n = std::clamp(tp::NEXCRG(p), 0, max_regions);
  wdialogputinteger(ID_NEXCRG, n);
  region_rows(n);
  for (int i = 1; i <= n; ++i) {
    put_cell(ID_REGLH, 1, i, tp::ALOW(i, p), 12, 2);
    put_cell(ID_REGLH, 2, i, tp::AHIGH(i, p), 12, 2);
  }
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogExcludeRegData,
      [&p](int button) {
        switch (button) {
          case IDHELP: help_page("dialog_patexcludereg.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: {
            // Discards any earlier error, so that the check after the read tells about the count
            // field alone.
            infoerror();
            int count = tp::NEXCRG(p);
            wdialoggetinteger(ID_NEXCRG, count);
            if (infoerror() != 0) return false;
            // Every bound is read before any is stored: an OK refused for an
            // empty cell leaves the model as it was, so that Cancel after it
            // keeps the pattern's regions (no count without its bounds).
            std::vector<float> low(static_cast<size_t>(count)), high(static_cast<size_t>(count));
            // Grid rows and model regions count from 1, the vectors from 0. With a count of 0 both
            // loops are skipped and just the count is stored.
            for (int i = 1; i <= count; ++i)
              if (!get_cell(ID_REGLH, 1, i, low[static_cast<size_t>(i - 1)]) ||
                  !get_cell(ID_REGLH, 2, i, high[static_cast<size_t>(i - 1)])) {
                error_message("Cells are undefined. Please check it!");
                return false;
              }
            tp::NEXCRG(p) = count;
            for (int i = 1; i <= count; ++i) {
              tp::ALOW(i, p) = low[static_cast<size_t>(i - 1)];
              tp::AHIGH(i, p) = high[static_cast<size_t>(i - 1)];
            }
            return true;
          }
          default: return false;
        }
      },
      [](int, const win_message& m) {
        if (m.value2 != ID_NEXCRG) return;
        infoerror();
        int n = 0;
        wdialoggetinteger(ID_NEXCRG, n);
        // While the count cannot be read as a number, the grid keeps its present rows.
        if (infoerror() == 0) region_rows(n);
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogExcludeRegData);
}

}  // namespace

}  // namespace scrivel::scrivel_patterns
