#include "editor/scrivel_main.h"

#include <cstdio>
#include <filesystem>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc.h"
#include "editor/scrivel_bitmaps.h"
#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_general.h"
#include "editor/scrivel_irf.h"
#include "editor/scrivel_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_phases.h"
#include "editor/scrivel_par_win.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_template.h"
#include "editor/scrivel_views.h"
#include "editor/scrivel_constraints.h"
#include "editor/scrivel_restraints.h"
#include "editor/scrivel_outputs.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "platform/os/os.h"
#include "platform/os/command_words.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_initialize {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace pw = scrivel::scrivel_par_win;
namespace os = platform::os;
using namespace winteracter;
using namespace scrivel::rc;

constexpr auto* error_box = &scrivel::dialog_aids::error_message;
constexpr auto* info_box = &scrivel::dialog_aids::info_message;

namespace {

int main_win = 0;
const char* const construction = "Sorry! This option is under construction!";


kit::menu_entry entry(int id, std::string caption, std::string hint = {}) {
  kit::menu_entry e;
  e.id = id;
  e.caption = std::move(caption);
  e.help = std::move(hint);
  return e;
}
kit::menu_entry popup(int id, std::string caption, std::string hint, std::vector<kit::menu_entry> items) {
  kit::menu_entry e = entry(id, std::move(caption), std::move(hint));
  e.submenu = std::move(items);
  return e;
}

std::vector<kit::menu_entry> editor_menu() {
  std::vector<kit::menu_entry> items;
  for (const companion& c : companions()) {
    if (c.id == ID_E_Unsaved) {
      kit::menu_entry sep;
      sep.state = 2048;
      items.push_back(sep);
    }
    items.push_back(entry(c.id, c.caption, c.hint));
  }
  return items;
}

std::vector<kit::menu_entry> menu_bar() {
  std::vector<kit::menu_entry> tools;
  if (pw::num_prog == 0) {
    tools.push_back(popup(ID_T_UserDef, "User Defined", "External Programs", {entry(ID_T_UserDef1, "Empty")}));
  } else {
    pw::user_tools[0].id = ID_T_UserDef1;
    std::vector<kit::menu_entry> items = {entry(ID_T_UserDef1, pw::user_tools[0].label)};
    for (int i = 2; i <= pw::num_prog; ++i) {
      pw::user_tools[i - 1].id = 40143 + i;
      items.insert(items.begin() + 1, entry(40143 + i, pw::user_tools[i - 1].label));
    }
    tools.push_back(popup(ID_T_UserDef, "User Defined", "External Programs", items));
  }
  tools.push_back(entry(ID_T_Tessiv, "Tessival", "Tessival Program"));
  tools.push_back(entry(ID_T_Modarix, "Modarix", "Modarix Program"));
  tools.push_back(entry(ID_T_Quarvel, "Quarvel", "Crystallographic Calculator"));
  tools.push_back(entry(ID_T_Cordanel, "Cordanel", "Cordanel Program"));
  tools.push_back(popup(ID_T_Conver, "Conversions", "Conversions",
                        {entry(ID_TC_Cif2Pcr, "CIF -> PCR", "Cif to Pcr"), entry(ID_TC_Ins2Pcr, "INS -> PCR", "Shelx to Pcr")}));
  return {
      popup(ID_File, "&File", "File",
            {entry(ID_F_New, "&New", "New File"), entry(ID_F_Open, "&Open ...", "Open File"),
             entry(ID_F_Close, "&Close", "Close file"), entry(ID_F_Save, "&Save", "Save File"),
             entry(ID_F_SaveAs, "Save &As...", "Save File as..."), entry(ID_F_Reload, "&Reload", "Reload actual PCR File"),
             entry(ID_F_Print, "&Print", "Print PCR File"), entry(ID_F_Exit, "E&xit", "Exit")}),
      popup(ID_Editor, "&Editor", "Edit or View Files", editor_menu()),
      popup(ID_Tools, "&Tools", "Tools", tools),
      popup(ID_Templates, "T&emplates", "Simple Calculations Template",
            {entry(ID_TP_SC, "Simple Calculations ...", "Template for Simple Calculations"),
             entry(ID_TP_IRF, "Instrumental Resolution File", "Template for IRF Files")}),
      popup(ID_Help, "&Help", "Help", {entry(ID_H_Manual, "Manual", "Manual"), entry(ID_H_About, "About...", "About")}),
      entry(ID_Exit, "E&xit", "Exit"),
  };
}

// Each button shows its picture (the kit's standard one for open, save,
// print and close, else the editor's own), its text the tip: buttons of
// text alone did not fit the window's first width, and those from Modarix
// on were hidden behind the bar's overflow.
std::vector<kit::toolbar_button> tool_bar() {
  auto b = [](int id, const char* bitmap, int picture, const char* tip) {
    kit::toolbar_button t;
    t.id = id;
    t.bitmap = bitmap;
    t.picture = picture;
    t.tooltip = tip;
    return t;
  };
  auto sep = [] {
    kit::toolbar_button t;
    t.style = 1;
    return t;
  };
  return {b(ID_F_New, "scrivel_new", 0, "New Data"),
          b(ID_F_Reload, "scrivel_reload", 0, "Reload Data"),
          b(ID_F_Open, "std", 8, "Open Data File"),
          b(ID_F_Save, "std", 9, "Save Data"),
          b(ID_F_SaveAs, "scrivel_save_as", 0, "Save Data as..."),
          sep(),
          b(ID_E_Pcr, "scrivel_edit_pcr", 0, "View control file"),
          b(ID_E_Out, "scrivel_listing", 0, "View listing"),
          b(ID_F_Print, "std", 15, "Print file"),
          sep(),
          b(ID_T_Tessiv, "scrivel_tessival", 0, "Run Tessival program"),
          b(ID_T_Modarix, "scrivel_modarix", 0, "Run Modarix profram"),
          b(ID_T_Cordanel, "scrivel_cordanel", 0, "Run Cordanel program"),
          b(ID_T_Mapelle, "scrivel_mapelle", 0, "Mapelle Program"),
          b(ID_T_Quarvel, "scrivel_quarvel", 0, "Run Quarvel program"),
          sep(),
          b(ID_TC_Cif2Pcr, "scrivel_cif", 0, "Load CIF file"),
          b(ID_TC_Ins2Pcr, "scrivel_shelx", 0, "Load SHELX file"),
          sep(),
          b(ID_H_Manual, "scrivel_help", 0, "Help"),
          sep(),
          b(ID_Exit, "std", 6, "Exit of the Scrivel program")};
}

void writeinfo_statusbar();
void active_buttonoptions(bool on);

// The conversions of the Tools menu open the template on the model they
// made (or on the model the editor holds when the file dialog was left);
// Simple Calculations opens it alone. The model becomes editable when it
// has a pattern and a phase.
void structure_template(int id) {
  namespace st = scrivel::scrivel_templates;
  if (!offer_save()) return;
  if (id == ID_TC_Cif2Pcr) st::convert_cif2pcr();
  if (id == ID_TC_Ins2Pcr) st::convert_ins2pcr();
  if (id == ID_TP_SC)
    st::sc_template();
  else
    st::sc_template(id == ID_TC_Cif2Pcr ? "cif" : "shelx");
  writeinfo_statusbar();
  if (model_loaded && tp::N_PATT >= 1 && tp::NPHASE >= 1) active_buttonoptions(true);
}

// The end of the run: false (the run goes on) when the model was to be
// saved first and was not.
bool leave() {
  if (!offer_save()) return false;
  pw::save_settings();
  return true;
}

}  // namespace

