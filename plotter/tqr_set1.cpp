// Reading of tarquil.set, second half (text colours, legends, fonts,
// programs, viewers, web sites, after-run switches, then tarquil.dir), and
// the writer of the whole file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_font.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_set.h"
#include "plotter/tqr_set_detail.h"

namespace tarquil::settings {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace tp = tarquil::tarquil_params;
using namespace detail;

namespace {

// The ten built-in programs in the order their defaults are added.
struct builtin {
  const char* keys[2];  // the keys naming it in [RUN PROGRAMS], compared whole
  std::string* path;
  int* num;
  const char* default_path;
  const char* default_kind;
};
builtin* builtins() {
  static builtin table[] = {
      {{"TESSIVAL", nullptr}, &tp::Tessival, &tp::num_tessival, "tessiwin", "Windows version"},
      {{"ZV_CONSOLE", nullptr}, &tp::Zv_console, &tp::num_zv_console, "tessicon", "DOS version"},
      {{"EDIT", "EDITOR"}, &tp::my_editor, &tp::num_edit, "notepad", "Windows version"},
      {{"VANTREL", nullptr}, &tp::vantrel, &tp::num_vantrel, "vantrelix", "Windows version"},
      {{"SUPERCELL", nullptr}, &tp::supercell, &tp::num_supercell, "supercell", "Windows version"},
      {{"MORLIN", nullptr}, &tp::morlin, &tp::num_morlin, "morlinix", "Windows version"},
      {{"ITO", nullptr}, &tp::ito, &tp::num_ito, "sarpel", "Windows version"},
      {{"SCRIVEL", nullptr}, &tp::scrivel, &tp::num_scrivel, "scrivel", "Windows version"},
      {{nullptr, nullptr}, &tp::fglisk, &tp::num_fglisk, "fglisk", "Windows version"},
      {{nullptr, nullptr}, &tp::mapelle, &tp::num_mapelle, "mapelle", "Windows version"}};
  return table;
}
constexpr int n_keyed = 8;

std::string without_quotes(std::string s) {
  std::erase(s, '"');
  return s;
}

void text_colours(int unit, bool exists) {
  int* colours[6] = {&tp::legend_main.color, &tp::legend_X.color, &tp::legend_Y.color,
                     &tp::grad_X.color,      &tp::grad_Y.color,   &tp::indices_hkl.color};
  for (int* c : colours) *c = 0;
  if (!exists || !search(unit, "TEXT COLORS")) return;
  for (int* c : colours) {
    bool found = true;
    read_color(unit, *c, found);
    if (!found) *c = 0;
  }
}

void legend_positions(int unit, bool exists) {
  const std::array<legend_place, 4> legends = legend_places();
  for (const legend_place& l : legends) reset_legend(l);
  if (!exists || !search(unit, "LEGENDS POSITIONS AND ROTATION")) return;
  for (const legend_place& l : legends) {
    bool found = true;
    fonts::read_legende_positions(unit, *l.x, *l.y, *l.rot, found);
    if (!found) reset_legend(l);
  }
  const legend_place& title = legends[2];
  if (*title.x < 0 && *title.rot > tp::eps) reset_legend(title);
}

void text_fonts(int unit, bool exists) {
  tp::legend_main.font = realwin::select_font("Times New Roman", 16, true, false, tp::legend_main.rotation);
  tp::legend_X.font = realwin::select_font("Times New Roman", 14, true, true, tp::legend_X.rotation);
  tp::legend_Y.font = realwin::select_font("Times New Roman", 14, true, true, tp::legend_Y.rotation);
  tp::grad_X.font = realwin::select_font("Times New Roman", 12);
  tp::grad_Y.font = realwin::select_font("Times New Roman", 12);
  tp::legend_filename.font = realwin::select_font("Courier", 10);
  tp::indices_hkl.rotation = 90;
  tp::indices_hkl.font = realwin::select_font("Times New Roman", 10, false, false, 90);
  tp::symbol_font = realwin::select_font("Symbol", 14, true, true);
  tp::dialog_box_font = realwin::select_font("Times New Roman", 12);
  tp::bold_font = realwin::select_font("Times New Roman", 11, true);
  if (!exists) return;
  if (search(unit, "TEXT FONTS")) {
    int* targets[8] = {&tp::legend_main.font, &tp::legend_X.font,        &tp::legend_Y.font,
                       &tp::grad_X.font,      &tp::grad_Y.font,          &tp::legend_filename.font,
                       &tp::indices_hkl.font, &tp::dialog_box_font};
    for (int* f : targets) {
      std::string line;
      if (!next_line(unit, line)) break;
      fonts::read_font_params(line, *f);
    }
    realwin::font_data d = realwin::get_font_data(tp::dialog_box_font);
    d.angle = 0;
    tp::dialog_box_font = realwin::select_font(d);
    d.bold = true;
    tp::bold_font = realwin::select_font(d);
  }
  realwin::font_data s = realwin::get_font_data(tp::legend_X.font);
  s.face = "Symbol";
  s.angle = 0;
  tp::symbol_font = realwin::select_font(s);
}

// One [RUN PROGRAMS] line after its key: the path between "=" and the first
// "!", the help text between the first and the last "!", the kind after the
// last one.
struct program_line {
  std::string key, path, help, kind;
  bool has_path = false, two_marks = false;
};
program_line split_program(const std::string& line) {
  program_line r;
  const std::size_t p = line.find('=');
  r.key = upper(trim(line.substr(0, p)));
  const std::size_t q = line.find('!', p);
  const std::size_t last = line.rfind('!');
  const std::string value = q == std::string::npos ? std::string() : line.substr(p + 1, q - p - 1);
  // A value of nothing but double quotes ("") is no path: written back, the
  // line would give none.
  r.path = without_quotes(trim(value));
  r.path = trim(r.path);
  r.has_path = !r.path.empty();
  if (q != std::string::npos) {
    r.two_marks = last != q;
    if (r.two_marks) {
      r.help = trim(line.substr(q + 1, last - q - 1));
      r.kind = trim(line.substr(last + 1));
    } else {
      r.help = trim(line.substr(q + 1));
    }
  }
  return r;
}

bool is_shortcut(const std::string& path) { return lower(path).find(".lnk") != std::string::npos; }

void programs(int unit, bool exists) {
  tp::nb_progs = 0;
  tp::nb_user_progr = 0;
  bool named[tp::n_builtin_programs] = {};
  builtin* table = builtins();
  for (int k = 0; k < tp::n_builtin_programs; ++k) *table[k].num = 0;
  if (exists && search(unit, "RUN PROGRAMS")) {
    // The path, the help and the kind are texts of 256 characters each. A
    // line is read wider than 256 so that the line the writer makes of them
    // (the name, " = ", the path, "  ! ", the help, "  !  ", the kind) reads
    // back whole: cut at 256, a long help or path lost its end at every save.
    constexpr std::size_t kText = 256, kLine = 16 + 3 + kText + 4 + kText + 5 + kText;
    std::string line;
    while (next_line(unit, line, kLine)) {
      const std::string t = trim(line);
      if (t.empty() || t[0] == '!') break;
      if (t.find('=') == std::string::npos) continue;  // a line without "=" names nothing
      // A line beginning with "#" is a comment line of the file: taken as a
      // program named "#...", it would be saved before the later sections
      // and hide the one it names (a section is found at the first line
      // holding its name, and not when that line is a comment).
      if (t[0] == '#') continue;
      program_line pl = split_program(t);
      for (std::string* f : {&pl.path, &pl.help, &pl.kind}) *f = trim(f->substr(0, kText));
      // A name is kept to the 16 characters the menu shows, and those are
      // what names a program: a longer name whose 16 characters are a
      // built-in program's key ("VANTREL" and blanks, then more) would be
      // written back as that key and read as the built-in program.
      pl.key = trim(pl.key.substr(0, 16));
      int b = -1;
      for (int k = 0; k < n_keyed && b < 0; ++k)
        for (const char* key : table[k].keys)
          if (key && pl.key == key) b = k;
      if (b >= 0) {
        // A line that gives no usable path (none, or a shortcut, which is
        // not taken) leaves the program to its default, added after the
        // list; its slot is given back so that the ten programs always fit.
        if (named[b] || !pl.has_path || is_shortcut(pl.path) || tp::nb_progs >= tp::n_builtin_programs) continue;
        const int slot = ++tp::nb_progs;
        *table[b].num = slot;
        *table[b].path = pl.path;
        named[b] = true;
        tp::version(slot) = pl.two_marks ? pl.kind : "";
        tp::nb_dos_arg(slot) = 0;
        tp::windows_or_dos_version(slot);
        if (b == 2) {
          const std::size_t exe = lower(*table[b].path).find(".exe");
          if (exe != std::string::npos) table[b].path->resize(exe);
        }
        continue;
      }
      if (pl.key.empty()) continue;
      if (tp::nb_user_progr >= tp::n_user_programs) continue;  // a thirteenth is passed over
      const int k = ++tp::nb_user_progr;
      const int slot = tp::user_version_slot(k);
      tp::user_progr_name(k) = pl.key;
      tp::user_progr(k) = tp::user_progr_help(k) = tp::version(slot) = "";
      tp::nb_dos_arg(slot) = 0;
      tp::tessival_progr(k) = false;
      if (!pl.has_path) continue;
      tp::user_progr(k) = pl.path;
      tp::user_progr_help(k) = pl.help;
      if (pl.two_marks) {
        tp::tessival_progr(k) = lower(pl.help.substr(0, 8)) == "tessival";
        tp::version(slot) = pl.kind;
      }
      if (is_shortcut(pl.path)) tp::version(slot) = "";
      else tp::windows_or_dos_version(slot);
    }
  }
  for (int b = 0; b < tp::n_builtin_programs; ++b) {
    if (named[b]) continue;
    const int slot = ++tp::nb_progs;
    *table[b].num = slot;
    *table[b].path = table[b].default_path;
    tp::version(slot) = table[b].default_kind;
    tp::nb_dos_arg(slot) = 0;
  }
  for (int k = tp::nb_user_progr + 1; k <= tp::n_user_programs; ++k) {
    tp::user_progr_name(k) = tp::user_progr(k) = tp::user_progr_help(k) = "";
    tp::version(tp::user_version_slot(k)) = "";
    tp::nb_dos_arg(tp::user_version_slot(k)) = 0;
    tp::tessival_progr(k) = false;
  }
}

struct viewer {
  const char* key;
  const char* label;
  std::string* path;
};
const viewer viewers[6] = {{"BROWSER", "Browser          = ", &tp::system_browser},
                           {"POSTSCRIPTVIEWER", "PostScriptViewer = ", &tp::system_PS_viewer},
                           {"PDFREADER", "PDFreader        = ", &tp::system_PDF_reader},
                           {"BMPVIEWER", "BMPviewer        = ", &tp::system_BMP_viewer},
                           {"HGLVIEWER", "HGLviewer        = ", &tp::system_HGL_viewer},
                           {"CIFVIEWER", "CIFviewer        = ", &tp::system_CIF_viewer}};

void system_applications(int unit, bool exists) {
  for (const viewer& v : viewers) v.path->clear();
  if (!exists || !search(unit, "SYSTEM APPLICATIONS")) return;
  // A viewer's path is a text of 256 characters, written after a label of
  // 19 columns: a line is read as wide as the writer makes it, so that a
  // path from a line with a shorter label reads back whole.
  constexpr std::size_t kText = 256, kLine = 19 + kText;
  std::string line;
  while (next_line(unit, line, kLine)) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '!') return;
    const std::size_t p = t.find('=');
    const std::string key = upper(trim(t.substr(0, p)));
    const viewer* v = nullptr;
    for (const viewer& w : viewers)
      if (key == w.key) v = &w;
    if (!v || p == std::string::npos) return;  // another key ends the section
    *v->path = trim(trim(t.substr(p + 1)).substr(0, kText));
  }
}

