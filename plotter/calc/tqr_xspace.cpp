// The abscissa spaces of the displayed patterns: the conversion routines,
// which rewrite the abscissae, the excluded regions and the zoom window in
// place; the chains of the X space menu; the conversion around the opening
// of a pattern file; and the wavelength change, which writes the pattern for
// another wavelength as a ".NWL" file and shows it as a new pattern.
//
// Every formula is evaluated in long double with double constants and each
// result is stored as a 4-byte real. An abscissa whose image is not finite
// takes the mark of its family: 99.0 for x -> 2 pi / x and x -> 1 / (2 x),
// 180 degrees for d -> 2theta; nothing is ever divided by zero.
#include <cmath>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file_micro.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using ld = long double;

namespace {

constexpr ld pi = 3.14159265358979323846;
constexpr float far_mark = 99.0f;       // image of an abscissa at 0 for 2 pi / x and 1 / (2 x)
constexpr float back_angle = 180.0f;    // image of d at 0 in 2theta

int last_slot() { return tp::Npat + tp::sup; }
bool shown(int j) { return tp::trace_pattern(j); }

int first_displayed() {
  for (int j = 1; j <= last_slot(); ++j)
    if (shown(j)) return j;
  return 1;
}

float wavelength_of_first_displayed() { return tp::longueur_d_onde(first_displayed()); }
float coefficient_of_first_displayed() { return tp::p1(first_displayed()); }

// The smallest usable wavelength of all the patterns (unset ones, below eps,
// do not count); pattern 1's when none is set.
float smallest_wavelength() {
  float best = 0;
  for (int j = 1; j <= last_slot(); ++j) {
    const float l = tp::longueur_d_onde(j);
    if (l >= tp::eps && (best == 0 || l < best)) best = l;
  }
  return best == 0 ? tp::longueur_d_onde(1) : best;
}

// A reference value of pattern 1 for the excluded regions; the first
// displayed pattern's when pattern 1 has none.
float reference_of_pattern_1(const farray<float, 1>& values) {
  const float v = values(1);
  return std::fabs(v) >= tp::eps ? v : values(first_displayed());
}

float finite_or(ld v, float mark) {
  const float f = static_cast<float>(v);
  return std::isfinite(f) ? f : mark;
}

// The images of one routine: of a point of pattern j, and of a limit of the
// regions and of the zoom window.
struct family {
  std::function<float(float x, int j)> point;
  std::function<float(float x)> region;
  std::function<float(float x)> zoom;
  bool decreasing = false;
  bool order_zoom = false;      // zoom limits ordered after the map
  bool exchange_zoom = true;    // decreasing maps exchange the zoom limits
};

void apply(const family& f) {
  for (int j = 1; j <= last_slot(); ++j) {
    if (!shown(j)) continue;
    for (int i = 1; i <= tp::nombre_de_points(j); ++i) tp::X(i, j) = f.point(tp::X(i, j), j);
  }
  for (int r = 1; r <= tp::nombre_de_regions_exclues; ++r) {
    const float lo = f.region(tp::ALOW(r)), hi = f.region(tp::AHIGH(r));
    tp::ALOW(r) = f.decreasing ? hi : lo;
    tp::AHIGH(r) = f.decreasing ? lo : hi;
  }
  float lo = f.zoom(tp::zoom_Xmin), hi = f.zoom(tp::zoom_Xmax);
  if (f.decreasing && f.exchange_zoom) std::swap(lo, hi);
  if (f.order_zoom && lo > hi) std::swap(lo, hi);
  tp::zoom_Xmin = lo;
  tp::zoom_Xmax = hi;
  tp::Xmini = tp::zoom_Xmin;
  tp::Xmaxi = tp::zoom_Xmax;
}

// The prerequisites of the three kinds of routines, for patterns 1 .. m.
bool need_wavelengths(int m) {
  for (int j = 1; j <= m; ++j) {
    if (!shown(j)) continue;
    if (tp::longueur_d_onde(j) < tp::eps) {
      select_longueurdonde(j);
      if (!tp::wl) return false;
    } else {
      tp::wl = true;
    }
  }
  return true;
}

bool need_energy_coefficients(int m) {
  for (int j = 1; j <= m; ++j) {
    if (!shown(j) || tp::coef_p1) continue;
    coefficient_passage(j);
    tp::GLB8 = tp::p1(j);
    if (!tp::coef_p1) return false;
  }
  return true;
}

bool need_tof_coefficients(int m) {
  for (int j = 1; j <= m; ++j) {
    if (!shown(j) || std::fabs(tp::p1(j)) >= tp::eps) continue;
    coefficient_passage(j);
    if (!tp::coef_p1) return false;
  }
  return true;
}

// Patterns the prerequisite pass covers: 1 + sup for the single-crystal
// profile file in the routines that say so.
int prerequisite_slots(bool single_crystal_rule) {
  return single_crystal_rule && tp::ZV_Xtal ? 1 + tp::sup : last_slot();
}

// The images shared by several routines.
float q_of_2theta(float x, float lambda) {
  if (std::fabs(x) <= tp::eps) return 0.0f;
  return static_cast<float>(4.0L * pi * std::sin(static_cast<ld>(x) * pi / 360.0L) / lambda);
}
float two_theta_of_q(float q, float lambda) {
  float t = 0;
  bragg_get_2theta(static_cast<float>(static_cast<ld>(lambda) * q / (4.0L * pi)), t);
  return t;
}
float d_of_2theta(float x, float lambda) {
  if (std::fabs(x) <= 0.1f) return far_mark;
  return finite_or(lambda / (2.0L * std::sin(static_cast<ld>(x) * pi / 360.0L)), far_mark);
}
float two_theta_of_d(float d, float lambda) {
  if (std::fabs(d) <= tp::eps) return back_angle;
  float t = 0;
  bragg_get_2theta(static_cast<float>(lambda / (2.0L * d)), t);
  return t;
}
float two_pi_over(float x) {
  if (std::fabs(x) <= tp::eps) return far_mark;
  return finite_or(2.0L * pi / x, far_mark);
}
float half_inverse(float x) {
  if (x == 0.0f) return far_mark;
  return finite_or(1.0L / (2.0L * x), far_mark);
}
float energy_inverse(float x, float p) {
  if (x <= 0.0f) return x;
  return finite_or(static_cast<ld>(p) / x, x);
}
float at_least_tenth(float x) { return x < 0.1f ? 0.1f : x; }
float below_eps_to_zero(float x) { return x < tp::eps ? 0.0f : x; }

}  // namespace

