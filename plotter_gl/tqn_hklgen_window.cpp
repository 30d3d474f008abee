// The hkl generation window: dialog 156 with six edit fields, sliders and
// "fine" boxes, and its configuration dialog 157. The values move between the
// controls and the model of tqn_hklgen.h; the ticks go to the plot's list.
#include <algorithm>
#include <cmath>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hklgen.h"
#include "plotter_gl/tqn_initialize.h"

namespace tarquilgl::tqn_win_hklgen {

namespace {

namespace wi = winteracter;
namespace pg = tarquilgl::tqn_param_global;
using platform::kit::form;
using platform::kit::form_field;

// A cancelled configuration dialog comes back through the same err/msg path as a real failure,
// marked only by the text "Cancelled". The comparison is on the whole string, so it must match the
// word hklgen_validspgr writes, or a plain cancel would raise an error box.
void show_error(const std::string& m) {
  if (m != "Cancelled") crystlib::io_messages::error_message(crystlib::rtrim(m));
}

form_field real_field(int id, std::string caption, double x, double y, double lo, double hi) {
  form_field f = wi::field(id, wi::FieldReal, std::move(caption), x, y, 60, 12);
  f.format = "(F10.3)";
  f.rmin = lo;
  f.rmax = hi;
  return f;
}

const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};

// Reads the fine flag from the model, so it has to run after init_values or set_fine has changed
// that flag, and with dialog 156 selected.
void put_labels(int k) {
  wi::wdialogputstring(ctl_label_left[k], range_label(k, hklgen.fine[k], '-'));
  wi::wdialogputstring(ctl_label_right[k], range_label(k, hklgen.fine[k], '+'));
}

// Profile 1, or an empty record when the store is empty.
pg::typebas& profile1() {
  // Static because a reference is returned: the empty record must outlive the call. With it
  // generate still runs and gives every tick the intensity 0.
  static pg::typebas none;
  return pg::NumProfiles >= 1 ? pg::ProfileBas(1) : none;
}

}  // namespace

std::vector<form> hklgen_dialogs() {
  std::vector<form_field> w;
  for (int k = 0; k < 6; ++k) {
    // Rows are 20 apart: k = 5 lies at y = 108 and its field ends at 120, just above the text row
    // at 130.
    const double y = 8 + 20 * k;
    // Parameters 0 to 2 are lengths and get a lower bound just above zero, since a cell edge of 0
    // has no meaning; the angles run from 0 to 180.
    const bool length = k < 3;
    // The value right of its caption, clear of the "-20%" label at 80.
    w.push_back(real_field(ctl_edit[k], names[k], 32, y, length ? 0.00001 : 0.0, length ? 1000.0 : 180.0));
    // real_field's width of 60 would end at 92 and cover the label at 80; 44 ends at 76.
    w.back().w = 44;
    form_field s = wi::field(ctl_slider[k], wi::TrackBar, "", 110, y, 120, 14);
    s.imin = slider_min;
    s.imax = slider_max;
    w.push_back(s);
    w.push_back(wi::field(ctl_fine[k], wi::CheckBox, "fine", 270, y, 40, 12));
    // These label texts are only starting values. hklgen_initvalues replaces them through
    // put_labels before the window is shown.
    w.push_back(wi::field(ctl_label_left[k], wi::StaticText, "-20%", 80, y, 28, 10));
    w.push_back(wi::field(ctl_label_right[k], wi::StaticText, "+20%", 234, y, 30, 10));
  }
  w.push_back(wi::field(ctl_spgr_text, wi::StaticText, "", 8, 130, 140, 10));
  w.push_back(wi::field(ctl_system_text, wi::StaticText, "", 160, 130, 140, 10));
  w.push_back(wi::field(ctl_start, wi::PushButton, "Start HKL Gen", 8, 146, 70, 14));
  w.push_back(wi::field(ctl_stop, wi::PushButton, "Stop HKL Gen", 84, 146, 70, 14));
  w.push_back(wi::field(ctl_change, wi::PushButton, "Change", 160, 146, 60, 14));
  w.push_back(wi::field(ctl_close, wi::PushButton, "Close", 226, 146, 60, 14));

  std::vector<form_field> c;
  c.push_back(wi::field(ctl_spgr, wi::FieldString, "Sp. group", 8, 8, 120, 12));
  c.push_back(wi::field(1019, wi::GroupBox, "X space", 8, 26, 180, 30));
  form_field r1 = wi::field(ctl_radio_2theta, wi::RadioButton, "2theta", 12, 38, 60, 10);
  form_field r2 = wi::field(ctl_radio_tof, wi::RadioButton, "TOF", 80, 38, 60, 10);
  // Both buttons carry the id of the group box, which makes them one exclusive set.
  r1.group = r2.group = 1019;
  c.push_back(r1);
  c.push_back(r2);
  for (auto [id, cap, y] : {std::tuple{ctl_wavelength, ": Wavelength", 62}, std::tuple{ctl_dtt1, ": dtt1", 78},
                            std::tuple{ctl_dtt2, ": dtt2", 94}}) {
    form_field f = wi::field(id, wi::FieldReal, cap, 8, y, 60, 12);
    f.format = "(F10.5)";
    c.push_back(f);
  }
  c.push_back(wi::field(wi::IDOK, wi::PushButton, "OK", 8, 114, 50, 14));
  c.push_back(wi::field(wi::IDCANCEL, wi::PushButton, "Cancel", 70, 114, 50, 14));
  return {wi::dialog(dlg_hklgen, "HKL Gen", 320, 166, w), wi::dialog(dlg_hklgen_config, "HKL Gen", 200, 134, c)};
}

