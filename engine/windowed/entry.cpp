// The windowed engine's entry and run loop: the working directory remembered
// in the directory file, the main window, the control and data files from the
// command line or from file dialogs, the banner, the runs, and the dialogs
// that ask whether to run again on the same control file, on another
// problem, or to end.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"
#include "engine/fmai.h"
#include "engine/windowed/windowed.h"
#include "engine/windowed/zv_tqgraph_params.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"

namespace engine::windowed {

namespace io = tessival_inout;
namespace tp = tessival_params;
namespace ff = crystlib::fortran_format;
namespace gp = zv_tqgraph_params;
namespace os = platform::os;
using crystlib::rtrim;
using crystlib::trim;
using io::mess_cons;

namespace {

constexpr const char* directory_file = "tessival.dir";

// The state of the entry, kept from one run to the next.
struct entry_state {
  std::string command;   // the joined arguments; blank: the dialogs are used
  std::string workdir;   // ends with "/" when not blank
  int job = 0;           // job code of the control file's first data line
  bool multi = false;    // the control file has the multi-pattern layout
  char answer = 's';     // s: run; a: another problem; anything else: end
  int run_argument = 0;  // 0: the code's ".pcr" file; 1: its ".new" file
};

void with_separator(std::string& dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
}

void read_directory_file(entry_state& e, std::string& note) {
  const auto lines = os::read_settings(directory_file);
  if (lines.empty()) return;
  std::string dir = trim(lines[0]);
  if (dir.empty()) return;
  if (!os::directory_exists(os::native_path(dir))) {
    note = " The working directory " + dir + " of " + directory_file + " no longer exists: it is dropped";
    return;
  }
  with_separator(dir);
  e.workdir = dir;
}

void write_directory_file(const entry_state& e) {
  os::write_settings(directory_file, {rtrim(e.workdir), rtrim(io::FILENAM)});
}

// The data file of pattern 1 from its name as given, folder included: name
// and extension split as the console engine splits them (data.v2.dat opens
// data.v2.dat); an extension that does not fit stops the run with its message.
void set_data_file(std::string_view name) {
  const io::data_file_name d = io::data_file_fitting(crystlib::cut(name, io::len_file));
  io::FILEDAT(1) = d.name;
  io::EXTDAT(1) = d.extension;
}

// The code of the files from a control file's name, as the console engine
// takes it (job.v2.pcr and job.v2 run job.v2).
std::string code_of(std::string_view name) { return crystlib::cut(tessival_2k::code_of_files(name), io::len_file); }

// Whether a path names its file from the root of a disk (/, \ or a drive
// letter), not from a folder it is taken in.
bool absolute_path(std::string_view p) {
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) return true;
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// The code and the data file from the command line, split into its tokens as
// the console engine splits them (a token with blanks between quotes). A
// quoted code names its folder from the remembered working directory (a
// code with its whole path names its own), and the run goes there; its data
// file is taken from that folder, with the folder it is given with (a data
// file named in another folder is read from there, as without quotes, not
// a file of its name beside the control file).
void names_from_command(entry_state& e) {
  const tessival_2k::command_line c = tessival_2k::split_command(e.command);
  std::string code = c.code, data = c.data;
  if (trim(e.command).rfind('"', 0) == 0) {
    std::string dir;
    get_name_directory(absolute_path(c.code) ? c.code : e.workdir + c.code, code, dir);
    e.workdir = dir;
    if (!dir.empty()) realwin::set_current_directory(dir);
  }
  io::FILENAM = code_of(code);
  if (data.empty()) {
    io::FILEDAT(1) = io::FILENAM;
    io::EXTDAT(1).clear();
  } else {
    set_data_file(data);
  }
}

// Reads the job code of the control file's first data line and whether it
// has the multi-pattern layout; errors are shown and leave the job code as it
// was. The layout is each file's own: another problem after a multi-pattern
// one is not taken for one.
void scan_control_file(entry_state& e, const std::string& code) {
  e.multi = false;
  std::ifstream in(os::native_path(code));
  if (!in) {
    realwin::message_box("! Error opening the " + code + " file !", "Tessival");
    return;
  }
  std::string line;
  if (!std::getline(in, line)) {
    realwin::message_box("! Error reading the " + code + " file !", "Tessival");
    return;
  }
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("NPATT", 0) == 0) {
      e.multi = true;
      continue;
    }
    if (line.rfind("!", 0) == 0 || line.rfind("W_PAT", 0) == 0) continue;
    int job = 0;
    if (ff::read(line, "*", {job}))
      e.job = job;
    else
      realwin::message_box("! Error reading the " + code + " file !", "Tessival");
    return;
  }
  realwin::message_box("! Error reading the " + code + " file !", "Tessival");
}

