// Module tqn_math: smoothing, sums, averages and differences of profiles,
// and the automatic peak and background detection of the newer plotter.
#include "plotter_gl/tqn_math.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "engine/zvmath.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_search_points.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_dialog_loop.h"

namespace tarquilgl::tqn_math {

namespace pg = tqn_param_global;
namespace op = tqn_oper_profiles;
namespace sp = search_points;
namespace wi = winteracter;
using crystlib::rtrim;
using crystlib::trim;
using namespace dialog_loop;

// ---- The numerical filters ----

void smooth_convolution(section v, int /*order*/, int /*width*/) {
  const int n = v.n;
  // Shorter sections have no point with two neighbours on each side and stay as they are. In
  // longer ones the first two and last two points keep their input values.
  if (n < 5) return;
  // Each point from the input values: the two inputs before the point are
  // carried along, so the section is smoothed in place in one pass.
  float back2 = v(1), back1 = v(2);
  for (int i = 3; i <= n - 2; ++i) {
    const float here = v(i);
    // The weights -3, 12, 17, 12, -3 add up to 35 and the factor is 1/35, so a flat stretch keeps
    // its level. A lone point of 35 among zeros becomes -3, 12, 17, 12, -3. The values at i + 1
    // and i + 2 are still input, as the pass moves upwards.
    v(i) = (-3.0f * back2 + 12.0f * back1 + 17.0f * here + 12.0f * v(i + 1) - 3.0f * v(i + 2)) * 0.028571429f;
    back2 = back1;
    back1 = here;
  }
}

// The transforms are the engine's: the same butterflies and twiddle
// recurrence (double precision, rounded to single for the products).
void fourier(float* d, int nn, int isign) {
  engine::zv_math::four1(std::span<float>(d, 2 * static_cast<size_t>(nn)), nn, isign);
}

void realft(float* d, int n, int isign) { engine::zv_math::realft(std::span<float>(d, static_cast<size_t>(n)), n, isign); }

void smooft(section values, int n, float pts) {
  if (n < 1 || n > values.n) return;
  // m ends as the smallest power of two that holds twice the points plus twice the window. For n =
  // 100 and pts = 5 the need is 210, m is 256 and M is 128, which leaves 28 zeros after the data
  // to keep its two ends from mixing.
  long m = 2;
  const long need = static_cast<long>(2.0f * static_cast<float>(n) + 2.0f * pts);
  while (m < need) m *= 2;
  // Only the first m/2 values take part in the transforms: the rest of the
  // padded series is zeros that the filter factors never reach.
  const int M = static_cast<int>(m / 2);
  std::vector<float> w(static_cast<size_t>(M), 0.0f);
  for (int j = 1; j <= std::min(n, M); ++j) w[static_cast<size_t>(j - 1)] = values(j);
  realft(w.data(), M, 1);
  const float fm = static_cast<float>(M);
  // The zero frequency is scaled but not damped, so the level of the curve stays. Dividing by M
  // here and doubling after the inverse gives the 2/M that brings a real transform of M values
  // back to its own scale.
  w[0] /= fm;
  const float ratio = pts / static_cast<float>(m), c = ratio * ratio;
  float fac = 1.0f;
  // The factor falls with j squared and is 0 from j = m / pts on: with m = 256 and pts = 5, j = 51
  // still passes with 0.0078 of its strength and j = 52 does not. Once it has reached 0 the later
  // terms are set to 0 without working it out again.
  for (int j = 1; 2 * j + 2 <= M; ++j) {
    float& re = w[static_cast<size_t>(2 * j)];
    float& im = w[static_cast<size_t>(2 * j + 1)];
    if (std::fabs(fac) > 1.0e-8f) {
      // j squared in double: it passes the 32-bit range on long profiles.
      fac = std::max(0.0f, (1.0f - c * static_cast<float>(static_cast<double>(j) * j)) / fm);
      re *= fac;
      im *= fac;
    } else {
      re = im = 0.0f;
    }
  }
  // The packed transform keeps its highest frequency in the second place, apart from the pairs. Of
  // the window sizes 1 to 20 that the dialog allows, 1 leaves 0.75 of it and from 2 on it is
  // removed. With M = 1 the place does not exist.
  if (M >= 2) w[1] *= std::max(0.0f, (1.0f - 0.25f * pts * pts) / fm);
  realft(w.data(), M, -1);
  for (int j = 2; j <= n - 1; ++j) values(j) = 2.0f * w[static_cast<size_t>(j - 1)];
}

namespace {

constexpr char CR = '\r';


std::string row_label(int k) {
  std::string s = std::to_string(k);
  return s.size() < 4 ? std::string(4 - s.size(), ' ') + s : s;
}


// A profile with npts 0 gives a null section of length 0; both filters return on such a length
// before they read it. Otherwise the smaller of npts and the array size bounds the section.
section y_of(pg::typebas& b) { return {b.npts > 0 ? &b.y(1) : nullptr, std::min(b.npts, static_cast<int>(b.y.size())), 1}; }

// The smallest and the largest of the first n intensities.
void y_range(pg::typebas& b, int n) {
  if (n < 1) return;
  b.ymin = *std::min_element(&b.y(1), &b.y(1) + n);
  b.ymax = *std::max_element(&b.y(1), &b.y(1) + n);
}

// The smoothing dialog of both filters.
struct smoothing_kind {
  const char* label;
  bool polynomial;
  const char* prefix;   // 21 characters
  const char* refusal;  // the "All profiles" refusal
};

// The polynomial filter takes whatever is not of PRF type, including sums, averages and
// differences; the Fourier filter takes pattern files and profiles already smoothed.
bool accepted(const smoothing_kind& s, const pg::typeadd& a) {
  if (s.polynomial) return !is_prf_kind(a);
  const std::string k = trim(a.source_kind);
  return k == "DATA" || k == "SMOO";
}

void filter(const smoothing_kind& s, pg::typebas& b, int N) {
  if (s.polynomial) smooth_convolution(y_of(b), N, 5);
  else smooft(y_of(b), y_of(b).n, static_cast<float>(N));
}

void apply_smoothing(const smoothing_kind& s) {
  int N = 0;
  wi::wdialoggetinteger(ctl_smooth_points, N);
  if (N < 1 || N > 20) {
    show_error("Incorrect value of parameter");
    return;
  }
  int which = 0, create = 0;
  wi::wdialoggetradiobutton(ctl_first_profile, which);
  wi::wdialoggetcheckbox(ctl_smooth_new, create);
  if (which == 1) {
    if (pg::NumProfiles < 1 || !accepted(s, pg::ProfileAdd(1))) {
      show_error("Operation not permitted over this profile type");
      return;
    }
    if (!create) {
      filter(s, pg::ProfileBas(1), N);
      return;
    }
    const int k = op::append_profile();  // at 2000 profiles it says so and adds nothing
    if (k == 0) return;
    op::copy_typebas(pg::ProfileBas(1), pg::ProfileBas(k));
    op::copy_typeadd(pg::ProfileAdd(1), pg::ProfileAdd(k));
    filter(s, pg::ProfileBas(k), N);
    pg::typeadd& a = pg::ProfileAdd(k);
    a.source_kind = "SMOO";
    // The title takes the source's file name, so it is built before that name is replaced below.
    // The prefix of 21 characters and up to 59 of the name make a title of at most 80.
    pg::ProfileBas(k).title = rtrim(std::string(s.prefix) + crystlib::cut(a.filename, 59));
    a.filename = "<smoothing>";
  } else if (which == 2) {
    // Works in place on each accepted profile; a refused one shows its message and the loop goes
    // on. The box for a new profile plays no part here, and the dialog greys it when this choice
    // is made.
    for (int k = 1; k <= pg::NumProfiles; ++k) {
      if (accepted(s, pg::ProfileAdd(k))) filter(s, pg::ProfileBas(k), N);
      else show_error("Profile " + rtrim(pg::ProfileAdd(k).filename) + CR + s.refusal);
    }
  }
}

void smoothing_dialog(const smoothing_kind& s) {
  wi::wdialogload(dlg_smoothing);
  wi::wdialogputstring(ctl_smooth_label, s.label);
  const int radio_state = trim(pg::plot_mode) == "single" ? wi::Disabled : wi::Enabled;
  wi::wdialogfieldstate(ctl_first_profile, radio_state);
  wi::wdialogfieldstate(ctl_all_profiles, radio_state);
  if (s.polynomial) wi::wdialogfieldstate(ctl_smooth_points, wi::Disabled);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  // Switched on for the life of this dialog and off again after the loop. Both ways out use break,
  // so neither skips the switch-off and the unload.
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  for (;;) {
    const event m = next_message();
    if (m.kind == wi::Expose) {
      tqn_graphics::plot_expose();
    } else if (m.kind == wi::FieldChanged && m.msg.value1 == m.msg.value2 &&
               (m.msg.value1 == ctl_first_profile || m.msg.value1 == ctl_all_profiles)) {
      wi::wdialogfieldstate(ctl_smooth_new, m.msg.value1 == ctl_first_profile ? wi::Enabled : wi::Disabled);
    } else if (is_button(m, wi::IDCANCEL)) {
      break;
    } else if (is_button(m, wi::IDOK)) {
      apply_smoothing(s);
      break;
    }
  }
  wi::wmessageenable(wi::FieldChangedMsgs, 0);
  wi::wdialogunload(dlg_smoothing);
}

// The x points of two profiles: 0 equal, 1 different counts, 2 different x.
int compare_points(const pg::typebas& a, const pg::typebas& b) {
  // An array of intensities shorter than x counts as a different size. After a result of 0 the
  // callers can therefore run over x.size() points and index y in both profiles.
  if (a.x.size() != b.x.size() || b.y.size() < a.x.size() || a.y.size() < a.x.size()) return 1;
  // The positions have to be exactly equal; there is no tolerance, so the same steps computed with
  // different rounding give 2.
  for (int i = 1; i <= a.x.size(); ++i)
    if (a.x(i) != b.x(i)) return 2;
  return 0;
}

// The new last slot as a copy of the base profile.
int new_copy_of(int base) {
  // The callers have checked that the store has room. The copy brings along the title, kind, file
  // name and range of the base, which they then replace. The count goes up last, when the slot is
  // filled.
  const int k = pg::NumProfiles + 1;
  pg::ProfileBas(k) = pg::ProfileBas(base);
  pg::ProfileAdd(k) = pg::ProfileAdd(base);
  pg::NumProfiles = k;
  return k;
}

}  // namespace

void smooth_polynomial() {
  smoothing_dialog({"Select order polynomial", true, "Smoothing Polynom of ", "is of PRF type. It will be ignored"});
}

void smooth_fourier() {
  smoothing_dialog(
      {"No. points for Fourier window", false, "Smoothing Fourier of ", "is not of DATA type. It will be ignored"});
}

// ---- Sum, average and difference ----

namespace {

// Dialog 141: mode 0 the sum, 1 the average of the ticked profiles into a
// new profile. ierr 0 when it was added; 1 with the reason ("Cancelled").
void summation_average_profiles(int mode, int& ierr, std::string& message) {
  ierr = 1;
  const int n = pg::NumProfiles;
  wi::wdialogload(dlg_summation);
  wi::wdialogputstring(ctl_sum_label, mode == 0 ? "Sum of profiles" : "Average of profiles");
  wi::wgridrows(ctl_sum_grid, n);
  for (int k = 1; k <= n; ++k) {
    const pg::typeadd& a = pg::ProfileAdd(k);
    wi::wgridlabelrow(ctl_sum_grid, k, row_label(k));
    wi::wgridputcellstring(ctl_sum_grid, 1, k, rtrim(a.filename));
    wi::wgridputcellstring(ctl_sum_grid, 2, k, rtrim(a.source_kind));
    wi::wgridputcellinteger(ctl_sum_grid, 3, k, pg::ProfileBas(k).x.size());
    wi::wgridputcellcheckbox(ctl_sum_grid, 4, k, 0);
    if (is_prf_kind(a)) wi::wgridstatecell(ctl_sum_grid, 4, k, wi::ReadOnly);
  }
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  for (;;) {
    const event m = next_message();
    if (m.kind != wi::PushButtonMsg) continue;
    if (m.msg.value1 == ctl_sum_select_all || m.msg.value1 == ctl_sum_deselect_all) {
      for (int k = 1; k <= n; ++k)
        if (m.msg.value1 == ctl_sum_deselect_all || !is_prf_kind(pg::ProfileAdd(k)))
          wi::wgridputcellcheckbox(ctl_sum_grid, 4, k, m.msg.value1 == ctl_sum_select_all ? 1 : 0);
    } else if (m.msg.value1 == wi::IDCANCEL) {
      message = "Cancelled";
      break;
    } else if (m.msg.value1 == wi::IDOK) {
      std::vector<int> L;
      // Slots are collected in rising order. The first ticked one is the base: the new profile
      // starts as its copy, and the others are compared with it.
      for (int k = 1; k <= n; ++k) {
        int t = 0;
        wi::wgridgetcellcheckbox(ctl_sum_grid, 4, k, t);
        if (t) L.push_back(k);
      }
      const int count = static_cast<int>(L.size());
      // Every count is compared before any x: a profile of another length
      // later in the list is named as such, whatever comes before it.
      int check = 0;
      for (int j = 1; j < count; ++j) {
        const int c = compare_points(pg::ProfileBas(L[0]), pg::ProfileBas(L[static_cast<size_t>(j)]));
        // A difference in count (1) replaces anything found before; a difference in position (2)
        // stays unless a 1 follows. Results 2, 0 give 2, and 2, 1 give 1.
        if (c == 1 || check == 0) check = c;
        if (check == 1) break;
      }
      if (count == 0) message = "ERROR: No profile selected to make sum/average";
      else if (count == 1) message = "ERROR: Only one profile selected to make sum/average";
      else if (check == 1) message = "ERROR: The X step size of selected profiles are not equal";
      else if (check == 2) message = "ERROR: The points of selected profiles are at different positions";
      else if (pg::NumProfiles >= pg::max_profiles) message = op::max_profiles_message;
      else {
        const int k = new_copy_of(L[0]);
        pg::typebas& b = pg::ProfileBas(k);
        const int np = b.x.size();
        // The sum in the order of the list, rounded after each addition.
        for (int j = 1; j < count; ++j) {
          const pg::typebas& o = pg::ProfileBas(L[static_cast<size_t>(j)]);
          for (int i = 1; i <= np; ++i) b.y(i) = b.y(i) + o.y(i);
        }
        if (mode == 1) {
          // The scaling is done once, on the finished sum, in long double and rounded to single at
          // the end: 10, 20, 30 and 40 add to 100 and give 25.
          const long double r = 1.0L / count;
          for (int i = 1; i <= np; ++i) b.y(i) = static_cast<float>(static_cast<long double>(b.y(i)) * r);
        }
        y_range(b, np);
        pg::ProfileAdd(k).source_kind = mode == 1 ? "AVER" : "SUMM";
        b.title = mode == 1 ? "Average of profiles" : "Summation of profiles";
        pg::ProfileAdd(k).filename = mode == 1 ? "<Average>" : "<summation>";
        ierr = 0;
        message.clear();
      }
      break;
    }
  }
  wi::wdialogunload(dlg_summation);
}

// Dialog 139: profile A minus profile B into a new profile.
void difference_profiles(int& ierr, std::string& message) {
  ierr = 1;
  const int n = pg::NumProfiles;
  std::vector<std::string> entries;
  for (int k = 1; k <= n; ++k)
    entries.push_back(crystlib::cut(std::to_string(k) + ". " + rtrim(pg::ProfileAdd(k).filename), 20));
  wi::wdialogload(dlg_difference);
  wi::wdialogputmenu(ctl_diff_a, entries, 1);
  wi::wdialogputmenu(ctl_diff_b, entries, 1);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    message = "Cancelled";
    wi::wdialogunload(dlg_difference);
    return;
  }
  int a = 0, b = 0;
  wi::wdialoggetmenu1(ctl_diff_a, a);
  wi::wdialoggetmenu1(ctl_diff_b, b);
  wi::wdialogunload(dlg_difference);
  if (a < 1 || a > n || b < 1 || b > n) {
    message = "Cancelled";
    return;
  }
  // Comes after the range test, as it needs two existing slots. Choosing the same profile twice is
  // allowed and gives a curve of zeros.
  const int check = compare_points(pg::ProfileBas(a), pg::ProfileBas(b));
  if (is_prf_kind(pg::ProfileAdd(a)) || is_prf_kind(pg::ProfileAdd(b)))
    message = "Difference operation in PRF file is not permitted";
  else if (check == 1) message = "Size of selected profiles must be the same";
  else if (check == 2) message = "X arrays of each profiles are diferents";
  else if (pg::NumProfiles >= pg::max_profiles) message = op::max_profiles_message;
  else {
    const std::string names = rtrim(pg::ProfileAdd(a).filename) + " - " + rtrim(pg::ProfileAdd(b).filename);
    const int k = new_copy_of(a);
    pg::typebas& r = pg::ProfileBas(k);
    const pg::typebas& B = pg::ProfileBas(b);
    const int np = r.x.size();
    for (int i = 1; i <= np; ++i) r.y(i) = r.y(i) - B.y(i);
    y_range(r, np);
    ierr = 0;
    message.clear();
    pg::ProfileAdd(k).source_kind = "DIFF";
    r.title = rtrim("Difference of profiles: " + crystlib::cut(names, 56));
    pg::ProfileAdd(k).filename = "<difference>";
  }
}

}  // namespace

