// The older plotter starts other programs: the start rule of the program
// table, the engine run and its replot, the user programs of the settings,
// the indexing programs, file editing and help, the system applications and
// their dialog, and the viewers, the PDF reader and the web browser.
//
// Every start is a program, an argument vector and a working directory
// handed to the platform's process start: never a shell, a command string or
// a batch file, so that a file name holding blanks, quotes, ";" or "$(...)"
// reaches the program as one argument. Command lines are only written to the
// log.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_services.h"

namespace tarquil::launch {

// ---- Shared names ----
// The slots of the last input file of each kind (tarquil_params::file_type).
enum file_kind : std::size_t { PCR = 0, VTI = 1, SAT = 2, MORLIN = 3, ITO = 4, MCMY = 5, PIK = 6, SEQ = 7 };
std::string& file_of(file_kind kind);
// The new-parameter file of the last run (file_type's kept name).
std::string& new_file();
// The structure viewer's scene file (blank until chosen or found); the run
// of the engine blanks it first, as the reset before the command does.
inline std::string tvs_file;
// The slots of the last viewed file of each kind (tarquil_params::scroll_name).
enum scroll_kind : std::size_t { SCROLL_PDF = 0, SCROLL_PS = 1, SCROLL_BMP = 2, SCROLL_HGL = 3, SCROLL_CIF = 4 };
std::string& scroll_of(scroll_kind kind);

// ---- Starting a program (the start rule) ----
struct command {
  std::string program;             // path or bare name (found beside the plotter, then on PATH)
  std::vector<std::string> args;   // one element per argument
  std::string workdir;             // empty: the current directory
  bool empty_input = false;        // a console program: its standard input is empty
};
// The text of a setting or a path without trailing blanks and without one
// pair of enclosing double (or single) quotes.
std::string unquoted(std::string_view path);
// Copies a file onto another through the replace-by-rename writer; false
// (the target untouched) when the source cannot be read or the target written.
bool copy_replacing(const std::string& from, const std::string& to);
// The lines of a text file (carriage returns dropped); false when it cannot be read.
bool read_lines(const std::string& file, std::vector<std::string>& lines);
// The plotter's error box on a file (a positive I/O status), with an
// optional context text.
void file_error(const std::string& file, std::string_view text = {});
// The folder with a final separator ("" stays ""), separators made native.
std::string with_separator(std::string_view dir);
// The folder programs start in: data_directory when it names a folder, else
// the current directory.
std::string working_folder();
// Starts the command, waiting or not. Logs its command line when logging is
// on. A program that cannot start is reported naming it; when waited for, a
// non-zero status is reported naming it and the status. True when it started
// (and, waited for, ended with status 0).
bool start(const command& c, bool wait);
// The status of the last waited start (-1: not started).
inline int last_status = -1;
// The first letter of program-table entry `entry`'s kind ("W", "D" or blank).
char kind_of(int entry);
// The program-table entry of user program k (1 to 12).
int user_entry(int k);

// Asks the file arguments of entry `entry` (its nb_dos_arg, at most 3) in
// file dialogs starting in data_directory; each chosen file becomes one more
// argument of `cmd` (its bare name; the code before its first dot for the
// INEL and MCMAILLE user programs) and its folder the working directory.
// Sets click_on_ok; false, with `cmd` and `area` as they were (blank), when a
// dialog was cancelled.
bool get_dos_arguments(int entry, command& cmd, services::argument_area& area);
// The console route: the command to run in the working directory with an
// empty standard input (no batch file is written).
command execute_dos_progr(const command& cmd);
// The start rule of a program-table entry: a console entry ("D") first gets
// its file arguments (a cancel starts nothing: false) and runs by
// execute_dos_progr; any other kind starts as given.
bool start_entry(int entry, command cmd, services::argument_area& area, bool wait);
// Menu 915: starts any program file the user picks, in its folder.
void select_exe_file_to_run();
inline std::string exe_file;  // the last program picked

// ---- The engine run ----
// Menu 94: runs the engine on a chosen control file, waits, replots its
// profile file, offers the control file to the editor and starts the
// structure viewer.
void run_tessival();
// The last run from tessival.dir: file_type PCR and file_name (the profile
// file) set, Lecture_ok set; cleared when the file or its lines are missing.
void get_dernier_fichier_pcr();
// Loads and draws the profile file named in file_name (found whatever the
// case of its extension) when it exists and, after a run, was written by it.
void trace_dernier_fichier_prf();
// The run state of tessival.tmp (0 waiting or none, 1 normal end, -1 other).
void lecture_tessival_tmp(int& state);
// Starts the structure viewer on the run's scene file ("auto": after a run,
// no dialog) or on a chosen one.
void launch_vistrelle(std::string_view mode);
// The engine program: the TESSIVAL entry, or tessicon when it is blank.
std::string engine_program();
// Profile files written by a run are recognised by their write times taken
// before it; trace_dernier_fichier_prf refuses an older file while set.
void mark_profile_files(const std::string& stem);
void clear_profile_marks();

// ---- User programs ----
// Menus 9901 to 9912: runs user program k.
void run_progr(int k);

// ---- Indexing programs, file editing and help ----
void calcul_vantrel();
void calcul_morlin();
void calcul_ito();
void calcul_supercell();
// Menus 93, 931 to 936: kind "*.*", "*.pcr", "*.pik", "*.vti", "*.inp", "*.ito", "*.sat".
void edit_file(std::string_view kind);
// Menus 937 to 9310: user file kind k (1 to 4).
void edit_user_file(int k);
void edit_tarquil_set();
// Menu 1122: the plotter's guide (tarquil.html) in the browser.
void tarquil_hlp();
// A document of the suite by its name in docs/: in the docs folder under
// TESSIVAL (the engine's "tessicon.*" guides and the news) or TARQUIL (the
// others) when it is there, else among the suite's run-time data of the
// build or installed tree; empty when neither holds it.
std::string document_path(std::string_view name);
// Opens a user's guide of the docs folder in the editor.
void edit_user_guide(std::string_view name);
// The programs' user's guides, each in its scrolling text window (its
// earlier window closed first); a guide that does not exist is a message
// and no window. Each is the text form of its program's guide
// (vantrelix.txt, morlinix.txt), found by document_path.
void winvant_ins_affichage();
void morlin_ins_affichage();
// Their windows (0: not open); the plotter's reset leaves the last three open.
inline int WinVANT_ins_window = 0, MORLIN_ins_window = 0, Supercell_ins_window = 0;
// Closes a text window of the plotter when it is open.
void close_window(int& window);

// ---- System applications ----
// Menu 916: the dialog "Define system applications:".
void define_system_applications();
inline int my_dialog_box = 0;

// ---- Viewers, PDF reader and browser ----
// After an export ("PS", "BMP", "HGL"): asks, then opens file_name.
void launch_appli(std::string_view kind);
// Menus 1102, 1104, 1106, 1111: a manual of the engine's docs folder.
void run_pdf_reader(std::string_view document);
// Menus 917 to 921: "PDF", "POSTSCRIPT", "BITMAP", "HGL", "CIF".
void run_viewer(std::string_view kind);
// Menus 1105 to 1128 and 1281 to 1285: a page code or an address.
void launch_browser(std::string_view page);

}  // namespace tarquil::launch