void (*redraw)() = tqr_plot::dessin;

// ---- The conversion routines ----

int passage_2theta_q() {
  if (!need_wavelengths(last_slot())) return 1;
  const float l = wavelength_of_first_displayed();
  auto limit = [l](float x) { return q_of_2theta(x, l); };
  apply({[](float x, int j) { return q_of_2theta(x, tp::longueur_d_onde(j)); }, limit, limit});
  return 0;
}

int passage_q_2theta() {
  if (!need_wavelengths(prerequisite_slots(true))) return 1;
  const float l1 = tp::longueur_d_onde(1), lz = smallest_wavelength();
  apply({[](float x, int j) { return two_theta_of_q(x, tp::longueur_d_onde(j)); },
         [l1](float x) { return two_theta_of_q(x, l1); }, [lz](float x) { return two_theta_of_q(x, lz); }});
  return 0;
}

int passage_2theta_d() {
  if (!need_wavelengths(last_slot())) return 1;
  const float l1 = tp::longueur_d_onde(1), lz = wavelength_of_first_displayed();
  family f{[](float x, int j) { return d_of_2theta(x, tp::longueur_d_onde(j)); },
           [l1](float x) { return d_of_2theta(at_least_tenth(x), l1); },
           [lz](float x) { return d_of_2theta(at_least_tenth(x), lz); }};
  f.decreasing = true;
  f.order_zoom = true;
  apply(f);
  return 0;
}

