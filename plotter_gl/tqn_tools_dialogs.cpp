// Module tqn_dialogs, first part: engine runs, excluded regions, the profile
// lists, offsets and scaling, shift and normalisation, peak-fit values and
// playback.
#include "plotter_gl/tqn_tools_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_math.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_xspace.h"
#include "platform/os/os.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_dialog_loop.h"

namespace tarquilgl::tqn_dialogs {

namespace pg = tqn_param_global;
namespace wi = winteracter;
namespace fs = std::filesystem;
using crystlib::rtrim;
using crystlib::trim;
using namespace dialog_loop;

namespace {

// A real field's number; false when its text is no number (the kit's
// error, cleared here): the caller changes nothing with it.
bool typed_number(int field, double& v) {
  // Reading the error state once before the field clears whatever an earlier kit call left, so the
  // test after the read answers for this field alone. Without it a stale error would refuse a good
  // number.
  wi::infoerror(1);
  wi::wdialoggetreal(field, v);
  return wi::infoerror(1) == 0;
}
const char* const not_a_number = "ERROR: a value typed is not a number. Nothing is changed";

constexpr char CR = '\r';

// Right-aligns v in width characters and gives asterisks when it does not fit: i_field(7, 4) is
// three blanks and "7", i_field(12345, 4) is "****". Callers that put the number in a sentence
// trim it first.
std::string i_field(int v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", width, v);
  std::string s = b;
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return s;
}

std::string row_label(int k) { return i_field(k, 4); }

std::string cut_to(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}


// The folder of a path (without the separator) and its last component.
std::string folder_of(const std::string& path) {
  // Both separators are accepted. "runs/a.pcr" gives "runs"; a name without a separator gives an
  // empty string, which the engine runs replace by the current directory.
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}
std::string leaf_of(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}
// The path without the extension of its last component: a "." in a folder's
// name is not an extension.
std::string without_extension(const std::string& path) {
  // A dot counts only after the last separator: "runs.d/abc" comes back unchanged because the dot
  // at 4 lies before the separator at 6, while "runs.d/abc.pcr" becomes "runs.d/abc".
  const auto dot = path.rfind('.');
  const auto sep = path.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

// When engine_launcher is set it takes the whole call in place of the kit's command. Its result
// must follow the same convention, because run_engine reads both alike.
int launch_engine(const std::vector<std::string>& argv, const std::string& dir) {
  if (engine_launcher) return engine_launcher(argv, dir);
  return wi::ioscommand(argv, true, dir);
}

// Starts the engine and reports a failure to start or a non-zero status.
bool run_engine(const std::vector<std::string>& argv, const std::string& dir) {
  // A negative status means the engine never started, zero is success, and any other value is the
  // status it ended with. Both failures are shown here, so callers need only the bool.
  const int status = launch_engine(argv, dir);
  if (status < 0) {
    show_error("The program " + argv[0] + " could not be started");
    return false;
  }
  if (status != 0) {
    show_error("The program " + argv[0] + " ended with the status " + std::to_string(status));
    return false;
  }
  return true;
}

// Empty when the file is absent, is no regular file or its time cannot be read. The error_code
// overloads keep a file-system failure from throwing out of a dialog command.
std::optional<fs::file_time_type> write_time(const std::string& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const auto t = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return t;
}

// A grid of profiles: row labels, file name and kind, and an unticked box.
void fill_profile_grid(int grid, int name_col, int kind_col, int tick_col) {
  // Row k stands for profile slot k, the pairing read_ticks and the OK branches rely on. A
  // kind_col of 0 leaves the kind column out.
  wi::wgridrows(grid, pg::NumProfiles);
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    wi::wgridlabelrow(grid, k, row_label(k));
    wi::wgridputcellstring(grid, name_col, k, rtrim(pg::ProfileAdd(k).filename));
    if (kind_col) wi::wgridputcellstring(grid, kind_col, k, rtrim(pg::ProfileAdd(k).source_kind));
    wi::wgridputcellcheckbox(grid, tick_col, k, 0);
  }
}
// Entry k - 1 of the result belongs to profile k. The vector is sized from the present
// NumProfiles, so the store must not change between filling the grid and reading it.
std::vector<int> read_ticks(int grid, int col) {
  std::vector<int> t(static_cast<size_t>(pg::NumProfiles), 0);
  for (int k = 1; k <= pg::NumProfiles; ++k) wi::wgridgetcellcheckbox(grid, col, k, t[static_cast<size_t>(k - 1)]);
  return t;
}

}  // namespace

// ---- Engine runs ----

namespace {

// The engine's program word: the bare program name when it is found beside
// the plotter or on PATH, else the copy in the suite directory when there is
// one, else the bare name (its start then fails and is reported).
std::string engine_command() {
  // A blank setting falls back to the default program name. A setting that contains a separator is
  // taken as a path and returned as it is, with no search.
  const std::string program = trim(pg::engine_program).empty() ? "tessicon" : trim(pg::engine_program);
  if (program.find_first_of("/\\") != std::string::npos || !platform::os::find_program(program).empty())
    return program;
  const std::string suite = trim(pg::preferences.suite_dir);
  if (!suite.empty()) {
    const std::string in_suite = suite + "/" + program;
    std::error_code ec;
    if (fs::is_regular_file(in_suite, ec)) return in_suite;
  }
  return program;
}

// One engine run on a control file chosen by the user, then its profile file
// loaded into a new slot. ierr 0 when the profile was loaded; 1 otherwise,
// message "Cancelled" when the control-file selector was cancelled (the store
// is then untouched), blank when the failure has been shown already.
void run_tessival(int& ierr, std::string& message) {
  // Failure is assumed from the start, so each early return below reports it without further work;
  // ierr becomes 0 only after the profile file has been read.
  ierr = 1;
  message.clear();
  std::string pcr = trim(pg::pcr_file);
  if (!wi::wselectfile("Input PCR File|*.pcr|", pcr, "Tessival Program")) {
    message = "Cancelled";
    return;
  }
  // The loaded profiles give way to the run's profile file.
  tqn_initialize::set_mode_none();
  std::ifstream in(pcr);
  if (!in) {
    show_error("Unable to read the control file " + pcr);
    return;
  }
  // "NPATT" within the first three lines marks a control file for several patterns. The engine
  // then gets no data item, and the search for a data file is skipped altogether.
  bool multi = false;
  std::string line;
  for (int i = 0; i < 3 && std::getline(in, line); ++i) multi = multi || line.find("NPATT") != std::string::npos;
  in.close();
  const std::string base = without_extension(pcr);
  const std::string dir = folder_of(base);
  std::string data;  // the data item of the argument vector
  if (!multi) {
    // The data file is looked for beside the control file under the same base name, ".dat" before
    // ".int"; the user is asked only when neither exists. data_base keeps the name without
    // extension, the form passed to the engine.
    std::string data_base;
    std::error_code ec;
    if (fs::is_regular_file(base + ".dat", ec)) {
      data_base = base;
      pg::data_file = base + ".dat";
    } else if (fs::is_regular_file(base + ".int", ec)) {
      data_base = base;
      pg::data_file = base + ".int";
    } else {
      std::string chosen = trim(pg::data_file);
      if (!wi::wselectfile("Input DAT INT Files|*.dat;*.int|", chosen, "Tessival Program")) return;
      pg::data_file = chosen;
      data_base = without_extension(chosen);
    }
    // The engine runs in the control file's folder: a data file elsewhere
    // keeps its folder.
    data = folder_of(data_base) == dir ? leaf_of(data_base) : data_base;
  }
  // The engine is started in the control file's folder, so it is given the bare name: for
  // "runs/a.pcr" the code is "a" and the folder "runs".
  const std::string code = leaf_of(base);
  pg::pcr_file = base + ".pcr";
  const std::string prf = base + ".prf", prf1 = base + "_1.prf";
  // Both times must be taken before the engine starts. They are what tells a profile file written
  // by this run from one left by an earlier run.
  const auto before = write_time(prf), before1 = write_time(prf1);
  std::vector<std::string> argv = {engine_command(), code};
  if (!data.empty()) argv.push_back(data);
  if (!run_engine(argv, dir.empty() ? platform::os::current_directory() : dir)) return;
  // Only a profile file that this run wrote is loaded.
  auto fresh = [](const std::string& f, const std::optional<fs::file_time_type>& old) {
    // A file counts as new when it did not exist before or when its time is strictly later than
    // the one noted; an equal time counts as not written.
    const auto now = write_time(f);
    return now && (!old || *now > *old);
  };
  std::string name;
  // The plain name wins when both files are new; the "_1" file is the second choice.
  if (fresh(prf, before)) name = prf;
  else if (fresh(prf1, before1)) name = prf1;
  else {
    // A file that exists but is not new gets its own message, so the user can tell an engine that
    // wrote nothing from a missing file.
    if (write_time(prf) || write_time(prf1))
      show_error("The profile file of " + code + " was not written by this run");
    else
      show_error("PRF File not found");
    return;
  }
  // The slot is taken only now, after the engine has succeeded and a new file is known, so a
  // failed run adds no empty profile. A result of 0 means there is no slot to read into.
  const int k = tqn_oper_profiles::append_profile();
  if (k == 0) return;
  int e = 1;
  std::string m;
  tqn_format_files::read_format_prf(name, pg::ProfileBas(k), pg::ProfileAdd(k), e, m);
  if (e != 0) {
    show_error(m.rfind("ERROR 00", 0) == 0 ? "PRF File not found" : "Unknown PRF Format");
    // Gives back the slot that append_profile counted. Otherwise the list would end with a profile
    // whose reading failed.
    --pg::NumProfiles;
    return;
  }
  crystlib::diffraction_patterns_mod::purge_diffraction_pattern(pg::ProfileBas(k), "PRF");
  ierr = 0;
}

}  // namespace

// Only collects and checks the arguments; the caller starts the engine. The result comes in two
// forms: words, one entry per argument, and argtext, the same arguments in one line with
// fixed-width numbers. Both are filled only on OK, and Cancel gives ierr 1 with the message
// "Cancelled".
void run_zvcyc(std::string& argtext, std::vector<std::string>& words, int& ierr, std::string& message) {
  wi::wdialogload(dlg_cyclic);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    const auto m = next_message();
    // The dialog is semi-modeless, so the plot window behind it can still ask to be repainted.
    // This loop takes the messages while the dialog is open and must serve that request itself;
    // the other dialog loops here do the same.
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (is_button(m, ctl_cyc_select)) {
      std::string chosen;
      if (wi::wselectfile("Input PCR File (*.pcr)|*.pcr|", chosen, "Select PCR file"))
        wi::wdialogputstring(ctl_cyc_name, without_extension(chosen));
    } else if (is_button(m, wi::IDCANCEL)) {
      ierr = 1;
      message = "Cancelled";
      break;
    } else if (is_button(m, wi::IDOK)) {
      std::string name, code;
      int first = 0, last = 0;
      wi::wdialoggetstring(ctl_cyc_name, name);
      wi::wdialoggetstring(ctl_cyc_code, code);
      wi::wdialoggetinteger(ctl_cyc_first, first);
      wi::wdialoggetinteger(ctl_cyc_last, last);
      // Paths are kept whole: only the argument text is cut at its length.
      name = trim(name);
      code = trim(code);
      // The checks run in order and the first failure gives the message. The upper limit 999999 is
      // the largest number i_field prints in six characters; 1000000 would reach argtext as
      // asterisks.
      std::string refusal;
      if (name.empty()) refusal = "Enter the name of the PCR file";
      else if (code.empty()) refusal = "Enter the data file code";
      else if (first < 0 || last < 0 || first > 999999 || last > 999999)
        refusal = "The numbers of the data files have at most six digits";
      else if (first > last) refusal = "The first number is above the last one";
      if (!refusal.empty()) {
        show_error(refusal);
        // A refusal keeps the dialog open with its entries, so the user can correct them.
        continue;
      }
      // words[1] must stay the control file name: the caller splits it into the folder to run in
      // and the bare name.
      words = {"cyc", name, code, std::to_string(first), std::to_string(last)};
      argtext = "cyc " + name + " " + code + " " + i_field(first, 6) + " " + i_field(last, 6);
      // The four flags are positional: the order of this list fixes the order of the Y and N
      // arguments in both words and argtext, so it must not be rearranged.
      for (int box : {ctl_cyc_prf, ctl_cyc_hkl, ctl_cyc_mic, ctl_cyc_dis}) {
        int on = 0;
        wi::wdialoggetcheckbox(box, on);
        words.push_back(on ? "Y" : "N");
        argtext += on ? " Y" : " N";
      }
      argtext = cut_to(argtext, 250);
      ierr = 0;
      message.clear();
      break;
    }
  }
  wi::wdialogunload(dlg_cyclic);
}

