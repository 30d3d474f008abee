// Module four_info: the listing of the Fourier-map program.
#include "fourier/four_info.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_geom_calc_search.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "fourier/four_operations.h"
#include "fourier/four_parametros.h"

namespace fourier::four_info {

using namespace four_parametros;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace am = crystlib::atom_module;
using crystlib::pad;
using crystlib::rtrim;

clock_reading wall_clock() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char d[16], h[16];
  std::strftime(d, sizeof d, "%d/%m/%Y", &tm);
  std::strftime(h, sizeof h, "%H:%M:%S", &tm);
  return {d, h};
}

float processor_seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

namespace {

int unit_of(std::optional<int> lun) { return lun.value_or(un::stdout_unit); }
void line(int u, std::string_view s) { un::write_record(u, s); }

const std::string frame_line = " !" + std::string(75, '*') + "!";
const std::string frame_empty = " !****  " + std::string(63, ' ') + "  ****!";

std::string date_line() {
  const clock_reading c = clock();
  std::string field = pad("Date: " + c.date, 49) + "Time: " + c.time;
  return " !****  " + pad(field, 63) + "  ****!";
}

void section(int u, std::string_view head) {
  line(u, " !----");
  line(u, " !----  FOURIER  PROGRAM " + platform_text);
  line(u, head);
  line(u, " !----  " + rtrim(short_title));
  line(u, " !----");
  line(u, " ");
}

const char* map_name(int t) {
  switch (t) {
    case 1: return "Fourier Fo     ";
    case 2: return "Fourier Fc     ";
    case 3: return "Differ. (Fo-Fc)";
    case 4: return "Patterson (Fo) ";
    case 5: return "Patterson (Fc) ";
    default: return "Fourier (A,B)  ";
  }
}

}  // namespace

void print_header(std::optional<int> lun) {
  const int u = unit_of(lun);
  line(u, frame_line);
  line(u, " !****  FOURIER MAPS CALCULATION PROGRAM " + platform_text + "****!");
  line(u, frame_empty);
  line(u, date_line());
  line(u, frame_line);
  line(u, " ");
}

namespace {

void write_fft_info(std::optional<int> lun = std::nullopt) {
  const int u = unit_of(lun);
  ff::write_unit(u, "(t8,a,a)", {"Type: ", map_name(map_type)});
  line(u, " ");
  ff::write_unit(u, "(t8,a,i4,t40,a,f6.3)", {"Grid Dimensions:    Nx = ", nx, "Dx = ", 1.0f / static_cast<float>(nx)});
  ff::write_unit(u, "(t28,a,i4,t40,a,f6.3)", {"Ny = ", ny, "Dy = ", 1.0f / static_cast<float>(ny)});
  ff::write_unit(u, "(t28,a,i4,t40,a,f6.3)", {"Nz = ", nz, "Dz = ", 1.0f / static_cast<float>(nz)});
  line(u, " ");
  ff::write_unit(u, "(t8,a,i8)", {"Reflections used: ", nref_used});
  line(u, " ");
  ff::write_unit(u, "(t28,a,i4,5x,a,i4,5x)", {"H max = ", hmax, "H min = ", hmin});
  ff::write_unit(u, "(t28,a,i4,5x,a,i4,5x)", {"K max = ", kmax, "K min = ", kmin});
  ff::write_unit(u, "(t28,a,i4,5x,a,i4,5x)", {"L max = ", lmax, "L min = ", lmin});
  line(u, " ");
  // Each value in its fixed field where it fits, else in the exponent form
  // of the same width (a negative density needs the sign's column too).
  auto pair = [&](const char* a, float x, const char* b, float y, int w, int d) {
    ff::write_unit(u, std::string("(t8,a,") + ff::fitting_real(x, w, d) + ",t38,a," + ff::fitting_real(y, w, d) + ")",
                   {a, x, b, y});
  };
  pair("F000 = ", f000, "Scale = ", scale, 10, 3);
  line(u, " ");
  pair("Density Max: ", rho_max, "Density Min: ", rho_min, 12, 3);
  pair("Average Den: ", rho_ave, "  Sigma Den: ", rho_sigma, 12, 3);
}

}  // namespace

