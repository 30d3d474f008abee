// The pattern arithmetic of the Calculations menu: the sum, the difference
// and the average of the displayed patterns into the computed curve (slot
// Npat + 1, sup = 1), the multiplication of one pattern by coefficients and
// the normalisation of every displayed pattern to a highest intensity.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/calc/tqr_search.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using ld = long double;

// Falls back in two steps: the trimmed title if it has any text, otherwise the name part that
// get_name_directory splits from the slot's file name. The result can still be empty when the slot
// has neither.
std::string slot_legend(int i) {
  const std::string title = crystlib::trim(tp::data_file(i).title);
  if (!title.empty()) return title;
  std::string name, directory;
  tarquil::macros::get_name_directory(crystlib::trim(tp::data_file(i).name), name, directory);
  return crystlib::trim(name);
}

// Cuts to 128 characters; a shorter text passes through whole.
std::string computed_curve_comment(const std::string& text) { return text.substr(0, std::min<std::size_t>(text.size(), 128)); }

namespace {

constexpr int select_files_item = 108, save_sup_item = 112;  // File menu

// The lowest displayed loaded slot, 0 when none is displayed.
int reference_slot() {
  // Stops at Npat, so the computed curve in slot Npat + 1 can't become the reference of a new
  // calculation.
  for (int i = 1; i <= tp::Npat; ++i)
    if (tp::trace_pattern(i)) return i;
  return 0;
}

// Must be asked before anything is written to slot Npat + 1: with Npat equal to MaxCourbes that
// slot would lie past the last one.
bool room_for_computed_curve() {
  if (tp::Npat + 1 <= tp::MaxCourbes) return true;
  tp::trash_box = realwin::message_box(" No room for a computed curve (" + std::to_string(tp::MaxCourbes) +
                                           " patterns at most)", "Calculations", realwin::MB_ICONEXCLAMATION);
  return false;
}

// The false it returns becomes 0 in callers that return int, so "return no_data_on_screen()" both
// shows the box and reports that no curve was made.
bool no_data_on_screen() {
  tp::trash_box = realwin::message_box("! No data on screen!", "Calculations");
  return false;
}

void not_identical(std::string_view title) {
  tp::trash_box = realwin::message_box("! X values are not identical !", title);
  log_line(" => WARNING: X values are not identical !");
  log_line(" ");
}

// The sum of the displayed patterns with the reference's number of points
// into the computed curve; the legends of the slots that took part, in order.
std::vector<std::string> sum_into_computed(int f) {
  // Writes the Y values of slot Npat + 1 and nothing else. The caller has already checked that the
  // slot exists, and sets the abscissae, the number of points and tp::sup itself.
  const int c = tp::Npat + 1, m = tp::nombre_de_points(f);
  std::vector<ld> sum(static_cast<std::size_t>(m) + 1, 0.0L);
  std::vector<std::string> legends;
  for (int i = 1; i <= tp::Npat; ++i) {
    // A slot takes part if it is displayed and has exactly the reference's number of points. The
    // reference passes this test too, so a valid f gives at least one legend.
    if (!tp::trace_pattern(i) || tp::nombre_de_points(i) != m) continue;
    legends.push_back(slot_legend(i));
    // Points are paired by index, and a Y is added if its abscissa lies within 0.005 of the
    // reference's: 20.003 against 20.000 counts, 20.010 doesn't.
    for (int k = 1; k <= m; ++k)
      if (std::fabs(static_cast<ld>(tp::X(k, i)) - tp::X(k, f)) < 0.005L) sum[static_cast<std::size_t>(k)] += tp::Y(k, i);
  }
  for (int k = 1; k <= m; ++k) tp::Y(k, c) = static_cast<float>(sum[static_cast<std::size_t>(k)]);
  return legends;
}

// A real typed in a field; a blank field reads as 1.
bool read_real(const std::string& text, float& value) {
  std::string t = crystlib::trim(text);
  if (t.empty()) t = "1.";
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  // strtof must have consumed the whole text: "2.5" and "1e3" are accepted, "2.5x" is refused. On
  // refusal value keeps what the caller put in it and tp::ier stays at 1.
  tp::ier = end == t.c_str() + t.size() ? 0 : 1;
  if (tp::ier == 0) value = v;
  return tp::ier == 0;
}

std::string field_text(float v) {
  std::string t;
  text_helpers::transf_variable_text_formate(v, t);
  return t;
}

// The plot extents over the displayed patterns (used until the plot drawing
// gives its own).
void extents_of_displayed() {
  // The bounds start inverted, so the first point read replaces both.
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  // With tp::sup = 1 the range takes in the computed curve, with 0 it ends at the loaded patterns.
  for (int j = 1; j <= tp::Npat + tp::sup; ++j) {
    if (!tp::trace_pattern(j)) continue;
    for (int k = 1; k <= tp::nombre_de_points(j); ++k) {
      lo = std::min(lo, tp::Y(k, j));
      hi = std::max(hi, tp::Y(k, j));
    }
  }
  // Bounds still inverted mean that no displayed slot had a point; the previous extents are then
  // kept.
  if (lo > hi) return;
  tp::Ymini = tp::zoom_Ymin = lo;
  tp::Ymaxi = tp::zoom_Ymax = hi;
}

}  // namespace