// ---- Excluded regions ----

void insert_exclreg(float xa, float xb, int& ierr, std::string& message) {
  // The caller may give the two limits in either order; they are sorted only to fill the fields.
  // Limits typed by the user are not sorted: OK refuses them when the first is not below the
  // second.
  const float lo = std::min(xa, xb), hi = std::max(xa, xb);
  // Stays 1 through Cancel and through each refusal. A refused OK also closes the dialog, and the
  // reason goes back in message for the caller to show.
  ierr = 1;
  wi::wdialogload(dlg_insert_excl);
  fill_profile_grid(ctl_excl_grid, 1, 2, 3);
  wi::wdialogputreal(ctl_excl_from, lo);
  wi::wdialogputreal(ctl_excl_to, hi);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (is_button(m, ctl_select_all) || is_button(m, ctl_deselect_all)) {
      // One branch serves both buttons; the button that sent the message decides between ticking
      // and clearing.
      for (int k = 1; k <= pg::NumProfiles; ++k)
        wi::wgridputcellcheckbox(ctl_excl_grid, 3, k, m.msg.value1 == ctl_select_all ? 1 : 0);
    } else if (is_button(m, wi::IDCANCEL)) {
      message = "Cancelled";
      break;
    } else if (is_button(m, wi::IDOK)) {
      double from = 0, to = 0;
      const bool read_from = typed_number(ctl_excl_from, from), read_to = typed_number(ctl_excl_to, to);
      const std::vector<int> ticks = read_ticks(ctl_excl_grid, 3);
      if (!read_from || !read_to) {
        message = not_a_number;
      } else if (from >= to) {
        message = "ERROR: minimal X value >= maximal X value";
      } else if (std::none_of(ticks.begin(), ticks.end(), [](int t) { return t != 0; })) {
        message = "ERROR: No profile selected to add excluded region";
      } else {
        for (int k = 1; k <= pg::NumProfiles; ++k) {
          if (!ticks[static_cast<size_t>(k - 1)]) continue;
          pg::typeadd& a = pg::ProfileAdd(k);
          // nexcl is both the number of regions and the index of the next free place: with two
          // regions, entries 0 and 1 are in use and the new one goes to entry 2. A full profile is
          // reported and passed over while the other ticked ones still get the region, and ierr is
          // 0 all the same.
          if (a.nexcl < pg::max_excluded_regions) {
            a.excl_min[static_cast<size_t>(a.nexcl)] = static_cast<float>(from);
            a.excl_max[static_cast<size_t>(a.nexcl)] = static_cast<float>(to);
            ++a.nexcl;
          } else {
            show_error("Profile No " + trim(i_field(k, 5)) + " has too many Excluded Regions");
          }
        }
        ierr = 0;
        message.clear();
      }
      break;
    }
  }
  wi::wdialogunload(dlg_insert_excl);
}

