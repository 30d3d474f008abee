// The format lists of the files to open, the questions of the automatic
// searches, the page orientation, the one-integer question, and the X-space,
// wavelength and conversion-constant dialogs.
#include <string>

#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_services.h"

namespace tarquil::dialogs {

using namespace detail;

// Assigning a fresh value empties each kept item list, so the next call of any of these dialogs
// takes its empty-list branch and builds its items again from the current settings. The record of
// the dialog shown last stays as it is.
void clear_kept_items() {
  kept = kept_items{};
  last_diffractometer = 0;
}

namespace {

// What one call of format_list_dialog needs. The items and the table are held by reference: the
// dialog fills the kept list in place, and both must outlive the call. The entry count must stay
// the same while the items are kept, because the button numbers are worked out from it.
struct format_list {
  items_t& items;
  crystlib::farray<tp::file_features, 1>& list;
  int n;
  const char* label;
  const char* help_topic;  // nullptr: no help text (the profile list)
  double button_width, width;
  const char* title;
  int first_selected;      // entry selected at the first showing
  int offset;              // format number = entry + offset
};

// Shows a format list; the entry chosen on OK (0: none or cancelled).
int format_list_dialog(const format_list& f, std::array<std::string, 2>& filter, int* code_out = nullptr) {
  // The help text is opened at each showing, not just when the items are built, because it is
  // closed again below.
  if (f.help_topic && tp::help_files) services::tarquil_ins_text(f.help_topic, "1.2  open ");
  items_t& it = f.items;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_STATIC, f.label, {}, 0, 5, 5, f.width - 10, 10);
    // The frame reaches 6 units below the last button: with 3 entries the buttons stand at 31, 42
    // and 53, and the frame runs from 22 to 69.
    if (f.help_topic) set_dialog_item(it, 2, DLG_GROUP, " ", {}, 0, 2, 22, f.width - 4, 11.0 * f.n + 14);
    else set_dialog_item(it, 2, DLG_STATIC, " ", {}, 0, 5, 18, 10, 10);
    // Items 1 and 2 are the label and the frame, so entry k is item k + 2. If first_selected lies
    // outside 1..n, no button starts ticked.
    for (int k = 1; k <= f.n; ++k)
      set_dialog_item(it, k + 2, DLG_RADIO, crystlib::rtrim(f.list(k).type), {}, k == f.first_selected ? 1 : 0, 5,
                      31 + 11.0 * (k - 1), f.button_width, 10);
    // With 3 entries OK and Cancel go to 31 + 22 + 22 = 75, below the frame. The list without help
    // text passes 0 for both positions.
    const double y = f.help_topic ? 31 + 11.0 * (f.n - 1) + 22 : 0;
    set_dialog_item(it, f.n + 3, DLG_OK, "", {}, 0, f.help_topic ? 5 : 0, y, 40, 14);
    set_dialog_item(it, f.n + 4, DLG_CANCEL, "", {}, 0, f.help_topic ? 55 : 0, y, 40, 14);
  }
  const int code = show(it, f.title, f.width);
  if (code_out) *code_out = code;
  int entry = 0;
  if (code == IDOK) {
    // Items 3 to n + 2 are the entries, so a tick on item 5 gives entry 3. OK with nothing ticked
    // gives 0 and leaves both the filter and the format number untouched.
    entry = selected(it, 3, f.n + 2);
    if (entry > 0) {
      filter[0] = crystlib::rtrim(f.list(entry).type);
      filter[1] = crystlib::rtrim(f.list(entry).extension);
      // The offset turns a position in the list into the plotter's format number: entry 7 of the
      // raw list, offset 50, is format 57.
      tp::Num_file_format = entry + f.offset;
    }
  } else {
    // Cancelling clears the format number, while the caller's filter keeps its former texts.
    tp::Num_file_format = 0;
  }
  // Runs after OK and Cancel alike. The user may have closed the help window already, hence the
  // test that it still exists; the handle is zeroed so that it is not used after the window is
  // destroyed.
  if (f.help_topic && tp::Tarquil_ins_window != 0 && window_exists(tp::Tarquil_ins_window)) {
    destroy_window(tp::Tarquil_ins_window);
    tp::Tarquil_ins_window = 0;
  }
  return entry;
}

}  // namespace

