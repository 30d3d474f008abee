// Sequential mode: one starting control file refined against a numbered
// series of data files (yy001.dat ... yy120.dat), keeping the chosen result
// files of each run under names derived from its data file. Files are
// copied and deleted by the file system, never through a command interpreter.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"
#include "engine/fmai.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace io = tessival_inout;
namespace tp = tessival_params;
using crystlib::rtrim;

constexpr std::size_t stem_length = 16;

void console(std::string_view text) { un::write_record(un::stdout_unit, text); }
void prompt(std::string_view text) {
  un::write_partial(un::stdout_unit, text);
  un::flush_unit(un::stdout_unit);
}
void log_line(std::string_view text) { un::write_record(io::log_unit, text); }

bool exists(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(un::native_path(name), ec);
}

[[noreturn]] void command_error() {
  io::stop_cond("  ==> Error in command line! ", 1);
  throw crystlib::program_stop("");  // not reached
}

bool yes(char c) { return c == 'y' || c == 'Y'; }

void wait_enter() {
  std::string line;
  io::read_cons(line);
}

// Copies a result file of the run when it exists; a missing one is skipped.
void keep(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::path src = un::native_path(from);
  if (!fs::is_regular_file(src, ec)) return;
  fs::copy_file(src, un::native_path(to), fs::copy_options::overwrite_existing, ec);
  if (ec) log_line(" => WARNING: " + from + " could not be kept as " + to + ": " + ec.message());
}

struct series {
  std::string stem;
  int first = 0, last = 0;
  bool prf = false, hkl = false, mic = false, dis = false;
};

// The stem of the data-file names and their extension (".dat" when none is
// given).
void split_data(const std::string& data, series& s) {
  if (tessival_2k::name_dot(data) != std::string::npos) {
    io::data_file_name d = io::split_data_file(data);
    // Cut, a longer extension would name other files than the series'.
    if (d.extension.size() > static_cast<std::size_t>(io::len_EXTDAT))
      io::stop_cond(io::data_extension_too_long(data), 1);
    s.stem = d.name;
    io::EXTDAT(1) = d.extension;
  } else {
    s.stem = data;
    io::EXTDAT(1) = ".dat";
  }
}

// The lowest and highest numbers k in [first, last] of the existing data
// files stem + k + ext (k written with or without leading zeros); false when
// there is none.
bool member_range(const std::string& stem, const std::string& ext, int first, int last, int& lo, int& hi) {
  const fs::path p(un::native_path(stem));
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string base = p.filename().string();
  bool any = false;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= base.size() + ext.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string digits = name.substr(base.size(), name.size() - base.size() - ext.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const int k = std::stoi(digits);
    if (k < first || k > last) continue;
    lo = any ? std::min(lo, k) : k;
    hi = any ? std::max(hi, k) : k;
    any = true;
  }
  return any;
}

