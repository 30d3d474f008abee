// The parameter dialogs of the single-peak fits: the whole starting model of
// a window chosen with the mouse (window, wavelengths or d-to-TOF
// coefficient, global parameters, one row a peak with its keep box, cycles),
// written back into the model on OK. A field that does not read is named in
// a message and the dialog comes back; no fit runs on a half-read model.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/fit/tqr_fit_detail.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::fit {

namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace ff = crystlib::fortran_format;
using realwin::dialog_item;

namespace {

// Shows the starting model of a constant-wavelength or time-of-flight fit as a dialog and takes
// the edited values back. Both entry functions first set defaults in the shared model arrays pv
// and code, then let the builder lay out the items and run the dialog. The builder numbers edit
// fields and check boxes in the order they are added, and the reading code relies on those
// numbers, so layout and reading must change together. On OK the fields are parsed, the peaks
// filtered and packed, and the flags set that tell the caller what to do next. An unreadable field
// sets reopen_dialog and leaves early.
constexpr int max_dialog_items = 512;

// The fields are filled through this text and parsed back from it on OK, so even an untouched
// field returns to the model as the formatted value, not as the original float.
std::string text_of(float v) {
  std::string t;
  macros::transf_variable_text_formate(v, t);
  return t;
}

// The builder of a dialog: items in order, the edit fields and check boxes
// numbered as they come.
struct builder {
  std::vector<dialog_item> items;
  // These hold item numbers, which start at 1, so the k-th field is items[edits[k-1]-1]. Callers
  // address fields and boxes by k and need not know how many captions or buttons lie between them.
  std::vector<int> edits, checks;
  int n = 0;
  void text(const std::string& caption, double x, double y, double h = 0) {
    realwin::set_dialog_item(items, ++n, realwin::DLG_STATIC, caption, {}, 0, x, y, 0, h);
  }
  void edit(const std::string& value, double x, double y, double w) {
    realwin::set_dialog_item(items, ++n, realwin::DLG_EDIT, "", value, 0, x, y, w, 0);
    edits.push_back(n);
  }
  void check(bool on, double x, double y) {
    realwin::set_dialog_item(items, ++n, realwin::DLG_CHECK, "", {}, on ? 1 : 0, x, y, 10, 0);
    checks.push_back(n);
  }
  void button(int kind, const std::string& caption, double x, double y, double w = 0) {
    realwin::set_dialog_item(items, ++n, kind, caption, {}, 0, x, y, w, 0);
  }
  void radio(const std::string& caption, bool on, double x, double y) {
    realwin::set_dialog_item(items, ++n, realwin::DLG_RADIO, caption, {}, on ? 1 : 0, x, y, 90, 0);
  }
  // A caption, its field and its refine box.
  void parameter(const std::string& caption, float value, bool on, double x, double y) {
    // A parameter row adds one field and one box, so it advances both numberings by one. The
    // window limits add fields without boxes, which is why a value's field number and box number
    // differ.
    text(caption, x, y, 10);
    edit(text_of(value), x + 60, y, 50);
    check(on, x + 115, y);
  }
  // The window limits: "Xmin:", "Xmax:" on the first row.
  void window(float lo, float hi) {
    text("Xmin:", 10, 5, 10);
    edit(text_of(lo), 70, 5, 50);
    text("Xmax:", 145, 5, 10);
    edit(text_of(hi), 205, 5, 50);
  }
  void backgrounds(float left, bool left_on, float right, bool right_on) {
    parameter("Left background:", left, left_on, 10, 27);
    parameter("Right background:", right, right_on, 145, 27);
  }
  // One row a peak from y0 + 11: its number, then per values and boxes.
  void peaks(int npk, int per, double y0, const farray<float, 1>& pv, const farray<int, 1>& code, int first) {
    for (int n = 1; n <= npk; ++n) {
      const double y = y0 + 11.0 * n;
      text(std::to_string(n), 10, y);
      // Index of the peak's first value in the packed parameter array: with first = 12 and per =
      // 4, peak 2 starts at 12 + 4 = 16.
      const int p = first + per * (n - 1);
      for (int j = 0; j < per; ++j) {
        edit(text_of(pv(p + j)), 50 + 80.0 * j, y, 50);
        check(code(p + j) != 0, 105 + 80.0 * j, y);
      }
    }
  }
  // The cycles row, the four buttons and the keep boxes.
  void closing(int npk, int icyc, double y0, double yc) {
    text("Number of cycles:", 10, yc, 10);
    edit(std::to_string(icyc), 70, yc, 20);
    const double yb = yc + 22;
    button(realwin::DLG_OK, "", 50, yb);
    button(realwin::DLG_CANCEL, "", 150, yb);
    button(realwin::DLG_PUSH, "Add peak(s)", 250, yb);
    button(3, "Load IRF file", 350, yb, 50);
    // The keep boxes are drawn on the peak rows but added after the other boxes, so their numbers
    // follow the peak flags; select_peaks counts on this order. They start set, so an untouched
    // dialog drops no peak by its box.
    for (int n = 1; n <= npk; ++n) check(true, 25, y0 + 11.0 * n);
  }
  bool checked(int k) const { return items[static_cast<std::size_t>(checks[static_cast<std::size_t>(k - 1)] - 1)].state == 1; }
  // A blank field becomes "0.0", both in the text returned and in the stored item, so clearing a
  // field means zero rather than a read error.
  std::string field(int k) {
    std::string& t = items[static_cast<std::size_t>(edits[static_cast<std::size_t>(k - 1)] - 1)].text;
    if (trimmed(t).empty()) t = "0.0";
    return t;
  }
};

// Reads field k as a real (or an integer); false after the message naming it.
template <class T>
bool read_field(builder& b, int k, T& v, const char* name) {
  // The value is read into a local, so v keeps its old content when the read fails.
  T r = 0;
  const std::string t = b.field(k);
  // A text can parse and still give infinity or NaN, which would spread through the fit, so such a
  // value is refused like an unreadable one.
  if (ff::read(t, "*", {r}).iostat != 0 || !std::isfinite(double(r))) {
    tp::ier = 1;
    realwin::message_box(std::string(" ! Unreadable value of ") + name + ": " + trimmed(t) + " !", "Warning!");
    // The caller returns at once on false; this flag is what tells the code around the dialog to
    // show it again.
    reopen_dialog = true;
    return false;
  }
  tp::ier = 0;
  v = r;
  return true;
}

// The id is reset even when the window no longer exists, so a stale id is not used later.
void close_help_window() {
  if (realwin::window_exists(tp::Tarquil_ins_window)) realwin::destroy_window(tp::Tarquil_ins_window);
  tp::Tarquil_ins_window = 0;
}

// Keeps the peaks whose keep box is set (all when none is) and that lie
// strictly inside the window, packed in row order; per peak `per` values
// from `first`. Returns the number kept.
int select_peaks(const builder& b, int nglobal_checks, int npk, int per, farray<float, 1>& pv, farray<int, 1>& code,
                 int first, float lo, float hi) {
  // Number of the last box before the keep boxes: the global flags, then per flags for each peak.
  // For three constant-wavelength peaks it is 11 + 4 * 3 = 23, and peak 1 has keep box 24.
  const int keep0 = nglobal_checks + per * npk;
  bool any = false;
  for (int k = 1; k <= npk; ++k) any = any || b.checked(keep0 + k);
  std::vector<float> v;
  std::vector<int> c;
  int kept = 0;
  for (int k = 1; k <= npk; ++k) {
    const int p = first + per * (k - 1);
    if (any && !b.checked(keep0 + k)) continue;
    // Written as a negated test so that a NaN position is dropped too. A peak exactly on a window
    // limit is also dropped, and a window with its limits reversed keeps none.
    if (!(pv(p) > lo && pv(p) < hi)) continue;
    ++kept;
    for (int j = 0; j < per; ++j) {
      v.push_back(pv(p + j));
      c.push_back(code(p + j));
    }
  }
  // With three peaks of four values from 12 and the second box cleared, peak 3 moves from 20..23
  // to 16..19. Entries past the kept peaks are not erased, so the caller must lower npeak for them
  // to be ignored.
  for (int m = 0; m < per * kept; ++m) {
    pv(first + m) = v[static_cast<std::size_t>(m)];
    code(first + m) = c[static_cast<std::size_t>(m)];
  }
  return kept;
}

// Cancel (2), "Load IRF file" (3, then the choice of a resolution file) and
// "Add peak(s)" (any other code).
void other_outcome(int code) {
  // The three flags are set together so that none survives from an earlier dialog: Cancel clears
  // them all, while adding peaks also sets zelfit_calcul.
  tp::add_peaks = code != 2 && code != 3;
  tp::load_irf_file = code == 3;
  tp::zelfit_calcul = tp::add_peaks;
  if (code == 3) calc::select_irf_file();
}

void no_reflexions(const char* range) {
  const std::string t = std::string(" !! No reflexions in the ") + range + " range !!";
  realwin::message_box(t, "Warning!");
  if (tp::log_file) {
    main_window::write_log_file(" => !! No reflexions in the " + std::string(range) + " range !!");
    main_window::write_log_file(" ");
  }
}

// A model of a file job with more background points keeps its first and
// last ones (the dialog holds two); the peaks move down with their values
// and flags.
void repack_background(int first_background, int per, int& n_ba, farray<float, 1>& bac_pos,
                       farray<float, 1>& pv, farray<int, 1>& code, int npk) {
  if (n_ba <= 2) return;
  const int old_first_peak = first_background + n_ba;
  // The last background must move before the peaks do. With three points from index 10 the last
  // one is at 12, the very slot the first peak, coming from 13, is about to take.
  pv(first_background + 1) = pv(first_background + n_ba - 1);
  code(first_background + 1) = code(first_background + n_ba - 1);
  bac_pos(2) = bac_pos(n_ba);
  // The peaks move to lower indices, so copying upwards reads each value before it is overwritten,
  // even where source and target overlap.
  for (int m = 0; m < per * npk; ++m) {
    pv(first_background + 2 + m) = pv(old_first_peak + m);
    code(first_background + 2 + m) = code(old_first_peak + m);
  }
  n_ba = 2;
}

}  // namespace

