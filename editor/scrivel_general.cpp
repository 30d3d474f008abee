/*
 * Two nested dialogs edit the engine's parameter model. Each one copies the model into its fields,
 * runs an event loop and writes the fields back on OK alone, so Cancel leaves the model as that
 * dialog found it. The General dialog opens the annealing one from its button and takes the
 * selection back afterwards. The annealing values go into the model at that dialog's own OK, so a
 * later Cancel in the General dialog does not undo them. The keyword flag carries the title's form
 * from loading to OK.
 */
#include "editor/scrivel_general.h"

#include <algorithm>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "engine/afpd_par.h"

namespace scrivel::scrivel_general {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

// Whether the stored title begins with the keyword COMM.
bool keyword = false;
// Each radio button with the ICRYG code it stands for. Code 2 has no button, so info_general
// reports it with a message.
const std::vector<code_item> calculations = {{ID_ICRYG1, 0}, {ID_ICRYG2, 1}, {ID_ICRYG3, 3}};
// The codes in menu order, found by position: the second menu item gives algorithms[1], which is
// nalgor 0. Reordering the menu means reordering this list too.
const std::vector<int> algorithms = {2, 0, 1};
const std::vector<int> configurations = {1, 0};
const char* const accept_label = "Percentage of accepted configurations for convergence:";
const char* const step_label = "Lowest admissible average step for convergence:";

// Follows the button chosen on screen, not tp::ICRYG, so the options can be opened before OK has
// stored the choice.
void sa_button() {
  int code = -1;
  const bool chosen = get_radio(calculations, code);
  wdialogfieldstate(IDB_SAOptions, chosen && code == 3 ? Enabled : Disabled);
}

// The switch-flag grid with n rows: a row whose flag is set is ticked, the
// others keep their state.
void switch_rows(int n) {
  wgridrows(ID_CPL, n);
  for (int i = 1; i <= n; ++i) {
    wgridlabelrow(ID_CPL, i, "Coefficient #" + std::to_string(i));
    if (tp::VAR_COMPL(i) != 0) wgridputcellcheckbox(ID_CPL, 1, i, 1);
  }
}

// The first infoerror() discards an error left by an earlier call, so that the second tells of
// this read alone. A field that cannot be read gives old back.
int get_int(int field, int old) {
  infoerror();
  int v = old;
  wdialoggetinteger(field, v);
  return infoerror() != 0 ? old : v;
}

}  // namespace

namespace {

void dialog_simulannealing();

}  // namespace

void info_general() {
  wdialogload(IDD_DialogInfoGeneral);
  wdialogfieldstate(IDB_SAOptions, Disabled);
  std::string title = crystlib::adjustl(tp::TITLE);
  // Only a COMM at the very start counts, after leading blanks are gone. "COMM Quartz" is shown as
  // "Quartz" and gets its keyword back on OK.
  keyword = title.rfind("COMM", 0) == 0;
  if (keyword) title = crystlib::adjustl(title.substr(4));
  wdialogputstring(ID_TITLE, crystlib::rtrim(title));
  put_radio(calculations, tp::ICRYG);
  if (tp::ICRYG == 3) wdialogfieldstate(IDB_SAOptions, Enabled);
  if (tp::ICRYG == 2) info_message("Option not available in Scrivel");
  wdialogputcheckbox(ID_Iopti, tp::Optimize ? 1 : 0);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  // Without these messages the field handler below would not run and the S.A. Options button would
  // not follow the radio buttons.
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogInfoGeneral,
      [](int button) {
        switch (button) {
          case IDB_SAOptions:
            dialog_simulannealing();
            // The field calls act on the selected dialog, so this one must be selected again
            // before OK reads its title and buttons.
            wdialogselect(IDD_DialogInfoGeneral);
            return false;
          case IDHELP: help_page("dialog_general.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: {
            std::string text;
            wdialoggetstring(ID_TITLE, text);
            // The limit is 80 in both forms: "COMM " takes five, which leaves 75 for the text.
            text = crystlib::cut_letters(text, 80);
            // The keyword stays where the title had it, in either layout.
            tp::TITLE = keyword ? crystlib::rtrim("COMM " + crystlib::cut_letters(text, 75)) : crystlib::rtrim(text);
            int code = 0;
            // With no button chosen the model keeps its old code.
            if (get_radio(calculations, code)) tp::ICRYG = code;
            int opt = 0;
            wdialoggetcheckbox(ID_Iopti, opt);
            tp::Optimize = opt != 0;
            return true;
          }
          default: return false;
        }
      },
      [](int, const win_message& m) {
        if (inside(m)) sa_button();
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogInfoGeneral);
}