int passage_d_2theta() {
  if (!need_wavelengths(last_slot())) return 1;
  const float l1 = tp::longueur_d_onde(1), lz = smallest_wavelength();
  family f{[](float x, int j) { return two_theta_of_d(x, tp::longueur_d_onde(j)); },
           [l1](float x) { return two_theta_of_d(x, l1); },
           [lz](float x) { return two_theta_of_d(below_eps_to_zero(x), lz); }};
  f.decreasing = true;
  apply(f);
  return 0;
}

int passage_d_q_q_d() {
  family f{[](float x, int) { return two_pi_over(x); }, two_pi_over,
           [](float x) { return two_pi_over(below_eps_to_zero(x)); }};
  f.decreasing = true;
  f.order_zoom = true;
  apply(f);
  return 0;
}

int passage_q_s() {
  auto m = [](float x) { return static_cast<float>(x / (4.0L * pi)); };
  apply({[m](float x, int) { return m(x); }, m, m});
  return 0;
}

int passage_s_q() {
  auto m = [](float x) { return static_cast<float>(4.0L * pi * x); };
  apply({[m](float x, int) { return m(x); }, m, m});
  return 0;
}

int passage_s_d_d_s() {
  family f{[](float x, int) { return half_inverse(x); }, half_inverse, half_inverse};
  f.decreasing = true;
  f.exchange_zoom = false;
  f.order_zoom = true;
  apply(f);
  return 0;
}

int passage_energy_q() {
  if (!need_energy_coefficients(prerequisite_slots(true))) return 1;
  const float p = tp::p1(1);
  auto m = [](float x, float c) { return static_cast<float>(2.0L * pi * x / c); };
  auto limit = [m, p](float x) { return m(x, p); };
  apply({[m](float x, int j) { return m(x, tp::p1(j)); }, limit, limit});
  return 0;
}

int passage_q_energy() {
  if (!need_energy_coefficients(prerequisite_slots(true))) return 1;
  const float p = tp::p1(1);
  auto m = [](float x, float c) { return static_cast<float>(static_cast<ld>(c) * x / (2.0L * pi)); };
  auto limit = [m, p](float x) { return m(x, p); };
  apply({[m](float x, int j) { return m(x, tp::p1(j)); }, limit, limit});
  return 0;
}

int passage_energy_d_d_energy() {
  if (!need_energy_coefficients(prerequisite_slots(true))) return 1;
  const float p = tp::p1(1);
  family f{[](float x, int j) { return energy_inverse(x, tp::p1(j)); },
           [p](float x) { return energy_inverse(x, p); },
           [p](float x) { return energy_inverse(below_eps_to_zero(x), p); }};
  f.decreasing = true;
  f.order_zoom = true;
  apply(f);
  return 0;
}

int passage_tof_d() {
  if (!need_tof_coefficients(last_slot())) return 1;
  const float pr = reference_of_pattern_1(tp::p1), pz = coefficient_of_first_displayed();
  auto div = [](float x, float c) { return finite_or(static_cast<ld>(x) / c, x); };
  apply({[div](float x, int j) { return div(x, tp::p1(j)); }, [div, pr](float x) { return div(x, pr); },
         [div, pz](float x) { return div(x, pz); }});
  return 0;
}

int passage_d_tof() {
  if (!need_tof_coefficients(last_slot())) return 1;
  const float pr = reference_of_pattern_1(tp::p1), pz = coefficient_of_first_displayed();
  auto mul = [](float x, float c) { return static_cast<float>(static_cast<ld>(x) * c); };
  apply({[mul](float x, int j) { return mul(x, tp::p1(j)); }, [mul, pr](float x) { return mul(x, pr); },
         [mul, pz](float x) { return mul(x, pz); }});
  return 0;
}