void web_sites(int unit, bool exists) {
  tp::nb_web_sites = 0;
  if (!exists || !search(unit, "WEB SITES")) return;
  // The address and the comment are texts of 256 characters each. A site's
  // line is read wider than 256 so that the line the writer makes of them
  // (16 columns of name, " = ", the address, " ! ", the comment) reads back
  // whole: cut at 256, a long comment would lose its end at every save.
  constexpr std::size_t kText = 256, kLine = 16 + 3 + kText + 3 + kText;
  const auto text = [](std::string_view t) { return trim(trim(t).substr(0, kText)); };
  std::string line;
  while (next_line(unit, line, kLine)) {
    const std::size_t p = line.find('=');
    if (p == std::string::npos) return;
    // A comment line of the file ("!" or "#" first) names no site: saved as
    // one, it would hide the later section it names.
    const std::string name = trim(line.substr(0, p));
    if (name.starts_with('!') || name.starts_with('#')) continue;
    if (tp::nb_web_sites >= tp::n_web_sites - 1) continue;  // four sites are kept
    std::size_t q = line.find('!', p);
    if (q == std::string::npos) q = line.size();
    const int k = ++tp::nb_web_sites;
    tp::web_site_name(k) = name.substr(0, 32);
    tp::web_site_address(k) = text(std::string_view(line).substr(p + 1, q - p - 1));
    tp::web_site_comment(k) = q < line.size() ? text(std::string_view(line).substr(q + 1)) : std::string();
  }
}