void cwl_dialog_box_zelfit_parameters() {
  // Cleared on entry, so after the call it is true only if a field of this dialog failed to read.
  reopen_dialog = false;
  tp::nb_item_fit = tp::nb_item;
  // Saved here because the radio buttons overwrite create_IRF_file on OK.
  tp::create_IRF_file_previous_run = tp::create_IRF_file;
  const int npk = tp::npeak;
  // The constant-wavelength dialog has 55 fixed items and ten a peak: its number, four fields,
  // four flags and the keep box. The limit thus admits 45 peaks (505 items) and refuses 46 (515).
  // The test comes before the model is touched; adding a control to the layout means raising the
  // constant here.
  if (10 * npk + 55 > max_dialog_items) {
    realwin::message_box(ff::write("(A,I4,A)", {" !! Too many peaks for the dialog (", npk, ") !!"}), "Warning!");
    tp::add_peaks = tp::load_irf_file = tp::zelfit_calcul = false;
    return;
  }
  auto& pv = cw::vs.pv;
  auto& code = cw::vs.code;
  // Must run while n_ba still holds the old count, since that count locates the peaks. Afterwards
  // they start at 12, the index written out in the rest of this function.
  repack_background(10, 4, cw::n_ba, cw::bac_pos, pv, code, npk);
  float wave1 = tp::alpha1, wave2 = tp::alpha2;
  // Model defaults, whatever the outcome.
  cw::n_ba = 2;
  if (!tp::IRF_known) {
    pv(4) = pv(5) = 0.0f;
    code(4) = code(5) = 0;
  }
  pv(7) = 0.0f;
  code(7) = 0;
  if (tp::IRESO != -1) pv(9) = 0.0f;
  code(9) = 0;
  // A tiny Eta0 is raised to a floor and its flag cleared; on a fresh start the block below may
  // set the flag again, so the order of the two decides the box shown.
  if (pv(8) < 1.0e-4f) {
    pv(8) = 1.0e-4f;
    code(8) = 0;
  }
  if (cw::c.icyc == 0) cw::c.icyc = 30;
  if (pv(1) < tp::eps) pv(1) = tp::ratio_I;
  const bool fresh = !tp::zelfit_again;
  // Default refinement flags are set just for a first fit; when fitting again the flags the user
  // left are kept. The peak's third parameter is freed only for a single peak.
  if (fresh) {
    code(10) = code(11) = 1;
    if (npk > 1 && tp::IRESO == 0) code(6) = 1;
    if (tp::IRESO != -1) code(8) = 1;
    for (int k = 1; k <= npk; ++k) {
      const int p = cwl_peak(k);
      code(p) = code(p + 1) = 1;
      if (npk == 1) code(p + 2) = 1;
    }
  }

  builder b;
  // From here the order of calls fixes the numbers used on OK. Fields: 1-2 window, 3-4
  // wavelengths, 5 ratio, 6-7 backgrounds, 8-15 the table below, 16 onwards the peaks, then the
  // cycles. Boxes: 1 ratio, 2-3 backgrounds, 4-11 the table, 12 onwards the peaks, then the keep
  // boxes.
  b.window(cw::ain, cw::afin);
  b.text("lambda1 (\xC3\x85):", 10, 16, 10);
  b.edit(text_of(wave1), 70, 16, 50);
  b.text("lambda2 (\xC3\x85):", 145, 16, 10);
  b.edit(text_of(wave2), 205, 16, 50);
  b.text("I(Ka2)/I(Ka1) ratio:", 280, 16, 10);
  b.edit(text_of(pv(1)), 340, 16, 50);
  b.check(code(1) != 0, 395, 16);
  b.backgrounds(pv(10), code(10) != 0, pv(11), code(11) != 0);
  struct row {
    const char* caption;
    int j;
    double x, y;
  };
  // The middle number is the index in pv and code. The rows must stay in index order 2 to 9,
  // because the reading code maps fields 8-15 and boxes 4-11 by position.
  static const row rows[] = {{"Asymmetry (S_L):", 2, 10, 38}, {"Asymmetry (D_L):", 3, 145, 38}, {"U:", 4, 10, 49},
                             {"V:", 5, 145, 49},              {"W:", 6, 280, 49},              {"Z:", 7, 10, 60},
                             {"Eta0:", 8, 10, 71},            {"X:", 9, 145, 71}};
  for (const row& r : rows) b.parameter(r.caption, pv(r.j), code(r.j) != 0, r.x, r.y);
  static const char* const heads[5] = {" Peak", " Position", " Intensity", " Shift FWHM", " Shift eta"};
  static const double head_x[5] = {5, 65, 140, 225, 305};
  for (int j = 0; j < 5; ++j) b.text(heads[j], head_x[j], 93);
  b.peaks(npk, 4, 93, pv, code, 12);
  const double yc = 115 + 11.0 * npk;
  b.closing(npk, cw::c.icyc, 93, yc);
  // The radio buttons must stay the last three items, since their states are found by counting
  // back from the end.
  b.radio("no .IRF/.IPC output file", !tp::create_IRF_file && !tp::create_IPC_file, 150, yc);
  b.radio("Create .IRF file", tp::create_IRF_file, 240, yc);
  b.radio("Create .IPC file", tp::create_IPC_file && !tp::create_IRF_file, 330, yc);

  const int code_closed = realwin::dialog_box(b.items, "Starting parameters for CWL data profile fitting procedure", 0,
                                              0, 0, 450, 0, tp::dialog_box_font);
  // 1 is the OK button; the other codes go to other_outcome, which leaves the typed values unread.
  if (code_closed == 1) {
    float ain = 0, afin = 0;
    int icyc = 0;
    // Everything is read first; the model changes only when all fields read.
    std::vector<float> g(15, 0.0f);
    static const char* const names[15] = {"Xmin", "Xmax", "lambda1", "lambda2", "ratio", "left background",
                                          "right background", "S_L", "D_L", "U", "V", "W", "Z", "Eta0", "X"};
    for (int k = 1; k <= 15; ++k)
      if (!read_field(b, k, g[static_cast<std::size_t>(k - 1)], names[k - 1])) return;
    std::vector<float> peaks(static_cast<std::size_t>(4 * npk));
    for (int m = 0; m < 4 * npk; ++m)
      if (!read_field(b, 16 + m, peaks[static_cast<std::size_t>(m)], "a peak parameter")) return;
    if (!read_field(b, 16 + 4 * npk, icyc, "the number of cycles")) return;
    ain = g[0];
    afin = g[1];
    cw::ain = ain;
    cw::afin = afin;
    cw::bac_pos(1) = ain;
    cw::bac_pos(2) = afin;
    cw::rla1 = g[2];
    cw::rla2 = g[3];
    // Copied to the plot's wavelengths too, from which the next opening of this dialog fills its
    // fields.
    tp::alpha1 = cw::rla1;
    tp::alpha2 = cw::rla2;
    pv(1) = g[4];
    tp::ratio_I = pv(1);
    pv(10) = g[5];
    pv(11) = g[6];
    pv(2) = g[7];
    pv(3) = g[8];
    // g counts from 0 and holds the window, wavelengths, ratio, backgrounds and asymmetries first,
    // so U, the parameter with index 4, is g[9].
    for (int j = 4; j <= 7; ++j) pv(j) = g[static_cast<std::size_t>(j + 5)];
    pv(8) = g[13];
    pv(9) = g[14];
    for (int m = 0; m < 4 * npk; ++m) pv(12 + m) = peaks[static_cast<std::size_t>(m)];
    // Large counts are cut to 99, so 150 becomes 99. There is no lower limit, and a zero turns
    // into 30 the next time the dialog is built.
    cw::c.icyc = std::min(icyc, 99);
    // Boxes 6, 7, 9 and 11 (U, V, Z and X) are not copied back, so those four flags keep the
    // values they had when the dialog opened.
    code(1) = b.checked(1);
    code(10) = b.checked(2);
    code(11) = b.checked(3);
    code(2) = b.checked(4);
    code(3) = b.checked(5);
    code(6) = b.checked(8);
    code(8) = b.checked(10);
    for (int m = 1; m <= 4 * npk; ++m) code(11 + m) = b.checked(11 + m);
    // Item numbers start at 1 and vector indices at 0, so index n - 2 is the second radio button,
    // the .IRF one, and n - 1 the third. With one peak there are 65 items, and the .IRF button is
    // item 64 at index 64 - 1 = 63.
    const int radio0 = b.n - 2;
    const bool r2 = b.items[static_cast<std::size_t>(radio0)].state == 1;
    const bool r3 = b.items[static_cast<std::size_t>(radio0 + 1)].state == 1;
    tp::create_IRF_file = r2;
    tp::create_IPC_file = r3 && !r2;
    if (tp::create_IPC_file) {
      if (tp::IRF_known) {
        tp::file_name = trimmed(tp::scroll_name.irf);
        if (!tp::Lecture_ok) {
          realwin::message_box("Problem reading the " + trimmed(tp::scroll_name.irf) + " IRF file", "Tarquil");
          tp::IRF_known = false;
          tp::create_IPC_file = false;
        }
      } else {
        realwin::message_box("!! I.R.F. missing !!", "Tarquil");
      }
    }
    // Comes after values and flags are stored, because it filters and packs them in place using
    // the new window.
    const int kept = select_peaks(b, 11, npk, 4, pv, code, 12, ain, afin);
    if (kept == 0) {
      no_reflexions("angular");
      tp::npeak = 0;
    } else if (kept < npk) {
      tp::npeak = kept;
      tp::zelfit_selected_point = 2 * kept + 2;
    }
    // Without two wavelengths and a ratio there is no second line to model, and this branch also
    // keeps the division below away from a zero rla1. With 1.5406 and 1.5444 the other branch
    // gives rla of about 1.00247.
    if (cw::rla1 < tp::eps || cw::rla2 < tp::eps || pv(1) < tp::eps) {
      cw::jobtyp = 2;
      cw::rla = 1.0f;
    } else {
      cw::rla = cw::rla2 / cw::rla1;
      cw::jobtyp = 1;
    }
    cw::icont = 0;
    cw::inter = 1;
    tp::add_peaks = tp::load_irf_file = false;
    tp::zelfit_calcul = true;
    // npeakx is set first because the line builder counts peaks by it, not by npeak. Chi2 is
    // passed as zero since the fit has not run yet. A failed write shows its message but does not
    // stop the fit.
    if (tp::file_ZELFIT) {
      // The starting model in the layout of the new starting file, which the
      // reader of fit input files takes back.
      cw::npeakx = tp::npeak;
      write_whole(in_data_directory("old_zelfit_CWL.pik"), cwl_new_file_lines(0.0f));
    }
  } else {
    other_outcome(code_closed);
  }
  // Runs after Cancel as well as OK. Here a too small Eta0 becomes twice the threshold, so a zero
  // typed in the dialog does not reach the fit.
  if (pv(8) < 1.0e-4f) pv(8) = 2.0e-4f;
  // The switch is only turned on here; setting both asymmetries back to zero does not turn it off.
  if (pv(2) > 1.0e-6f || pv(3) > 1.0e-6f) cw::asymmetry_switch = true;
  close_help_window();
}

