// Reader of Socabim UXD scan files (formats 9 and 56) and the constant-time
// normalisation of the scans of one file into a single free-format file.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt_vendor_scan.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_window.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// A value read in free format; false when it is not a number.
template <class T>
bool value_of(std::string_view text, T& v) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  // Read into a local first, so that v keeps its former value when the text is refused.
  T w{};
  if (ff::read(t, "*", {w}).iostat != 0) return false;
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(w)) return false;
  v = w;
  return true;
}

// What read_scan tells its caller: the slot is filled; there is no further scan and the slot
// opened for it is to be given back; or the load is to be abandoned.
enum class scan_result { stored, ended, failed };

// Kept from one scan to the next, so that a later header may leave out _START, _STEPSIZE or
// _STEPTIME and inherit them. The flags record that a value was read; the values themselves stay
// in tp::THmin, THstep and step_time.
struct uxd_state {
  bool single = true;
  bool have_start = false, have_step = false, have_time = false;
  // Cleared once a header has reached its data keyword. From then on, running out of lines in a
  // header is the normal end of a multi-scan file and not a format error.
  bool first_scan = true;
  bool drive_not_2theta = false;  // the last _DRIVE named PHI or OMEGA
};

// One scan of the file into slot p.
scan_result read_scan(int p, uxd_state& st) {
  namespace tw = tarquil::tqr_window_services;
  // Which data keyword closed the header. They decide whether the values are rates and whether
  // each comes with its angle.
  bool tth_counts = false, tth_cps = false, cps = false;
  // A header without _START takes the start of a 2theta scan from _2THETA=,
  // the key the engine reads it from.
  bool start_here = false, tth_here = false;
  float tth_start = 0;
  // Holds the count as the file gives it, before the limit of MaxPoints, for comparison with the
  // points really read.
  int announced = 0;  // the points this scan's _STEPCOUNT gives
  std::string line;
  // Header.
  for (;;) {
    if (!next_line(line)) {
      // Lines after the last scan end a multi-scan file.
      if (!st.single && !st.first_scan) return scan_result::ended;
      erroneous_format();
      return scan_result::failed;
    }
    if (line.size() > 512) line.resize(512);
    const std::string t = trimmed(line);
    if (t.empty()) continue;
    const std::size_t eq = line.find('=');
    // Without an equals sign the value is the whole line, so a numeric key written that way fails
    // to read and refuses the file. An empty value after the sign leaves the earlier setting in
    // force.
    const std::string value = eq == std::string::npos ? t : trimmed(line.substr(eq + 1));
    // Keys are compared as prefixes from the first column of the untrimmed line; an indented key
    // is passed over as unknown.
    auto key = [&](std::string_view k) { return line.compare(0, k.size(), k) == 0; };
    if (key("_DRIVE=")) {
      std::string d = trimmed(line.substr(7));
      // The opening quote goes first and the name is then cut at the first blank, comma or quote:
      // 'PHI' with its quotes becomes PHI. A drive other than the three below leaves the axis
      // settings as they were.
      if (!d.empty() && d.front() == '\'') d.erase(0, 1);
      const std::size_t end = d.find_first_of(" ,'");
      if (end != std::string::npos) d.resize(end);
      if (d.compare(0, 7, "COUPLED") == 0) {
        st.drive_not_2theta = false;
        x_axis_title = "2 Theta (deg.)";
        plot_kind = 1;
        tp::x_is_2theta = true;
      } else if (d.compare(0, 3, "PHI") == 0) {
        st.drive_not_2theta = true;
        x_axis_title = "Phi (deg.)";
        plot_kind = 8;
        tp::x_is_2theta = false;
        user_axis_titles = true;
        scan_axis_not_2theta = true;
      } else if (d.compare(0, 5, "OMEGA") == 0) {
        st.drive_not_2theta = true;
        x_axis_title = "Omega (deg.)";
        plot_kind = 6;
        tp::x_is_2theta = false;
        user_axis_titles = true;
        scan_axis_not_2theta = true;
      }
      continue;
    }
    if (key("_DATEMEASURED")) {
      if (!value.empty()) scan_date = value;
      continue;
    }
    if (key("_COUNTS")) {
      // When the keyword carries an equals sign, the line after it is read and dropped; otherwise
      // the data begin on the very next line.
      if (eq != std::string::npos && !next_line(line)) {
        erroneous_format();
        return scan_result::failed;
      }
      break;
    }
    if (key("_CPS")) {
      cps = true;
      break;
    }
    if (key("_2THETACOUNTS")) {
      tth_counts = true;
      break;
    }
    if (key("_2THETACPS")) {
      tth_cps = true;
      break;
    }
    // Cleared by a value that does not read as a number; the test after the chain then refuses the
    // file in one place. Unknown keys go straight to the next line.
    bool ok = true;
    if (key("_SAMPLE=")) {
      if (!value.empty()) plot_title = value;
    } else if (key("_START")) {
      if (!value.empty()) ok = st.have_start = start_here = value_of(value, tp::THmin);
    } else if (key("_2THETA=")) {
      tth_here = value_of(value, tth_start);  // only a fallback: an unreadable one is passed over
    } else if (key("_STEPSIZE")) {
      if (!value.empty()) {
        ok = st.have_step = value_of(value, THstep);
        tp::step_size(p) = THstep;
      }
    } else if (key("_STEPTIME")) {
      if (!value.empty()) {
        ok = st.have_time = value_of(value, step_time);
        tp::Moniteur(p) = step_time;
      }
    } else if (key("_STEPCOUNT")) {
      int c = 0;
      if (!value.empty()) {
        ok = value_of(value, c);
        // A provisional count, limited to the slot's size and not below zero; the number of points
        // actually read replaces it further down.
        if (ok) tp::nombre_de_points(p) = clamp_maxpoints(std::max(0, c));
        if (ok) announced = c;
      }
    } else if (key("_WL1")) {
      if (!value.empty()) ok = value_of(value, tp::longueur_d_onde(p));
    } else {
      continue;
    }
    if (!ok) {
      erroneous_format();
      return scan_result::failed;
    }
  }
  st.first_scan = false;
  // _START wins over _2THETA= whichever comes first in the header. The fallback does replace a
  // start inherited from an earlier scan: after a scan with _START=10, a header with just
  // _2THETA=40 starts at 40. For PHI and OMEGA scans the 2theta value is not the scanned angle and
  // is ignored.
  if (!start_here && tth_here && !st.drive_not_2theta) {
    tp::THmin = tth_start;
    st.have_start = true;
  }
  const bool rates = cps || tth_cps;
  const bool two_theta = tth_counts || tth_cps;
  // Tested after the fallback above, which may have supplied the start.
  if (!st.have_start || !st.have_step) {
    erroneous_format();
    return scan_result::failed;
  }
  // The units question, once for the whole session.
  if (command_line_mode) {
    // No question is put in a command-line run: cps_mode keeps the value it already has.
    cps_mode_set = 1;
  } else if (cps_mode_set == 0) {
    tw::dialog_box_cps(cps_mode);
    if (!tw::dialog_ok) {
      // cps_mode_set stays 0 after a cancel, so the question comes back at the next load.
      tp::io_ok = false;
      return scan_result::failed;
    }
    cps_mode_set = 1;
  }
  // The counting time is needed for rates and for counts per second.
  if ((cps_mode == 1 || rates) && !(st.have_time && step_time >= tp::eps_small)) {
    // The conversions at the end divide or multiply by step_time, so a missing, zero or NaN time
    // stops here.
    message_text = "\"STEP_TIME\" item not defined in the .UXD file !";
    realwin::message_box(message_text, data_place());
    tp::io_ok = false;
    return scan_result::failed;
  }
  // First data line: the separator and the columns.
  if (!next_line(line)) {
    if (st.single) {
      short_data(0, 0);
      return scan_result::failed;
    }
    return scan_result::ended;
  }
  // The read above was just a test that a line is left; stepping back lets read_uxd see that line
  // as its first.
  --unit1.next;
  // The data lines; in a file of several scans comment lines may stand
  // before the first value.
  const crystlib::vendor_scans::uxd_values u = crystlib::vendor_scans::read_uxd(next_line, two_theta, !st.single);
  // The reader has already consumed the line that opens the next header, and without this step
  // back the next call would miss that key.
  if (u.header_line) --unit1.next;  // the next scan's header
  int count = 0;
  bool full = false;
  const int maxp = tp::MaxPoints;
  for (float v : u.counts) {
    if (count == maxp) {
      // Reached when a value beyond MaxPoints exists, so a scan of exactly MaxPoints points gives
      // no message.
      if (!full) increase_maxpoints();
      full = true;
      break;
    }
    // The values go in as the file has them; the loop at the end converts them in place.
    tp::Y(++count, p) = v;
  }
  if (u.next_scan && st.single && count > 0)
    realwin::message_box(" ! Only the first scan of this multiple scan file can be displayed  !", data_file_name);
  // An unreadable value refuses a single scan. In a multi-scan file the refusal is reported, the
  // points before it are kept, and the reading goes on.
  const bool bad = u.unreadable;
  if (bad) {
    // What the refusal names: the points read before the line, the line, or
    // the point that does not read.
    const std::string before = trimmed(ff::write("(I6)", {u.line_start_count}));
    std::string text;
    if (u.separator == 0)
      text = two_theta ? before : u.stop_text.substr(0, 256);
    else
      text = u.bad_angle ? " " : trimmed(ff::write("(I6)", {static_cast<int>(u.counts.size()) + 1}));
    tp::ier = 1;
    report(text);
  }
  if (bad && st.single) return scan_result::failed;
  if (bad) tp::io_ok = true;  // the next scan follows
  if (count == 0) {
    if (st.single) {
      short_data(0, 0);
      return scan_result::failed;
    }
    // A header without any value ends a multi-scan file: the scans already stored remain, and the
    // caller gives this slot back.
    return scan_result::ended;
  }
  // Fewer points than the heading announces: the file was cut short (the
  // points read are still drawn).
  if (!bad && !full && count < announced)
    realwin::message_box(" ! The scan holds " + std::to_string(count) + " of the " + std::to_string(announced) +
                             " points of its _STEPCOUNT: the file may be cut short !",
                         data_file_name);
  tp::nombre_de_points(p) = count;
  fill_abscissa(p, count);
  const float t = step_time;
  // Four cases, from what the file holds and what is shown. With t = 2 s, 100 counts give 100 with
  // deviation 10, or 50 with 5 as a rate. A file rate of 50 stands for 100 counts, so it gives 50
  // with 5 as a rate, or 100 with 10 as counts. The deviation comes from the counts in each case.
  for (int i = 1; i <= count; ++i) {
    const float v = tp::Y(i, p);
    float y = v, s = 0;
    if (!rates) {
      if (cps_mode == 1) {
        y = v / t;
        s = std::sqrt(std::fabs(v)) / t;
      } else {
        s = std::sqrt(std::fabs(v));
      }
    } else {
      if (cps_mode == 1) {
        s = std::sqrt(std::fabs(v * t)) / t;
      } else {
        y = v * t;
        s = std::sqrt(std::fabs(v * t));
      }
    }
    tp::Y(i, p) = y;
    // A point of zero counts would get a zero deviation; it takes 1 instead.
    tp::sigY(i, 1) = s > 1.0e-5f ? s : 1.0f;
  }
  // X(1) and X(count) exist here because an empty scan has returned above, and fill_abscissa has
  // already set them.
  tp::Xmin(p) = tp::X(1, p);
  tp::Xmax(p) = tp::X(count, p);
  tp::raw_sigma(p) = false;
  tp::io_ok = true;
  return scan_result::stored;
}

}  // namespace

