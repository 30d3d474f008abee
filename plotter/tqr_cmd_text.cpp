// The Rietveld plot options and Text commands of the older plotter: the
// display toggles (zero difference, excluded regions, equi-F2 line, file
// names, negative graduations), the reload of the profile file, the
// reflexion texts and the colours and fonts of the legends, graduations and
// indices; the Bragg reflexion list (701) and the reflexion positions list
// (802) in their text windows.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace mw = tarquil::main_window;
namespace ff = crystlib::fortran_format;

namespace {

// Writes nothing unless tp::log_file is set, so callers can log freely without testing it
// themselves.
void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

// The i9 edit right-justifies n in nine columns: colour 255 is logged as the text, six blanks and
// 255.
std::string with_number(const std::string& text, int n) { return text + ff::write("(i9)", {n}); }

// 703: the profile file of slot 1 read again into an empty store.
void reload_profile_file() {
  logl("> Reload PRF file");
  // The name is taken from slot 1 before the screen and the pattern counters are cleared; with no
  // data file loaded it is empty.
  const std::string name = tp::data_file.size() >= 1 ? crystlib::trim(tp::data_file(1).name) : std::string();
  mw::effacer_ecran();
  // Both counters go back to zero so that the file is read as the first pattern and not added
  // after those already loaded.
  tp::Npat = 0;
  tf::pattern_index = 0;
  tp::reload_PRF = true;
  tp::Num_file_format = prf_format;
  tp::file_name = name;
  logl("format   : " + std::to_string(tp::Num_file_format));
  logl("file name: " + name);
  tf::data_file_name = name;
  tf::numero_format = prf_format;
  // Cleared before the read, because a true value left by an earlier file would let the redraw
  // below run after a failed read.
  tp::Lecture_ok = false;
  tf::lecture_rietveld_file();
  if (tp::Lecture_ok) tqr_plot::dessin();
}

// 801: the reflexion-text dialog that fits the plot.
void reflexion_text() {
  namespace dl = tarquil::dialogs;
  // The first matching state decides, so a peak search or a loaded reflexion file takes dialog 1
  // even when a profile file is plotted too. When no state matches, no dialog opens.
  if (tp::zlf_plot || tp::peak_search || tp::reflexion_file) {
    dl::reflexion_text_dialog_box1();
  } else if (tp::profile_file_plot) {
    // Three items for each phase and three more: two phases give 3 * 2 + 3 = 9.
    tp::nb_item = 3 * tp::NPHASE + 3;
    dl::reflexion_text_dialog_box3();
  } else if (tp::mic_plot) {
    // NPHASE is lent the value 1 for the dialog and put back to 0 afterwards; nb_item = 6 is what
    // the formula above gives for one phase. An early return added between the two would leave a
    // phase count behind.
    tp::NPHASE = 1;
    tp::nb_item = 6;
    if (tp::hkl_indices) dl::reflexion_text_dialog_box3();
    else dl::reflexion_text_dialog_box1();
    tp::NPHASE = 0;
  }
}

// One row for each colour command. The field points at the live setting, so writing through it
// changes the plot's own colour; the two texts are the log lines for a choice and for a cancel.
struct colour_target {
  int id;
  int* field;
  const char* chosen;
  const char* cancelled;
};

void text_colour(int id) {
  const colour_target targets[] = {
      {8071, &tp::legend_main.color, " > Select main legend color: ", "> Select main legend color: "},
      {8072, &tp::legend_X.color, " > Select X legend color: ", "> Select X legend color: "},
      {8073, &tp::legend_Y.color, " > Select Y legend color: ", "> Select Y legend color: "},
      {8074, &tp::grad_X.color, " > Select X graduations color: ", "> Select X graduations color"},
      {8075, &tp::grad_Y.color, " > Select Y graduations color: ", "> Select Y graduations color: "},
      {8076, &tp::indices_hkl.color, " > Select (hkl) indices color: ", "> Select (hkl) indices color: "},
  };
  // The row is found by position and not by its id member, so the rows must stay in id order
  // without gaps: 8074 takes row 3, the X graduations. The caller has already limited id to
  // 8071-8076.
  const colour_target& t = targets[id - 8071];
  tp::selected_color = realwin::choose_color("", *t.field);
  // A negative value means the dialog was cancelled and the old colour stays. Colour 0 is a valid
  // choice, so this test must not become <= 0.
  if (tp::selected_color < 0) {
    logl(t.cancelled);
    return;
  }
  *t.field = tp::selected_color;
  tqr_plot::dessin();
  logl(with_number(t.chosen, tp::selected_color));
}

// One row for each font command, found by position as in the colour table. The field receives the
// handle of the chosen font.
struct font_target {
  int id;
  int* field;
  const float* rotation;  // null: the font is made upright
  const char* prompt;
  const char* log;  // "" : none
};

void text_font(int id) {
  const font_target targets[] = {
      {8081, &tp::legend_main.font, &tp::legend_main.rotation, "Select a font for the title: ",
       " > Select main legend font: "},
      {8082, &tp::legend_X.font, &tp::legend_X.rotation, "Select a font for X legend text: ", ""},
      {8083, &tp::legend_Y.font, &tp::legend_Y.rotation, "Select a font for the Y legende text: ", ""},
      {8084, &tp::grad_X.font, nullptr, "Select a font for X graduations: ", " > Select X graduations font: "},
      {8085, &tp::grad_Y.font, nullptr, "Select a font for Y gradutions: ", " > Select Y graduations font: "},
      {8086, &tp::legend_filename.font, nullptr, "Select a font for file names: ", " > Select file name font: "},
      {8087, &tp::indices_hkl.font, &tp::indices_hkl.rotation, "Select a font for (hkl) indices: ",
       " > Select (hkl) indices font: "},
  };
  const font_target& t = targets[id - 8081];
  // The present rotation of the text is passed along, since the angle belongs to the font that is
  // made; a null rotation gives 0.0.
  selected_font = realwin::choose_font(t.prompt, t.rotation ? *t.rotation : 0.0, *t.field);
  // Here 0 means cancelled, unlike the colours, where a negative value does; the setting keeps its
  // previous font.
  if (selected_font == 0) return;
  *t.field = selected_font;
  // Of the seven fonts, only the X legend's raises this flag.
  if (id == 8082) tp::modif_font = true;
  // Tests the first character of the text, so the rows with an empty log, 8082 and 8083, write no
  // line.
  if (*t.log) logl(with_number(t.log, selected_font));
  tqr_plot::dessin();
}

// Takes the handle by reference and zeroes it even when the window has already gone, so that a
// stale handle is not used again.
void close_window(int& w) {
  if (w != 0 && realwin::window_exists(w)) realwin::destroy_window(w);
  w = 0;
}

// The slot holding the reflexion positions on screen: the reflexion list of
// a profile file (slot 4), else a loaded reflexion file; 0 when none.
int reflexion_positions_slot() {
  // The size is tested before slot 4 is read, as the store may hold fewer slots. An empty slot 4
  // falls through to the reflexion file.
  if ((tp::prf_plot || tp::profile_file_plot || tp::zlf_plot) && tp::nombre_de_points.size() >= 4 &&
      tp::nombre_de_points(4) > 0)
    return 4;
  if (tf::reflexion_file_loaded && tf::reflexion_slot >= 1 && tf::reflexion_slot <= tp::nombre_de_points.size() &&
      tp::nombre_de_points(tf::reflexion_slot) > 0)
    return tf::reflexion_slot;
  return 0;
}

// The labels can be fewer than the positions; a reflexion without one gets an empty text and its
// position is still listed.
std::string label_of(int i) { return i <= tp::hkl.size() ? crystlib::rtrim(tp::hkl(i)) : std::string(); }

// Shared by both lists. Their columns are lined up with blanks, so the font has to be one of fixed
// pitch.
int text_window(const char* title) {
  return calc::result_window(title, 0.55, 0.1, 0.4, 0.5, true, realwin::select_font("courier new", 8));
}


// The Bragg reflexions of the plotted profile file, one a line: number,
// position, phase and indices.
void liste_hkl() {
  // Only prf_plot counts here, whereas reflexion_positions_slot also accepts the other two plot
  // states. Without a fourth slot n is 0 and the message is shown.
  const int n = tp::prf_plot && tp::nombre_de_points.size() >= 4 ? tp::nombre_de_points(4) : 0;
  if (n <= 0) {
    tp::trash_box = realwin::message_box("No Bragg reflexion list in the plotted data.", "Message");
    return;
  }
  // The headings end where the columns of the format below end (5, 12 and 7 characters, then two
  // blanks), so a change to one needs a change to the other.
  std::vector<std::string> lines = {"    N    Position  Phase  hkl"};
  for (int i = 1; i <= n; ++i) {
    // A missing phase number, or one below 1, is shown as phase 1.
    const int phase = i <= tp::num_phase.size() ? std::max(1, tp::num_phase(i)) : 1;
    lines.push_back(ff::write("(i5,f12.4,i7,2x,a)", {i, tp::X(i, 4), phase, label_of(i)}));
  }
  // A list opens at its first line.
  realwin::show_lines(tp::liste_hkl_window = text_window("Bragg reflexions list"), lines);
}

// The reflexion positions on screen in their window and in the file
// reflections_positions.lst of the data folder; single-crystal, Rietan2000
// and Jana2000 data have no such list.
void display_liste_reflexions() {
  if (tp::data_single_crystal || tp::prof_fit_type.rietan || tp::prof_fit_type.jana) {
    tp::trash_box = realwin::message_box(
        "The reflexions list is not available for single-crystal, Rietan2000 or Jana2000 data.", "Message");
    return;
  }
  const int s = reflexion_positions_slot();
  if (s == 0) {
    tp::trash_box = realwin::message_box("No reflexion positions in the plotted data.", "Message");
    return;
  }
  // No heading is added, because the same lines go to the file, which then holds just a position
  // and its indices on each line.
  std::vector<std::string> lines;
  for (int i = 1; i <= tp::nombre_de_points(s); ++i)
    lines.push_back(crystlib::rtrim(ff::write("(f12.4,2x,a)", {tp::X(i, s), label_of(i)})));
  // Shown before the file is written, so the list can still be read on screen if the writing
  // fails.
  realwin::show_lines(tp::reflexions_list_window = text_window("Reflexions list"), lines);
  const std::string path =
      (std::filesystem::path(tp::data_directory.empty() ? "." : tp::data_directory) / "reflections_positions.lst")
          .string();
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << '\n';
  // Closing flushes the buffer, so the single test after it catches a failure to open, to write or
  // to flush, as on a full disk.
  out.close();
  if (!out) {
    tp::trash_box = realwin::message_box(
        "Cannot write the file " + path + "." + crystlib::file_checks::output_advice(path), "Message");
    return;
  }
  tp::trash_box = realwin::message_box("The reflexions positions are written in the file " + path + ".", "Message");
}

}  // namespace

