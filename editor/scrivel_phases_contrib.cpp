// The contribution of one phase to every pattern: whether it contributes,
// the kind of pattern, the peak shape, the source of the reflection list
// and the special controls of integrated-intensity data; one tab page per
// pattern.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/rc/scrivel_rc_phases.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_phases.h"
#include "engine/afpd_par.h"

namespace scrivel::scrivel_phases {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

// The number of tab pages, which also sizes the shown array; patterns beyond the seventh have no
// page here.
constexpr int pages = 7;
// JTYP -2 has no button, so a page with that code must not overwrite it unless the user picks
// another kind.
const std::vector<code_item> pattern_kinds = {{ID_JTYP1, 0}, {ID_JTYP2, 1}, {ID_JTYP3, -1},
                                              {ID_JTYP4, 2}, {ID_JTYP5, 3}, {ID_JTYP6, -3}};
// These are 1-based positions in peak_shapes and reflection_sources: item 5 is code 8, the
// numerical profile, and item 6 is code 4, the integrated intensities. Reordering either list
// means changing them too.
constexpr int numerical_item = 5, intensities_item = 6;

// Relies on the page identifiers being consecutive; the tab handling in
// dialog_profilecontributions inverts the same sum.
int page_of(int p) { return IDD_DialogProfileContributions1 + p - 1; }

// The two coefficients RMUB and RMUC mean different things depending on the data, hence the
// changing labels. When neither case applies the labels are left as they stand.
void labels(int ph, bool intensities) {
  if (intensities) {
    wdialogputstring(ID_LABRMUB, "Factor for excluding reflections [ < Factor * Sigma(I)]: ");
    wdialogputstring(ID_LABRMUC, "Weights are divide by reduced Chi**2 of precedent cycle: ");
  } else if (tp::JVIEW(ph) == 11 && std::abs(tp::JBT(ph)) == 2) {
    wdialogputstring(ID_LABRMUB, " Reflections on same cluster: Condition I");
    wdialogputstring(ID_LABRMUC, " Reflections on same cluster: Condition II");
  }
}

void shape_files() {
  const bool on = checked(ID_JCONTR) && menu_item(ID_NPRO) == numerical_item;
  wdialogfieldstate(ID_NUMFILE1, on ? Enabled : Disabled);
  wdialogfieldstate(ID_NUMFILE2, on ? Enabled : Disabled);
}

// The special-control fields follow the two check boxes and the list.
void special_fields(int ph) {
  const bool on = checked(ID_JCONTR) && checked(ID_IMORE);
  const bool intensities = menu_item(ID_IRF) == intensities_item;
  for (int id : {ID_BRINL, ID_RMUB, ID_RMUC}) wdialogfieldstate(id, on ? Enabled : Disabled);
  wdialogfieldstate(ID_RMUA, on && intensities ? Enabled : Disabled);
  labels(ph, intensities);
}

// The contribution box governs the whole page, so the two narrower functions come last and apply
// their own extra conditions.
void contribution_state(int ph) {
  const bool on = checked(ID_JCONTR);
  for (const auto& r : pattern_kinds) wdialogfieldstate(r.id, on ? Enabled : Disabled);
  wdialogfieldstate(ID_NPRO, on ? Enabled : Disabled);
  wdialogfieldstate(ID_IRF, on ? Enabled : Disabled);
  shape_files();
  special_fields(ph);
}

// What a page's three choices showed when it was filled.
struct shown_state {
  bool filled = false;  // a page never shown has nothing to store
  int jtyp = 0, npro = 0, irf = 0;
};
// Indexed by pattern number minus 1 and shared by the fill and save functions below; it is reset
// each time the dialog opens.
std::array<shown_state, pages> shown{};

int item_of_irf(int irf) {
  // Code -4 shares the item of code 4. Codes -2 and -3 match nothing and give 0, so the list is
  // not set for them.
  if (irf == -4) return intensities_item;
  for (size_t i = 0; i < reflection_sources.size(); ++i)
    if (reflection_sources[i].code == irf) return static_cast<int>(i) + 1;
  return 0;
}


// Fills the page of pattern p of the contribution dialog from the model;
// stores it into the model.
void subdialog_fillprofcontr(int ph, int p) {
  // Field calls act on the selected form, so the page must be selected before anything is read or
  // written.
  wdialogselect(page_of(p));
  if (tp::JCONTR(ph, p) == 0) {
    wdialogputcheckbox(ID_JCONTR, 0);
  } else {
    wdialogputcheckbox(ID_JCONTR, 1);
    put_radio(pattern_kinds, tp::JTYP(ph, p));
    for (size_t i = 0; i < peak_shapes.size(); ++i)
      if (peak_shapes[i].code == tp::NPRO(ph, p)) wdialogputoption(ID_NPRO, static_cast<int>(i) + 1);
    if (int k = item_of_irf(tp::IRF(ph, p))) wdialogputoption(ID_IRF, k);
  }
  wdialogputcheckbox(ID_IMORE, tp::IMORE(ph) != 0 ? 1 : 0);
  if (tp::IMORE(ph) != 0) {
    put_real(ID_BRINL, tp::BRINL(ph, p), 10, 3);
    put_real(ID_RMUB, tp::RMUB(ph, p), 10, 3);
    put_real(ID_RMUC, tp::RMUC(ph, p), 10, 3);
    if (tp::IRF(ph, p) == 4) put_real(ID_RMUA, tp::RMUA(ph, p), 10, 3);
  }
  int code = 0;
  // The snapshot is taken from the controls after filling, not from the model, because saving
  // compares control with control. The value -99 is no code of pattern_kinds, so any button picked
  // later counts as a change.
  shown_state& now = shown[static_cast<size_t>(p - 1)];
  now.filled = true;
  now.jtyp = get_radio(pattern_kinds, code) ? code : -99;
  now.npro = menu_item(ID_NPRO);
  now.irf = menu_item(ID_IRF);
  contribution_state(ph);
}

void subdialog_saveprofcontr(int ph, int p) {
  if (!shown[static_cast<size_t>(p - 1)].filled) return;
  wdialogselect(page_of(p));
  // Only the contribution flag is cleared; the kind, shape, source and coefficients stay in the
  // model and show again if the pattern is switched back on.
  if (!checked(ID_JCONTR)) {
    tp::JCONTR(ph, p) = 0;
    return;
  }
  tp::JCONTR(ph, p) = 1;
  // A control left as the page showed it keeps the model's code, so that
  // codes no control shows (JTYP -2, IRF -4, -3, -2) survive.
  const shown_state& was = shown[static_cast<size_t>(p - 1)];
  int code = 0;
  if (get_radio(pattern_kinds, code) && code != was.jtyp) tp::JTYP(ph, p) = code;
  const int shape = menu_item(ID_NPRO);
  if (shape >= 1 && shape <= static_cast<int>(peak_shapes.size()) && shape != was.npro)
    tp::NPRO(ph, p) = peak_shapes[static_cast<size_t>(shape - 1)].code;
  // With IRF -3 the list is not set at filling; if the user leaves it alone, source equals was.irf
  // and -3 stays. Picking item 5 instead stores code 3.
  const int source = menu_item(ID_IRF);
  if (source >= 1 && source <= static_cast<int>(reflection_sources.size()) && source != was.irf)
    tp::IRF(ph, p) = reflection_sources[static_cast<size_t>(source - 1)].code;
  // This flag is one per phase, shared by its pattern pages, while the coefficients below are held
  // per pattern.
  tp::IMORE(ph) = checked(ID_IMORE) ? 1 : 0;
  if (tp::IMORE(ph) == 1) {
    tp::BRINL(ph, p) = get_real(ID_BRINL, tp::BRINL(ph, p));
    // Tests the IRF stored just above, so choosing the integrated intensities and typing their
    // coefficient works in one visit to the page.
    if (tp::IRF(ph, p) == 4) tp::RMUA(ph, p) = get_real(ID_RMUA, tp::RMUA(ph, p));
    tp::RMUB(ph, p) = get_real(ID_RMUB, tp::RMUB(ph, p));
    tp::RMUC(ph, p) = get_real(ID_RMUC, tp::RMUC(ph, p));
  }
}

}  // namespace

