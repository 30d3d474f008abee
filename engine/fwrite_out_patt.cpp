// The pattern sections of the first listing: the global parameters of every
// pattern with their codes, the points of the pattern (read from the data
// file or generated for a calculated pattern) with their checks, the
// additional background profiles and the initial background of every point,
// and the correction of an observed profile by the intensity-correction file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crystlib/fnum.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/zv_finite.h"
#include "engine/peak_shapes.h"

namespace engine::write_out_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace io = tessival_inout;
namespace mg = crystlib::math_gen;
using namespace tessival_params;
using namespace detail;

namespace {

// Gives a view of n consecutive parameter slots of pattern p, not a copy. It relies on the first
// index being the contiguous one, and the caller must keep first + n - 1 inside the array, as
// nothing is checked here.
std::span<const float> glb(int first, int n, int p) { return {&GLB(first, p), static_cast<std::size_t>(n)}; }
// A parameter and its refinement code share the slot number, so glb and code are called with the
// same first and n.
std::span<const float> code(int first, int n, int p) { return {&AGLB(first, p), static_cast<std::size_t>(n)}; }

void write_background_coefficients(int p) {
  // The pair (nb, s) selects the form of the background, with the same values that
  // initial_background tests. Forms without a branch here, such as the interpolated ones, print
  // nothing in this function.
  const int nb = NBCKGD(p), s = ISBAC(p);
  if (nb == 0 || (nb == 3 && s == -1)) {
    // The format is put together at run time because the descriptor for the origin is chosen from
    // its value.
    lst("(A,/,A," + ff::fitting_real(BKPOS(p), 8, 3, 12) + ",A,/,6G12.6,/,6F12.2)",
        {" => Background parameters and codes ==>", " => Origin of polynomial at 2theta/TOF/E(KeV): ", BKPOS(p), "  ",
         glb(13, 6, p), code(13, 6, p)});
    if (nb == 3) lst("(6G12.6,/,6F12.2)", {glb(19, 6, p), code(19, 6, p)});
  } else if (nb == 4 && s == -1) {
    lst("(A,/,6G12.6,/,6F12.2,/,6G12.6,/,6F12.2)", {" => Background parameters and codes for cosine Fourier series ==>",
                                                    glb(13, 6, p), code(13, 6, p), glb(19, 6, p), code(19, 6, p)});
  } else if (nb == 1 && s == -1) {
    // The Debye-like coefficients stand where the background computes them
    // from: Bc(i) in slots 25 to 30, D(i) in slots 31 to 36.
    lst("(A,/,/,6G12.6,/,6F12.2)",
        {" => Background Polynomial parameters and codes ==>", glb(13, 6, p), code(13, 6, p)});
    lst("(A,/,/,6G12.6,/,6F12.2)", {" => Background Bc(i) parameters and codes ==>", glb(25, 6, p), code(25, 6, p)});
    lst("(A,/,/,6G12.6,/,6F12.2)", {" => Background D(i) parameters and codes ==>", glb(31, 6, p), code(31, 6, p)});
  } else if (nb == 1) {
    lst("(/,A,/,A,/)", {" => Background read from file and transformed according to:",
                        "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b"});
    lst("(A,/,/,10X,4F12.6,/,10X,4F12.2)",
        {" => Background coefficients a,b,c,d and codes ==>", glb(13, 4, p), code(13, 4, p)});
  }
}

void write_peak_shifts(int p) {
  // Slots 2 and 3 change meaning with the abscissa: they carry the codes of dtt1 and dtt2 for time
  // of flight and energy, but displacement and transparency for an angular pattern.
  if (IXUNIT(p) == 1) {
    lst("(A,2F10.3,/,A,2F10.3,/,A,F10.3)", {" => D-spacing to T.O.F. coefficient dtt1 and code: ", DTT1(p), AGLB(2, p),
                                            " => D-spacing to T.O.F. coefficient dtt2 and code: ", DTT2(p), AGLB(3, p),
                                            " => T.O.F. 2theta average detector angle      : ", TOFTET(p)});
    if (peak_shapes::traits(NPROF(p)).tof_two_stage)
      lst("(5(A,2F10.3,/))", {" => T.O.F. Zero for Thermal spectrum and code : ", GLB(4, p), AGLB(4, p),
                              " => D-spacing to T.O.F. coefficient 1 and code: ", DTT1t(p), AGLB(5, p),
                              " => D-spacing to T.O.F. coefficient 2 and code: ", DTT2t(p), AGLB(6, p),
                              " => Cross-over position in s=1/d      and code: ", GLB(7, p), AGLB(7, p),
                              " => Width of the cross-over region    and code: ", GLB(8, p), AGLB(8, p)});
  } else if (IXUNIT(p) == 2) {
    lst("(A,2F10.3,/,A,2F10.3,/,A,F10.3)",
        {" =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", DTT1(p), AGLB(2, p),
         " =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", DTT2(p), AGLB(3, p),
         " => X-rays Energy Dispersive 2theta detector angle: ", TOFTET(p)});
  } else {
    lst("(A,2F8.2,/,A,2F8.2)", {" => Displacement peak-shift parameter and code: ", GLB(2, p), AGLB(2, p),
                                " => Transparency peak-shift parameter and code: ", GLB(3, p), AGLB(3, p)});
  }
}

[[noreturn]] void too_many_points(long long n) {
  lst("(A,I5,A,/,5X,I5,A)", {" => Program can handle only", MaxPOINT, " points", n, " points were input"});
  io::mess_cons(" Too many data points NPTS>MaxPOINT!");
  stop(" Too many data points ");
}

// The regular grid of a calculated pattern, its size checked before a point
// is stored.
void generate_points(int p) {
  // Two negated comparisons refuse a step that is not a number as well as a zero one. A negative
  // step passes, and gives a positive count when the range runs downwards.
  if (!(STEP(p) > 0.0f) && !(STEP(p) < 0.0f))
    stop(" => The step of the calculated pattern" + ff::write("(I3)", {p}) + " is zero: no points can be generated");
  // The 1.5 is one for the point at the start of the range and a half for rounding. From 10 to 20
  // in steps of 0.02 the sum is 501.5, cut to 501 points, and a quotient that comes out slightly
  // under 500 still gives 501.
  const double n = std::trunc(static_cast<double>((THMAX(p) - THMIN(p)) / STEP(p) + 1.5f));
  // The count is compared while still a double, since converting a huge value to int would be
  // undefined. The negated form also catches a count that is not a number, and a count that is not
  // finite is reported as 0.
  if (!(n <= MaxPOINT)) too_many_points(std::isfinite(n) ? static_cast<long long>(n) : 0);
  NPTS(p) = static_cast<int>(n);
  ICONSTEP(p) = 1;
  // Each abscissa is computed from its index instead of adding the step repeatedly, so rounding
  // errors do not build up along the pattern.
  for (int i = 1; i <= NPTS(p); ++i) TXV(i, p) = THMIN(p) + static_cast<float>(i - 1) * STEP(p);
}

void write_range(int p) {
  if (IXUNIT(p) == 1) {
    line_both(" ==> T.O.F. range, and number of points:");
    both("(2(A,F14.6),/,A,I6)", {"    TOFmin: ", THMIN(p), "  TOFmax: ", THMAX(p), "    No. of points: ", NPTS(p)});
  } else if (IXUNIT(p) == 2) {
    line_both(" ==> Energy range, and number of points:");
    both("(2(A,F14.6),/,A,I6)", {"   Emin: ", THMIN(p), "  Emax: ", THMAX(p), "    No. of points: ", NPTS(p)});
  } else {
    line_both(" ==> Angular range, step and number of points:");
    both("(3(A,F14.6),A,I6)",
         {"     2Thmin: ", THMIN(p), "  2Thmax: ", THMAX(p), "  Step: ", STEP(p), "  No. of points: ", NPTS(p)});
  }
}

void check_points(int p) {
  if (NPTS(p) > MaxPOINT) too_many_points(NPTS(p));
  if (NBCKGD(p) == 2 && ISBAC(p) == -1) {
    // The transform length is the smallest power of two that holds twice the points plus the
    // window: 3000 points and a window of 50 need 6100, which gives 8192. The arithmetic is in
    // long long so that the doubling cannot overflow.
    const long long m = 2LL * (NPTS(p) + crystlib::nint(FWINDOW(p)));
    long long len = 2;
    while (len < m) len *= 2;
    fourier_length = static_cast<int>(std::min<long long>(len, 1LL << 30));
    // The limit applies to the power of two and not to the number of points, so a pattern that
    // passed the first check can still be refused here.
    if (len > MaxPOINT) {
      io::message_cons(" Too many data points for Fourier filtering, NPTS= ", NPTS(p), 0.0f, 1);
      io::message_cons("                                          FWINDOW= ", 0, FWINDOW(p), 2);
      io::message_cons(" Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ", fourier_length, 0.0f, 1);
      io::message_cons(" M(2^k) should be less than ", MaxPOINT, 0.0f, 1);
      stop(" You should diminish your maximum 2Theta/TOF/En ! ");
    }
  }
}

// A data file that ends before the end of the range the control file gives
// (a file cut short, or a range left from another job) is said so in the
// listing and on the screen; a refined background point beyond the data has
// no observation to refine it against, so the normal matrix will be singular
// at its height: each such point is named.
void warn_short_data(int p, float asked_max) {
  // One step of slack (the last spacing where the step varies): a range
  // written to fewer decimals than the data is no shortfall.
  const int n = NPTS(p);
  // The last spacing needs two points, so with fewer the nominal step stands alone.
  const float step = std::max(std::fabs(STEP(p)), n >= 2 ? std::fabs(TXV(n, p) - TXV(n - 1, p)) : 0.0f);
  // THMAX now holds the end of the data and asked_max the end that was requested. With a step of
  // 0.02, a request of 120 against data ending at 119.99 passes silently, while data ending at 110
  // is reported. A requested end not above the start of the range is ignored.
  if (!(asked_max > THMIN(p)) || !(asked_max - THMAX(p) > step)) return;
  auto say = [](const std::string& text) {
    un::write_record(7, text);
    io::mess_cons(text);
  };
  say(ff::write("(A,I3,A,F12.4,A,F12.4)", {" => W A R N I N G: the data of pattern", p, " end at", THMAX(p),
                                           ", before the end of the control file's range:", asked_max}));
  say("    the data file " + crystlib::rtrim(io::FILEDAT(p)) + crystlib::rtrim(io::EXTDAT(p)) + " may be cut short");
  // These are the interpolated backgrounds, linear for ISBAC 1 and spline for ISBAC -1. With -1,
  // the lower values of NBCKGD select other forms, whose slots are not heights at positions.
  const bool points = (ISBAC(p) == 1 && NBCKGD(p) >= 2) || (ISBAC(p) == -1 && NBCKGD(p) >= 5);
  if (!points) return;
  // The height of point j is in slot 12 + j, and a code of magnitude up to 0.5 counts as not
  // refined.
  for (int j = 1; j <= NBCKGD(p); ++j)
    if (POS(j, p) > THMAX(p) && std::fabs(AGLB(12 + j, p)) > 0.5f)
      say(ff::write("(A,I4,A,F12.4,A)", {"    Background point", j, " at", POS(j, p),
                                         " lies beyond the data: its refined height has no observation"}));
}

}  // namespace

