// The profile-file frame of the older plotter and the engine's profile file
// in its block layout: title, header, per-phase counts, the observed and
// calculated intensities, the packed reflection codes and positions, the
// excluded regions and the propagation vectors with their indicators.
#include "plotter/tqr_file_prf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/os/os.h"
#include "plotter/calc/tqr_calc.h"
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

template <class T, int N>
bool grow_columns(tp::farray<T, N>& a, int rows) {
  if (!a.allocated() || a.size(1) >= rows) return true;
  try {
    if constexpr (N == 1) {
      tp::farray<T, 1> b(rows);
      for (int i = 1; i <= a.size(1); ++i) b(i) = a(i);
      a = std::move(b);
    } else {
      const int cols = a.size(2);
      tp::farray<T, 2> b(rows, cols);
      for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= a.size(1); ++i) b(i, j) = a(i, j);
      a = std::move(b);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Integers in fixed fields, per_line a line, until n are read; returns the
// number read (ier 1 on an unreadable record, -1 at the end of the file).
int read_ints(std::string_view fmt, int n, int per_line, std::vector<int>& out) {
  out.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  std::string line;
  std::vector<ff::in_item> items;
  int i = 0;
  while (i < n) {
    if (!next_line(line)) return i;
    const int m = std::min(per_line, n - i);
    items.clear();
    for (int j = 0; j < m; ++j) items.emplace_back(out[static_cast<std::size_t>(i + j)]);
    if (ff::read(line, fmt, std::span<const ff::in_item>(items)).iostat > 0) {
      tp::ier = 1;
      return i;
    }
    i += m;
  }
  return i;
}

// One field of w columns read as F(w).0 when it holds a plain decimal
// number (blanks around it); false for anything else, which the general
// reader then takes.
bool plain_field(std::string_view f, float& v) {
  const std::size_t b = f.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    v = 0.0f;  // a blank field reads zero
    return true;
  }
  std::string_view t = f.substr(b, f.find_last_not_of(' ') + 1 - b);
  bool negative = false;
  if (t.front() == '+' || t.front() == '-') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // At most 7 digits: the mantissa and the power of ten are exact floats,
  // so their quotient is the correctly rounded value of the decimal.
  static constexpr float tens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
  std::int32_t mant = 0;
  int digits = 0, decimals = -1;
  for (const char c : t) {
    if (c >= '0' && c <= '9') {
      mant = 10 * mant + (c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 7) return false;
  const float a = static_cast<float>(mant) / tens[std::max(decimals, 0)];
  v = negative ? -a : a;
  return true;
}

// The block layout's intensities: n values, eight a line, each in 7
// columns followed by a blank (F7.0,1X). This is the bulk of a profile
// file, so plain fields are read directly; a line holding anything else
// goes through the general fixed-field reader. Returns the number of values
// read: fewer than n when the file ends or a line cannot be read.
int read_intensity_block(int n, std::vector<float>& out) {
  out.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  int i = 0;
  while (i < n && unit1.next < unit1.lines.size()) {
    const std::string& line = unit1.lines[unit1.next++];
    const int m = std::min(8, n - i);
    bool plain = true;
    for (int j = 0; j < m && plain; ++j) {
      const std::size_t b = static_cast<std::size_t>(8 * j);
      const std::string_view f =
          b < line.size() ? std::string_view(line).substr(b, std::min<std::size_t>(7, line.size() - b)) : "";
      plain = plain_field(f, out[static_cast<std::size_t>(i + j)]);
    }
    if (!plain) {
      std::vector<ff::in_item> items;
      for (int j = 0; j < m; ++j) items.emplace_back(out[static_cast<std::size_t>(i + j)]);
      if (ff::read(line, "(8(F7.0,1X))", std::span<const ff::in_item>(items)).iostat > 0) return i;
    }
    i += m;
  }
  return i;
}

// One record read with a status test: false (reported with text) on a bad
// record; the end of the file counts as success, as the error handler has it.
bool read_record(std::string_view fmt, std::initializer_list<ff::in_item> items, std::string_view text,
                 bool& at_end) {
  std::string line;
  at_end = false;
  if (!next_line(line)) {
    at_end = true;
    return report(text);
  }
  tp::ier = ff::read(line, fmt, items).iostat > 0 ? 1 : 0;
  return report(text);
}


void set_format_flag(int numero) {
  tp::prof_fit_type = {};
  switch (numero) {
    case 100: tp::prof_fit_type.zlf = true; break;
    case 101: tp::prof_fit_type.prf = true; break;
    case 102: tp::prof_fit_type.jana = true; break;
    case 103: tp::prof_fit_type.rietan = true; break;
    case 104: tp::prof_fit_type.debvin = true; break;
    case 105: tp::prof_fit_type.cif = true; break;
    default: break;
  }
}

std::string name_only(const std::string& path) {
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  return trimmed(name);
}

}  // namespace

bool over_limit(int value, int limit, const std::string& what) {
  if (value <= limit) return false;
  const std::string text = "! More than " + std::to_string(limit) + " " + what + " in the profile file !";
  refuse(text, " => " + text);
  return true;
}

bool reflection_room(int n) {
  if (n <= std::min(tp::MaxPoints, tp::MaxRefl)) return true;
  const int grown = n + n / 2 + 1;
  return grow_profile_store(grown, grown);
}

bool add_profile_point(int& n, float x, float yo, float yc) {
  if (n >= tp::MaxPoints) {
    increase_maxpoints();
    return false;
  }
  ++n;
  tp::X(n, 1) = tp::X(n, 2) = tp::X(n, 3) = x;
  tp::Y(n, 1) = yo;
  tp::Y(n, 2) = yc;
  return true;
}

void set_hkl_label(int r, int h, int k, int l, int width) {
  // k or l taking all its columns gets a blank before it, so that it does
  // not run into the index before it ("(   1-100   2)").
  const std::string iw = "I" + std::to_string(width);
  auto field = [&](int v) {
    const std::string t = ff::write("(" + iw + ")", {v});
    return t.empty() || t[0] == ' ' ? t : " " + ff::write("(I0)", {v});
  };
  tp::hkl(r) = "(" + ff::write("(" + iw + ")", {h}) + field(k) + field(l) + ")";
  tp::hkl(r).resize(64, ' ');
}

bool grow_profile_store(int points, int refl) {
  auto refused = [](const std::string& text) {
    realwin::message_box(text, data_place());
    log_lines(" => " + trimmed(text));
    tp::io_ok = false;
    return false;
  };
  if (points > tp::MaxPoints) {
    if (!(grow_columns(tp::X, points) && grow_columns(tp::Y, points) && grow_columns(tp::sigY, points) &&
          grow_columns(tp::tmp_X, points) && grow_columns(tp::tmp_Y, points) && grow_columns(tp::tmp_sigY, points)))
      return refused(" ! Error allocating X and Y arrays !");
    tp::MaxPoints = points;
  }
  if (refl > tp::MaxRefl) {
    if (!(grow_columns(tp::Codage_reflexion, refl) && grow_columns(tp::hkl, refl) &&
          grow_columns(tp::num_phase, refl) && grow_columns(tp::num_lamda, refl) && grow_columns(tp::I_vect_K, refl)))
      return refused(" ! Error allocating arrays !");
    tp::MaxRefl = refl;
  }
  return true;
}

reflection_code decode_reflection(std::int32_t c) {
  reflection_code r;
  const std::int32_t p = c / (1 << 27);
  r.phase = p >= 0 ? p : 8 - p;
  const std::int64_t a = std::llabs(static_cast<std::int64_t>(c));
  r.l = static_cast<int>(a % 256) - 128;
  r.k = static_cast<int>((a / 256) % 256) - 128;
  r.h = static_cast<int>((a / 65536) % 256) - 128;
  r.lamda = static_cast<int>((a / (1 << 24)) % 8);
  r.label = "(" + ff::write("(3I3)", {r.h, r.k, r.l}) + ")";
  return r;
}

float profile_shift(float two_theta) {
  // Without displacement terms the correction is the zero alone.
  if (tp::GLB8 == 0.0f && tp::GLB9 == 0.0f) return two_theta - tp::GLB1;
  float shift = 0;
  calc::decalage_angulaire(two_theta, shift);
  return two_theta - shift;
}

float profile_tof(float tof) {
  float x_lin = 0, d = 0;
  calc::calcul_tof(tof, x_lin, d);
  return x_lin;
}

namespace {

// Difference curve of slot 3 and heights of the reflection marks of slot 4
// (the plot calculations' position_y3y4, told whether the file is a DEBVIN
// or single-crystal one, whose slot 4 stays as read).
void profile_marks() {
  tp::Num_file_format = numero_format;
  tp::ZV_Xtal = sc_prf;
  calc::position_y3y4();
  // The reflexion list stepped through and labelled is slot 4, unless that
  // slot holds a curve (the background of a DEBVIN file, the points of a
  // single-crystal file). A new file starts with no reflexion highlighted;
  // its re-read keeps the one shown.
  const bool marks = tp::Num_file_format != 104 && !tp::ZV_Xtal && tp::nombre_de_points.size() >= 4;
  tp::plot_nb_reflexions = marks ? std::max(0, tp::nombre_de_points(4)) : 0;
  tp::plot_reflexion_slot = tp::plot_nb_reflexions > 0 ? 4 : 0;
  int& shown = tarquil::tqr_plot::highlighted_reflexion;
  shown = reload_prf || tp::reload_PRF ? std::clamp(shown, 0, tp::plot_nb_reflexions) : 0;
}

}  // namespace

void profile_range_and_marks() {
  if (tp::nombre_de_points(1) >= 1) {
    plot_xmin = tp::X(1, 1);
    plot_xmax = tp::X(tp::nombre_de_points(1), 1);
  }
  profile_marks();
}

void trash_erroneous_format() {
  realwin::message_box("! Erroneous format!", data_place());
  tp::io_ok = false;
}

// ---------------------------------------------------------------- the frame

namespace {

void lecture_fichier_prf();    // engine profile file: layout recognition

}  // namespace

void lecture_rietveld_file() {
  namespace tw = tarquil::tqr_window_services;
  if (!open_data_file()) return;
  tp::file_ZELFIT = false;  // a profile or fit file is no raw pattern
  int advanced = 0;
  if (!buffer_mode) {
    ++pattern_index;
    ++nb_patterns;
    advanced = 1;
    if (nb_patterns == 1) active_pattern = 1;
    pattern_slot_free = pattern_index + 2 != tp::Max_Patterns;
  }
  if (pattern_index >= 1 && pattern_index <= tp::Max_Patterns) {
    tp::data_file(pattern_index).format = numero_format;
    tp::data_file(pattern_index).name = data_file_name;
  }
  extra_patterns = 0;
  set_format_flag(numero_format);
  sc_prf = false;
  zlf_extension = numero_format == 100;
  if (!command_line_mode) tw::create_reading_data_box("read");

  auto grow = [&](int k) {
    if (buffer_mode) return;
    pattern_index += k;
    nb_patterns += k;
    advanced += k;
  };
  auto finish_format = [&](int f) {
    single_pattern_data = false;
    rietveld_mode = true;
    if (pattern_index >= 1 && pattern_index <= tp::Max_Patterns) tp::data_file(pattern_index).format = f;
  };
  // Each profile reader fills slots from 1: the counters end at the slots used.
  switch (numero_format) {
    case 101:
      lecture_fichier_prf();
      if (sc_prf && !tarquil::tqr_window_services::dialog_ok) {
        tw::destroy_reading_data_box();
        nb_patterns = std::max(0, nb_patterns - advanced);
        sc_prf = false;
        tp::io_ok = false;
        unit1 = {};
        return;
      }
      finish_format(101);
      if (!sc_prf) grow(3);
      else if (sc_f2_data || sc_flipping) grow(2);
      if (tp::io_ok) {
        platform::os::file_times t;
        if (realwin::get_file_times(data_file_name, t))
          prf_file_time = {t.last_write, t.last_access, t.last_write, true};
      }
      if (!command_line_mode) dir_prf_files();
      break;
    case 100:
      lecture_fichier_zlf();
      finish_format(100);
      grow(4);
      break;
    case 102:
    case 103:
    case 104:
      if (numero_format == 102) lecture_fichier_jana2000_prf();
      else if (numero_format == 103) lecture_fichier_rietan2000_pat();
      else lecture_fichier_debvin_gra();
      finish_format(numero_format);
      grow(3);
      break;
    case 105:
      lecture_fichier_cif_profile();
      finish_format(105);
      grow(tp::nombre_de_points(4) == 0 ? 2 : 3);
      break;
    default:
      // Any other number reads nothing, which is no success.
      tp::io_ok = false;
      break;
  }
  for (int j = 1; j <= std::min(pattern_index, tp::Max_Patterns); ++j) tp::sigma(j) = false;
  // The unit stays open through the refusals below, so that they name the
  // line the reader stopped at.

  // A pattern of one point is no profile; the count is the pattern's (slot
  // 1), not that of the last slot, which holds the reflections: a file with
  // a single reflection is sound.
  if (tp::io_ok && pattern_index >= 1 && tp::nombre_de_points(1) == 1 && !zlf_extension && !tp::prof_fit_type.prf) {
    tp::io_ok = false;
    realwin::message_box("! Erroneous format: NPTS = 1 !", data_place());
    log_lines(" => ! Erroneous format: NPTS = 1 !");
  }
  if (!tp::io_ok) {
    pattern_index -= advanced;
    nb_patterns -= advanced;
    if (pattern_index < 0) pattern_index = 0;
    if (nb_patterns < 0) nb_patterns = 0;
    if (numero_format != 100) tp::prof_fit_type.prf = false;
    realwin::message_box("Problem reading the data file: erronueous format ?", data_place());
    unit1 = {};
    return;
  }
  unit1 = {};
  // The patterns shown come from a profile file: the menus and the
  // reflexion-text command go by it.
  tp::profile_file_plot = true;
  {
    std::string name;
    macros::get_name_directory(tp::data_file(1).name, name, tp::working_directory);
  }
  const auto& f = tp::prof_fit_type;
  auto legends = [&](std::initializer_list<const char*> texts) {
    int j = 1;
    for (const char* t : texts) {
      tp::data_file(j).comment = t;
      tp::data_file(j).format = numero_format;
      ++j;
    }
  };
  auto file_legend = [&] {
    if (pattern_index >= 1 && pattern_index <= tp::Max_Patterns)
      tp::data_file(pattern_index).comment = name_only(tp::data_file(pattern_index).name);
  };
  if (f.prf || f.rietan || f.jana || f.cif) {
    if (!sc_prf) {
      if (pattern_index == 3) legends({"Yobs", "Ycalc", "Yobs-Ycalc"});
      else if (pattern_index == 4) legends({"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"});
      else file_legend();
    } else if (sc_f2_data) {
      legends({"F2obs", "F2calc", "F2obs-F2calc"});
      plot_kind = 4;
    } else if (sc_f2calc_only) {
      legends({"F2calc"});
      plot_kind = -1;
    } else {
      legends({"R+/-_obs", "R+/-_calc", "R+/-_obs - R+/-_calc"});
      plot_kind = -2;
    }
  } else if (f.debvin) {
    if (pattern_index == 4) legends({"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points"});
    else file_legend();
  } else if (f.zlf) {
    if (pattern_index == 5) legends({"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"});
    else file_legend();
  }
  if (!user_axis_titles) {
    if (tp::x_is_tof) {
      x_axis_title = "t.o.f. (microsec.)";
    } else if (tp::data_energy) {
      x_axis_title = "Energy (Kev)";
    } else if (sc_prf && sc_f2_data) {
      x_axis_title = "sin Theta / lambda (Å-1)";
      y_axis_title = "Intensity (arb. units)";
    } else if (sc_prf && sc_f2calc_only) {
      x_axis_title = "F2obs";
      y_axis_title = "F2calc";
    } else if (sc_prf && sc_flipping) {
      x_axis_title = "reflection number";
      y_axis_title = "Flipping ratio I+/I-";
    } else {
      x_axis_title = "2 Theta (deg.)";
      y_axis_title = "Intensity (arb. units)";
    }
  }
  if (!command_line_mode) tw::create_reading_data_box("process");
}

void dir_prf_files() {
  prf_file_list = realwin::list_directory("*.prf");
  n_prf_files = static_cast<int>(prf_file_list.size());
  if (n_prf_files <= 1) return;
  current_prf_file = 0;
  std::string name;
  macros::get_name_directory(data_file_name, name, tp::working_directory);
  name = trimmed(name);
  for (int i = 0; i < n_prf_files; ++i)
    if (trimmed(name_only(prf_file_list[static_cast<std::size_t>(i)])) == name) {
      current_prf_file = i + 1;
      break;
    }
  prf_browse = true;
  main_window::modif_toolbar_prf();
}

bool profile_file_changed() {
  if (!prf_file_time.valid || !tp::prof_fit_type.prf || !tp::data_file.allocated()) return false;
  platform::os::file_times t;
  if (!realwin::get_file_times(tp::data_file(1).name, t)) return false;
  if (t.last_write == prf_file_time.last_write) return false;
  prf_file_time = {t.last_write, t.last_access, t.last_write, true};
  return true;
}

// ---------------------------------------------------------------- engine profile file

namespace {

void lecture_fichier_prf_1();  // block layout

// ---- Readers ----
void lecture_fichier_prf() {
  if (tp::Max_Patterns < 4) {
    tp::io_ok = false;
    realwin::message_box("!! Max_Patterns has to be greater than 4 in Tarquil.set !!", "Warning!");
    log_lines(" => !! Max_Patterns has to be greater than 4 in Tarquil.set !!");
    return;
  }
  std::string line;
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading first line !")) return;
  line.resize(std::min<std::size_t>(line.size(), 70));
  if (line.compare(0, 4, "IGOR") == 0) {
    lecture_fichier_prf2();
    if (!tp::io_ok) return;
  } else {
  plot_title = line;
  plot_title.resize(70, ' ');
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading second line !")) return;
  if (line.compare(0, 4, "3111") == 0) {
    lecture_fichier_prf_1();
    if (!tp::io_ok) {
      realwin::message_box("Error reading the " + trimmed(data_file_name) + " PRF file (IPL2 = 1)",
                           "Warning! " + data_place());
      return;
    }
  } else if (line.compare(0, 13, " Sinthet/lamb") == 0) {
    sc_prf = true;
    lecture_fichier_prf_cristal();
    if (!tarquil::tqr_window_services::dialog_ok) {
      tp::io_ok = false;
      pattern_index = 0;
      return;
    }
    if (!tp::io_ok) {
      realwin::message_box("Error reading the " + trimmed(data_file_name) + " PRF file (crystal DATA)",
                           "Warning! " + data_place());
      return;
    }
  } else {
    lecture_fichier_prf_3();
    if (!tp::io_ok) {
      realwin::message_box("Error reading the " + trimmed(data_file_name) + " PRF file (IPL2=+/- 3) ",
                           "Warning! " + data_place());
      return;
    }
  }
  }
  if (!check_loaded_points(1, 3)) return;
  if (!(reload_prf || buffer_mode || (prf_browse_position > prf_browse_count && plot_kind == 1)) &&
      tp::nombre_de_points(1) >= 1) {
    plot_xmin = tp::X(1, 1);
    plot_xmax = tp::X(tp::nombre_de_points(1), 1);
  }
  profile_marks();
}

void lecture_fichier_prf_1() {
  bool end = false;
  float thmax = 0, thmin = 0, stp = 0;
  int ivers = 0;
  if (!read_record("(2F8.3,F8.5,I8)", {thmax, thmin, stp, ivers}, "Error reading: THMAX,THMIN,STEP,IVERS", end))
    return;
  int nphase = 0, npts = 0;
  float lamda1 = 0, lamda2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (!read_record("(I3,I7,5F10.5)", {nphase, npts, lamda1, lamda2, glb1, glb8, glb9},
                   "Error reading: Nphase, NPTS, Lambda1, ....", end))
    return;
  if (end || npts < 1 || nphase < 0) {
    erroneous_format();
    return;
  }
  if (over_limit(nphase, tp::n_phases_max, "phases")) return;
  tp::THmax = thmax;
  tp::THmin = thmin;
  THstep = stp;
  NPTS_read = npts;
  tp::NPHASE = nphase;
  prf_glb1 = glb1;
  prf_glb8 = glb8;
  prf_glb9 = glb9;
  if (!grow_profile_store(npts, 0)) return;
  for (int j = 1; j <= 4; ++j) tp::longueur_d_onde(j) = lamda1;
  wavelength_set = true;

  // Per-phase counts: the reflections of each phase, then its vectors, in
  // 5-column fields; beyond 8 phases the rest on a second line.
  std::vector<int> ic(static_cast<std::size_t>(nphase)), nvk(static_cast<std::size_t>(nphase));
  for (int part = 0; part * 8 < std::max(nphase, 1); ++part) {
    const int first = part * 8, m = std::min(8, nphase - first);
    std::string text;
    tp::ier = next_line(text) ? 0 : 1;
    std::vector<int> v(static_cast<std::size_t>(2 * std::max(m, 0)), 0);
    if (tp::ier == 0 && m > 0) {
      std::vector<ff::in_item> items;
      for (int& x : v) items.emplace_back(x);
      if (ff::read(text, "(16I5)", std::span<const ff::in_item>(items)).iostat > 0) tp::ier = 1;
    }
    if (!report("Error reading reflexions and K numbers for each phase")) return;
    for (int j = 0; j < m; ++j) {
      ic[static_cast<std::size_t>(first + j)] = v[static_cast<std::size_t>(j)];
      nvk[static_cast<std::size_t>(first + j)] = v[static_cast<std::size_t>(m + j)];
    }
  }
  int nref = 0, nk = 0;
  for (int p = 0; p < nphase; ++p) {
    if (ic[static_cast<std::size_t>(p)] < 0 || nvk[static_cast<std::size_t>(p)] < 0) {
      erroneous_format();
      return;
    }
    if (over_limit(nvk[static_cast<std::size_t>(p)], tp::n_vectors_max, "propagation vectors of a phase")) return;
    nref += ic[static_cast<std::size_t>(p)];
    nk += nvk[static_cast<std::size_t>(p)];
  }
  // Slot 4 holds one point per reflection.
  if (!grow_profile_store(nref, nref)) return;

  std::vector<float> yo, yc, pos;
  std::vector<int> codes;
  // A file cut short or damaged inside its blocks is refused: the points and
  // reflections it lacks would be drawn as zeros.
  const bool whole = read_intensity_block(npts, yo) == npts && read_intensity_block(npts, yc) == npts &&
                     read_ints("(8I10)", nref, 8, codes) == nref && read_records("(10F8.3)", nref, 10, {&pos}) == nref;
  if (!whole) {
    tp::ier = 1;
    report("Error reading the observed and calculated profiles and the reflections: the file holds fewer than its " +
           std::to_string(npts) + " points and " + std::to_string(nref) + " reflections (read up to line " +
           std::to_string(unit1.next) + ")");
    return;
  }
  for (int i = 1; i <= npts; ++i) {
    tp::Y(i, 1) = yo[static_cast<std::size_t>(i - 1)];
    tp::Y(i, 2) = yc[static_cast<std::size_t>(i - 1)];
  }
  for (int r = 1; r <= nref; ++r) {
    const std::int32_t c = codes[static_cast<std::size_t>(r - 1)];
    const reflection_code d = decode_reflection(c);
    tp::Codage_reflexion(r) = c;
    tp::num_phase(r) = d.phase;
    tp::num_lamda(r) = d.lamda;
    tp::hkl(r) = d.label;
    tp::hkl(r).resize(64, ' ');
    tp::X(r, 4) = pos[static_cast<std::size_t>(r - 1)];
  }

  tp::io_ok = true;
  int nexc = 0;
  if (!read_record("(I8)", {nexc}, "Error reading number of excluded regions", end)) return;
  if (nexc < 0) nexc = 0;
  if (over_limit(nexc, tp::n_excluded_max, "excluded regions")) return;
  tp::n_excluded_regions = nexc;
  for (int j = 1; j <= nexc; ++j) {
    float lo = 0, hi = 0;
    if (!read_record("(2F8.2)", {lo, hi}, "Error reading excluded regions", end)) return;
    tp::ALOW(j) = profile_shift(lo);
    tp::AHIGH(j) = profile_shift(hi);
  }
  if (nk > 0) {
    for (int p = 1; p <= nphase; ++p)
      for (int j = 1; j <= nvk[static_cast<std::size_t>(p - 1)]; ++j) {
        std::string text;
        tp::ier = next_line(text) ? 0 : -1;
        if (!report("Error reading propagation vectors")) return;
        text.resize(30, ' ');
        tp::vecteur_k(p, j) = "[" + text + "]";
      }
    std::vector<int> ind;
    read_ints("(24I3)", nref, 24, ind);
    if (!report("Error reading indicators of propagation vectors")) return;
    for (int r = 1; r <= nref; ++r) tp::I_vect_K(r) = ind[static_cast<std::size_t>(r - 1)];
  } else {
    for (int r = 1; r <= nref; ++r) tp::I_vect_K(r) = 0;
  }
  tp::nombre_de_points(1) = tp::nombre_de_points(2) = tp::nombre_de_points(3) = npts;
  tp::nombre_de_points(4) = nref;
  long double x = thmin;
  for (int i = 1; i <= npts; ++i, x += stp) {
    const float v = profile_shift(static_cast<float>(x));
    tp::X(i, 1) = tp::X(i, 2) = tp::X(i, 3) = v;
  }
  tp::x_is_2theta = true;
  tp::x_is_tof = false;
  tp::io_ok = true;
}

}  // namespace

}  // namespace tarquil::tqr_file