// One button a data kind, in the order of the readers' table (kind k is
// entry k); the texts are the settings' own.
void dialog_box_format(std::array<std::string, 2>& filter) {
  // The count comes from the readers' table, so tarquil_data_file must describe at least that many
  // kinds, in the same order.
  const int kinds = static_cast<int>(tqr_file::data_kinds().size());
  const int e = format_list_dialog({kept.format, tp::tarquil_data_file, kinds, "Format of data file:",
                                    "the data files format:", 120, 130, "      Format of the data file",
                                    tp::my_default_format, 0},
                                   filter);
  // Remembered only for a real choice. It decides the ticked button when the list is built again;
  // until then the kept items carry the user's tick themselves.
  if (e > 0) tp::my_default_format = e;
}

void dialog_box_format_raw_data(std::array<std::string, 2>& filter) {
  // Buttons of 170 units: the longest entry ("57. single-crystal
  // diffractometer single/multiple scans") is cut at 110.
  const int e = format_list_dialog({kept.raw_format, tp::tarquil_raw_data_file, tp::n_raw_kinds,
                                    "Format of raw data file:", "the raw data files format:", 170, 180,
                                    "      Format of the raw data file", tp::my_raw_data_default_format - 50, 50},
                                   filter);
  // The default is stored as a format number, not as a position, which is why the call above
  // subtracts 50 and this line adds it back.
  if (e > 0) tp::my_raw_data_default_format = e + 50;
}

// Unlike the two lists above, this one reports through click_on_ok. It asks for the closing code
// as well, because entry 0 alone cannot tell Cancel from OK with nothing ticked; the latter still
// counts as confirmed but changes neither the default nor the plot kind.
void select_rietveld_format(std::array<std::string, 2>& filter) {
  tp::click_on_ok = 0;
  int code = 0;
  const int e = format_list_dialog({kept.rietveld_format, tp::prof_fit_file, tp::n_prf_kinds,
                                    "Format of Rietveld/profile data file:", nullptr, 150, 150,
                                    "      Format of Rietveld data file", tp::my_rietveld_default_format - 99, 99},
                                   filter, &code);
  if (code != IDOK) return;
  tp::click_on_ok = 1;
  if (e == 0) return;
  tp::my_rietveld_default_format = e + 99;
  tp::set_profile_plot_kind(e + 99);
}

// ---- The automatic searches ----

namespace {
// A label and its 16-character edit field on one line.
void field_line(items_t& it, int k, double y, std::string_view label, std::string_view text) {
  // Each line takes two item numbers, the label k and the field k + 1, so callers starting at 1, 3
  // and 5 read fields 2, 4 and 6.
  set_dialog_item(it, k, DLG_STATIC, label, {}, 0, 10, y, 170, 10);
  set_dialog_item(it, k + 1, DLG_EDIT, "", text, 0, 185, y, 60, 10);
  item(it, k + 1).length = 16;
}
// The iterations of the smoothing: 0 to 10, anything else 3.
bool read_iterations(items_t& it, int k) {
  int n = 0;
  if (!read_field(it, k, n)) return false;
  // A number out of range is replaced, not refused: 12 gives 3, though the field goes on showing
  // 12. Only text that cannot be read makes the dialog fail.
  tp::nb_iter = n < 0 || n > 10 ? 3 : n;
  return true;
}
}  // namespace

