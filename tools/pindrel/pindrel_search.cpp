// The space-group candidate search: resolved and observed reflections, the
// test of every tabulated setting of the crystal system, the listing of the
// possible groups, and their figure of merit (the fewer distinct allowed
// reflection positions a group predicts, the higher its merit).
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "tools/pindrel/pindrel.h"
#include "tools/pindrel/pindrel_io.h"

namespace pindrel {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace su = crystlib::string_utilities;
namespace st = crystlib::symmetry_tables;
namespace cs = crystlib::crystallographic_symmetry;
namespace ru = crystlib::reflections_utilities;
namespace ct = crystlib::crystal_types;
using crystlib::rtrim;
using crystlib::trim;

namespace {

// A value in w columns with four decimals, or with an exponent in as many
// columns (at least 12) where the fixed form does not fit: an intensity of
// 1e9 or a threshold of 3000 % filled its field with asterisks.
std::string four_decimals(float v, int w) {
  const std::string fixed = ff::write("(f" + std::to_string(w) + ".4)", {v});
  if (fixed.find('*') == std::string::npos) return fixed;
  return ff::write("(es" + std::to_string(std::max(w, 12)) + ".4)", {v});
}

void put(std::string_view text) { un::write_record(lun_spg, text); }

const std::string hyphens_3 = "   " + std::string(71, '-') + " ";
const std::string hyphens_5 = "     " + std::string(54, '-');
constexpr std::string_view column_header = "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol";

// Rows of the settings table and the name of each crystal system.
struct system_rows {
  char letter;
  int first, last;
  const char* name;
};
constexpr system_rows systems[] = {
    {'M', 15, 162, "Monoclinic  "}, {'O', 163, 409, "Orthorhombic"}, {'T', 410, 494, "Tetragonal  "},
    {'R', 495, 526, "Rhombohedral"}, {'H', 527, 553, "Hexagonal   "}, {'C', 554, 612, "Cubic       "},
};

std::string row_symbol(int row);
std::string row_hall(int row);

std::string group_row(int r) {
  return ff::write("(i10,19x,a12,10x,a15)", {st::Spgr_Info(r).N, ff::out_item::text(row_symbol(r), 12),
                                             ff::out_item::text(row_hall(r), 15)});
}

bool build_group(int r) {
  cs::init_err_symm();
  // The whole Hall symbol: a change of basis may run past the 15 characters
  // the listing shows ("P 64 2c (0 0 -1)").
  cs::set_spacegroup(trim(st::Spgr_Info(r).Hall), Spacegroup, std::nullopt, std::nullopt, std::nullopt, "y");
  if (!cs::Err_Symm) return true;
  say(" => The setting " + rtrim(st::Spgr_Info(r).HM) + " cannot be built: " + rtrim(cs::Err_Mess_Symm));
  return false;
}


// The listing's form of a table symbol: every character after the first in
// lower case ("P 21/C" gives "P 21/c").
std::string row_symbol(int row) {
  const std::string hm = trim(st::Spgr_Info(row).HM);
  return hm.empty() ? hm : hm.substr(0, 1) + su::l_case(hm.substr(1));
}

// The 15 characters of the Hall symbol of a row, as the listing gives them.
std::string row_hall(int row) { return crystlib::cut(trim(st::Spgr_Info(row).Hall), 15); }

}  // namespace

bool candidates() {
  for (const auto& s : systems)
    if (s.letter == csystem[0]) i1 = s.first, i2 = s.last, system_n = s.name;
  for (int i = 1; i <= nhkl; ++i) good(i) = 0;
  good(1) = 1;
  ngood = 1;

  put(hyphens_3);
  put("     PROGRAM PINDREL: attempt to select the possible space groups from ");
  put("                          an experimental Powder Diffraction Pattern       ");
  put(hyphens_3);
  put(crystlib::pad("     Space-group candidates of the suite (version 0.01, based on orthiel)", 75));
  put(hyphens_3);
  put("   ");
  put("   Conditions: ");
  put("                Input hkl-file      : " + hkl_name);
  put("                Crystal System      : " + system_n);
  put("                Check centred cells?: " + cent);
  put(ff::write("(a,f8.4)", {"                Maximum angle       : ", angmax}));
  put(ff::write("(a,f8.4)", {"                Number of FWHMs     : ", dfw}));
  put("                Threshold in %      : " + four_decimals(threshold, 8));
  put("   ");
  put(" => List of read reflections:");
  put("");
  put("       h   k   l   Intensity       Sigma      2theta       FWHM  Good?");
  auto row = [](int i) {
    put(ff::write("(4x,3i4)", {std::span<const int>(hkl(i).a)}) + four_decimals(Intensity(i), 12) +
        four_decimals(sigma(i), 12) + four_decimals(bragg(i), 12) + four_decimals(fwhm(i), 12) +
        ff::write("(i4)", {good(i)}));
  };
  row(1);
  for (int i = 2; i <= nhkl - 1; ++i) {
    const float dd = dfw * (fwhm(i - 1) + fwhm(i) + fwhm(i + 1)) / 3.0f;
    if (bragg(i - 1) < bragg(i) - dd && bragg(i) < bragg(i + 1) - dd) {
      good(i) = 1;
      ++ngood;
    }
    row(i);
  }
  if (ngood < 5) {
    say_free({" => Too few GOOD reflections!  "});
    say_free({" => ... diminish de value of DFW, now DFW= ", dfw});
    return false;
  }

  st::set_spgr_info();
  threshold_percent = threshold;
  threshold = threshold * maxint * 0.01f;
  n_group = 0;
  for (int r = i1; r <= i2; ++r) {
    bool seen = false;
    for (int k = 1; k <= n_group && !seen; ++k) seen = st::Spgr_Info(num_group(k)).N == st::Spgr_Info(r).N;
    if (seen) continue;
    if (!check_cent && row_symbol(r).compare(0, 1, "P") != 0) continue;
    if (!build_group(r)) return false;
    bool rejected = false;
    for (int j = 1; j <= nhkl && !rejected; ++j)
      rejected = good(j) == 1 && Intensity(j) > threshold && ru::hkl_absenti(hkl(j), Spacegroup);
    if (!rejected) num_group(++n_group) = r;
  }

  put("");
  put(ff::write("(a,i3)", {" => Number of good reflections  : ", ngood}));
  put("    Maximum intensity           : " + four_decimals(maxint, 12));
  put("    Minimum (for observed)      : " + four_decimals(threshold, 12));
  put(ff::write("(a,i3)", {"    Number of Space Group tested: ", i2 - i1 + 1}));
  put("");
  put(ff::write("(a,i3,a)", {" => LIST OF POSSIBLE SPACE GROUPS, a total of ", n_group, " groups are possible"}));
  put(hyphens_5);
  put(column_header);
  put(hyphens_5);
  say_free({" => LIST OF POSSIBLE SPACE GROUPS, a total of ", n_group, " groups are possible"});
  say_free({hyphens_5});
  say_free({column_header});
  say_free({hyphens_5});
  if (!filegiven)
    for (int k = 1; k <= n_group; ++k) {
      const std::string line = group_row(num_group(k));
      say(line);
      put(line);
    }
  return true;
}

bool figure_of_merit() {
  std::string ans = "y";
  if (!filegiven) {
    say_free({" => Do you want to assign a figure of merit to those groups? "});
    const std::string a = answer_line();
    ans = a.empty() ? " " : a.substr(0, 1);
    put("     ");
    put("     -------          ORDERED GROUPS                 ------");
    put(hyphens_5);
    put(column_header);
    put(hyphens_5);
  }
  if (ans != "y" && ans != "Y") return true;

  if (!filegiven) {
    say_free({" => Give the value of lambda: "});
    if (!ff::read(answer_line(), "*", {lambda})) {
      say(" => Error reading the wavelength");
      return false;
    }
    cell = vec3f{5.0f, 5.0f, 5.0f};
    ang = vec3f{90.0f, 90.0f, 90.0f};
    bool ok = true;
    switch (csystem[0]) {
      case 'M':
        say_free({" => Give the unit cell parameters (a,b,c,beta): "});
        ok = static_cast<bool>(ff::read(answer_line(), "*", {cell(1), cell(2), cell(3), ang(2)}));
        break;
      case 'O':
        say_free({" => Give the unit cell parameters (a,b,c): "});
        ok = static_cast<bool>(ff::read(answer_line(), "*", {cell(1), cell(2), cell(3)}));
        break;
      case 'C':
        say_free({" => Give the unit cell parameters (a): "});
        ok = static_cast<bool>(ff::read(answer_line(), "*", {cell(1)}));
        cell(2) = cell(3) = cell(1);
        break;
      default:  // T, R, H
        say_free({" => Give the unit cell parameters (a,c): "});
        ok = static_cast<bool>(ff::read(answer_line(), "*", {cell(1), cell(3)}));
        cell(2) = cell(1);
        if (csystem[0] != 'T') ang(3) = 120.0f;
        break;
    }
    if (!ok) {
      say(" => Error reading the cell parameters");
      return false;
    }
  }
  if (!(lambda > 0.0f)) {
    say(" => The wavelength must be positive to order the groups");
    return false;
  }
  if (!filegiven && (settings_unusable(crystlib::read_checks::place{"the answer", 0, {}}, "LAMB") ||
                     settings_unusable(crystlib::read_checks::place{"the answer", 0, {}}, "CELL")))
    return false;
  ct::set_crystal_cell(cell, ang, celda);
  if (ct::Err_Crys || !(celda.CellVol > 0.0f)) {
    say(" => The cell parameters cannot build a cell:" + rtrim(ct::Err_Mess_Crys));
    return false;
  }

  const float val1 = 0.01f;
  constexpr float to_rad = 0.017453292519943295f;
  const float val2 = std::sin(0.5f * angmax * to_rad) / lambda;
  maxx = 0;
  crystlib::farray<ru::hkl_ref_type, 1> reflections;
  // The reflections of the cell up to the angle, estimated before any list
  // is allocated: a cell and wavelength that ask for more are refused.
  {
    const double smax = static_cast<double>(val2) + 0.1;
    const double estimate = 4.0 / 3.0 * 3.141592653589793 * smax * smax * smax * celda.CellVol;
    if (!(estimate <= max_generated)) {
      const std::string m = " => The cell (volume " + crystlib::rtrim(ff::write("(g12.5)", {celda.CellVol})) +
                            " A^3) up to 2theta = " + crystlib::rtrim(ff::write("(f8.2)", {angmax})) +
                            " gives more reflections than the " + std::to_string(static_cast<long>(max_generated)) +
                            " the search can order: correct CELL, LAMB or ANGM";
      say(m);
      crystlib::units::write_error_copy(crystlib::units::stdout_unit, m);
      return false;
    }
  }
  for (int k = 1; k <= n_group; ++k) {
    if (!build_group(num_group(k))) return false;
    int capacity = ru::get_maxnumref(val2 + 0.1f, celda.CellVol, std::nullopt, Spacegroup.Multip);
    int numm = 0;
    // The array is sized from the estimate; a group that fills it is
    // generated again in an array twice as large, so that no position is lost.
    for (bool full = true; full; capacity *= 2) {
      reflections = crystlib::farray<ru::hkl_ref_type, 1>(std::max(capacity, 1));
      ru::init_err_refl();
      ru::hkl_uni_reflect(celda, Spacegroup, true, val1, val2, "s", numm, reflections, &full);
    }
    ru::init_err_refl();
    int num = 1;
    for (int j = 2; j <= numm; ++j)
      if (reflections(j).S - reflections(j - 1).S >= 1.0E-4f) ++num;
    merit(k) = num;
    maxx = std::max(maxx, num);
  }
  if (n_group > 0) crystlib::math_gen::sort_i(merit, n_group, order);
  for (int i = 1; i <= n_group; ++i) {
    const int k = order(i);
    const float m = static_cast<float>(maxx) / static_cast<float>(merit(k));
    const std::string line = group_row(num_group(k)) + ff::write("(a,f8.2)", {"     Merit: ", m});
    say(line);
    put(line);
  }
  return true;
}

}  // namespace pindrel