// Replaceable hook, called without a null test by data_normalization, so whatever is assigned must
// be a real function. It is expected to leave the new extents in tp::zoom_Ymin and tp::zoom_Ymax,
// which are read straight after the call.
void (*refresh_extents)() = extents_of_displayed;

namespace {

// Returns 1 with the curve in slot Npat + 1 and tp::sup = 1, or 0 when there was nothing to add.
// The Y values are written by sum_into_computed; the rest of the slot is filled here once the sum
// is known to be valid.
int addition() {
  const int f = reference_slot();
  if (f == 0) return no_data_on_screen();
  if (!room_for_computed_curve()) return 0;
  const int c = tp::Npat + 1, m = tp::nombre_de_points(f);
  const std::vector<std::string> legends = sum_into_computed(f);
  // The reference counts as one legend, so a single legend means no other displayed pattern has
  // its number of points.
  if (legends.size() <= 1) {
    not_identical("Summed curve");
    tp::sup = 0;
    return 0;
  }
  // From here on loops that run to Npat + tp::sup include the new slot.
  tp::sup = 1;
  tp::nombre_de_points(c) = m;
  for (int k = 1; k <= m; ++k) tp::X(k, c) = tp::X(k, f);
  tp::data_file(c).title = "summed_curve";
  // The sum names what it added, not what the previous calculation made.
  std::string comment = "! Summed curve: " + legends.front();
  // Two slots with legends A and B give "! Summed curve: A + B".
  for (std::size_t k = 1; k < legends.size(); ++k) comment += " + " + legends[k];
  tp::sup_comment = computed_curve_comment(comment);
  log_line("          " + crystlib::trim(tp::sup_comment));
  return 1;
}

// Takes the same sum as addition, then divides it in place by the number of patterns that took
// part. At least two are needed, otherwise tp::sup goes back to 0 and no curve is offered.
int moyenne() {
  const int f = reference_slot();
  if (f == 0) return no_data_on_screen();
  if (!room_for_computed_curve()) return 0;
  const int c = tp::Npat + 1, m = tp::nombre_de_points(f);
  const std::vector<std::string> legends = sum_into_computed(f);
  const int count = static_cast<int>(legends.size());
  // The last legend that took part, as the average's comment keeps it.
  if (count > 0) tp::sup_comment = legends.back() + " \\ ";
  if (count <= 1) {
    not_identical("Averaged curve");
    tp::sup = 0;
    return 0;
  }
  tp::sup = 1;
  // The prefix has 17 characters, so keeping 111 of the legend holds the whole comment to 128, the
  // same limit as computed_curve_comment.
  tp::sup_comment = "! Average curve: " + tp::sup_comment.substr(0, 111);
  tp::nombre_de_points(c) = m;
  // Three patterns with Y values 3, 6 and 9 at one abscissa have the sum 18, which becomes 6.
  const ld inv = 1.0L / count;
  for (int k = 1; k <= m; ++k) {
    tp::X(k, c) = tp::X(k, f);
    tp::Y(k, c) = static_cast<float>(tp::Y(k, c) * inv);
  }
  tp::data_file(c).title = "averaged_curve";
  log_line("          " + crystlib::trim(tp::sup_comment));
  return 1;
}

}  // namespace