series ask_series() {
  series s;
  prompt("  ==> Code of the starting *.pcr file (xx for xx.pcr): ");
  io::read_cons(io::FILENAM);
  io::FILENAM = crystlib::cut(crystlib::trim(io::FILENAM), io::len_file);
  console("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  prompt(ff::write("(a,a,a)", {"                               (<cr> =", crystlib::pad(io::FILENAM, std::max<std::size_t>(17, io::FILENAM.size())), "): "}));
  std::string data;
  io::read_cons(data);
  data = crystlib::trim(data);
  split_data(data.empty() ? io::FILENAM : data, s);
  for (auto [text, value] : {std::pair{"  ==> Number of the starting *.dat file: ", &s.first},
                             {"  ==> Number of the     last *.dat file: ", &s.last}}) {
    prompt(text);
    std::string line;
    io::read_cons(line);
    if (!ff::read(line, "*", {*value})) command_error();
  }
  for (auto [text, flag] : {std::pair{"  ==> Do you want to save PRF files (<cr>=n)?: ", &s.prf},
                            {"  ==> Do you want to save HKL files of each phase (<cr>=n)?: ", &s.hkl},
                            {"  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ", &s.mic},
                            {"  ==> Do you want to save DIS files of each phase (<cr>=n)?: ", &s.dis}}) {
    prompt(text);
    std::string line;
    io::read_cons(line);
    *flag = !line.empty() && yes(line[0]);
  }
  return s;
}

series read_series(std::string_view text) {
  series s;
  std::string rest = crystlib::trim(text);
  std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) command_error();
  io::FILENAM = crystlib::cut(rest.substr(0, blank), io::len_file);
  rest = crystlib::trim(rest.substr(blank + 1));
  blank = rest.find(' ');
  if (blank == std::string::npos) command_error();
  std::string data = rest.substr(0, blank);
  rest = crystlib::trim(rest.substr(blank + 1));
  if (!ff::read(rest, "*", {s.first, s.last})) command_error();
  split_data(data, s);
  tessival_2k::next_token(rest);
  tessival_2k::next_token(rest);
  if (!rest.empty()) {
    // The four answers come as one group ("yynn") or, as the plotter writes
    // them, as four one-character words ("y y n n"); the starting count of
    // processed runs may follow either form.
    std::string sw, start;
    std::vector<std::string> words;
    for (std::string w = rest; !w.empty();) {
      std::string tok = w.substr(0, w.find(' '));
      words.push_back(tok);
      w = crystlib::trim(w.substr(tok.size()));
    }
    if (words.size() >= 4 && words[0].size() == 1 && words[1].size() == 1 && words[2].size() == 1 &&
        words[3].size() == 1) {
      sw = words[0] + words[1] + words[2] + words[3];
      for (std::size_t i = 4; i < words.size(); ++i) start += (i > 4 ? " " : "") + words[i];
    } else {
      sw = crystlib::pad(rest, 4);
      start = crystlib::trim(crystlib::substr1(rest, 5, static_cast<int>(rest.size())));
    }
    s.prf = yes(sw[0]);
    s.hkl = yes(sw[1]);
    s.mic = yes(sw[2]);
    s.dis = yes(sw[3]);
    if (!start.empty() && !ff::read(start, "*", {tp::processed})) tp::processed = 0;
  }
  return s;
}

}  // namespace

void forma(int n, std::string& fmt, int* ndig) {
  if (n < 1 || n > 99999999) return;
  int k = static_cast<int>(std::to_string(n).size());
  fmt = "(a,i" + std::to_string(k) + ")";
  if (ndig) *ndig = k;
}

std::string series_name(std::string_view stem, int k, int width) {
  // A number wider than the padded width keeps all its digits.
  std::string fmt = "(a,i0)";
  int natural = 0;
  forma(k, fmt, &natural);
  if (width > natural) fmt = "(a,i" + std::to_string(width) + "." + std::to_string(width) + ")";
  return ff::write(fmt, {stem, k});
}

std::vector<std::pair<std::string, std::string>> kept_files(std::string_view code, std::string_view stem, int nphase,
                                                            bool prf, bool hkl, bool mic, bool dis) {
  const std::string c(code), d(stem);
  std::vector<std::pair<std::string, std::string>> files;
  if (prf) files.emplace_back(c + ".prf", d + ".prf");
  for (int i = 1; hkl && i <= nphase; ++i) {
    const std::string n = std::to_string(i);
    files.emplace_back(c + n + ".hkl", d + "_" + n + ".hkl");
  }
  for (int i = 1; mic && i <= nphase; ++i) {
    const std::string n = std::to_string(i);
    files.emplace_back(c + n + ".mic", d + "_" + n + ".mic");
    files.emplace_back(c + "_strain_" + n + ".str", d + "_strain_" + n + ".str");
    files.emplace_back(c + "_size_" + n + ".siz", d + "_size_" + n + ".siz");
  }
  for (int i = 1; dis && i <= nphase; ++i) {
    const std::string n = std::to_string(i);
    files.emplace_back(c + "_" + n + ".dis", d + "_" + n + ".dis");
  }
  return files;
}

int plot_patterns(int icycle) {
  io::mess_cons(crystlib::cut(ff::write("(a,i3)", {" => Sorry! Plot_Pattern not available, cycle: ", icycle}), 60));
  return 0;
}

int tessival_stop() { return 0; }