// Tree nodes are numbered 100 * k for profile k and 100 * k + i for its region i, so region 3 of
// profile 2 is node 203. admin_exclreg decodes the same scheme, which holds only while a profile
// has at most 99 regions.
void admin_exclreg_loadtree() {
  wi::wdialogtreeclear(ctl_tree);
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    const pg::typeadd& a = pg::ProfileAdd(k);
    wi::wdialogtreeadd(ctl_tree, 100 * k, 0, trim(a.filename));
    // This placeholder takes the number region 1 would have. The delete branch therefore has to
    // check nexcl before it believes a node number.
    if (a.nexcl == 0) wi::wdialogtreeadd(ctl_tree, 100 * k + 1, 100 * k, "No exclude regions");
    for (int i = 1; i <= a.nexcl; ++i) {
      char b[80];
      std::snprintf(b, sizeof b, "(%2d)%12.4f /%12.4f", i, static_cast<double>(a.excl_min[static_cast<size_t>(i - 1)]),
                    static_cast<double>(a.excl_max[static_cast<size_t>(i - 1)]));
      wi::wdialogtreeadd(ctl_tree, 100 * k + i, 100 * k, b);
    }
  }
}

namespace {
// nexcl alone decides which entries count; the limits are zeroed as well, so that no old values
// stay behind it.
void clear_exclreg(pg::typeadd& a) {
  a.nexcl = 0;
  a.excl_min.fill(0.0f);
  a.excl_max.fill(0.0f);
}
}  // namespace

// Each deletion or insertion goes into the store at once, and the tree and plot are refreshed
// after it. OK and Cancel both just close the dialog; neither undoes anything.
void admin_exclreg() {
  wi::wdialogload(dlg_admin_excl);
  admin_exclreg_loadtree();
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  auto changed_store = [] {
    admin_exclreg_loadtree();
    tqn_graphics::plot_redraw();
  };
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (is_button(m, ctl_tree_delete)) {
      int n = 0;
      wi::wdialogtreeget(ctl_tree, n);
      // Reverses the numbering of the tree: 203 gives profile 2 and region 3, 200 gives profile 2
      // and region 0, which stands for the profile itself.
      const int p = n / 100, i = n % 100;
      // Numbers below 100 name no profile. The test on nexcl also stops the "No exclude regions"
      // node, which would otherwise be read as region 1.
      if (n < 100 || p > pg::NumProfiles || pg::ProfileAdd(p).nexcl == 0) continue;
      pg::typeadd& a = pg::ProfileAdd(p);
      const std::string file = trim(a.filename);
      // The profile's own node is selected: all its regions go after a confirmation. Any answer
      // other than 1 leaves the store as it is.
      if (i == 0) {
        if (wi::wmessagebox(4, std::string("Do you want to delete ALL exclude regions") + CR + "of profile: " + file + " ?",
                            "Confirmation....") != 1)
          continue;
        clear_exclreg(a);
      } else {
        if (i > a.nexcl) continue;
        if (wi::wmessagebox(4, std::string("Do you want to delete the exclude region") + CR + "No " + trim(i_field(i, 3)) +
                                   " of profile: " + file + " ?",
                            "Confirmation....") != 1)
          continue;
        // Closes the gap so that the regions stay contiguous. i counts from 1 and the arrays from
        // 0: deleting region 2 of 4 copies entry 2 to 1 and entry 3 to 2, then nexcl drops to 3.
        for (int j = i; j < a.nexcl; ++j) {
          a.excl_min[static_cast<size_t>(j - 1)] = a.excl_min[static_cast<size_t>(j)];
          a.excl_max[static_cast<size_t>(j - 1)] = a.excl_max[static_cast<size_t>(j)];
        }
        --a.nexcl;
      }
      changed_store();
    } else if (is_button(m, ctl_tree_delete_all)) {
      if (wi::wmessagebox(4, std::string("Do you want to delete ALL exclude regions") + CR + "of ALL profiles?",
                          "Confirmation....") != 1)
        continue;
      for (int k = 1; k <= pg::NumProfiles; ++k) clear_exclreg(pg::ProfileAdd(k));
      changed_store();
    } else if (is_button(m, ctl_tree_insert)) {
      int e = 0;
      std::string msg;
      // Both limits start at zero, a pair that OK refuses, so the user has to type real ones.
      insert_exclreg(0.0f, 0.0f, e, msg);
      // The insertion dialog was loaded after this one and became the current dialog. This one
      // must be selected again before its tree is filled or read.
      wi::wdialogselect(dlg_admin_excl);
      if (e == 0) changed_store();
      else if (trim(msg) != "Cancelled") show_error(msg);
    } else if (is_button(m, wi::IDOK) || is_button(m, wi::IDCANCEL)) {
      break;
    }
  }
  wi::wdialogunload(dlg_admin_excl);
}

// ---- Profile lists ----