void line_arguments(const std::vector<std::string>& args) {
  ti::FILENAM.clear();
  if (args.empty() || crystlib::trim(args[0]).empty()) return;
  std::string name = os::native_path(crystlib::trim(args[0]));
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pcr") name.resize(name.size() - 4);
  }
  // The editor works in the file's folder: it changes into it and keeps the
  // code without the folder, so that a relative name given from any folder
  // is still the same file.
  const std::string dir = folder_of(name);
  if (!dir.empty() && os::set_current_directory(dir)) {
    pw::var_lastdir = os::current_directory();
    name = name.substr(dir.size() + 1);
  }
  ti::FILENAM = name;
}

namespace {

void writeinfo_statusbar() {
  if (main_win == 0) return;
  windowselect(main_win);
  const std::string code = crystlib::trim(ti::FILENAM);
  wstatusbarstring(1, code.empty() ? " " : code);
  char buf[32];
  std::snprintf(buf, sizeof buf, "Profiles: %2d", tp::N_PATT);
  wstatusbarstring(2, buf);
  std::snprintf(buf, sizeof buf, "Phases: %2d", tp::NPHASE);
  wstatusbarstring(3, buf);
  const os::date_time t = os::local_date_time();
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
  wstatusbarstring(4, buf);
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  wstatusbarstring(5, buf);
}

void active_menuoptions(bool on) {
  if (main_win == 0) return;
  for (int id : {ID_F_Close, ID_F_Save, ID_F_SaveAs, ID_F_Reload, ID_F_Print, ID_Editor, ID_E_Pcr, ID_E_Out, ID_T_Tessiv})
    wmenusetstate(id, on ? 1 : 0);
}

void active_buttonoptions(bool on) {
  if (main_win == 0) return;
  wdialogselect(IDD_DialogMain);
  for (int id : {IDB_GeneralInfo, IDB_PatternsInfo, IDB_PhasesInfo, IDB_RefinementInfo, IDB_ConstraintsInfo,
                 IDB_RestraintsInfo, IDB_OutputInfo})
    wdialogfieldstate(id, on ? Enabled : Disabled);
}

// The tools' entries are part of the menu bar main_window opens; without
// tools the User Defined popup is greyed.
// The job's picture (the code with ".png", else ".bmp") in the main dialog;
// without one the dialog keeps what it shows.
void load_maingraph() {
  const std::string code = crystlib::trim(ti::FILENAM);
  if (code.empty() || main_win == 0) return;
  for (const char* ext : {".png", ".bmp"}) {
    const std::string file = code + ext;
    if (!os::file_exists(file)) continue;
    wdialogselect(IDD_DialogMain);
    wdialogputimage(ID_GRAFMAIN, file);
    return;
  }
}

void default_picture() {
  if (main_win == 0) return;
  wdialogselect(IDD_DialogMain);
  wdialogputimage(ID_GRAFMAIN, "");
}

// The menu bar, with the user tools in the User Defined popup (tool 1, then
// tools num_prog .. 2, with their command numbers).
void adding_menuoptions() {
  if (pw::num_prog == 0) wmenusetstate(ID_T_UserDef, 0);
}

}  // namespace

