// Sequential mode of the windowed engine: one control file refined against a
// numbered series of data files, one whole run per file; questions, replies
// and progress lines go through the main window, the engine's messages of
// the runs into the log file, and the kept result files are copied by the
// kit's file operations.
#include <algorithm>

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
namespace un = crystlib::units;
namespace gp = zv_tqgraph_params;
using crystlib::rtrim;
using crystlib::trim;
using io::mess_cons;

namespace {

constexpr std::size_t data_code_length = 256;

struct series {
  std::string code;  // the data files' stem (yy for yynnn.dat)
  int first = 0, last = 0;
  bool prf = false, hkl = false, mic = false, dis = false;
};

[[noreturn]] void command_error() {
  mess_cons("  ==> Error in command line! ");
  io::stop_cond("Tessival stopped!", 1);
  throw crystlib::program_stop("Tessival stopped!");  // not reached
}

std::string reply() {
  std::string line;
  realwin::read_scroll_line(gp::main_window, line);
  return line;
}

bool yes(const std::string& s) { return !s.empty() && (s[0] == 'y' || s[0] == 'Y'); }

bool exists(const std::string& name) { return platform::os::file_exists(platform::os::native_path(name)); }

// The text after its first blank, left-adjusted; false when there is no blank.
bool drop_word(std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return false;
  text = trim(text.substr(blank));
  return true;
}

series ask_series() {
  series s;
  mess_cons("  ==> Code of the starting *.pcr file (xx for xx.pcr): ");
  io::FILENAM = crystlib::cut(trim(reply()), io::len_file);
  mess_cons("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq,...)");
  mess_cons(ff::write("(a,a,a)", {std::string(31, ' ') + "(<cr> =",
                                  crystlib::pad(io::FILENAM, std::max<std::size_t>(17, io::FILENAM.size())), "): "}));
  std::string data = trim(reply());
  s.code = crystlib::cut(data.empty() ? io::FILENAM : data, data_code_length);
  mess_cons("  ==> Extension of the data files (<cr> = .dat): ");
  std::string ext = trim(reply());
  // Cut, a longer extension would name other files than the series'.
  if (ext.size() > static_cast<std::size_t>(io::len_EXTDAT)) io::stop_cond(io::data_extension_too_long(s.code + ext), 1);
  io::EXTDAT(1) = ext.empty() ? std::string(".dat") : ext;
  const std::string shown = crystlib::pad(io::EXTDAT(1), io::len_EXTDAT);
  for (auto [text, value] : {std::pair{"  ==> Number of the starting *", &s.first},
                             {"  ==> Number of the     last *", &s.last}}) {
    mess_cons(std::string(text) + shown + " file: ");
    if (!ff::read(reply(), "*", {*value})) command_error();
  }
  for (auto [text, flag] : {std::pair{"  ==> Do you want to save PRF files (<cr>=n)?: ", &s.prf},
                            {"  ==> Do you want to save HKL files of each phase (<cr>=n)?: ", &s.hkl},
                            {"  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ", &s.mic},
                            {"  ==> Do you want to save DIS files of each phase (<cr>=n)?: ", &s.dis}}) {
    mess_cons(text);
    *flag = yes(reply());
  }
  return s;
}

// code data first last [PRF HKL MIC DIS flags, one character each] [counter]
series read_series(std::string_view text) {
  series s;
  std::string rest = trim(text);
  std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) command_error();
  io::FILENAM = crystlib::cut(rest.substr(0, blank), io::len_file);
  rest = trim(rest.substr(blank));
  blank = rest.find(' ');
  if (blank == std::string::npos) command_error();
  const std::string data = rest.substr(0, blank);
  rest = trim(rest.substr(blank));
  if (!ff::read(rest, "*", {s.first, s.last})) command_error();
  // Stem and extension as the console engine splits a series' data name: a
  // full stop in a folder's name (run.2026/ab) starts no extension, and one
  // that does not fit stops the run (cut, it would name other files).
  if (tessival_2k::name_dot(data) != std::string::npos) {
    const io::data_file_name d = io::data_file_fitting(data);
    s.code = crystlib::cut(d.name, data_code_length);
    io::EXTDAT(1) = d.extension;
  } else {
    s.code = crystlib::cut(data, data_code_length);
    io::EXTDAT(1) = ".dat";
  }
  if (!drop_word(rest) || !drop_word(rest)) return s;
  for (bool* flag : {&s.prf, &s.hkl, &s.mic, &s.dis}) {
    *flag = yes(rest);
    rest = rest.empty() ? rest : trim(rest.substr(1));
  }
  if (!rest.empty() && !ff::read(rest, "*", {tp::processed})) tp::processed = 0;
  return s;
}

std::string program_line() { return trim(tessival_2k::title_line()); }

}  // namespace

