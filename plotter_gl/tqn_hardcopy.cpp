// Printing and graphic export: the view is drawn again into a hard-copy
// list of the main window's size, the stamp is added, and the list is
// written by the device's writer (PostScript, SVG, DXF, CGM, or a bitmap
// chosen by the file's extension).
#include "plotter_gl/tqn_hardcopy.h"

#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_io_mess.h"
#include "platform/kit/hardcopy.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_pgraph.h"

namespace tarquilgl::tqn_hardcopy {

namespace {

namespace pg = tqn_param_global;
namespace gr = tqn_pgraph;
namespace wi = winteracter;
namespace kit = platform::kit;
namespace im = crystlib::io_messages;
using crystlib::rtrim;

constexpr int dlg_export = 122, first_radio = 1020, metafile_radio = 1285;
constexpr size_t name_capacity = 250;

// The formats of dialog 122 in the order of its radio buttons.
struct format_row {
  int control;
  const char* text;
  int device;
};
constexpr format_row formats[] = {{1020, "PostScript (PS)", device_postscript},
                                  {1021, "Scalable Vector Graphics (SVG)", device_svg},
                                  {1022, "BMP, PCX or PNG", device_bitmap},
                                  {1023, "Autocad (DXF)", device_dxf},
                                  {1024, "Computer Graphics Metafile (CGM)", device_cgm},
                                  {metafile_radio, "Windows Metafile (XMF, EMF)", device_metafile}};

// The hard copy has the size of the main window's drawing area, which the
// views are drawn for.
void page_size(int& w, int& h) {
  w = 1200, h = 800;
  if (const kit::window* win = kit::find(pg::main_window)) kit::client_size(*win, w, h);
}

std::string filter_of(int device) {
  switch (device) {
    case device_postscript: return "PostScript (*.ps)|*.ps|";
    case device_svg: return "Scalable Vector Graphics (*.svg)|*.svg|";
    case device_bitmap: return "Bitmap (*.bmp;*.pcx;*.png)|*.bmp;*.pcx;*.png|";
    case device_dxf: return "Autocad (*.dxf)|*.dxf|";
    case device_cgm: return "Computer Graphics Metafile (*.cgm)|*.cgm|";
    default: return "All files (*.*)|*.*|";
  }
}

// Asks the name and draws the current view into it; errors are shown.
void hardcopy_of_view(int device, const std::string& proposed) {
  const std::string file = ask_hardcopy_file(device, proposed);
  if (file.empty()) {
    im::error_message("Incorrect Filename");
    return;
  }
  if (file.size() > name_capacity) {
    im::error_message("The file name is longer than 250 characters");
    return;
  }
  std::string why;
  if (!run_hardcopy(device, file, [] { tqn_graphics::plot_redraw(); }, &why)) im::error_message(why);
}

}  // namespace

void plot_stamp() {
  int w = 1200, h = 800;
  page_size(w, h);
  gr::begin(w, h);
  gr::area(0, 0, 1, 1);
  gr::units(pg::graph_units[0], pg::graph_units[1], pg::graph_units[2], pg::graph_units[3]);
  const gr::text_look look = {kit::rgb(0, 0, 255), 1, 1, 0.006, 0.015};  // blue Courier, normal
  gr::text(1200 - 0.01 * 1200, 0.02 * 800, rtrim(pg::program_name) + " " + rtrim(pg::program_version), look, 'R');
}

std::vector<kit::form> hardcopy_dialogs() {
  kit::form d = wi::dialog(dlg_export, "Select Graphic Format File", 200, 130);
  d.fields.push_back(wi::field(1019, wi::GroupBox, "Format to export", 6, 4, 188, 92));
  double y = 16;
  for (const format_row& r : formats) {
    d.fields.push_back(wi::field(r.control, wi::RadioButton, r.text, 14, y, 170, 10));
    y += 12;
  }
  d.fields[1].ivalue = 1;
  d.fields.push_back(wi::field(wi::IDOK, wi::PushButton, "OK", 40, 104, 50, 14));
  d.fields.push_back(wi::field(wi::IDCANCEL, wi::PushButton, "Cancel", 110, 104, 50, 14));
  return {d};
}

int choose_export_device() {
  wi::wdialogload(dlg_export);
  // Windows metafiles are written on Windows only.
  if (pg::os_kind != 6) wi::wdialogfieldstate(metafile_radio, wi::Disabled);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, wi::IDOK, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    wi::wdialogunload(dlg_export);
    return 0;
  }
  int which = 0;
  wi::wdialoggetradiobutton(first_radio, which);
  wi::wdialogunload(dlg_export);
  if (which < 1 || which > static_cast<int>(std::size(formats))) return 0;
  return formats[which - 1].device;
}

