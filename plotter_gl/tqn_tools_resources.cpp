// The resource tables of the tool dialogs of module tqn_dialogs: one row a
// field, numbers as the program uses them.
#include <array>

#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl/tqn_math.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_dialogs {

namespace {

namespace wi = winteracter;
using platform::kit::form;
using platform::kit::form_field;
using wi::dialog;
using wi::field;

// The default width of 10 is what the value columns of the fitting and sorting grids use. Tick-box
// and short text columns pass a smaller number and titles a larger one.
platform::kit::grid_column col(int kind, std::string label, int width = 10) {
  platform::kit::grid_column c;
  c.kind = kind;
  c.label = std::move(label);
  c.width = width;
  return c;
}

// A real box of fixed size, 60 by 12, so callers choose only its corner. The format is a Fortran
// edit descriptor: with "(f10.1)" the value 0.0 takes ten characters and shows one decimal.
form_field real(int id, std::string caption, double value, std::string format, double x, double y) {
  form_field f = field(id, wi::FieldReal, std::move(caption), x, y, 60, 12);
  f.rvalue = value;
  f.format = std::move(format);
  return f;
}

// An integer box that starts with the range 0 to 9999999. A caller needing a narrower range
// changes imin and imax on the returned field before the field goes into its dialog, as the
// smoothing points do (1 to 20).
form_field integer(int id, std::string caption, int value, double x, double y) {
  form_field f = field(id, wi::FieldInteger, std::move(caption), x, y, 50, 12);
  f.ivalue = value;
  f.imin = 0;
  f.imax = 9999999;
  // The shown text is set from the same value as ivalue. A caller that later changes ivalue on the
  // returned field must change the text too, or the two disagree.
  f.text = std::to_string(value);
  return f;
}

// Buttons with the same group number form one choice. The number is an id already in the dialog:
// that of the first button (sorting) or of the surrounding group box (smoothing, peak type). Each
// group in these tables has one button passed as on.
form_field radio(int id, std::string caption, int group, bool on, double x, double y) {
  form_field f = field(id, wi::RadioButton, std::move(caption), x, y, 70, 10);
  f.group = group;
  f.ivalue = on ? 1 : 0;
  return f;
}

// A static text centred in its rectangle.
form_field centred(form_field f) {
  f.align = platform::kit::align_centre;
  return f;
}

// Works on its own copy and returns it, so it can wrap a field while the dialog's list is being
// written. The state is only a starting value: the shift dialog replaces it with ReadOnly after
// its form is stored.
form_field disabled(form_field f) {
  f.state = wi::Disabled;
  return f;
}

// The caption can change but the id stays IDOK, so ok("Apply") and ok("Return") still report as
// OK. The place is fixed at y 200; a dialog whose fields reach lower must move the button or write
// its own.
form_field ok(std::string caption = "OK") { return field(wi::IDOK, wi::PushButton, std::move(caption), 10, 200, 50, 14); }
// As with ok(), only the caption varies: cancel("Return") still reports IDCANCEL. It starts at x
// 70, ten units right of the OK button, which spans 10 to 60.
form_field cancel(std::string caption = "Cancel") {
  return field(wi::IDCANCEL, wi::PushButton, std::move(caption), 70, 200, 50, 14);
}

// The grid of the selecting dialogs: name, kind and a tick box.
form_field selection_grid(int id) {
  // The tick box is the third column. The grid ends at y 128 (8 + 120), and the dialogs using it
  // put their Select all and Deselect all buttons at y 132, so a taller grid means moving those as
  // well.
  return wi::grid(id, {col(wi::GridString, "File name", 30), col(wi::GridString, "Type", 8), col(wi::GridCheckBox, "Sel", 4)},
                  1, 8, 8, 260, 120);
}

// A picture button of the playing control: its picture (a symbol of the
// kit, named after the button) and its tip.
form_field picture_button(int id, const std::string& tip, platform::kit::symbol what, double x) {
  form_field f = field(id, wi::PictureButton, tip, x, 8, 20, 20);
  // The tip doubles as the picture's key: "Play" gives "tarquilgl_Play". Two buttons with the same
  // tip would therefore share one picture name, and rewording a tip renames its picture.
  f.picture = "tarquilgl_" + tip;
  // The symbol is added under exactly the name stored in the field. Building the table thus also
  // acts on the kit, and each further call of tools_dialogs() adds the same names again.
  platform::kit::add_symbol_picture(f.picture, what);
  return f;
}

// The two scaling dialogs: the selection grid, the manual box and the
// reference, present and new values of one axis.
form scaling_dialog(int id, char axis, int grid, int note, std::array<int, 4> ids) {
  // The axis letter becomes a string first, because adding a char to a literal such as "Scaling "
  // would move the pointer instead of joining text. The ids are taken in the order manual box,
  // reference, present value, new value.
  const std::string a(1, axis);
  form_field ok_button = ok(), cancel_button = cancel();
  // Both buttons go down from 200 to 212, since the "New value" box runs from 194 to 206 and would
  // otherwise overlap them. They end at 226, inside the height of 230.
  ok_button.y = cancel_button.y = 212;
  return dialog(id, "Scaling " + a + " profiles", 280, 230,
                {selection_grid(grid), field(ctl_select_all, wi::PushButton, "Select all", 150, 132, 56, 14),
                 field(ctl_deselect_all, wi::PushButton, "Deselect all", 210, 132, 58, 14),
                 field(note, wi::StaticText, "PRF type profiles can't be selected", 8, 135, 140, 8),
                 field(ids[0], wi::CheckBox, "Scaling " + a + " manually from graphic", 8, 149, 160, 10),
                 real(ids[1], a + " reference (fixe) :", 0.0, "(f10.1)", 100, 164),
                 real(ids[2], "Present " + a + " value :", 0.0, "(f10.1)", 100, 179),
                 real(ids[3], "New " + a + " value :", 0.0, "(f10.1)", 100, 194), ok_button, cancel_button});
}

}  // namespace

