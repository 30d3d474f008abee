/*
 * Runs the dialog that steps through the phases of a job and edits them directly in the engine's
 * parameter model. The file-level n_ph is the 1-based number of the phase shown, 0 when there is
 * none, and the helpers read and write that slot. Moving or adding first writes the fields back
 * with store_page, then changes n_ph, then refills the page and sets the buttons; in another order
 * the typed values would land in the wrong phase. The symmetry and contribution dialogs run nested
 * on the same phase number.
 */
#include "editor/scrivel_phases.h"

#include <algorithm>
#include <cmath>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/rc/scrivel_rc_phases.h"
#include "editor/scrivel_dialog_aids.h"
#include "engine/afpd_par.h"
#include "engine/zv_pcr.h"

namespace scrivel::scrivel_phases {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

// Items count from 1, so 0 can mean that the list has no such code; show_page then leaves the list
// alone.
template <size_t N>
int item_of_code(const std::array<coded_text, N>& list, int code) {
  for (size_t i = 0; i < N; ++i)
    if (list[i].code == code) return static_cast<int>(i) + 1;
  return 0;
}

// An item outside 1 to N leaves code untouched, so a caller can preload it with a fallback, as
// selected_kind does.
template <size_t N>
bool code_of_item(const std::array<coded_text, N>& list, int item, int& code) {
  if (item < 1 || item > static_cast<int>(N)) return false;
  code = list[static_cast<size_t>(item - 1)].code;
  return true;
}

// ---------------------------------------------------------------- phases

int n_ph = 0;

const std::vector<code_item> atz_modes = {{ID_ATZMode1, 0}, {ID_ATZMode2, 1}};

bool automatic_atz() {
  int mode = 0;
  return get_radio(atz_modes, mode) && mode == 0;
}

void show_atz() {
  // The model's coefficient is not changed here, only the field. Switching to automatic and back
  // before the page is stored therefore brings the old number back.
  if (automatic_atz() || n_ph < 1) {
    wdialogputreal(ID_ATZ, 0.0, "(f12.2)");
    wdialogfieldstate(ID_ATZ, automatic_atz() ? Disabled : Enabled);
  } else {
    wdialogfieldstate(ID_ATZ, Enabled);
    put_real(ID_ATZ, tp::ATZ(n_ph), 12, 2);
  }
}

void show_page() {
  wdialogtitle(n_ph > 0 ? "Phase Information: Phase " + std::to_string(n_ph) : "Phases Information");
  if (n_ph < 1) return;
  wdialogputstring(ID_PHSNM, crystlib::rtrim(tp::PHSNM(n_ph)));
  if (int k = item_of_code(calculation_kinds, tp::JBT(n_ph))) wdialogputoption(ID_JBT, k);
  show_atz();
}

// The page shown is stored when the user leaves it for another page and at
// OK: the name, the kind and the coefficient.
void store_page() {
  if (n_ph < 1) return;
  std::string name;
  wdialoggetstring(ID_PHSNM, name);
  tp::PHSNM(n_ph) = crystlib::cut_letters(name, tp::len_PHSNM);
  int code = 0;
  // With no valid item selected, JBT keeps its code.
  if (code_of_item(calculation_kinds, menu_item(ID_JBT), code)) tp::JBT(n_ph) = code;
  // Automatic is stored as 0, the value that info_phases recognises as automatic when the dialog
  // opens again.
  tp::ATZ(n_ph) = automatic_atz() ? 0.0f : get_real(ID_ATZ, tp::ATZ(n_ph));
}

void navigation() {
  // With no phases, n_ph and NPHASE are both 0, so first and last both hold and all four arrows
  // are off. On phase 1 of 3 only the two forward ones are on.
  const bool first = n_ph <= 1, last = n_ph >= tp::NPHASE;
  wdialogfieldstate(IDB_INICIO, first ? Disabled : Enabled);
  wdialogfieldstate(IDB_ATRAS, first ? Disabled : Enabled);
  wdialogfieldstate(IDB_AVANCE, last ? Disabled : Enabled);
  wdialogfieldstate(IDB_FIN, last ? Disabled : Enabled);
  wdialogfieldstate(IDB_BORRAR, n_ph > 0 ? Enabled : Disabled);
  // The model has no slot beyond the sixteenth phase.
  wdialogfieldstate(IDB_NUEVO, tp::NPHASE < max_phases ? Enabled : Disabled);
}

void phase_fields(bool on) {
  for (int id : {IDB_SymmetryDialog, ID_PHSNM, ID_JBT}) wdialogfieldstate(id, on ? Enabled : Disabled);
  wdialogfieldstate(IDB_ProfileContribDialog, on && tp::N_PATT > 0 ? Enabled : Disabled);
}

void move_to(int n) {
  store_page();
  n_ph = n;
  show_page();
  navigation();
}

void add_phase() {
  store_page();
  if (tp::NPHASE >= max_phases) return;
  ++tp::NPHASE;
  n_ph = tp::NPHASE;
  // A slot never read has no Brindley coefficient: it gets the reader's 1,
  // without which its phase could not be written.
  if (tp::IMORE(n_ph) == 0)
    for (int p = 1; p <= tp::N_PATT; ++p)
      if (tp::BRINL(n_ph, p) == 0.0f) tp::BRINL(n_ph, p) = 1.0f;
  show_page();
  // Item 1 is code 0 in calculation_kinds. It replaces the kind show_page took from the slot and
  // reaches the model at the next store_page.
  wdialogputoption(ID_JBT, 1);
  navigation();
  if (tp::NPHASE == 1) phase_fields(true);
}

void delete_current() {
  if (n_ph < 1) return;
  // The last phase needs no shifting: deleting phase 3 of 3 lowers the count and shows phase 2.
  // Deleting phase 2 of 3 calls delete_phase while NPHASE is still 3, and n_ph stays 2.
  if (n_ph == tp::NPHASE) {
    tp::NPHASE = std::max(0, tp::NPHASE - 1);
    n_ph = tp::NPHASE;
  } else {
    tp::delete_phase(n_ph);
    --tp::NPHASE;
  }
  show_page();
  navigation();
  // show_page returns early when n_ph is 0, so the name of the deleted phase has to be cleared
  // here.
  if (tp::NPHASE == 0) {
    phase_fields(false);
    wdialogputstring(ID_PHSNM, "");
  }
}

void one_phase_one_pattern() {
  if (tp::NPHASE == 1 && tp::N_PATT == 1) tp::JCONTR(1, 1) = 1;
}

// The kind on screen may not be stored yet, so the symmetry dialog is given the list's choice,
// with the model's code as fallback.
int selected_kind() {
  int code = n_ph > 0 ? tp::JBT(n_ph) : 0;
  code_of_item(calculation_kinds, menu_item(ID_JBT), code);
  return code;
}

}  // namespace