void deleteprofile() {
  if (pg::NumProfiles == 0) return;
  wi::wdialogload(dlg_delete);
  // The number of profiles is fixed for the life of the dialog; the grid rows, the ticks and the
  // compaction below all count on it. It can change only in the OK branch, which then leaves the
  // loop.
  const int n = pg::NumProfiles;
  wi::wgridrows(ctl_del_grid, n);
  for (int k = 1; k <= n; ++k) {
    wi::wgridlabelrow(ctl_del_grid, k, row_label(k));
    wi::wgridputcellstring(ctl_del_grid, 1, k, rtrim(pg::ProfileAdd(k).filename));
    wi::wgridputcellcheckbox(ctl_del_grid, 2, k, 0);
    wi::wgridputcellstring(ctl_del_grid, 3, k, rtrim(pg::ProfileAdd(k).source_kind));
    wi::wgridputcellstring(ctl_del_grid, 4, k, rtrim(pg::ProfileBas(k).scattering_variable));
    wi::wgridputcellstring(ctl_del_grid, 5, k, rtrim(pg::ProfileBas(k).title));
  }
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (is_button(m, ctl_del_select) || is_button(m, ctl_del_deselect)) {
      for (int k = 1; k <= n; ++k) wi::wgridputcellcheckbox(ctl_del_grid, 2, k, m.msg.value1 == ctl_del_select);
    } else if (is_button(m, wi::IDCANCEL)) {
      break;
    } else if (is_button(m, wi::IDOK)) {
      std::vector<int> ticks = read_ticks(ctl_del_grid, 2);
      const int count = static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [](int t) { return t != 0; }));
      if (count == 0) break;
      std::string list;
      for (int k = 1; k <= n; ++k)
        if (ticks[static_cast<size_t>(k - 1)]) list += trim(pg::ProfileAdd(k).filename) + CR;
      std::string text = std::string("The following profiles will be delete:") + CR + CR + cut_to(list, 460) + CR +
                         "Are you sure?";
      // Anything but a confirmation returns to the dialog with the ticks still set.
      if (wi::wmessagebox(1, cut_to(text, 500), "Warning") != 1) continue;
      // With every profile ticked nothing is left to compact, so the whole state is initialised
      // anew instead.
      if (count == n) {
        tqn_initialize::init_val();
        tqn_initialize::set_mode_none();
        break;
      }
      // Moves the ticked profiles to the end by exchanging neighbours, which keeps the order of
      // those that stay. With A, B, C, D and A and C ticked, the first pass gives B, A, D, C and
      // the second B, D, A, C. n passes are enough for any pattern of ticks.
      for (int pass = 0; pass < n; ++pass)
        for (int j = 1; j < n; ++j)
          if (ticks[static_cast<size_t>(j - 1)] && !ticks[static_cast<size_t>(j)]) {
            tqn_oper_profiles::swap_typebas(pg::ProfileBas(j), pg::ProfileBas(j + 1));
            tqn_oper_profiles::swap_typeadd(pg::ProfileAdd(j), pg::ProfileAdd(j + 1));
            // The tick has to travel with its profile, or the next comparison would judge the
            // wrong one.
            std::swap(ticks[static_cast<size_t>(j - 1)], ticks[static_cast<size_t>(j)]);
          }
      // After the compaction the ticked profiles fill slots n - count + 1 to n. Lowering the count
      // drops them from the list, and the loop below empties their slots.
      pg::NumProfiles = n - count;
      for (int k = pg::NumProfiles + 1; k <= n; ++k) {
        tqn_oper_profiles::flush_typebas(pg::ProfileBas(k));
        tqn_oper_profiles::flush_typeadd(pg::ProfileAdd(k));
      }
      break;
    }
  }
  wi::wdialogunload(dlg_delete);
}

namespace {

// Row k shows the profile now in slot k, so this must run again after each sort. The fourth column
// shows the caller's order numbers, which are not part of the store.
void sortprofile_refresh(const std::vector<float>& order, int n) {
  wi::wgridrows(ctl_sort_grid, n);
  for (int k = 1; k <= n; ++k) {
    wi::wgridlabelrow(ctl_sort_grid, k, row_label(k));
    wi::wgridputcellstring(ctl_sort_grid, 1, k, rtrim(pg::ProfileAdd(k).filename));
    wi::wgridputcellstring(ctl_sort_grid, 2, k, rtrim(pg::ProfileBas(k).title));
    wi::wgridputcellreal(ctl_sort_grid, 3, k, pg::ProfileBas(k).sample_temperature);
    wi::wgridputcellreal(ctl_sort_grid, 4, k, order[static_cast<size_t>(k - 1)]);
  }
}

void sortprofile_config() {
  const int n = pg::NumProfiles;
  std::vector<float> order(static_cast<size_t>(n));
  // The order column starts as 1, 2, 3 and so on, the present arrangement; the user changes these
  // numbers to set an order by hand.
  std::iota(order.begin(), order.end(), 1.0f);
  wi::wdialogload(dlg_sort);
  sortprofile_refresh(order, n);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (is_button(m, ctl_sort_apply)) {
      // At least one element is allocated, so an empty store still gives a valid array.
      crystlib::farray<float, 1> keys(std::max(n, 1));
      int by = 0, direction = 0;
      wi::wdialoggetradiobutton(ctl_sort_filename, by);
      wi::wdialoggetradiobutton(ctl_sort_ascending, direction);
      for (int k = 1; k <= n; ++k) {
        // Both cells are read back from the grid, so numbers typed there serve as keys. The stored
        // temperature is not written: a typed value affects this sort only, and the refresh
        // afterwards shows the stored one again.
        double t = pg::ProfileBas(k).sample_temperature, o = order[static_cast<size_t>(k - 1)];
        wi::wgridgetcellreal(ctl_sort_grid, 3, k, t);
        wi::wgridgetcellreal(ctl_sort_grid, 4, k, o);
        keys(k) = static_cast<float>(by == 4 ? o : t);
      }
      // Only button 2 means descending; any other reading sorts upwards.
      const int mode = direction == 2 ? 2 : 1;
      // Where the profile-file profile goes: the same stable order as the store's sort.
      std::vector<int> perm(static_cast<size_t>(n));
      // perm lists the old slots in their new order. Keys 30, 10, 20 sorted upwards give 2, 3, 1:
      // a profile-file profile in slot 1 is found at index 2 and its new slot is 3. Equal keys
      // must keep their order here and in sorting_types, or prf_slot would point at another
      // profile.
      std::iota(perm.begin(), perm.end(), 1);
      std::stable_sort(perm.begin(), perm.end(),
                       [&](int a, int b) { return mode == 1 ? keys(a) < keys(b) : keys(a) > keys(b); });
      tqn_oper_profiles::sorting_types(mode, keys);
      if (pg::prf_slot >= 1 && pg::prf_slot <= n)
        pg::prf_slot = static_cast<int>(std::find(perm.begin(), perm.end(), pg::prf_slot) - perm.begin()) + 1;
      // The numbers are reset to the new arrangement, so that the next sort starts from what the
      // grid now shows.
      std::iota(order.begin(), order.end(), 1.0f);
      sortprofile_refresh(order, n);
      tqn_graphics::plot_redraw();
    } else if (is_button(m, wi::IDOK) || is_button(m, wi::IDCANCEL)) {
      break;
    }
  }
  wi::wdialogunload(dlg_sort);
}

}  // namespace

