// The main program of vantrelix: the input file (command line or file
// dialog), the peak list read and checked, the listing and the condensed
// results opened, the searches of the dichotomy indexer run with every
// progress line in the scrolling window, the solutions shown, the files made
// from them written, and the end box.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"
#include "indexing/vantrel/vt04_main.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/text_helpers/text_helpers.h"

namespace indexing::vantrelix {

namespace ff = crystlib::fortran_format;
namespace v4 = indexing::vantrel04;
namespace vm = indexing::vt04_main;
using vantrel_mess::mess;

namespace {

constexpr int listing_unit = 8;
constexpr int max_peaks = 150;  // the size of the line arrays
constexpr int max_searched = 50;

std::string rtrim(const std::string& s) {
  const std::size_t e = s.find_last_not_of(" \r");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void lst(const std::string& text) { v4::listing_line(text); }
void ucp(const std::string& text) { crystlib::units::write_record(v4::condensed_unit, text); }

// The input file read line by line with its line count for the messages.
class input_reader {
 public:
  explicit input_reader(const std::string& path) : path_(path) { open(); }
  void open() {
    in_.close();
    in_.clear();
    // A named pipe or a device would give lines without end.
    const std::string problem = crystlib::file_checks::input_file_problem(path_);
    if (!problem.empty() && problem != "not found") reading_error(path_, 0, "(" + problem + ")");
    in_.open(platform::os::native_path(path_));
    if (!in_) reading_error(path_, 0);
    count_ = 0;
  }
  // The next line; false at the end of the file. A line longer than any of
  // the input's is refused at once, not read whole.
  bool next(std::string& line) {
    const auto st = crystlib::file_checks::read_line_bounded(in_, line, max_line);
    if (st == crystlib::file_checks::line_status::end) return false;
    if (st == crystlib::file_checks::line_status::too_long)
      reading_error(path_, count_ + 1, "(A LINE LONGER THAN " + std::to_string(max_line) + " CHARACTERS)");
    // A byte-order mark some editors put before the first line is no text.
    if (count_ == 0) crystlib::units::drop_utf8_bom(line);
    ++count_;
    line = rtrim(line);
    return true;
  }
  static constexpr std::size_t max_line = 4096;
  // The next line, which must exist.
  std::string required() {
    std::string line;
    if (!next(line)) reading_error(path_, count_ + 1);
    return line;
  }
  int count() const { return count_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ifstream in_;
  int count_ = 0;
};

void banner() {
  const std::string pad(7, ' ');
  auto boxed = [&](const std::string& t) {
    const int w = 44, left = (w - static_cast<int>(t.size())) / 2;
    mess(pad + "*" + std::string(left, ' ') + t + std::string(w - left - t.size(), ' ') + "*");
  };
  mess("");
  mess(pad + std::string(46, '*'));
  boxed("Program VANTRELIX");
  boxed("POWDER PATTERN INDEXING WITH THE");
  boxed("DICHOTOMY METHOD");
  boxed("");
  mess(pad + std::string(46, '*'));
  mess("");
}

// A value of the input the searches cannot use: the reason and the line
// quoted go to the listing and the message box, and the run ends.
[[noreturn]] void refuse_value_at(const input_reader& r, int number, const std::string& line, const std::string& reason) {
  const std::string first = " ! ERROR READING THE " + r.path() + " FILE AT LINE " + std::to_string(number) + ": " + reason;
  const std::string quoted = "   \"" + line.substr(0, 200) + "\"";
  lst(first);
  lst(quoted);
  mess(first);
  mess(quoted);
  realwin::message_box(trimmed(first) + "\n" + quoted, "VANTRELIX");
  throw crystlib::program_stop(first + "\n" + quoted, 1);
}
[[noreturn]] void refuse_value(const input_reader& r, const std::string& line, const std::string& reason) {
  refuse_value_at(r, r.count(), line, reason);
}

std::string number_text(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// What each value of the input can be: finite and within [lo, hi].
struct value_range {
  const char* name;
  float* value;
  double lo, hi;
};
void check_values(const input_reader& r, const std::string& line, std::initializer_list<value_range> values) {
  for (const value_range& v : values)
    if (!(std::isfinite(*v.value) && *v.value >= v.lo && *v.value <= v.hi))
      refuse_value(r, line,
                   std::string(v.name) + " = " + number_text(*v.value) + " is outside " + number_text(v.lo) + " to " +
                       number_text(v.hi));
}

// The input values, the peak lines and their checks; fills the records of
// the searches and writes the input part of the listing.
void read_input(input_reader& r, vm::vantrel_input& in) {
  std::string line;
  // Comment lines, then the free line written by the plotters.
  do line = r.required();
  while (!line.empty() && line[0] == '#');
  line = r.required();
  if (line.rfind("! INSTRM:", 0) == 0) {
    int code = 0;
    if (ff::read(line.substr(line.find(':') + 1), "(I3)", {code}).iostat != 0) reading_error(r.path(), r.count());
    front.instrument_code = code;
  } else {
    front.instrument_code = -99;
    r.open();
  }
  ucp(ff::write("(A,I3)", {"   . INSTRM:", front.instrument_code}));
  std::string title = r.required();
  title.resize(64, ' ');
  std::string l;
  auto values = [&](ff::in_list items) {
    l = r.required();
    if (ff::read(l, "*", items).iostat != 0) reading_error(r.path(), r.count());
  };
  values({in.N, in.ITYPE, in.JC, in.JT, in.JH, in.JO, in.JM, in.JTR});
  if (const std::string bad = vm::bad_system_switch(in); !bad.empty()) refuse_value(r, l, bad);
  if (in.ITYPE < 1 || in.ITYPE > 4)
    input_error(" ITYPE = " + std::to_string(in.ITYPE) + ": the kind of line position must be 1 to 4 !");
  if (in.N > max_searched) {
    mess(" Only the first 50 lines will be considered !");
    in.N = max_searched;
  }
  // A zero or blank value takes its default; beyond these limits the
  // searches' steps and volume shells are no longer counts an integer holds.
  values({in.AMAX, in.BMAX, in.CMAX, in.VOLMIN, in.VOLMAX, in.BEMIN, in.BEMAX});
  check_values(r, l,
               {{"AMAX", &in.AMAX, 0, 200}, {"BMAX", &in.BMAX, 0, 200}, {"CMAX", &in.CMAX, 0, 200},
                {"VOLMIN", &in.VOLMIN, 0, 1e6}, {"VOLMAX", &in.VOLMAX, 0, 1e6}, {"BEMIN", &in.BEMIN, 0, 180},
                {"BEMAX", &in.BEMAX, 0, 180}});
  values({in.WAVE, in.POIMOL, in.DENS, in.DELDEN});
  check_values(r, l,
               {{"WAVE", &in.WAVE, 0, 100}, {"POIMOL", &in.POIMOL, 0, 1e7}, {"DENS", &in.DENS, 0, 100},
                {"DELDEN", &in.DELDEN, 0, 100}});
  ucp("    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift       M(N)       F(N)"
      "       N     IMP");
  ucp(std::string(125, '-'));
  // The error line: its values are counted up to its comment.
  std::string err = r.required();
  if (const std::size_t bang = err.find('!'); bang != std::string::npos) err.resize(bang);
  // A tab between two values parts them as a blank does (the column count
  // knew only blanks, so "0.03<tab>10." was one value and stopped the run).
  std::replace(err.begin(), err.end(), '\t', ' ');
  int columns = 1;
  bool ok = true;
  text_helpers::nombre_de_colonnes(err, columns, ok, false);
  if (rtrim(err).empty() || columns < 2) {
    lst(" ERROR IN READING !");
    mess(" ERROR IN READING !");
    throw crystlib::program_stop(" ERROR IN READING !", 1);
  }
  ff::io_status st;
  switch (columns) {
    case 2: st = ff::read(err, "*", {in.EPS, in.FOM}); break;
    case 3: st = ff::read(err, "*", {in.EPS, in.FOM, in.ISUP}); break;
    case 5: st = ff::read(err, "*", {in.EPS, in.FOM, in.N_IMP, in.ZERO_search, in.ZERO_refinement}); break;
    case 6: st = ff::read(err, "*", {in.EPS, in.FOM, in.N_IMP, in.ZERO_search, in.ZERO_refinement, in.ISUP}); break;
    default: reading_error(r.path(), r.count());
  }
  if (st.iostat != 0) reading_error(r.path(), r.count());
  check_values(r, err, {{"EPS", &in.EPS, 0, 1}, {"FOM", &in.FOM, 0, 1e6}, {"ZERO", &in.ZERO_search, -1e3, 1e3}});
  if (in.N_IMP < -max_peaks || in.N_IMP > max_peaks)
    refuse_value(r, err, "N_IMP = " + std::to_string(in.N_IMP) + " is outside -150 to 150");
  if (in.ZERO_refinement != 0 && in.ZERO_refinement != 1)
    input_error(" ZERO_refinement = " + std::to_string(in.ZERO_refinement) + ": it must be 0 or 1 !");
  // Peak lines to the end of the file.
  const bool own_errors = std::fabs(in.EPS - 1.0f) <= 1e-5f;
  std::vector<float> pos, errs;
  std::vector<std::pair<int, std::string>> where;  // file line and text of each peak line
  front.peak_positions.clear();
  front.peak_backgrounds.clear();
  bool cut = false;
  while (r.next(line)) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    float x = 0, e = 0, extra = 0, bkg = 0;
    ff::io_status s;
    if (own_errors)
      s = in.ISUP == 0 ? ff::read(line, "*", {x, e}) : ff::read(line, "*", {x, e, extra, bkg});
    else
      s = in.ISUP == 0 ? ff::read(line, "*", {x}) : ff::read(line, "*", {x, extra, bkg});
    if (s.iostat != 0) reading_error(r.path(), r.count());
    {
      // Every line must have a Bragg angle, and a d the searches' integer
      // scale of 1/d**2 (1e8 per A**-2) holds: 0.22 A up to 10000 A.
      const float wave = in.WAVE <= 1e-5f ? 1.540598f : in.WAVE;
      const double rd = 3.14159265358979 / 180.0;
      double d = 0;
      bool bragg = std::isfinite(x);
      switch (in.ITYPE) {
        case 1: bragg = bragg && x > 0.0f && x < 90.0f, d = wave / (2.0 * std::sin(x * rd)); break;
        case 2: bragg = bragg && x > 0.0f && x < 180.0f, d = wave / (2.0 * std::sin(x * rd / 2.0)); break;
        case 3: bragg = bragg && x >= wave / 2.0f, d = x; break;
        default: bragg = bragg && x > 0.0f && x <= 4.0f / (wave * wave), d = 1.0 / std::sqrt(std::fabs(x)); break;
      }
      if (!bragg)
        refuse_value(r, line, "the line position " + number_text(x) +
                                  " has no Bragg angle (its d is below lambda/2 or its angle is out of range)");
      if (!(d >= 0.22 && d <= 1e4))
        refuse_value(r, line, "the line position " + number_text(x) + " gives d = " + number_text(d) +
                                  " A, outside 0.22 to 10000 A");
      if (own_errors && !(std::isfinite(e) && e >= 0.0f && e <= std::fabs(x)))
        refuse_value(r, line, "the line error " + number_text(e) + " is outside 0 to the position " + number_text(x));
      if (in.ISUP != 0 && !(std::isfinite(bkg) && std::fabs(bkg) <= 1e30f))
        refuse_value(r, line, "the background value " + number_text(bkg) + " is not a finite number");
    }
    if (static_cast<int>(pos.size()) == max_peaks) {
      cut = true;
      continue;
    }
    pos.push_back(x);
    errs.push_back(e);
    where.emplace_back(r.count(), line);
    front.peak_positions.push_back(x);
    front.peak_backgrounds.push_back(bkg);
  }
  front.peak_backgrounds_given = in.ISUP != 0 && !pos.empty();
  using unit = indexing::pcr_module::pcr_record::unit;
  static const unit units[] = {unit::theta, unit::two_theta, unit::d, unit::inverse_d2};
  front.peak_unit = units[in.ITYPE - 1];
  if (cut) mess(" Only the first 150 lines will be considered !");
  // The searches take the lines by increasing Q.
  std::vector<std::size_t> order(pos.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return in.ITYPE == 3 ? pos[a] > pos[b] : pos[a] < pos[b];
  });
  std::vector<float> sp, se;
  for (std::size_t k : order) sp.push_back(pos[k]), se.push_back(errs[k]);
  // A line written twice among those searched cannot be indexed by the one
  // reflection it is: the search then ends on a larger cell (twice or four
  // times the volume) with a high figure of merit. Each repeat is said in
  // the window and, below the lines, in the listing.
  std::vector<std::string> repeats;
  for (std::size_t k = 1; k < order.size() && static_cast<int>(k) < in.N; ++k)
    if (sp[k] == sp[k - 1]) {
      const int a = std::min(where[order[k - 1]].first, where[order[k]].first);
      const int b = std::max(where[order[k - 1]].first, where[order[k]].first);
      const std::string t = " WARNING: THE LINE AT FILE LINE " + std::to_string(b) + " REPEATS THE POSITION " +
                            number_text(sp[k]) + " OF FILE LINE " + std::to_string(a) +
                            ": A REPEATED LINE LEADS TO A LARGER CELL, REMOVE IT !";
      mess(t);
      repeats.push_back(t);
    }
  v4::solut.n_stored = 0;
  std::vector<float> windows;
  vm::set_lines(in, sp, se, &windows);
  // The window of every line must stay above the d the searches' integer
  // scale holds: a first box edge of d - window near 0 (an error as large as
  // its 2theta) overflowed the scale of 1/d**2.
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    const float low = v4::dsd.line_pos(i) - v4::dsd.line_err(i);
    if (!(low >= 0.22f))
      refuse_value_at(r, where[order[k]].first, where[order[k]].second,
                      "the window of the line reaches d = " + number_text(low) + " A, below 0.22 A (its error is too large)");
  }
  front.wavelength = in.WAVE;

  // The listing of the input.
  lst("1");
  lst(" " + std::string(6, ' ') + std::string(68, '-'));
  lst(" " + std::string(6, ' ') + "| " + title + " |");
  lst(" " + std::string(6, ' ') + std::string(68, '-'));
  lst("");
  lst(std::string(36, ' ') + "INPUT DATA");
  lst(std::string(36, ' ') + std::string(10, '*'));
  lst(std::string(12, ' ') + "EXPERIMENTAL" + std::string(35, ' ') + "EXPERIMENTAL");
  static const char* const kinds[] = {
      "               THETA                                           ERROR",
      "              2-THETA                                          ERROR",
      "              D VALUES                                         ERROR",
      "              Q VALUES                                         ERROR"};
  lst(kinds[in.ITYPE - 1]);
  lst("");
  const std::vector<float>& xs = sp;
  for (int i = 0; i < in.N; ++i)
    lst(ff::write(in.ITYPE == 3 ? "(11X,F10.4,37X,F10.4)" : "(11X,F10.3,36X,F10.3)", {xs[i], windows[i]}));
  if (!repeats.empty()) lst("");
  for (const std::string& t : repeats) lst(t);
}

}  // namespace

void read_peak_list(const std::string& path, vm::vantrel_input& in) {
  input_reader r(path);
  read_input(r, in);
}

namespace {

// The solutions of the condensed results in the window; their number.
int show_solutions() {
  const std::string file = front.base_path + ".ucp";
  std::ifstream in(platform::os::native_path(file));
  mess("");
  std::string line;
  for (int k = 0; k < 6; ++k)
    if (!in || !std::getline(in, line)) {
      realwin::message_box("ERROR IN READING THE " + file + " FILE !", "VANTRELIX");
      throw crystlib::program_stop("ERROR IN READING THE " + file + " FILE !", 1);
    }
  int n = 0;
  while (std::getline(in, line)) {
    if (rtrim(line).empty()) continue;
    if (n++ == 0) {
      mess(std::string(125, '='));
      mess("");
      mess(std::string(20, ' ') + " V A N T R E L 0 4    S O L U T I O N (S)");
      mess("");
      mess("    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry  Volume(A3)   zero_shift       M(N) "
           "      F(N)       N     IMP");
      mess("");
    }
    mess(line);
  }
  if (n == 0) {
    mess("                ! N O   S O L U T I O N !");
    mess("");
  } else {
    mess("");
    mess("");
    mess(std::string(125, '='));
    mess("");
  }
  return n;
}

void main_program(const std::vector<std::string>& args) {
  std::string path;
  if (args.empty()) {
    std::string name;
    if (!realwin::get_open_file_name(name, "Select input VTI file:", front.working_directory,
                                     {{"VTI FILES", "*.VTI;*.VTI04;*.in"}}))
      throw crystlib::program_stop("no input file", 0);
    path = name;
  } else {
    path = args[0];
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  }
  front.input_path = path;
  std::string name;
  text_helpers::get_name_directory(path, name, front.working_directory);
  front.file_name = name;
  front.file_extension.clear();
  // A dot that begins the name (a hidden file's) is part of it: ".run.vti"
  // gives ".run.ind", where the cut at it named every file ".ind", "_1.pcr".
  if (const std::size_t dot = name.find('.', 1); dot != std::string::npos) {
    front.file_name = name.substr(0, dot);
    front.file_extension = name.substr(dot + 1);
  }
  front.base_path = front.working_directory + front.file_name;
  // The listing and the condensed results are created before the input is
  // read: an input named like one of them would be lost.
  for (const char* ext : {".ind", ".ucp"})
    if (crystlib::units::same_file(front.base_path + ext, platform::os::native_path(path))) {
      const std::string text = " ! THE OUTPUT FILE " + front.base_path + ext + " WOULD REPLACE THE INPUT FILE " +
                               rtrim(path) + ": GIVE THE INPUT FILE ANOTHER NAME !";
      realwin::message_box(trimmed(text), "VANTRELIX");
      throw crystlib::program_stop(text, 1);
    }

  input_reader r(path);
  v4::init_vantrel04();
  // An output that cannot be created says what to do (a read-only folder).
  auto cannot_create = [](const std::string& file) {
    const std::string advice = crystlib::file_checks::output_advice(file);
    reading_error(file, 0, advice.empty() ? advice : advice.substr(1));
  };
  if (crystlib::units::open_unit(listing_unit, front.base_path + ".ind", "replace") != 0)
    cannot_create(front.base_path + ".ind");
  if (crystlib::units::open_unit(v4::condensed_unit, front.base_path + ".ucp", "replace") != 0)
    cannot_create(front.base_path + ".ucp");
  ucp(" VANTREL CONDENSED RESULTS: ");
  ucp("   . input  file: " + rtrim(path));
  ucp("   . output file: " + front.base_path + ".ind");

  const std::string shown_dir =
      front.working_directory.empty() ? platform::os::current_directory() + "/" : front.working_directory;
  mess("");
  mess(" . Working directory : " + shown_dir);
  mess(" . input file        : " + front.file_name + (front.file_extension.empty() ? "" : "." + front.file_extension));
  mess(" . output file       : " + front.file_name + ".ind");
  mess("");
  mess(std::string(80, '-'));
  mess("");
  mess("");

  vm::vantrel_input in;
  read_input(r, in);
  vm::run_searches(in);

  mess("");
  v4::write_total_time();
  v4::write_references();
  crystlib::units::close_unit(v4::condensed_unit);
  crystlib::units::close_unit(listing_unit);
  mess("");
  mess("");
  mess(std::string(10, ' ') + " >>>>> PLEASE READ THE VANTREL OUTPUT FILE: " + front.file_name + ".ind <<<<<");
  mess("");
  mess("");
  if (show_solutions() > 0) {
    if (front.instrument_code >= 0) creation_fichiers_pcr(front.base_path);
    creation_fichiers_cry(front.base_path);
  }
}

}  // namespace

int run(const std::vector<std::string>& args) {
  front = front_data{};
  get_setting_file_name();
  const settings_record& s = front.settings;
  const int font = realwin::select_font("courier", 8);
  front.main_window = realwin::create_main_window({.title = "VANTREL04",
                                                   .left = s.x_pos,
                                                   .top = s.y_pos,
                                                   .width = s.width,
                                                   .height = s.height,
                                                   .style = realwin::WS_SCROLL_TEXT,
                                                   .font = font,
                                                   .close = [](int) { return 0; }});
  const int w = front.main_window;
  vantrel_mess::progress.clear();
  // A blank progress line is two blanks, never an empty window line.
  vantrel_mess::progress.connect(
      [w](const std::string& line) { realwin::write_scroll_line(w, line, static_cast<int>(line.size())); });
  banner();
  int status = 0;
  try {
    main_program(args);
  } catch (const crystlib::program_stop& e) {
    status = e.status();
  }
  crystlib::units::close_unit(v4::condensed_unit);
  crystlib::units::close_unit(listing_unit);
  status = end_box(status);
  vantrel_mess::progress.connect({});
  realwin::destroy_window(w);
  return status;
}

}  // namespace indexing::vantrelix
