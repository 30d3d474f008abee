// The viewers of the exports, the PDF manuals, the viewers of chosen files
// and the web browser: each a system application started on one file or
// address as its one argument, never waited for. A blank setting opens the
// file with the desktop's viewer (xdg-open).
#include "crystlib/ftext.h"
#include "crystlib/otl_file_names.h"
#include "platform/os/os.h"
#include "plotter/tqr_launch.h"

namespace tarquil::launch {

namespace tp = tarquil::tarquil_params;
using crystlib::rtrim;
using crystlib::trim;

namespace {

void info(std::string_view text) { tp::trash_box = realwin::message_box(text, "Tarquil"); }

// Whether the program of a setting exists: a path names a file, a bare name
// is found beside the plotter or on PATH.
bool program_exists(const std::string& program) {
  if (program.find('/') != std::string::npos || program.find('\\') != std::string::npos)
    return platform::os::file_exists(platform::os::native_path(program));
  return platform::os::file_exists(program) || !platform::os::find_program(program).empty();
}

// The program of a setting; false (reported) when it is set and missing.
bool setting_program(const std::string& setting, std::string& program) {
  program = rtrim(setting);
  if (trim(program).empty()) {
    program = "xdg-open";
    return true;
  }
  program = unquoted(program);
  if (!program_exists(program)) {
    info(rtrim(setting) + " doesn't exist !");
    return false;
  }
  program = platform::os::native_path(program);
  return true;
}

// The shared steps: the setting's program started on the argument.
void open_with(const std::string& setting, const std::string& argument) {
  std::string program;
  if (!setting_program(setting, program)) return;
  command c{program, {}, working_folder()};
  if (!argument.empty()) c.args.push_back(argument);
  start(c, false);
}

struct viewer_kind {
  const char* kind;
  std::string* setting;
  const char* filter_name;
  const char* pattern;
  scroll_kind field;
};

// The fixed addresses of the page codes; codes without an address are
// reported as such.
struct page {
  const char* code;
  const char* address;  // "": none known; nullptr: a page of the docs folder
};
const page pages[] = {
    {"tarquil.html", nullptr},  // before the code it begins with
    {"tarquil.htm", ""},
    {"download_tarquil", ""},
    {"download_zvs", ""},
    {"sitrava", ""},
    {"iucr_powder", "https://www.iucr.org/iucr/commissions/powder-diffraction"},
    {"news.html", nullptr},
    {"tessicon.html", nullptr},
    {"modarix.html", nullptr},
    {"olmira.html", nullptr},
};


void run_ps_viewer() { open_with(tp::system_PS_viewer, rtrim(tp::file_name)); }
void run_bmp_viewer() { open_with(tp::system_BMP_viewer, rtrim(tp::file_name)); }
void run_hgl_viewer() { open_with(tp::system_HGL_viewer, rtrim(tp::file_name)); }

}  // namespace

void launch_appli(std::string_view kind) {
  const std::string k = rtrim(kind);
  const char* question = k == "BMP"   ? "Launch the BMP viewer ?"
                         : k == "PS"  ? "Launch the PostScript viewer ?"
                         : k == "HGL" ? "Launch the HGL viewer ?"
                                      : nullptr;
  if (question == nullptr) return;
  tp::tmp_window = realwin::create_window({.title = "", .parent = tp::main_window});
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, question, {}, 0, 10, 8, 140, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_STATIC, "", {}, 0, 10, 20, 140, 10);
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "OK", {}, 0, 20, 34, 50, 14);
  realwin::set_dialog_item(items, 4, realwin::DLG_NO, "NO", {}, 0, 90, 34, 50, 14);
  const int answer = realwin::dialog_box(items, "Tarquil", tp::tmp_window, 0.4, 0.4, 160, 56, tp::dialog_box_font);
  if (answer == realwin::IDOK) {
    if (k == "BMP") run_bmp_viewer();
    else if (k == "PS") run_ps_viewer();
    else run_hgl_viewer();
  }
  if (tp::tmp_window != 0 && realwin::window_exists(tp::tmp_window)) realwin::destroy_window(tp::tmp_window);
  tp::tmp_window = 0;
}

void run_pdf_reader(std::string_view document) {
  const std::string doc = rtrim(document);
  // A shipped guide's path is taken whole, however deep the suite is installed.
  const std::string path = document_path(doc);
  tp::file_name = path.empty() ? "docs/" + doc : path;
  if (path.empty()) {
    info("docs/" + doc + " doesn't exist !");
    return;
  }
  open_with(tp::system_PDF_reader, path);
}

void run_viewer(std::string_view kind) {
  const viewer_kind kinds[] = {
      {"PDF", &tp::system_PDF_reader, "PDF file", "*.pdf", SCROLL_PDF},
      {"POSTSCRIPT", &tp::system_PS_viewer, "PostScript file", "*.PS;*.EPS", SCROLL_PS},
      {"BITMAP", &tp::system_BMP_viewer, "Bitmap file", "*.BMP", SCROLL_BMP},
      {"HGL", &tp::system_HGL_viewer, "HGL file", "*.HGL", SCROLL_HGL},
      {"CIF", &tp::system_CIF_viewer, "CIF file", "*.CIF", SCROLL_CIF},
  };
  const std::string k = rtrim(kind);
  const viewer_kind* v = nullptr;
  for (const viewer_kind& e : kinds)
    if (k == e.kind) v = &e;
  if (v == nullptr) return;
  std::string& field = scroll_of(v->field);
  // The CIF file of the control file: its name cut at the dot of the file's
  // own name (a dot in a folder's name does not count).
  if (v->field == SCROLL_CIF) {
    const std::string pcr = rtrim(file_of(PCR));
    const std::size_t dot = crystlib::file_names::name_extension_dot(pcr);
    if (dot != std::string::npos) {
      const std::string stem = pcr.substr(0, dot);
      const std::string found = platform::os::find_with_extension(stem, ".cif");
      field = found.empty() ? stem + ".CIF" : found;
      tp::file_name = field;
    }
  }
  std::string program;
  if (!setting_program(*v->setting, program)) return;
  if (trim(field).empty()) {
    std::string name;
    if (!realwin::get_open_file_name(name, "Select a " + k + " file:", trim(tp::data_directory),
                                     {{v->filter_name, v->pattern}}))
      return;
    field = name;
    tp::file_name = name;
  }
  command c{program, {rtrim(field)}, working_folder()};
  start(c, false);
}

void launch_browser(std::string_view argument) {
  std::string program;
  if (!setting_program(tp::system_browser, program)) return;
  const std::string arg = rtrim(argument);
  // An address given by the settings keeps to its field's 256 characters; the
  // path of a shipped page or of a file that exists (the suite's README) is
  // taken whole, however deep the suite is installed.
  std::string address = platform::os::file_exists(arg) ? arg : arg.substr(0, 256);
  for (const page& p : pages) {
    if (arg.rfind(p.code, 0) != 0) continue;
    if (p.address == nullptr) {
      address = document_path(p.code);
      if (address.empty()) {
        info(std::string(" docs/") + p.code + " doesn't exist !");
        return;
      }
    } else if (*p.address == '\0') {
      info(std::string(" No web address is known for ") + p.code + " !");
      return;
    } else {
      address = p.address;
    }
    break;
  }
  command c{program, {}, working_folder()};
  if (!address.empty()) c.args.push_back(address);
  start(c, false);
}

}  // namespace tarquil::launch