std::string ask_hardcopy_file(int device, const std::string& proposed) {
  std::string name = rtrim(proposed);
  if (!wi::wselectfile(filter_of(device), name, "Hard copy options", true)) return {};
  return rtrim(name);
}

bool run_hardcopy(int device, const std::string& file_in, const std::function<void()>& draw, std::string* why) {
  const std::string file = rtrim(file_in);
  auto failed = [&](const std::string& message) {
    if (why) *why = message;
    kit::log("hardcopy " + std::to_string(device) + " " + kit::quote_text(file) + " failed " + kit::quote_text(message));
    return false;
  };
  if (file.empty()) return failed("Incorrect Filename");
  if (device == device_metafile) return failed("Windows metafiles cannot be written on this system");
  if (device == device_printer) return failed("The system printer is not available on this system");
  if (device != device_postscript && device != device_svg && device != device_bitmap && device != device_dxf &&
      device != device_cgm)
    return failed("No hard-copy device " + std::to_string(device));
  int w = 1200, h = 800;
  page_size(w, h);
  // The hard copy's own list: a drawing routine that draws on the current
  // target leaves its picture here; one that draws into the plot's bitmap
  // and shows it leaves it on the window, the current target afterwards.
  const int page = wi::wbitmapcreate(w, h);
  wi::igrselect(3, page);
  gr::begin(w, h);
  if (draw) draw();
  kit::drawable list = wi::current_drawing();
  const int stamp = wi::wbitmapcreate(w, h);
  wi::igrselect(3, stamp);
  plot_stamp();
  kit::append_drawing(list, wi::current_drawing());
  wi::wbitmapdestroy(stamp);
  wi::wbitmapdestroy(page);
  wi::igrselect(1, pg::main_window);
  std::string message;
  bool ok = false;
  switch (device) {
    case device_postscript: ok = kit::write_postscript(list, w, h, file, &message); break;
    case device_svg: ok = kit::write_svg(list, w, h, file, &message); break;
    case device_dxf: ok = kit::write_dxf(list, w, h, file, &message); break;
    case device_cgm: ok = kit::write_cgm(list, w, h, file, &message); break;
    default: ok = kit::write_bitmap(list, w, h, file, &message); break;
  }
  if (!ok)
    return failed((message.empty() ? "cannot write " + file : message) + crystlib::file_checks::output_advice(file));
  kit::log("hardcopy " + std::to_string(device) + " " + kit::quote_text(file) + " written");
  return true;
}

void print_graph() {
  if (pg::os_kind == 4) {
    hardcopy_of_view(device_postscript, "filename.ps");
  } else if (pg::os_kind == 6) {
    std::string why;
    if (!run_hardcopy(device_printer, "printer", [] { tqn_graphics::plot_redraw(); }, &why)) im::error_message(why);
  } else {
    im::error_message("Error detecting the Operating System");
  }
}

void exporttofile() {
  const int device = choose_export_device();
  if (device == 0) return;
  hardcopy_of_view(device, "filename");
}

}  // namespace tarquilgl::tqn_hardcopy