void after_run(int unit, bool exists) {
  tp::plot_prf = true;
  tp::edit_pcr = tp::edit_new = tp::draw_tvs = false;
  std::string line;
  if (!exists || !search(unit, "AFTER TESSIVAL RUN") || !next_line(unit, line)) return;
  line = upper(line);
  int n = 0;
  if (!count_values(line, n) || n < 1 || n > 3) return;
  std::string w[3];
  if (ff::read(line, "*", {std::span<std::string>(w, static_cast<std::size_t>(n))}).iostat != 0) return;
  for (int k = 0; k < n; ++k) {
    if (w[k] == "NO_PLOT_PRF") tp::plot_prf = false;
    else if (w[k] == "EDIT_PCR") tp::edit_pcr = true;
    else if (w[k] == "EDIT_NEW") tp::edit_new = true;
    else if (w[k] == "DRAW_TVS") tp::draw_tvs = true;
  }
}

// tarquil.dir: the working directory, the last pattern file and its format.
void working_directory_file() {
  if (trim(tp::tarquil_path_name).empty()) return;
  tp::tarquil_dir = tp::tarquil_path_name + "/tarquil.dir";
  if (!platform::os::file_exists(tp::tarquil_dir)) return;
  const int unit = un::free_unit();
  if (un::open_unit(unit, tp::tarquil_dir, "old", "asis", "read") != 0) {
    tp::data_directory.clear();
    return;
  }
  // The folder and the file name are taken whole: cut short, they would
  // name another folder or file.
  constexpr std::size_t whole = std::string::npos;
  std::string line;
  if (next_line(unit, line, whole)) tp::data_directory = trim(line);
  else tp::data_directory.clear();
  if (!next_line(unit, line, whole) || trim(line).empty()) {
    un::close_unit(unit);
    return;
  }
  tp::scroll_name.selected = trim(line);
  int format = 0;
  // Line 3 counts only when it reads as an integer.
  if (next_line(unit, line) && ff::read(line, "*", {format}).iostat == 0) {
    tp::Num_file_format = format;
    if (tqr_file::find_data_kind(format)) tp::my_default_format = format;
    if (format >= 51 && format <= 57) {
      tp::my_raw_data_default_format = format;
      tp::scroll_name.raw = tp::scroll_name.selected;
      tp::scroll_name.selected.clear();
    } else if (format >= 100 && format <= 105) {
      tp::my_rietveld_default_format = format;
      tp::scroll_name.rietveld = tp::scroll_name.selected;
      tp::scroll_name.selected.clear();
    } else if (format == -1) {
      tp::scroll_name.tgf = tp::scroll_name.selected;
      tp::scroll_name.selected.clear();
    }
  }
  un::close_unit(unit);
}

}  // namespace