void dialog_profilecontributions(int ph) {
  if (ph < 1) return;
  wdialogload(IDD_DialogProfileContributions);
  wdialogselect(IDD_DialogProfileContributions);
  char num[16];
  std::snprintf(num, sizeof num, "%3d", ph);
  wdialogtitle(std::string("Pattern Contribution Information for Phase ") + num);
  const int n_patt = std::clamp(tp::N_PATT, 0, pages);
  for (int p = n_patt + 1; p <= pages; ++p) wdialogtabstate(IDT_ProfileContributions, page_of(p), Disabled);
  shown = {};
  int current = 1;
  // Counting down leaves the lowest contributing pattern: if patterns 2 and 3 contribute, the
  // dialog opens on 2. With none it opens on page 1.
  for (int p = n_patt; p >= 1; --p)
    if (tp::JCONTR(ph, p) != 0) current = p;
  wdialogsettab(IDT_ProfileContributions, page_of(current));
  subdialog_fillprofcontr(ph, current);
  wdialogselect(IDD_DialogProfileContributions);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  wmessageenable(TabChangedMsgs, 1);
  // A loop of its own is needed because tab changes must be handled along with the fields and
  // buttons.
  for (bool done = false; !done;) {
    int kind = 0;
    win_message m;
    wmessage(kind, m);
    if (kind == CloseRequest) break;
    if (kind == TabChanged) {
      const int entered = m.value2 - IDD_DialogProfileContributions1 + 1;
      // Pages without a pattern are ignored. So is the current page, since filling it again from
      // the model would lose what has been typed.
      if (entered < 1 || entered > n_patt || entered == current) continue;
      // Saving comes before filling because each selects its own page, and because the new page
      // shows the phase-wide flag that the old one may just have changed.
      subdialog_saveprofcontr(ph, current);
      current = entered;
      subdialog_fillprofcontr(ph, current);
    } else if (kind == FieldChanged && inside(m) && m.win == page_of(current)) {
      wdialogselect(m.win);
      switch (m.value1) {
        case ID_JCONTR: contribution_state(ph); break;
        case ID_NPRO: shape_files(); break;
        case ID_IRF: special_fields(ph); break;
        case ID_IMORE:
          if (!checked(ID_IMORE)) info_message("Disabling this option could be affect other options. See the manual");
          // The message box comes in between, so the page is selected again before its fields are
          // set.
          wdialogselect(m.win);
          special_fields(ph);
          break;
        default: break;
      }
    } else if (kind == PushButtonMsg && m.win == IDD_DialogProfileContributions) {
      switch (m.value1) {
        case IDOK:
          // Pages never opened are skipped by their filled flag, so OK leaves the model's values
          // of those patterns as they were.
          for (int p = 1; p <= n_patt; ++p) {
            wdialogsettab(IDT_ProfileContributions, page_of(p));
            subdialog_saveprofcontr(ph, p);
          }
          done = true;
          break;
        case IDCANCEL: done = true; break;
        case IDHELP: help_page("dialog_phapatcontrib.htm"); break;
        default: break;
      }
    }
  }
  wmessageenable(TabChangedMsgs, 0);
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogProfileContributions);
}

}  // namespace scrivel::scrivel_phases
