// The diffractometer presets and the dialogs of the instrumental resolution:
// U, V, W, Z of the modified Caglioti formula, alone or with a 2theta range,
// and the six parameters of the Gaussian and Lorentzian resolution widths.
#include <string>

#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/tqr_dialogs_detail.h"

namespace tarquil::dialogs {

using namespace detail;
namespace pv = tarquil::cw_diffraction_pv;

namespace {

// A preset's widths are written twice, as numbers for the fit and as text in the label that the
// dialog and the log show, so a change must be made in both.
struct preset {
  const char* label;
  float u, v, w;
};
// The position plus 1 is the preset number stored for a pattern. The dialog puts 1 to 3 under
// X-rays and 4 to 7 under neutrons, so reordering the table would also need changes there.
const preset presets[7] = {
    {"  conventional diffractometer (U=0.008; V=-0.008; W=0.009)", 0.008f, -0.008f, 0.009f},
    {"  INEL CPS120 (U=0.016; V=-0.01; W=0.008)", 0.016f, -0.01f, 0.008f},
    {"  synchrotron radiation (U=0.0; V=0.0; W=0.002)", 0.0f, 0.0f, 0.002f},
    {"  neutron diffractom. N1 l=2.343A (U=0.113; V=-0.208; W=0.223)", 0.113f, -0.208f, 0.223f},
    {"  neutron diffractom. N2 l=2.42A (U=0.81; V=-0.28; W=0.08)", 0.81f, -0.28f, 0.08f},
    {"  neutron diffractom. N3 l=1.225A (U=0.306; V=-0.468; W=0.236)", 0.306f, -0.468f, 0.236f},
    {"  neutron diffractom. N4 l=1.59A (U=0.086; V=-0.229; W=0.254)", 0.086f, -0.229f, 0.254f},
};
// Preset 8 has no row in the table because its values come from dialog_box_u_v_w.
const char* const other_label = "  other diffractometer (enter your own U,V,W values)";

// Returns a reference to the fit's own parameter, so reading a field into it changes the fit at
// once.
float& fit(int k) { return pv::vs.pv(k); }

// U, V, W, Z lines from item k on (label and field each).
void uvwz_lines(items_t& it, int k, double y, const float (&v)[4]) {
  const char* names[4] = {"U:", "V:", "W:", "Z:"};
  // Line j uses items k + 2j and k + 2j + 1. Started at 3, the fields are 4, 6, 8 and 10, the
  // numbers the callers hand to resolution_ok and read_all.
  for (int j = 0; j < 4; ++j) {
    set_dialog_item(it, k + 2 * j, DLG_STATIC, names[j], {}, 0, 10, y + 11.0 * j, 30, 10);
    set_dialog_item(it, k + 2 * j + 1, DLG_EDIT, "", field_text(v[j]), 0, 45, y + 11.0 * j, 70, 10);
    item(it, k + 2 * j + 1).length = 16;
  }
}
// Takes four item numbers with the fields at k + 1 and k + 3: 12 and 14 when started at 11, 17 and
// 19 when started at 16.
void angle_lines(items_t& it, int k, double y, float lo, float hi) {
  set_dialog_item(it, k, DLG_STATIC, "2theta_min (deg.):", {}, 0, 10, y, 80, 10);
  set_dialog_item(it, k + 1, DLG_EDIT, "", field_text(lo), 0, 95, y, 70, 10);
  set_dialog_item(it, k + 2, DLG_STATIC, "2theta_max (deg.):", {}, 0, 10, y + 11, 80, 10);
  set_dialog_item(it, k + 3, DLG_EDIT, "", field_text(hi), 0, 95, y + 11, 70, 10);
  item(it, k + 1).length = item(it, k + 3).length = 16;
}
// Blank U, V, W (and X, or Z) fields read 0.0; all four "0.0" give W 0.05.
void default_widths(items_t& it, const int (&fields)[4], int w_field) {
  for (int f : fields) default_text(it, f, "0.0");
  bool zero = true;
  // The test compares texts, not numbers, so it must follow the filling of the blanks. With U, V,
  // W and Z all zero the width formula would give 0 at every angle.
  for (int f : fields) zero = zero && item(it, f).text == "0.0";
  if (zero) item(it, w_field).text = "0.05";
}
void default_angles(items_t& it, int lo, int hi) {
  default_text(it, lo, "0.0");
  default_text(it, hi, "179.");
}
// The range is kept within -179..179 degrees and at least one degree wide.
void correct_range(float& lo, float& hi) {
  // A minimum that is too low goes to 0, not to -179. The width is tested after both ends are
  // corrected: 178.5 to 200 becomes 178.5 to 179, which is under one degree, so the whole range 0
  // to 179 is taken.
  if (lo < -179) lo = 0;
  if (hi > 179) hi = 179;
  if (lo > hi || hi - lo < 1) {
    lo = 0;
    hi = 179;
  }
}
// Reads the fields into the values in order; false at the first failure.
bool read_all(items_t& it, std::initializer_list<std::pair<int, float*>> fields) {
  // The order of the list matters: values read before the failing field remain stored.
  for (const auto& [k, v] : fields)
    if (!read_field(it, k, *v)) return false;
  return true;
}
// Shows a resolution dialog and completes its blank fields (lo 0: no
// angles); true on OK, click_on_ok cleared.
bool resolution_ok(items_t& it, const int (&widths)[4], int w_field, int lo = 0, int hi = 0) {
  // The blanks are completed whatever the closing code, so the kept items show the defaults next
  // time even after Cancel. Item numbers start at 1, which leaves 0 free to mean that there are no
  // angle fields.
  const int code = show(it, "Instrumental resolutions:", 270);
  default_widths(it, widths, w_field);
  if (lo) default_angles(it, lo, hi);
  tp::click_on_ok = 0;
  return code == IDOK;
}
// Called only once all four fields have been read, so the settings never receive half of an
// answer. X and Y are not part of this formula and are left alone.
void copy_to_settings() {
  tp::my_U = fit(pv::par_u);
  tp::my_V = fit(pv::par_v);
  tp::my_W = fit(pv::par_w);
  tp::my_Z = fit(pv::par_z);
}

}  // namespace

// The result is always 64 characters, padded with blanks; a number outside 1..8 gives a wholly
// blank label.
std::string diffractometer_label(int k) {
  std::string l = k >= 1 && k <= 7 ? presets[k - 1].label : k == 8 ? other_label : "";
  l.resize(64, ' ');
  return l;
}

// Also opened by dialog_box_diffractometer for preset 8, which relies on click_on_ok being 1 only
// when all four values were read.
void dialog_box_u_v_w() {
  items_t& it = kept.u_v_w;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_STATIC, "Enter U,V,W,Z instrumental parameters:", {}, 0, 10, 5, 250, 10);
    set_dialog_item(it, 2, DLG_STATIC, "(Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W  + Z/cos(q))",
                    {}, 0, 10, 16, 250, 10);
    // The fields start from the settings at the first showing and afterwards keep what the user
    // typed.
    uvwz_lines(it, 3, 32, {tp::my_U, tp::my_V, tp::my_W, tp::my_Z});
    set_dialog_item(it, 11, DLG_OK, "", {}, 0, 60, 82, 40, 14);
    set_dialog_item(it, 12, DLG_CANCEL, "", {}, 0, 130, 82, 40, 14);
  }
  if (!resolution_ok(it, {4, 6, 8, 10}, 8)) return;
  // Writes directly into the fit: if W cannot be read, U and V are already changed there while the
  // settings still hold the old values.
  if (!read_all(it, {{4, &fit(pv::par_u)}, {6, &fit(pv::par_v)}, {8, &fit(pv::par_w)}, {10, &fit(pv::par_z)}}))
    return;
  copy_to_settings();
  tp::click_on_ok = 1;
}