void read_tarquil_set_suite(int unit, bool file_exists) {
  const bool exists = file_exists && unit != 0;
  text_colours(unit, exists);
  legend_positions(unit, exists);
  text_fonts(unit, exists);
  programs(unit, exists);
  system_applications(unit, exists);
  web_sites(unit, exists);
  after_run(unit, exists);
  if (unit != 0) un::close_unit(unit);
  working_directory_file();
}

// ---------------------------------------------------------------- writer

namespace {

std::string rgb(int colour) {
  std::string t;
  macros::get_rgb_color(colour, t);
  return t;
}

std::string name_field(const std::string& name) {
  return name.size() >= 13 ? name : std::string(13 - name.size(), ' ') + name;
}

std::string yn(bool b, std::string_view lead) { return std::string(lead) + (b ? "Y" : "N"); }

// A line of values read back list-directed: two blanks, then each value
// after a blank in the fixed form `edit` where it fits, else in an
// exponent form wide enough for any float, so that a value too large for
// its field (asterisks, read back as the defaults) is never written.
std::string free_values(const char* edit, std::initializer_list<float> values) {
  std::string line = "  ";
  for (float v : values) {
    std::string field = ff::write(edit, {v});
    if (field.find('*') != std::string::npos) field = ff::write("(1PE15.7)", {v});
    line += ' ' + field;
  }
  return line;
}

std::string style(int n, const tp::pattern_features& p) {
  return ff::write("(I3,1X,A16,6X,I3,6X,F4.1,6X,I2,10X,I2)", {n, rgb(p.color), p.type, p.size, p.style, p.pen_width});
}

}  // namespace