// The dialog path: false when the data-file dialog was cancelled.
bool names_from_dialogs(entry_state& e) {
  io::FILENAM.clear();
  io::FILEDAT(1).clear();
  io::EXTDAT(1).clear();
  std::string chosen;
  if (!realwin::get_open_file_name(chosen, "Select input PCR file:", e.workdir, {{"PCR files", "*.PCR"}}))
    return true;
  std::string code, dir;
  get_name_directory(chosen, code, dir);
  e.workdir = dir;
  const std::string control_dir = realwin::get_current_directory();
  scan_control_file(e, code);
  io::FILENAM = code_of(code);
  if (is_cyc_code(io::FILENAM)) io::L_CYCLIC = 1;
  if (e.job == 2 || std::abs(e.job) == 3 || e.multi || io::L_CYCLIC == 1) {
    io::FILEDAT(1) = io::FILENAM;
    return true;
  }
  static const std::pair<const char*, const char*> candidates[] = {
      {"", ".dat"}, {"", ".uxd"}, {"", ".int"}, {"1", ".int"}, {"", ".udf"}, {"", ".csv"}, {"", ".xrdml"}};
  for (const auto& [suffix, ext] : candidates) {
    const std::string found = os::find_with_extension(rtrim(io::FILENAM) + suffix, ext);
    if (found.empty()) continue;
    io::FILEDAT(1) = io::FILENAM;
    io::EXTDAT(1) = crystlib::cut(found.substr(found.size() - std::string_view(ext).size()), io::len_EXTDAT);
    return true;
  }
  std::string data;
  if (!realwin::get_open_file_name(data, "Select data file:", e.workdir,
                                   {{"Data files", "*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml"}}))
    return false;
  std::string name, data_dir;
  get_name_directory(data, name, data_dir);
  e.workdir = data_dir;
  set_data_file(name);
  // A data file in another folder keeps its folder: the run stays in the
  // control file's folder, where its results are written.
  if (os::native_path(data_dir) != os::native_path(control_dir + "/") && !data_dir.empty()) {
    io::FILEDAT(1) = data_dir + io::FILEDAT(1);
    realwin::set_current_directory(control_dir);
  }
  return true;
}

void banner() {
  const std::string stars = "  " + std::string(58, '*');
  mess_cons(stars);
  mess_cons("  " + trim(tessival_2k::title_line()));
  mess_cons(stars);
  mess_cons("                  M U L T I -- P A T T E R N");
  mess_cons("       Rietveld, Profile Matching & Integrated Intensity");
  mess_cons("           Refinement of X-ray and/or Neutron Data");
  mess_cons("              (Multi_Pattern: Windows-version)");
  mess_cons("");
}

// The two questions after a run.
void dialog_continue(entry_state& e) {
  const int parent = realwin::create_window({.left = 0.78, .top = 0.50});
  auto ask = [parent](const std::string& text) {
    std::vector<realwin::dialog_item> items;
    realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, text, "", 0, 10, 8, 150, 10);
    realwin::set_dialog_item(items, 2, realwin::DLG_STATIC, " ", "", 0, 10, 20, 150, 10);
    realwin::set_dialog_item(items, 3, realwin::DLG_OK, "", "", 0, 30, 34, 40, 14);
    realwin::set_dialog_item(items, 4, realwin::DLG_NO, "", "", 0, 90, 34, 40, 14);
    return realwin::dialog_box(items, "Tessival Refinement", parent, 0.78, 0.50);
  };
  const bool new_file = tp::NXT == 2;
  try {
    if (ask(new_file ? "Continue with generated NEW file?" : "Continue with the same PCR file?") != realwin::IDNO) {
      e.answer = 's';
      if (new_file) e.run_argument = 1;
    } else {
      e.answer = ask("Continue with other data?") == realwin::IDNO ? 'k' : 'a';
    }
  } catch (...) {
    realwin::destroy_window(parent);
    throw;
  }
  realwin::destroy_window(parent);
}

