/*
 * Fills a pcr_record with instrument settings and turns it into the text of a profile-matching
 * control file. fichier_pcr_pm drives this: set_instrument chooses between the resolution file and
 * the presets and ends by computing the excluded regions, pcr_lines formats the record, and the
 * lines are then written. The order matters, because peaks given in other units are converted to
 * 2theta with the lambda1 that set_instrument has just stored. The cell check, the Laue symbol
 * lookups and the summary helper are separate, and no step here calls them.
 */
#include "indexing/common/pcr_pm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/os/os.h"

namespace indexing::pcr_module {

namespace ff = crystlib::fortran_format;

std::string unusable_cell(const float cell[6]) {
  const double c[6] = {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]};
  return unusable_cell(c);
}

// Returns an empty string for a usable cell, otherwise the first reason found, lengths before
// angles. The limits themselves are refused, and the negated tests refuse NaN as well.
std::string unusable_cell(const double cell[6]) {
  for (int k = 0; k < 3; ++k)
    if (!(cell[k] > 0.0f && cell[k] < 1000.0f)) return "(a cell length is not between 0 and 1000 A)";
  for (int k = 3; k < 6; ++k)
    if (!(cell[k] > 0.0f && cell[k] < 180.0f)) return "(a cell angle is not between 0 and 180 degrees)";
  return {};
}

// Puts the real count where a line starts with "**", the mark of a number too wide for its two
// columns. The extra digits use up blanks after it so that the text keeps its column: "**
// solutions" with 1234 becomes "1234 solutions", both 14 characters. Expects a count of at least
// two digits.
std::string summary_with_count(const std::string& line, int count) {
  if (line.compare(0, 2, "**") != 0) return line;
  const std::string digits = std::to_string(count);
  std::string rest = line.substr(2);
  const std::size_t blanks = std::min(rest.find_first_not_of(' '), rest.size());
  // One blank is held back from removal so the count never touches the text; where there was none,
  // the return line adds one.
  const std::size_t spare = blanks > 0 ? blanks - 1 : 0;
  rest.erase(0, std::min(spare, digits.size() - 2));
  return digits + (blanks == 0 ? " " : "") + rest;
}

// Needs the exact abbreviated name; for any other name laue_symbol keeps the value the caller gave
// it.
void laue_class(const std::string& symmetry, std::string& laue_symbol) {
  static const char* const table[][2] = {
      {"Cubic", "P M 3 M"},        // m-3m
      {"Tetrag.", "P 4/M M M"},    // 4/mmm
      {"Hexag.", "P 6/M M M"},     // 6/mmm
      {"Orthorh.", "P M M M"},     // mmm
      {"Monocl.", "P 2/M"},        // 2/m
      {"Tricl.", "P -1"},          // -1
  };
  for (const auto& row : table)
    if (symmetry == row[0]) {
      laue_symbol = row[1];
      return;
    }
}

void laue_class_of_system(const std::string& crystal_system, std::string& laue_symbol) {
  static const char* const table[][2] = {
      {"CUBIC", "P m 3 m"}, {"TETRAGONAL", "P 4/m m m"}, {"HEXAGONAL", "P 6/m m m"},
      {"ORTHORHOMBIC", "P m m m"}, {"MONOCLINIC", "P 2/m"}, {"TRICLINIC", "P -1"},
  };
  // Only the start of the name is compared, so trailing blanks or text after "CUBIC" do not
  // matter, but the capitals do. With no match laue_symbol is left unchanged.
  for (const auto& row : table)
    if (crystal_system.compare(0, std::string_view(row[0]).size(), row[0]) == 0) {
      laue_symbol = row[1];
      return;
    }
}