// ---- Automatic peak and background detection ----

namespace {

// The search on profile 1 over the visible x range; false with the message
// when it failed.
bool run_search(const char* mode, sp::pkb_set& pkb, std::string& message) {
  static const pg::typebas none;
  sp::automatic_pkb_search(pg::NumProfiles >= 1 ? pg::ProfileBas(1) : none, pg::xplot_min, pg::xplot_max, mode, pkb);
  if (sp::err_points) {
    message = sp::err_mess_points;
    return false;
  }
  return true;
}

void put_setting(int field, float value) { wi::wdialogputreal(field, value, "(F10.4)"); }
float get_setting(int field, float old) {
  double v = old;
  wi::wdialoggetreal(field, v);
  return static_cast<float>(v);
}


// Dialogs 148 and 149: the search settings, then the peak table or the
// background point table filled from profile 1 over the visible x range.
void peak_autodetect2(int& ierr, std::string& message) {
  ierr = 1;
  message.clear();
  wi::wdialogload(dlg_peak_detect);
  put_setting(ctl_peak_threshold, sp::peak_threshold);
  put_setting(ctl_shoulder_threshold, sp::shoulder_threshold);
  put_setting(ctl_bkg_threshold, sp::bkg_threshold);
  wi::wdialogputinteger(ctl_iterations, sp::iterations);
  const int type = sp::peak_type >= 1 && sp::peak_type <= 4 ? sp::peak_type : 1;
  wi::wdialogputradiobutton(ctl_peak_type + type - 1);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    message = "Cancelled";
    wi::wdialogunload(dlg_peak_detect);
    return;
  }
  // The settings live in the search module and are kept even if the search then fails. The
  // background dialog starts from the same background threshold and iteration count.
  sp::peak_threshold = get_setting(ctl_peak_threshold, sp::peak_threshold);
  sp::shoulder_threshold = get_setting(ctl_shoulder_threshold, sp::shoulder_threshold);
  sp::bkg_threshold = get_setting(ctl_bkg_threshold, sp::bkg_threshold);
  wi::wdialoggetinteger(ctl_iterations, sp::iterations);
  int which = 0;
  wi::wdialoggetradiobutton(ctl_peak_type, which);
  sp::peak_type = which >= 1 && which <= 4 ? which : 1;
  wi::wdialogunload(dlg_peak_detect);
  sp::pkb_set pkb;
  if (!run_search(" ", pkb, message)) return;
  // Checked before the table is touched: with too many peaks the earlier ones stay.
  if (pkb.count > pg::max_peak_points) {
    message = "Max num. peaks";
    return;
  }
  // Replaces the table, whereas peak_autodetect adds to it.
  pg::peak_count = pkb.count;
  for (int i = 0; i < pkb.count; ++i)
    pg::peak_points[static_cast<size_t>(i)] = {pkb.x[static_cast<size_t>(i)], pkb.y[static_cast<size_t>(i)],
                                               pkb.bkg[static_cast<size_t>(i)]};
  ierr = 0;
}