// Subtracts one of the two lowest displayed slots from the other, in the direction picked in the
// dialog. Returns the final tp::sup: 1 when at least one pair of points matched, 0 otherwise.
int soustraction() {
  int p = 0, q = 0;
  // The first displayed slot goes to p and the second to q; the loop ends as soon as q is set.
  for (int i = 1; i <= tp::Npat && q == 0; ++i)
    if (tp::trace_pattern(i)) (p == 0 ? p : q) = i;
  if (p == 0) return no_data_on_screen();
  if (q == 0) return 0;
  if (!room_for_computed_curve()) return 0;
  auto pair_text = [](int a, int b) {
    std::string t = slot_legend(a).substr(0, 64);
    // The separator gets just the room that is left: after a legend of 62 characters only " -"
    // fits, and after one of 64 nothing does.
    t += std::string(" - ").substr(0, 64 - t.size());
    t += slot_legend(b);
    return t.substr(0, 64);
  };
  const std::string text_a = pair_text(p, q), text_b = pair_text(q, p);
  std::vector<realwin::dialog_item> items(4);
  // Room for the longest text (64 characters): two titles joined by " - ".
  realwin::set_dialog_item(items, 1, realwin::DLG_RADIO, text_a, {}, 1, 10, 10, 290, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_RADIO, text_b, {}, 0, 10, 24, 290, 10);
  // One shared group makes the two radio buttons exclude each other.
  items[0].group = items[1].group = 1;
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "OK", {}, 0, 40, 42, 50, 14);
  realwin::set_dialog_item(items, 4, realwin::DLG_CANCEL, "Cancel", {}, 0, 120, 42, 50, 14);
  const int code = realwin::dialog_box(items, "- Difference curve -", tp::main_window, 0.3, 0.3, 0, 0,
                                       tp::dialog_box_font);
  // Cleared before the return code is looked at, so a cancel also withdraws the computed curve
  // that was there before.
  tp::sup = 0;
  if (code != realwin::IDOK) return 0;
  if (items[1].state == 1) {
    // After the swap p is always the pattern subtracted from and q the one subtracted, so the code
    // below needs a single direction.
    std::swap(p, q);
    tp::sup_comment = "! " + crystlib::trim(text_b);
  } else {
    tp::sup_comment = "! " + text_a;
  }
  tp::sup = 1;
  // Read after the swap, so that nb belongs to the q now in force and bounds the search over it.
  const int c = tp::Npat + 1, nb = tp::nombre_de_points(q);
  const int nmin = std::min(tp::nombre_de_points(p), nb);
  int count = 0;
  for (int i = 1; i <= nmin; ++i) {
    // A pattern of one point has no step: no partner is found.
    if (i > 1) tp::step = tp::X(i, p) - tp::X(i - 1, p);
    else tp::step = tp::nombre_de_points(p) >= 2 ? tp::X(2, p) - tp::X(1, p) : 0.0f;
    // A quarter of the local step of p: with a step of 0.02, abscissae less than 0.005 apart are
    // taken as the same. The absolute value keeps this valid for descending abscissae.
    const ld tol = std::fabs(0.25L * tp::step);
    // Patterns on the same grid match here index by index, without any search.
    if (std::fabs(static_cast<ld>(tp::X(i, p)) - tp::X(i, q)) < tol) {
      ++count;
      tp::X(count, c) = tp::X(i, p);
      tp::Y(count, c) = static_cast<float>(static_cast<ld>(tp::Y(i, p)) - tp::Y(i, q));
      continue;
    }
    // For shifted grids q is searched from count + 1 and the first abscissa within tolerance is
    // used. With p at 10.00, 10.02, 10.04 and q at 10.02, 10.04, 10.06, the first point finds no
    // partner, the second matches j = 1 and the third j = 2, so the curve has two points.
    for (int j = count + 1; j <= nb; ++j)
      if (std::fabs(static_cast<ld>(tp::X(i, p)) - tp::X(j, q)) < tol) {
        ++count;
        tp::X(count, c) = tp::X(j, q);
        tp::Y(count, c) = static_cast<float>(static_cast<ld>(tp::Y(i, p)) - tp::Y(j, q));
        break;
      }
  }
  if (count == 0) {
    not_identical("Difference curve");
    tp::sup = 0;
  } else {
    // The curve is packed: its length is the number of matched pairs, which can be less than that
    // of either pattern.
    tp::nombre_de_points(c) = count;
    tp::data_file(c).title = "difference_curve";
  }
  log_line("          " + crystlib::trim(tp::sup_comment));
  return tp::sup;
}