namespace {

// The configuration dialog: space group and instrument constants of
// profile 1. err 0 on success; "Cancelled" when the user cancelled.
void hklgen_validspgr(int& err, std::string& msg) {
  // err starts as a failure so that each early return below needs only a message; the two checks
  // near the end are what bring it to 0.
  err = 1;
  msg.clear();
  // Without a profile there is no wavelength and nothing to lay ticks on.
  if (pg::NumProfiles < 1) {
    msg = "No profile loaded: HKL Gen needs a profile";
    return;
  }
  // A reference into the store: the assignments to lambda1 and lambda2 further down change profile
  // 1 itself, not a copy.
  pg::typebas& p = pg::ProfileBas(1);
  const std::string xs = crystlib::rtrim(pg::xspace);
  const std::string scat = crystlib::rtrim(p.scattering_variable);
  if (xs != "2theta" && xs != "TOF" && xs != "d-space" && xs != "q-space" && xs != "s-space") {
    msg = "xspace not permitted for this operation";
    return;
  }
  wi::wdialogload(dlg_hklgen_config);
  wi::wdialogputstring(ctl_spgr, hklgen.spgr);
  const bool tth = xs == "2theta", tof = xs == "TOF";
  // Only the button of the plot's present x space is enabled, so the dialog shows the x space but
  // cannot switch it.
  wi::wdialogfieldstate(ctl_radio_2theta, tth ? wi::Enabled : wi::Disabled);
  wi::wdialogfieldstate(ctl_radio_tof, tof ? wi::Enabled : wi::Disabled);
  wi::wdialogfieldstate(ctl_wavelength, tth ? wi::Enabled : wi::Disabled);
  wi::wdialogfieldstate(ctl_dtt1, tof ? wi::Enabled : wi::Disabled);
  wi::wdialogfieldstate(ctl_dtt2, tof ? wi::Enabled : wi::Disabled);
  if (tth) wi::wdialogputradiobutton(ctl_radio_2theta);
  if (tof) wi::wdialogputradiobutton(ctl_radio_tof);
  // lambda1 holds the wavelength for 2theta data and dtt1 for TOF data, where lambda2 holds dtt2.
  // In d, q or s space the scattering variable decides which fields are filled. With "d-space" and
  // "TOF", for example, both dtt fields show their values but stay disabled and are not read back.
  if (tth || (!tof && scat == "2theta")) wi::wdialogputreal(ctl_wavelength, p.lambda1);
  if (tof || (!tth && scat == "TOF")) {
    wi::wdialogputreal(ctl_dtt1, p.lambda1);
    wi::wdialogputreal(ctl_dtt2, p.lambda2);
  }
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    wi::wdialogunload(dlg_hklgen_config);
    msg = "Cancelled";
    return;
  }
  std::string text;
  // These stay 0 for constants that do not belong to the x space; in d, q and s space all three
  // do.
  double w = 0.0, d1 = 0.0, d2 = 0.0;
  wi::wdialoggetstring(ctl_spgr, text);
  if (tth) wi::wdialoggetreal(ctl_wavelength, w);
  if (tof) {
    wi::wdialoggetreal(ctl_dtt1, d1);
    wi::wdialoggetreal(ctl_dtt2, d2);
  }
  wi::wdialogunload(dlg_hklgen_config);
  // Runs before the profile is touched: constants that are refused leave lambda1 and lambda2 as
  // they were.
  check_instrument(xs, static_cast<float>(w), static_cast<float>(d1), static_cast<float>(d2), err, msg);
  if (err != 0) return;
  if (tth) p.lambda1 = static_cast<float>(w);
  if (tof) {
    p.lambda1 = static_cast<float>(d1);
    p.lambda2 = static_cast<float>(d2);
  }
  // A local receives the system, so a refused space group leaves the model's group and system as a
  // matching pair.
  std::string system;
  check_spgr(text, system, err, msg);
  if (err != 0) return;
  hklgen.crystal_system = system;
  hklgen.spgr = crystlib::trim(text).substr(0, 30);
}

