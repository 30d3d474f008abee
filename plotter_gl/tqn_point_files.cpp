// The peaks file, the indexing input and the background-points file.
#include "plotter_gl/tqn_point_files.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_point_files {

namespace {

namespace pg = tqn_param_global;
namespace wi = winteracter;
namespace ff = crystlib::fortran_format;
using crystlib::rtrim;
using platform::kit::form_field;

constexpr char CR = '\r';

form_field real_field(int id, std::string caption, double value, double x, double y) {
  form_field f = wi::field(id, wi::FieldReal, std::move(caption), x, y, 60, 12);
  f.rvalue = value;
  f.format = "(F10.5)";  // the wavelength keeps its five decimals
  return f;
}

form_field int_field(int id, std::string caption, int value, double x, double y) {
  form_field f = wi::field(id, wi::FieldInteger, std::move(caption), x, y, 50, 12);
  f.ivalue = value;
  f.imin = -9999;
  f.imax = 9999;
  f.text = std::to_string(value);
  return f;
}

form_field radio_field(int id, std::string caption, int group, bool on, bool enabled, double x, double y,
                       double w = 80) {
  form_field f = wi::field(id, wi::RadioButton, std::move(caption), x, y, w, 10);
  f.group = group;
  f.ivalue = on ? 1 : 0;
  if (!enabled) f.state = wi::Disabled;
  return f;
}

// The three header lines of the free-format files on the first profile.
std::vector<std::string> head_lines(const char* columns) {
  return {"! Data file : " + rtrim(pg::ProfileAdd(1).directory) + pg::dir_sep + rtrim(pg::ProfileAdd(1).filename),
          "! Format    : " + rtrim(pg::ProfileBas(1).instrument), columns};
}

// The file-save dialog and the overwrite question (No preselected): false,
// with "Cancelled", when either is refused.
bool choose_file(const std::string& filter, const std::string& title, std::string& name, std::string& message) {
  if (!wi::wselectfile(filter, name, title, true)) {
    message = "Cancelled";
    return false;
  }
  name = rtrim(name);
  std::error_code ec;
  if (std::filesystem::exists(crystlib::units::native_path(name), ec) &&
      wi::wmessagebox(4, std::string("The file exist,") + CR + "Do you want overwrite it?", "Over Write this file?") != 1) {
    message = "Cancelled";
    return false;
  }
  return true;
}

// Dialog 150 with its presets; false on Cancel, else v holds the values.
bool ask_vantrel(vantrel_values& v) {
  wi::wdialogload(dlg_vantrel);
  wi::wdialogputstring(ctl_vt_title, v.title);
  wi::wdialogputinteger(ctl_vt_lines, v.n);
  wi::wdialogputradiobutton(ctl_vt_2theta);
  const int systems[6] = {v.jc, v.jt, v.jh, v.jo, v.jm, v.jtr};
  for (int k = 0; k < 6; ++k) wi::wdialogputcheckbox(ctl_vt_cubic + k, systems[k]);
  const float reals[13] = {v.amax, v.bmax, v.cmax, v.bemin, v.bemax, v.volmin, v.volmax,
                           v.wave, v.poimol, v.dens, v.delden, v.eps, v.fom};
  for (int k = 0; k < 13; ++k) wi::wdialogputreal(ctl_vt_amax + k, reals[k]);
  wi::wdialogputinteger(ctl_vt_nimp, v.n_imp);
  wi::wdialogputcheckbox(ctl_vt_zero_search, v.zero_search);
  wi::wdialogputcheckbox(ctl_vt_zero_refine, v.zero_refinement);
  wi::wdialogshow(-1, -1, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    wi::wdialogunload(dlg_vantrel);
    return false;
  }
  wi::wdialoggetstring(ctl_vt_title, v.title);
  wi::wdialoggetinteger(ctl_vt_lines, v.n);
  wi::wdialoggetradiobutton(ctl_vt_theta, v.itype);
  int* sys[6] = {&v.jc, &v.jt, &v.jh, &v.jo, &v.jm, &v.jtr};
  for (int k = 0; k < 6; ++k) wi::wdialoggetcheckbox(ctl_vt_cubic + k, *sys[k]);
  float* outs[13] = {&v.amax, &v.bmax, &v.cmax, &v.bemin, &v.bemax, &v.volmin, &v.volmax,
                     &v.wave, &v.poimol, &v.dens, &v.delden, &v.eps, &v.fom};
  for (int k = 0; k < 13; ++k) {
    double d = *outs[k];
    wi::wdialoggetreal(ctl_vt_amax + k, d);
    *outs[k] = static_cast<float>(d);
  }
  wi::wdialoggetinteger(ctl_vt_nimp, v.n_imp);
  wi::wdialoggetcheckbox(ctl_vt_zero_search, v.zero_search);
  wi::wdialoggetcheckbox(ctl_vt_zero_refine, v.zero_refinement);
  wi::wdialogunload(dlg_vantrel);
  return true;
}

}  // namespace

