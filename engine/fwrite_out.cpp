// The frame of the first listing and its first sections: the data files and
// conditions of every pattern (with the numerical profile and the intensity
// corrections read on the way), the search counts, restraints, options and
// instrument data, the background points, excluded regions and scattering
// data.
#include "engine/fwrite_out.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/instrument_codes.h"
#include "engine/peak_shapes.h"
#include "engine/zv_codes.h"
#include "engine/zv_finite.h"
#include "engine/zv_pcr.h"

namespace engine::write_out_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace io = tessival_inout;
using namespace tessival_params;

// ---------------------------------------------------------------- helpers

namespace detail {

// Unit 7 receives the full listing and unit 8 a shorter selection of it; sum and both below follow
// the same scheme, so the choice of helper decides which of the two outputs shows an item.
void lst(std::string_view fmt, ff::out_list items) { ff::write_unit(7, fmt, items); }
void sum(std::string_view fmt, ff::out_list items) { ff::write_unit(8, fmt, items); }
void both(std::string_view fmt, ff::out_list items) {
  ff::write_unit(7, fmt, items);
  ff::write_unit(8, fmt, items);
}
// Writes the text as a finished record, with no format applied; line_both does the same on both
// units.
void line(std::string_view text) { un::write_record(7, text); }
void line_both(std::string_view text) {
  un::write_record(7, text);
  un::write_record(8, text);
}
void stop(std::string_view text) {
  io::stop_cond(text, 1);
  std::abort();  // stop_cond with the flag set never returns
}
// Looks at the shared flag io::file_error, so it has to be called straight after io::openfile,
// before another open can change the flag.
void stop_on_file_error() {
  if (io::file_error) stop(io::file_error_mess);
}
// The title is padded to 80 characters before the prefix test, so a title shorter than four
// characters can be compared without a length check. A title starting with COMM loses those four
// letters and comes back 76 characters long; any other comes back with 80.
std::string title_text() {
  std::string t = TITLE.substr(0, 80);
  t.resize(80, ' ');
  if (t.compare(0, 4, "COMM") == 0) return t.substr(4);
  return t;
}

}  // namespace detail

namespace services {
namespace {
[[noreturn]] void missing(const std::string& what) { detail::stop(" => This build of the engine cannot yet " + what); }
}  // namespace
void look_for_missing(int, int) { missing("look up tabulated scattering data (look_for of the scattering module)"); }
}  // namespace services

using namespace detail;

namespace {

// A text in a buffer of n characters, written whole.
ff::out_item buf(std::string_view text, int n) { return ff::out_item::text(text, n); }

// The extension is appended exactly as stored: no dot is inserted, and a blank extension leaves
// the name alone.
std::string data_file_name(int p) {
  std::string name = crystlib::rtrim(io::FILEDAT(p));
  const std::string ext = crystlib::rtrim(io::EXTDAT(p));
  if (!ext.empty()) name += ext;
  return name;
}

}  // namespace

// ---------------------------------------------------------------- numerical profile and corrections

// Reads the numerical profile on unit 24: a title line, then the numbers of
// rows and columns with one angle per column, then per row the offset and a
// pair of values per column.
void read_numerical_profile() {
  // The first argument of openfile is a selector and not the unit number: selector 20 is followed
  // by reads on unit 24, just as 21 goes with unit 25 further down.
  io::openfile(20, 1, 0);
  stop_on_file_error();
  // The name is fetched while the unit is still open, because the messages that need it are built
  // after close_unit.
  const std::string file = un::name_of_unit(24);
  std::string rec;
  std::vector<std::string> recs;
  // The title record is read and dropped. Everything after it is held in recs, so the file can be
  // closed before any parsing error stops the run.
  un::read_record(24, rec);
  while (un::read_record(24, rec) == 0) recs.push_back(rec);
  un::close_unit(24);
  const std::string bad = " => Error reading the numerical profile file!";
  // Skip blank records before the counts, as a free-format read does.
  std::size_t pos = 0;
  while (pos < recs.size() && crystlib::rtrim(recs[pos]).empty()) ++pos;
  // The counts are first read on their own, without moving pos, so that they can be checked before
  // they are used to size any read into the fixed arrays.
  int np = 0, nc = 0;
  if (pos >= recs.size() || !ff::read(recs[pos], "*", {np, nc})) stop(bad);
  // These limits must be tested before the reads below, which store nc angles from ANPR(1) on and
  // np rows in X_8, P_8 and PP_8.
  if (np > NPR) stop(" => Too many points in numerical profile!");
  if (nc > INPR) stop(" => Too many columns in numerical profile!");
  if (np < 0 || nc < 0) stop(bad);
  auto rest = [&] { return std::span<const std::string>(recs).subspan(pos); };
  // A number that is not finite stops the run with the file and its line
  // (the title is line 1, recs[0] line 2).
  auto check_finite = [&](std::span<const ff::in_item> items) {
    // The record at pos is taken as the start of the faulty read, so check_finite has to run
    // before pos is advanced; otherwise the message would name a later line.
    const auto why = finite_input::nonfinite_refusal(items, recs, pos, "numerical profile file", file, 2);
    if (why.empty()) return;
    for (const std::string& t : why) io::mess_cons(t);
    stop(bad);
  };
  int used = 0;
  {
    // The same record is read again from its start, so d1 and d2 only step over the two counts
    // already held in np and nc; the angles follow them and may run on to further records.
    int d1 = 0, d2 = 0;
    std::vector<ff::in_item> items{d1, d2};
    if (nc > 0) items.emplace_back(std::span<float>(&ANPR(1), static_cast<std::size_t>(nc)));
    if (!ff::read_records(rest(), "*", items, &used)) stop(bad);
    check_finite(items);
    // The position moves by whole records: the next read starts on a fresh line, and values left
    // over on the last line used are ignored.
    pos += static_cast<std::size_t>(used);
  }
  for (int i = 1; i <= np; ++i) {
    // One row is a single read of 1 + 2*nc numbers. With nc = 2 the order is X_8(i), P_8(i,1),
    // PP_8(i,1), P_8(i,2), PP_8(i,2), spread over as many records as the file uses.
    std::vector<ff::in_item> items{X_8(i)};
    for (int j = 1; j <= nc; ++j) {
      items.emplace_back(P_8(i, j));
      items.emplace_back(PP_8(i, j));
    }
    // A file that ends before np rows have been read is refused here and not taken as a shorter
    // profile.
    if (pos >= recs.size() || !ff::read_records(rest(), "*", items, &used)) stop(bad);
    check_finite(items);
    pos += static_cast<std::size_t>(used);
  }
  // The counts and shp_read are set only after every row has been accepted. The flag makes
  // write_pattern_conditions skip the read for later patterns, so all patterns with a numerical
  // shape share this one profile.
  NP8 = np;
  NUPR = nc;
  shp_read = true;
}