void dialog_box_peak_thresholds() {
  items_t& it = kept.peak;
  // The settings are copied into the fields at the first showing only. Later showings present the
  // texts the user left, even if a threshold has changed elsewhere meanwhile.
  if (it.empty()) {
    tp::nb_iter = 3;
    if (tp::help_files) services::tarquil_ins_text("4.1 Automatic peak search", "4.4 Select background");
    field_line(it, 1, 10, "Peak threshold: [default= 0.02]:", field_text(tp::peak_critere));
    field_line(it, 3, 22, "Shoulder threshold: [default= 2.]:", field_text(tp::shoulder_critere));
    field_line(it, 5, 34, "Background threshold: [default= 0.05]:", field_text(tp::background_critere));
    const char* modes[4] = {"Search single peaks", "Search Cu Ka1/Ka2 doublets", "Search Mo Ka1/Ka2 doublets",
                            "Search Co Ka1/Ka2 doublets"};
    // A search type outside 1..4 falls back to single peaks, so one button is ticked when the
    // dialog first opens.
    const int mode = tp::peak_search_jobtyp >= 1 && tp::peak_search_jobtyp <= 4 ? tp::peak_search_jobtyp : 1;
    for (int k = 1; k <= 4; ++k)
      set_dialog_item(it, 6 + k, DLG_RADIO, modes[k - 1], {}, k == mode ? 1 : 0, 10, 50 + 11.0 * (k - 1), 150, 10);
    field_line(it, 11, 100, "Iterations num. for smoothing [0-10 /default= 3]:", "3");
    set_dialog_item(it, 13, DLG_CHECK, "Display Bragg peaks positions", {}, 0, 10, 114, 150, 10);
    set_dialog_item(it, 14, DLG_OK, "", {}, 0, 60, 132, 40, 14);
    set_dialog_item(it, 15, DLG_CANCEL, "", {}, 0, 130, 132, 40, 14);
  }
  const int code = show(it, "Automatic peak search:", 260);
  // Blank fields are completed after Cancel too, so the kept dialog never reopens with an empty
  // threshold.
  default_text(it, 2, "0.02");
  default_text(it, 4, "2.");
  default_text(it, 6, "0.05");
  // Cleared before any early return, so a 1 left by an earlier dialog cannot pass for a
  // confirmation of this one.
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  // Each threshold is stored as soon as it reads. If the third fails, the first two are already
  // changed while click_on_ok stays 0.
  if (!read_field(it, 2, tp::peak_critere) || !read_field(it, 4, tp::shoulder_critere) ||
      !read_field(it, 6, tp::background_critere))
    return;
  // With no button ticked selected gives 0, which is raised to 1, the single-peak search.
  tp::peak_search_jobtyp = std::max(1, selected(it, 7, 10));
  const int s = tp::num_file_on_screen;
  // The wavelength belongs to the pattern on screen, so nothing is set when there is none or its
  // number exceeds the array. Search type 1 leaves the wavelength alone.
  if (s >= 1 && s <= tp::longueur_d_onde.size()) {
    // The doublets' wavelengths: Cu stays unknown (the conversions ask for it).
    if (tp::peak_search_jobtyp == 2) tp::longueur_d_onde(s) = 0.0f;
    if (tp::peak_search_jobtyp == 3) tp::longueur_d_onde(s) = 0.71354f;
    if (tp::peak_search_jobtyp == 4) tp::longueur_d_onde(s) = 1.79278f;
  }
  // Read last: when this fails, the thresholds, the search type and the wavelength have already
  // been stored.
  if (!read_iterations(it, 12)) return;
  tp::write_position = ticked(it, 13);
  tp::click_on_ok = 1;
}

// Shares background_critere and nb_iter with the peak search, but keeps its own field texts;
// whichever dialog was confirmed last sets the values.
void dialog_box_background_threshold() {
  items_t& it = kept.background;
  if (it.empty()) {
    tp::nb_iter = 3;
    field_line(it, 1, 10, "Background threshold: [default= 0.05]:", field_text(tp::background_critere));
    field_line(it, 3, 22, "Iterations num. for smoothing [0-10 / default= 3]:", "3");
    set_dialog_item(it, 5, DLG_OK, "", {}, 0, 60, 40, 40, 14);
    set_dialog_item(it, 6, DLG_CANCEL, "", {}, 0, 130, 40, 40, 14);
  }
  const int code = show(it, "Automatic background search:", 260);
  default_text(it, 2, "0.05");
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  // The iterations are not read when the threshold fails, and a failure in either leaves
  // click_on_ok at 0.
  if (!read_field(it, 2, tp::background_critere) || !read_iterations(it, 4)) return;
  tp::click_on_ok = 1;
}