void enter_coef(int pat) {
  float cx = 1.0f, cy = 1.0f;
  std::vector<realwin::dialog_item> items(6);
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, "X multiplying coefficient:", {}, 0, 5, 8, 110, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_EDIT, "", field_text(cx), 0, 120, 6, 60, 12);
  realwin::set_dialog_item(items, 3, realwin::DLG_STATIC, "Y multiplying coefficient:", {}, 0, 5, 24, 110, 10);
  realwin::set_dialog_item(items, 4, realwin::DLG_EDIT, "", field_text(cy), 0, 120, 22, 60, 12);
  realwin::set_dialog_item(items, 5, realwin::DLG_OK, "OK", {}, 0, 30, 42, 50, 14);
  realwin::set_dialog_item(items, 6, realwin::DLG_CANCEL, "Cancel", {}, 0, 110, 42, 50, 14);
  const std::string title = ff::write("(I2)", {pat}) + "- " + slot_legend(pat);
  const int code = realwin::dialog_box(items, title, tp::main_window, 0.3, 0.3, 0, 0, tp::dialog_box_font);
  // Tells the loop in calculation_command whether to go on: 0 after a cancel ends it, 1 after OK
  // lets it reach the next pattern.
  tp::click_on_ok = 0;
  if (code != realwin::IDOK) return;
  tp::click_on_ok = 1;
  // Both fields are read before any data changes, so one unreadable coefficient leaves the pattern
  // untouched on both axes.
  if (!read_real(items[1].text, cx) || !read_real(items[3].text, cy)) return;
  // A coefficient under tp::eps, zero for instance, is replaced by 1, which leaves that axis as it
  // was rather than collapsing it.
  if (cx < tp::eps) cx = 1.0f;
  if (cy < tp::eps) cy = 1.0f;
  // sigY is scaled by the Y coefficient so that its ratio to Y is kept; it is touched only if this
  // pattern has it and the arrays are in use.
  const bool sig = tp::sigma(pat) && tp::sigma_arrays;
  for (int k = 1; k <= tp::nombre_de_points(pat); ++k) {
    tp::X(k, pat) = static_cast<float>(static_cast<ld>(cx) * tp::X(k, pat));
    tp::Y(k, pat) = static_cast<float>(static_cast<ld>(cy) * tp::Y(k, pat));
    if (sig) tp::sigY(k, pat) = static_cast<float>(static_cast<ld>(cy) * tp::sigY(k, pat));
  }
  log_line("          " + ff::write("(I3,2F8.4)", {pat, cx, cy}));
}

void data_normalization() {
  float rate = 100.0f;
  std::vector<realwin::dialog_item> items(4);
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, "Enter normalization rate: [100]:", {}, 0, 5, 8, 130, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_EDIT, "", field_text(rate), 0, 140, 6, 60, 12);
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "OK", {}, 0, 30, 26, 50, 14);
  realwin::set_dialog_item(items, 4, realwin::DLG_CANCEL, "Cancel", {}, 0, 110, 26, 50, 14);
  const int code = realwin::dialog_box(items, "Normalization:", tp::main_window, 0.3, 0.3, 0, 0, tp::dialog_box_font);
  tp::click_on_ok = 0;
  if (code == realwin::IDOK) {
    // An unreadable rate leaves at once with click_on_ok at 0: no pattern is scaled and the
    // extents aren't refreshed.
    if (!read_real(items[1].text, rate)) return;
    if (rate < tp::eps) rate = 100.0f;
    for (int i = 1; i <= tp::Npat + tp::sup; ++i) {
      const int n = tp::nombre_de_points(i);
      if (!tp::trace_pattern(i) || n <= 0) continue;
      float ymax = -std::numeric_limits<float>::max();
      for (int k = 1; k <= n; ++k) ymax = std::max(ymax, tp::Y(k, i));
      if (!(ymax > 0.0f)) continue;  // nothing to scale to: the slot stays as it is
      // With a rate of 100 and a highest Y of 250 the factor is 0.4, so a Y of 50 becomes 20. Each
      // slot has its own factor, hence relative heights between patterns change.
      const ld factor = static_cast<ld>(rate) / ymax;
      const bool sig = tp::sigma(i) && tp::sigma_arrays;
      for (int k = 1; k <= n; ++k) {
        tp::Y(k, i) = static_cast<float>(factor * tp::Y(k, i));
        if (sig) tp::sigY(k, i) = static_cast<float>(factor * tp::sigY(k, i));
      }
    }
    log_line("          ===> normalization_rate: " + ff::write("(F10.4)", {rate}));
    tp::click_on_ok = 1;
  }
  // Also reached after a cancel. The refresh has to come before the two copies below, which take
  // over the limits it sets.
  refresh_extents();
  tp::user_zoom_ymax = tp::zoom_Ymax;
  tp::user_zoom_ymin = tp::zoom_Ymin;
}

