// Module supercell_var: input file and echo, reciprocal metric, reflection
// list, sorting and random cells; the program's main sequence. The two
// searches are in wsupercell_search.cpp.
#include "tools/supercell/wsupercell.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/program_stop.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/supercell/sup_mod.h"

namespace supercell::supercell_var {

namespace ff = crystlib::fortran_format;
using window_module::mess;

namespace {

// The line of a fatal input error: shown, then the program stops.
[[noreturn]] void stop(const std::string& message) {
  mess(message);
  throw crystlib::program_stop(message, 1);
}

// Free-format read of the values of one record; false when the record does
// not hold them all.
bool read_values(const std::string& line, ff::in_list items) {
  return static_cast<bool>(ff::read(line.substr(0, 120), "*", items));
}

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

namespace rc = crystlib::read_checks;

// Stops on a refusal text that is not empty: the message in the window, the
// search not started.
void refuse_if(const std::string& message) {
  if (!message.empty()) stop(" => " + message);
}

}  // namespace

void reset() { sv = supercell_data{}; }

void wfile(std::string line) { sv.out_lines.push_back(std::move(line)); }

void both(const std::string& line, bool file) {
  mess(line);
  if (file) wfile(line);
}

namespace {

// Writes the result file from the lines collected so far (replace by rename);
// false, with the message and what to do on the screen, when it cannot.
bool flush_output() {
  if (sv.outfile.empty()) return false;
  std::string msg;
  if (crystlib::units::write_file_replacing(platform::os::native_path(sv.outfile), sv.out_lines, &msg) == 0)
    return true;
  mess(" => Error writing the file " + sv.outfile + " (" + msg + ")");
  // What to do goes on a line of its own: the window cuts a line at 132
  // characters, which a long file name would reach.
  if (const std::string advice = crystlib::file_checks::output_advice(sv.outfile); !advice.empty())
    mess("   " + advice);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- input

namespace {

// Reads lines of the file from line index *pos on until one whose first
// non-blank character (tabs counting as blanks) is not "!"; returns it left-adjusted (first 120
// characters). False at the end of the file.
bool get_texte(const std::vector<std::string>& lines, std::size_t& pos, std::string& line) {
  while (pos < lines.size()) {
    std::string l = lines[pos++].substr(0, 120);
    // A tab before or between the values stands for a blank, so that a
    // comment indented by a tab is still one.
    std::replace(l.begin(), l.end(), '\t', ' ');
    const std::size_t first = l.find_first_not_of(' ');
    l = first == std::string::npos ? std::string() : l.substr(first);
    if (!l.empty() && l[0] == '!') continue;
    line = rtrim(l);
    return true;
  }
  return false;
}

}  // namespace

void input_data(const std::vector<std::string>& lines) {
  supercell_data& s = sv;
  std::size_t pos = 0;
  std::string line;
  // The place of the record just read: get_texte leaves pos after it.
  auto at = [&] { return rc::place{s.infile, static_cast<int>(pos), lines[pos - 1]}; };
  auto in_range = [&](std::string_view what, double v, double lo, double hi) {
    refuse_if(rc::check_range(at(), what, v, lo, hi));
  };
  // A record that is missing or cannot be read: the file and the line
  // quoted, or where the file ends.
  auto refuse_record = [&](bool got, std::string_view what) {
    if (got) stop(" => " + rc::refusal(at(), what));
    stop(" => " + rc::refusal(rc::place{s.infile, 0, ""}, what) + ": the file ends after line " +
         std::to_string(lines.size()));
  };
  auto record = [&](std::string_view what, ff::in_list items) {
    const bool got = get_texte(lines, pos, line);
    if (!got || !read_values(line, items)) refuse_record(got, what);
  };
  if (lines.empty()) stop(" => " + rc::refusal(rc::place{s.infile, 0, ""}, "Error reading the title of the input file") +
                          ": the file is empty");
  s.title = rtrim(lines[0].substr(0, 80));
  pos = 1;
  // Record 2.
  record("Error reading NOBS, Nsol, Idat, Ind & Kvt", {s.NOBS, s.TOL, s.Nsol, s.Idat, s.Ind, s.Kvt});
  if (s.NOBS > max_obs) refuse_record(true, ff::write("(A,I2)", {"Too many lines!, the maximum is: ", max_obs}));
  if (s.NOBS < 1) refuse_record(true, "The number of observations must be at least 1");
  if (s.Idat != 1 && s.Idat != 2) refuse_record(true, "Invalid Idat parameter: 1 for 2theta, 2 for 1/d!");
  // The tolerance in degrees 2theta or in 1/angstroms: a value that small
  // would ask for a grid of points no search finishes.
  refuse_if(rc::check_above(at(), "the tolerance", s.TOL, 0.0, s.Idat == 1 ? 10.0 : 1.0));
  // Record 3.
  record("Error reading cell parameters & Wavelength",
         {s.cell(1), s.cell(2), s.cell(3), s.cell(4), s.cell(5), s.cell(6), s.lambda});
  {
    const float lengths[3] = {s.cell(1), s.cell(2), s.cell(3)}, angles[3] = {s.cell(4), s.cell(5), s.cell(6)};
    refuse_if(rc::check_cell(at(), lengths, angles));
    refuse_if(rc::check_range(at(), "the wavelength", s.lambda, 0.01, rc::max_wavelength));
  }
  // Records 4: the observations.
  constexpr float to_rad = 0.0174532924f;
  for (int i = 1; i <= s.NOBS; ++i) {
    record("Error reading list of input data (2theta/ d*)", {s.xobs(i)});
    // A satellite beyond d = 10000 angstroms (2theta 1e-45) would make the
    // expected R-factor, a sum of tolerances over positions, infinite.
    if (s.Idat == 1)
      refuse_if(rc::check_above(at(), "the position 2theta (degrees)", s.xobs(i), 0.0, 180.0));
    else
      refuse_if(rc::check_above(at(), "the position 1/d (1/angstroms)", s.xobs(i), 0.0, 2.0 / s.lambda));
    const double d = s.Idat == 1 ? s.lambda / (2.0 * std::sin(s.xobs(i) / 2.0 * 0.017453292519943295)) : 1.0 / s.xobs(i);
    if (!(d <= 10000.0))
      stop(" => " + rc::refusal(at(), "the position gives d = " + crystlib::trim(ff::write("(G12.5)", {d})) +
                                          " angstroms, beyond 10000"));
    if (s.Idat == 1) {
      s.TTobs(i) = s.xobs(i);
      const float theta = s.xobs(i) / 2.0f * to_rad;
      s.Sobs(i) = 2.0f * std::sin(theta) / s.lambda;
      s.dSobs(i) = s.TOL * to_rad * std::cos(theta) / s.lambda;
    } else {
      s.Sobs(i) = s.xobs(i);
      s.dSobs(i) = s.TOL;
      s.TTobs(i) = 2.0f * std::asin(s.lambda * s.xobs(i) / 2.0f) * 57.29578f;
    }
  }
  s.Rexp = 0.0f;
  for (int i = 1; i <= s.NOBS; ++i) s.Rexp += s.dSobs(i) / s.Sobs(i);
  s.Rexp *= 100.0f;

  if (s.Kvt == 0) {
    record("Error reading IaMax, IbMax & IcMax", {s.IaMax, s.IbMax, s.IcMax});
    // The listing prints them in I2 fields.
    for (int m : {s.IaMax, s.IbMax, s.IcMax}) in_range("a multiple of the cell (IaMax, IbMax, IcMax)", m, 0, 99);
    // Records 6 and 7 are optional: without both, the cell as read is the
    // only basic cell.
    const bool r6 = get_texte(lines, pos, line) && read_values(line, {s.NTRIALS, s.CSYSTEM});
    if (!r6) s.NTRIALS = 1;
    if (r6) in_range("the number of trials", s.NTRIALS, 0, 100000);
    float d[6] = {};
    if (get_texte(lines, pos, line) && read_values(line, {d[0], d[1], d[2], d[3], d[4], d[5]})) {
      // The random cells stay cells: lengths above 0.1 angstroms, angles
      // within 0 and 180 degrees.
      for (int j = 0; j < 3; ++j) in_range("a range of a cell length", d[j], -(s.cell(j + 1) - 0.1f), s.cell(j + 1) - 0.1f);
      for (int j = 3; j < 6; ++j) {
        const double lim = std::min(s.cell(j + 1), 180.0f - s.cell(j + 1)) - 0.01;
        in_range("a range of a cell angle", d[j], -lim, lim);
      }
      for (int j = 1; j <= 6; ++j) {
        s.cell_min(j) = s.cell(j) - d[j - 1];
        s.cell_max(j) = s.cell(j) + d[j - 1];
      }
    } else {
      s.NTRIALS = 1;
    }
  }

  // Echo items 1 to 6.
  wfile("");
  wfile("");
  wfile("   *********************************************");
  wfile("   *            PROGRAM SUPERCELL              *");
  wfile("   *********************************************");
  wfile("     Supercells and propagation vectors from the positions of satellite peaks");
  wfile("");
  wfile(" => Title: " + ff::write("(A)", {ff::out_item::text(s.title, 80)}));
  wfile(ff::write("(A,I5)", {" => NO. of observations:", s.NOBS}));
  if (s.Idat == 1)
    wfile(ff::write("(A,F8.4)", {" => Angular tolerance (degrees 2theta):", s.TOL}));
  else
    wfile(ff::write("(A,F8.6)", {" => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):", s.dSobs(1)}));
  wfile(" => Cell parameters & Lambda:");
  wfile(ff::write("(A,F10.4,A,F10.4,A,F10.4)",
                  {"              a=", s.cell(1), "    b=", s.cell(2), "      c=", s.cell(3)}));
  wfile(ff::write("(A,F10.4,A,F10.4,A,F10.4)",
                  {"          alpha=", s.cell(4), " beta=", s.cell(5), "  gamma=", s.cell(6)}));
  wfile(ff::write("(A,F8.5)", {"     Wavelength=", s.lambda}));
  wfile("");
  wfile("");
  wfile(ff::write("(A,I2)", {" => Number of solutions to be retained: ", s.Nsol}));
  wfile(" => Input superstructure reflections:");
  wfile("");
  wfile("    2*Theta      Dstar      Error");
  for (int i = 1; i <= s.NOBS; ++i)
    wfile(ff::write("(5X,F6.2,5X,F6.4,5X,F6.4,I5)", {s.TTobs(i), s.Sobs(i), s.dSobs(i), i}));
  wfile("");
  wfile(" => The R_factor used below is defined as:");
  wfile("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d");
  wfile(ff::write("(A,I3,A)", {"    (where the sum is extended to", s.NOBS, " terms)"}));
  const std::string rexp = ff::write("(A,F6.4)", {" => The expected maximum R-factor for a solution is: ", s.Rexp});
  wfile(rexp);
  mess("");
  mess(rexp);

  if (s.Kvt == 0) {
    wfile("");
    wfile(ff::write("(A,I2,A,I2,A,I2,A)", {" => Maximum cell:", s.IaMax, "a x", s.IbMax, "b x", s.IcMax, "c"}));
    wfile("");
    wfile(" => The Figure of Merit is defined as:  ");
    wfile("    F.O.M.  = 100/(R_factor x NRef)");
    wfile("    (where NRef is the total number of generated reflections)");
    wfile("");
  } else if (s.Kvt == 1) {
    record("Error reading lattice and harmonic index", {s.ILAT, s.N_harmonic});
    in_range("the lattice (ILAT)", s.ILAT, 1, 5);
    in_range("the harmonic index", s.N_harmonic, -99, 99);
    wfile("");
    wfile(ff::write("(A,I2,A,I2)", {" => Lattice = ", s.ILAT, " => Harmonic index = ", s.N_harmonic}));
    static const char* const lattice[] = {" => Primitive lattice", " => Rhombohedral lattice on hexagonal indices",
                                          " => F-Centered lattice", " => I-Centered lattice",
                                          " => C-Centered lattice"};
    if (s.ILAT >= 1 && s.ILAT <= 5) wfile(lattice[s.ILAT - 1]);
    record("Error reading conditions on k-vector search", {s.IAXE, s.IXY, s.IZ0, s.IYZ, s.IX0, s.IXZ, s.IY0, s.ICOND});
    if (s.ICOND != 0) {
      record("Error reading k-vector ranges", {s.Kxmin, s.Kxmax, s.Kymin, s.Kymax, s.Kzmin, s.Kzmax});
      for (float k : {s.Kxmin, s.Kxmax, s.Kymin, s.Kymax, s.Kzmin, s.Kzmax})
        in_range("a limit of the propagation vector", k, -10.0, 10.0);
      record("Error reading number of divisions of k-vector ranges", {s.N_div_a, s.N_div_b, s.N_div_c});
      for (int n : {s.N_div_a, s.N_div_b, s.N_div_c}) in_range("a number of divisions", n, -1000, 1000);
      wfile("");
      wfile(" => Propagation vector to be searched between:");
      wfile(ff::write("(A,2F8.4,A)", {"     (Kxmin, Kxmax) =  (", s.Kxmin, s.Kxmax, ")"}));
      wfile(ff::write("(A,2F8.4,A)", {"     (Kymin, Kymax) =  (", s.Kymin, s.Kymax, ")"}));
      wfile(ff::write("(A,2F8.4,A)", {"     (Kzmin, Kzmax) =  (", s.Kzmin, s.Kzmax, ")"}));
      wfile("");
    }
    auto cond = [](bool on, const char* text) {
      if (!on) return;
      wfile("");
      wfile(text);
    };
    cond(s.IAXE == 1, " => Propagation vector : // A*");
    cond(s.IAXE == 2, " => Propagation vector : // B*");
    cond(s.IAXE == 3, " => Propagation vector : // C*");
    cond(s.IXY == 1, " => Propagation vector : Components X & Y equal");
    cond(s.IYZ == 1, " => Propagation vector : Components Y & Z equal");
    cond(s.IXZ == 1, " => Propagation vector : Components X & Z equal");
    cond(s.IX0 == 1, " => Propagation vector : Component X zero ");
    cond(s.IY0 == 1, " => Propagation vector : Component Y zero ");
    cond(s.IZ0 == 1, " => Propagation vector : Component Z zero ");
    record("Error reading R-max to output solutions", {s.R_admis});
    in_range("R-max", s.R_admis, 0.0, 1.0e6);
  }
  wfile("");
  wfile(" => Writing partial results ...");
  wfile("");
  mess("");
  mess(" => Writing partial results ...");
  mess("");

  s.smax = 0.0f;
  for (int i = 1; i <= s.NOBS; ++i) s.smax = std::max(s.smax, s.Sobs(i) + 10.0f * s.dSobs(i));
}

// ---------------------------------------------------------------- metric and reflections

void recip() {
  namespace ct = crystlib::crystal_types;
  ct::Cell_Type c;
  ct::set_crystal_cell(vec3f{sv.scell(1), sv.scell(2), sv.scell(3)}, vec3f{sv.scell(4), sv.scell(5), sv.scell(6)}, c);
  // A flat cell has no reciprocal metric: it generates no reflections.
  sv.metric_ok = !ct::Err_Crys;
  if (!sv.metric_ok) {
    sv.rlen = sv.rsin = sv.gcoef = vec3f{};
    return;
  }
  sv.rlen = c.rcell;
  for (int j = 1; j <= 3; ++j) sv.rsin(j) = crystlib::math_gen::sind_sp(c.rang(j));
  sv.gcoef = vec3f{2.0f * c.GR(2, 3), 2.0f * c.GR(1, 3), 2.0f * c.GR(1, 2)};
}

float qval(const int h[6]) {
  const float a = sv.rlen(1), b = sv.rlen(2), c = sv.rlen(3);
  const float q = (h[0] * a) * (h[0] * a) + static_cast<float>(h[1] * h[2]) * sv.gcoef(1) + (h[1] * b) * (h[1] * b) +
                  static_cast<float>(h[2] * h[3]) * sv.gcoef(2) + (h[2] * c) * (h[2] * c) +
                  static_cast<float>(h[3] * h[4]) * sv.gcoef(3);
  return std::sqrt(q);
}

namespace {
// The longest line of an input: its records are a title and a few numbers,
// so a far longer line (a device, a file of another kind) is refused at once.
constexpr std::size_t max_input_line = 65536;
// Truncation toward zero of a non-negative index limit, kept in int range.
int trunc_limit(float x) { return x > 1.0e6f ? 1000000 : x > 0.0f ? static_cast<int>(x) : 0; }
}  // namespace

void genh(int mode) {
  supercell_data& s = sv;
  s.NRef = 0;
  if (!s.metric_ok) return;
  // Every reflection with s <= smax has |h| <= smax a (a the direct length),
  // which exceeds the reciprocal-angle bounds in oblique cells: the larger
  // bound is taken, so the list holds every reflection up to smax.
  s.hmax = 1 + std::max({trunc_limit(s.smax / s.rlen(1) * s.rsin(3)), trunc_limit(s.smax / s.rlen(1) * s.rsin(2)),
                         trunc_limit(s.smax * s.scell(1))});
  s.kmax = 1 + std::max({trunc_limit(s.smax / s.rlen(2) * s.rsin(1)), trunc_limit(s.smax / s.rlen(2) * s.rsin(3)),
                         trunc_limit(s.smax * s.scell(2))});
  s.lmax = 1 + std::max({trunc_limit(s.smax / s.rlen(3) * s.rsin(1)), trunc_limit(s.smax / s.rlen(3) * s.rsin(2)),
                         trunc_limit(s.smax * s.scell(3))});
  const int kmin = mode == 2 || mode == 3 ? 0 : -s.kmax;
  const int lmin = mode == 3 ? 0 : -s.lmax;
  for (int h = 0; h <= s.hmax; ++h)
    for (int k = kmin; k <= s.kmax; ++k)
      for (int l = lmin; l <= s.lmax; ++l) {
        if (h == 0 && !(l > 0 || (l == 0 && k > 0))) continue;
        if (s.NRef >= max_ref) return;
        const int hh[6] = {h, k, l, h, k, l};
        const float q = qval(hh);
        if (q <= s.smax) {
          ++s.NRef;
          s.Scal(s.NRef) = q;
          s.hkl(1, s.NRef) = h;
          s.hkl(2, s.NRef) = k;
          s.hkl(3, s.NRef) = l;
        }
      }
}

void sort(int n, const farray<float, 1>& arr, farray<int, 1>& indx) {
  crystlib::math_gen::sort_r(arr, n, indx);
  if (crystlib::math_gen::err_math_gen) {
    mess("NSTACK too small in indexx");
    std::string answer;
    realwin::read_scroll_line(window_module::main_handle, answer);
    throw crystlib::program_stop("NSTACK too small in indexx", 1);
  }
}

void cell_setup() {
  supercell_data& s = sv;
  if (s.NTRIALS <= 1) return;
  auto draw = [&](int j) { return s.cell_min(j) + (s.cell_max(j) - s.cell_min(j)) * crystlib::uniform_source::draw(); };
  switch (s.CSYSTEM) {
    case 2:
      s.cell(1) = draw(1), s.cell(2) = draw(2), s.cell(3) = draw(3), s.cell(5) = draw(5);
      s.cell(4) = s.cell(6) = 90.0f;
      break;
    case 3:
      s.cell(1) = draw(1), s.cell(2) = draw(2), s.cell(3) = draw(3);
      s.cell(4) = s.cell(5) = s.cell(6) = 90.0f;
      break;
    case 4:
      s.cell(1) = draw(1), s.cell(3) = draw(3);
      s.cell(2) = s.cell(1);
      s.cell(4) = s.cell(5) = s.cell(6) = 90.0f;
      break;
    case 5:
      s.cell(1) = draw(1), s.cell(4) = draw(4);
      s.cell(2) = s.cell(3) = s.cell(1);
      s.cell(5) = s.cell(6) = s.cell(4);
      break;
    case 6:
      s.cell(1) = draw(1), s.cell(3) = draw(3);
      s.cell(2) = s.cell(1);
      s.cell(4) = s.cell(5) = 90.0f;
      s.cell(6) = 120.0f;
      break;
    case 7:
      s.cell(1) = draw(1);
      s.cell(2) = s.cell(3) = s.cell(1);
      s.cell(4) = s.cell(5) = s.cell(6) = 90.0f;
      break;
    default:
      for (int j = 1; j <= 6; ++j) s.cell(j) = draw(j);
      break;
  }
}

// ---------------------------------------------------------------- the program

int run(const std::vector<std::string>& args) {
  reset();
  supercell_data& s = sv;
  std::string words;
  // The base name is a path: taken whole, however deep its folder.
  for (const std::string& a : args) words += (words.empty() ? "" : " ") + a;

  const int font = realwin::select_font("courier", 8);
  window_module::main_handle = realwin::create_main_window(
      {.title = "Super Cell", .left = 0.2, .top = 0.04, .width = 0.6, .height = 0.45, .style = realwin::WS_SCROLL_TEXT,
       .font = font});
  mess("   *******************************************");
  mess("   *            PROGRAM SUPERCELL            *");
  mess("   *******************************************");
  mess("     Supercells and propagation vectors from satellite positions");

  // The older plotter's working-directory file, in its configuration folder.
  std::string dirfile = "tarquil.dir", workdir;
  std::string env = platform::os::config_directory("TARQUIL");
  if (!env.empty()) {
    if (!is_sep(env.back())) env += '/';
    dirfile = env + "tarquil.dir";
    if (platform::os::file_exists(platform::os::native_path(dirfile))) {
      std::ifstream in(platform::os::native_path(dirfile));
      std::string first;
      std::getline(in, first);
      crystlib::units::drop_utf8_bom(first);  // an editor's byte-order mark
      if (!first.empty() && first.back() == '\r') first.pop_back();
      const std::size_t b = first.find_first_not_of(' ');
      workdir = b == std::string::npos ? std::string() : rtrim(first.substr(b));
      if (!workdir.empty() && !is_sep(workdir.back())) workdir += '/';
    }
  }

  int status = 0;
  bool input_read = false;  // the search has begun: a stop keeps what it wrote
  try {
    const std::size_t blank = words.find_first_not_of(' ');
    if (blank != std::string::npos) {
      // The base name is the whole text (a name may hold blanks; quotes
      // around it are dropped), or its first word when only that names a
      // file.
      std::string w = rtrim(words.substr(blank));
      if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
      std::string base = w;
      if (const std::size_t sp = w.find(' '); sp != std::string::npos) {
        auto present = [](const std::string& b) {
          return platform::os::file_exists(platform::os::native_path(b + ".sat")) ||
                 !platform::os::find_with_extension(b, ".sat").empty();
        };
        if (!present(w) && present(w.substr(0, sp))) base = w.substr(0, sp);
      }
      s.infile = base + ".sat";
      s.outfile = base + ".sup";
      // The plotter writes ".SAT": the extension is found whatever its case.
      if (!platform::os::file_exists(platform::os::native_path(s.infile))) {
        const std::string found = platform::os::find_with_extension(base, ".sat");
        if (!found.empty()) s.infile = found;
      }
    } else {
      std::string chosen;
      if (realwin::get_open_file_name(chosen, "Select input Supercell file:", workdir,
                                      {{"Input Supercell files", "*.sat; *.pic"}})) {
        window_module::get_name_directory(chosen, s.infile, workdir);
        // A dot that begins the name (a hidden file's) is part of it: ".s.sat"
        // gives ".s.sup", where the cut at it wrote ".sup" for every such input.
        const std::string base = s.infile.substr(0, s.infile.find('.', 1));
        s.outfile = base + ".sup";
      }
    }
    std::vector<std::string> lines;
    {
      namespace fc = crystlib::file_checks;
      std::ifstream in;
      const std::string problem = s.infile.empty() ? "not found" : fc::input_file_problem(s.infile);
      if (problem == "a folder, not a file") stop(" => " + s.infile + " is a folder, not a file");
      // A loop of links, a name too long, a named pipe or a device.
      if (!problem.empty() && problem != "not found") stop(" => " + s.infile + " cannot be read: " + problem);
      if (problem.empty()) in.open(platform::os::native_path(s.infile));
      if (!in.is_open()) stop(" => Warning! ... File not found!" + (s.infile.empty() ? "" : " " + s.infile));
      for (std::string l;;) {
        const fc::line_status st = fc::read_line_bounded(in, l, max_input_line);
        if (st == fc::line_status::end) break;
        if (st == fc::line_status::too_long)
          stop(" => " + s.infile + ", line " + std::to_string(lines.size() + 1) + ": a line longer than " +
               std::to_string(max_input_line) + " characters");
        if (lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
        lines.push_back(std::move(l));
      }
    }
    const double t0 = platform::os::processor_time();
    input_data(lines);
    input_read = true;
    if (s.Kvt == 0) superlattice();
    else if (s.Kvt == 1) k_search();
    else mess(" => Invalid KV parameter!");
    const bool stored = flush_output();
    const float t = static_cast<float>(platform::os::processor_time() - t0);
    const float minutes = t / 60.0f, hours = minutes / 60.0f;
    for (int pass = 0; pass < 2; ++pass) {
      mess("                  Total CPU-Time");
      if (pass == 1) mess("");
      mess(ff::write("(A,F14.2)", {"             CPU-seconds: ", t}));
      mess(ff::write("(A,F14.2)", {"             CPU-minutes: ", minutes}));
      mess(ff::write("(A,F14.2)", {"             CPU-hours  : ", hours}));
      mess("");
    }
    if (stored) mess(" ==> Results stored in the " + rtrim(s.outfile) + " file");
    std::string answer;
    realwin::read_scroll_line(window_module::main_handle, answer);
    if (!workdir.empty() && platform::os::file_exists(platform::os::native_path(dirfile))) {
      std::vector<std::string> dl;
      std::ifstream in(platform::os::native_path(dirfile));
      for (std::string l; std::getline(in, l);) dl.push_back(l);
      in.close();
      if (dl.empty()) dl.emplace_back();
      dl[0] = rtrim(workdir);
      crystlib::units::write_file_replacing(platform::os::native_path(dirfile), dl);
    }
  } catch (const crystlib::program_stop& e) {
    // An orderly end before the normal one: the result file keeps what the
    // search wrote; a stop on the input (its message in the window) writes
    // none, so that a result file of an earlier run is not replaced by the
    // echo of a bad input. The user reads the message before the window goes.
    status = e.status();
    if (input_read || status == 0) flush_output();
    if (status != 0) {
      std::string answer;
      realwin::read_scroll_line(window_module::main_handle, answer);
    }
  }
  realwin::destroy_window(window_module::main_handle);
  return status;
}

}  // namespace supercell::supercell_var