void tof_dialog_box_zelfit_parameters() {
  reopen_dialog = false;
  tp::nb_item_fit = tp::nb_item;
  const int npk = tp::npeak;
  // The time-of-flight dialog has 43 fixed items and 14 a peak (number, six fields, six flags,
  // keep box), so 33 peaks make 505 items and fit, while 34 make 519 and do not.
  if (14 * npk + 43 > max_dialog_items) {
    realwin::message_box(ff::write("(A,I4,A)", {" !! Too many peaks for the dialog (", npk, ") !!"}), "Warning!");
    tp::add_peaks = tp::load_irf_file = tp::zelfit_calcul = false;
    tp::Lecture_ok = true;
    return;
  }
  auto& pv = tof::vs.pv;
  auto& code = tof::vs.code;
  repack_background(7, 6, tof::n_ba, tof::bac_pos, pv, code, npk);
  tof::n_ba = 2;
  if (tof::c.icyc == 0) tof::c.icyc = 30;
  const float C = tof::d_to_tof;
  // The window's centre as a d-spacing; a window not yet chosen (at zero)
  // leaves the values as they are rather than showing NaN or infinity.
  const double d = C > tp::eps ? (double(tof::afin) + tof::ain) / (2.0 * C) : 0.0;
  // These three values are worked out again at each opening, replacing earlier ones. For a window
  // of 9000 to 11000 and a coefficient of 5000, d is 20000 / 10000 = 2, so alpha is alfa1 / 2 +
  // alfa0 and beta is beta1 / 16 + beta0.
  if (C > tp::eps && d > 0.0 && std::isfinite(d)) {
    pv(1) = float(calc::alfa1 / d + calc::alfa0);
    pv(2) = float(calc::beta1 / (d * d * d * d) + calc::beta0);
    const double s2 = calc::sig2 * d * d * d * d + calc::sig1 * d * d + calc::sig0;
    // Turns the Gaussian variance into a full width at half maximum. Resolution coefficients can
    // make the variance negative at some d, so it is held at zero before the root.
    const double hg = std::sqrt(std::max(0.0, 8.0 * std::log(2.0) * s2));
    const double hl = calc::gamma2 * d * d + calc::gamma1 * d + calc::gamma0;
    // The Thompson-Cox-Hastings pseudo-Voigt: the fifth root joins Gaussian and Lorentzian widths
    // into one total width, and the cubic below gives the mixing from the Lorentzian share. A pure
    // Lorentzian has q = 1 and the coefficients add up to 1; a pure Gaussian gives 0.
    const double H = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                  4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                              0.2);
    const double q = H > 0 ? hl / H : 0.0;
    pv(6) = float(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q);
  }
  if (!tp::zelfit_again) {
    code(7) = code(8) = 1;
    for (int k = 1; k <= npk; ++k) code(tof_peak(k)) = code(tof_peak(k) + 1) = 1;
  }
  builder b;
  // Numbers used on OK: fields 1-2 window, 3 coefficient, 4-5 backgrounds, 6-11 global parameters,
  // 12 onwards the peaks, then the cycles. Boxes 1-2 are the backgrounds, 3-8 the global
  // parameters, 9 onwards the peaks, then the keep boxes.
  b.window(tof::ain, tof::afin);
  b.text("d to TOF coeff.:", 10, 16, 10);
  b.edit(text_of(C), 70, 16, 50);
  b.backgrounds(pv(7), code(7) != 0, pv(8), code(8) != 0);
  struct row {
    const char* caption;
    double x, y;
  };
  static const row rows[6] = {{"Global-Alpha:", 10, 38}, {"Global-Beta:", 145, 38}, {"Sig_2:", 10, 49},
                              {"Sig_1:", 145, 49},       {"Sig_0:", 280, 49},      {"Global_eta:", 10, 60}};
  for (int j = 1; j <= 6; ++j) b.parameter(rows[j - 1].caption, pv(j), code(j) != 0, rows[j - 1].x, rows[j - 1].y);
  static const char* const heads[7] = {" Peak",        " TOF-bragg",   " Intensity", " Shift_sigma",
                                       " Shift_alpha", " Shift_beta", " Shift_Eta"};
  static const double head_x[7] = {5, 65, 140, 225, 305, 385, 465};
  for (int j = 0; j < 7; ++j) b.text(heads[j], head_x[j], 82);
  b.peaks(npk, 6, 82, pv, code, 9);
  b.closing(npk, tof::c.icyc, 82, 104 + 11.0 * npk);

  const int closed = realwin::dialog_box(b.items, "Starting parameters for TOF data profile fitting procedure", 0, 0,
                                         0, 550, 0, tp::dialog_box_font);
  if (closed == 1) {
    float t1 = 0, t2 = 0, coef = 0;
    if (!read_field(b, 1, t1, "Xmin") || !read_field(b, 2, t2, "Xmax") ||
        !read_field(b, 3, coef, "the d to TOF coefficient"))
      return;
    // Window and coefficient are stored before the remaining fields are read, so they stay in the
    // model if a later field fails to read.
    tof::ain = t1;
    tof::afin = t2;
    tof::bac_pos(1) = t1;
    tof::bac_pos(2) = t2;
    tof::d_to_tof = coef;
    const int p = tp::num_file_on_screen;
    // The coefficient is also kept for the pattern on screen; the range test skips this when no
    // valid pattern is marked.
    if (p >= 1 && p <= tp::p1.size()) tp::p1(p) = coef;
    // A positive coefficient is required because d-spacings are found by dividing by it. This exit
    // clears the flags and does not ask for the dialog to be reopened.
    if (coef < tp::eps) {
      realwin::message_box(" d to TOF coefficient must absolutely be entered !", "Warning!");
      tp::add_peaks = tp::load_irf_file = tp::zelfit_calcul = false;
      tp::Lecture_ok = false;
      return;
    }
    std::vector<float> g(8, 0.0f);
    static const char* const names[8] = {"left background", "right background", "Global-Alpha", "Global-Beta",
                                         "Sig_2",           "Sig_1",            "Sig_0",        "Global_eta"};
    for (int k = 4; k <= 11; ++k)
      if (!read_field(b, k, g[static_cast<std::size_t>(k - 4)], names[k - 4])) return;
    std::vector<float> peaks(static_cast<std::size_t>(6 * npk));
    for (int m = 0; m < 6 * npk; ++m)
      if (!read_field(b, 12 + m, peaks[static_cast<std::size_t>(m)], "a peak parameter")) return;
    int icyc = 0;
    if (!read_field(b, 12 + 6 * npk, icyc, "the number of cycles")) return;
    pv(7) = g[0];
    pv(8) = g[1];
    // g starts at field 4 with the two backgrounds, so global parameter j is g[j + 1]:
    // Global-Alpha, j = 1, comes from g[2], which is field 6.
    for (int j = 1; j <= 6; ++j) pv(j) = g[static_cast<std::size_t>(j + 1)];
    for (int m = 0; m < 6 * npk; ++m) pv(9 + m) = peaks[static_cast<std::size_t>(m)];
    tof::c.icyc = std::min(icyc, 99);
    code(7) = b.checked(1);
    code(8) = b.checked(2);
    for (int j = 1; j <= 6; ++j) code(j) = b.checked(2 + j);
    for (int m = 1; m <= 6 * npk; ++m) code(8 + m) = b.checked(8 + m);
    const int kept = select_peaks(b, 8, npk, 6, pv, code, 9, t1, t2);
    if (kept == 0) {
      no_reflexions("TOF");
      tp::npeak = 0;
    } else if (kept < npk) {
      tp::npeak = kept;
      tp::zelfit_selected_point = kept + 2;
    }
    tof::icont = 0;
    tp::add_peaks = tp::load_irf_file = false;
    tp::zelfit_calcul = true;
    tp::Lecture_ok = true;
    if (tp::file_ZELFIT) {
      tof::npeakx = tp::npeak;
      write_whole(in_data_directory("old_zelfit_TOF.pik"), tof_new_file_lines());
    }
  } else {
    other_outcome(closed);
    tp::Lecture_ok = true;
  }
  close_help_window();
}

}  // namespace tarquil::fit