void dialog_box_caglioti_params(float& two_theta_min, float& two_theta_max) {
  items_t& it = kept.caglioti;
  if (it.empty()) {
    // The fit's own results and its angular range are proposed only if all four parameters have
    // code 1; otherwise the settings and the caller's range are. This is decided when the items
    // are built, not at each showing.
    const bool refined = pv::vs.code(pv::par_u) == 1 && pv::vs.code(pv::par_v) == 1 &&
                         pv::vs.code(pv::par_w) == 1 && pv::vs.code(pv::par_z) == 1;
    set_dialog_item(it, 1, DLG_STATIC, "Enter U,V,W,Z  instrumental parameters:", {}, 0, 10, 5, 250, 10);
    set_dialog_item(it, 2, DLG_STATIC, "[Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W +Z/cos(q)]", {},
                    0, 10, 16, 250, 10);
    if (refined)
      uvwz_lines(it, 3, 32, {fit(pv::par_u), fit(pv::par_v), fit(pv::par_w), fit(pv::par_z)});
    else
      uvwz_lines(it, 3, 32, {tp::my_U, tp::my_V, tp::my_W, tp::my_Z});
    angle_lines(it, 11, 80, refined ? pv::ain : two_theta_min, refined ? pv::afin : two_theta_max);
    set_dialog_item(it, 15, DLG_OK, "", {}, 0, 60, 108, 40, 14);
    set_dialog_item(it, 16, DLG_CANCEL, "", {}, 0, 130, 108, 40, 14);
  }
  if (!resolution_ok(it, {4, 6, 8, 10}, 8, 12, 14)) return;
  if (!read_all(it, {{4, &fit(pv::par_u)}, {6, &fit(pv::par_v)}, {8, &fit(pv::par_w)}, {10, &fit(pv::par_z)}}))
    return;
  copy_to_settings();
  // The widths are already in the fit and the settings at this point. An angle that cannot be read
  // does not undo them, but click_on_ok stays 0.
  if (!read_all(it, {{12, &two_theta_min}, {14, &two_theta_max}})) return;
  // Corrects the caller's values only; the fields keep the typed angles.
  correct_range(two_theta_min, two_theta_max);
  tp::click_on_ok = 1;
}

