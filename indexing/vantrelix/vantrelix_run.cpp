// The main program of vantrelix: the input file (command line or file
// dialog), the peak list read and checked, the listing and the condensed
// results opened, the searches of the dichotomy indexer run with every
// progress line in the scrolling window, the solutions shown, the files made
// from them written, and the end box.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "crystlib/fortran_format.h"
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
    in_.open(platform::os::native_path(path_));
    if (!in_) reading_error(path_, 0);
    count_ = 0;
  }
  // The next line; false at the end of the file.
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++count_;
    line = rtrim(line);
    return true;
  }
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
  auto values = [&](ff::in_list items) {
    const std::string l = r.required();
    if (ff::read(l, "*", items).iostat != 0) reading_error(r.path(), r.count());
  };
  values({in.N, in.ITYPE, in.JC, in.JT, in.JH, in.JO, in.JM, in.JTR});
  if (in.ITYPE < 1 || in.ITYPE > 4)
    input_error(" ITYPE = " + std::to_string(in.ITYPE) + ": the kind of line position must be 1 to 4 !");
  if (in.N > max_searched) {
    mess(" Only the first 50 lines will be considered !");
    in.N = max_searched;
  }
  values({in.AMAX, in.BMAX, in.CMAX, in.VOLMIN, in.VOLMAX, in.BEMIN, in.BEMAX});
  values({in.WAVE, in.POIMOL, in.DENS, in.DELDEN});
  ucp("    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift       M(N)       F(N)"
      "       N     IMP");
  ucp(std::string(125, '-'));
  // The error line: its values are counted up to its comment.
  std::string err = r.required();
  if (const std::size_t bang = err.find('!'); bang != std::string::npos) err.resize(bang);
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
  if (in.ZERO_refinement != 0 && in.ZERO_refinement != 1)
    input_error(" ZERO_refinement = " + std::to_string(in.ZERO_refinement) + ": it must be 0 or 1 !");
  // Peak lines to the end of the file.
  const bool own_errors = std::fabs(in.EPS - 1.0f) <= 1e-5f;
  std::vector<float> pos, errs;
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
    if (static_cast<int>(pos.size()) == max_peaks) {
      cut = true;
      continue;
    }
    pos.push_back(x);
    errs.push_back(e);
    front.peak_positions.push_back(x);
    front.peak_backgrounds.push_back(bkg);
  }
  front.peak_backgrounds_given = in.ISUP != 0 && !pos.empty();
  if (cut) mess(" Only the first 150 lines will be considered !");
  // Every line must have a Bragg angle.
  const float wave = in.WAVE <= 1e-5f ? 1.540598f : in.WAVE;
  for (std::size_t i = 0; i < pos.size(); ++i) {
    const float x = pos[i];
    bool bad = false;
    switch (in.ITYPE) {
      case 1: bad = x <= 0.0f || x >= 90.0f; break;
      case 2: bad = x <= 0.0f || x >= 180.0f; break;
      case 3: bad = x < wave / 2.0f; break;
      default: bad = x <= 0.0f || x > 4.0f / (wave * wave); break;
    }
    if (bad)
      input_error(" Line " + std::to_string(i + 1) + " has no Bragg angle: its d is below lambda/2 (or its angle " +
                  "is out of range) !");
  }
  // The searches take the lines by increasing Q.
  std::vector<std::size_t> order(pos.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return in.ITYPE == 3 ? pos[a] > pos[b] : pos[a] < pos[b];
  });
  std::vector<float> sp, se;
  for (std::size_t k : order) sp.push_back(pos[k]), se.push_back(errs[k]);
  v4::solut.n_stored = 0;
  std::vector<float> windows;
  vm::set_lines(in, sp, se, &windows);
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
}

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
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
    front.file_name = name.substr(0, dot);
    front.file_extension = name.substr(dot + 1);
  }
  front.base_path = front.working_directory + front.file_name;

  input_reader r(path);
  v4::init_vantrel04();
  if (crystlib::units::open_unit(listing_unit, front.base_path + ".ind", "replace") != 0)
    reading_error(front.base_path + ".ind", 0);
  if (crystlib::units::open_unit(v4::condensed_unit, front.base_path + ".ucp", "replace") != 0)
    reading_error(front.base_path + ".ucp", 0);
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
