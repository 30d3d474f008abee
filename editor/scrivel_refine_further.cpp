// The further parameters of a phase (dialog 172): their number, one name
// each for all patterns, and for the pattern chosen on the phase page each
// parameter's value (profile slot 97 + i) with its codeword.
#include <algorithm>
#include <string>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_cells.h"
#include "engine/afpd_par.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

namespace tp = engine::tessival_params;
using namespace winteracter;
using namespace scrivel::rc;

namespace {

constexpr int first_slot = 97;  // parameter i is profile slot 97 + i

std::string parameter_label(int i) {
  return "Parameter #" + crystlib::pad(std::to_string(i), 3);
}

int count_field() {
  int n = 0;
  return read_count(ID_NFurther, max_further, n) ? n : 0;
}

// A name the control file reads back as one item: one word of at most nine
// characters that does not begin with a comment mark.
bool readable_name(const std::string& t) {
  const std::string v = crystlib::trim(t);
  return !v.empty() && v.size() <= static_cast<size_t>(tp::len_NAMEF) && v.find_first_of(" \t") == std::string::npos &&
         v.front() != '!' && v.front() != '#';
}

}  // namespace

void dialog_refpha_futher(int j, int p) {
  wdialogload(IDD_Further);
  wdialogcolour(ID_NFurther, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_NFurther, 0, max_further);
  wdialogtitle("Futher Parameters: " + phase_pattern_tag(j, p, " "));
  // A count read from a file beyond what the grid holds shows the grid's
  // rows; the rest stay in the model as they are unless the count changes.
  const int furth = std::clamp(tp::IFURT(j), 0, max_further);
  std::vector<cell_ref> cells;
  auto cells_of = [&](int n) {
    std::vector<cell_ref> c;
    for (int i = 1; i <= n; ++i)
      c.push_back({IDG_Further, 2, i, &tp::PAR(j, first_slot + i, p), &tp::APAR(j, first_slot + i, p), "(f10.4)"});
    return c;
  };
  if (furth == 0) {
    wdialogfieldstate(IDG_Further, Disabled);
  } else {
    wdialogputinteger(ID_NFurther, furth);
    wgridrows(IDG_Further, furth);
    for (int i = 1; i <= furth; ++i) {
      wgridlabelrow(IDG_Further, i, parameter_label(i));
      wgridputcellstring(IDG_Further, 1, i, crystlib::pad(tp::NAMEF(j, i), tp::len_NAMEF));
    }
    cells = cells_of(furth);
    fill_cells(cells);
  }
  dialog_loop d;
  d.id = IDD_Further;
  d.help_page = "dialog_refphapatfurther.htm";
  d.step_of = [](int) { return 3; };
  d.format_of = [](const win_message&) { return std::string("(f10.4)"); };
  d.markable = [&] { return cells_of(count_field()); };
  d.on_change = [&](const win_message& m) {
    if (m.value2 != ID_NFurther) return;
    const int n = count_field();
    if (n == 0) {
      wdialogfieldstate(IDG_Further, Disabled);
      return;
    }
    const int old = winfogrid(IDG_Further, GridRows);
    wgridrows(IDG_Further, n);
    for (int r = old + 1; r <= n; ++r)
      for (int c = 1; c <= 3; ++c) wgridclearcell(IDG_Further, c, r);
    for (int r = 1; r <= n; ++r) wgridlabelrow(IDG_Further, r, parameter_label(r));
    wdialogfieldstate(IDG_Further, Enabled);
  };
  d.on_ok = [&] {
    int n = 0;
    if (!read_count(ID_NFurther, max_further, n)) {
      dialog_aids::error_message("The number of further parameters is 0 to " + std::to_string(max_further));
      return false;
    }
    const std::vector<cell_ref> now = cells_of(n);
    cell_values got;
    if (!read_cells(now, got)) {
      dialog_aids::error_message("Some fields are undefined");
      return false;
    }
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      std::string t;
      wgridgetcellstring(IDG_Further, 1, i, t);
      if (!readable_name(t)) {
        dialog_aids::error_message("The name of further parameter " + std::to_string(i) +
                                   " must be one word of at most 9 characters");
        return false;
      }
      names.push_back(crystlib::trim(t));
    }
    // The control file keeps a phase's special reflections in the same
    // slots: a count they would overlap would not read back.
    for (int q = 1; q <= tp::N_PATT && n > 0; ++q) {
      if (tp::Nref_sp(j, q) <= 0) continue;
      int m0 = 0;
      for (int r = 1; r < j; ++r) m0 += std::max(tp::Nref_sp(r, q), 0);
      if (3 * m0 < n) {
        dialog_aids::error_message("The special reflections of phase " + std::to_string(j) + " in pattern " +
                                   std::to_string(q) + " take the slots of further parameters");
        return false;
      }
    }
    // Parameters beyond the former count start at 0, not refined, in the
    // patterns this dialog does not show.
    for (int i = std::max(tp::IFURT(j), 0) + 1; i <= n; ++i)
      for (int q = 1; q <= tp::N_PATT; ++q)
        if (q != p) tp::PAR(j, first_slot + i, q) = 0, tp::APAR(j, first_slot + i, q) = 0;
    // A count the grid cannot show (beyond its rows, or below 0), read from
    // a file, stays unless changed.
    if (n != furth) tp::IFURT(j) = n;
    for (int i = 1; i <= n; ++i) tp::NAMEF(j, i) = crystlib::pad(names[static_cast<size_t>(i - 1)], tp::len_NAMEF);
    store_cells(now, got);
    return true;
  };
  run_dialog(d);
}

}  // namespace scrivel::scrivel_refinement