void showprofile_config() {
  wi::wdialogload(dlg_show);
  // The three boxes for the calculated curve, the difference and the reflections apply only when a
  // profile file is loaded and its slot is within the list. Otherwise they are disabled, and OK
  // leaves their flags alone.
  const bool prf = pg::prf_loaded != 0 && pg::prf_slot >= 1 && pg::prf_slot <= pg::NumProfiles;
  const int boxes[3] = {ctl_show_ycalc, ctl_show_ydiff, ctl_show_refl};
  // Runs parallel to boxes: box i shows and sets flag i, so both arrays must keep the same order.
  int* flags[3] = {&pg::show_ycalc, &pg::show_difference, &pg::show_reflections};
  if (prf) {
    wi::wdialogputstring(ctl_show_group, "File PRF loaded : " + trim(pg::ProfileAdd(pg::prf_slot).filename) + " ");
    wi::wdialogfieldstate(ctl_show_group, wi::Enabled);
    for (int i = 0; i < 3; ++i) {
      wi::wdialogfieldstate(boxes[i], wi::Enabled);
      wi::wdialogputcheckbox(boxes[i], *flags[i] ? 1 : 0);
    }
  } else {
    wi::wdialogputstring(ctl_show_group, "File PRF loaded : <<< none >>>");
    wi::wdialogfieldstate(ctl_show_group, wi::Disabled);
    for (int b : boxes) wi::wdialogfieldstate(b, wi::Disabled);
  }
  const int n = pg::NumProfiles;
  wi::wgridrows(ctl_show_grid, n);
  for (int k = 1; k <= n; ++k) {
    wi::wgridlabelrow(ctl_show_grid, k, row_label(k));
    wi::wgridputcellstring(ctl_show_grid, 1, k, rtrim(pg::ProfileAdd(k).filename));
    wi::wgridputcellstring(ctl_show_grid, 2, k, rtrim(pg::ProfileAdd(k).source_kind));
    wi::wgridputcellcheckbox(ctl_show_grid, 3, k, pg::profile_shown(k) ? 1 : 0);
    wi::wgridputcellstring(ctl_show_grid, 4, k, rtrim(pg::ProfileBas(k).title));
  }
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (m.kind == wi::MenuSelect && m.msg.value1 == 40009) {
      tqn_io_files::save_buf_file();
    } else if (is_button(m, ctl_show_select) || is_button(m, ctl_show_deselect)) {
      // These two buttons write the shown flags at once along with the grid, while a single tick
      // waits for OK.
      const int on = m.msg.value1 == ctl_show_select ? 1 : 0;
      for (int k = 1; k <= n; ++k) {
        pg::profile_shown(k) = on;
        wi::wgridputcellcheckbox(ctl_show_grid, 3, k, on);
      }
    } else if (is_button(m, wi::IDOK)) {
      // OK works as an apply button: it stores the ticks, redraws and leaves the dialog open.
      // Cancel is what closes it.
      if (prf)
        for (int i = 0; i < 3; ++i) {
          int v = 0;
          wi::wdialoggetcheckbox(boxes[i], v);
          *flags[i] = v ? 1 : 0;
        }
      for (int k = 1; k <= n; ++k) {
        int v = pg::profile_shown(k);
        wi::wgridgetcellcheckbox(ctl_show_grid, 3, k, v);
        pg::profile_shown(k) = v ? 1 : 0;
      }
      tqn_graphics::plot_redraw();
    } else if (is_button(m, wi::IDCANCEL)) {
      break;
    }
  }
  wi::wdialogunload(dlg_show);
}

// ---- Offsets, scaling, shift, normalisation ----

namespace {

// The identifiers by which the three dialogs differ. The order of numbers fixes the order of the
// values that run_selecting returns, and nothing_ticked is the message for an OK without a
// selection.
struct selecting_dialog {
  int dialog, grid, manual_box;
  std::vector<int> numbers;
  const char* nothing_ticked;
};

// The family of the three selecting dialogs: the profile grid (profile-file
// rows cannot be ticked), the manual box that disables the numbers, and the
// ticks read into selection on OK. Returns true when the numbers are to be
// applied, with their values.
bool run_selecting(const selecting_dialog& d, int& manual, std::vector<int>& selection, int& ierr,
                   std::string& message, std::vector<double>& values) {
  // There are three outcomes. False with ierr 1 means cancelled, nothing ticked or a value that is
  // no number; false with ierr 0 means manual mode, where only the selection is handed back; true
  // comes with ierr 0 and the typed values. Callers must test the result before they touch values.
  manual = 1;
  ierr = 1;
  const int n = pg::NumProfiles;
  wi::wdialogload(d.dialog);
  fill_profile_grid(d.grid, 1, 2, 3);
  for (int k = 1; k <= n; ++k)
    if (is_prf_kind(pg::ProfileAdd(k))) wi::wgridstatecell(d.grid, 3, k, wi::ReadOnly);
  auto numbers_state = [&](int on) {
    for (int f : d.numbers) wi::wdialogfieldstate(f, on ? wi::Enabled : wi::Disabled);
  };
  wi::wdialogputcheckbox(d.manual_box, 1);
  // The numbers start disabled to match the manual box, which starts ticked.
  numbers_state(0);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  // Field-change messages are needed to notice the manual box. They are switched off again after
  // the loop, because the other dialogs do not expect them.
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  bool apply = false;
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (changed(m, d.manual_box)) {
      int on = 0;
      wi::wdialoggetcheckbox(d.manual_box, on);
      manual = on ? 1 : 0;
      numbers_state(!manual);
    } else if (is_button(m, ctl_select_all) || is_button(m, ctl_deselect_all)) {
      // Clearing reaches every row, but ticking passes over the profile-file rows, which must not
      // be selected.
      for (int k = 1; k <= n; ++k)
        if (m.msg.value1 == ctl_deselect_all || !is_prf_kind(pg::ProfileAdd(k)))
          wi::wgridputcellcheckbox(d.grid, 3, k, m.msg.value1 == ctl_select_all ? 1 : 0);
    } else if (is_button(m, wi::IDCANCEL)) {
      message = "Cancelled";
      break;
    } else if (is_button(m, wi::IDOK)) {
      std::vector<int> ticks = read_ticks(d.grid, 3);
      // Ticks on profile-file rows are dropped again here, whatever their cells hold, so the
      // selection handed to the callers never contains one.
      for (int k = 1; k <= n; ++k)
        if (is_prf_kind(pg::ProfileAdd(k))) ticks[static_cast<size_t>(k - 1)] = 0;
      selection = ticks;
      if (std::none_of(ticks.begin(), ticks.end(), [](int t) { return t != 0; })) {
        message = d.nothing_ticked;
        break;
      }
      ierr = 0;
      message.clear();
      if (!manual) {
        values.assign(d.numbers.size(), 0.0);
        apply = true;
        // The read stands to the left of the && on purpose: every field is read even after one has
        // failed. A single bad number makes the whole set unusable.
        for (size_t i = 0; i < d.numbers.size(); ++i) apply = typed_number(d.numbers[i], values[i]) && apply;
        if (!apply) {
          ierr = 1;
          message = not_a_number;
        }
      }
      break;
    }
  }
  wi::wmessageenable(wi::FieldChangedMsgs, 0);
  wi::wdialogunload(d.dialog);
  return apply;
}