// Builds a new list of forms on each call. Some control ids, such as ctl_select_all and
// ctl_bkg_threshold, stand in several dialogs, so a control number identifies a field only
// together with its dialog.
std::vector<form> tools_dialogs() {
  std::vector<form> all;
  all.push_back(dialog(dlg_offset, "Offset/Align profiles", 280, 220,
                       {selection_grid(ctl_off_grid),
                        field(ctl_select_all, wi::PushButton, "Select all", 150, 132, 56, 14),
                        field(ctl_deselect_all, wi::PushButton, "Deselect all", 210, 132, 58, 14),
                        field(ctl_off_manual, wi::CheckBox, "Align manually from graphic", 8, 184, 150, 10),
                        real(ctl_off_dx, "Offset X", 0.0, "(f10.4)", 48, 150),
                        real(ctl_off_dy, "Offset Y", 0.0, "(f10.4)", 48, 166), ok(), cancel()}));
  // Counted from 1, the grid has its values in the even columns 2, 4, 6 and 8 and tick boxes in
  // the odd ones. Column 9 is a tick box with no value after it. Inserting a column shifts this
  // pairing. The button labelled "Return" here is Cancel.
  all.push_back(dialog(
      dlg_pfitting, "Starting parameters for CWL data profile fitting procedure", 300, 220,
      {real(ctl_pf_xmin, "Xmin", 0.0, "(f10.2)", 80, 8), real(ctl_pf_left, "Left background", 0.0, "(f10.2)", 80, 24),
       real(ctl_pf_xmax, "Xmax", 0.0, "(f10.2)", 226, 8), real(ctl_pf_right, "Right background", 0.0, "(f10.2)", 226, 24),
       field(1036, wi::GroupBox, "PEAKS INFO", 4, 40, 290, 150),
       wi::grid(ctl_pf_grid,
                {col(wi::GridCheckBox, "", 3), col(wi::GridReal, "Position"), col(wi::GridCheckBox, "", 3),
                 col(wi::GridReal, "Intensity"), col(wi::GridCheckBox, "", 3), col(wi::GridReal, "Shift FWHM"),
                 col(wi::GridCheckBox, "", 3), col(wi::GridReal, "Shift ETA"), col(wi::GridCheckBox, "", 3)},
                1, 8, 50, 280, 130),
       ok(), cancel("Return")}));
  // Here "Return" is the OK button, while in the fitting and show dialogs the same word labels
  // Cancel. Code must go by the id and not by the caption.
  all.push_back(dialog(dlg_admin_excl, "Admin. Excluded Regions", 260, 220,
                       {field(ctl_tree, wi::TreeView, "", 8, 8, 180, 180),
                        field(ctl_tree_delete, wi::PushButton, "Delete", 196, 8, 56, 14),
                        field(ctl_tree_delete_all, wi::PushButton, "Delete all", 196, 28, 56, 14),
                        field(ctl_tree_insert, wi::PushButton, "Insert", 196, 48, 56, 14), ok("Return"), cancel()}));
  // "Apply" carries IDOK and "Return" IDCANCEL. The tick box is the third column, followed by a
  // title column that the common selection grid does not have.
  all.push_back(dialog(
      dlg_show, "GRAPH SHOW", 300, 230,
      {field(ctl_show_group, wi::GroupBox, "File PRF loaded : <<< none >>>", 4, 4, 290, 30),
       field(ctl_show_ycalc, wi::CheckBox, "Y calc.", 10, 16, 60, 10),
       field(ctl_show_ydiff, wi::CheckBox, "Y obs. - Y calc.", 80, 16, 80, 10),
       field(ctl_show_refl, wi::CheckBox, "Reflexions", 170, 16, 60, 10),
       wi::grid(ctl_show_grid,
                {col(wi::GridString, "File name", 30), col(wi::GridString, "Type", 8), col(wi::GridCheckBox, "Show", 4),
                 col(wi::GridString, "Title", 40)},
                1, 8, 40, 280, 140),
       field(ctl_show_select, wi::PushButton, "Select all", 170, 183, 56, 14),
       field(ctl_show_deselect, wi::PushButton, "Deselect all", 230, 183, 58, 14),
       ok("Apply"), cancel("Return")}));
  // Both limits sit on one row at y 150: the "from" box spans 100 to 160 and the "to" box starts
  // at 184. They show four decimals in twelve characters, against ten characters for the offsets.
  all.push_back(dialog(dlg_insert_excl, "Add exclude region", 280, 220,
                       {selection_grid(ctl_excl_grid),
                        field(ctl_select_all, wi::PushButton, "Selec all", 150, 132, 56, 14),
                        field(ctl_deselect_all, wi::PushButton, "Deselect all", 210, 132, 58, 14),
                        real(ctl_excl_from, "New excluded region:  from", 0.0, "(f12.4)", 100, 150),
                        real(ctl_excl_to, "to", 0.0, "(f12.4)", 184, 150), ok(), cancel()}));
  // The "Del" tick box is the second column, not the third as in the selection grid, so column
  // numbers cannot be carried over from one to the other.
  all.push_back(dialog(dlg_delete, "Delete profiles", 300, 220,
                       {wi::grid(ctl_del_grid,
                                 {col(wi::GridString, "File name", 30), col(wi::GridCheckBox, "Del", 4),
                                  col(wi::GridString, "Type", 8), col(wi::GridString, "X", 8),
                                  col(wi::GridString, "Title", 40)},
                                 1, 8, 8, 280, 160),
                        field(ctl_del_select, wi::PushButton, "Select all", 170, 172, 56, 14),
                        field(ctl_del_deselect, wi::PushButton, "Deselect all", 230, 172, 58, 14),
                        ok(), cancel()}));
  // The buttons form two separate choices, the sort key and the direction, each under the id of
  // its first button. Temperature starts on because Filename and Title are disabled. The closing
  // buttons are written out at y 212, as the left group box ends at 206 (150 + 56), below where
  // ok() and cancel() would start.
  all.push_back(dialog(
      dlg_sort, "Sorting profiles", 300, 240,
      {wi::grid(ctl_sort_grid,
                {col(wi::GridString, "File name", 30), col(wi::GridString, "Title", 30), col(wi::GridReal, "Temperature"),
                 col(wi::GridReal, "Order")},
                1, 8, 8, 280, 140),
       // Room below the last button inside the group, and between the group
       // and the closing buttons under it.
       field(1024, wi::GroupBox, "Sorting by", 8, 150, 140, 56),
       disabled(radio(ctl_sort_filename, "Filename", ctl_sort_filename, false, 12, 160)),
       disabled(radio(ctl_sort_title, "Title", ctl_sort_filename, false, 12, 170)),
       radio(ctl_sort_temperature, "Temperature", ctl_sort_filename, true, 12, 180),
       radio(ctl_sort_custom, "Custom field", ctl_sort_filename, false, 12, 190),
       field(1025, wi::GroupBox, "Order", 160, 150, 100, 40),
       radio(ctl_sort_ascending, "Ascending", ctl_sort_ascending, true, 164, 160),
       radio(ctl_sort_descending, "Descending", ctl_sort_ascending, false, 164, 170),
       field(ctl_sort_apply, wi::PushButton, "Apply", 240, 212, 50, 14),
       field(wi::IDOK, wi::PushButton, "Return", 10, 212, 50, 14),
       field(wi::IDCANCEL, wi::PushButton, "Cancel", 70, 212, 50, 14)}));
  // Two columns under their headings: new values at x 60 and last values at x 130, with X on the
  // row at y 16 and Y on the row at y 32.
  all.push_back(dialog(dlg_shift, "Shift profiles", 200, 100,
                       {field(1338, wi::StaticText, "New value", 60, 4, 50, 8),
                        field(1339, wi::StaticText, "Last value", 130, 4, 50, 8),
                        real(ctl_shift_x, "Shift X :", 0.0, "(f10.4)", 60, 16),
                        real(ctl_shift_y, "Shift Y :", 0.0, "(f10.4)", 60, 32),
                        disabled(real(ctl_shift_last_x, "", 0.0, "(f10.4)", 130, 16)),
                        disabled(real(ctl_shift_last_y, "", 0.0, "(f10.4)", 130, 32)), ok(), cancel()}));
  // Fields are reached by position, counted from 0: two headings, the two new values, then the
  // last values at 4 and 5. Adding or moving a field before them means changing these indices.
  // all.back() is this dialog only until the next push_back.
  all.back().fields[4].state = wi::ReadOnly;
  all.back().fields[5].state = wi::ReadOnly;
  all.push_back(dialog(dlg_normalize, "Normalize Profiles (Same Monitor)", 200, 80,
                       {real(ctl_norm_average, "Average Monitor:", 0.0, "(f12.1)", 90, 8),
                        real(ctl_norm_monitor, "Normalization Monitor:", 0.0, "(f12.1)", 90, 24), ok(), cancel()}));
  // Position 0 is the average monitor, which is shown but not typed in; the normalization monitor
  // at position 1 stays editable.
  all.back().fields[0].state = wi::ReadOnly;
  {
    form_field speed = field(ctl_speed, wi::TrackBar, "Speed", 8, 40, 150, 14);
    // The track bar counts in tenths of a frame per second, as the labels at its ends show: 2 is
    // 0.2 fps and 40 is 4 fps. The starting value 10 is thus 1 fps.
    speed.imin = 2;
    speed.imax = 40;
    speed.ivalue = 10;
    form_field progress = field(ctl_progress, wi::ProgressBar, "", 8, 64, 150, 10);
    // Both limits start at 1, so the bar has no length until a larger imax is set.
    progress.imin = 1;
    progress.imax = 1;
    // The picture buttons stand 24 units apart, 20 wide with a gap of 4. The track and progress
    // bars are copied into the list here, so changes to the local variables after this statement
    // would not reach the dialog.
    all.push_back(dialog(dlg_playing, "Playing control", 240, 120,
                         {picture_button(ctl_play, "Play", platform::kit::symbol::play, 8),
                          picture_button(ctl_pause, "Pause", platform::kit::symbol::pause, 32),
                          picture_button(ctl_stop, "Stop", platform::kit::symbol::stop, 56),
                          picture_button(ctl_step, "Step", platform::kit::symbol::step, 80),
                          picture_button(ctl_close, "Close", platform::kit::symbol::close, 104), speed,
                          field(1356, wi::StaticText, "0.2 fps", 8, 54, 30, 8),
                          field(1357, wi::StaticText, "4 fps", 130, 54, 30, 8), progress,
                          field(ctl_repeat, wi::CheckBox, "Auto repeat", 170, 8, 60, 10),
                          field(ctl_reverse, wi::CheckBox, "Reverse", 170, 20, 60, 10),
                          field(ctl_play_file, wi::StaticText, "", 8, 76, 220, 8),
                          field(ctl_play_title, wi::StaticText, "", 8, 88, 220, 8), cancel()}));
  }
  {
    // The numbers start at 1 and 2 and keep the wide range set by integer(), so 0 is also
    // accepted.
    form_field first = integer(ctl_cyc_first, "Enter first number :", 1, 100, 40);
    form_field last = integer(ctl_cyc_last, "Enter last number :", 2, 100, 56);
    all.push_back(dialog(dlg_cyclic, "Cyclic mode of Tessival:", 272, 160,
                         {field(ctl_cyc_name, wi::FieldString, "Enter PCR filename :", 100, 8, 100, 12),
                          field(ctl_cyc_select, wi::PushButton, "Select PCR file", 204, 8, 60, 12),
                          field(ctl_cyc_code, wi::FieldString, "Data file code [.ext] :", 100, 24, 120, 12), first,
                          last, field(ctl_cyc_prf, wi::CheckBox, "Save PRF files", 8, 76, 100, 10),
                          field(ctl_cyc_hkl, wi::CheckBox, "Save HKL files", 8, 88, 100, 10),
                          field(ctl_cyc_mic, wi::CheckBox, "Save MIC/SIZ/STR files", 8, 100, 100, 10),
                          field(ctl_cyc_dis, wi::CheckBox, "Save DIS files", 8, 112, 100, 10), ok(), cancel()}));
  }
  // The two scaling dialogs share one layout and differ in axis letter and ids. The plain number
  // is the id of the note about PRF profiles, and the ids in braces must keep the order
  // scaling_dialog() expects.
  all.push_back(scaling_dialog(dlg_scaley, 'Y', ctl_scy_grid, 1421, {ctl_scy_manual, ctl_scy_ref, ctl_scy_present, ctl_scy_new}));
  all.push_back(scaling_dialog(dlg_scalex, 'X', ctl_scx_grid, 1422, {ctl_scx_manual, ctl_scx_ref, ctl_scx_present, ctl_scx_new}));
  // Smoothing, sum/average and difference, and the peak and background
  // detection conditions (module tqn_math).
  {
    namespace tm = tqn_math;
    form_field points = integer(tm::ctl_smooth_points, "", 5, 120, 24);
    // Narrows the general range to 1 to 20. The starting value 5 lies inside it, so the number and
    // text set by integer() remain valid.
    points.imin = 1;
    points.imax = 20;
    form_field label = centred(field(tm::ctl_smooth_label, wi::StaticText, "", 8, 8, 180, 10));
    label.text = "";
    form_field create = field(tm::ctl_smooth_new, wi::CheckBox, "Create a new smoothed profile", 8, 90, 150, 10);
    // Starts ticked, with 1 meaning on as in radio(). No other check box in these tables is given
    // a starting value.
    create.ivalue = 1;
    all.push_back(dialog(tm::dlg_smoothing, "Smoothing / filtering", 200, 130,
                         {label, points, field(tm::ctl_apply_group, wi::GroupBox, "Apply over", 8, 44, 180, 40),
                          radio(tm::ctl_first_profile, "First profile", tm::ctl_apply_group, true, 12, 56),
                          radio(tm::ctl_all_profiles, "All profiles", tm::ctl_apply_group, false, 12, 68), create,
                          ok(), cancel()}));
    // One row per profile of a full store.
    form_field sum_grid = wi::grid(tm::ctl_sum_grid,
                                   {col(wi::GridString, "File name", 30), col(wi::GridString, "Type", 8),
                                    col(wi::GridInteger, "Points", 8), col(wi::GridCheckBox, "Sel", 4)},
                                   1, 8, 20, 280, 150);
    // Set before the grid is put into the dialog below, so that the stored form has the larger
    // limit.
    sum_grid.grid->max_rows = 2000;
    all.push_back(dialog(tm::dlg_summation, "Summation/Average of profiles", 300, 230,
                         {sum_grid,
                          centred(field(tm::ctl_sum_label, wi::StaticText, "Label", 8, 4, 280, 10)),
                          field(tm::ctl_sum_select_all, wi::PushButton, "Selec. All", 170, 176, 56, 14),
                          field(tm::ctl_sum_deselect_all, wi::PushButton, "Deselec. All", 230, 176, 58, 14),
                          ok(), cancel()}));
    // The headings have plain numbers as ids, while the two lists have named ones through which
    // other code can reach them.
    all.push_back(dialog(tm::dlg_difference, "Difference of profiles", 260, 160,
                         {field(1228, wi::StaticText, "Profile A", 8, 4, 100, 10),
                          field(tm::ctl_diff_a, wi::ListBox, "", 8, 16, 110, 120),
                          field(1229, wi::StaticText, "Profile B", 130, 4, 100, 10),
                          field(tm::ctl_diff_b, wi::ListBox, "", 130, 16, 110, 120), ok(), cancel()}));
    // The four peak types use consecutive ids from ctl_peak_type to ctl_peak_type + 3, so the
    // chosen type can be had by subtraction: the Mo button gives 2. Those three following numbers
    // must not be used for another control of this dialog.
    all.push_back(dialog(tm::dlg_peak_detect, "Peaks detection condition", 240, 170,
                         {real(tm::ctl_peak_threshold, ": peak_threshold", 0.02, "(F10.4)", 8, 8),
                          real(tm::ctl_shoulder_threshold, ": shoulder_threshold", 2.0, "(F10.4)", 8, 24),
                          real(tm::ctl_bkg_threshold, ": bkg_threshold", 0.05, "(F10.4)", 8, 40),
                          integer(tm::ctl_iterations, ": Iterations", 3, 8, 56),
                          field(tm::ctl_apply_group, wi::GroupBox, "Peak type", 8, 74, 220, 60),
                          radio(tm::ctl_peak_type, "Single peaks", tm::ctl_apply_group, true, 12, 84),
                          radio(tm::ctl_peak_type + 1, "doublets: (Cu-Ka)", tm::ctl_apply_group, false, 12, 96),
                          radio(tm::ctl_peak_type + 2, "doublets: (Mo-Ka)", tm::ctl_apply_group, false, 12, 108),
                          radio(tm::ctl_peak_type + 3, "doublets: (Co-Ka)", tm::ctl_apply_group, false, 12, 120),
                          ok(), cancel()}));
    // The threshold and iteration fields repeat the ids and starting values (0.05 and 3) of the
    // peak dialog. The values are written out in both places, so changing a default in one leaves
    // the other as it was.
    all.push_back(dialog(tm::dlg_background_detect, "Background detect condition", 200, 80,
                         {real(tm::ctl_bkg_threshold, ": bkg_threshold", 0.05, "(F10.4)", 8, 8),
                          integer(tm::ctl_iterations, ": Iterations", 3, 8, 24), ok(), cancel()}));
  }
  return all;
}

}  // namespace tarquilgl::tqn_dialogs
