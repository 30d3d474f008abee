// Sequential runs of the engine (see the header).
#include "plotter/tqr_sequential.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_write_files.h"
#include "tools/text_helpers/text_helpers.h"

namespace tarquil::sequential {

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace dd = tarquil::dialogs::detail;
using crystlib::rtrim;
using crystlib::trim;
using namespace realwin;
using items_t = dialogs::items_t;

namespace {

// Runs the engine over a numbered series of data files and passes its results to the plotter.
// run_zv_cyc leads: it asks for the control file and the run parameters, backs the control file
// up, finds how the data files are numbered, starts the engine and waits, then restores the
// control file. naming_mode settles the numbering once, and member_name applies it to each run,
// both in the check before the run and in the gathering of reflection lists after it. The outcome
// goes to lecture_zvcyc_hkl_list and lecture_seq_file through the shared names
// cyclic_hkl_list_file and launch::file_of(SEQ).
const char* const cyclic_title = "Cyclic Tessival:";

bool exists_in(const std::string& folder, const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(platform::os::native_path(launch::with_separator(folder) + name)), ec);
}
std::string lower(std::string s) {
  // tolower is defined only for unsigned char values and EOF, so a negative char is converted
  // first.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}
// The file of `folder` whose name is `name` whatever the case ("" when none).
std::string find_any_case(const std::string& folder, const std::string& name) {
  // The exact name wins over one that differs in case. Otherwise the name is returned as the
  // folder spells it, which a file system that tells case apart needs for opening it.
  if (exists_in(folder, name)) return name;
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(platform::os::native_path(folder));
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file(ec) && lower(e.path().filename().string()) == lower(name)) return e.path().filename().string();
  return {};
}
std::string digits(int n) { return std::to_string(n); }

}  // namespace

// The number of digits: 7 gives 1 and 120 gives 3. Numbers below 1 or of more than 8 digits give
// 9, which keeps the padding loop of naming_mode from running.
int forma(int n) { return n >= 1 && n <= 99999999 ? static_cast<int>(std::to_string(n).size()) : 9; }

// Finds whether the numbers are written plain or with leading zeros. It must be given the smallest
// number of the series: 1 tells "001" from "1", while 100 looks the same either way.
naming naming_mode(const std::string& folder, const std::string& code, const std::string& ext, int nmin) {
  naming m;
  const int k = forma(nmin);
  const std::string num = nmin >= 1 ? digits(nmin) : std::string(static_cast<std::size_t>(k), '*');
  m.tried = code + num;
  if (exists_in(folder, code + num + ext)) {
    m.found = true;
    return m;
  }
  // No padded width is left to try here, so the name reported to the user ends in eight zeros.
  if (k >= 8) m.tried = code + std::string(8, '0');
  // Widths go from 8 down to one more than the number's own: for 7 and the code "run", run00000007
  // is tried first and run07 last. The first file found fixes the width for the whole series, and
  // tried keeps the last name for the error message.
  for (int w = 8; w > k; --w) {
    m.tried = code + std::string(static_cast<std::size_t>(w - k), '0') + num;
    if (exists_in(folder, m.tried + ext)) {
      m.found = m.padded = true;
      m.width = w;
      return m;
    }
  }
  return m;
}

std::string member_name(const std::string& code, int n, const std::string& ext, const naming& m) {
  std::string num = digits(n);
  if (m.padded) {
    // A number too long for the width has no name in this series: with width 3, 12 gives "012" and
    // 1000 gives "". Callers must treat the empty name as a missing file.
    if (static_cast<int>(num.size()) > m.width || n < 0) return {};
    num = std::string(static_cast<std::size_t>(m.width) - num.size(), '0') + num;
  }
  return code + num + ext;
}

// Both ends are included and the order follows the arguments: 3 and 1 give 3, 2, 1.
std::vector<int> series(int first, int last) {
  std::vector<int> v;
  const int step = first > last ? -1 : 1;
  for (int n = first;; n += step) {
    v.push_back(n);
    // The end is tested before the step, so equal ends give one number and n never passes last.
    if (n == last) break;
  }
  return v;
}