// The map that keeps r fixed and sends p to q: v -> s v + c.
struct linear_map {
  float s, c;
  float operator()(float v) const { return s * v + c; }
};

// Leaves lo and hi as they were when there are no values. Callers still have to test the count
// first, since they form the address of element 1.
void extremes(const float* v, int n, float& lo, float& hi) {
  if (n <= 0) return;
  const auto [a, b] = std::minmax_element(v, v + n);
  lo = *a;
  hi = *b;
}

bool scaling(bool along_x, int& manual, std::vector<int>& selection, int& ierr, std::string& message) {
  // The three fields are listed as reference, present and new value, and arrive in that order as
  // v[0], v[1] and v[2].
  const selecting_dialog d =
      along_x ? selecting_dialog{dlg_scalex, ctl_scx_grid, ctl_scx_manual, {ctl_scx_ref, ctl_scx_present, ctl_scx_new},
                                 "No files have been selected for scaling X. Operation cancelled"}
              : selecting_dialog{dlg_scaley, ctl_scy_grid, ctl_scy_manual, {ctl_scy_ref, ctl_scy_present, ctl_scy_new},
                                 "No files have been selected for scaling Y. Operation cancelled"};
  std::vector<double> v;
  if (!run_selecting(d, manual, selection, ierr, message, v)) return false;
  const double r = v[0], p = v[1], q = v[2];
  // Both coefficients below are divided by p - r, so equal values have to be refused before them.
  // No profile has been changed at this point.
  if (p == r) {
    ierr = 1;
    message = std::string("The present value equals the reference value:") + CR + "no scaling is defined";
    return false;
  }
  // Solves f(r) = r and f(p) = q. With r = 10, p = 20 and q = 40 the slope is 30 / 10 = 3 and the
  // constant 10 * (20 - 40) / 10 = -20, so 10 stays 10 and 20 becomes 40.
  const linear_map f{static_cast<float>((q - r) / (p - r)), static_cast<float>(r * (p - q) / (p - r))};
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    if (!selection[static_cast<size_t>(k - 1)]) continue;
    pg::typebas& b = pg::ProfileBas(k);
    pg::typeadd& a = pg::ProfileAdd(k);
    if (along_x) {
      // Points, limits and excluded regions all go through the same map, so a region still covers
      // the points it covered before.
      for (int i = 1; i <= b.npts; ++i) b.x(i) = f(b.x(i));
      b.xmin = f(b.xmin);
      b.xmax = f(b.xmax);
      for (int j = 0; j < a.nexcl; ++j) {
        a.excl_min[static_cast<size_t>(j)] = f(a.excl_min[static_cast<size_t>(j)]);
        a.excl_max[static_cast<size_t>(j)] = f(a.excl_max[static_cast<size_t>(j)]);
      }
    } else {
      // Excluded regions are ranges of x and stay as they are when only y is scaled.
      for (int i = 1; i <= b.npts; ++i) b.y(i) = f(b.y(i));
      b.ymin = f(b.ymin);
      b.ymax = f(b.ymax);
    }
  }
  return true;
}


void offset_align_profiles(int& manual, std::vector<int>& selection, int& ierr, std::string& message) {
  const selecting_dialog d{dlg_offset, ctl_off_grid, ctl_off_manual, {ctl_off_dx, ctl_off_dy},
                           "No files have been selected for offset/align. Operation cancelled"};
  std::vector<double> v;
  if (!run_selecting(d, manual, selection, ierr, message, v)) return;
  const auto dx = static_cast<float>(v[0]), dy = static_cast<float>(v[1]);
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    if (!selection[static_cast<size_t>(k - 1)]) continue;
    pg::typebas& b = pg::ProfileBas(k);
    pg::typeadd& a = pg::ProfileAdd(k);
    for (int i = 1; i <= b.npts; ++i) {
      b.x(i) += dx;
      b.y(i) += dy;
    }
    // A constant offset moves the extremes by the same amount, so the limits are shifted along
    // with the points and need no new search.
    b.xmin += dx;
    b.xmax += dx;
    b.ymin += dy;
    b.ymax += dy;
    // The regions move with dx, or they would exclude other points than before.
    for (int j = 0; j < a.nexcl; ++j) {
      a.excl_min[static_cast<size_t>(j)] += dx;
      a.excl_max[static_cast<size_t>(j)] += dx;
    }
  }
}

void scalingx_profiles(int& manual, std::vector<int>& selection, int& ierr, std::string& message) {
  // The returned bool is dropped because ierr, message and manual already tell the command what
  // happened.
  scaling(true, manual, selection, ierr, message);
}

void scalingy_profiles(int& manual, std::vector<int>& selection, int& ierr, std::string& message) {
  scaling(false, manual, selection, ierr, message);
}

void shift_profiles(int& ierr, std::string& message) {
  ierr = 1;
  if (pg::prf_loaded) {
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  wi::wdialogload(dlg_shift);
  // The fields open with the steps already applied to the profiles. The user types the new total
  // step, not an addition to it.
  wi::wdialogputreal(ctl_shift_x, pg::shift_step_x);
  wi::wdialogputreal(ctl_shift_y, pg::shift_step_y);
  wi::wdialogputreal(ctl_shift_last_x, pg::shift_step_x);
  wi::wdialogputreal(ctl_shift_last_y, pg::shift_step_y);
  // A modal dialog is shown until it is closed, so no message loop is needed; the button that
  // closed it is asked for afterwards.
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    message = "Cancelled";
    wi::wdialogunload(dlg_shift);
    return;
  }
  double nx = 0, ny = 0;
  const bool read_x = typed_number(ctl_shift_x, nx), read_y = typed_number(ctl_shift_y, ny);
  if (!read_x || !read_y) {
    message = not_a_number;
    wi::wdialogunload(dlg_shift);
    return;
  }
  // The old steps are already contained in the data, so only the difference is added. Going from a
  // step of 0.5 to 0.2 gives -0.3: profile 3, at twice the step, moves by -0.6, from an offset of
  // 1.0 to 0.4. Typing 0 takes the shift out again, apart from rounding.
  const auto ddx = static_cast<float>(nx) - pg::shift_step_x, ddy = static_cast<float>(ny) - pg::shift_step_y;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    // Profile 1 has factor 0 and never moves; it is the base from which the others are displaced.
    const auto f = static_cast<float>(k - 1);
    pg::typebas& b = pg::ProfileBas(k);
    pg::typeadd& a = pg::ProfileAdd(k);
    for (int i = 1; i <= b.npts; ++i) {
      b.x(i) += ddx * f;
      b.y(i) += ddy * f;
    }
    for (int j = 0; j < a.nexcl; ++j) {
      a.excl_min[static_cast<size_t>(j)] += ddx * f;
      a.excl_max[static_cast<size_t>(j)] += ddx * f;
    }
    // The extremes are searched anew from the shifted points. The test guards the address of
    // element 1, which an empty profile does not have.
    if (b.npts > 0) {
      extremes(&b.x(1), b.npts, b.xmin, b.xmax);
      extremes(&b.y(1), b.npts, b.ymin, b.ymax);
    }
  }
  // The steps are stored only after the profiles have moved. They record what the data now
  // contain, and the next call subtracts them.
  pg::shift_step_x = static_cast<float>(nx);
  pg::shift_step_y = static_cast<float>(ny);
  ierr = 0;
  message.clear();
  wi::wdialogunload(dlg_shift);
}

}  // namespace