void main_window() {
  set_resources(resources());
  main_win = windowopen("Editor of PCR Files", menu_bar());
  adding_menuoptions();
  scrivel::bitmaps::register_toolbar_pictures();
  wmenutoolbar(1, tool_bar());
  wstatusbar({kit::status_field{12, 0.64, ""}, kit::status_field{12, 0.09, ""}, kit::status_field{12, 0.09, ""},
              kit::status_field{12, 0.09, ""}, kit::status_field{12, 0.09, ""}});
  wdialogload(IDD_DialogMain);
  wdialogputstring(IDL_Copy, "Control files of the Tessival suite");
  wdialogshow(CurrentPos, CurrentPos, 0, InWindow);
  hooks.active_menuoptions = active_menuoptions;
  hooks.active_buttonoptions = active_buttonoptions;
  hooks.writeinfo_statusbar = writeinfo_statusbar;
  hooks.detect_tessivfiles = detect_tessivfiles;
  hooks.load_maingraph = load_maingraph;
  hooks.default_picture = default_picture;
  writeinfo_statusbar();
}

void about() {
  wdialogload(IDD_DialogAbout);
  wdialogputstring(IDL_Version, version);
  wdialogputstring(IDL_MMAA, mmaa);
  wdialogshow(CurrentPos, CurrentPos, IDOK, Modal);
  wdialogunload(IDD_DialogAbout);
  wdialogselect(IDD_DialogMain);
}