void split_code(std::string_view text, std::string& code, std::string& ext) {
  const std::string t = trim(text);
  // The first dot separates, so "a.b.xye" gives the code "a" and the extension ".b.xye". The
  // extension keeps its dot and has at most 10 characters with it.
  const std::size_t dot = t.find('.');
  if (dot == std::string::npos) {
    code = t;
    ext = ".dat";
    return;
  }
  code = rtrim(t.substr(0, dot));
  ext = t.substr(dot, 10);
}

bool engine_command(const std::string& base, const run_parameters& p, const std::string& folder,
                    launch::command& c) {
  // The arguments are positional, so their order here is part of the call. The command is filled
  // in even when the length test below fails.
  c = launch::command{launch::engine_program(),
                      {"cyc", base, p.data_code + p.extension, digits(p.first), digits(p.last),
                       std::string(1, p.save_prf), std::string(1, p.save_hkl), std::string(1, p.save_mic),
                       std::string(1, p.save_dis)},
                      folder};
  // Waited for with no one to answer: the engine's end-of-run prompt must
  // find its input at its end.
  c.empty_input = true;
  std::size_t length = 0;
  for (const std::string& a : c.args) length += a.size() + 1;
  // The length is that of the arguments joined by single blanks, without the program: "cyc lab6
  // run.dat 1 20 y n n n" counts 29. The loop adds a blank after each, and the last one is taken
  // off.
  return length - 1 <= engine_line_length;
}

namespace {

// The per-run list suffix found beside the smallest member ("" when none).
std::string find_hkl_suffix(const std::string& folder, const std::string& first_member_stem) {
  // The lowest number present wins: with both _1.hkl and _2.hkl in the folder, "_1.hkl" is
  // returned.
  for (int n = 1; n <= 9; ++n) {
    const std::string s = "_" + digits(n) + ".hkl";
    if (exists_in(folder, first_member_stem + s)) return s;
  }
  return {};
}

// The lines of the gathered reflection-list file from the lists present in
// `folder` (members without a list get no block).
std::vector<std::string> gathered_hkl_lines(const std::string& folder, const std::string& control,
                                            const run_parameters& p, const naming& m) {
  std::vector<std::string> out;
  const std::vector<int> runs = series(p.first, p.last);
  int count = 0;
  for (int n : runs) {
    const std::string d = member_name(p.data_code, n, p.extension, m);
    if (!d.empty() && exists_in(folder, d)) ++count;
  }
  out.push_back("# Cyclic Tessival: ");
  // read_zvcyc_hkl_file takes its number of runs from this second line, after the first colon, so
  // the line's place and its colon matter.
  out.push_back(ff::write("(A,I5)", {"# Number of data files: ", count}));
  out.push_back("#");
  for (int n : runs) {
    const std::string d = member_name(p.data_code, n, p.extension, m);
    if (d.empty()) continue;
    const std::string h = member_name(p.data_code, n, rtrim(hkl_suffix), m);
    std::vector<std::string> lines;
    if (hkl_suffix.empty() || !exists_in(folder, h) || !launch::read_lines(launch::with_separator(folder) + h, lines))
      continue;
    // The three opening lines and these three put the first list's second line at index 7, where
    // lecture_zvcyc_hkl_list reads the number of reflections. A line added or removed here would
    // shift that.
    out.push_back("#  PCR file: " + control);
    out.push_back("#  DAT file: " + d);
    out.push_back("#  HKL file: " + h);
    for (const std::string& l : lines) out.push_back(rtrim(l.substr(0, std::min<std::size_t>(l.size(), 256))));
  }
  return out;
}

}  // namespace