void write_pattern_globals(int p) {
  lst("(/,A)", {" =>--------------------------->"});
  lst("(A,I3)", {" =>------->  PATTERN number:", p});
  line(" =>--------------------------->");
  lst("(A,/,A,2F10.4)", {" => Global parameters and codes ==>", " => Zero-point: ", GLB(1, p), AGLB(1, p)});
  // This changes the model as well as printing it: both wavelengths of the pattern take the
  // refined value, and polynomial_background later reads LAMDA(1, p) for its Debye-like terms.
  if (AGLB(9, p) > 0.5f && GLB(9, p) > 0.01f && IXUNIT(p) == 0) {
    LAMDA(1, p) = GLB(9, p);
    LAMDA(2, p) = GLB(9, p);
    un::write_record(8, " => Wavelength is refined");
    lst("(A,F9.6,F8.2)", {" => Refined Wavelength: ", GLB(9, p), AGLB(9, p)});
  }
  if ((IGLMORE(p) == 1 || IGLMORE(p) == 3) && (ILOR(p) == 0 || ILOR(p) == 3 || ILOR(p) == -1)) {
    un::write_record(8, " => Microabsorption is refined");
    lst("(A,3(F8.4,F8.2))", {" => Microabsorption parameters P0,Cp,Tau: ", GLB(10, p), AGLB(10, p), GLB(11, p),
                             AGLB(11, p), GLB(12, p), AGLB(12, p)});
  }
  if (NBCKGD(p) == 2 && ISBAC(p) == -1) both("(A,F8.2)", {" => Window for Fourier filtering :", FWINDOW(p)});
  write_background_coefficients(p);
  write_peak_shifts(p);

  const int job = std::abs(JOBTYP(p));
  // The sign matters for 4 alone: 2, 3, -2, -3 and -4 generate a grid, while 4, like 0, 1 and -1,
  // reads a data file.
  if (job > 1 && JOBTYP(p) != 4) {
    generate_points(p);
  } else {
    std::string text = crystlib::rtrim(" => Reading intensity file of pattern " + ff::write("(I2)", {p}));
    text += "  " + crystlib::rtrim(io::FILEDAT(p)) + crystlib::rtrim(io::EXTDAT(p));
    io::mess_cons(text);
    // Kept before the read, because warn_short_data needs the requested end beside the value THMAX
    // has afterwards.
    const float asked_max = THMAX(p);
    services::readint(p);
    // The points are checked before anything walks through them.
    if (NPTS(p) > MaxPOINT) too_many_points(NPTS(p));
    // The correction must come before the weighting choices. It rescales VAR, so run later it
    // would change the unit variances that IWGT 2 sets.
    if (ICORR(p) == 2 && ITYCORR(p) == 2) corr_prof(p);
    if (ICONSTEP(p) == 0 && PL_PRF(p) == 1) PL_PRF(p) = -3;
    if (IWGT(p) == 2)
      for (int i = 1; i <= NPTS(p); ++i) VAR(i, p) = 1.0f;
    else if (IWGT(p) == 3)
      variances::corr_variances(p, NPTS(p));
    if (ISTEP(p) > 1)
      lst("(2A,I2)", {" => The number of data points has been reduced", "    by a factor of ", ISTEP(p)});
    write_range(p);
    warn_short_data(p, asked_max);
  }
  // Both branches end here, so the Fourier length is also worked out for a generated pattern.
  check_points(p);
}

