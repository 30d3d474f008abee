// The External applications, Tools and Help commands of the older plotter:
// each writes its log line (when logging is on) and then makes one call into
// the program starts, the crystallographic tools or the help routines. Every
// program is started from an argument vector, never through a shell.
#include <array>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_sequential.h"
#include "plotter/tqr_services.h"
#include "plotter/tqr_set.h"

namespace tarquil::commands {

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace ln = tarquil::launch;
using crystlib::rtrim;

namespace {

void logl(const std::string& t) {
  if (tp::log_file) mw::write_log_file(t);
}

// A stored program path started as given, without arguments, not waited for.
void start_plain(const std::string& program, std::vector<std::string> args = {}) {
  ln::start(ln::command{program, std::move(args), ln::working_folder()}, false);
}

// The programs outside the suite of 913 and 914 (fglisk, mapelle): the one
// the settings name when it is found; else the suite's console program doing
// its job in a terminal window, or a message saying where it is looked for.
void start_outside(const std::string& program) {
  const std::optional<std::string> stand_in = platform::os::stand_in_for(program);
  if (!stand_in || !platform::os::find_program(program).empty()) {
    start_plain(program);
    return;
  }
  if (stand_in->empty()) {
    tp::trash_box = realwin::message_box(
        platform::os::outside_program_message(program, "as [RUN PROGRAMS] of tarquil.set names it, then beside "
                                                       "tarquil and on PATH"),
        "Tarquil", realwin::MB_ICONEXCLAMATION);
    return;
  }
  std::string why;
  const std::vector<std::string> argv = platform::os::terminal_command(*stand_in, {}, &why);
  if (argv.empty()) {
    tp::trash_box = realwin::message_box(" ! The program " + *stand_in + " (in place of " + program +
                                             ") could not be started: " + why,
                                         "Tarquil", realwin::MB_ICONEXCLAMATION);
    return;
  }
  start_plain(argv.front(), {argv.begin() + 1, argv.end()});
}

// The calculators tried in turn for 922.
constexpr std::array<const char*, 4> calculators = {"gnome-calculator", "kcalc", "galculator", "xcalc"};

void start_calculator() {
  for (const char* c : calculators) {
    if (platform::os::find_program(c).empty()) continue;
    start_plain(c);
    return;
  }
  tp::trash_box = realwin::message_box(" No calculator found (gnome-calculator, kcalc, galculator, xcalc) !", "Tarquil");
}

const char* const ordinals[12] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th"};

// The filters of the Edit a file items 93 and 931 to 936.
struct edit_row {
  int id;
  const char* log;
  const char* kind;
};
const edit_row edit_rows[] = {
    {93, " Select and edit a file", "*.*"},
    {931, "> Select and edit a PCR file", "*.pcr"},
    {932, "> Select and edit a PIK file", "*.pik"},
    {933, "> Select and edit a VTI file", "*.vti"},
    {934, "> Select and edit a MORLIN file", "*.inp"},
    {935, "> Select and edit a ITO file", "*.ito"},
    {936, "> Select and edit a SAT file", "*.sat"},
};

// The program starts of 98 to 911 (the indexers and the supercell program).
struct run_row {
  int id;
  const char* log;
  void (*action)();
};
const run_row run_rows[] = {
    {98, "> Run VANTREL program", ln::calcul_vantrel},
    {99, "> Run MORLIN program", ln::calcul_morlin},
    {910, "> Run ITO program", ln::calcul_ito},
    {911, "> Run SUPERCELL program", ln::calcul_supercell},
};

// The guides of the Help menu: in the editor, the PDF reader or the browser.
enum guide_way { EDITOR, PDF, HTML };
struct guide_row {
  int id;
  const char* log;
  guide_way way;
  const char* file;
};
// Each opens the shipped guide it stands for: the program's guide as text,
// PDF or HTML (made from one source), the engine's for the Tessival entries,
// the viewer's for the Studio and the release notes for the news.
const guide_row guide_rows[] = {
    {1101, "> Edit Tarquil user's guide (Tarquil.ins file)", EDITOR, "tarquil.txt"},
    {1102, "> Display the Tarquil.PDF user's guide", PDF, "tarquil.pdf"},
    {1103, "> Edit TESSIVAL user's guide (TESSIVAL.ins file)", EDITOR, "tessicon.txt"},
    {1104, "> Display TESSIVAL_manual.PDF file", PDF, "tessicon.pdf"},
    {1105, "> Display ZV_frame.HTML", HTML, "tessicon.html"},
    {1106, "> Display TOF_tessival.pdf file", PDF, "tessicon.pdf"},
    {1107, "> Edit VANTREL user's guide (VANTRELIX.ins file)", EDITOR, "vantrelix.txt"},
    {1108, "> Edit MORLIN user's guide (MORLIN.ins file)", EDITOR, "morlinix.txt"},
    {1109, "> Edit ITO user's guide (ITO.ins file)", EDITOR, ""},
    {1110, "> Edit SuperCell user's guide (SUPERCELL.ins file)", EDITOR, "supercell.txt"},
    {1111, "> Edit Tessival Studio user's guide (Manual_Tessival_Studio.pdf file)", PDF, "vistrelle.pdf"},
    {1112, "> Edit Modarix user's guide (Modarix.inf file)", EDITOR, "modarix.txt"},
    {1113, "> Display Modarix.HTML", HTML, "modarix.html"},
    {1114, "> Edit Olmira user's guide (Olmira.inf file)", EDITOR, "olmira.txt"},
    {1115, "> Display Olmira.HTML", HTML, "olmira.html"},
    {1116, "> Display Tarquil news (Tarquil.new file)", EDITOR, "news.txt"},
    {1117, "> Display Tarquil news (HTML documents)", HTML, "news.html"},
    {1118, "> Display Tessival news (tessicon.inf)", EDITOR, "news.txt"},
    {1119, "> Display Tessival news (HTML documents)", HTML, "news.html"},
};

// The tools of the Tools menu.
struct tool_row {
  int id;
  const char* log;
  void (*action)();
};
const tool_row tool_rows[] = {
    {1001, "> Get space group informations", sg_info::get_spg_info},
    {1002, " > Hkl list generation:", hkl_gen_module::hkl_generation},
    {1003, "> Unit cell volume calculation", uc_volume_module::uc_volume},
    {1004, "> Molecular weight calculation", molecular_weight_module::molecular_weight},
};

// The public crystallographic database behind 1127.
constexpr const char* database_address = "https://www.crystallography.net/cod/";

// The suite's README, which the web-page commands of the plotter's own
// documentation open: in the plotter's folder setting, else among the
// suite's run-time data.
std::string suite_readme() {
  namespace fs = std::filesystem;
  std::vector<fs::path> places;
  if (const std::string t = crystlib::rtrim(tp::tarquil_path_name); !t.empty()) places.emplace_back(t);
  places.emplace_back(platform::os::data_directory());
  for (const fs::path& p : places) {
    std::error_code ec;
    if (fs::is_regular_file(p / "README.md", ec)) return (p / "README.md").string();
  }
  return {};
}

void open_suite_readme() {
  const std::string readme = suite_readme();
  if (readme.empty()) {
    tp::trash_box = realwin::message_box(" The README.md file of the suite does not exist !", "Tarquil");
    return;
  }
  ln::launch_browser(readme);
}

}  // namespace

std::string user_program_log_line(int k) {
  return rtrim(std::string("> Run ") + ordinals[k - 1] + " program defined by the user: " + tp::user_progr_name(k));
}

std::string user_file_log_line(int k) {
  return "> Select and edit a " + rtrim(tp::user_file_extension(k)) + " " + rtrim(tp::user_file_type(k));
}

int external_command(int id) {
  for (const edit_row& r : edit_rows)
    if (r.id == id) {
      logl(r.log);
      ln::edit_file(r.kind);
      return 1;
    }
  for (const run_row& r : run_rows)
    if (r.id == id) {
      logl(r.log);
      r.action();
      return 1;
    }
  if (id >= 9901 && id <= 9912) {
    const int k = id - 9900;
    logl(user_program_log_line(k));
    ln::run_progr(k);
    return 1;
  }
  const int user_kind = id == 9310 ? 4 : (id >= 937 && id <= 939 ? id - 936 : 0);
  if (user_kind != 0) {
    logl(user_file_log_line(user_kind));
    ln::edit_user_file(user_kind);
    return 1;
  }
  switch (id) {
    case 91:
      logl(" Open a DOS window: ");
      services::open_dos_window();
      break;
    case 92:
      logl(" Run Windows Explorer in the current directory");
      start_plain("xdg-open", {rtrim(ln::working_folder())});
      break;
    case 9311:
      logl("> Edit the Tarquil.set file");
      ln::edit_tarquil_set();
      break;
    case 9312:
      logl("> Edit the VANTRELIX.ini file");
      if (!rtrim(tp::vantrelix_file_setup).empty()) services::edition_fichier(rtrim(tp::vantrelix_file_setup));
      break;
    case 9313:
      logl("> Edit the MORLINIX.ini file");
      if (!rtrim(tp::morlinix_file_setup).empty()) services::edition_fichier(rtrim(tp::morlinix_file_setup));
      break;
    case 94: {
      logl("> Run Rietveld Tessival program");
      // The Reset blanks the control file's name: it is kept across it.
      const std::string pcr = ln::file_of(ln::PCR);
      tp::reinitialisation();
      ln::file_of(ln::PCR) = pcr;
      ln::run_tessival();
      break;
    }
    case 95:
      logl("> Run Tessival (console version) in cyclic mode");
      tp::reinitialisation();
      sequential::run_zv_cyc();
      break;
    case 96:
      logl("> Display refined parameters during Tessival cyclic mode");
      sequential::plot_seq();
      break;
    case 97:
      logl("> Display hkl features from cyclic refinement with Tessival");
      sequential::select_zvcyc_hkl_file();
      break;
    case 912: {
      logl("> Run Scrivel program");
      const std::string editor = ln::unquoted(tp::scrivel);
      start_plain(editor.empty() ? "scrivel" : editor);
      break;
    }
    case 913:
      logl("> Run fglisk program");
      start_outside(ln::unquoted(tp::fglisk));
      break;
    case 914:
      logl("> Run mapelle program");
      start_outside(ln::unquoted(tp::mapelle));
      break;
    case 915: ln::select_exe_file_to_run(); break;
    case 916:
      ln::define_system_applications();
      if (tp::click_on_ok == 1) settings::save_tarquil_setup();
      break;
    case 917:
      ln::scroll_of(ln::SCROLL_PDF).clear();
      ln::run_viewer("PDF");
      break;
    case 918:
      ln::scroll_of(ln::SCROLL_PS).clear();
      ln::run_viewer("POSTSCRIPT");
      break;
    case 919:
      ln::scroll_of(ln::SCROLL_BMP).clear();
      ln::run_viewer("BITMAP");
      break;
    case 920:
      ln::scroll_of(ln::SCROLL_HGL).clear();
      ln::run_viewer("HGL");
      break;
    case 921:
      ln::scroll_of(ln::SCROLL_CIF).clear();
      ln::run_viewer("CIF");
      break;
    case 922: start_calculator(); break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

namespace {

// The settings file shown in a text window (tarquil_set_window).
void tarquil_set() {
  std::ifstream in(rtrim(tp::tarquil_file_setup));
  if (rtrim(tp::tarquil_file_setup).empty() || !in) {
    tp::trash_box = realwin::message_box(rtrim(tp::tarquil_file_setup) + " does not exist", "Tarquil");
    return;
  }
  if (tarquil_set_window != 0 && realwin::window_exists(tarquil_set_window)) realwin::destroy_window(tarquil_set_window);
  tarquil_set_window = realwin::create_window({.title = "Tarquil settings (" + rtrim(tp::tarquil_file_setup) + ")",
                                               .left = 0.5, .top = 0.1, .width = 0.45, .height = 0.6,
                                               .style = realwin::WS_SCROLL_TEXT, .parent = tp::main_window});
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    realwin::write_scroll_line(tarquil_set_window, l);
  }
}

}  // namespace

std::string about_text() {
  return "Tarquil: plots of powder and single-crystal diffraction patterns, of the profile files of the "
         "Rietveld program " + rtrim(tp::Tessival) + " and of its microstructure files; peak and background "
         "search, calculations on patterns, single-peak fits, and the start of the programs of the suite.";
}

namespace {

void text_about_tarquil() { tp::trash_box = realwin::message_box(about_text(), "About Tarquil"); }

}  // namespace

int tools_help_command(int id) {
  for (const tool_row& r : tool_rows)
    if (r.id == id) {
      logl(r.log);
      r.action();
      return 1;
    }
  for (const guide_row& r : guide_rows)
    if (r.id == id) {
      logl(r.log);
      // ITO is an indexing program outside the suite: no guide of it is shipped.
      if (*r.file == '\0')
        tp::trash_box = realwin::message_box(" ITO is not part of the Tessival suite: its user's guide comes with it",
                                             "Tarquil");
      else if (r.way == EDITOR) ln::edit_user_guide(r.file);
      else if (r.way == PDF) ln::run_pdf_reader(r.file);
      else ln::launch_browser(r.file);
      return 1;
    }
  if (id >= 1281 && id <= 1285) {
    std::string address = tp::web_site_address(id - 1280);
    address.resize(256, ' ');
    ln::launch_browser(address);
    return 1;
  }
  switch (id) {
    case 1120:
      logl("> Display Tarquil settings (Tarquil.set file)");
      tarquil_set();
      break;
    case 1121:
      tp::help_files = !tp::help_files;
      realwin::update_menu_item(1121, tp::help_files ? realwin::MENU_CHECKED : 0);
      logl(tp::help_files ? "> Display Help Files in windows" : "> Don't display Help Files in windows");
      break;
    case 1122:
      logl("> Load the Tarquil.HLP file");
      ln::tarquil_hlp();
      break;
    case 1123:
    case 1124:
    case 1125: open_suite_readme(); break;
    case 1127: ln::launch_browser(database_address); break;
    case 1128: ln::launch_browser("iucr_powder"); break;
    case 1129: text_about_tarquil(); break;
    default: mw::report_not_implemented(); break;
  }
  return 1;
}

}  // namespace tarquil::commands
