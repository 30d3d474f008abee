// The indexing and supercell programs started on a chosen input file, the
// editor on input files, user files and the settings file, the help file
// and the users' guides in the editor.
#include <filesystem>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_main_window.h"
#include "tools/text_helpers/text_helpers.h"
#include "plotter/tqr_services.h"

namespace tarquil::launch {

namespace tp = tarquil::tarquil_params;
using crystlib::rtrim;
using crystlib::trim;

namespace {

// A file dialog for an existing input file starting in data_directory; the
// working directory becomes the chosen file's folder.
bool choose_input(std::string& name, std::string_view title, const realwin::file_filter& filter) {
  if (!realwin::get_open_file_name(name, title, trim(tp::data_directory), filter)) return false;
  std::string bare, dir;
  text_helpers::get_name_directory(name, bare, dir);
  tp::data_directory = dir;
  return true;
}

void run_entry(int entry, const std::string& path, const std::string& file) {
  services::argument_area area;
  command c{unquoted(path), {}, working_folder()};
  if (c.program.empty()) {
    tp::trash_box = realwin::message_box(" ! No program is defined for this command in the settings file !",
                                         "Tarquil", realwin::MB_ICONEXCLAMATION);
    return;
  }
  if (!file.empty()) c.args.push_back(file);
  start_entry(entry, c, area, false);
}

struct edit_kind {
  const char* kind;
  const char* filter_name;
  const char* pattern;
  int slot;  // -1: file_name
  const char* title;
  void (*help)();
};

void pik_help() { services::tarquil_ins_text("2. From a .PIK file", "3. Handling mode"); }

// A program's user's guide in its own text window.
void show_user_guide(const std::string& file, std::string_view program, int& window) {
  close_window(window);
  if (!platform::os::file_exists(file)) {
    tp::trash_box = realwin::message_box(file + " does not exist ", "Tarquil");
    return;
  }
  std::vector<std::string> lines;
  if (!read_lines(file, lines)) {
    file_error(file);
    return;
  }
  window = realwin::create_window({.title = std::string(program) + " user's guide: " + file, .left = 0.55,
                                   .top = 0.1, .width = 0.4, .height = 0.6, .style = realwin::WS_SCROLL_TEXT,
                                   .parent = tp::main_window});
  for (const std::string& l : lines) realwin::write_scroll_line(window, l);
}

// A guide of the suite's documents; a message when it is not there.
void tarquil_guide(const char* name, std::string_view program, int& window) {
  const std::string file = document_path(name);
  show_user_guide(file.empty() ? std::string("docs/") + name : file, program, window);
}

void tessival_ins_affichage();
void supercell_ins_affichage();

// The kinds of the input files; each shows its program's guide (the
// profile-fitting kind its part of the plotter's guide) first when the help
// texts are on.
const edit_kind edit_kinds[] = {
    {"*.pcr", "PCR files", "*.PCR;*.new", PCR, "Select Tessival input file to edit", tessival_ins_affichage},
    {"*.vti", "VANTREL input files", "*.VTI;*.VTI04;*.in", VTI, "Select VANTREL input file to edit",
     winvant_ins_affichage},
    {"*.inp", "MORLIN input files", "*.INP", MORLIN, "Select MORLIN input file to edit", morlin_ins_affichage},
    {"*.ito", "ITO input files", "*.ito", ITO, "Select ITO input file to edit", nullptr},
    {"*.pik", "Profile fitting input files", "*.PIK; *NEW", PIK, "Select Profile Fitting input file to edit",
     pik_help},
    {"*.sat", "ViradUVEV input files", "*.SAT; *.PIC", SAT, "Select ViradUVEV input file to edit",
     supercell_ins_affichage},
    {"*.*", "All files", "*", -1, "Select a file to edit", nullptr},
};

// The file chosen at the last call of each user file kind.
std::string user_file_choice[tp::n_user_files + 1];

}  // namespace

void calcul_vantrel() {
  std::string name = rtrim(file_of(VTI));
  if (!choose_input(name, "Select VANTREL input file:", {{"VANTREL input files", "*.VTI;*.VTI04;*.in"}})) return;
  file_of(VTI) = name;
  run_entry(tp::num_vantrel, tp::vantrel, name);
}

void calcul_morlin() {
  std::string name = rtrim(file_of(MORLIN));
  if (!choose_input(name, "Select MORLIN input file:", {{"MORLIN input files", "*.INP"}})) return;
  file_of(MORLIN) = name;
  run_entry(tp::num_morlin, tp::morlin, name);
}

void calcul_ito() {
  std::string name = rtrim(file_of(ITO));
  if (!choose_input(name, "Select ITO input file:", {{"ITO input files", "*.ITO"}})) return;
  file_of(ITO) = name;
  // ITO reads its input from "ito_inp.dat" in the working directory: a copy
  // that fails leaves ITO unstarted rather than run on an older input.
  const std::string target = with_separator(working_folder()) + "ito_inp.dat";
  if (!copy_replacing(platform::os::native_path(name), target)) {
    tp::trash_box = realwin::message_box(" ! " + name + " cannot be copied to " + target + " !", "Tarquil",
                                         realwin::MB_ICONEXCLAMATION);
    return;
  }
  run_entry(tp::num_ito, tp::ito, {});
}

void calcul_supercell() { run_entry(tp::num_supercell, tp::supercell, {}); }

void edit_file(std::string_view kind) {
  const edit_kind* k = nullptr;
  for (const edit_kind& e : edit_kinds)
    if (rtrim(kind) == e.kind) k = &e;
  if (k == nullptr) return;
  std::string& kept = k->slot < 0 ? tp::file_name : file_of(static_cast<file_kind>(k->slot));
  std::string name = rtrim(kept);
  const realwin::file_filter filter{{k->filter_name, k->pattern}};
  // "*.*" may name a new file (offered for creation by the editor).
  const bool ok = k->slot < 0 ? realwin::get_save_file_name(name, k->title, trim(tp::data_directory), filter)
                              : realwin::get_open_file_name(name, k->title, trim(tp::data_directory), filter);
  if (!ok) return;
  std::string bare, dir;
  text_helpers::get_name_directory(name, bare, dir);
  tp::data_directory = dir;
  if (tp::help_files && k->help != nullptr) k->help();
  services::edition_fichier(name);
  if (k->slot >= 0) kept = name;
}

void edit_user_file(int k) {
  if (k < 1 || k > tp::n_user_files) return;
  const std::string pattern = trim(tp::user_file_extension(k));
  if (pattern.empty()) return;
  std::string name = user_file_choice[k];
  if (!realwin::get_save_file_name(name, "Select a file to edit", trim(tp::data_directory),
                                   {{trim(tp::user_file_type(k)), pattern}}))
    return;
  user_file_choice[k] = name;
  std::string bare, dir;
  text_helpers::get_name_directory(name, bare, dir);
  tp::data_directory = dir;
  services::edition_fichier(name);
}

void edit_tarquil_set() {
  const std::string set = trim(tp::tarquil_file_setup);
  // No settings file yet: say so and how to make one, rather than do nothing.
  if (set.empty() || !platform::os::file_exists(set)) {
    tp::trash_box = realwin::message_box(" The settings file " + (set.empty() ? std::string("tarquil.set") : set) +
                                             " does not exist yet: File > Save settings writes it.",
                                         "Tarquil", realwin::MB_OK | realwin::MB_ICONINFORMATION);
    return;
  }
  services::edition_fichier(set);
  tp::trash_box = realwin::message_box(" Restart Tarquil to take into account changes in the " + set + " file", "Tarquil settings:");
  if (main_window::shutdown_check(tp::main_window) != 0 && tp::main_window != 0 &&
      realwin::window_exists(tp::main_window))
    realwin::destroy_window(tp::main_window);
}

void tarquil_hlp() { launch_browser("tarquil.html"); }

std::string document_path(std::string_view name) {
  const std::string n = trim(name);
  if (n.empty()) return {};
  const bool engine = n.rfind("tessicon.", 0) == 0 || n.rfind("news.", 0) == 0;
  const std::string base = trim(engine ? tp::tessival_path_name : tp::tarquil_path_name);
  if (!base.empty()) {
    const std::string own = with_separator(base) + "docs/" + n;
    if (platform::os::file_exists(own)) return own;
  }
  return platform::os::data_path("docs/" + n);
}

void edit_user_guide(std::string_view name) {
  const std::string file = document_path(name);
  if (file.empty()) {
    tp::trash_box = realwin::message_box("docs/" + trim(name) + " does not exist", "Tarquil");
    return;
  }
  services::edition_fichier(file);
}

}  // namespace tarquil::launch

namespace tarquil::launch {

void close_window(int& window) {
  if (window != 0 && realwin::window_exists(window)) realwin::destroy_window(window);
  window = 0;
}

namespace {

// The engine's user's guide (tessicon.txt) in its scrolling text window, as
// the other programs' guides below.
void tessival_ins_affichage() { tarquil_guide("tessicon.txt", "Tessival", tp::Tessival_ins_window); }

}  // namespace
void winvant_ins_affichage() { tarquil_guide("vantrelix.txt", "Vantrelix", WinVANT_ins_window); }
void morlin_ins_affichage() { tarquil_guide("morlinix.txt", "Morlinix", MORLIN_ins_window); }
namespace {

void supercell_ins_affichage() { tarquil_guide("supercell.txt", "Supercell", Supercell_ins_window); }

}  // namespace

}  // namespace tarquil::launch