// Reads the intensity-correction file of pattern p on unit 25. Every number
// must be finite and the abscissae of a table of points must not decrease:
// the run stops on a line that breaks either, naming the file and line.
void read_intensity_corrections(int p) {
  // Here the pattern number is passed on to openfile, since each pattern has its own correction
  // file, unlike the single numerical profile.
  io::openfile(21, p, 0);
  stop_on_file_error();
  const std::string file = un::name_of_unit(25);
  std::string rec;
  un::read_record(25, rec);
  std::vector<std::string> recs;
  while (un::read_record(25, rec) == 0) recs.push_back(rec);
  un::close_unit(25);
  // One read statement from the next records (start: where it began).
  std::size_t pos = 0, start = 0;
  auto next = [&](std::span<const ff::in_item> items) {
    // next() moves pos on before its caller can run check_finite, so the first record of the read
    // is kept in start; both the finiteness message and the message about decreasing abscissae
    // take their line from it.
    start = pos;
    int used = 0;
    const bool ok = static_cast<bool>(ff::read_records(std::span<const std::string>(recs).subspan(pos), "*", items, &used));
    // pos moves by the records consumed whether or not the read succeeded; the callers leave the
    // loop or stop the run on a failure, so they do not read on from there.
    pos += static_cast<std::size_t>(used);
    return ok;
  };
  // A number that is not finite stops the run with the file and its line
  // (the title is line 1, recs[0] line 2).
  auto check_finite = [&](std::span<const ff::in_item> items) {
    const auto why = finite_input::nonfinite_refusal(items, recs, start, "intensity-correction file", file, 2);
    if (why.empty()) return;
    for (const std::string& t : why) io::mess_cons(t);
    stop(" => Error reading the intensity-correction file of pattern" + ff::write("(I3)", {p}));
  };
  // Form 1 is a plain table, one position and one value per read, with no count in the file. It
  // ends at the first read that fails, as at the end of the file, or after NPRC points; NPCORR
  // holds the number accepted so far.
  if (ICORR(p) == 1) {
    NPCORR(p) = 0;
    for (int k = 1; k <= NPRC; ++k) {
      // The pair is read into locals and copied to CORRP and CORRV only after both checks, so a
      // refused point never enters the table.
      float pos_k = 0, val = 0;
      const std::vector<ff::in_item> items{pos_k, val};
      if (!next(items)) break;
      check_finite(items);
      // The table is searched by bisection: an abscissa below the one
      // before it would give some positions another interval's values.
      if (k > 1 && pos_k < CORRP(k - 1, p)) {
        io::mess_cons(" => The abscissae of the intensity-correction file must not decrease: file " + file +
                      ", line " + std::to_string(static_cast<int>(start) + 2));
        if (start < recs.size()) io::mess_cons("    '" + crystlib::trim(recs[start]).substr(0, 100) + "'");
        stop(" => Error reading the intensity-correction file of pattern" + ff::write("(I3)", {p}));
      }
      CORRP(k, p) = pos_k;
      CORRV(k, p) = val;
      NPCORR(p) = k;
    }
  } else if (ICORR(p) == 2) {
    // Form 2 starts with a record of three integers, the last of which is the number of terms that
    // follow.
    const std::string bad = " => Error reading the intensity-correction file of pattern" + ff::write("(I3)", {p});
    int kind = 0, m = 0, n = 0;
    if (!next(std::vector<ff::in_item>{kind, m, n})) stop(bad);
    // n is checked before it is used, because the reads below store n terms in the arrays of this
    // pattern. With n = 0 the header alone is kept and no further record is read.
    if (n > NPRC || n < 0) stop(" => Too many terms in the intensity-correction file (at most 150)!");
    ITYCORR(p) = kind;
    ITYFUNC(p) = m;
    NPCORR(p) = n;
    if (n > 0 && kind == 1) {
      // For kind 1 the n values are read as one run into consecutive elements CORRV(1..n, p), and
      // CORRP is not touched.
      const std::vector<ff::in_item> items{std::span<float>(&CORRV(1, p), static_cast<std::size_t>(n))};
      if (!next(items)) stop(bad);
      check_finite(items);
    } else if (n > 0 && kind == 2) {
      // For kind 2 each pair is value first, then CORRP, the reverse of the order in the form 1
      // table. With n = 2 the file gives CORRV(1), CORRP(1), CORRV(2), CORRP(2).
      std::vector<ff::in_item> items;
      for (int k = 1; k <= n; ++k) {
        items.emplace_back(CORRV(k, p));
        items.emplace_back(CORRP(k, p));
      }
      if (!next(items)) stop(bad);
      check_finite(items);
    }
  }
}