// Unlike the Caglioti dialogs, this one stores its answers in the settings and leaves the fit's
// parameters untouched.
void dialog_box_irf_hg_hl(float& two_theta_min, float& two_theta_max) {
  items_t& it = kept.irf;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_STATIC, "Enter IRF parameters:", {}, 0, 10, 5, 250, 10);
    set_dialog_item(it, 2, DLG_STATIC, "  HG**2 = U.tan**2(theta) + V.tan(theta) + W", {}, 0, 10, 16, 250, 10);
    set_dialog_item(it, 3, DLG_STATIC, "  HL    = X.tan(theta) + Y/cos(theta) + Z", {}, 0, 10, 27, 250, 10);
    const char* names[6] = {"U:", "V:", "W:", "X:", "Y:", "Z:"};
    const float values[6] = {tp::my_U, tp::my_V, tp::my_W, tp::my_X, tp::my_Y, tp::my_Z};
    for (int j = 0; j < 6; ++j) {
      // Two rows of three: Y, with j = 4, has its label at x 95, y 54 as item 12 and its field as
      // item 13.
      const double x = 10 + 85.0 * (j % 3), y = 43 + 11.0 * (j / 3);
      set_dialog_item(it, 4 + 2 * j, DLG_STATIC, names[j], {}, 0, x, y, 15, 10);
      set_dialog_item(it, 5 + 2 * j, DLG_EDIT, "", field_text(values[j]), 0, x + 15, y, 60, 10);
      item(it, 5 + 2 * j).length = 16;
    }
    angle_lines(it, 16, 70, two_theta_min, two_theta_max);
    set_dialog_item(it, 20, DLG_OK, "", {}, 0, 60, 98, 40, 14);
    set_dialog_item(it, 21, DLG_CANCEL, "", {}, 0, 130, 98, 40, 14);
  }
  // The zero test covers U, V, W and X, and field 9 is W. Y and Z receive no default.
  if (!resolution_ok(it, {5, 7, 9, 11}, 9, 17, 19)) return;
  // A blank Y or Z does not read: the values before it stay stored.
  if (!read_all(it, {{5, &tp::my_U}, {7, &tp::my_V}, {9, &tp::my_W}, {11, &tp::my_X}, {13, &tp::my_Y},
                     {15, &tp::my_Z}, {17, &two_theta_min}, {19, &two_theta_max}}))
    return;
  correct_range(two_theta_min, two_theta_max);
  tp::click_on_ok = 1;
}