namespace {

// The edit descriptor of a peak's density: Fw.d, or the same field with
// fewer decimals, or at last the exponent form, whichever first leaves a
// blank in front of the number. A density that fills all w columns (a
// Patterson peak of 10000 or more, a hole of -1000 or less) would else run
// into the occupancy before it, and a reader that splits the line at blanks
// would take the two as one number.
std::string density_field(float v, int w, int d) {
  for (int k = d; k >= 1; --k) {
    const std::string f = "F" + std::to_string(w) + "." + std::to_string(k);
    const std::string text = ff::write("(" + f + ")", {v});
    if (text.size() == static_cast<std::size_t>(w) && text.front() == ' ') return f;
  }
  for (int e = w - 7; e >= 1; --e) {
    const std::string f = "ES" + std::to_string(w) + "." + std::to_string(e);
    if (ff::write("(" + f + ")", {v}).front() == ' ') return f;
  }
  return ff::fitting_real(v, w, d);
}

}  // namespace

std::vector<std::string> peaks_block() {
  std::vector<std::string> out;
  out.push_back(ff::write("(t8,a,i5)", {"Number of Peaks = ", npeaks_found}));
  out.push_back(" ");
  out.push_back(ff::write("(t8,a,t16,a,t26,a,t36,a,t45,a,t54,a)", {"Peak", "x/a", "y/b", "z/c", "Occ", "Density"}));
  out.push_back(" ");
  // The density of a peak of a strong map with fewer decimals, or in the
  // exponent form, where it would fill its field.
  for (int i = 1; i <= npeaks_found; ++i)
    out.push_back(ff::write("(a11,4f10.4," + density_field(peaks(5, i), 10, 4) + ")",
                            {"Pk_" + std::to_string(i), peaks(1, i), peaks(2, i), peaks(3, i), peaks(4, i), peaks(5, i)}));
  return out;
}

namespace {

void write_peaks_info(std::optional<int> lun = std::nullopt) {
  const int u = unit_of(lun);
  for (const std::string& s : peaks_block()) line(u, s);
}

}  // namespace

void print_info(std::optional<int> lun) {
  const int u = unit_of(lun);
  std::string t = rtrim(title);
  if (t.size() > 75) t = rtrim(t.substr(0, 75));
  short_title = t.size() > 72 ? t.substr(0, 72) + "...     " : t;
  print_header(u);

  section(u, " !----     Files Information");
  auto exists = [](const std::string& f) { return !rtrim(f).empty() && un::file_exists(un::native_path(rtrim(f))); };
  if (exists(file_inp)) ff::write_unit(u, "(t8,a,a)", {"  Input Data:  ", rtrim(file_inp)});
  // The listing is being written (under a temporary name until the run ends).
  ff::write_unit(u, "(t8,a,a)", {" Output Data:  ", rtrim(file_out)});
  if (exists(file_hkl)) ff::write_unit(u, "(t8,a,a)", {" HKL- F Data:  ", rtrim(file_hkl)});
  if (exists(file_atm)) ff::write_unit(u, "(t8,a,a)", {"   Atom Data:  ", rtrim(file_atm)});
  if (bin_given) ff::write_unit(u, "(t8,a,a)", {" Binary Data:  ", rtrim(file_bin)});
  if (scan_given) ff::write_unit(u, "(t8,a,a)", {"  Peaks Data:  ", rtrim(file_pks)});
  line(u, " ");

  section(u, " !----     Cell parameters Information");
  crystlib::crystal_types::write_crystal_cell(cell, u);
  line(u, " ");
  section(u, " !----     Space Group Information");
  crystlib::crystallographic_symmetry::write_spacegroup(spg, u);
  line(u, " ");
  section(u, " !----     FFT Information");
  write_fft_info(u);
  line(u, " ");
  if (atoms.natoms > 0) {
    section(u, " !----     Atoms Information");
    am::write_atom_list(atoms, 0, u);
    line(u, " ");
  }
  if (npeaks_found > 0) {
    section(u, " !----     Scan Peaks Information");
    write_peaks_info(u);
    line(u, " ");
  }
  if ((list_code == 1 || list_code == 3) && atoms.natoms > 0) {
    section(u, " !----     Atoms List in the Unit Cell");
    am::atom_set_type cell_atoms;
    am::atlist1_extencell_atlist2(spg, atoms, cell_atoms, true);
    am::write_atom_list(cell_atoms, 0, u);
    line(u, " ");
  }
  if (list_code == 2 || list_code == 3) {
    section(u, " !----     List of Distance/Angles (Atoms - Peaks)");
    line(u, " ");
    line(u, "   In the following list <Chem> corresponds to the number of the peak that ");
    line(u, "   is close to a given atom, or to ** when no atom is close to the found peak");
    am::atom_set_type merged;
    am::merge_atoms_peaks(cell, atoms, npeaks_found, peaks, spg, merged);
    am::write_atom_list(merged, 0, u);
    line(u, " ");
    if (merged.natoms > 0) {
      namespace gc = crystlib::geom_calculations;
      gc::calc_dist_angle(dist_max, dist_max, cell, spg, merged, u);
      // An atom with more neighbours than the record holds ends the listing
      // at its last distance, and a limit beyond the record leaves it empty:
      // said where it stops.
      if (gc::err_geom && gc::coord_info.Max_Coor > 0)
        line(u, gc::err_mess_geom + ": the listing stops there (at most " + std::to_string(gc::coord_info.Max_Coor) +
                    " distances an atom)");
      else if (gc::err_geom)
        line(u, gc::err_mess_geom);
    }
    line(u, " ");
  }
}