namespace {

// The simulated-annealing options dialog (from "S.A. Options").
void dialog_simulannealing() {
  wdialogload(IDD_DialogSimulAnnealOp);
  for (int id : {ID_MCOMPL}) wdialogcolour(id, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NUMTEMPS, 0, 10000);
  wdialograngeinteger(ID_NCYCLM, 0, 10000);
  wdialograngeinteger(ID_NUMTHCYC, 0, 1000);
  wdialograngeinteger(ID_NSOLU, 1, 1000);
  wdialograngeinteger(ID_NREFLEX, 0, 10000);
  wdialograngeinteger(ID_ISWAPN, 0, 10000);
  wdialograngeinteger(ID_SeedNR, 0, 1000000);
  // The model holds twelve switch flags.
  wdialograngeinteger(ID_MCOMPL, 0, tp::NBASIS);
  wdialogfieldstate(ID_ISWAPN, Disabled);
  wdialogfieldstate(ID_CPL, Disabled);
  // item_of counts from 1, and 0 means the code is not in the list; the menu then stays as loaded.
  if (int k = item_of(algorithms, tp::nalgor)) {
    wdialogputoption(ID_NALGOR, k);
    if (k > 1) wdialogputstring(ID_LABACCEPT, step_label);
  }
  if (int k = item_of(configurations, tp::initconfig)) wdialogputoption(ID_INITCONF, k);
  wdialogputinteger(ID_ISWAPN, 0);
  // The tick box and the number are one model value: ISWAP 0 is the box unticked.
  if (tp::ISWAP != 0) {
    wdialogputcheckbox(ID_ISWAP, 1);
    wdialogfieldstate(ID_ISWAPN, Enabled);
    wdialogputinteger(ID_ISWAPN, tp::ISWAP);
  }
  wdialogputinteger(ID_NSOLU, tp::NSOLU);
  wdialogputinteger(ID_NREFLEX, tp::NSELR);
  wdialogputcheckbox(ID_NSCALEF, tp::NSCALEF != 0 ? 1 : 0);
  put_real(ID_TINI, tp::T_ini, 8, 3);
  put_real(ID_ANNEAL, tp::ANNEAL, 8, 3);
  wdialogputinteger(ID_NUMTEMPS, tp::NUM_TEMPS);
  wdialogputinteger(ID_NCYCLM, tp::NCONFG);
  put_real(ID_ACCEPT, tp::ACCEPT, 8, 3);
  wdialogputinteger(ID_NUMTHCYC, tp::NUM_therm);
  // A seed of zero or below is shown as 0, the lowest value the field takes, and OK then stores 0.
  wdialogputinteger(ID_SeedNR, tp::seed_sa(1) > 0 ? tp::seed_sa(1) : 0);
  // A count the model cannot hold is shown as the twelve flags it has.
  const int mcompl = std::clamp(tp::MCOMPL, 0, tp::NBASIS);
  wdialogputinteger(ID_MCOMPL, mcompl);
  if (mcompl != 0) {
    switch_rows(mcompl);
    wdialogfieldstate(ID_CPL, Enabled);
  } else {
    wgridrows(ID_CPL, 0);
  }
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  // Field changes are on while the General dialog runs; the kit keeps the
  // switch per dialog, so this one is switched on as well.
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogSimulAnnealOp,
      [](int button) {
        switch (button) {
          case IDHELP: help_page("dialog_simann.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: {
            // A count typed outside its range would be read as the model's.
            if (refused_integer(IDD_DialogSimulAnnealOp) != 0) return false;
            int k = 0;
            wdialoggetmenu1(ID_NALGOR, k);
            if (k >= 1 && k <= 3) tp::nalgor = algorithms[static_cast<size_t>(k - 1)];
            k = 0;
            wdialoggetmenu1(ID_INITCONF, k);
            if (k >= 1 && k <= 2) tp::initconfig = configurations[static_cast<size_t>(k - 1)];
            int on = 0;
            wdialoggetcheckbox(ID_ISWAP, on);
            // A ticked box with the number 0 also stores 0 and shows as unticked the next time.
            tp::ISWAP = on ? get_int(ID_ISWAPN, tp::ISWAP) : 0;
            tp::NSELR = get_int(ID_NREFLEX, tp::NSELR);
            wdialoggetcheckbox(ID_NSCALEF, on);
            tp::NSCALEF = on ? 1 : 0;
            tp::NSOLU = get_int(ID_NSOLU, tp::NSOLU);
            tp::T_ini = get_real(ID_TINI, tp::T_ini);
            tp::ANNEAL = get_real(ID_ANNEAL, tp::ANNEAL);
            tp::NUM_TEMPS = get_int(ID_NUMTEMPS, tp::NUM_TEMPS);
            tp::NCONFG = get_int(ID_NCYCLM, tp::NCONFG);
            tp::ACCEPT = get_real(ID_ACCEPT, tp::ACCEPT);
            tp::NUM_therm = get_int(ID_NUMTHCYC, tp::NUM_therm);
            tp::seed_sa(1) = get_int(ID_SeedNR, tp::seed_sa(1) > 0 ? tp::seed_sa(1) : 0);
            const int n = get_int(ID_MCOMPL, std::clamp(tp::MCOMPL, 0, tp::NBASIS));
            // Compared with the count as shown, so an untouched field does not alter the model: a
            // stored 15 is shown as 12 and stays 15.
            if (n != std::clamp(tp::MCOMPL, 0, tp::NBASIS)) tp::MCOMPL = n;
            // Flags above n keep their values: going from 5 to 3 leaves flags 4 and 5 as they
            // were, and switch_rows ticks those that are set if the count grows again.
            for (int i = 1; i <= n; ++i) {
              int state = 0;
              wgridgetcellcheckbox(ID_CPL, 1, i, state);
              tp::VAR_COMPL(i) = state ? 1 : 0;
            }
            return true;
          }
          default: return false;
        }
      },
      [](int, const win_message& m) {
        if (m.value2 == ID_NALGOR) {
          int k = 0;
          wdialoggetmenu1(ID_NALGOR, k);
          // Only the caption changes with the algorithm; the number in ID_ACCEPT is neither
          // converted nor cleared.
          wdialogputstring(ID_LABACCEPT, k > 1 ? step_label : accept_label);
        } else if (m.value2 == ID_ISWAP && inside(m)) {
          int on = 0;
          wdialoggetcheckbox(ID_ISWAP, on);
          wdialogfieldstate(ID_ISWAPN, on ? Enabled : Disabled);
        } else if (m.value2 == ID_MCOMPL) {
          infoerror();
          int n = 0;
          wdialoggetinteger(ID_MCOMPL, n);
          // While the count cannot be read, the grid stays as it is.
          if (infoerror() != 0) return;
          if (n == 0) {
            wdialogfieldstate(ID_CPL, Disabled);
          } else {
            switch_rows(n);
            wdialogfieldstate(ID_CPL, Enabled);
          }
        }
      });
  wdialogunload(IDD_DialogSimulAnnealOp);
}

}  // namespace

}  // namespace scrivel::scrivel_general