void data_socabim(std::string_view mode) {
  uxd_state st;
  // Any mode that does not begin with "multi" reads one scan into the current slot.
  st.single = mode.substr(0, 5) != "multi";
  // Cleared so that the time of a file loaded earlier cannot stand in for a missing _STEPTIME.
  step_time = 0;
  if (st.single) {
    read_scan(pattern_index, st);
    return;
  }
  // The scans of a multi-scan file take the slots from 1 upwards; the entry value is put back if
  // the load fails or stores nothing.
  const int entry = pattern_index;
  pattern_index = 0;
  for (;;) {
    // Blank lines between scans are passed over.
    while (unit1.next < unit1.lines.size() && trimmed(unit1.lines[unit1.next]).empty()) ++unit1.next;
    if (unit1.next >= unit1.lines.size()) break;
    // One slot stays free: with Max_Patterns = 10, scans go into slots 1 to 9.
    if (pattern_index + 1 >= tp::Max_Patterns) {
      max_patterns_warning();
      break;
    }
    ++pattern_index;
    const int p = pattern_index;
    tp::data_file(p).name = data_file_name;
    tp::data_file(p).format = numero_format;
    tp::ZV_Format(p) = 9;
    tp::sigma(p) = true;
    const scan_result r = read_scan(p, st);
    // One refused scan abandons the whole file, the scans stored before it included, since the
    // former pattern_index comes back.
    if (r == scan_result::failed) {
      pattern_index = entry;
      return;
    }
    // The slot was counted before the read, so it has to be taken off again.
    if (r == scan_result::ended) {
      --pattern_index;
      break;
    }
    // read_scan writes its deviations to column 1 of sigY whatever the slot, so they are copied to
    // column p while column 1 still holds this scan.
    if (tp::sigma_arrays)
      for (int i = 1; i <= tp::nombre_de_points(p); ++i) tp::sigY(i, p) = tp::sigY(i, 1);
  }
  if (pattern_index == 0) {
    pattern_index = entry;
    short_data(0, 0);
    return;
  }
  nb_patterns = pattern_index;
  tp::io_ok = true;
}

