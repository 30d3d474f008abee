// The unit-cell volume calculator: a dialog of the six cell parameters (the
// cell of the supercell-search record, so that either tool starts from what
// the other left) and a message box with the cell and its volume.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_macr.h"

namespace tarquil::uc_volume_module {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace sm = tarquil::supercell_module;
using namespace realwin;

// Edits the shared supercell cell in place through pointers. `ok` turns true only at the very end,
// so a cancel, a blank field, an unreadable number or a value below `eps` leaves it false. Fields
// are stored one by one, so those accepted before a refused one keep their new values.
void get_unit_cell_parameters(bool& ok) {
  ok = false;
  float* values[6] = {&sm::a, &sm::b, &sm::c, &sm::alpha, &sm::beta, &sm::gamma};
  const char* labels[6] = {"a (A):", "b (A):", "c (A):", "alpha (deg):", "beta (deg) :", "gamma (deg):"};
  // An angle still unset (below 0.1) is offered as 90 degrees; lengths are shown as they stand.
  // The default goes into the shared record itself, so it stays there even after a cancel.
  for (int k = 3; k < 6; ++k)
    if (*values[k] < 0.1f) *values[k] = 90.0f;
  std::vector<dialog_item> items;
  // Label and edit field of parameter k are items 2k+1 and 2k+2: alpha (k = 3) has 7 and 8. The
  // reading loops below rely on this numbering, and the buttons follow as 13 and 14.
  for (int k = 0; k < 6; ++k) {
    const std::string text = dialogs::detail::field_text(*values[k]);
    const double y = 8 + 14 * k;
    set_dialog_item(items, 2 * k + 1, DLG_STATIC, labels[k], {}, 0, 8, y, 60, 10);
    set_dialog_item(items, 2 * k + 2, DLG_EDIT, "", text, 0, 72, y, 60, 12);
  }
  set_dialog_item(items, 13, DLG_OK, "", {}, 0, 20, 8 + 14 * 6 + 6, 50, 14);
  set_dialog_item(items, 14, DLG_CANCEL, "", {}, 0, 80, 8 + 14 * 6 + 6, 50, 14);
  const int code = dialogs::detail::show(items, "Enter unit cell parameters:", 150, 8 + 14 * 8);
  // All six fields are checked for blanks before the first one is stored.
  for (int k = 0; k < 6; ++k)
    if (dialogs::detail::blank(items, 2 * k + 2)) return;
  if (code != IDOK) return;
  for (int k = 0; k < 6; ++k) {
    if (!dialogs::detail::read_field(items, 2 * k + 2, *values[k])) return;
    if (*values[k] < tp::eps) return;
  }
  ok = true;
}

// Computes V = abc·sqrt(1 + 2·ca·cb·cg − ca² − cb² − cg²) from the shared cell, with angles in
// degrees.
bool volume_calculation(float& volume) {
  const double to_rad = std::numbers::pi * (1.0 / 180.0);
  const float ca = static_cast<float>(std::cos(sm::alpha * to_rad));
  const float cb = static_cast<float>(std::cos(sm::beta * to_rad));
  const float cg = static_cast<float>(std::cos(sm::gamma * to_rad));
  // With three right angles this is 1 and V = abc; with gamma = 120 and the others 90 it is 0.75.
  // Angles 150, 60, 60 give about −0.68 and are refused. The negated test below also refuses a
  // NaN.
  const float under_root = 1.0f + 2.0f * ca * cb * cg - ca * ca - cb * cb - cg * cg;
  // Angles whose cosines leave nothing under the root close no cell.
  if (!(under_root > 0.0f)) {
    volume = 0.0f;
    return false;
  }
  const float root = std::sqrt(under_root);
  volume = sm::a * root * sm::b * sm::c;
  return true;
}

// Takes the cell from the shared record and only the volume as argument, so the record must still
// hold the values the volume was computed from.
std::string volume_message(float volume) {
  const std::vector<std::string> lines = {
      std::string(25, ' ') + "--------- Unit cell volume calculation ---------------",
      "",
      ff::write("(15X,A,F12.5,15X,A,F12.3)", {"     a (A) = ", sm::a, "alpha (deg) = ", sm::alpha}),
      ff::write("(15X,A,F12.5,15X,A,F12.3)", {"     b (A) = ", sm::b, "beta  (deg) = ", sm::beta}),
      ff::write("(15X,A,F12.5,15X,A,F12.3)", {"     c (A) = ", sm::c, "gamma (deg) = ", sm::gamma}),
      "",
      ff::write("(30X,A,F15.3)", {"           >>>> VOLUME (A3) = ", volume}),
  };
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// A dialog that gives no valid cell ends the tool without a message; only angles that close no
// cell are reported.
void uc_volume() {
  bool ok = false;
  get_unit_cell_parameters(ok);
  if (!ok) return;
  float volume = 0.0f;
  if (!volume_calculation(volume)) {
    tp::trash_box = message_box("! The cell angles do not form a cell !", "Unit cell volume:", MB_ICONEXCLAMATION);
    return;
  }
  tp::trash_box = message_box(volume_message(volume), "Unit cell volume:", MB_OK);
}

}  // namespace tarquil::uc_volume_module