// One run. A fatal condition of the run has been shown in its box by
// stop_cond and ends the program with its status: it is not followed by the
// continue dialogs nor by "NORMAL END OF TESSIVAL".
void run_once(entry_state& e) {
  remove_stale_stop_request();
  // Each run starts as a new process of the console engine does: the work
  // arrays of an earlier (larger) job are given back, so that this run reads
  // its own dimension file and its listing counts the memory of this job.
  tp::deallocate_all();
  tp::hkl_sp.deallocate();
  tp::BK_pr.deallocate();
  tp::memo = tp::memo_fixed;
  io::job_lock lock(io::FILENAM);
  tessival(e.run_argument);
  close_stop_dialog();
}

}  // namespace

void get_name_directory(std::string_view path, std::string& name, std::string& directory) {
  const std::string p(path);
  const std::size_t sep = p.find_last_of("/\\");
  if (sep == std::string::npos) {
    directory.clear();
    name = rtrim(p);
    return;
  }
  directory = p.substr(0, sep + 1);
  name = rtrim(p.substr(sep + 1));
}

bool is_cyc_code(std::string_view code) { return code == "cyc" || code == "CYC" || code == "Cyc"; }

void tessiwin() {
  entry_state e;
  io::LOGFIL = crystlib::units::stdout_unit;
  tessival_2k::get_command(&e.command, nullptr, io::len_file);
  for (int i = 1; i <= tp::NPATT; ++i) io::EXTDAT(i).clear();
  std::string note;
  read_directory_file(e, note);

  const int font = realwin::select_font("courier", 8);
  gp::main_window = realwin::create_main_window(
      {.title = "Tessival.2k_Multi_Pattern", .left = 0.15, .top = 0.07, .width = 0.70, .height = 0.42,
       .style = realwin::WS_SCROLL_TEXT, .font = font, .close = [](int) -> int { throw user_stop("", 0); }});
  if (!note.empty()) mess_cons(note);

  for (;;) {
    if (!trim(e.command).empty()) {
      if (e.command.rfind("cyc", 0) == 0 || e.command.rfind("CYC", 0) == 0 || e.command.rfind("Cyc", 0) == 0) {
        io::L_CYCLIC = 1;
        zv_cyc(crystlib::substr1(e.command, 5, io::len_file));
        break;
      }
      names_from_command(e);
    } else if (!names_from_dialogs(e)) {
      return;  // the data-file dialog was cancelled
    }
    banner();
    if (is_cyc_code(rtrim(io::FILENAM))) {
      io::L_CYCLIC = 1;
      zv_cyc(e.command);
      break;
    }
    io::L_CYCLIC = 0;
    tp::processed = 0;
    if (trim(io::FILEDAT(1)).empty()) io::FILEDAT(1) = io::FILENAM;
    while (e.answer == 's' || e.answer == 'S') {
      run_once(e);
      mess_cons("");
      mess_cons(" => Data Files : ");
      for (int i = 1; i <= std::max(tp::N_PATT, 1) && i <= tp::NPATT; ++i)
        mess_cons("            - " + rtrim(io::FILEDAT(i)));
      mess_cons(" => PCR  File  : " + rtrim(io::FILENAM));
      dialog_continue(e);
    }
    write_directory_file(e);
    if (e.answer != 'a' && e.answer != 'A') break;
    e.answer = 's';
    e.command.clear();
    e.run_argument = 0;  // another problem starts from its own control file
  }
  write_directory_file(e);
  show_stop_box("NORMAL END OF TESSIVAL");
}

}  // namespace engine::windowed