// ---------------------------------------------------------------- normalisation

void constant_time_normalization() {
  // The routine works on slots 1 to pattern_index as data_socabim fills them in its multi mode,
  // hence the test on the format.
  if (numero_format != 56) {
    realwin::message_box("This routine is adapted for UXD files containing several scans",
                         "Tarquil: constant time normalization");
    return;
  }
  // The window of an earlier run is closed first, since its handle is about to be overwritten.
  if (normalization_window != 0 && realwin::window_exists(normalization_window))
    realwin::destroy_window(normalization_window);
  const int font = realwin::select_font("Courier New", 9);
  normalization_window = realwin::create_window({.title = " Constant time normalization of UXD data:  ",
                                                 .left = 0.1, .top = 0.1, .width = 0.7, .height = 0.4,
                                                 .style = realwin::WS_SCROLL_TEXT, .font = font,
                                                 .parent = tp::main_window});
  const int scans = pattern_index;
  // The file is written beside the UXD file: base = its name without folder,
  // cut before the first full stop.
  std::string short_name, folder;
  macros::get_name_directory(tp::data_file(1).name, short_name, folder);
  tp::working_directory = folder;
  // A name like run.01.uxd gives run; a name without a full stop is kept whole.
  const std::string base = short_name.substr(0, short_name.find('.'));
  const std::filesystem::path uxd(crystlib::units::native_path(trimmed(tp::data_file(1).name)));
  const std::string out_name = (uxd.parent_path() / (base + "_INSTRM10.dat")).string();

  long long total_points = 0;
  double total_time = 0;
  bool zero_time = false;
  for (int k = 1; k <= scans; ++k) {
    total_points += tp::nombre_de_points(k);
    total_time += static_cast<double>(tp::Moniteur(k)) * tp::nombre_de_points(k);
    // The time of each scan that has points becomes a divisor below. The negated test also catches
    // a NaN, and scans without points are let through.
    if (tp::nombre_de_points(k) > 0 && !(tp::Moniteur(k) > 0.0f)) zero_time = true;
  }
  if (total_points == 0 || zero_time) {
    realwin::message_box(total_points == 0 ? "! No data point to normalise !"
                                           : "! A scan has no counting time (_STEPTIME): nothing is normalised !",
                         "Tarquil: constant time normalization");
    return;
  }
  // The common time is the mean over points, not over scans: 100 points of 10 s and 300 of 2 s
  // give 1600 / 400 = 4 s, and so factors of 0.4 and 2.
  const float T = static_cast<float>(total_time / static_cast<double>(total_points));
  std::vector<std::string> lines;
  auto w = [](std::string_view fmt, ff::out_list items) { return ff::write(fmt, items); };
  lines.push_back("! file created from: " + base + ".uxd");
  lines.push_back("! ");
  lines.push_back("! DATE:              " + trimmed(scan_date));
  lines.push_back("! SAMPLE:            " + trimmed(plot_title));
  lines.push_back("! DIFFRACTOMETER:    ");
  lines.push_back("! WAVE (A):          " + w("(F10.5)", {tp::longueur_d_onde(1)}));
  lines.push_back("! ");
  lines.push_back("!   Scan number       2Theta_min       2Theta_max             Step        time(sec)    npts      "
                  "total_time (min)");
  realwin::write_scroll_line(normalization_window, " ");
  realwin::write_scroll_line(normalization_window,
                             "   Scan number       2Theta_min       2Theta_max             Step        time(sec)     "
                             "npts      total_time (min)");
  realwin::write_scroll_line(normalization_window, " ");
  for (int k = 1; k <= scans; ++k) {
    const int n = tp::nombre_de_points(k);
    const float xmin = n > 0 ? tp::X(1, k) : 0.0f, xmax = n > 0 ? tp::X(n, k) : 0.0f;
    // One row serves both the file and the window; its last column is the scan's total time,
    // points times seconds per point, in minutes.
    const std::string row = w("(I3,5X,4(2X,F15.5),I8,10X,F8.0)", {k, xmin, xmax, tp::step_size(k), tp::Moniteur(k), n,
                                                                   tp::Moniteur(k) * static_cast<float>(n) / 60.0f});
    lines.push_back("!     #" + row);
    realwin::write_scroll_line(normalization_window, "      #" + row);
  }
  lines.push_back("!");
  const std::string l11 = w("(F8.2)", {T}) + " sec.";
  const std::string l12 = w("(I8)", {static_cast<int>(total_points)});
  const std::string l13 = w("(F8.1)", {static_cast<float>(total_time / 3600.0)});
  lines.push_back("! data are normalised to a constant acquisition time: " + l11);
  lines.push_back("! total number of points     : " + l12);
  lines.push_back("! total counting time (hours): " + l13);
  realwin::write_scroll_line(normalization_window, " ");
  realwin::write_scroll_line(normalization_window, "  data are normalised to a constant acquisition time: " + l11);
  realwin::write_scroll_line(normalization_window, "  total number of points     : " + l12);
  realwin::write_scroll_line(normalization_window, "  total counting time (hours): " + l13);
  lines.push_back("!");
  lines.push_back("!" + std::string(120, '-'));
  // The normalised points of every scan, in one list that is not bounded by
  // a pattern slot.
  std::vector<float> xs, ys, ss;
  xs.reserve(static_cast<std::size_t>(total_points));
  ys.reserve(xs.capacity());
  ss.reserve(xs.capacity());
  for (int k = 1; k <= scans; ++k) {
    // A scan without points may have a zero time here, but its factor is not used because the
    // inner loop does not run.
    const float f = T / tp::Moniteur(k);
    for (int i = 1; i <= tp::nombre_de_points(k); ++i) {
      xs.push_back(tp::X(i, k));
      ys.push_back(tp::Y(i, k) * f);
      ss.push_back(std::sqrt(std::fabs(tp::Y(i, k))) * f);
    }
  }
  // Each value in (1X,F15.5); one too wide for its field (a billion and
  // more) would be asterisks that the reload cannot read: it is written
  // after the blank in as many columns as it needs, with the same decimals.
  auto value_field = [&](float v) {
    const std::string f = w("(1X,F15.5)", {v});
    return f.find('*') == std::string::npos ? f : " " + trimmed(w("(F60.5)", {v}));
  };
  auto data_line = [&](float x, float y, float s) { return value_field(x) + value_field(y) + value_field(s); };
  const int N = static_cast<int>(xs.size());
  // A single scan is written in its stored order; several scans are merged by sorted abscissa, so
  // that overlapping ranges interleave.
  if (scans == 1) {
    for (int i = 0; i < N; ++i) lines.push_back(data_line(xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)], ss[static_cast<std::size_t>(i)]));
  } else {
    crystlib::farray<float, 1> a(N);
    crystlib::farray<int, 1> order(N);
    for (int i = 1; i <= N; ++i) a(i) = xs[static_cast<std::size_t>(i - 1)];
    crystlib::math_gen::sort_r(a, N, order);
    // order(i) is the one-based place of the i-th point in the sorted sequence. The three vectors
    // stay unsorted and are read through it, which keeps x, y and s of a point together.
    auto at = [&](const std::vector<float>& v, int i) { return v[static_cast<std::size_t>(order(i) - 1)]; };
    // Runs of coinciding abscissae give one line: the next-to-last
    // abscissa, the mean intensity and the mean deviation.
    for (int i = 1; i <= N;) {
      // The run grows by comparing neighbours, so j ends on its last member and j == i means a
      // point standing alone.
      int j = i;
      while (j < N && std::fabs(at(xs, j + 1) - at(xs, j)) < 1.0e-6f) ++j;
      if (j == i) {
        lines.push_back(data_line(at(xs, i), at(ys, i), at(ss, i)));
      } else {
        double sy = 0, sse = 0;
        for (int k = i; k <= j; ++k) {
          sy += at(ys, k);
          sse += at(ss, k);
        }
        const int m = j - i + 1;
        // Inside this branch j is greater than i, so j - 1 still belongs to the run. Two points at
        // 20.0 with intensities 100 and 110 and deviations 10 and 12 give one line with 105 and
        // 11.
        lines.push_back(data_line(at(xs, j - 1), static_cast<float>(sy / m), static_cast<float>(sse / m)));
      }
      i = j + 1;
    }
  }
  std::string why;
  // A non-zero result is a failure. Returning here, before the shared state is changed, leaves the
  // loaded scans as they are.
  if (crystlib::units::write_file_replacing(out_name, lines, &why) != 0) {
    realwin::message_box("! The file " + out_name + " cannot be written (" + why + ") !" +
                             crystlib::file_checks::output_advice(out_name),
                         "Tarquil");
    return;
  }
  message_text = " >> The " + base + "_INSTRM10.dat file has been created. ";
  realwin::message_box(message_text, "Tarquil");
  write_file_names = 1;
  // lecture_fichier takes no arguments and works from this shared state, so the format, the counts
  // and the name must be set before the call. The scans in memory give way to the merged file.
  numero_format = 1;
  pattern_index = 0;
  nb_patterns = 0;
  data_file_name = out_name;
  lecture_fichier();
  // Drawn when the reload succeeded; after a failed one there is no new pattern to show.
  if (tp::io_ok) tarquil::tqr_plot::dessin();
}

}  // namespace tarquil::tqr_file