std::vector<std::string> split_command(const std::string& command) { return os::command_words(command); }

launch_result launch(const std::vector<std::string>& argv, bool wait, const std::string& dir) {
  if (argv.empty()) return launch_result::not_started;
  const int status = ioscommand(argv, wait, dir);
  if (status < 0) {
    const std::string where = os::find_program(argv[0]);
    error_box("The program " + argv[0] + " could not be started" +
              (where.empty() ? ": it was found neither beside the editor nor on PATH" : ""));
    return launch_result::not_started;
  }
  if (wait && status != 0) {
    error_box("The program " + argv[0] + " ended with the status " + std::to_string(status));
    return launch_result::failed;
  }
  return launch_result::ended_well;
}

namespace {

// The companion programs of the Tools menu, gmodarix and mapelle, lie
// outside the suite: one that is installed is started by its name; without
// it the suite's console program doing its job (modarix, fourier) runs in a
// terminal window of its own.
void launch_companion(const std::string& program) {
  if (!os::find_program(program).empty()) {
    launch({program}, false);
    return;
  }
  const std::string console = os::stand_in_for(program).value_or("");
  if (console.empty()) {
    error_box(os::outside_program_message(program, "beside the editor, then on PATH"));
    return;
  }
  std::string why;
  const std::vector<std::string> argv = os::terminal_command(console, {}, &why);
  if (argv.empty()) {
    error_box("The program " + console + " (in place of " + program + ") could not be started: " + why);
    return;
  }
  launch(argv, false, os::current_directory());
}

}  // namespace

void run_tessiv() {
  std::string code = crystlib::trim(ti::FILENAM);
  if (code.empty()) {
    std::string name;
    if (!wselectfile("Tessival Input File|*.pcr|", name, "Tessival Files (PCR)")) return;
    code = code_of(name);
  }
  // A model that could not be written is not run: the engine would run the
  // file as it stands, and the re-read after the run replace the changes.
  if (model_loaded && !saved_data() && save_model() == save_end::failed) return;
  std::string data;
  if (tp::S_format && model_loaded) {
    bool found = false;
    for (const char* ext : {".dat", ".int", ".csv"})
      found = found || !os::find_with_extension(code, ext).empty();
    if (!found && tp::JOBTYP(1) >= -1 && tp::JOBTYP(1) <= 1) {
      const std::string here = os::current_directory();
      std::string name;
      if (wselectfile("Tessival Data File|*.dat;*.int;*.csv|", name, "Tessival Files (PCR)")) data = code_of(name);
      os::set_current_directory(here);  // the data-file dialog does not move the current folder
    }
  }
  // The names without their folder, where the engine runs; a job whose name
  // begins with '-' is given as ./-job, which the engine does not take for
  // an option.
  auto base = [](const std::string& s) {
    const auto sep = s.rfind('/');
    return os::file_argument(sep == std::string::npos ? s : s.substr(sep + 1));
  };
  std::vector<std::string> argv = {crystlib::trim(pw::var_runzv).empty() ? "tessicon" : crystlib::trim(pw::var_runzv), base(code)};
  std::string dir = folder_of(code);
  // A data file chosen in another folder than the job's is given with its
  // whole path: by its name alone the engine, which runs in the job's
  // folder, looked for it there and did not find it.
  if (!crystlib::trim(data).empty()) {
    std::error_code ec;
    const std::string whole = std::filesystem::absolute(data, ec).string();
    const bool beside = folder_of(data) == dir || (!ec && folder_of(whole) == (dir.empty() ? os::current_directory() : dir));
    argv.push_back(beside || ec ? base(data) : whole);
  }
  // A run that did not start changed nothing: there is nothing to read again.
  if (launch(argv, true, dir.empty() ? os::current_directory() : dir) == launch_result::not_started) return;
  if (scrivel::dialog_aids::question_message("Re-load PCR File?")) {
    if (crystlib::trim(ti::FILENAM).empty()) ti::FILENAM = code;
    read_pcrfile();
  }
}