std::vector<platform::kit::form> point_files_dialogs() {
  constexpr int group = 1388;
  std::vector<form_field> f = {
      wi::field(ctl_vt_title, wi::FieldString, "Title", 8, 4, 280, 12),
      int_field(ctl_vt_lines, "# of lines used", 20, 8, 20),
      // The buttons stand below the group's caption, inside its frame.
      wi::field(group, wi::GroupBox, "Spacing data", 8, 36, 280, 30),
      // In the order of ITYPE: the position of the chosen button is written.
      radio_field(ctl_vt_theta, "Theta Bragg", group, false, false, 12, 50, 64),
      radio_field(ctl_vt_2theta, "2-theta angle", group, true, true, 80, 50, 66),
      radio_field(ctl_vt_d, "d-spacing", group, false, true, 150, 50, 64),
      radio_field(ctl_vt_q, "Q specified", group, false, false, 220, 50, 64),
      wi::field(ctl_vt_cubic, wi::CheckBox, "Cubic", 8, 70, 60, 10),
      wi::field(ctl_vt_cubic + 1, wi::CheckBox, "Tetragonal", 70, 70, 60, 10),
      wi::field(ctl_vt_cubic + 2, wi::CheckBox, "Hexagonal", 140, 70, 60, 10),
      wi::field(ctl_vt_cubic + 3, wi::CheckBox, "Orthorhombic", 8, 82, 60, 10),
      wi::field(ctl_vt_cubic + 4, wi::CheckBox, "Monoclinic", 70, 82, 60, 10),
      wi::field(ctl_vt_cubic + 5, wi::CheckBox, "Triclinic", 140, 82, 60, 10)};
  const char* captions[13] = {"A max", "B max", "C max", "Beta min", "Beta max", "Volume min", "Volume max",
                              "Wavelength", "Mol. weight (g)", "Density (g/cm3)", "Density error",
                              "Data absolute error (EPS)", "Lower figure of merit (FOM)"};
  for (int k = 0; k < 13; ++k) f.push_back(real_field(ctl_vt_amax + k, captions[k], 0, 8 + 140 * (k % 2), 96 + 14 * (k / 2)));
  f.push_back(int_field(ctl_vt_nimp, "# Max. impurity lines (eg. 3 or -3)", 0, 8, 196));
  f.push_back(wi::field(ctl_vt_zero_search, wi::CheckBox, "A priori search of zero shift", 8, 210, 130, 10));
  f.push_back(wi::field(ctl_vt_zero_refine, wi::CheckBox, "Zero shift refinement", 148, 210, 130, 10));
  f.push_back(wi::field(wi::IDOK, wi::PushButton, "OK", 10, 226, 50, 14));
  f.push_back(wi::field(wi::IDCANCEL, wi::PushButton, "Cancel", 70, 226, 50, 14));
  return {wi::dialog(dlg_vantrel, "Input parameters for VANTREL", 300, 246, std::move(f))};
}

namespace {

// The wavelength preset of a peak type (1 the first profile's lambda1).
float vantrel_wave_preset(int peak_type, float lambda1) {
  switch (peak_type) {
    case 2: return 1.540599f;
    case 3: return 0.71354f;
    case 4: return 1.79278f;
    default: return lambda1;
  }
}

}  // namespace

std::string vantrel_file_name(std::string_view data_file) {
  std::string name = rtrim(data_file);
  // The extension is the file's own: a dot of a folder of the path starts
  // none (a name without extension in "run.2026/" was proposed as
  // "run.vti04", beside that folder).
  const size_t folder_end = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && (folder_end == std::string::npos || dot > folder_end)) name.erase(dot);
  // Whole: cut short, the name would be another file.
  return name + ".vti04";
}

std::string vantrel_date(const platform::os::date_time& t) {
  return ff::write("(I2,A,I2,A,I4,A,3(I2,A))",
                   {t.day, "/", t.month, "/", t.year, " at ", t.hour, ":", t.minute, ":", t.second, " "});
}

namespace {

// The lines of the three files for the points as they stand.
std::vector<std::string> free_peaks_lines() {
  std::vector<std::string> lines = head_lines("! peak_position   peak_intensity    peak_background");
  for (int i = 0; i < pg::peak_count; ++i) {
    const pg::peak_point& p = pg::peak_points[static_cast<size_t>(i)];
    lines.push_back(ff::write("(3F15.5)", {p.x, p.intensity, p.width}));
  }
  return lines;
}

}  // namespace

// A value too wide for its fixed field is written as asterisks, and one
// that fills its field runs into the one before it: the indexer reads the
// values between blanks, so either line would not read back. Such a line
// (its part before a comment) is named in the message and nothing is
// written. counts[i] is the number of values of line first + i; lines past
// the list hold `rest` values each (a peak's three, a background point's two).
bool overflowing_value(const std::vector<std::string>& lines, size_t first, const std::vector<size_t>& counts,
                       std::string& message, size_t rest) {
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!l.empty() && (l[0] == '!' || l[0] == '#')) continue;
    const std::string fields = l.substr(0, l.find('!'));
    size_t values = 0;
    std::istringstream in(fields);
    for (std::string w; in >> w;) ++values;
    const size_t k = i - first;
    if (fields.find('*') == std::string::npos && values == (k < counts.size() ? counts[k] : rest)) continue;
    message = "A value does not fit its field: " + crystlib::trim(fields);
    return true;
  }
  return false;
}