// Runs one menu command by its number. The result is 1 whether or not a curve came out, except for
// 615 and 616, which hand back the result of search_command.
int calculation_command(int id) {
  // Shared ending of the commands that make a curve. It does nothing unless tp::sup is 1, so a
  // cancelled or failed calculation neither redraws nor touches the menus.
  auto after_curve = [] {
    if (tp::sup != 1) return;
    redraw();
    realwin::update_menu_item(select_files_item, 0);
    realwin::update_menu_item(save_sup_item, 0);
    tp::peak_search = false;
    tp::background_search = true;
  };
  switch (id) {
    case 601:
      log_line("> Add Y data");
      // The comma puts both calls under the condition: without tp::sup_file neither runs.
      if (tp::sup_file) addition(), after_curve();
      return 1;
    case 602:
      log_line("> Plot difference curve");
      // soustraction takes the first two displayed slots, so the command insists on exactly two.
      if (tp::sup_file && tp::nb_pattern_to_plot == 2) soustraction(), after_curve();
      return 1;
    case 603:
      log_line("> Plot averaged curve");
      if (tp::sup_file) moyenne(), after_curve();
      return 1;
    case 604:
      log_line("> Multiply X and Y data by a given coefficient");
      for (int pat = 1; pat <= tp::Npat + tp::sup; ++pat) {
        if (!tp::trace_pattern(pat)) continue;
        enter_coef(pat);
        if (!tp::click_on_ok) break;
      }
      if (tp::click_on_ok) redraw();
      return 1;
    case 607:
      log_line("> Normalization of data");
      data_normalization();
      if (tp::click_on_ok) redraw();
      return 1;
    case 605: case 6061: case 6062: {
      static constexpr const char* logs[] = {"> Plot derivatived curve", "> Plot smoothed curve",
                                             "> Plot Fourier filtered curve"};
      log_line(logs[id == 605 ? 0 : id == 6061 ? 1 : 2]);
      if (tp::nb_pattern_to_plot != 1 || !tp::sup_file) return 1;
      if (id == 605) calcul_derivative();
      else if (id == 6061) calcul_smoothing();
      else calcul_fourier_filtering();
      // For 605 tp::sup alone decides; the smoothing and the Fourier filter must also have ended
      // with click_on_ok set.
      if (tp::sup == 1 && (id == 605 || tp::click_on_ok)) {
        tp::trace_pattern(tp::Npat + tp::sup) = true;
        after_curve();
      }
      return 1;
    }
    case 609:
      // The redraw computes the centroid of what it shows (calcul_centroide).
      log_line("> Centroid calculation");
      tp::centroide = true;
      redraw();
      // Switched off again so that the centroid belongs to this one redraw.
      tp::centroide = false;
      return 1;
    case 610:
      log_line("> Integration calculation");
      // The integration takes the clicks from the other mouse modes (the
      // redraw gives the mouse to the first mode that is on, and the
      // background and point modes come before it).
      tp::create_Background = tp::zelfit_calcul = tp::select_points = false;
      tp::selected_points_number = tp::zelfit_selected_point = tp::BG_num = 0;
      main_window::new_status();
      // A results file that cannot be written leaves the mode off: the
      // message has named the file.
      if (!open_integration_file()) return 1;
      tp::integration = true;
      redraw();
      return 1;
    case 620:
      log_line("> Linear fit of the microstructural data");
      linear_fit();
      return 1;
    case 615: case 616: return search_command(id);
    case 617:
      log_line("> FWHM calculation (Caglioti formula)");
      fwhm_calculation();
      return 1;
    case 618:
      log_line("> IRF calculation");
      irf_calculation();
      return 1;
    case 619:
      log_line("> Select and read IRF file");
      select_irf_file();
      return 1;
    default:
      // Not routed here by the control hook: its own "not implemented" box.
      main_window::report_not_implemented();
      return 1;
  }
}

}  // namespace tarquil::calc