float two_theta_of(float x, pcr_record::unit u, float lambda) {
  constexpr double deg = 180.0 / 3.14159265358979323846;
  double s = 0;  // sin(theta)
  switch (u) {
    case pcr_record::unit::two_theta: return x;
    case pcr_record::unit::theta: return 2.0f * x;
    // The value 2.0 stands for "no angle": it lies outside the sine's range, so the test after the
    // switch turns it into NaN. It also keeps the root and the divisions in the other cases away
    // from zero and negative input.
    case pcr_record::unit::sin2_theta: s = x >= 0.0f ? std::sqrt(double(x)) : 2.0; break;
    case pcr_record::unit::d: s = x > 0.0f ? lambda / (2.0 * x) : 2.0; break;
    case pcr_record::unit::inverse_d2: s = x > 0.0f ? lambda * std::sqrt(double(x)) / 2.0 : 2.0; break;
  }
  if (!(s > 0.0 && s < 1.0)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(2.0 * std::asin(s) * deg);
}

namespace {

// The peak positions in 2theta at the control file's wavelength, those with
// a Bragg angle.
std::vector<float> peaks_two_theta(const pcr_record& pcr) {
  if (pcr.peak_unit == pcr_record::unit::two_theta) return pcr.peak_positions;
  std::vector<float> r;
  for (float x : pcr.peak_positions)
    if (const float t = two_theta_of(x, pcr.peak_unit, pcr.lambda1); std::isfinite(t)) r.push_back(t);
  return r;
}

}  // namespace

void excluded_regions(pcr_record& pcr) {
  const std::vector<float> peaks = peaks_two_theta(pcr);
  // Without a usable peak the regions already in the record stay.
  if (peaks.empty()) return;
  const auto [lo, hi] = std::minmax_element(peaks.begin(), peaks.end());
  // The margin is a tenth of the span of the peaks: peaks from 10 to 60 give 5, so 0 to 5 and 65
  // to 180 are excluded. Where the margin would pass 0 or 180, the limits 0.1 and 179.9 keep both
  // regions from becoming empty or reversed.
  const float d = 0.1f * (*hi - *lo);
  pcr.excluded_low[0] = 0.0f;
  pcr.excluded_high[0] = *lo - d <= 0.0f ? 0.1f : *lo - d;
  pcr.excluded_low[1] = *hi + d >= 180.0f ? 179.9f : *hi + d;
  pcr.excluded_high[1] = 180.0f;
}

void set_instrument(pcr_record& pcr, int radiation, int choice, const irf_module::irf_record& irf,
                    bool preset_wavelength) {
  // A choice of -1 copies the resolution file's record. Any other choice picks a preset for the
  // radiation, counted from 1, and a number outside the table takes the user's U, V and W.
  if (choice == -1) {
    pcr.Job = irf.job;
    pcr.Scale = irf.job == 1 ? 1.0f : 0.0001f;
    // Only p1 is needed here; read_irf_file has already put p2 and p3 into X and Y for the
    // profiles that use them.
    pcr.Shape1 = irf.p1;
    pcr.Npr = irf.Npr;
    pcr.lambda1 = irf.lambda1;
    pcr.lambda2 = irf.lambda2;
    pcr.ratio = irf.ratio;
    pcr.Cthm = irf.cthm;
    pcr.Ilo = irf.Ilo;
    pcr.PSD = irf.psd;
    pcr.Thmin = irf.thmin;
    pcr.Step = irf.step;
    pcr.Thmax = irf.thmax;
    pcr.U = irf.U, pcr.V = irf.V, pcr.W = irf.W, pcr.X = irf.X, pcr.Y = irf.Y;
    pcr.Asy3 = irf.a1;
    pcr.Asy4 = irf.a2;
    pcr.AsyLim = irf.a3;
    pcr.Wdt = pcr.Npr == 0 ? 3.0f : pcr.Npr == 5 ? 8.0f : pcr.Npr == 7 ? 10.0f : 7.0f;
  } else {
    struct uvw {
      float u, v, w;
    };
    if (radiation == 0) {
      pcr.Job = 0, pcr.Npr = 5, pcr.Shape1 = 0.25f, pcr.Wdt = 7.0f, pcr.Scale = 0.0001f;
      static const uvw presets[] = {{0.008f, -0.008f, 0.009f}, {0.0f, 0.0f, 0.002f}};
      const uvw p = choice >= 1 && choice <= 2 ? presets[choice - 1] : uvw{pcr.user_U, pcr.user_V, pcr.user_W};
      pcr.U = p.u, pcr.V = p.v, pcr.W = p.w;
    } else {
      pcr.Job = 1, pcr.Npr = 0, pcr.Shape1 = 0.0f, pcr.Wdt = 3.0f, pcr.Scale = 1.0f;
      static const uvw presets[] = {
          {0.113f, -0.208f, 0.223f}, {0.81f, -0.28f, 0.08f}, {0.306f, -0.468f, 0.236f}, {0.086f, -0.229f, 0.254f}};
      const uvw p = choice >= 1 && choice <= 4 ? presets[choice - 1] : uvw{pcr.user_U, pcr.user_V, pcr.user_W};
      pcr.U = p.u, pcr.V = p.v, pcr.W = p.w;
      static const float preset_waves[] = {2.343f, 2.42f, 1.225f, 1.59f};
      // Must come before lambda1 and lambda2 are set from pcr.wavelength below, or the preset
      // wavelength would not reach the file.
      if (preset_wavelength && choice >= 1 && choice <= 4) pcr.wavelength = preset_waves[choice - 1];
    }
    // A single wavelength is expressed as two equal ones with ratio 1.
    pcr.lambda1 = pcr.lambda2 = pcr.wavelength;
    pcr.ratio = 1.0f;
    pcr.Cthm = 0.0f;
    pcr.Ilo = 0;
    pcr.X = pcr.Y = 0.0f;
    pcr.Asy3 = pcr.Asy4 = 0.0f;
    pcr.AsyLim = 30.0f;
  }
  // Kept last: converting the peaks needs the final lambda1 of either branch.
  excluded_regions(pcr);
}

std::vector<std::string> pcr_lines(const pcr_record& p, bool with_irf, const std::string& program) {
  std::vector<std::string> r;
  auto put = [&](std::string s) { r.push_back(std::move(s)); };
  auto fmt = [&](std::string_view f, ff::out_list items) { r.push_back(ff::write(f, items)); };
  // The background points in 2theta (those taken from the peak lines are in
  // the peaks' unit; one without a Bragg angle there is left out).
  std::vector<float> bx, by;
  // Stops at the shorter list, so a point without its partner is dropped. bx and by grow together
  // and stay paired.
  for (std::size_t i = 0; i < p.background_x.size() && i < p.background_y.size(); ++i) {
    const float x = p.background_from_peaks ? two_theta_of(p.background_x[i], p.peak_unit, p.lambda1) : p.background_x[i];
    if (std::isfinite(x)) bx.push_back(x), by.push_back(p.background_y[i]);
  }
  // When no point survives the conversion, the file falls back to background coefficients. This
  // one flag decides the count on the job line, the list of points and the coefficients block, so
  // the three agree.
  const bool bkg = p.background && !bx.empty();
  put(program == "vantrel" ? "COMM VANTRELIX solution (Automatic generated PCR file)"
                           : "COMM MORLIN solution (Automatic generated PCR file)");
  put("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  // The fourth number is the count of background points and must equal the number of point lines
  // written further down.
  if (bkg)
    fmt("(5I4,A,I4,A)", {p.Job, p.Npr, 1, static_cast<int>(bx.size()), 2, "   0   1   1   0", p.Ilo,
                         "   1   0   0   0   0   0   0   0   1"});
  else
    fmt("(5I4,A,I4,A)", {p.Job, p.Npr, 1, 0, 2, "   0   1   1   0", p.Ilo, "    1   0   0   0   0   0   0   0   1"});
  put("!");
  put("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana ");
  fmt("(17I4)", {0, 0, 1, 0, 1, 0, 0, 0, 0, 3, p.instrument_code, 0, 0, -2, 0, 0, 0});
  put("! >>> WARNING: Is there a single wavelength or a K-alpha doublet? <<<");
  put("! lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz");
  fmt("(2F9.6,7F8.4)", {p.lambda1, p.lambda2, p.ratio, 40.0f, p.Wdt, p.Cthm, 0.0f, p.AsyLim, 0.0f});
  put("!");
  put("!NCY  Eps R_at R_an R_pr R_gl     Thmin      Step     Thmax       PSD    Sent0");
  // The angular range and PSD are written only with a resolution file, since the preset branch of
  // set_instrument does not set them.
  if (with_irf)
    fmt("(I4,5(1X,F4.2),3F10.4,F10.2)", {10, 0.30f, 1.00f, 1.00f, 1.00f, 1.00f, p.Thmin, p.Step, p.Thmax, p.PSD});
  else
    fmt("(I4,5(1X,F4.2))", {10, 0.30f, 1.00f, 1.00f, 1.00f, 1.00f});
  put("!");
  if (bkg) {
    put("! >>> WARNING: Select manually background points to improve the quality of the background <<<");
    put("!  2Theta/TOF   Background");
    for (std::size_t i = 0; i < bx.size(); ++i) fmt("(2F13.3)", {bx[i], by[i]});
  }
  put("!");
  put("! >>> WARNING: Extend the angular range to the whole measured pattern <<<");
  put("! Excluded regions (LowT  HighT)");
  for (int k = 0; k < 2; ++k) fmt("(2F12.2)", {p.excluded_low[k], p.excluded_high[k]});
  put("!");
  fmt("(I4,10X,A)", {0, "!Number of refined parameters"});
  put("!");
  put("!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code");
  // The two programs differ here only in field width, 8 columns against 6.
  if (program == "vantrel")
    fmt("(F8.4,5(2X,F8.4))", {p.Zero, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  else
    fmt("(F6.4,5(2X,F6.4))", {p.Zero, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  if (!bkg) {
    put("!");
    put("! Background coefficients");
    put("   50.0");
    put("    0.0");
  }
  put("!");
  put(" phase 1:");
  put("!");
  put("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  fmt("(3I4,3F4.1,5I4,2X,F10.2,3I4)", {0, 0, 0, 0.0f, 0.0f, 0.0f, 2, 0, 0, 0, 0, 0.0f, 0, p.Npr, 0});
  // The Laue group's e with diaeresis is the one Latin-1 byte of the file.
  put("! >>> WARNING: The following space group corresponds to the Lau\xEB group     <<<");
  put(program == "vantrel" ? "! >>> in the crystal system that has been found by VANTRELIX. Please check <<<"
                           : "! >>> in the crystal system that has been found by MORLIN. Please check <<<");
  put("! >>> carrefully possible extinctions and Bravais lattice to find the      <<<");
  put("! >>> correct space group.                                                   <<<");
  std::string symbol = p.laue_symbol;
  // Pads or cuts the symbol to 32 characters, so the marker after it starts in column 43 whatever
  // the symbol's length.
  symbol.resize(32, ' ');
  put(symbol + std::string(10, ' ') + "<--Space group symbol");
  put("!  Scale       Shape1      Bov     Str1     Str2     Str3    Strain-Model");
  fmt("(G10.5,4X,F4.2,A)", {p.Scale, p.Shape1, "   0.0000   0.0000   0.0000   0.0000       0"});
  put("     0.00000    0.00     0.00     0.00     0.00     0.00");
  put("!      U       V       W         X         Y     GauSiz   LorSiz Size-Model");
  fmt("(5F8.4,A)", {p.U, p.V, p.W, p.X, p.Y, "   0.00000   0.00000   0"});
  put("   0.00    0.00    0.00      0.00      0.00      0.00      0.00");
  put("!     a          b         c        alpha      beta       gamma");
  fmt("(6F11.6)", {p.cell[0], p.cell[1], p.cell[2], p.cell[3], p.cell[4], p.cell[5]});
  fmt("(6F11.2)", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  put("!  Pref1  Pref2   Asy1    Asy2    Asy3     Asy4");
  fmt("(6F8.5)", {1.0f, 0.0f, 0.0f, 0.0f, p.Asy3, p.Asy4});
  fmt("(6F8.2)", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  return r;
}

int fichier_pcr_pm(const std::string& name, int radiation, int choice, const std::string& program, pcr_record& pcr,
                   const irf_module::irf_record& irf, std::string* error) {
  // Changes the caller's record. For "vantrel" the preset wavelengths are not applied and
  // pcr.wavelength is used as given.
  set_instrument(pcr, radiation, choice, irf, program != "vantrel");
  // The same test of choice as in set_instrument, so the range is written exactly when it was
  // copied from irf.
  const std::vector<std::string> lines = pcr_lines(pcr, choice == -1, program);
  return crystlib::units::write_file_replacing(platform::os::native_path(name), lines, error);
}

}  // namespace indexing::pcr_module