void zv_cyc(std::string_view text) {
  io::FILENAM.clear();
  io::EXTDAT(1).clear();
  io::LOGFIL = un::stdout_unit;
  tp::processed = 0;
  series s = trim(text).empty() ? ask_series() : read_series(text);
  const int step = s.last < s.first ? -1 : 1;
  const std::string code = rtrim(io::FILENAM), ext = rtrim(io::EXTDAT(1));
  io::job_lock lock(io::FILENAM);

  std::string msg;
  if (un::open_unit(io::log_unit, un::native_path(code + ".log"), "replace", "asis", "write", &msg) != 0)
    io::stop_cond(" => Error opening file: " + code + ".log Unit:34", 1);
  auto log = [](const std::string& l) { un::write_record(io::log_unit, l); };
  const std::string stars = "     " + std::string(3, ' ') + std::string(58, '*');
  for (const std::string& l : std::initializer_list<std::string>{
           std::string(), std::string(), stars, "        " + program_line(), stars,
        "           Rietveld, Profile Matching & Integrated Intensity",
        "                Refinement of X-ray and/or Neutron Data",
        "             (Multi_Pattern: Windows-version - Sequential mode)", std::string(),
        "                          L O G   F I L E", std::string(), std::string()})
    log(l);
  log(" => Analysis of data files of code: " + rtrim(s.code));
  log(ff::write("(2(a,i4))", {"    between  numbers ", s.first, " and ", s.last}));
  log(" => The code of the starting *.pcr file is:" + code);

  const std::string banner_stars = std::string(8, ' ') + std::string(58, '*');
  for (const std::string& l : std::initializer_list<std::string>{
           std::string(), banner_stars, std::string(8, ' ') + program_line(), banner_stars,
        std::string(23, ' ') + "M U L T I -- P A T T E R N",
        std::string(12, ' ') + "Rietveld, Profile Matching & Integrated Intensity",
        std::string(17, ' ') + "Refinement of X-ray and/or Neutron Data", std::string(27, ' ') + "Sequential Mode",
        std::string()})
    mess_cons(l);

  // How the numbers are written in the names: natural width, or zero-padded
  // to the widest field (8 digits down) under which the smallest number exists.
  const std::string stem = rtrim(s.code);
  const int lowest = std::min(s.first, s.last);
  int digits = 9;
  forma(lowest, msg, &digits);
  int width = -1;
  if (exists(series_name(stem, lowest, 0) + ext)) width = 0;
  for (int w = 8; width < 0 && w > digits; --w)
    if (exists(series_name(stem, lowest, w) + ext)) width = w;
  if (width < 0) {
    // The name the search left: the data code, a zero and the first digits.
    std::string left = stem + "00000000";
    if (digits < 8) left = stem + "0" + std::to_string(lowest).substr(0, static_cast<size_t>(digits - 1));
    mess_cons(" => Abnormal end... Illegal format of names of data files!");
    mess_cons(" => files: " + left + ext);
    mess_cons(" => Press <Enter> to close this session ....");
    reply();
    return;
  }

  mess_cons("");
  mess_cons("    " + std::string(76, '-'));
  mess_cons("    -- Running " + program_line().substr(11, program_line().size() - 14) + " in sequential mode ...");
  mess_cons("    " + std::string(76, '-'));
  mess_cons("");
  io::LOGFIL = io::log_unit;
  for (int k = s.first;; k += step) {
    io::FILEDAT(1) = series_name(stem, k, width);
    const std::string data = rtrim(io::FILEDAT(1));
    if (exists(data + ext)) {
      remove_stale_stop_request();
      tessival(0);
      ++tp::processed;
      io::LOGFIL = un::stdout_unit;
      mess_cons(ff::write("(t6,a,t60,a,g12.3)", {" ## Tessival processing " + data + ext, ": Chi2 = ", tp::CHI2(1)}));
      io::LOGFIL = io::log_unit;
      realwin::delete_file(code + ".out");
      realwin::delete_file(code + ".sum");
      for (const auto& [from, to] :
           kept_files(code, data, std::min(tp::NPHASE, tp::NPHT), s.prf, s.hkl, s.mic, s.dis))
        if (exists(from)) realwin::copy_file(from, to, true);
      log(std::string(80, '-'));
    }
    if (k == s.last) break;
  }
  io::LOGFIL = un::stdout_unit;
  if (tp::processed == 0) {
    mess_cons(" WARNING!: No file processed! Check the input code for data files! ");
    return;
  }
  io::message_cons(" Number of processed files: ", tp::processed, 0.0f, 1);
  mess_cons(" => Normal end...Details in " + code + ".log file");
  mess_cons(" => Press <Enter> to close this session ....");
  reply();
}

}  // namespace engine::windowed