// Returns 1 for every id, including those that match no command, which are passed over without a
// message.
int rietveld_text_command(int id) {
  switch (id) {
    case 702:
      logl("> Plot an horizontal line as Yobs-Ycalc = 0");
      tp::plot_zero_difference = !tp::plot_zero_difference;
      tqr_plot::dessin();
      break;
    case 703: reload_profile_file(); break;
    case 704:
      logl(tp::plot_in_excluded_regions ? "> Plot in excluded regions" : "> Don't plot in excluded regions");
      tp::plot_in_excluded_regions = !tp::plot_in_excluded_regions;
      tqr_plot::dessin();
      break;
    case 705:
      logl(tp::plot_equiF2_line ? "> Plot the y = x line" : "> Don't plot the y = x line");
      tp::plot_equiF2_line = !tp::plot_equiF2_line;
      tqr_plot::dessin();
      break;
    case 701:
      logl("> Display the Bragg reflexions");
      // The earlier window is closed first, since liste_hkl overwrites the handle and the old
      // window could then no longer be reached. It stays closed if there turns out to be no list.
      close_window(tp::liste_hkl_window);
      liste_hkl();
      break;
    case 800: tf::open_reflections_file(); break;
    case 801: reflexion_text(); break;
    case 802:
      logl("> Display the reflexions list");
      close_window(tp::reflexions_list_window);
      display_liste_reflexions();
      break;
    case 803:
      // Flipped first, so that the log line, the menu check mark and the redraw all follow the new
      // state.
      tp::write_file_names = !tp::write_file_names;
      logl(tp::write_file_names ? "> Write files names on screen" : "> Don't write files names on screen");
      realwin::update_menu_item(803, tp::write_file_names ? realwin::MENU_CHECKED : 0);
      tqr_plot::dessin();
      break;
    case 806:
      tp::write_neg_grad = !tp::write_neg_grad;
      logl(tp::write_neg_grad ? "> Write Y negative graduations" : "> Don't write Y negative graduations");
      tqr_plot::dessin();
      break;
    default:
      // These ranges protect the tables: text_colour and text_font index by id without a check of
      // their own, so a new row needs its range widened here.
      if (id >= 8071 && id <= 8076) text_colour(id);
      else if (id >= 8081 && id <= 8087) text_font(id);
      break;
  }
  return 1;
}

}  // namespace tarquil::commands