void dialog_box_diffractometer() {
  items_t& it = kept.diffractometer;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_GROUP, "X-Rays powder diffractometer:", {}, 0, 5, 5, 290, 44);
    for (int k = 1; k <= 3; ++k)
      set_dialog_item(it, 1 + k, DLG_RADIO, diffractometer_label(k), {}, k == 1 ? 1 : 0, 10, 5 + 11.0 * k, 280, 10);
    set_dialog_item(it, 5, DLG_STATIC, " ", {}, 0, 10, 50, 10, 10);
    set_dialog_item(it, 6, DLG_STATIC, "Neutron powder diffractometer:", {}, 0, 5, 60, 200, 10);
    for (int k = 4; k <= 7; ++k)
      set_dialog_item(it, 3 + k, DLG_RADIO, diffractometer_label(k), {}, 0, 10, 71 + 11.0 * (k - 4), 280, 10);
    set_dialog_item(it, 11, DLG_STATIC, " ", {}, 0, 10, 115, 10, 10);
    set_dialog_item(it, 12, DLG_RADIO, diffractometer_label(8), {}, 0, 10, 126, 280, 10);
    set_dialog_item(it, 13, DLG_STATIC, " ", {}, 0, 10, 137, 10, 10);
    set_dialog_item(it, 14, DLG_OK, "", {}, 0, 90, 150, 40, 14);
    set_dialog_item(it, 15, DLG_CANCEL, "", {}, 0, 160, 150, 40, 14);
  }
  // Starting from the last preset means that OK with no button ticked keeps it.
  int k = last_diffractometer;
  const int code = show(it, "      Select your diffractometer:      ", 300);
  const int s = tp::num_file_on_screen;
  const bool has_pattern = s >= 1 && s <= tp::my_diffracto.size();
  // Comes before the test for OK, so Cancel leaves the pattern on screen with no preset, while
  // last_diffractometer keeps its number.
  if (has_pattern) tp::my_diffracto(s) = 0;
  if (code != IDOK) return;
  // The item number of each preset's button; the gaps are headings and spacers. A tick on item 7
  // is the fourth button, preset 4. Any change to the layout above must be repeated here.
  static const int buttons[8] = {2, 3, 4, 7, 8, 9, 10, 12};
  int chosen = 0;
  for (int j = 0; j < 8; ++j)
    if (ticked(it, buttons[j])) chosen = j + 1;
  if (chosen >= 1 && chosen <= 7) {
    // A preset sets U, V and W of the fit only; Z and the settings keep their values.
    fit(pv::par_u) = presets[chosen - 1].u;
    fit(pv::par_v) = presets[chosen - 1].v;
    fit(pv::par_w) = presets[chosen - 1].w;
    k = chosen;
  } else if (chosen == 8) {
    // The second dialog writes the fit's values itself. If it is cancelled or a field does not
    // read, the preset becomes 0, and nothing is logged.
    dialog_box_u_v_w();
    k = tp::click_on_ok == 1 ? 8 : 0;
  }
  if (has_pattern) tp::my_diffracto(s) = k;
  if (k != 0) {
    log_line(" => diffractometer: " + diffractometer_label(k));
    log_line("    => instrumental resolution parameters: ");
    // The values are logged from the fit, so for preset 8 they are the ones just typed, which its
    // label does not show.
    log_line("                 U:" + ff::write("(F10.5)", {fit(pv::par_u)}));
    log_line("                 V:" + ff::write("(F10.5)", {fit(pv::par_v)}));
    log_line("                 W:" + ff::write("(F10.5)", {fit(pv::par_w)}));
  }
  last_diffractometer = k;
}

}  // namespace tarquil::dialogs