// ---------------------------------------------------------------- initial background

namespace {

// The extension is added in either case, so FILEBKG has to be given without it. With no name
// given, data file abc and profile 2 lead to abc_2.bac.
std::string addbkg_file(int p, int k) {
  const std::string c = crystlib::rtrim(FILEBKG(k, p));
  if (!c.empty()) return c + ".bac";
  return crystlib::rtrim(io::FILEDAT(p)) + "_" + std::to_string(k) + ".bac";
}

namespace fi = finite_input;

// Stops the run on the first of the n values at first (read list-directed
// after the title line of the file on unit) that lies outside r: the value,
// the file and its line named, then why.
void check_values_read(int unit, const float* first, int n, const fi::value_range& r, const std::string& why) {
  // The first call of range_refusal passes no file details and serves as a plain test, an empty
  // answer meaning the value is accepted. The records are gathered just for a refused value.
  for (int i = 0; i < n; ++i) {
    if (fi::range_refusal(first[i], r, "", 0, "").empty()) continue;
    const std::vector<std::string> recs = fi::records_after_first(unit);
    const int rec = fi::record_of_value(recs, i + 1);
    const std::string text = rec > 0 ? recs[static_cast<std::size_t>(rec - 1)] : std::string();
    for (const std::string& t : fi::range_refusal(first[i], r, un::name_of_unit(unit), rec > 0 ? rec + 1 : 0, text))
      io::mess_cons(t);
    un::close_unit(unit);
    stop(why);
  }
}

// One store serves all patterns, sized by the longest pattern and the largest number of profiles,
// at most 10. NPTS and NBk_pr must therefore be set for every pattern before the first call. Later
// calls then find it large enough and return, which keeps the profiles already read.
void ensure_addbkg_store() {
  int np = 0, nb = 0;
  for (int p = 1; p <= NPATT; ++p) {
    np = std::max(np, NPTS(p));
    nb = std::max(nb, NBk_pr(p));
  }
  nb = std::min(nb, 10);
  if (BK_pr.allocated() && BK_pr.size(1) >= np && BK_pr.size(2) >= nb && BK_pr.size(3) >= N_PATT) return;
  BK_pr.allocate(np, nb, N_PATT);
  // Four bytes for each float, with the long long factor first so that the product is not formed
  // in int.
  memo += 4LL * np * nb * N_PATT;
}

void read_additional_profiles(int p) {
  ensure_addbkg_store();
  const int n = std::min(NBk_pr(p), 10);
  for (int k = 1; k <= n; ++k) {
    const std::string name = addbkg_file(p, k);
    if (un::open_unit(99, name, "old", "rewind", "read") != 0) {
      io::mess_cons(" Error reading the file: " + name);
      stop(" Error reading additional background file ! ");
    }
    std::string title;
    // The title record has to be taken first, as the values start after it. A pattern without
    // points skips the value read, so no element of an empty column is addressed.
    const bool ok = un::read_record(99, title) == 0 &&
                    (NPTS(p) <= 0 ||
                     ff::read_unit(99, "*", {std::span<float>(&BK_pr(1, k, p), static_cast<std::size_t>(NPTS(p)))}));
    // This runs while the unit is still open, because a refused value is traced back through the
    // file's records.
    if (ok) check_values_read(99, &BK_pr(1, k, p), NPTS(p), fi::background_range, " Error reading additional background file ! ");
    un::close_unit(99);
    if (!ok) {
      io::mess_cons(" Error reading background profile in the file: " + name);
      stop(" Error reading additional background file ! ");
    }
  }
  lst("(/,A,I2)", {" => Additional background profiles read : ", n});
  line("    Coefficients of the linear combination and codes : ");
  // Profile k has its coefficient in slot 212 + k, the same slot initial_background multiplies by.
  lst("(10F12.4)", {glb(213, n, p)});
  lst("(10F12.4,/)", {code(213, n, p)});
  for (int k = 1; k <= n; ++k)
    lst("(A,I0,A,A)", {"    Background profile #", k, " read from file: ", addbkg_file(p, k)});
  line(" ");
}

[[noreturn]] void bkg_stop(int p, const std::string& what) {
  stop(" => Background of pattern" + ff::write("(I3)", {p}) + ": " + what);
}

void polynomial_background(int p) {
  const int n = NBCKGD(p);
  // The array is indexed by slot number, so b[13] is GLB(13, p). Elements 0 to 12 are left unset
  // and must not be read.
  float b[37];
  for (int s = 13; s <= 36; ++s) b[s] = GLB(s, p);
  // Slots 22 to 24 are the inverse-power coefficients. One that is not zero is enough to send the
  // pattern through the general loop below.
  const bool inverse = b[22] != 0.0f || b[23] != 0.0f || b[24] != 0.0f;
  // Every point is divided by the origin, so a zero is refused before either loop starts.
  if (BKPOS(p) == 0.0f) bkg_stop(p, "the origin of the polynomial (Bkpos) is zero");
  const bool debye = n == 1 && ISBAC(p) == -1;
  if (debye && LAMDA(1, p) == 0.0f) bkg_stop(p, "the wavelength of the Debye-like terms is zero");
  if (!inverse && !debye) {
    // The polynomial alone, the same terms in the same order, over the
    // pattern's columns in place.
    const int np = NPTS(p);
    if (np < 1) return;
    const float* __restrict X = &TXV(1, p);
    float* __restrict B = &BK(1, p);
    const float pos = BKPOS(p);
    int i = 0;
#if defined(__SSE2__)
    // Four points at a time, each lane the operations of one point.
    {
      const __m128 vpos = _mm_set1_ps(pos), one = _mm_set1_ps(1.0f);
      __m128 c[9];
      for (int k = 0; k < 9; ++k) c[k] = _mm_set1_ps(b[13 + k]);
      // Ten points give two passes here, for indices 0 to 7, and the scalar loop finishes 8 and 9.
      // The loads and stores are unaligned ones because a column need not start on a 16-byte
      // boundary.
      for (; i + 4 <= np; i += 4) {
        const __m128 t = _mm_sub_ps(_mm_div_ps(_mm_loadu_ps(X + i), vpos), one);
        __m128 tk = t;
        __m128 v = _mm_add_ps(c[0], _mm_mul_ps(c[1], t));
        // Powers are built by repeated multiplication and terms added from the lowest up, as in
        // the scalar loop. A different order could round differently and leave a visible seam
        // between the two loops.
        for (int k = 2; k <= 8; ++k) {
          tk = _mm_mul_ps(tk, t);
          v = _mm_add_ps(v, _mm_mul_ps(c[k], tk));
        }
        _mm_storeu_ps(B + i, v);
      }
    }
#endif
    // Takes the points left over from the groups of four, or all of them where SSE2 is not
    // available.
    for (; i < np; ++i) {
      // The variable is zero at the origin, so b[13] is the background there. With the origin at
      // 40, a point at 60 gives 0.5.
      const float t = X[i] / pos - 1.0f;
      const float t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t, t7 = t6 * t, t8 = t7 * t;
      B[i] = b[13] + b[14] * t + b[15] * t2 + b[16] * t3 + b[17] * t4 + b[18] * t5 + b[19] * t6 + b[20] * t7 +
             b[21] * t8;
    }
    return;
  }
  for (int i = 1; i <= NPTS(p); ++i) {
    const float x = TXV(i, p);
    const float t = x / BKPOS(p) - 1.0f;
    const float t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t, t7 = t6 * t, t8 = t7 * t;
    float v =
        b[13] + b[14] * t + b[15] * t2 + b[16] * t3 + b[17] * t4 + b[18] * t5 + b[19] * t6 + b[20] * t7 + b[21] * t8;
    if (inverse) {
      // A zero abscissa is harmless to the polynomial and is refused just when there are inverse
      // powers to divide by it.
      if (x == 0.0f) bkg_stop(p, "a point at zero with inverse-power terms");
      v += b[22] / x + b[23] / (x * x) + b[24] / (x * x * x);
    }
    if (debye) {
      // This is 4 pi sin(theta) / lambda. The abscissa is 2theta, hence the halving.
      const float q = 12.566371f * mg::sind_sp(x / 2.0f) / LAMDA(1, p);
      for (int k = 1; k <= 6; ++k) {
        const float a = q * b[30 + k];
        // sin(a)/a tends to 1 as a goes to 0, so close to zero the coefficient is added whole,
        // which avoids dividing zero by zero.
        v += std::fabs(a) < 1.0e-4f ? b[24 + k] : b[24 + k] * std::sin(a) / a;
      }
    }
    BK(i, p) = v;
  }
}

void cosine_background(int p) {
  // The cosines take degrees. Angles are used as they are, while times of flight are scaled so
  // that the end of the range becomes 180: with an end of 20000, a point at 10000 is taken at 90
  // degrees.
  float f = 1.0f;
  if (IXUNIT(p) == 1) {
    if (THMAX(p) == 0.0f) bkg_stop(p, "the end of the range (TOF-max) is zero");
    f = 180.0f / THMAX(p);
  }
  for (int i = 1; i <= NPTS(p); ++i) {
    const float y = f * TXV(i, p);
    float v = GLB(13, p);
    for (int k = 1; k <= 11; ++k) v += GLB(13 + k, p) * mg::cosd_sp(static_cast<float>(k) * y);
    BK(i, p) = v;
  }
}

void file_background(int p) {
  io::openfile(12, p, 0);
  stop_on_file_error();
  std::string rec;
  if (un::read_record(12, rec) != 0) stop(" End of file *.BAC ");
  const int n = NPTS(p);
  // With a constant step the file is a plain run of values in list-directed form, one per point
  // and freely spread over lines. Otherwise it is read line by line below, one point to a line.
  if (ICONSTEP(p) == 1) {
    if (n > 0 && !ff::read_unit(12, "*", {std::span<float>(&BK(1, p), static_cast<std::size_t>(n))})) {
      un::close_unit(12);
      stop(" End of file *.BAC ");
    }
    check_values_read(12, &BK(1, p), n, fi::background_range, " A value of the background file *.BAC lies outside its range");
    un::close_unit(12);
    return;
  }
  // The title record has been read already, so the count of lines starts at 1 and the messages
  // name the true line of the file.
  int m = 0, extra = 0, line_no = 1;
  while (un::read_record(12, rec) == 0) {
    ++line_no;
    const std::size_t first = rec.find_first_not_of(" \t");
    if (first != std::string::npos && rec[first] == '!') continue;
    // A line gives the abscissa and the background there; a line with one
    // number gives the background alone.
    float a = 0.0f, v = 0.0f;
    // A blank line ends the data, as does a line that holds no number, whereas a line starting
    // with an exclamation mark is passed over.
    if (first == std::string::npos) break;
    // Two numbers are tried first, then one: both "12.5 300" and "300" store 300.
    if (!ff::read(rec, "*", {a, v})) {
      if (!ff::read(rec, "*", {a})) break;
      v = a;
    }
    // Surplus values are counted for the warning but not stored, since they would run past the
    // points of the pattern.
    if (m >= n) {
      ++extra;
      continue;
    }
    // The abscissa is not used, but one that is not a number is a file gone wrong.
    static constexpr fi::value_range abscissa{"abscissa of a background value", -1.0e9, 1.0e9};
    std::vector<std::string> why = fi::range_refusal(a, abscissa, un::name_of_unit(12), line_no, rec);
    if (why.empty()) why = fi::range_refusal(v, fi::background_range, un::name_of_unit(12), line_no, rec);
    if (!why.empty()) {
      for (const std::string& t : why) io::mess_cons(t);
      un::close_unit(12);
      stop(" A value of the background file *.BAC lies outside its range");
    }
    BK(++m, p) = v;
  }
  un::close_unit(12);
  // At least one value is required, because the padding below repeats BK(m, p).
  if (m == 0 && n > 0) stop(" End of file *.BAC ");
  if (extra > 0)
    lst("(A,I3,A,I6,A)", {" => WARNING: the background file of pattern", p, " has", extra,
                          " values beyond the last point: they are not used"});
  if (m < n) {
    lst("(A,I3,A,I6,A)",
        {" => WARNING: the background file of pattern", p, " ends", n - m, " points early: the last value is kept"});
    io::mess_cons(" => WARNING: the background file ends before the last point of the pattern");
    for (int i = m + 1; i <= n; ++i) BK(i, p) = BK(m, p);
  }
}

// Start index of an interpolated background: the point of the first
// background position, and the points before it take its height.
int start_index(int p, float p1, float h1, bool strict) {
  const int n = NPTS(p);
  int i0 = 1;
  // A first position before the data leaves the start at 1 with nothing filled. At equality the
  // linear form enters the block and the spline form does not.
  if (strict ? p1 > THMIN(p) : p1 >= THMIN(p)) {
    if (ICONSTEP(p) == 1 && STEP(p) != 0.0f) {
      // Rounds to the nearest grid point: with a start of 10 and a step of 0.02, a position of
      // 10.5 gives 26.5, cut to point 26. The comparison with n is made in double, before the
      // conversion to int.
      const double v = std::trunc(static_cast<double>((p1 - THMIN(p)) / STEP(p) + 1.5f));
      i0 = v > n ? n : static_cast<int>(v);
    } else {
      i0 = mg::locate_r(std::span<const float>(&TXV(1, p), static_cast<std::size_t>(n)), n, p1);
    }
    i0 = std::max(i0, 1);
    // The fill includes point i0 itself, which the caller's loop then computes again.
    for (int i = 1; i <= std::min(i0, n); ++i) BK(i, p) = h1;
  }
  return i0;
}

void interpolated_background(int p, bool spline) {
  const int nb = NBCKGD(p), n = NPTS(p);
  if (n <= 0 || nb <= 0) return;
  // The interpolation works on a copy of the points, with a point added at
  // the end of the range, so that no value of the model is overwritten.
  crystlib::farray<float, 1> P(nb + 1), H(nb + 1), D(nb + 1);
  for (int j = 1; j <= nb; ++j) {
    P(j) = POS(j, p);
    H(j) = GLB(12 + j, p);
  }
  int last = nb;
  // The end point carries on the last height. The spline adds it just when it lies strictly beyond
  // the last position, as two equal abscissas would make an interval of zero length. The linear
  // form can accept that case, since its slope is set to 0 there.
  if (spline ? P(nb) < THMAX(p) : P(nb) <= THMAX(p)) {
    P(nb + 1) = THMAX(p);
    H(nb + 1) = H(nb);
    last = nb + 1;
  }
  const int i0 = start_index(p, P(1), H(1), spline);
  if (spline) {
    mg::spline(P, H, last, 9.9e32f, 9.9e32f, D);
    // The call of spline must come first, because splint works from the array D it was given.
    for (int i = i0; i <= n; ++i) mg::splint(P, H, D, last, TXV(i, p), BK(i, p));
  } else {
    // The points of the pattern and the positions and heights are walked
    // through their columns; the slope of an interval is computed once for
    // the run of points that fall in it (the same value each point got).
    const float* x_of = &TXV(1, p);
    float* bk = &BK(1, p);
    const float* pos = &P(1);  // pos[j - 1] is P(j)
    const float* hgt = &H(1);
    // m is the upper end of an interval and starts at 2, so that a first point rounded to slightly
    // below P(1) still uses the first interval. slope_of remembers the interval whose slope is
    // held, and 0 means none yet.
    int m0 = 2, beyond = 0, slope_of = 0;
    float slope = 0.0f;
    for (int i = i0; i <= n; ++i) {
      const float x = x_of[i - 1];
      int m = m0;
      while (m <= last && !(pos[m - 1] > x)) ++m;
      if (m > last) {
        // A point at or beyond the last background position keeps the
        // height of that position.
        if (x > pos[last - 1]) ++beyond;
        bk[i - 1] = hgt[last - 1];
        continue;
      }
      if (m != slope_of) {
        const float h = pos[m - 1] - pos[m - 2];
        // Positions closer than 0.0001 are treated as one, with a flat slope instead of a division
        // by almost nothing.
        slope = std::fabs(h) > 1.0e-4f ? (hgt[m - 1] - hgt[m - 2]) / h : 0.0f;
        slope_of = m;
      }
      // Between positions 10 and 20 with heights 100 and 200 the slope is 10, so a point at 15
      // gets 150.
      bk[i - 1] = hgt[m - 2] + slope * (x - pos[m - 2]);
      // The next search resumes one interval back instead of at the start, which relies on
      // abscissas that increase along the pattern.
      m0 = std::max(m - 1, 2);
    }
    if (beyond > 0)
      lst("(A,I3,A,I6,A)", {" => WARNING: pattern", p, " has", beyond,
                            " points beyond the last background point: they keep its height"});
    // The last point takes the height of its neighbour, replacing what the loop stored for it.
    if (n >= 2) BK(n, p) = BK(n - 1, p);
  }
}

}  // namespace