// There is no Cancel button: closing the dialog with any code but OK keeps the orientation.
// Testing the first button is enough, since the other stands for the opposite, and click_on_ok is
// not touched.
void orientation_box() {
  items_t& it = kept.orientation;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_RADIO, "Lanscape", {}, tp::orientation_paysage ? 1 : 0, 10, 10, 100, 10);
    set_dialog_item(it, 2, DLG_RADIO, "Portrait (Half)", {}, tp::orientation_paysage ? 0 : 1, 10, 21, 100, 10);
    set_dialog_item(it, 3, DLG_OK, "", {}, 0, 35, 40, 40, 14);
  }
  if (show(it, "      Orientation", 120) == IDOK) tp::orientation_paysage = ticked(it, 1);
}

}  // namespace tarquil::dialogs

// ---- Questions of the calculations ----
namespace tarquil::calc {

using namespace tarquil::dialogs::detail;
namespace dl = tarquil::dialogs;

// The opening words of text select the wording, the upper limit and the title. The items are
// local, so each call starts from the caller's value instead of the last answer.
void dialog_box_enter_integer(std::string_view text, int& value) {
  struct kind {
    std::string_view key, end;
    int cap, width;
    std::string_view title;  // the command that asks
  };
  static const kind kinds[3] = {{"iterations", " for smoothing procedure:", 100, 200, "Conventional Smoothing:"},
                                {"excluded regions", " (<10):", 10, 150, "Excluded regions:"},
                                {"points in window", " for Fourier filtering:", 1000, 200, "Fourier Filtering:"}};
  // Used when no key matches: the prompt just ends in a colon and the limit is 1000.
  kind k{"", ":", 1000, 200, "Tarquil"};
  for (const kind& c : kinds)
    if (text.substr(0, c.key.size()) == c.key) k = c;
  // For "iterations" this gives "Number of iterations for smoothing procedure:". Longer prompts
  // are cut at 64 characters.
  const std::string prompt = crystlib::rtrim(("Number of " + std::string(text) + std::string(k.end)).substr(0, 64));
  dl::items_t it;
  set_dialog_item(it, 1, DLG_STATIC, prompt, {}, 0, 10, 10, k.width - 20, 10);
  set_dialog_item(it, 2, DLG_INT_EDIT, "", std::to_string(value), 0, 10, 24, 50, 12);
  auto& f = item(it, 2);
  f.ivalue = value;
  f.imin = 0;
  f.imax = k.cap;
  f.istep = 1;
  set_dialog_item(it, 3, DLG_OK, "", {}, 0, 10, 44, 40, 14);
  set_dialog_item(it, 4, DLG_CANCEL, "", {}, 0, 60, 44, 40, 14);
  const int code = show(it, k.title, k.width);
  // A field emptied by the user counts as 0, so OK on it returns 0 and not the former value.
  default_text(it, 2, "0");
  tp::click_on_ok = 0;
  if (code == IDOK) {
    int v = 0;
    // Unreadable text returns with value unchanged and click_on_ok at 0.
    if (!read_field(it, 2, v)) return;
    // A negative count would size the callers' dialogs and loops negatively.
    value = std::max(v, 0);
    tp::click_on_ok = 1;
  }
  // Applies after Cancel as well: an incoming 150 iterations comes back as 100 whatever button
  // closed the dialog.
  if (value > k.cap) value = k.cap;
}

void dialog_box_x_space() {
  dl::items_t& it = dl::kept.x_space;
  if (it.empty()) {
    set_dialog_item(it, 1, DLG_RADIO, "2Theta (deg.)", {}, 1, 10, 10, 200, 10);
    set_dialog_item(it, 2, DLG_RADIO, "t.o.f. (microsec.)", {}, 0, 10, 21, 200, 10);
    set_dialog_item(it, 3, DLG_RADIO, "Energy (KeV)", {}, 0, 10, 32, 200, 10);
    set_dialog_item(it, 4, DLG_STATIC, " ", {}, 0, 10, 43, 10, 10);
    set_dialog_item(it, 5, DLG_OK, "", {}, 0, 5, 56, 40, 14);
    set_dialog_item(it, 6, DLG_CANCEL, "", {}, 0, 55, 56, 40, 14);
  }
  if (show(it, "Select the X data space:", 100) != IDOK) return;
  // With no button ticked the choice made before stays in force, so the index into the legends
  // below is always 1 to 3.
  if (const int c = selected(it, 1, 3)) dl::kept.x_space_choice = c;
  const int c = dl::kept.x_space_choice;
  static const char* const legends[3] = {"2 Theta (deg.)", "t.o.f. (microsec.)", "Energy (Kev)"};
  tp::legend_X.text = legends[c - 1];
  // The three flags are set together from one number, so exactly one of them is true.
  tp::data_2theta = c == 1;
  tp::data_tof = c == 2;
  tp::data_energy = c == 3;
}

namespace {
// The one-field dialog of a pattern's constant: label, field, OK, Cancel.
// The pattern's number and its file name without the folder (the field is
// 90 units wide: a name in a deep folder would show only its folders).
std::string short_entry_text(int i) {
  // Pattern 3 becomes " 3- " followed by the bare file name; the number takes two columns so that
  // the captions line up.
  std::string name, directory;
  tarquil::macros::get_name_directory(crystlib::trim(tp::data_file(i).name), name, directory);
  return ff::write("(I2)", {i}) + "- " + crystlib::trim(name);
}
// The label shown, the text of its tip (the whole file name).
int constant_dialog(dl::items_t& it, std::string_view title, std::string_view label, std::string_view tip,
                    float value) {
  set_dialog_item(it, 1, DLG_STATIC, label, {}, 0, 5, 5, 90, 10);
  item(it, 1).tip = std::string(tip);
  set_dialog_item(it, 2, DLG_EDIT, "", dl::detail::field_text(value), 0, 5, 18, 90, 12);
  item(it, 2).length = 16;
  set_dialog_item(it, 3, DLG_OK, "", {}, 0, 5, 36, 40, 14);
  set_dialog_item(it, 4, DLG_CANCEL, "", {}, 0, 55, 36, 40, 14);
  return show(it, title, 100);
}
}  // namespace

void select_longueurdonde(int pattern) {
  // In this mode the caption is the profile's name and also serves as the tip; otherwise the tip
  // gives the whole path of the pattern's file.
  const bool profile = tp::prf_plot && tp::ZV_Xtal;
  const std::string label = profile ? crystlib::rtrim(tp::PRF_reduit) : short_entry_text(pattern);
  // The titles are UTF-8 like every text of the plotter.
  const std::string title = pattern != tp::num_file_on_screen && tp::change_wl ? " Enter new wavelength (Å): "
                                                                               : " Enter wavelength (Å): ";
  dl::items_t it;
  const int code = constant_dialog(it, title, label, profile ? label : entry_text(pattern), tp::longueur_d_onde(pattern));
  // Cleared before the answer is examined, so wl is true only when this call has accepted a
  // wavelength.
  tp::wl = false;
  tp::click_on_ok = 0;
  // A blank field counts as Cancel here; no default is filled in.
  if (blank(it, 2) || code != IDOK) return;
  float v = 0;
  if (!read_field(it, 2, v)) return;
  // The value is read into a local first, so an answer of 0.1 or less, such as 0.05, leaves the
  // pattern's wavelength as it was and both flags clear.
  if (v > 0.1f) {
    tp::longueur_d_onde(pattern) = v;
    tp::wl = true;
    tp::click_on_ok = 1;
  }
}

void coefficient_passage(int pattern) {
  // The title is kept between calls: when neither flag is set, the wording of the last question is
  // used again.
  if (tp::data_tof) dl::kept.coefficient_title = "Enter p1 coefficient: t.o.f. = p1 . d(Å):";
  else if (tp::data_energy) dl::kept.coefficient_title = "Enter p1 coefficient: energy (KeV) = p1 / d(Å):";
  dl::items_t it;
  // Before any pattern of time of flight or energy was asked for, the
  // question is titled by itself (an empty title showed the window
  // manager's "Untitled").
  if (dl::kept.coefficient_title.empty()) dl::kept.coefficient_title = "Enter p1 coefficient:";
  const int code = constant_dialog(it, dl::kept.coefficient_title, short_entry_text(pattern), entry_text(pattern),
                                   tp::p1(pattern));
  tp::coef_p1 = false;
  if (blank(it, 2) || code != IDOK) return;
  // Reads straight into the pattern's constant, which keeps its old value if the text cannot be
  // read. A value that reads but does not exceed eps is stored, yet coef_p1 stays false.
  if (!read_field(it, 2, tp::p1(pattern))) return;
  tp::coef_p1 = tp::p1(pattern) > tp::eps;
}

}  // namespace tarquil::calc