void info_phases() {
  // A control file announcing no phase holds none, though the engine's
  // reader counts one: the dialog shows none, and the phases added are
  // written.
  namespace rd = engine::read_pcr_mod::detail;
  if (rd::nph_file == 0) tp::NPHASE = 0;
  wdialogload(IDD_DialogInfoPhases);
  wdialograngereal(ID_ATZ, 0.0, 1.0e15);
  n_ph = tp::NPHASE > 0 ? 1 : 0;
  if (n_ph == 0) {
    phase_fields(false);
    wdialogputradiobutton(ID_ATZMode2);
    wdialogputreal(ID_ATZ, 0.0, "(f12.2)");
  } else {
    wdialogputradiobutton(std::fabs(tp::ATZ(1)) <= 0.001f ? ID_ATZMode1 : ID_ATZMode2);
    show_page();
  }
  navigation();
  if (tp::N_PATT == 0) wdialogfieldstate(IDB_ProfileContribDialog, Disabled);
  one_phase_one_pattern();
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogInfoPhases,
      [](int button) {
        switch (button) {
          case IDB_INICIO: move_to(1); break;
          case IDB_ATRAS: move_to(std::max(1, n_ph - 1)); break;
          case IDB_AVANCE: move_to(std::min(tp::NPHASE, n_ph + 1)); break;
          case IDB_FIN: move_to(tp::NPHASE); break;
          case IDB_NUEVO: add_phase(); break;
          case IDB_BORRAR: delete_current(); break;
          case IDB_SymmetryDialog:
            dialog_symmetry(n_ph, selected_kind());
            // The nested dialog selected its own forms, so this one must be selected again before
            // its fields are used.
            wdialogselect(IDD_DialogInfoPhases);
            break;
          case IDB_ProfileContribDialog:
            dialog_profilecontributions(n_ph);
            wdialogselect(IDD_DialogInfoPhases);
            break;
          case IDHELP: help_page("dialog_phases.htm"); break;
          case IDOK:
            store_page();
            one_phase_one_pattern();
            return true;
          // Cancel skips only the storing of the page shown; pages stored by earlier moves, and
          // phases added or deleted, stay as they are in the model.
          case IDCANCEL: return true;
          default: break;
        }
        return false;
      },
      [](int, const win_message& m) {
        if (inside(m) && (m.value1 == ID_ATZMode1 || m.value1 == ID_ATZMode2)) show_atz();
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogInfoPhases);
  // The true count must be saved before the next line changes it. Without phases nph_file becomes
  // 0 and NPHASE 1, and the next opening turns NPHASE back to 0.
  rd::nph_file = tp::NPHASE;
  if (tp::NPHASE == 0) tp::NPHASE = 1;  // the engine's count for a job without phases
}

}  // namespace scrivel::scrivel_phases