void background_autodetect(int& ierr, std::string& message) {
  ierr = 1;
  message.clear();
  wi::wdialogload(dlg_background_detect);
  put_setting(ctl_bkg_threshold, sp::bkg_threshold);
  wi::wdialogputinteger(ctl_iterations, sp::iterations);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  if (wi::winfodialog(wi::ExitButton) != wi::IDOK) {
    message = "Cancelled";
    wi::wdialogunload(dlg_background_detect);
    return;
  }
  sp::bkg_threshold = get_setting(ctl_bkg_threshold, sp::bkg_threshold);
  wi::wdialoggetinteger(ctl_iterations, sp::iterations);
  wi::wdialogunload(dlg_background_detect);
  sp::pkb_set pkb;
  if (!run_search("background", pkb, message)) return;
  if (pkb.count > pg::max_back_points) {
    message = "Max num. points for background";
    return;
  }
  pg::back_count = pkb.count;
  for (int i = 0; i < pkb.count; ++i)
    pg::back_points[static_cast<size_t>(i)] = {pkb.x[static_cast<size_t>(i)], pkb.y[static_cast<size_t>(i)]};
  ierr = 0;
}

}  // namespace

void peak_autodetect(const pg::typebas& profile, float x_lo, float x_hi, int& ierr, std::string& message) {
  ierr = 1;
  const int n = std::min(profile.npts, static_cast<int>(std::min(profile.x.size(), profile.y.size())));
  if (n < 1 || x_lo > profile.x(n) || x_hi < profile.x(1)) {
    message = "Zone of peak detection out of range";
    return;
  }
  int i1 = 1, i2 = n;
  while (i1 < n && profile.x(i1) < x_lo) ++i1;
  while (i2 > 1 && profile.x(i2) > x_hi) --i2;
  // i1 and i2 are the first and last point inside the zone: 5 to 14 makes 10 points and goes on, 5
  // to 13 makes 9 and does not.
  if (i2 - i1 + 1 < 10) {
    message = "Number of points < 10";
    return;
  }
  std::vector<float> s(&profile.y(1), &profile.y(1) + n);
  // Two passes over the whole copy, not just the zone, so points near the zone's edges are
  // smoothed with their true neighbours. The profile itself is not changed.
  for (int pass = 0; pass < 2; ++pass) smooth_convolution({s.data(), n, 1}, 3, 5);
  auto S = [&](int i) { return s[static_cast<size_t>(i - 1)]; };
  std::vector<float> d = s;
  // A central difference over five points; the factor is 1/12. On a straight line rising by 1 per
  // point the bracket is 12 and the slope 1, so it counts per point and not per unit of x. The
  // bounds keep i - 2 and i + 2 inside the zone.
  for (int i = i1 + 3; i <= i2 - 2; ++i)
    d[static_cast<size_t>(i - 1)] = (S(i - 2) - 8.0f * S(i - 1) + 8.0f * S(i + 1) - S(i + 2)) * 0.083333336f;
  auto D = [&](int i) { return d[static_cast<size_t>(i - 1)]; };
  for (int i = i1 + 3; i <= i2 - 2; ++i) {
    // A maximum lies where the slope goes from positive to zero or negative.
    if (!(D(i) > 0.0f && D(i + 1) <= 0.0f)) continue;
    const float sum = S(i - 2) + S(i - 1) + S(i) + S(i + 1) + S(i + 2);
    // Two and a half times the outer pair is a flat background under the five points; what is left
    // must exceed the square root of the sum, its counting error. For 100, 150, 200, 150, 100 it
    // is 700 - 500 = 200 against 26.5 and passes; for 10, 11, 12, 11, 10 it is 54 - 50 = 4 against
    // 7.3 and fails. Negative sums are dropped before the root.
    if (sum < 0.0f || !(sum - 2.5f * (S(i - 2) + S(i + 2)) > std::sqrt(sum))) continue;
    // Peaks found so far stay in the table when it is full.
    if (pg::peak_count >= pg::max_peak_points) {
      message = "Max num. peaks";
      return;
    }
    // The slope comes from smoothed values, so the raw top may be one point further on. Raw x and
    // intensity are stored.
    const bool next_is_top = profile.y(i) < profile.y(i + 1) && profile.y(i + 1) > profile.y(i + 2);
    const int at = next_is_top ? i + 1 : i;
    pg::peak_points[static_cast<size_t>(pg::peak_count)] = {profile.x(at), profile.y(at), 0.0f};
    ++pg::peak_count;
  }
  ierr = 0;
  message.clear();
}

