// Module diffraction_patterns_mod: one observed powder pattern in the record
// diffraction_pattern (texts, range, counting values and six point arrays),
// its readers of observed-pattern files by instrument code (free format,
// XY-sigma, variable counting time, the fixed-column diffractometer layouts,
// GSAS, multi-bank time of flight, PANalytical CSV/UDF/JCP/XRDML, Socabim
// UXD) and the background operations. Every failure sets err_diffpatt and
// err_diffpatt_mess and returns; nothing stops the program. sigma always
// holds variances.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"

namespace crystlib::diffraction_patterns_mod {

struct diffraction_pattern {
  std::string title;                // 80
  std::string radiation_kind;       // 20: "xrays_cw", "neutrons_cw", "neutrons_tof", "unknown"
  std::string scattering_variable;  // 20: "2theta" or "TOF"
  std::string instrument;           // 20: code text and mode keyword
  std::string filename;             // 512
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;
  float spare_value = 0.0f;
  float monitor = 0.0f;
  float step = 0.0f;
  float sample_temperature = 0.0f;
  float setpoint_temperature = 0.0f;
  int npts = 0;
  bool constant_step = false;
  bool has_y = false;
  bool has_ycalc = false;
  bool has_bgr = false;
  bool has_sigma = false;
  bool x_allocated = false;
  bool y_allocated = false;
  bool ycalc_allocated = false;
  bool bgr_allocated = false;
  bool sigma_allocated = false;
  bool istat_allocated = false;
  float lambda1 = 0.0f;
  float lambda2 = 0.0f;
  float lambda_ratio = 0.0f;
  farray<float, 1> x;
  farray<float, 1> y;
  farray<float, 1> sigma;  // variances
  farray<int, 1> istat;
  farray<float, 1> ycalc;
  farray<float, 1> bgr;
};

// Module error state.
inline bool err_diffpatt = false;
inline std::string err_diffpatt_mess;  // at most 150 characters
// The warning of the last read that succeeded but may have lost points
// (empty when there is none); cleared with the error state.
inline std::string warn_diffpatt_mess;

// The instrument keywords of the fixed layouts and of the multi-bank
// time-of-flight file: the mode texts that select them, with the instrument
// code they stand for and the label a format dialog shows. Rows of one code
// are consecutive.
struct instrument_keyword {
  const char* keyword;  // at most 6 characters, upper case
  int code;
  const char* label;
};
inline constexpr instrument_keyword instrument_keywords[] = {
    {"MDET", 3, "Multi-detector with counter numbers"},
    {"MDET2", 3, "Multi-detector with counter numbers"},
    {"ALTSIG", 4, "Counts and sigmas on alternating lines"},
    {"HDRMON", 5, "Header with temperatures and monitors"},
    {"HRES", 6, "Two-axis high resolution"},
    {"HRES2", 6, "Two-axis high resolution"},
    {"HRES3", 6, "Two-axis high resolution"},
    {"HRES4", 6, "Two-axis high resolution"},
    {"OLDTA", 1, "Older two-axis layout"},
    {"TAOLD", 1, "Older two-axis layout"},
    {"OLDTA2", 1, "Older two-axis layout"},
    {"TA2OLD", 1, "Older two-axis layout"},
    {"CSIG", 8, "Counts and optional sigmas"},
    {"CSIG2", 8, "Counts and optional sigmas"},
    {"MBTOF", 14, "Multi-bank time of flight"},
};
// The keyword named inside the code-4 messages and the instrument of the
// older two-axis layout in the code-1 title.
inline constexpr const char* code4_keyword = "ALTSIG";
inline constexpr const char* code1_instrument = "two-axis";

void init_err_diffpatt();
// Allocates the six arrays for npts points (npts stored first when given).
void allocate_diffraction_pattern(diffraction_pattern& pat, std::optional<int> npts = std::nullopt);
void purge_diffraction_pattern(diffraction_pattern& pat, std::string_view mode);

// Dispatch: one pattern of a file by mode keyword, or several banks.
void read_pattern_one(std::string_view filename, diffraction_pattern& pat,
                      std::optional<std::string_view> mode = std::nullopt);
void read_pattern_mult(std::string_view filename, farray<diffraction_pattern, 1>& pats, int numpat,
                       std::optional<std::string_view> mode = std::nullopt);

// The warning for a file whose fixed heading of heading.size() lines (line 1
// first) ends in lines that read as data points of the file's columns (the
// field count of its first data line; comment lines beginning with "!" or
// "#" passed over): names the first line of that run. Empty when the last
// heading line is not such a point.
std::string heading_swallows_data(const std::vector<std::string>& heading, int columns, std::string_view file);

// Readers, each on an open unit at the start of the file (or bank).
void read_pattern_free(int lun, diffraction_pattern& pat);
void read_pattern_xysigma(int lun, diffraction_pattern& pat);
void read_pattern_time_variable(int lun, diffraction_pattern& pat);
void read_pattern_code1(int lun, diffraction_pattern& pat);
void read_pattern_code3(int lun, diffraction_pattern& pat);
void read_pattern_code4(int lun, diffraction_pattern& pat);
void read_pattern_code5(int lun, diffraction_pattern& pat);
void read_pattern_code6(int lun, diffraction_pattern& pat);
void read_pattern_code8(int lun, diffraction_pattern& pat);
void read_pattern_gsas(int lun, diffraction_pattern& pat);
void read_pattern_code14(int lun, farray<diffraction_pattern, 1>& pats, int numpat);
void read_pattern_panalytical_csv(int lun, diffraction_pattern& pat);
void read_pattern_panalytical_udf(int lun, diffraction_pattern& pat);
void read_pattern_panalytical_jcp(int lun, diffraction_pattern& pat);
void read_pattern_panalytical_xrdml(int lun, diffraction_pattern& pat);
void read_pattern_socabim(int lun, diffraction_pattern& pat);

// Background: from a points ("INT") or coefficients ("POL") file; linear
// interpolation between points; polynomial in (x/origin - 1).
void read_background_file(std::string_view filename, std::string_view mode, diffraction_pattern& pat);

}  // namespace crystlib::diffraction_patterns_mod