void multiplication_x(float factor) {
  auto m = [factor](float x) { return static_cast<float>(static_cast<ld>(factor) * x); };
  apply({[m](float x, int) { return m(x); }, m, m});
}

void bragg_get_2theta(float sin_theta, float& two_theta) {
  const ld s = sin_theta;
  if (s * s >= 1.0L) {
    two_theta = back_angle;
    return;
  }
  const float c = static_cast<float>(std::sqrt(1.0L - s * s));
  const float theta = static_cast<float>(std::atan(s / c));
  two_theta = static_cast<float>(2.0L * theta * 180.0L / pi);
}

void calcul_tof(float tof, float& x_lin, float& d) {
  const ld a = static_cast<ld>(tp::GLB9) / (static_cast<ld>(tp::GLB8) * tp::GLB8);
  const ld c = static_cast<ld>(tp::GLB1) - tof;
  if (tof < 0.1f) {
    x_lin = 0;
    d = 0;
    return;
  }
  if (std::fabs(a) > 1.0e-4L) {
    const float s = static_cast<float>(std::sqrt(1.0L - 4.0L * a * c));
    ld r1 = (s - 1.0L) / (2.0L * a), r2 = (-1.0L - s) / (2.0L * a);
    if (std::fabs(r1) > std::fabs(r2)) r2 = c / (a * r1);
    else r1 = c / (a * r2);
    x_lin = static_cast<float>(r1 > 0 ? r1 : r2);
  } else {
    x_lin = static_cast<float>(static_cast<ld>(tof) - tp::GLB1);
  }
  d = static_cast<float>(static_cast<ld>(x_lin) / tp::GLB8);
}

// ---- Chains ----