// ---- The root window's commands of these tools ----

bool math_command(int command) {
  namespace gr = tqn_graphics;
  // Cancelling is silent, as is a blank message; other failures are shown. The result tells
  // whether the tool did its work.
  auto report = [](int ierr, const std::string& m) {
    if (ierr != 0 && trim(m) != "Cancelled" && !trim(m).empty()) show_error(m);
    return ierr == 0;
  };
  int ierr = 0;
  std::string m;
  switch (command) {
    case 40090: case 40020:
      if (command == 40090) smooth_polynomial();
      else smooth_fourier();
      if (pg::NumProfiles > 1) tqn_initialize::set_mode_multi();
      gr::plot_redraw();
      return true;
    case 40100: case 40101:
      if (command == 40100) summation_average_profiles(0, ierr, m);
      else difference_profiles(ierr, m);
      if (report(ierr, m)) gr::plot_remake();
      return true;
    case 40123:
      summation_average_profiles(1, ierr, m);
      report(ierr, m);
      gr::plot_redraw();
      return true;
    case 40092: case 40159:
      if (command == 40092) peak_autodetect2(ierr, m);
      else background_autodetect(ierr, m);
      if (report(ierr, m)) gr::plot_redraw();
      return true;
    default: return false;
  }
}

}  // namespace tarquilgl::tqn_math