void initial_background() {
  for (int p = 1; p <= N_PATT; ++p)
    if (IGLMORE(p) == 2 || IGLMORE(p) == 3) read_additional_profiles(p);
  // The order of the tests matters: the formula backgrounds are recognised first, then
  // bkg_from_file is asked, and what remains is interpolated, by spline when ISBAC is -1 and
  // linearly otherwise.
  for (int p = 1; p <= N_PATT; ++p) {
    const int nb = NBCKGD(p), s = ISBAC(p);
    if (nb == 0 || (nb == 1 && s == -1) || (nb == 3 && s == -1))
      polynomial_background(p);
    else if (nb == 4 && s == -1)
      cosine_background(p);
    else if (bkg_from_file(p))
      file_background(p);
    else if (s != -1)
      interpolated_background(p, false);
    else
      interpolated_background(p, true);
    // Done after the base form, which assigns BK where this adds to it. In the other order the
    // contributions would be overwritten.
    if (IGLMORE(p) == 2 || IGLMORE(p) == 3) {
      const int n = std::min(NBk_pr(p), 10);
      for (int i = 1; i <= NPTS(p); ++i)
        for (int k = 1; k <= n; ++k) BK(i, p) += GLB(212 + k, p) * BK_pr(i, k, p);
    }
  }
}