void hklgen_initvalues() {
  init_values(hklgen);
  wi::wdialogselect(dlg_hklgen);
  for (int k = 0; k < 6; ++k) {
    wi::wdialogputcheckbox(ctl_fine[k], 0);
    put_labels(k);
  }
}

// Puts the window into its stopped state, used on opening, after Stop and after Change. Start and
// Change become active, the sliders go dead and only the free parameters can be typed. It may
// alter the cell, so callers follow it with hklgen_putdialogvalues.
void hklgen_configdialog() {
  wi::wdialogselect(dlg_hklgen);
  wi::wdialogfieldstate(ctl_start, wi::Enabled);
  wi::wdialogfieldstate(ctl_change, wi::Enabled);
  wi::wdialogfieldstate(ctl_stop, wi::Disabled);
  wi::wdialogputstring(ctl_spgr_text, hklgen.spgr);
  wi::wdialogputstring(ctl_system_text, hklgen.crystal_system);
  // A new system can fix parameters that were free before: for "Cubic", b and c take the value of
  // a.
  apply_crystal_system(hklgen.crystal_system, hklgen.cell);
  for (int k = 0; k < 6; ++k) {
    wi::wdialogfieldstate(ctl_slider[k], wi::Disabled);
    wi::wdialogfieldstate(ctl_fine[k], wi::ReadOnly);
    wi::wdialogfieldstate(ctl_edit[k], is_free(hklgen.crystal_system, k) ? wi::Enabled : wi::ReadOnly);
  }
  hklgen_generating = false;
}

void hklgen_putdialogvalues() {
  wi::wdialogselect(dlg_hklgen);
  for (int k = 0; k < 6; ++k) wi::wdialogputreal(ctl_edit[k], hklgen.cell[k], "(F10.3)");
}

// Reads the cell from the edit fields and regenerates the tick list.
void hklgen_getdialogvalues(int& err, std::string& msg) {
  wi::wdialogselect(dlg_hklgen);
  // All work is done on a copy. If generate fails, the model's cell and the list being drawn both
  // stay as they were.
  hklgen_model trial = hklgen;
  // While generating, move_slider has already put the new cell into the model, so the edit fields,
  // which show three decimals, are not read.
  if (!hklgen_generating) {
    for (int k = 0; k < 6; ++k) {
      if (!is_free(hklgen.crystal_system, k)) continue;
      double v = trial.cell[k];
      wi::wdialoggetreal(ctl_edit[k], v);
      trial.cell[k] = static_cast<float>(v);
    }
  }
  std::vector<pg::hklgen_entry> list;
  generate(trial, pg::xspace, pg::xplot_min, pg::xplot_max, profile1(), list, err, msg);
  if (err != 0) return;
  // Takes over the whole cell, including the fixed parameters that generate derived from the free
  // ones.
  hklgen.cell = trial.cell;
  pg::hklgen_list = std::move(list);
  // The count is kept apart from the list and has to be set with it; init_val, for one, resets the
  // count alone.
  pg::hklgen_count = static_cast<int>(pg::hklgen_list.size());
}

}  // namespace

namespace {

void ihand_winhklgen();

}  // namespace

void open_hklgen() {
  int err = 1;
  std::string msg;
  hklgen_validspgr(err, msg);
  if (err != 0) {
    show_error(msg);
    return;
  }
  if (pg::hkl_window_open) {
    // The window stays as it is, but names the group now in use.
    wi::wdialogselect(dlg_hklgen);
    wi::wdialogputstring(ctl_spgr_text, hklgen.spgr);
    wi::wdialogputstring(ctl_system_text, hklgen.crystal_system);
    return;
  }
  // Emptied before calculation mode starts, so that no ticks of an earlier session are there
  // before the first Start.
  pg::hklgen_count = 0;
  pg::hklgen_list.clear();
  tqn_initialize::set_mode_calculation(4);
  wi::wdialogload(dlg_hklgen);
  // The order matters: the dialog must be loaded before its controls are written, the bases are
  // reset before the system is applied, and the fields are filled last, from the cell that
  // results.
  hklgen_initvalues();
  hklgen_configdialog();
  hklgen_putdialogvalues();
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modeless);
  pg::hkl_window_open = true;
  pg::register_window_handler(dlg_hklgen, ihand_winhklgen);
}