bool get_zvcyc_arguments(std::string& control, run_parameters& p) {
  items_t items;
  double y = 6;
  auto row = [&](int k, std::string_view label, int kind, std::string_view value, int state = 0) {
    // An edit row uses two item numbers, k for the label and k + 1 for the field. That is why the
    // rows below skip numbers and the values are read back from items 2, 4, 6, 8 and 16.
    if (kind == DLG_EDIT) {
      set_dialog_item(items, k, DLG_STATIC, label, {}, 0, 8, y, 150, 10);
      set_dialog_item(items, k + 1, DLG_EDIT, "", value, 0, 160, y, 100, 12);
      y += 14;
    } else {
      set_dialog_item(items, k, kind, label, {}, state, 16, y, 200, 10);
      y += 12;
    }
  };
  row(1, "Enter PCR file:", DLG_EDIT, trim(control));
  row(3, "Enter data file code [.extension]:", DLG_EDIT, "");
  row(5, "Enter first number  :", DLG_EDIT, digits(p.first == 0 ? 1 : p.first));
  row(7, "Enter last number   :", DLG_EDIT, digits(p.last == 0 ? 2 : p.last));
  row(9, "Save PRF files", DLG_CHECK, {});
  row(10, "Save HKL files", DLG_CHECK, {});
  row(11, "Save MIC/SIZ/STR files", DLG_CHECK, {});
  row(12, "Save DIS files", DLG_CHECK, {});
  row(13, "Plot cyclic Tessival results", DLG_RADIO, {}, 1);
  row(14, "Plot HKL features", DLG_RADIO, {}, 0);
  row(15, "Variable external parameter (Temperature. ...):", DLG_EDIT, trim(tp::legend_X.text));
  y += 4;
  set_dialog_item(items, 17, DLG_OK, "OK", {}, 0, 40, y, 50, 14);
  set_dialog_item(items, 18, DLG_CANCEL, "Cancel", {}, 0, 120, y, 50, 14);
  // Set to 1 only at the end, so Cancel and each refused entry leave it at 0.
  tp::click_on_ok = 0;
  if (dd::show(items, "Cyclic mode of Tessival:", 280, y + 20) != IDOK) return false;
  control = trim(dd::item(items, 2).text);
  if (control.empty()) {
    tp::trash_box = message_box(" ! Please fill the PCR input file !", "Sequential refinement:", MB_OK);
    return false;
  }
  std::string code, ext;
  split_code(dd::item(items, 4).text, code, ext);
  if (code.empty()) {
    tp::trash_box = message_box(" ! Please fill the data file code !", "Sequential refinement:", MB_OK);
    return false;
  }
  // Stored before the numbers are checked: a refusal below leaves p partly changed, and the caller
  // must not use it after false.
  p.data_code = code;
  p.extension = ext;
  dd::read_field(items, 6, p.first);
  dd::read_field(items, 8, p.last);
  // The numbers' fields go from 1 to 9999.
  if (p.first < 1 || p.first > 9999 || p.last < 1 || p.last > 9999) {
    tp::trash_box = message_box(" ! The first and last numbers go from 1 to 9999 !", "Sequential refinement:", MB_OK);
    return false;
  }
  p.save_prf = dd::ticked(items, 9) ? 'y' : 'n';
  p.save_hkl = dd::ticked(items, 10) ? 'y' : 'n';
  p.save_mic = dd::ticked(items, 11) ? 'y' : 'n';
  p.save_dis = dd::ticked(items, 12) ? 'y' : 'n';
  p.plot_sequence = dd::ticked(items, 13) ? 'y' : 'n';
  p.plot_reflections = dd::ticked(items, 14) ? 1 : 0;
  tp::legend_X.text = dd::item(items, 16).text;
  tp::click_on_ok = 1;
  return true;
}