bool menu_command(int id) {
  switch (id) {
    case ID_F_New: new_pcrfile(); break;
    case ID_F_Open: select_pcrfile(); break;
    case ID_F_Close: close_pcrfile(); break;
    case ID_F_Save: save_pcrfile(); break;
    case ID_F_SaveAs: saveas_pcrfile(); break;
    case ID_F_Reload: reload_pcrfile(); break;
    case ID_F_Exit:
    case ID_Exit: return false;
    case ID_T_Quarvel:
    case ID_T_Cordanel: info_box(construction); break;
    case ID_T_Modarix: launch_companion("gmodarix"); break;
    case ID_T_Mapelle: launch_companion("mapelle"); break;
    case ID_T_Tessiv:
      run_tessiv();
      detect_tessivfiles();
      break;
    case ID_H_Manual: dialog_aids::help_file(crystlib::trim(pw::var_manual) + "index.htm"); break;
    case ID_H_About: about(); break;
    case ID_E_Unsaved: view_temporal(); break;
    case ID_F_Print: print_pcrfile(); break;
    case ID_TC_Cif2Pcr:
    case ID_TC_Ins2Pcr:
    case ID_TP_SC: structure_template(id); break;
    case ID_TP_IRF: scrivel_templates::irf_template(); break;
    default:
      if (!companion_extension(id).empty()) view_editor(companion_extension(id));
      break;
  }
  for (int i = 0; i < pw::num_prog; ++i)
    if (pw::user_tools[i].id == id) launch(split_command(pw::user_tools[i].command), false);
  if (main_win != 0) wdialogselect(IDD_DialogMain);
  return true;
}

namespace {

void button_command(int id) {
  switch (id) {
    case IDB_GeneralInfo: scrivel_general::info_general(); break;
    case IDB_PatternsInfo: scrivel_patterns::info_patterns(); writeinfo_statusbar(); break;
    case IDB_PhasesInfo: scrivel_phases::info_phases(); writeinfo_statusbar(); break;
    case IDB_ConstraintsInfo: scrivel_constraints::info_constraints(); break;
    case IDB_RestraintsInfo: scrivel_restraints::info_restraints(); break;
    case IDB_OutputInfo: scrivel_output::info_output(); break;
    case IDB_RefinementInfo: scrivel_refinement::info_refinement(); break;
    case IDHELP: dialog_aids::help_file(crystlib::trim(pw::var_manual) + "dialog_main.htm"); break;
    default: return;
  }
  wdialogselect(IDD_DialogMain);
}

}  // namespace

void main_loop() {
  for (;;) {
    int kind = 0;
    win_message m;
    wmessage(kind, m);
    if (kind == CloseRequest || (kind == MenuSelect && !menu_command(m.value1))) {
      if (leave()) break;
      continue;
    }
    if (kind == PushButtonMsg) button_command(m.value1);
    if (kind == Expose) writeinfo_statusbar();
    was_modifypcr();
  }
  windowclose();
  main_win = 0;
}

int scrivel_main(const std::vector<std::string>& args) {
  line_arguments(args);
  pw::load_settings();
  main_window();
  active_menuoptions(false);
  active_buttonoptions(false);
  read_pcrfile();
  wdialogselect(IDD_DialogMain);
  main_loop();
  return 0;
}

}  // namespace scrivel::scrivel_initialize