void normalize_profiles(int& ierr, std::string& message) {
  ierr = 1;
  if (pg::prf_loaded) {
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  if (!uniform_profiles || pg::NumProfiles < 2) {
    message = "Normalization impossible: non-uniform profiles";
    return;
  }
  double sum = 0;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    // The negated comparison also refuses a monitor that is not a number. All profiles are checked
    // before any is changed, and the division by the monitor further down relies on it.
    if (!(pg::ProfileBas(k).monitor >= 1.0f)) {
      message = "Normalization impossible: some profile has no valid monitor";
      return;
    }
    sum += pg::ProfileBas(k).monitor;
  }
  const double average = std::max(1.0, sum / pg::NumProfiles);
  wi::wdialogload(dlg_normalize);
  wi::wdialogputreal(ctl_norm_average, average);
  wi::wdialogputreal(ctl_norm_monitor, 0.0);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    message = "Cancelled";
    wi::wdialogunload(dlg_normalize);
    return;
  }
  double mon = 0;
  wi::wdialoggetreal(ctl_norm_monitor, mon);
  // A value below 1, including the 0 the field starts with, means the average. Monitors of 100 and
  // 300 average 200, so their intensities are multiplied by 2 and by about 0.667.
  if (mon < 1.0) mon = average;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    pg::typebas& b = pg::ProfileBas(k);
    const auto factor = static_cast<float>(mon / b.monitor);
    for (int i = 1; i <= b.npts; ++i) b.y(i) *= factor;
    if (b.npts > 0) extremes(&b.y(1), b.npts, b.ymin, b.ymax);
  }
  ierr = 0;
  message.clear();
  wi::wdialogunload(dlg_normalize);
}

// ---- Peak fit ----

int pfitting_peak_count() {
  // Counts the unbroken run of complete peaks from the first entry on. If entries 1 and 2 have
  // centre and width, entry 3 lacks its width and entry 4 is complete, the result is 2.
  int n = 0;
  while (n < pg::max_pfit_peaks && pg::pfit_peaks[static_cast<size_t>(n)].centre_set &&
         pg::pfit_peaks[static_cast<size_t>(n)].width_set)
    ++n;
  return n;
}

void show_pfitting(int& ierr) {
  ierr = 1;
  // Both ends of the background line must be set before the peaks are counted, so a missing line
  // is the first thing reported.
  if (!pg::pfit_left.set || !pg::pfit_right.set) {
    show_error("ERROR: The background line is not yet selected!");
    return;
  }
  const int n = pfitting_peak_count();
  if (n == 0) {
    show_error("ERROR: No peak has been selected!");
    return;
  }
  wi::wdialogload(dlg_pfitting);
  wi::wdialogputreal(ctl_pf_xmin, pg::pfit_left.x, "(f10.2)");
  wi::wdialogputreal(ctl_pf_left, pg::pfit_left.y, "(f10.2)");
  wi::wdialogputreal(ctl_pf_xmax, pg::pfit_right.x, "(f10.2)");
  wi::wdialogputreal(ctl_pf_right, pg::pfit_right.y, "(f10.2)");
  wi::wgridrows(ctl_pf_grid, n);
  for (int r = 1; r <= n; ++r) {
    const pg::pfit_peak& p = pg::pfit_peaks[static_cast<size_t>(r - 1)];
    wi::wgridputcellreal(ctl_pf_grid, 2, r, p.centre_x);
    wi::wgridputcellreal(ctl_pf_grid, 4, r, p.top_y);
    wi::wgridputcellreal(ctl_pf_grid, 6, r, p.fwhm);
    wi::wgridputcellreal(ctl_pf_grid, 8, r, 0.0);
  }
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  ierr = wi::winfodialog(wi::ExitButton) == wi::IDOK ? 0 : 1;
  wi::wdialogunload(dlg_pfitting);
}

// ---- Playback ----

void playback::advance(bool tick) {
  // Reversing swaps the two ends. With three profiles and repeat on, 3 is followed by 1 going
  // forwards, and 1 by 3 going backwards. Without repeat a timer tick at the end stops the
  // playback, while a manual step just stays where it is.
  const int end = reverse ? 1 : n, start = reverse ? n : 1;
  if (current == end) {
    if (repeat) current = start;
    else if (tick) playing = false;
  } else {
    current += reverse ? -1 : 1;
  }
}