void run_zv_cyc() {
  params.first = 1;
  params.last = 2;
  // When the file named by tessival_dir exists, its first line is the folder the picker opens in.
  // The same file is rewritten before the engine starts.
  const bool dir_file = tp::tessival_getenv && exists_in("", trim(tp::tessival_dir));
  if (dir_file) {
    std::vector<std::string> lines;
    if (launch::read_lines(trim(tp::tessival_dir), lines) && !lines.empty()) tp::data_directory = trim(lines[0]);
  } else if (!tp::tessival_getenv) {
    tp::trash_box = message_box("No TESSIVAL environment variable has been defined:", "Sequential refinement:", MB_OK);
  }
  std::string chosen = trim(launch::file_of(launch::PCR));
  if (!get_open_file_name(chosen, "Select Tessival input file", trim(tp::data_directory), {{"PCR files", "*.PCR"}}))
    return;
  std::string bare, folder;
  text_helpers::get_name_directory(chosen, bare, folder);
  tp::data_directory = folder;
  std::string control = trim(bare);
  auto is_pcr = [](const std::string& n) { return n.size() >= 3 && lower(n.substr(n.size() - 3)) == "pcr"; };
  if (!is_pcr(control)) {
    tp::trash_box = message_box("Incorrect Tessival input file !", "Sequential refinement:", MB_OK);
    return;
  }
  if (!get_zvcyc_arguments(control, params)) return;
  // The names come from the control file the dialog gave.
  launch::file_of(launch::PCR) = control;
  // base stops at the first dot and stem at ".pcr": "a.b.pcr" gives "a" and "a.b". Without a dot,
  // base is the whole name.
  const std::string base = control.substr(0, control.find('.'));
  const std::size_t pcr_at = lower(control).find(".pcr");
  const std::string stem = pcr_at == std::string::npos ? control : control.substr(0, pcr_at);
  const std::string dir = trim(tp::data_directory);
  const std::string here = launch::with_separator(dir);
  // The old result goes only now that the run is decided.
  if (const std::string old = find_any_case(dir, stem + ".seq"); !old.empty()) {
    std::error_code ec;
    fs::remove(platform::os::native_path(here + old), ec);
  }
  launch::file_of(launch::SEQ) = here + stem + ".SEQ";
  const std::string save = base + "_save.pcr";
  // The backup must exist before the engine starts, because the control file is restored from it
  // after the run. The later returns before the start leave the control file as it was.
  if (!launch::copy_replacing(here + control, here + save)) {
    launch::file_error(here + control, "The control file cannot be backed up: the run is not started.");
    return;
  }

  // The smaller end is passed because a series may run downwards.
  const naming m = naming_mode(dir, params.data_code, params.extension, std::min(params.first, params.last));
  if (!m.found) {
    tp::trash_box = message_box("! Illegal format for names of data files! -> " + m.tried + params.extension,
                                cyclic_title, MB_OK);
    tp::trash_box = message_box(" Initial Datafile -> " + params.data_code +
                                    digits(std::min(params.first, params.last)) + params.extension,
                                cyclic_title, MB_OK);
    return;
  }
  bool lacking = false;
  for (int n : series(params.first, params.last)) {
    const std::string name = member_name(params.data_code, n, params.extension, m);
    // Missing members, or numbers that do not fit the width, only cause a warning; the smallest
    // member was already found above.
    if (name.empty() || !exists_in(dir, name)) lacking = true;
  }
  if (lacking) tp::trash_box = message_box("Some sequential data files are lacking ... continuing!", cyclic_title, MB_OK);

  launch::command c;
  if (!engine_command(base, params, dir, c)) {
    tp::trash_box = message_box("! The command line of the sequential run is longer than 256 characters: "
                                "shorten the names or the folder !",
                                cyclic_title, MB_ICONEXCLAMATION);
    return;
  }
  if (dir_file && !tqr_fout::write_lines(trim(tp::tessival_dir), {dir, stem}, false)) return;
  // A run that failed (reported by the start) is restored but not gathered
  // or plotted: the lists found would be an earlier run's.
  const bool ran = launch::start(c, true);

  // The control file as the run left it is kept under the _final name. This has to come before the
  // restore, which overwrites it.
  launch::copy_replacing(here + control, here + base + "_final.pcr");
  if (!launch::copy_replacing(here + save, here + control))
    tp::trash_box = message_box("! The control file " + here + control + " could not be restored from " + here + save +
                                    " !",
                                cyclic_title, MB_ICONEXCLAMATION);
  if (!ran) return;

  if (params.save_hkl == 'y') {
    const std::string first_member =
        member_name(params.data_code, std::min(params.first, params.last), "", m);
    // When no numbered list is found beside the smallest member, hkl_suffix keeps the value it
    // had.
    if (const std::string s = find_hkl_suffix(dir, first_member); !s.empty()) hkl_suffix = s;
    // The full path: the reflection steps read it again later.
    cyclic_hkl_list_file = here + params.data_code + "_zvcyc.hkl";
    if (tqr_fout::write_lines(cyclic_hkl_list_file, gathered_hkl_lines(dir, control, params, m), false) &&
        params.plot_reflections == 1)
      lecture_zvcyc_hkl_list();
  }
  if (params.plot_sequence == 'y') {
    launch::file_of(launch::SEQ) = here + base + ".SEQ";
    if (const std::string seq = find_any_case(dir, base + ".SEQ"); !seq.empty()) {
      // The name as spelled in the folder replaces the assumed one before lecture_seq_file reads
      // it. When no result file is there, nothing is plotted.
      launch::file_of(launch::SEQ) = here + seq;
      lecture_seq_file();
    }
  }
}

}  // namespace tarquil::sequential
