// The small dialogs of the space conversions: the wavelength of a pattern,
// the conversion coefficient of time-of-flight and energy data, and the kind
// of the raw data. Items: 1 the file name, 2 the label, 3 the field, 4 OK,
// 5 Cancel (the kind dialog: radio buttons 2 to 4, then OK and Cancel).
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;

namespace {

// A number typed in a field: the whole trimmed text must read.
bool read_number(const std::string& text, float& value) {
  const std::string t = crystlib::trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  value = v;
  return true;
}

// Shows the one-field dialog; true and the value when OK closed it and the
// field reads as a number.
bool ask_value(std::string_view title, int j, std::string_view label, float initial, float& value) {
  std::vector<realwin::dialog_item> items(5);
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, crystlib::trim(tp::data_file(j).name), {}, 0, 5, 5,
                           200, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_STATIC, label, {}, 0, 5, 20, 130, 10);
  realwin::set_dialog_item(items, 3, realwin::DLG_EDIT, "", crystlib::trim(ff::write("(F10.5)", {initial})),
                           0, 140, 20, 60, 12);
  realwin::set_dialog_item(items, 4, realwin::DLG_OK, "OK", {}, 0, 40, 40, 50, 14);
  realwin::set_dialog_item(items, 5, realwin::DLG_CANCEL, "Cancel", {}, 0, 110, 40, 50, 14);
  const int code = realwin::dialog_box(items, title, tp::main_window, 0.3, 0.3, 0, 0, tp::dialog_box_font);
  return code == realwin::IDOK && read_number(items[2].text, value);
}

}  // namespace

void select_longueurdonde(int j) {
  float v = 0;
  const char* label = tp::change_wl ? " Enter new wavelength (Å): " : " Enter wavelength (Å): ";
  if (ask_value("Wavelength", j, label, tp::longueur_d_onde(j), v) && v > 0.1f) {
    tp::longueur_d_onde(j) = v;
    tp::wl = true;
    tp::click_on_ok = 1;
  } else {
    tp::wl = false;
    tp::click_on_ok = 0;
  }
}

void coefficient_passage(int j) {
  float v = tp::p1(j);
  const char* label = tp::data_tof ? "Enter p1 coefficient: t.o.f. = p1 . d(Å):"
                                   : "Enter p1 coefficient: energy (KeV) = p1 / d(Å):";
  const bool read = ask_value("Conversion coefficient", j, label, tp::p1(j), v);
  if (read) tp::p1(j) = v;
  tp::coef_p1 = read && v > tp::eps;
}

void dialog_box_x_space() {
  std::vector<realwin::dialog_item> items(6);
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, "Kind of the raw data:", {}, 0, 5, 5, 150, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_RADIO, "2Theta (deg.)", {}, tp::data_tof || tp::data_energy ? 0 : 1,
                           10, 20, 120, 10);
  realwin::set_dialog_item(items, 3, realwin::DLG_RADIO, "Time of flight (microsec.)", {}, tp::data_tof ? 1 : 0, 10,
                           32, 120, 10);
  realwin::set_dialog_item(items, 4, realwin::DLG_RADIO, "Energy (KeV)", {}, tp::data_energy ? 1 : 0, 10, 44, 120, 10);
  for (int i = 2; i <= 4; ++i) items[static_cast<std::size_t>(i - 1)].group = 1;
  realwin::set_dialog_item(items, 5, realwin::DLG_OK, "OK", {}, 0, 20, 60, 50, 14);
  realwin::set_dialog_item(items, 6, realwin::DLG_CANCEL, "Cancel", {}, 0, 90, 60, 50, 14);
  if (realwin::dialog_box(items, "X space", tp::main_window, 0.3, 0.3, 0, 0, tp::dialog_box_font) != realwin::IDOK)
    return;
  tp::data_2theta = items[1].state == 1;
  tp::data_tof = items[2].state == 1;
  tp::data_energy = items[3].state == 1;
  if (!tp::data_2theta && !tp::data_tof && !tp::data_energy) tp::data_2theta = true;
}

}  // namespace tarquil::calc

namespace tarquil::calc {

void log_line(std::string_view text) {
  if (tp::log_file) main_window::write_log_file(text);
}

int result_window(std::string_view title, double left, double top, double width, double height, bool scrolling,
                  int font) {
  realwin::window_spec spec;
  spec.title = std::string(title);
  spec.icon = realwin::load_icon("tarquil_icon");
  spec.left = left;
  spec.top = top;
  spec.width = width;
  spec.height = height;
  if (scrolling) spec.style = realwin::WS_SCROLL_TEXT;
  spec.font = font;
  return realwin::create_window(spec);
}

void dialog_box_enter_integer(std::string_view text, int& value) {
  const bool iterations = text == "iterations";
  const int top = iterations ? 100 : 1000;
  const std::string label = "Number of " + std::string(text) +
                            (iterations ? " for smoothing procedure:" : " for Fourier filtering:");
  std::vector<realwin::dialog_item> items(4);
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, label, {}, 0, 5, 8, 170, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_EDIT, "", std::to_string(value), 0, 180, 6, 40, 12);
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "OK", {}, 0, 40, 26, 50, 14);
  realwin::set_dialog_item(items, 4, realwin::DLG_CANCEL, "Cancel", {}, 0, 120, 26, 50, 14);
  tp::click_on_ok = 0;
  if (realwin::dialog_box(items, "", tp::main_window, 0.3, 0.3, 0, 0, tp::dialog_box_font) == realwin::IDOK) {
    const std::string t = crystlib::trim(items[1].text);
    char* end = nullptr;
    const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    if (!t.empty() && end != t.c_str() + t.size()) return;
    value = static_cast<int>(std::max(-1000000L, std::min(v, 1000000L)));
    tp::click_on_ok = 1;
  }
  if (value > top) value = top;
}

}  // namespace tarquil::calc