void zv_cyc(std::string_view text) {
  io::FILENAM.clear();
  io::EXTDAT(1).clear();
  tp::processed = 0;
  const bool interactive = crystlib::trim(text).empty();
  // Until the log is open, messages of this mode go to the console.
  io::LOGFIL = un::stdout_unit;
  series s = interactive ? ask_series() : read_series(text);
  if (s.stem.size() > stem_length) {
    console(" => The code of the data files has more than 16 characters: " + s.stem);
    io::stop_cond("  ==> Error in command line! ", 1);
  }
  tessival_2k::check_code_length(io::FILENAM);
  const int step = s.last < s.first ? -1 : 1;
  const int started = tp::processed;
  io::job_lock lock(io::FILENAM);

  std::string msg;
  if (un::open_unit(io::log_unit, un::native_path(io::FILENAM + ".log"), "replace", "asis", "write", &msg) != 0)
    io::stop_cond(" => Error opening file: " + io::FILENAM + ".log Unit:34", 1);
  io::LOGFIL = io::log_unit;
  write_file_banner(io::log_unit, 5);
  log_line(" => Analysis of data files of code: " + s.stem);
  log_line(ff::write("(a,i4,a,i4)", {"    between  numbers ", s.first, " and ", s.last}));
  log_line(" => The code of the starting *.pcr file is:" + io::FILENAM);
  console("");

  const std::string ext = rtrim(io::EXTDAT(1));
  // The numbers run only over the members that exist: the range is cut to
  // the lowest and highest number found in the directory, so that a range of
  // millions of numbers does not look for millions of files.
  int lo = 0, hi = 0;
  const bool found = member_range(s.stem, ext, std::min(s.first, s.last), std::max(s.first, s.last), lo, hi);
  if (found) {
    if (step > 0) {
      s.first = lo;
      s.last = hi;
    } else {
      s.first = hi;
      s.last = lo;
    }
  }

  // How the numbers are written in the names: natural width, or zero-padded
  // to the width of the first existing file of the smallest number.
  const int lowest = std::min(s.first, s.last);
  int width = -1, natural = 1;
  forma(lowest, msg, &natural);
  if (exists(series_name(s.stem, lowest, 0) + ext)) width = 0;
  for (int w = 8; width < 0 && w > natural; --w)
    if (exists(series_name(s.stem, lowest, w) + ext)) width = w;
  if (width < 0) {
    console(" => Abnormal end... Illegal format of names of data files! ");
    log_line(" => Abnormal end... Illegal format of names of data files! ");
    console(" => Press <Enter> to close this session ....");
    wait_enter();
    io::stop_cond(" => Abnormal end of the sequential mode: no data file " + s.stem + "<number>" + ext + " found", 1);
  }
  console("");
  console("    " + std::string(76, '-'));
  console(crystlib::pad("    -- Running Tessival (Version 3.75 - Oct2006-r" + std::string(tessival_2k::tessival_version) +
                            ") in sequential mode ... ",
                        80));
  console("    " + std::string(76, '-'));
  console("");

  for (int k = s.first; found; k += step) {
    io::FILEDAT(1) = series_name(s.stem, k, width);
    const std::string data = rtrim(io::FILEDAT(1));
    if (!exists(data + ext)) {
      log_line(" => Data file " + data + ext + " not found: skipped");
      console(" => Data file " + data + ext + " not found: skipped");
    } else {
      try {
        tessival(0);
      } catch (const crystlib::program_stop& stop) {
        log_line(" => Run of " + data + ext + " stopped: " + rtrim(stop.what()));
        throw;
      }
      ++tp::processed;
      std::string line = ff::write("(a,a,a,f12.3)", {"## Tessival processing : ", crystlib::pad(data, 20), ": Chi2 = ", tp::CHI2(1)});
      console(line);
      log_line(line);
      std::error_code ec;
      fs::remove(un::native_path(io::FILENAM + ".out"), ec);
      fs::remove(un::native_path(io::FILENAM + ".sum"), ec);
      for (const auto& [from, to] :
           kept_files(io::FILENAM, data, std::min(tp::NPHASE, tp::NPHT), s.prf, s.hkl, s.mic, s.dis))
        keep(from, to);
      log_line(std::string(80, '-'));
    }
    if (k == s.last) break;
  }

  console("");
  console("");
  console("    ");
  if (tp::processed == 0) console(" => No file processed! Check the input code for data files! ");
  console(ff::write("(a,i5)", {" => Number of processed files: ", tp::processed}));
  if (tp::processed == started) {
    console(" => Abnormal end...no data file of the series was processed");
    console(" => Press <Enter> to close this session ....");
    wait_enter();
    io::stop_cond(" => Sequential mode ended without processing a data file", 1);
  }
  console(" => Normal end...Details in " + io::FILENAM + ".log file");
  console(" => Press <Enter> to close this session ....");
  wait_enter();
}

}  // namespace engine