namespace {

// ---------------------------------------------------------------- descriptions of the pattern

void write_kind_of_data(int p) {
  // Job types other than 0, 1, -1, 4 and -4 get no line here; write_geometry announces 2 and 3 and
  // stops on anything beyond 4 in size.
  const int job = JOBTYP(p);
  if (job == 0) {
    // This is more than bookkeeping for the heading: write_geometry chooses its X-ray geometry
    // text by i_ray, and write_run_options tests it again for the low-angle scale factor.
    read_pcr_mod::i_ray(p) = 1;
    both("(A)", {buf(ICRYG == 0 ? " => Global Refinement of X-ray powder diffraction data"
                                : " => Refinement/Calculation of X-ray integrated intensity data",
                     80)});
    if (IXUNIT(p) == 2) both("(A)", {buf(" => Energy Dispersive X-ray data", 80)});
  } else if (job == 1 || job == -1) {
    both("(A)", {buf(ICRYG == 0 ? " => Global Refinement of neutron powder data"
                                : " => Refinement/Calculation of Neutron integrated intensity data or Flipping Ratios",
                     80)});
    if (job == -1) both("(A)", {buf(" => Neutron Time-Of-Flight data", 80)});
  } else if (job == 4 || job == -4) {
    both("(A)", {buf(ICRYG == 0 ? " => Global Refinement of Electron diffraction data"
                                : " => Refinement/Calculation of Electron Diffraction integrated intensity data",
                     80)});
    if (job == -4) both("(A)", {buf(" => Calculation of Electron Diffraction structure factors", 80)});
  }
}

// Runs after write_kind_of_data, which has already marked job type 0 as X-ray. Job type 2 is
// marked here, and this has to come before the ILOR switch, or a calculated X-ray pattern would be
// listed without its geometry.
void write_geometry(int p) {
  if (JOBTYP(p) == 2) {
    read_pcr_mod::i_ray(p) = 1;
    line(" => Pattern calculation, X-ray");
  }
  if (read_pcr_mod::i_ray(p) == 1) {
    switch (ILOR(p)) {
      case 0:
        line_both("    Bragg-Brentano or Debye-Scherrer geometry");
        break;
      case -1:
        line_both("    Lorentz-Polarisation not applied: profile LP-corrected");
        break;
      case 1:
        line_both("    Flat plate with PSD");
        break;
      case 2:
        line_both("    Transmission Geometry");
        break;
      case 3:
        line_both("    Synchrotron B-B/D-S geometry");
        break;
      default:
        break;
    }
  }
  switch (IXUNIT(p)) {
    case 1:
      line_both(" => Abcisa variable is T.O.F. in microsecs");
      break;
    case 2:
      line_both(" => Abcisa variable is Energy in Kev");
      break;
    case 3:
      line_both(" => Abcisa variable is Q in recipr. Angstr");
      break;
    case 4:
      line_both(" => Abcisa variable is S in recipr. Angstr");
      break;
    default:
      break;
  }
  if (std::abs(JOBTYP(p)) == 3) line(" => Pattern calculation, Neutrons");
  // The sign is ignored, so -4 to 4 are the accepted job types and both 5 and -5 end the run.
  if (std::abs(JOBTYP(p)) > 4) stop(" Invalid JOBTYP ");
}

void write_weights_background(int p) {
  switch (IWGT(p)) {
    case 1:
      line(" => Maximum Likelihood weighting scheme");
      break;
    case 2:
      line(" => Unit weights will be applied");
      break;
    case 3:
      line(" => Modified weights (supplied by user) will be applied: w=1.0/(Variance(yobs)-mod(usg))");
      break;
    default:
      line(" => Conventional weights: w=1.0/Variance(yobs)");
      break;
  }
  line(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
  // Fourier filtering forces the output option IPL to 2, replacing the value given. This happens
  // before write_run_options runs, so the option list and the .rpa header both show the changed
  // value.
  if (NBCKGD(p) == 2 && ISBAC(p) == -1) IPL(p) = 2;
  line(" => " + background_description(p));
}

}  // namespace

// NBCKGD is either a mode code or a number of points, and ISBAC decides between the readings, so
// the order of the tests matters. NBCKGD = 3 with ISBAC = -1 is the 12-term polynomial; NBCKGD =
// 12 with ISBAC = -1 falls through to cubic splines between 12 points, and with ISBAC = 0 to
// linear interpolation.
std::string background_description(int p) {
  const int n = NBCKGD(p), s = ISBAC(p);
  if (n < 1) return "Background refined by polynomial function";
  if (n == 1 && s == 1) return "Background read from file";
  if (n == 1) return "Background refined by Debye-like and Polynomial functions";
  if (n == 2 && s == -1) return "Background adjusted by Fourier filtering ";
  if (n == 3 && s == -1) return "Background adjusted by 12-terms polynomial function ";
  if (n == 4 && s == -1) return "Background adjusted by 12-terms cosine Fourier series ";
  if (s == -1)
    return ff::write("(A,I4,A)", {"Background interpolated by cubic splines between the ", n, " points given"});
  return ff::write("(A,I4,A)", {"Background linearly interpolated between the ", n, " points given"});
}

// Returns an empty string both for a number without a table entry and for an entry without a
// listing name; write_profile_function then leaves the line out.
std::string profile_function_name(int npr) {
  const peak_shapes::peak_shape* s = peak_shapes::find(npr);
  return s != nullptr && s->listing_name != nullptr ? s->listing_name : "";
}

namespace {

// The references of the axial-divergence profile: what the calculation
// follows, in words.
const char* const axial_references[5] = {
    "    the model of axial divergence from finite sample and detector heights,",
    "    and using the method of:", "    the convolution of the pseudo-Voigt with that asymmetry function,",
    "    evaluated by Gauss-Legendre quadrature over the detector height",
    "    as in the published calculation of axial-divergence peak shapes"};

void write_axial_divergence() {
  line("    This function is convoluted with asymmetry due to axial ");
  line("    divergence as formulated by: ");
  for (const char* r : axial_references) line(r);
  line("");
  // Listing such a shape also prepares its quadrature tables. The flag limits the work to the
  // first pattern that needs them.
  if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
}

// The number, the name and the formula lines come from the peak-shape table, so the text for a
// shape is changed there; only the axial-divergence text is kept in this code.
void write_profile_function(int p) {
  both("(A,I4,A)", {" => The ", NPROF(p), "th default profile function was selected"});
  const std::string name = profile_function_name(NPROF(p));
  if (!name.empty()) line(" => " + name);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(NPROF(p));
  for (const char* t : shape.listing_formula) line(t);
  if (shape.axial_divergence) write_axial_divergence();
}

}  // namespace

// ---------------------------------------------------------------- data files, title, conditions

void write_pattern_conditions() {
  for (int p = 1; p <= N_PATT; ++p) {
    // The relative contribution starts at column 40, or right after a name
    // that reaches beyond it, so that the name is never cut.
    std::string s = " => DAT file code: " + data_file_name(p);
    // The fixed text takes 19 characters, so a name of up to 20 fits within the 39 and the
    // contribution starts at column 40. A 25-character name gives 44 characters, which are kept,
    // and the contribution starts at column 45.
    if (s.size() < 39) s.resize(39, ' ');
    s += ff::write("(A,F7.4)", {" -> Relative contribution:", W_pat(p)});
    if (s.size() < 132) s.resize(132, ' ');
    line_both(s);
  }
  // Only unit 8 gets the title here; unit 7 gets it inside the loop, once per pattern, when ICRYG
  // is 0.
  sum("(A,A)", {" => Title:", title_text()});
  for (int p = 1; p <= N_PATT; ++p) {
    // The correction and profile files are read in the middle of the listing, so an error in them
    // stops the run after the file names and title have been written.
    if (peak_shapes::traits(NPROF(p)).numerical && !shp_read) read_numerical_profile();
    if (ICORR(p) != 0) read_intensity_corrections(p);
    // Set before the continue below, so the flag is right for every pattern even when the rest of
    // its description is skipped. write_background_scattering uses it to leave out the table of
    // points.
    bkg_from_file(p) =
        (NBCKGD(p) == 1 && ISBAC(p) == 1) || (NBCKGD(p) == 2 && ISBAC(p) == -1) || (NBCKGD(p) == 3 && ISBAC(p) == -1);
    both("(/,A,I3,/)", {" ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", p});
    write_kind_of_data(p);
    if (ICORR(p) != 0) line_both(" => Intensities corrections in file *.cor");
    // For a nonzero ICRYG the description ends here. The side effects of the skipped calls go with
    // it: write_geometry does not mark job type 2 as X-ray and write_weights_background does not
    // change IPL.
    if (ICRYG != 0) continue;
    write_geometry(p);
    lst("(A,A,/)", {" => Title:", title_text()});
    lst("(A,I4,/,A,I4,/,A,I4)", {" => Number of phases: ", NPHASE, " => Number of excluded regions: ", NEXCRG(p),
                                 " => Number of scattering factors supplied: ", std::abs(NSCAT(p))});
    switch (NORI(p)) {
      case 1:
        line(" => March-Dollase model for preferred orientation");
        break;
      case 2:
        line(" => Multi-axial March-Dollase model for preferred orientation");
        break;
      case 3:
        line(" => Multi-axial March-Dollase-Wright model for preferred orientation");
        break;
      default:
        break;
    }
    write_weights_background(p);
    write_profile_function(p);
  }
}

// ---------------------------------------------------------------- search, restraints, options, instrument

namespace {

// Each restraint is listed as a sum of terms, an arrow, the target value and its tolerance.
void write_linear_restraints() {
  lst("(/,A,/)", {" ==>  GLOBAL LINEAR RESTRAINTS"});
  lst("(A,I2,A)", {" =>  A set of ", NLINC, " linear restraints have been provided:"});
  for (int j = 1; j <= NLINC; ++j) {
    // The format below has room for ten terms, and check_capacities has already stopped the run on
    // a restraint with more.
    const int nc = std::min(num_coef(j), 10);
    lst("(A,A,A,I3,A)", {"    Restraint named: ", ff::out_item::text(name_linc(j), len_name_linc), " with ",
                         num_coef(j), " coefficients"});
    std::vector<ff::out_item> items;
    for (int k = 1; k <= nc; ++k) {
      items.emplace_back(lin_coef(k, j));
      items.emplace_back(" * Par(");
      items.emplace_back(lin_para(k, j));
      items.emplace_back(") +");
    }
    std::string text = nc > 0 ? ff::write("(10(F8.4,A,I3,A))", items) : std::string();
    text = crystlib::rtrim(text);
    if (!text.empty()) {
      // Each term ends in ' +', so the last plus sign is turned into an arrow. Coefficients 1 and
      // -1 on parameters 5 and 7 give '  1.0000 * Par(  5) + -1.0000 * Par(  7) ->'. A restraint
      // without terms has no text and gets no arrow.
      text.back() = '-';
      text += '>';
    }
    lst("(A,F10.5,A,F10.5)", {text, val_lin(j), "+/-", sval_lin(j)});
  }
}

namespace {

// A .rpa line of switches: the key, then each value in w columns and gap
// blanks. A value wider than its columns (a switch the control file gave
// far outside its use) is written whole in a wider field, rather than as
// asterisks.
void switch_line(int u, const char* key, std::initializer_list<int> values, int w, int gap) {
  // The format grows with the values: for w = 5 and gap = 3, each value that fits adds ',I5,3X',
  // so 12 is written as three blanks, the number and three blanks more. Only a value that needs
  // more room shifts the columns after it.
  std::vector<ff::out_item> items{ff::out_item(key)};
  std::string fmt = "(A";
  for (int v : values) {
    items.emplace_back(v);
    fmt += "," + ff::fitting_int(v, w) + "," + std::to_string(gap) + "X";
  }
  ff::write_unit(u, fmt + ")", std::span<const ff::out_item>(items));
}

}  // namespace

// Writes to unit 2, which write_run_options opens just before through selector 4. The switches are
// echoed as they stand at that moment: IPL may already have been changed by
// write_weights_background, while LST3 has not yet been cleared by write_instrument.
void write_rpa_header() {
  const int u = 2;
  ff::write_unit(u, "(A,A)", {"TITL ", title_text()});
  ff::write_unit(u, "(A,A)", {"FILES => PCR-file : ", crystlib::rtrim(io::FILENAM) + ".pcr"});
  {
    std::vector<ff::out_item> items{"FILES => DAT-files: "};
    // Each name is written at its full stored width, trailing blanks included and without the
    // extension, so the names stand in fixed columns.
    for (int p = 1; p <= N_PATT; ++p) items.emplace_back(ff::out_item::text(io::FILEDAT(p), io::len_file));
    ff::write_unit(u, "(A,20A)", items);
  }
  ff::write_unit(u, "(A,A)", {"DATE & TIME ", ff::out_item::text(tessival_util::DAT_TIM, 70)});
  un::write_record(u, "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  switch_line(u, "GLB1 ", {NPHASE, IDUM, IASG, NRELL, ICRYG}, 5, 3);
  un::write_record(u, "REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
  for (int p = 1; p <= N_PATT; ++p)
    switch_line(u, "GLB1 ", {JOBTYP(p), NPROF(p), NBCKGD(p), NEXCRG(p), NSCAT(p), NORI(p)}, 5, 3);
  un::write_record(u, "REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
  for (int p = 1; p <= N_PATT; ++p)
    switch_line(u, "GLB2 ", {IWGT(p), ILOR(p), IRESO(p), ISTEP(p), IXUNIT(p), ICORR(p)}, 5, 3);
  ff::write_unit(u, "(A,A)", {"REM  ", " IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF"});
  for (int p = 1; p <= N_PATT; ++p)
    switch_line(u, "OUT1 ", {IOT(p), IPL(p), IPC(p), MAT, NXT, LST1(p), LST2(p), LST3(p), NLINC, PL_PRF(p)}, 4, 2);
  ff::write_unit(u, "(A,A)", {"REM  ", " instr  JCIL  JSY  jlkh  jfou ISHOR ianaly"});
  for (int p = 1; p <= N_PATT; ++p)
    switch_line(u, "OUT2 ", {INSTR(p), JCIL, JSY, JLKH(p), JFOU(p), ISHOR, IANALY(p)}, 4, 2);
  // From here the output switches are repeated in a second grouping, with the common ones apart
  // from those of each pattern. The keys OUT1 and OUT2 therefore occur with two different layouts,
  // and the REM record before each group tells which one applies.
  un::write_record(u, "REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
  switch_line(u, "OUT1 ", {MAT, NXT, NLINC, JCIL, JSY, ISHOR}, 4, 2);
  un::write_record(u, "REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
  for (int p = 1; p <= N_PATT; ++p)
    switch_line(u, "OUT2 ", {IOT(p), IPL(p), IPC(p), LST1(p), LST2(p), LST3(p)}, 4, 2);
  un::write_record(u, "REM  PL_PRF INSTR  JLKH JFOU  IANALY");
  for (int p = 1; p <= N_PATT; ++p)
    switch_line(u, "OUT3 ", {PL_PRF(p), INSTR(p), JLKH(p), JFOU(p), IANALY(p)}, 4, 2);
}

// Lists the instrument and output settings of one pattern, and changes one of them, LST3. An
// instrument code without a text is reported on unit 8 only and the run goes on.
void write_instrument(int p) {
  const instrument_codes::instrument_code* row = instrument_codes::find(INSTR(p));
  const std::string text = row != nullptr && row->format_text != nullptr ? row->format_text : "";
  if (text.empty())
    sum("(A,I3)", {" => Invalid instr parameter for pattern:", p});
  else
    both("(/,A,I3)", {text, p});
  // With a single phase there is no merging of reflection lists between phases, so the option is
  // cleared before it is tested for the listing.
  if (NPHASE == 1) LST3(p) = 0;
  if (LST3(p) != 0) line(" => Print merged reflection list");
  if (LST2(p) == 1) line(" => Print corrected data");
  if (std::abs(LST2(p)) == 4) line(" => Plot pattern at each cycle");
  if (IANALY(p) == 1) un::write_record(8, " => Analysis of refinement at the end");
  // A positive IXUNIT means the abscissa is time of flight, energy, Q or S, and the wavelength,
  // monochromator and asymmetry lines of the other branch are left out.
  if (IXUNIT(p) > 0) {
    both("(A,I2)", {" => Absorption correction type:", IABSCOR(p)});
  } else {
    // The instrument values are written to the control file's own ranges,
    // which are wider than these fields: a value beyond a field takes a
    // wider one.
    auto fit = [](float v, int d) { return ff::fitting_real(v, 8, d, 12); };
    // The starting field is 8 wide: 1.54051 with five decimals takes 7 characters and fits, while
    // 123.4 would need 9 and gets a wider field.
    both("(A," + fit(LAMDA(1, p), 5) + "," + fit(LAMDA(2, p), 5) + ")", {" => Wavelengths: ", LAMDA(1, p), LAMDA(2, p)});
    lst("(A," + fit(RATIO(2, p), 4) + ")", {" => Alpha2/Alpha1 ratio: ", RATIO(2, p)});
    if (IUVW(p) == 1) line(" => Different U,V,W parameters for Lambda(2) will be read");
    if (INSTR(p) == 4)
      both("(A," + fit(CTHM(p), 4) + ",/,A," + fit(RKK(p), 4) + ")",
           {" => Cos(Monochromator angle)= ", CTHM(p), " => Polarization= ", RKK(p)});
    else
      both("(A," + fit(CTHM(p), 4) + ")", {" => Cos(Monochromator angle)= ", CTHM(p)});
    lst("(A," + fit(RLIM(p), 3) + ",A)", {" => Asymmetry correction for angles lower than ", RLIM(p), " degrees"});
    both("(A," + fit(TMV(p), 4) + ")", {" => Absorption correction (AC), muR-eff = ", TMV(p)});
    // A coefficient this small counts as zero, so no absorption formula is named for it. Types
    // other than 1, 2 and 4 print no formula either.
    if (TMV(p) > 1.0e-6f) {
      switch (IABSCOR(p)) {
        case 1:
          line_both(" => AC : Transmission geometry (STOE)");
          break;
        case 2:
          line_both(" => AC : Cylinder Debye-Scherrer (Hewat formula)");
          break;
        case 4:
          line_both(" => AC : Cylinder Debye-Scherrer (N.N Lobanov & L. Alte da Veiga formula)");
          break;
        default:
          break;
      }
    }
  }
  both("(A,F8.2)", {" => Base of peaks: 2.0*HW*", WDT(p)});
}

}  // namespace

namespace {

// Search counts, linear restraints, the symmetry and refinement-summary files,
// output options, instrument data, cycles and relaxation factors.
void write_run_options() {
  // The count is written before the test for zero, so the output shows the search mode that caused
  // the stop. Simulated annealing below works the same way.
  if (ICRYG == 2) {
    both("(A,I3,A)", {" => Montecarlo search for a number of ", NRELL, " parameters"});
    if (NRELL == 0) stop("Montecarlo search for 0 parameters???");
  }
  if (NLINC > 0) write_linear_restraints();
  if (ICRYG == 3) {
    both("(A,I3,A)", {" => Simulated Annealing for a number of ", NRELL, " parameters"});
    if (NRELL == 0) stop("Simulated Annealing for 0 parameters???");
  }
  // The symmetry file is opened for any positive JSY, but the title is written to it only for JSY
  // = 1. Both files must be open before the writes to units 3 and 2 that follow.
  if (JSY > 0) {
    io::openfile(3, 1, 0);
    stop_on_file_error();
  }
  if (JCIL > 0) {
    io::openfile(4, 1, 0);
    stop_on_file_error();
  }
  lst("(/,A,/)", {" ==> INPUT/OUTPUT OPTIONS:"});
  if (JSY == 1) ff::write_unit(3, "(1X,A)", {title_text()});
  if (JCIL > 0) write_rpa_header();
  if (ICRYG == 0) {
    for (int p = 1; p <= N_PATT; ++p) {
      if (IOT(p) != 0) line(" => Output Obs and Calc intensities on last cycle");
      if (IPL(p) == 1) line(" => Generate line printer plot");
      if (IPL(p) == 2) line(" => Generate bacground file *.bac");
      if (IPL(p) == 3) line(" => Difference curve in file *.bac ");
      if (PL_PRF(p) != 0) line(" => Generate file *.PRF for plot");
      if (IPC(p) != 0) line(" => Output Integrated Intensities");
      if (LST1(p) != 0) line(" => Print reflection list");
    }
  }
  // Correlations need at least two varied parameters, hence the test on MAXS.
  if (MAT != 0 && MAXS > 1) line(" => Output Correlation Matrix");
  if (NXT != 0) line(" => Generate new input file *.PCR");
  if (ICRYG == 0)
    for (int p = 1; p <= N_PATT; ++p) write_instrument(p);

  // Job types 2, 3 and -3 are pure calculations. One such pattern is enough to cut the whole run
  // to a single cycle, because MCYCLE is common to all patterns; the change is made before the
  // number of cycles is listed.
  bool calculated = false;
  for (int p = 1; p <= N_PATT; ++p)
    if (std::abs(JOBTYP(p)) > 1 && std::abs(JOBTYP(p)) != 4) calculated = true;
  if (ICRYG >= 2 || calculated) MCYCLE = 1;
  lst("(/,A,I4)", {" => Number of cycles: ", MCYCLE});
  // Pattern refinement lists all four relaxation factors, while ICRYG = 1 lists the first two
  // only, as it has no profile or lattice part to show.
  if (ICRYG == 0)
    lst("(A,A,F5.2,/,A,F5.2,/,A,F5.2,/,A,F5.2)",
        {" => Relaxation factors ==>", "    for coordinates: ", RELAX(1),
         " => for anisotropic temperature factors: ", RELAX(2), " => for halfwidth/strain/size parameters: ", RELAX(3),
         " => for lattice constants and propagation vectors: ", RELAX(4)});
  else if (ICRYG == 1)
    lst("(A,A,F5.2,/,A,F5.2)", {" => Relaxation factors ==>", "    for coordinates: ", RELAX(1),
                                " => for anisotropic temperature factors: ", RELAX(2)});
  if (std::abs(ICRYG) < 2) lst("(A,F6.1)", {" => EPS-value for convergence: ", EPS});
  for (int p = 1; p <= N_PATT; ++p)
    if (SENT0(p) > 0.0f && (ILOR(p) == 0 || ILOR(p) == 3 || ILOR(p) == -1) && read_pcr_mod::i_ray(p) == 1)
      lst("(A,F8.2)", {" => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=", SENT0(p)});
}

}  // namespace

// ---------------------------------------------------------------- background points, regions, scattering

void write_background_scattering() {
  if (ICRYG == 0) {
    for (int p = 1; p <= N_PATT; ++p) {
      const int nb = NBCKGD(p);
      // Small values of NBCKGD can be mode codes, as background_description shows, so a table of
      // points is listed only from five up.
      if (nb >= 5 && !bkg_from_file(p)) {
        std::vector<ff::out_item> items{" => Background ==> ", "    Position   Intensity"};
        for (int j = 1; j <= nb; ++j) {
          items.emplace_back(POS(j, p));
          // The height of point j and its code are in slot 12 + j of GLB and AGLB, so the first
          // point is in slot 13. The loop over excluded regions below relies on the same offset.
          items.emplace_back(GLB(12 + j, p));
          items.emplace_back(AGLB(12 + j, p));
        }
        ff::write_unit(7, "(A,/,A,/,20(3F12.2,/))", items);
        line(" ");
      }
    }
    // A separate loop after the tables of all patterns: the codes cleared here have already been
    // listed with the values they had in the input.
    for (int p = 1; p <= N_PATT; ++p) {
      if (NEXCRG(p) <= 0) continue;
      for (int k = 1; k <= NEXCRG(p); ++k) {
        // The condition does not depend on k, so the break ends the whole search for this pattern;
        // the list of excluded regions is still written.
        if (!brefint(p) || NBCKGD(p) <= 0) break;
        for (int j = 1; j <= NBCKGD(p); ++j) {
          // Both limits belong to the region: for 20.0 to 25.0, points at 20.0 and 25.0 are fixed
          // and one at 25.1 is not. Clearing the code keeps the height at its present value, since
          // excluded data cannot determine it.
          if (ALOW(k, p) <= POS(j, p) && POS(j, p) <= AHIGH(k, p)) {
            AGLB(12 + j, p) = 0.0f;
            lst("(2(A,F12.2))",
                {" => Background height fixed to", GLB(12 + j, p), " at point (in excluded region): ", POS(j, p)});
          }
        }
      }
      std::vector<ff::out_item> items{" => Excluded regions for Pattern#", p, "    From     to"};
      for (int k = 1; k <= NEXCRG(p); ++k) {
        items.emplace_back(ALOW(k, p));
        items.emplace_back(AHIGH(k, p));
      }
      ff::write_unit(7, "(/,A,I3,/,A,/,20(2F12.4,/))", items);
    }
  }
  for (int p = 1; p <= N_PATT; ++p) {
    if (NSCAT(p) == 0) continue;
    // The size of NSCAT is the number of species and its sign gives the form: positive for
    // coefficients, negative for tables to be interpolated.
    const int n = std::min(std::abs(NSCAT(p)), N_SPE);
    const int job = std::abs(JOBTYP(p));
    const bool neutron = job == 1 || job == 3;
    int kinds = 0;
    for (int k = 1; k <= n; ++k) {
      // The sum only serves to show whether some species has a nonzero ITY: types 0, 0, 1 give 1,
      // and the pattern is then listed with scattering factors even when it is a neutron one.
      kinds += ITY(k, p);
      if (ITY(k, p) == 0 && !neutron) crystlib::string_utilities::lcase(NAM(k, p));
      if (ITY(k, p) == 2) services::look_for(k, p);
    }
    if (JOBTYP(p) == 0 || JOBTYP(p) == 2 || kinds != 0 || job == 4) {
      line(" => Scattering factors ==>");
      if (NSCAT(p) > 0) {
        if (job == 4) {
          line(" => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
          line("    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
          // The dispersion terms are cleared before the loop that prints them, so an electron
          // pattern lists zeros and keeps no X-ray values.
          for (int k = 1; k <= n; ++k) DFP(k, p) = DFPP(k, p) = 0.0f;
        }
        for (int k = 1; k <= n; ++k)
          lst("(' -> For ',A4,' Dfp=',F10.6,' Dfpp=',F10.6,/,'    Coefficients: ',9F10.6)",
              {ff::out_item::text(NAM(k, p), 4), DFP(k, p), DFPP(k, p), std::span<const float>(&AC(1, k, p), 9)});
      } else {
        lst("(/,A,/)", {"     *(Tables for Linear Interpolation)*"});
        for (int k = 1; k <= n; ++k) {
          lst("(' => For ',A4,' Dfp=',F10.6,' Dfpp=',F10.6,/,' =>  R*=1000/d       F(R*)   ',/)",
              {ff::out_item::text(NAM(k, p), 4), DFP(k, p), DFPP(k, p)});
          // STAR holds the abscissa and AC the factor, one pair per line; here AC is a table of
          // points, not the nine coefficients of the other form.
          for (int i = 1; i <= std::min(NPSC(k, p), N_FORM); ++i) lst("(2(4X,F10.5))", {STAR(i, k, p), AC(i, k, p)});
          line(" ");
        }
      }
    } else {
      // For plain neutron scattering DFP and DFPP hold the real and imaginary parts of the
      // scattering length.
      line(" => Scattering lengths (real & imaginary parts) ==>");
      for (int k = 1; k <= n; ++k)
        lst("(A,A4,1X,2F10.6)", {"    For ", ff::out_item::text(NAM(k, p), 4), DFP(k, p), DFPP(k, p)});
      // The nine coefficients are cleared so that no form-factor values left in AC stay with a
      // species described by a scattering length.
      for (int k = 1; k <= n; ++k)
        for (int m = 1; m <= 9; ++m) AC(m, k, p) = 0.0f;
    }
  }
  for (int p = 1; p <= N_PATT; ++p)
    if (IRESO(p) != 0) services::write_irf_info(p);
  lst("(A,I5)", {" => Number of Least-Squares parameters varied: ", MAXS});
}

// ---------------------------------------------------------------- tube index and frame

void set_tube_index() {
  // The list must stay in descending order, because the search below takes the first entry smaller
  // than the wavelength plus 0.1. A wavelength of 1.5405 becomes 1.6405, passes over 2.28962 and
  // 1.93597 and stops at 1.54051, index 3.
  static const float wave[5] = {2.28962f, 1.93597f, 1.54051f, 0.70926f, 0.556363f};
  for (int p = 1; p <= N_PATT; ++p) {
    // Zero means that no tube applies; it remains for energy-dispersive patterns and for the job
    // types not tested below.
    tube_index(p) = 0;
    // An energy-dispersive pattern has no wavelength: its species get no
    // anomalous terms of a tube (they would hold at one energy only).
    if (IXUNIT(p) == 2) continue;
    if (JOBTYP(p) == 0 || JOBTYP(p) == 2 || std::abs(JOBTYP(p)) == 4) {
      const float l = LAMDA(1, p) + 0.1f;
      int k = 1;
      while (k <= 5 && !(l > wave[k - 1])) ++k;
      // A wavelength too short for every entry leaves k at 6, which is brought back to 5: 0.3
      // becomes 0.4, below the last entry, and gets index 5.
      tube_index(p) = std::min(k, 5);
    }
  }
}

namespace {

// The counts of the model that the listing walks through, against the
// stores that hold them: a count beyond its store stops the run.
void check_capacities() {
  // A count equal to its limit is accepted; one above it stops the run with the count and the
  // limit in the message.
  auto check = [](int value, int limit, const std::string& what) {
    if (value > limit)
      stop(" => Too many " + what + ff::write("(A,I5,A,I5,A)", {": ", value, " (at most", limit, ")"}));
  };
  check(N_PATT, NPATT, "patterns");
  check(NLINC, N_LINC, "linear restraints");
  for (int j = 1; j <= std::min(NLINC, N_LINC); ++j)
    check(num_coef(j), 10, "terms in linear restraint " + std::to_string(j));
  for (int p = 1; p <= std::min(N_PATT, NPATT); ++p) {
    const std::string of = " of pattern " + std::to_string(p);
    check(NBCKGD(p), IBACP, "background points" + of);
    check(NEXCRG(p), IEXCL, "excluded regions" + of);
    check(std::abs(NSCAT(p)), N_SPE, "scattering factors" + of);
    check(NBk_pr(p), 10, "additional background profiles" + of);
    for (int k = 1; k <= std::min(std::abs(NSCAT(p)), N_SPE); ++k)
      check(NPSC(k, p), N_FORM, "points in the scattering table" + of);
  }
}

}  // namespace

// Writes the listing in order and prepares shared state on the way, so the sequence of calls
// matters. It returns early on a faulty code or when write_out_phases gives false, and in both
// cases set_calc_mode is not reached.
void write_out() {
  namespace cs = crystlib::scattering_chemical_tables;
  namespace su = crystlib::string_utilities;
  // Comes first because everything after it uses these counts as loop limits over fixed arrays.
  check_capacities();
  // Cleared on each call so that the numerical profile is read afresh and not taken from an
  // earlier listing.
  shp_read = false;
  fourier_length = 0;
  // Runs over the full capacity NPATT and not just the N_PATT patterns in use, so no flag from an
  // earlier, larger model remains.
  for (int p = 1; p <= NPATT; ++p) bkg_from_file(p) = false;
  cs::set_chem_info();
  cs::set_delta_fp_fpp();
  cs::set_xray_form();
  cs::set_magnetic_form();
  // Normalised, and renumbered when automatic numbering applies, before the
  // codes are echoed; a faulty code is left for the caller to report.
  tessival_codes::mod_codes();
  if (su::iErr_fmt > 0) return;
  tessival_codes::restore_codes();

  // Has to come before write_run_options, which lists values settled here: i_ray for the low-angle
  // scale factor and IPL for the background file.
  write_pattern_conditions();
  write_run_options();
  write_background_scattering();
  if (ICRYG == 0) {
    // Follows write_background_scattering, so the codes of background points in excluded regions
    // have already been set to zero.
    for (int p = 1; p <= N_PATT; ++p) write_pattern_globals(p);
    initial_background();
  }
  set_tube_index();
  if (!write_out_phases()) return;
  // The chemical and scattering tables stay loaded until the phases have been written, and are
  // released only here.
  cs::remove_chem_info();
  cs::remove_delta_fp_fpp();
  cs::remove_magnetic_form();
  cs::remove_xray_form();
  set_calc_mode();
}

}  // namespace engine::write_out_mod