namespace {

// The window's handler of the message in tqn_param_global's event record.
void ihand_winhklgen() {
  const int kind = pg::event_kind;
  const wi::win_message& m = pg::event_msg;
  wi::wdialogselect(dlg_hklgen);
  int err = 1;
  std::string msg;
  // The Close button and the window's own close request share this path. set_mode_calculation(0)
  // leaves the mode text at "calculation", which is why set_mode_single must follow; it then finds
  // a mode other than "single" and puts its tool bars back.
  if ((kind == wi::PushButtonMsg && m.value1 == ctl_close) || kind == wi::CloseRequest) {
    wi::wdialogunload(dlg_hklgen);
    pg::hkl_window_open = false;
    hklgen_generating = false;
    pg::unregister_window_handler(dlg_hklgen);
    tqn_initialize::set_mode_calculation(0);
    tqn_initialize::set_mode_single();
    tqn_graphics::plot_redraw();
    return;
  }
  if (kind == wi::PushButtonMsg && m.value1 == ctl_start) {
    // Cleared first so that hklgen_getdialogvalues takes the typed values from the fields.
    hklgen_generating = false;
    hklgen_getdialogvalues(err, msg);
    if (err != 0) {
      show_error(msg);
      return;
    }
    wi::wmessageenable(wi::FieldChangedMsgs, 1);
    tqn_graphics::plot_redraw();
    // The cell just accepted becomes the centre of the sliders, which go to 0 below. In normal
    // mode a slider spans 20% each way, so a length of 5.0 can reach 6.0 at position 40.
    hklgen.base = hklgen.cell;
    for (int k = 0; k < 6; ++k) {
      wi::wdialogputtrackbar(ctl_slider[k], 0);
      const bool free = is_free(hklgen.crystal_system, k);
      wi::wdialogfieldstate(ctl_slider[k], free ? wi::Enabled : wi::ReadOnly);
      wi::wdialogfieldstate(ctl_fine[k], free ? wi::Enabled : wi::ReadOnly);
      wi::wdialogfieldstate(ctl_edit[k], wi::ReadOnly);
    }
    wi::wdialogfieldstate(ctl_start, wi::Disabled);
    wi::wdialogfieldstate(ctl_stop, wi::Enabled);
    wi::wdialogfieldstate(ctl_change, wi::Disabled);
    hklgen_putdialogvalues();
    // Raised only once the controls are set up; FieldChanged messages handled while it is false
    // are dropped.
    hklgen_generating = true;
    return;
  }
  if (kind == wi::PushButtonMsg && m.value1 == ctl_stop) {
    // The cell the sliders have reached stays in the model and appears in the fields, ready to be
    // edited and started again.
    hklgen_configdialog();
    hklgen_putdialogvalues();
    wi::wmessageenable(wi::FieldChangedMsgs, 0);
    tqn_graphics::plot_redraw();
    return;
  }
  if (kind == wi::PushButtonMsg && m.value1 == ctl_change) {
    hklgen_validspgr(err, msg);
    if (err != 0) {
      show_error(msg);
      return;
    }
    wi::wdialogselect(dlg_hklgen);
    hklgen_configdialog();
    hklgen_putdialogvalues();
    return;
  }
  if (kind != wi::FieldChanged || !hklgen_generating) return;
  for (int k = 0; k < 6; ++k) {
    if (m.value1 != ctl_slider[k] && m.value2 != ctl_slider[k] && m.value1 != ctl_fine[k] &&
        m.value2 != ctl_fine[k])
      continue;
    if (m.value1 == ctl_fine[k] || m.value2 == ctl_fine[k]) {
      int on = 0;
      wi::wdialoggetcheckbox(ctl_fine[k], on);
      // A message that leaves the box as it was must stop here, because set_fine would move the
      // base to the current value.
      if ((on != 0) == hklgen.fine[k]) return;
      set_fine(hklgen, k, on != 0);
      // The base is now the current value, so the slider returns to its centre. The cell itself
      // has not changed and no new ticks are needed.
      wi::wdialogputtrackbar(ctl_slider[k], 0);
      put_labels(k);
      return;
    }
    int position = 0;
    wi::wdialoggettrackbar(ctl_slider[k], position);
    std::vector<int> coupled;
    if (!move_slider(hklgen, k, position, &coupled)) return;
    wi::wdialogputreal(ctl_edit[k], hklgen.cell[k], "(F10.3)");
    // Coupled sliders take the same position: in a "Cubic" cell, moving a to 10 also sets b and c
    // to 10 and rewrites their fields.
    for (int j : coupled) {
      wi::wdialogputtrackbar(ctl_slider[j], position);
      wi::wdialogputreal(ctl_edit[j], hklgen.cell[j], "(F10.3)");
    }
    hklgen_getdialogvalues(err, msg);
    if (err != 0) {
      show_error(msg);
      return;
    }
    tqn_graphics::plot_redraw();
    return;
  }
}

}  // namespace

}  // namespace tarquilgl::tqn_win_hklgen