// ---------------------------------------------------------------- profile correction

void corr_prof(int p) {
  const int form = ITYFUNC(p);
  // Any other form leaves the intensities and variances untouched.
  if (form != 1 && form != 2) return;
  const int n = std::clamp(NPCORR(p), 0, NPRC);
  // Coefficients beyond the given ones count as zero.
  std::vector<float> c(static_cast<std::size_t>(n) + 4, 0.0f), s(c.size(), 0.0f);
  for (int k = 1; k <= n; ++k) {
    c[k] = CORRV(k, p);
    s[k] = CORRP(k, p);
  }
  // After the first three coefficients the rest are taken in pairs of amplitude and exponent: 5
  // terms make one pair, 7 make two. An even count such as 6 also makes two, the last exponent
  // being zero, so that its factor is 1 at every point.
  const int m = n >= 2 ? (n - 2) / 2 : 0;
  if (form == 2 && n % 2 == 0)
    io::mess_cons(" => WARNING: the exponential intensity correction has an even number of terms");
  // The highest index used in the pair loop is 2 * m + 3, so both arrays must have at least 2 * m
  // + 4 elements.
  c.resize(std::max<std::size_t>(c.size(), 2 * m + 4), 0.0f);
  s.resize(c.size(), 0.0f);
  for (int j = 1; j <= NPTS(p); ++j) {
    const float x = TXV(j, p);
    float C = 0.0f, V = 0.0f;
    if (form == 1) {
      // xp holds x to the power k - 1, so the first coefficient is the constant term. With
      // coefficients 1 and 0.5, a point at 2 gets a divisor of 2.
      float xp = 1.0f;
      for (int k = 1; k <= n; ++k) {
        C += c[k] * xp;
        V += s[k] * s[k] * xp * xp;
        xp *= x;
      }
    } else {
      if (x == 0.0f) stop(" => The exponential intensity correction cannot be applied at a point at zero");
      const float e = std::exp(-c[3] / (x * x));
      const float x5 = x * x * x * x * x;
      C = c[1] + c[2] * e / x5;
      V = s[1] * s[1] + (s[2] * s[2] - s[3] * s[3] * c[2] * c[2] / (x * x)) * (e / x5) * (e / x5);
      for (int i = 1; i <= m; ++i) {
        const float g = std::exp(-c[2 * i + 3] * x * x);
        C += c[2 * i + 2] * g;
        V += (s[2 * i + 2] * s[2 * i + 2] - (c[2 * i + 2] * x) * (c[2 * i + 2] * x)) * g * g;
      }
    }
    if (C == 0.0f)
      stop(" => The intensity correction of pattern" + ff::write("(I3)", {p}) + " is zero at the point" +
           ff::write("(I7)", {j}));
    // The uncorrected count is kept because the variance and the final division both need it.
    const float y = Y(j, p);
    // Dividing a count by C divides its variance by C squared: with C = 2 and V = 0, a count and
    // variance of 100 become 50 and 25. At a zero count the second term is left out, as it divides
    // by the count.
    const float var = VAR(j, p) / (C * C) + (y != 0.0f ? V / y : 0.0f);
    // Terms that overflow at this point would leave a count or a variance
    // that is not a number.
    if (!std::isfinite(var) || !std::isfinite(y / C))
      stop(" => The intensity correction of pattern" + ff::write("(I3)", {p}) +
           " gives a value that is not finite at the point" + ff::write("(I7)", {j}));
    VAR(j, p) = var;
    Y(j, p) = y / C;
  }
}

}  // namespace engine::write_out_mod