bool distance_listing_fits() {
  if (!(list_code == 2 || list_code == 3)) return true;
  namespace gc = crystlib::geom_calculations;
  am::atom_set_type merged;
  am::merge_atoms_peaks(cell, atoms, npeaks_found, peaks, spg, merged);
  const int n = merged.natoms;
  if (n <= 0) return true;
  // The neighbours of every atom as the listing's search finds them (the
  // same operators, centring vectors and translations, the same record
  // capacity), counted without being listed; a limit beyond the record is
  // said by the listing.
  const int capacity = gc::coordination_capacity(n, spg.Multip, dist_max);
  if (capacity <= 0) return true;
  const bool centric = spg.Centred == 0 || spg.Centred == 2;
  const int nop = std::clamp(centric ? 2 * spg.NumOps : spg.NumOps, 0, crystlib::crystallographic_symmetry::Max_SymOps);
  const std::vector<crystlib::vec3f> lat = gc::detail::centring_vectors(spg);
  gc::detail::neighbour_search search(dist_max, cell, spg.SymOp.span().subspan(0, static_cast<std::size_t>(nop)), lat);
  // Bytes of the listing: the headers of an atom, a distance line, an angle
  // group of six lines.
  constexpr gc::listing_layout layout{500.0, 86.0, 274.0};
  const gc::listing_size size = gc::distance_listing_size(search, merged, dist_max, capacity, layout,
                                                          max_distance_listing_bytes);
  if (size.fits) return true;
  const int most = size.most, most_at = size.most_at;
  char text[400];
  std::snprintf(text, sizeof text,
                "List Dist: the distances and angles up to %.4f angstrom would take more than the %.0f GB a listing "
                "may hold (at least %d neighbours around %s): give a smaller largest distance",
                static_cast<double>(dist_max), max_distance_listing_bytes / 1.0e9, most,
                rtrim(merged.atom(most_at).Lab).c_str());
  four_operations::report_error(text);
  return false;
}

void print_final(std::optional<int> lun) {
  const int u = unit_of(lun);
  if (err_four != 0 && !(u == un::stdout_unit && screen_header_shown)) print_header(u);
  line(u, " ");
  ff::write_unit(u, "(t8,a,f8.2,a)", {"Cpu Time: ", time_fin - time_ini, " secs"});
  line(u, " ");
  ff::write_unit(u, "(t8,a)", {err_four != 0 ? "Fourier Program finished in Error" : "Fourier Program finished OK"});
  line(u, " ");
  line(u, frame_line);
  line(u, " !****  " + pad(short_title.substr(0, std::min<std::size_t>(63, short_title.size())), 63) + "  ****!");
  line(u, date_line());
  line(u, frame_empty);
  line(u, frame_line);
}

}  // namespace fourier::four_info
