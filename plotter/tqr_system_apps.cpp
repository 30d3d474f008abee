// The seven system applications (editor, browser and viewers) and their
// dialog "Define system applications:" (menu 916) with its Browse buttons.
#include <array>

#include "crystlib/ftext.h"
#include "plotter/tqr_launch.h"

namespace tarquil::launch {

namespace tp = tarquil::tarquil_params;
using crystlib::rtrim;

namespace {

// Lets the user edit seven program settings in one dialog, each table row tying a setting to its
// label and the title of its file picker. The row order fixes the item numbers: row r, counted
// from 1, owns items 3r-2 (label), 3r-1 (edit field) and 3r (Browse). Picked or typed names stay
// in the dialog's items until OK copies them through the row pointers into the settings.
struct application_row {
  std::string* setting;
  const char* label;
  const char* browse_title;
};

std::array<application_row, 7> rows() {
  return {{{&tp::my_editor, "Editor:", "Select editor"},
           {&tp::system_browser, "Browser:", "Select Internet browse"},
           {&tp::system_PS_viewer, "PostScript viewer:", "Select PostScript viewer"},
           {&tp::system_PDF_reader, "PDF reader:", "Select PDF reader"},
           {&tp::system_BMP_viewer, "BMP viewer:", "Select BMP viewer"},
           {&tp::system_HGL_viewer, "HGL reader:", "Select HGL viewer"},
           {&tp::system_CIF_viewer, "CIF reader:", "Select CIF viewer"}}};
}

// The kept item array of the dialog (23 items).
std::vector<realwin::dialog_item> items_kept;


// The Browse buttons (items 3, 6, ... 21) of the open dialog's items.
int browse_exe(std::vector<realwin::dialog_item>& items, int button) {
  // Rejects numbers that are no Browse button, which keeps the row index below within 0 to 6.
  if (button < 3 || button > 21 || button % 3 != 0) return 1;
  const application_row row = rows()[static_cast<std::size_t>(button / 3 - 1)];
  // The dialog starts from the stored setting, without its double quotes.
  std::string start = rtrim(*row.setting);
  // The size test keeps a lone quote, which is both front and back, from making size() - 2 wrap
  // around.
  if (start.size() >= 2 && start.front() == '"' && start.back() == '"') start = start.substr(1, start.size() - 2);
  std::string name = start;
  if (!realwin::get_open_file_name(name, row.browse_title, {}, {{"executable file", "*"}})) return 1;
  // Items are numbered from 1 but stored from 0: button 6 belongs to row index 1, and its edit
  // field, item 5, is items[4].
  items[static_cast<std::size_t>(button - 2)].text = rtrim(name);
  return 1;
}

}  // namespace

void define_system_applications() {
  // Cleared first, so that leaving without OK reads as 0.
  tp::click_on_ok = 0;
  std::vector<realwin::dialog_item> items;
  const auto table = rows();
  for (std::size_t r = 0; r < table.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    const double y = 8 + 16.0 * static_cast<double>(r);
    realwin::set_dialog_item(items, 3 * row - 2, realwin::DLG_STATIC, table[r].label, {}, 0, 8, y + 2, 70, 10);
    realwin::set_dialog_item(items, 3 * row - 1, realwin::DLG_EDIT, "", rtrim(*table[r].setting), 0, 80, y, 200, 12);
    realwin::set_dialog_item(items, 3 * row, realwin::DLG_PUSH, "Browse", {}, 0, 286, y, 40, 12);
    items[static_cast<std::size_t>(3 * row - 1)].callback = [](int dialog, std::vector<realwin::dialog_item>& it,
                                                               int item) {
      const int keep = browse_exe(it, item);
      // Redraws the edit field just left of the button, even when the picker was cancelled and its
      // text is unchanged.
      realwin::update_dialog_item(dialog, it, item - 1);
      return keep;
    };
  }
  realwin::set_dialog_item(items, 22, realwin::DLG_OK, "OK", {}, 0, 110, 124, 50, 14);
  realwin::set_dialog_item(items, 23, realwin::DLG_CANCEL, "Cancel", {}, 0, 170, 124, 50, 14);
  my_dialog_box = realwin::dialog_box(items, "Define system applications:", tp::main_window, 0.3, 0.3, 334, 146,
                                      tp::dialog_box_font);
  items_kept = items;
  // Any other exit leaves all seven settings untouched.
  if (my_dialog_box != realwin::IDOK) return;
  for (std::size_t r = 0; r < table.size(); ++r)
    *table[r].setting = rtrim(items[3 * r + 1].text).substr(0, 256);
  tp::click_on_ok = 1;
}

}  // namespace tarquil::launch