namespace {

std::vector<std::string> vantrel_lines(const vantrel_values& v, const platform::os::date_time& t) {
  std::vector<std::string> lines = {
      "# Input file for VANTRELIX (created by Tarquil)",
      "# created by tarquilgl:" + rtrim(vantrel_date(t)),
      "! DATA FILE: " + rtrim(pg::ProfileAdd(1).filename),
      // The instrument text begins with its code (I3): trimmed on both sides,
      // the code stands in the three columns after "! INSTRM:" where the
      // indexer reads it, whether it has one, two digits or a sign.
      "! INSTRM: " + crystlib::trim(pg::ProfileBas(1).instrument),
      " " + rtrim(v.title.substr(0, 30)),
      ff::write("(8(1X,I3),22X,A)", {v.n, v.itype, v.jc, v.jt, v.jh, v.jo, v.jm, v.jtr, "! N,ITYPE,JC,JT,JH,JO,JM,JTR"}),
      ff::write("(3F6.1,2F9.1,2F6.1,6X,A)", {v.amax, v.bmax, v.cmax, v.volmin, v.volmax, v.bemin, v.bemax,
                                              "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"}),
      ff::write("(1X,F8.5,3(1X,F8.3),18X,A)", {v.wave, v.poimol, v.dens, v.delden, "! WAVE,POIMOL,DENS,DELDEN"}),
      ff::write("(2(1X,F8.3),4I4,20X,A)", {v.eps, v.fom, v.n_imp, v.zero_search, v.zero_refinement, v.isup,
                                            "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP"})};
  for (int i = 0; i < pg::peak_count; ++i) {
    const pg::peak_point& p = pg::peak_points[static_cast<size_t>(i)];
    lines.push_back(ff::write("(3F14.5)", {p.x, p.intensity, p.width}));
  }
  return lines;
}

std::vector<std::string> background_lines() {
  std::vector<std::string> lines = head_lines("! Position      Background_value");
  for (int i = 0; i < pg::back_count; ++i) {
    const pg::xy_point& p = pg::back_points[static_cast<size_t>(i)];
    lines.push_back(ff::write("(2F15.5)", {p.x, p.y}));
  }
  return lines;
}

}  // namespace

void save_peaks_file(std::string_view format, int& flag, std::string& message, std::string* written_name) {
  flag = 1;
  message.clear();
  if (written_name) written_name->clear();
  if (pg::peak_count <= 0) {
    message = "No peaks has been selected";
    return;
  }
  const std::string fmt = rtrim(format);
  std::string name;
  std::vector<std::string> lines;
  if (fmt == "FreeFormat") {
    name = "peak.aps";
    lines = free_peaks_lines();
    if (overflowing_value(lines, 0, {}, message)) return;
    if (!choose_file("Peaks data file (*.*)|*.*|", "Save Peaks Data File", name, message)) return;
  } else if (fmt == "VantrelFormat") {
    vantrel_values v;
    v.title = rtrim(pg::ProfileBas(1).title);
    v.wave = vantrel_wave_preset(pg::peak_search_type, pg::ProfileBas(1).lambda1);
    // N is the number of peak lines the indexer uses: never more than are
    // written, whatever the preset or the field says.
    v.n = std::min(v.n, pg::peak_count);
    if (!ask_vantrel(v)) {
      message = "Cancelled";
      return;
    }
    v.n = std::min(v.n, pg::peak_count);
    lines = vantrel_lines(v, platform::os::local_date_time());
    // The four header lines and the title are text; the lines after them
    // are fields the indexer reads by column.
    if (overflowing_value(lines, 5, {8, 7, 4, 6}, message)) return;
    name = vantrel_file_name(pg::ProfileAdd(1).filename);
    if (!choose_file("Vantrel04 data file (*.vti04)|*.vti04|", "Vantrel04 Data File", name, message)) return;
  } else {
    message = "File format unknow!";
    return;
  }
  if (crystlib::units::write_file_replacing(name, lines) != 0) {
    message = "Unable to write peaks data file!";
    return;
  }
  if (fmt == "VantrelFormat" && written_name) *written_name = name;
  flag = 0;
  message = name;
}

void save_background_file(int& flag, std::string& message) {
  flag = 1;
  message.clear();
  if (pg::back_count <= 0) {
    message = "No background points has been selected";
    return;
  }
  const std::vector<std::string> lines = background_lines();
  if (overflowing_value(lines, 0, {}, message, 2)) return;
  std::string name = "background.xy";
  if (!choose_file("Background points data file (*.xy)|*.xy|", "Save Background Points Data File", name, message))
    return;
  if (crystlib::units::write_file_replacing(name, lines) != 0) {
    message = "Unable to write background points data file!";
    return;
  }
  flag = 0;
  message = name;
}

}  // namespace tarquilgl::tqn_point_files
