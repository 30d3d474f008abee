// The front end's boxes: the read-error box and the end box, the
// diffractometer choice, the user's U, V, W and the choice of an IRF file.
#include <cmath>
#include <filesystem>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/text_helpers/text_helpers.h"

namespace indexing::vantrelix {

namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;
using namespace realwin;

namespace {

// A row of a small dialog: one item per row, 12 dialog units apart.
void row(std::vector<dialog_item>& items, int kind, const std::string& caption, const std::string& text = {},
         int state = 0) {
  const int k = static_cast<int>(items.size()) + 1;
  set_dialog_item(items, k, kind, caption, text, state, 10, 8 + 12 * (k - 1), 200, 10);
}

}  // namespace

void reading_error(const std::string& file, int line, const std::string& reason, const std::string& title) {
  std::string text = line == 0 ? " ! ERROR OPENING THE " + trimmed(file) + " FILE !"
                               : " ! ERROR READING THE " + trimmed(file) + " FILE AT LINE " +
                                     (line < 100 ? ff::write("(I2)", {line}) : std::to_string(line)) + "!";
  if (!reason.empty()) text += " " + reason;
  message_box(trimmed(text), title);
  throw crystlib::program_stop(text, 1);
}

void input_error(const std::string& text) {
  vantrel_mess::mess(text);
  if (crystlib::units::is_connected(indexing::vantrel04::dsd.listing_unit)) indexing::vantrel04::listing_line(text);
  throw crystlib::program_stop(text, 1);
}

int end_box(int status) {
  std::vector<dialog_item> items;
  // A run that stopped on an error (its message already shown) does not end
  // on the words of a normal end.
  row(items, DLG_STATIC, status == 0 ? "Normal end of VANTREL" : "End of VANTREL: error");
  row(items, DLG_STATIC, "");
  row(items, DLG_PUSH, "Kenavo !");
  dialog_box(items, "VANTREL program", front.main_window, 0.4, 0.5);
  click_on_bye();
  return status;
}

void dialog_box_diffractometer(int& radiation, int& choice) {
  radiation = 0;
  choice = 0;
  std::vector<dialog_item> items;
  row(items, DLG_STATIC, "X-Rays diffractometer:");
  row(items, DLG_RADIO, "  conventional powder diffractometer", {}, 1);
  row(items, DLG_RADIO, "  synchrotron radiation");
  row(items, DLG_RADIO, "  my X-Ray diffractometer");
  row(items, DLG_STATIC, "Neutron diffractometer:");
  for (const char* w : {"2.343", "2.42", "1.225", "1.59"}) row(items, DLG_RADIO, std::string("  neutron diffractometer  l=") + w + "A");
  row(items, DLG_RADIO, "  my neutron diffractometer");
  row(items, DLG_RADIO, "  Read IRF file");
  row(items, DLG_OK, "OK");
  row(items, DLG_CANCEL, "Cancel");
  if (dialog_box(items, "      Select your diffractometer:      ", front.main_window) != IDOK) return;
  int selected = 0;
  for (int k = 1; k <= static_cast<int>(items.size()); ++k)
    if (items[k - 1].kind == DLG_RADIO && items[k - 1].state == 1) selected = k;
  switch (selected) {
    case 2: case 3: radiation = 0, choice = selected - 1; break;
    case 4:
      dialog_box_u_v_w();
      radiation = 0, choice = front.uvw_accepted ? 3 : 0;
      break;
    case 6: case 7: case 8: case 9: radiation = 1, choice = selected - 5; break;
    case 10:
      dialog_box_u_v_w();
      radiation = 1, choice = front.uvw_accepted ? 5 : 0;
      break;
    case 11: radiation = 0, choice = select_irf_file() ? -1 : 0; break;
    default: break;
  }
}

void dialog_box_u_v_w() {
  front.uvw_accepted = false;
  float u = 0.0f, v = 0.0f, w = 0.02f;
  // The user's resolution as the plotter keeps it in its settings file.
  const fs::path set = fs::path(platform::os::config_directory("TARQUIL")) / "tarquil.set";
  constexpr int unit = 34;
  if (crystlib::file_checks::input_file_problem(set.string()).empty() && crystlib::units::open_unit(unit, set.string(), "old", "asis", "read") == 0) {
    std::string key = "MY RESOLUTION PARAMETERS (U,V,W", line;
    bool found = false;
    text_helpers::recherche(unit, key, found, line, "!#", true);
    float a = 0, b = 0, c = 0;
    bool read = false;
    if (found) {
      while (crystlib::units::read_record(unit, line) == 0) {
        if (!line.empty() && line[0] == '!') continue;
        read = ff::read(line, "*", {a, b, c}).iostat == 0;
        break;
      }
    }
    // Values that are not finite numbers are no resolution: the defaults stay.
    if (read && std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) u = a, v = b, w = c;
    crystlib::units::close_unit(unit);
  }
  std::string tu, tv, tw;
  text_helpers::transf_variable_text_formate(u, tu, 5);
  text_helpers::transf_variable_text_formate(v, tv, 5);
  text_helpers::transf_variable_text_formate(w, tw, 5);
  std::vector<dialog_item> items;
  row(items, DLG_STATIC, "U: ");
  row(items, DLG_EDIT, "", tu);
  row(items, DLG_STATIC, "V: ");
  row(items, DLG_EDIT, "", tv);
  row(items, DLG_STATIC, "W: ");
  row(items, DLG_EDIT, "", tw);
  row(items, DLG_OK, "OK");
  row(items, DLG_CANCEL, "Cancel");
  const int code = dialog_box(items, "Enter U,V,W instrumental resolution parameters:", front.main_window);
  std::string* field[3] = {&items[1].text, &items[3].text, &items[5].text};
  for (std::string* f : field)
    if (trimmed(*f).empty()) *f = "0.0";
  if (trimmed(*field[0]) == "0.0" && trimmed(*field[1]) == "0.0" && trimmed(*field[2]) == "0.0") *field[2] = "0.05";
  if (code != IDOK) return;
  float* dest[3] = {&front.pcr.user_U, &front.pcr.user_V, &front.pcr.user_W};
  for (int k = 0; k < 3; ++k) {
    float x = 0;
    if (ff::read(*field[k], "*", {x}).iostat != 0 || !std::isfinite(x)) return;
    *dest[k] = x;
  }
  front.uvw_accepted = true;
}

bool select_irf_file() {
  std::string name;
  // The open dialog makes the chosen file's folder current; the run's files
  // (the condensed results read back, the control and CRY files written)
  // are named from the run's own folder, which stays current.
  const std::string run_folder = platform::os::current_directory();
  const bool chosen = get_open_file_name(name, "Select an IRF file (IRESO=1):", front.working_directory,
                                         {{"IRF files (IRESO=1)", "*.IRF"}});
  platform::os::set_current_directory(run_folder);
  if (!chosen) return false;
  front.settings.irf_file = name;
  front.irf.file_name = name;
  if (indexing::irf_module::read_irf_file(front.irf)) return true;
  // No resolution read from it: said, as no control file is written.
  message_box(" ! ERROR READING THE " + name + " FILE !", "Error reading the IRF file:");
  return false;
}

}  // namespace indexing::vantrelix