void playing_graphmulti() {
  // Playback works on the real shown flags and styles, so both are copied here and put back after
  // the loop. Any new way out has to pass through that restoration.
  const crystlib::farray<int, 1> saved_shown = pg::profile_shown;
  const auto saved_styles = pg::preferences.profile_style;
  // Every profile takes the style of the first, so that the frames differ only in their data.
  for (auto& st : pg::preferences.profile_style) st = saved_styles[0];
  playback play;
  play.n = pg::NumProfiles;
  int interval = 1000;
  wi::wdialogload(dlg_playing);
  wi::wdialograngeinteger(ctl_progress, 1, std::max(play.n, 1));
  // The position 10 corresponds to the starting interval: 10000 / 10 = 1000. The two values have
  // to be changed together.
  wi::wdialogputtrackbar(ctl_speed, 10);
  wi::wdialogputcheckbox(ctl_repeat, 1);
  wi::wdialogputcheckbox(ctl_reverse, 0);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  auto show_frame = [&] {
    // All slots are cleared, not just the loaded ones, and then the current profile alone is
    // switched on. With an empty list the plot is redrawn with nothing shown.
    for (int k = 1; k <= pg::max_profiles; ++k) pg::profile_shown(k) = 0;
    if (play.current >= 1 && play.current <= play.n) {
      pg::profile_shown(play.current) = 1;
      wi::wdialogputprogressbar(ctl_progress, play.current);
      wi::wdialogputstring(ctl_play_file, rtrim(pg::ProfileAdd(play.current).filename));
      wi::wdialogputstring(ctl_play_title, rtrim(pg::ProfileBas(play.current).title));
    }
    tqn_graphics::plot_redraw();
  };
  // Keeps the flag, the two buttons and the timer in step; an interval of 0 stops the timer.
  // Changing play.playing elsewhere needs a call of this afterwards.
  auto set_playing = [&](bool on) {
    play.playing = on;
    wi::wdialogfieldstate(ctl_play, on ? wi::Disabled : wi::Enabled);
    wi::wdialogfieldstate(ctl_step, on ? wi::Disabled : wi::Enabled);
    wi::wmessagetimer(on ? interval : 0);
  };
  show_frame();
  for (;;) {
    const auto m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (m.kind == wi::TimerExpired) {
      // A tick may still be waiting when playback is paused or stopped; it must not move the
      // frame.
      if (!play.playing) continue;
      play.advance(true);
      // advance only clears the flag at the last frame. This call then stops the timer and enables
      // the Play and Step buttons again.
      if (!play.playing) set_playing(false);
      show_frame();
    } else if (is_button(m, ctl_play)) {
      set_playing(true);
    } else if (is_button(m, ctl_pause)) {
      set_playing(false);
    } else if (is_button(m, ctl_stop)) {
      set_playing(false);
      // Stop goes back to the first profile in either direction; Pause keeps the current one.
      play.current = 1;
      show_frame();
    } else if (is_button(m, ctl_step)) {
      play.advance(false);
      show_frame();
    } else if (is_button(m, ctl_close) || is_button(m, wi::IDCANCEL)) {
      break;
    } else if (changed(m, ctl_speed)) {
      int v = 10;
      wi::wdialoggettrackbar(ctl_speed, v);
      // A higher position plays faster: 20 gives an interval of 500. The lower bound of 1 avoids a
      // division by zero.
      const int now = 10000 / std::max(v, 1);
      // The timer is set again only while playing. Otherwise the new interval is just remembered,
      // since setting it would start ticks in a paused playback.
      if (now != interval && play.playing) wi::wmessagetimer(now);
      interval = now;
    } else if (changed(m, ctl_repeat) || changed(m, ctl_reverse)) {
      int a = 0, b = 0;
      wi::wdialoggetcheckbox(ctl_repeat, a);
      wi::wdialoggetcheckbox(ctl_reverse, b);
      play.repeat = a != 0;
      play.reverse = b != 0;
    }
  }
  // Field-change messages and the timer are turned off before the dialog goes, so neither reaches
  // the loops that run next.
  wi::wmessageenable(wi::FieldChangedMsgs, 0);
  wi::wmessagetimer(0);
  wi::wdialogunload(dlg_playing);
  pg::profile_shown = saved_shown;
  pg::preferences.profile_style = saved_styles;
}

// ---- The root window's commands of these tools ----

bool tools_command(int command) {
  namespace ti = tqn_initialize;
  namespace gr = tqn_graphics;
  // Shows a failure unless it was a cancellation or its message is blank, and returns whether the
  // operation succeeded, so that callers refresh the plot only after a success.
  auto report = [](int ierr, const std::string& m) {
    if (ierr != 0 && trim(m) != "Cancelled" && !trim(m).empty()) show_error(m);
    return ierr == 0;
  };
  int ierr = 0;
  std::string m;
  switch (command) {
    case 40135: {
      run_tessival(ierr, m);
      if (trim(m) == "Cancelled") return true;
      if (ierr != 0) {
        show_error("Error loading PRF file ...");
      } else {
        ti::set_mode_single();
        pg::prf_loaded = 1;
        // run_tessival appends its profile at the end, so the new one is the last in the list.
        const int k = pg::NumProfiles;
        tqn_xspace::check_xspace(pg::ProfileBas(k), pg::ProfileAdd(k), ierr, m);
        if (ierr != 0) {
          show_error(m);
          ti::set_mode_none();
          pg::prf_loaded = 0;
        }
      }
      gr::plot_remake();
      return true;
    }
    case 40161: {
      std::string args;
      std::vector<std::string> words;
      run_zvcyc(args, words, ierr, m);
      if (ierr != 0) return true;
      std::vector<std::string> argv = {engine_command()};
      // The engine runs in the control file's folder, given the name without it.
      const std::string dir = folder_of(words[1]);
      words[1] = leaf_of(words[1]);
      argv.insert(argv.end(), words.begin(), words.end());
      // The result needs no test, because run_engine has already shown any failure.
      run_engine(argv, dir.empty() ? platform::os::current_directory() : dir);
      return true;
    }
    case 40151:
      insert_exclreg(0.0f, 0.0f, ierr, m);
      if (report(ierr, m)) {
        if (pg::preferences.exclreg_ignore_sides) gr::plot_remake();
        else gr::plot_redraw();
      }
      return true;
    case 40034: admin_exclreg(); gr::plot_remake(); return true;
    case 40037: deleteprofile(); gr::plot_remake(); return true;
    case 40025: sortprofile_config(); gr::plot_redraw(); return true;
    case 40023: showprofile_config(); gr::plot_redraw(); return true;
    case 40149: case 40124: case 40115: {
      // The selection is kept outside this function. In manual mode nothing has been applied when
      // the dialog closes; the mouse mode set below takes over, and the ticked profiles remain
      // recorded here.
      profile_selection.assign(static_cast<size_t>(pg::NumProfiles), 0);
      int manual = 0;
      if (command == 40149) offset_align_profiles(manual, profile_selection, ierr, m);
      else if (command == 40124) scalingx_profiles(manual, profile_selection, ierr, m);
      else scalingy_profiles(manual, profile_selection, ierr, m);
      if (report(ierr, m) && manual) {
        pg::mouse_mode = command == 40149 ? 3 : command == 40124 ? 5 : 4;
        if (command == 40124) wi::wstatusbarstring(1, "Select pivot reference point to scaling X");
        if (command == 40115) wi::wstatusbarstring(1, "Select pivot reference point to scaling Y");
      }
      gr::plot_redraw();
      return true;
    }
    case 40141: case 40026:
      if (command == 40141) shift_profiles(ierr, m);
      else normalize_profiles(ierr, m);
      // Both operations change the data and their limits, so the plot is made anew, but only after
      // a success.
      if (report(ierr, m)) gr::plot_remake();
      return true;
    case 40150:
      show_pfitting(ierr);
      if (ierr == 0) {
        ti::set_mode_calculation(0);
        ti::set_mode_single();
        gr::plot_redraw();
      }
      return true;
    case 40158: playing_graphmulti(); gr::plot_redraw(); return true;
    // Smoothing, sum, average and difference, peak and background detection.
    case 40090: case 40020: case 40100: case 40101: case 40123: case 40092: case 40159:
      return tqn_math::math_command(command);
    // False means the command does not belong to these tools. A command that was cancelled or
    // failed still returns true, because it has been dealt with here.
    default: return false;
  }
}

}  // namespace tarquilgl::tqn_dialogs