int write_tarquil_set(int unit) {
  std::vector<std::string> l;
  const std::string stars(47, '*'), blank_box = "*" + std::string(45, ' ') + "*";
  l.insert(l.end(), {stars, blank_box, "*       T A R Q U I L   S E T T I N G S       *", blank_box, stars, ""});
  l.push_back("[MAIN WINDOW POSITION AND SIZE]");
  l.push_back(ff::write("(4X,4(1X,F6.3))", {tp::tqr_window.x, tp::tqr_window.y, tp::tqr_window.width,
                                              tp::tqr_window.height}));
  l.push_back("");
  l.push_back("[LOG FILE]");
  l.push_back(yn(tp::log_file, "  "));
  l.push_back("[HELP FILES]");
  l.push_back(yn(tp::help_files, "  "));
  l.push_back("");
  l.push_back("[DIMENSIONS OF ARRAYS]");
  l.push_back(ff::write("(A,I5,A)", {" Max_Patterns = ", tp::MaxCourbes, "    ! max. number of patterns"}));
  l.push_back(ff::write("(A,I5,A)", {" Max_Points   = ", tp::MaxPoints, "    ! max. number of data points"}));
  l.push_back(ff::write("(A,I5,A)", {" Max_Refl     = ", tp::MaxRefl, "    ! max. number of Bragg reflexions"}));
  l.push_back("");
  l.push_back("[SIGMA ARRAYS]");
  l.push_back(yn(tp::sigma_arrays, "     "));
  l.push_back("");
  l.push_back("[SHIFT AND OFFSET]");
  // Each value in F12.5; one too wide for it (a shift of a million counts)
  // keeps its digits with the same decimals rather than asterisks.
  const auto shift_line = [](const char* label, float v) {
    const std::string field = ff::write("(F12.5)", {v});
    return label + (field.find('*') == std::string::npos ? field : crystlib::trim(ff::write("(F60.5)", {v})));
  };
  l.push_back(shift_line("shift_x = ", tp::shift_x));
  l.push_back(shift_line("shift_y = ", tp::shift_y));
  l.push_back(shift_line("offset_x = ", tp::offset_x));
  l.push_back(shift_line("offset_y = ", tp::offset_y));
  l.insert(l.end(), {"", ""});
  l.push_back("[PEAK SEARCH DETECTION THRESHOLDS]");
  l.push_back(ff::write("(5X,2(1X,F6.3))", {tp::peak_critere, tp::shoulder_critere}));
  l.push_back("");
  l.push_back("[BACKGROUND THRESHOLD]");
  l.push_back(ff::write("(5X,1X,F6.3)", {tp::background_critere}));
  l.push_back("");

  l.push_back("[RUN PROGRAMS]");
  struct written {
    const char* key;
    const char* comment;
    const std::string& path;
    int num;
  } progs[6] = {{" Tessival = ", "    ! Tessival program  ", tp::Tessival, tp::num_tessival},
                {"      Edit = ", "    ! My favorite editor", tp::my_editor, tp::num_edit},
                {"   Vantrel = ", "    ! Vantrel program   ", tp::vantrel, tp::num_vantrel},
                {" SuperCell = ", "    ! SuperCEll program ", tp::supercell, tp::num_supercell},
                {"    Morlin = ", "    ! MORLINIX program  ", tp::morlin, tp::num_morlin},
                {"     ITO = ", "    ! ITO15 program     ", tp::ito, tp::num_ito}};
  for (const written& p : progs) {
    if (trim(p.path).empty()) continue;
    const std::string kind = p.num >= 1 && p.num <= tp::version.size() ? trim(tp::version(p.num)) : std::string();
    l.push_back(ff::write("(A16,A,A,A,A)", {p.key, trim(p.path), p.comment, "  !  ", kind}));
  }
  // A user program's name right-justified in 13 columns; a longer one (the
  // menu takes 16 characters) is written whole, so that it reads back as it
  // stands rather than cut.
  for (int k = 1; k <= tp::nb_user_progr; ++k)
    l.push_back(ff::write("(A,A,A,A,A,A,A)", {name_field(trim(tp::user_progr_name(k))), " = ", trim(tp::user_progr(k)), "  ! ",
                                                 trim(tp::user_progr_help(k)), "  !  ",
                                                 trim(tp::version(tp::user_version_slot(k)))}));
  l.push_back("");
  l.push_back("[SYSTEM APPLICATIONS]");
  for (const viewer& v : viewers) l.push_back(std::string(v.label) + trim(*v.path));
  if (tp::nb_web_sites > 0) {
    l.push_back("");
    l.push_back("[WEB SITES]");
    for (int k = 1; k <= tp::nb_web_sites; ++k)
      l.push_back(ff::write("(A16,A,A,A,A)", {ff::out_item::text(tp::web_site_name(k), 16), " = ",
                                               trim(tp::web_site_address(k)), " ! ", trim(tp::web_site_comment(k))}));
  }
  l.push_back("");
  l.push_back("[AFTER TESSIVAL RUN]");
  l.push_back(ff::write("(3(2X,A))", {tp::plot_prf ? "plot_prf" : "no_plot_prf",
                                       tp::edit_pcr   ? "edit_pcr"
                                       : tp::edit_new ? "edit_new"
                                                      : "no_edit_pcr",
                                       tp::draw_tvs ? "draw_tvs" : "no_draw_tvs"}));
  l.push_back("");
  if (tp::nb_user_files > 0) {
    l.push_back("");
    l.push_back("[EDIT FILES]");
    l.push_back("!    extension                            type");
    for (int k = 1; k <= std::min(tp::nb_user_files, tp::n_user_files); ++k)
      l.push_back("     " + trim(tp::user_file_extension(k)) + "         !" + trim(tp::user_file_type(k)));
    l.push_back("");
  }
  if (tp::Npat != 0) {
    l.push_back("");
    l.push_back("[PATTERNS PLOT OPTIONS]");
    l.push_back("! n     color             marker    size    style    pen_width");
    for (int n = 1; n <= std::min(tp::Npat + tp::sup, tp::pattern.size()); ++n) l.push_back(style(n, tp::pattern(n)));
  }
  l.push_back("");
  l.push_back("[PRF PLOT OPTIONS]");
  l.push_back("! n     color             marker    size    style   pen_width");
  for (int n = 1; n <= 4; ++n) l.push_back(style(n, tp::PRF_pattern(n)));
  l.push_back(tp::write_neg_grad ? "write_Y_negative_graduations=1" : "write_Y_negative_graduations=0");
  l.push_back(tp::legend_PRF_filename.write ? "write_PRF_filename=1" : "write_PRF_filename=0");
  l.push_back("");
  l.push_back("[ZLF PLOT OPTIONS]");
  l.push_back("! n     color             marker    size    style   pen_width");
  for (int n = 1; n <= 5; ++n) l.push_back(style(n, tp::ZLF_pattern(n)));
  l.push_back("");
  l.push_back("[GRID]");
  l.push_back(ff::write("(1X,2I3)", {tp::grille_X ? 1 : 0, tp::grille_Y ? 1 : 0}));
  l.push_back("");
  l.push_back("[GRADUATIONS]");
  l.push_back(ff::write("(1X,2I3)", {tp::grad_auto_X ? 0 : tp::grad_X.nb, tp::grad_auto_Y ? 0 : tp::grad_Y.nb}));
  l.push_back("");
  l.push_back("[TEXT COLORS]");
  l.push_back("  main title:      " + rgb(tp::legend_main.color));
  l.push_back("  X legend:        " + rgb(tp::legend_X.color));
  l.push_back("  Y legend:        " + rgb(tp::legend_Y.color));
  l.push_back("  X graduations:   " + rgb(tp::grad_X.color));
  l.push_back("  Y graduations:   " + rgb(tp::grad_Y.color));
  l.push_back("  indices:         " + rgb(tp::indices_hkl.color));
  for (const std::string& s : l)
    if (int ios = un::write_record(unit, s); ios != 0) return ios;
  l.clear();
  if (int ios = fonts::write_text_fonts(unit, "set"); ios != 0) return ios;

  const auto legend = [](const char* label, float x, float y, float r) {
    return ff::write("(A,2(1X,F6.3),1X,F5.1)", {label, x, y, r});
  };
  l.push_back("");
  l.push_back("[LEGENDS POSITIONS AND ROTATION]");
  l.push_back(legend("   X legend:     ", tp::legend_X.position_X, tp::legend_X.position_Y, tp::legend_X.rotation));
  l.push_back(legend("   Y legend:     ", tp::legend_Y.position_X, tp::legend_Y.position_Y, tp::legend_Y.rotation));
  l.push_back(legend(" main title:     ", tp::legend_main.position_X, tp::legend_main.position_Y,
                     tp::legend_main.rotation));
  l.push_back(legend("files names:     ", tp::legend_filename.position_X, tp::legend_filename.position_Y,
                     tp::legend_filename.rotation));
  l.push_back("");
  l.push_back("");
  l.push_back("[FRAME WIDTH (0.2-0.8)]");
  l.push_back(ff::write("(2X,F5.2)", {tp::frame_width_setting}));
  l.push_back("");
  l.push_back("[FRAME FEATURES]");
  l.push_back(ff::write("(9(2X,I3))", {tp::frame_line_thickness, tp::major_X_tics.thickness,
                                        tp::major_Y_tics.thickness, tp::minor_X_tics.thickness,
                                        tp::minor_Y_tics.thickness, tp::major_X_tics.length, tp::major_Y_tics.length,
                                        tp::minor_X_tics.length, tp::minor_Y_tics.length}));
  l.push_back("");
  l.push_back("[MY WAVELENGTHS (A)]");
  l.push_back(free_values("(F8.5)", {tp::alpha1, tp::alpha2, tp::ratio_I, tp::CTHM}));
  l.push_back("");
  l.push_back("[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]");
  l.push_back("! HG**2= U.tan**2(theta) + V.tan(theta) + W");
  l.push_back("! HL   = X.tan(theta) + Y/cos(theta) + Z");
  l.push_back(free_values("(F7.4)", {tp::my_U, tp::my_V, tp::my_W, tp::my_X, tp::my_Y, tp::my_Z}));
  if (!trim(tp::scroll_name.irf).empty()) {
    l.push_back("");
    l.push_back("[MY IRF FILE (IRESO  IRF file name)]");
    l.push_back(ff::write("(I3,5X,A)", {tp::IRESO, trim(tp::scroll_name.irf)}));
    l.push_back("");
  }
  l.push_back("");
  l.push_back("[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]");
  l.push_back(yn(tp::create_IPC_file, " "));
  l.push_back("");
  l.push_back("[DATA FILES EXTENSIONS]");
  l.push_back("! format_number   extension                            type");
  for (int n = 1; n <= tp::n_data_kinds; ++n)
    l.push_back(ff::write("(5X,I3,5X,A,T50,A,A)", {n, trim(tp::tarquil_data_file(n).extension), "! ",
                                                    tp::tarquil_data_file(n).type.substr(
                                                        0, tp::tarquil_data_file(n).type.find_last_not_of(' ') + 1)}));
  l.push_back("");
  l.push_back(ff::write("(A,I2,A)", {"[MY DEFAULT FORMAT (1-", tp::n_data_kinds, ")]"}));
  l.push_back(ff::write("(2X,I2)", {tp::my_default_format}));
  l.push_back("");
  l.push_back("[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]");
  l.push_back(ff::write("(3(2X,I3))", {tp::my_cmd_line_default_format_dat, tp::my_cmd_line_default_format_prf,
                                        tp::my_cmd_line_default_format_uxd}));
  l.push_back("");
  l.push_back("[BACKGROUND SCREEN]");
  l.push_back("  background screen color: " + rgb(tp::back_screen_color));
  l.push_back("  background text color:   " + rgb(tp::back_text_color));
  l.push_back("  background plot color:   " + rgb(tp::back_plot_color));
  l.push_back("  plot frame color:        " + rgb(tp::frame_color));
  l.push_back("");
  l.push_back("");
  l.push_back("[EXCLUDED REGION COLOR]");
  l.push_back(" " + rgb(tp::excluded_region_color));
  for (const std::string& s : l)
    if (int ios = un::write_record(unit, s); ios != 0) return ios;
  return 0;
}