namespace {

using step = int (*)();
int times_two() { multiplication_x(2.0f); return 0; }
int times_half() { multiplication_x(0.5f); return 0; }

enum kind { k_2theta, k_tof, k_energy };
kind data_kind() { return tp::data_tof ? k_tof : tp::data_energy ? k_energy : k_2theta; }

std::vector<step> raw_to(int to) {
  const kind k = data_kind();
  std::vector<step> s;
  if (k == k_2theta) s = {to == space_d ? passage_2theta_d : passage_2theta_q};
  else if (k == k_tof) s = to == space_d ? std::vector<step>{passage_tof_d} : std::vector<step>{passage_tof_d, passage_d_q_q_d};
  else s = {to == space_d ? passage_energy_d_d_energy : passage_energy_q};
  if (to == space_s || to == space_inv_d) s.push_back(passage_q_s);
  if (to == space_inv_d) s.push_back(times_two);
  return s;
}

std::vector<step> q_to_raw() {
  switch (data_kind()) {
    case k_tof: return {passage_d_q_q_d, passage_d_tof};
    case k_energy: return {passage_q_energy};
    default: return {passage_q_2theta};
  }
}

std::vector<step> d_to_raw() {
  switch (data_kind()) {
    case k_tof: return {passage_d_tof};
    case k_energy: return {passage_energy_d_d_energy};
    default: return {passage_d_2theta};
  }
}

std::vector<step> chain(int from, int to) {
  auto cat = [](std::vector<step> a, const std::vector<step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  if (from == to) return {};
  switch (from) {
    case space_raw: return raw_to(to);
    case space_q:
      if (to == space_d) return {passage_d_q_q_d};
      if (to == space_s) return {passage_q_s};
      if (to == space_inv_d) return {passage_q_s, times_two};
      return q_to_raw();
    case space_d:
      if (to == space_q) return {passage_d_q_q_d};
      if (to == space_s) return {passage_s_d_d_s};
      if (to == space_inv_d) return {passage_s_d_d_s, times_two};
      return d_to_raw();
    case space_s:
      if (to == space_q) return {passage_s_q};
      if (to == space_d) return {passage_s_d_d_s};
      if (to == space_inv_d) return {times_two};
      return cat({passage_s_q}, q_to_raw());
    case space_inv_d:
      if (to == space_q) return {times_half, passage_s_q};
      if (to == space_d) return {times_half, passage_s_d_d_s};
      if (to == space_s) return {times_half};
      return cat({times_half, passage_s_q}, q_to_raw());
    default: return {};
  }
}

// What a chain may change, kept so that a step refused half-way leaves the
// patterns as they were before the chain.
struct abscissa_snapshot {
  farray<float, 2> x;
  farray<float, 1> alow, ahigh;
  float zmin, zmax, xmini, xmaxi, glb8;
  abscissa_snapshot()
      : x(tp::X), alow(tp::ALOW), ahigh(tp::AHIGH), zmin(tp::zoom_Xmin), zmax(tp::zoom_Xmax), xmini(tp::Xmini),
        xmaxi(tp::Xmaxi), glb8(tp::GLB8) {}
  void restore() const {
    tp::X = x;
    tp::ALOW = alow;
    tp::AHIGH = ahigh;
    tp::zoom_Xmin = zmin;
    tp::zoom_Xmax = zmax;
    tp::Xmini = xmini;
    tp::Xmaxi = xmaxi;
    tp::GLB8 = glb8;
  }
};

bool run_chain(const std::vector<step>& steps) {
  if (steps.empty()) return true;
  const bool several = steps.size() > 1;
  std::optional<abscissa_snapshot> before;
  if (several) before.emplace();
  for (step s : steps)
    if (s() != 0) {
      if (before) before->restore();
      return false;
    }
  return true;
}

bool known_space(int s) { return s >= space_raw && s <= space_inv_d; }


constexpr int reflexions_list_item = 802;


bool convert_space(int from, int to) {
  if (!known_space(from) || !known_space(to)) return true;
  return run_chain(chain(from, to));
}
// The chains of conversions between spaces. True when every step ran (a
// refused wavelength or coefficient stops the chain at that step, before it
// changed anything).
bool convert_space_to_raw(int from) { return convert_space(from, space_raw); }

}  // namespace
bool convert_raw_to_space(int to) { return convert_space(space_raw, to); }

namespace {

std::string raw_space_legend();

}  // namespace

std::string space_legend(int space) {
  switch (space) {
    case space_q: return "Q (Å-1)";
    case space_d: return "d (Å)";
    case space_s: return "sin Theta / lambda (Å-1)";
    case space_inv_d: return "s = 1 / d (Å-1)";
    default: return raw_space_legend();
  }
}

namespace {

// "2 Theta (deg.)", "t.o.f. (microsec.)" or "Energy (Kev)" by the data kind
// and the availability of the wavelength or coefficient; empty when neither
// applies (the legend is then left as it is).
std::string raw_space_legend() {
  if (tp::data_2theta && tp::wl) return "2 Theta (deg.)";
  if (tp::data_tof && tp::coef_p1) return "t.o.f. (microsec.)";
  if (tp::data_energy && tp::coef_p1) return "Energy (Kev)";
  return {};
}

}  // namespace

// ---- The X space menu ----

int space_command(int target) {
  static constexpr const char* logs[] = {"", "> Plot in 2Theta/tof/energy space", "> Plot in Q space",
                                         "> Plot in d space", "> Plot in sin(Theta)/l space", "> Plot in 1/d space"};
  log_line(logs[target]);
  if (!tp::data_2theta && !tp::data_tof && !tp::data_energy) tp::data_2theta = true;
  // Abscissae that are no diffraction variable (spaces 0, 6, 7) stay as they are.
  if (!known_space(tp::X_space)) return 1;
  if (!convert_space(tp::X_space, target)) return 1;
  if (tp::wl || tp::coef_p1 || tp::ZV_Xtal) {
    tp::legend_X.text = space_legend(target);
    tp::X_space = target;
    redraw();
    realwin::update_menu_item(reflexions_list_item, realwin::MENU_GRAYED);
  }
  return 1;
}

int raw_space_command() {
  log_line("> Plot in 2Theta/tof/energy space");
  const bool no_kind = !tp::data_2theta && !tp::data_tof && !tp::data_energy;
  if (tp::X_space == space_raw && no_kind) {
    dialog_box_x_space();
    return 1;
  }
  if (!known_space(tp::X_space)) return 1;
  bool converted = true;
  if ((tp::X_space == space_s || tp::X_space == space_inv_d) && tp::data_2theta && tp::prof_fit_type.prf &&
      tp::ZV_Xtal) {
    // A single-crystal profile file of the engine: its abscissa is s, and
    // the wavelength is asked once for the three patterns.
    if (tp::longueur_d_onde(1) < 0.1f) {
      select_longueurdonde(1);
      if (tp::click_on_ok)
        for (int j = 2; j <= 3 && j <= tp::MaxCourbes; ++j) tp::longueur_d_onde(j) = tp::longueur_d_onde(1);
    }
    converted = false;
    if (tp::wl) {
      std::vector<step> s;
      if (tp::X_space == space_inv_d) s.push_back(times_half);
      s.push_back(passage_s_q);
      s.push_back(passage_q_2theta);
      converted = run_chain(s);
    }
  } else {
    converted = convert_space_to_raw(tp::X_space);
  }
  if (!converted) return 1;
  if (std::string legend = raw_space_legend(); !legend.empty()) tp::legend_X.text = legend;
  tp::X_space = space_raw;
  redraw();
  const bool list = tp::data_2theta && (tp::file_.PRF || tp::file_.ZLF || tp::peak_search);
  realwin::update_menu_item(reflexions_list_item, list ? 0 : realwin::MENU_GRAYED);
  return 1;
}

namespace {

// 507 and 509: the microstructure plot turned from the ASS kind to the
// Williamson-Hall kind, or back; the calculated curve goes.
int change_microstructure_plot(bool to_whp) {
  if (to_whp) tqr_file::change_from_ass_to_whp();
  else tqr_file::change_from_whp_to_ass();
  tp::mic_plot = true;
  tp::WHP_plot = to_whp;
  tp::ASS_plot = !to_whp;
  tp::sup = 0;
  redraw();
  main_window::modification_menus();
  if (tp::log_file)
    main_window::write_log_file(to_whp ? " > Change from a ASS to a WHP plot" : " > Change from a WHP to a ASS plot");
  return 1;
}

}  // namespace

int x_space_command(int id) {
  switch (id) {
    case 501:
      for (int j = 1; j <= last_slot(); ++j) {
        if (!shown(j)) continue;
        select_longueurdonde(j);
        if (!tp::click_on_ok) break;
      }
      return 1;
    case 502: return raw_space_command();
    case 503: case 504: case 505: case 506: return space_command(id - 501);
    case 511: return change_wave_length();
    case 507: case 509: return change_microstructure_plot(id == 507);
    case 508: case 510:
      tqr_file::save_as_mic_file();
      if (tp::log_file) main_window::write_log_file(id == 508 ? " > Save data as a WHP file" : " > Save data as a ASS file");
      return 1;
    default: main_window::report_not_implemented(); return 1;
  }
}

void before_reading_in_space() {
  if (tp::X_space != space_raw) convert_space_to_raw(tp::X_space);
}

void after_reading_in_space(bool) {
  // Read or not, the displayed patterns go back to the current space, so
  // that X_space and the abscissae agree.
  const int current = tp::X_space;
  if (!known_space(current) || current == space_raw) return;
  const int target = (current == space_s || current == space_inv_d) && tp::ZV_Xtal ? space_raw : current;
  if (target != space_raw) convert_raw_to_space(target);
  tp::legend_X.text = space_legend(current);
}

// ---- The wavelength change ----

namespace {
// The data file's name with the extension .NWL in place of its own. A data
// file that is itself an .NWL file (a pattern converted once and opened again)
// is not written over: the new one is <name>_new.NWL.
std::string nwl_name(const std::string& data_name) {
  const std::string data = crystlib::trim(data_name);
  std::string name = data;
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  name = crystlib::trim(name);
  const std::string file = name + ".NWL";
  std::error_code ec;
  const bool same = file == data || std::filesystem::equivalent(crystlib::units::native_path(file),
                                                                crystlib::units::native_path(data), ec);
  return same ? name + "_new.NWL" : file;
}

// A value in F15.5; one that fills the field or is too wide for it is
// written after a blank with its digits, so that the two columns stay apart.
std::string nwl_column(float v) {
  const std::string field = ff::write("(F15.5)", {v});
  if (field.front() == ' ' && field.find('*') == std::string::npos) return field;
  return " " + crystlib::trim(ff::write("(F60.5)", {v}));
}
}  // namespace

int change_wave_length() {
  tp::change_wl = true;
  struct reset_flag {
    ~reset_flag() { tp::change_wl = false; }
  } reset;
  const int c = tp::num_file_on_screen;
  if (c < 1 || c > tp::Npat) return 1;
  if (tp::longueur_d_onde(c) < 0.1f) {
    select_longueurdonde(c);
    if (!tp::click_on_ok) return 1;
  }
  if (tp::Npat + 1 > tp::MaxCourbes) {
    realwin::message_box(" No room for a new pattern (" + std::to_string(tp::MaxCourbes) + " patterns at most)",
                         "Change wavelength", realwin::MB_ICONEXCLAMATION);
    return 1;
  }
  const int n = tp::Npat + 1;
  tp::data_file(n) = tp::data_file(c);
  tp::longueur_d_onde(n) = tp::longueur_d_onde(c);
  select_longueurdonde(n);
  if (!tp::click_on_ok) return 1;
  const float l_old = tp::longueur_d_onde(c), l_new = tp::longueur_d_onde(n);
  const std::string file = nwl_name(tp::data_file(c).name);
  std::vector<std::string> lines = {
      "! Powder Diffraction Pattern calculated from : " + crystlib::trim(tp::data_file(c).name),
      "! Old wavelength: " + ff::write("(F10.5)", {l_old}),
      "! New wavelength: " + ff::write("(F10.5)", {l_new})};
  int kept = 0;
  for (int i = 1; i <= tp::nombre_de_points(c); ++i) {
    const float s = static_cast<float>(static_cast<ld>(l_new) / l_old *
                                       std::sin(static_cast<ld>(tp::X(i, c)) * pi / 360.0L));
    const ld s2 = static_cast<ld>(s) * s;
    if (s2 >= 1.0L) continue;
    const float angle = static_cast<float>(2.0L * std::atan(s / std::sqrt(1.0L - s2)) * 180.0L / pi);
    lines.push_back(nwl_column(angle) + nwl_column(tp::Y(i, c)));
    ++kept;
    tp::X(kept, n) = angle;
    tp::Y(kept, n) = tp::Y(i, c);
  }
  std::string why;
  if (crystlib::units::write_file_replacing(file, lines, &why) != 0) {
    realwin::message_box(" Cannot write " + file + crystlib::file_checks::output_advice(file), "Change wavelength",
                         realwin::MB_ICONEXCLAMATION);
    return 1;
  }
  // The new pattern takes the slot of a computed curve, if there was one.
  tp::Npat = n;
  tp::sup = 0;
  tp::nombre_de_points(n) = kept;
  tp::data_file(n).name = file;
  tp::data_file(n).title = "new_wave_length";
  tp::data_file(n).format = 1;
  tp::trace_pattern(n) = true;
  tp::nb_pattern_to_plot = n;
  realwin::message_box(file + " has been created ");
  redraw();
  return 1;
}

}  // namespace tarquil::calc