bool save_tarquil_setup() {
  if (realwin::message_box("Do you want to save settings ? ", "Save Tarquil settings: ",
                           realwin::MB_YESNO | realwin::MB_ICONQUESTION) != realwin::IDYES)
    return false;
  const std::string path = trim(tp::tarquil_file_setup);
  const auto failed = [&](const std::string& what) {
    realwin::message_box("! " + what + ": the settings are not saved and " + path + " is kept as it was." +
                             crystlib::file_checks::output_advice(path),
                         "Save Tarquil settings: ", realwin::MB_ICONEXCLAMATION);
    return false;
  };
  // A settings file the user may not write is refused, as the editor
  // refuses a read-only control file, even where the folder would let a
  // rename replace it.
  {
    struct stat st {};
    const std::string native = platform::os::native_path(path);
    if (::stat(native.c_str(), &st) == 0 && (::access(native.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
      return failed("The file " + path + " is read-only");
  }
  // The new file is written in full beside the old one first; only then is
  // the old file copied to the backup (itself written to a temporary and
  // renamed) and the new one renamed over it, so a failure leaves both files
  // as they were and never a partial backup.
  const int unit = un::free_unit();
  std::string why;
  if (un::open_unit_staged(unit, path, &why) != 0) return failed("The file " + path + " cannot be created (" + why + ")");
  un::clear_write_failures();
  const int ios = write_tarquil_set(unit);
  un::flush_unit(unit);
  if (ios != 0 || !un::first_write_failure().empty()) {
    un::discard_unit_staged(unit);
    un::clear_write_failures();
    return failed("The file " + path + " cannot be written");
  }
  if (platform::os::file_exists(path)) {
    const std::string backup = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + ".bak";
    std::ifstream in(platform::os::native_path(path), std::ios::binary);
    std::ostringstream old_text;
    if (in) old_text << in.rdbuf();
    if (!in) why = "read";
    if (!in || un::write_bytes_replacing(backup, old_text.str(), &why) != 0) {
      un::discard_unit_staged(unit);
      return failed("The backup " + backup + " cannot be written (" + why + ")");
    }
  }
  if (un::commit_unit_staged(unit, &why) != 0) return failed("The file " + path + " cannot be written (" + why + ")");
  const std::size_t at = path.find("tarquil.set");
  const std::string folder = at == std::string::npos ? std::string() : path.substr(0, std::min<std::size_t>(at, 220));
  realwin::message_box("Tarquil.set file has been saved in " + folder + " folder.", "Save Tarquil settings: ");
  return true;
}

void open_settings_file() {
  std::string name = tp::tarquil_file_setup;
  if (!realwin::get_open_file_name(name, "Select a Tarquil setting file:", platform::os::config_directory("TARQUIL"),
                                   {{"Tarquil settings file", "*.set"}}))
    return;
  tp::tarquil_file_setup = name;
  tp::reinitialisation();
}

std::array<legend_place, 4> legend_places() {
  return {{{&tp::legend_X.position_X, &tp::legend_X.position_Y, &tp::legend_X.rotation, 0.6f, 0.92f, 0},
           {&tp::legend_Y.position_X, &tp::legend_Y.position_Y, &tp::legend_Y.rotation, 0.05f, 0.5f, 90},
           {&tp::legend_main.position_X, &tp::legend_main.position_Y, &tp::legend_main.rotation, -1, 0.05f, 0},
           {&tp::legend_filename.position_X, &tp::legend_filename.position_Y, &tp::legend_filename.rotation, 0.7f,
            0.25f, 0}}};
}

}  // namespace tarquil::settings
