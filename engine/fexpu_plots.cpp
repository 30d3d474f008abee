// Profile-file layouts for spreadsheet programs and IGOR, the pl1/pl2
// exports and the Grace project of a refined pattern.
#include "engine/fexpu_plots.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/peak_shapes.h"

namespace engine::fexpu::plots {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
using crystlib::rtrim;

namespace {

const std::string tab = "\t";
constexpr float deg_to_rad = 0.017453287f;  // pi/180 as the layouts have always used it

// The title as the profile layouts repeat it: from its fifth character when
// it begins with "COMM".
std::string title_text() {
  // Padding to the full title length first means the four-character comparison and the cut work on
  // a short or empty title too.
  std::string t = crystlib::pad(tp::TITLE, tp::len_TITLE);
  return t.compare(0, 4, "COMM") == 0 ? t.substr(4) : t;
}

// The phase sits above bit 27 of the reflection code. Quotients of zero and up are the phase
// number itself, while negative ones continue after 8: -1 stands for phase 9 and -2 for phase 10.
int phase_of(int code) {
  const int q = code / (1 << 27);
  return q >= 0 ? q : 8 - q;
}

// Each index is stored in eight bits with 128 added, so it can range from -128 to 127. For (1, -1,
// 2) the bytes are 129, 127 and 130. The sign of the code belongs to the phase number, hence the
// absolute value, and the last modulo on h drops the phase bits.
void indices_of(int code, int& h, int& k, int& l) {
  const int a = std::abs(code);
  h = (a / 65536) % 256 - 128;
  k = (a / 256) % 256 - 128;
  l = a % 256 - 128;
}

// Both edges count as inside. The number of regions is capped at IEXCL, and a pattern without
// regions gives false at once.
bool in_region(float x, int n) {
  for (int j = 1; j <= std::min(tp::NEXCRG(n), tp::IEXCL); ++j)
    if (x >= tp::ALOW(j, n) && x <= tp::AHIGH(j, n)) return true;
  return false;
}

// The 2theta position of reflection k corrected by the pattern's zero and
// systematic shifts (and by those of phase q when q > 0).
float corrected_2theta(int k, int n, int q) {
  const float t = tp::REFS(k, 2, n);
  float zero = tp::GLB(1, n), sycos = tp::GLB(2, n), sysin = tp::GLB(3, n);
  if (q >= 1 && q <= tp::NPHT) {
    zero += tp::PAR(q, 95, n);
    sycos += tp::PAR(q, 96, n);
    sysin += tp::PAR(q, 97, n);
  }
  // Positions are in degrees. The cosine term takes half the position and the sine term the whole
  // of it: at 60 degrees a cosine coefficient of 0.1 moves the mark by 0.1 cos 30, about 0.087.
  return t + zero + sycos * std::cos(t * 0.5f * deg_to_rad) + sysin * std::sin(t * deg_to_rad);
}

// Position of reflection k on the x scale of the pattern (2theta, time of
// flight or energy).
float marker_position(int k, int n, int q) {
  const float t = tp::REFS(k, 2, n), s = tp::REFS(k, 4, n);
  // The phase q matters only in the 2theta branch. For time of flight, the two-stage profile
  // functions use the stored position as it stands; the others add the quadratic term and both
  // zeros here. The energy branch divides by the square of the fourth REFS value, which must
  // therefore not be zero.
  switch (tp::IXUNIT(n)) {
    case 1:
      return peak_shapes::traits(tp::NPROF(n)).tof_two_stage ? t : t + tp::DTT2(n) * s * s + tp::zero_i(n) + tp::GLB(1, n);
    case 2:
      return t + tp::DTT2(n) / (s * s) + tp::GLB(1, n);
    default:
      return corrected_2theta(k, n, q);
  }
}

// The vertical distance between the marker rows of successive phases is a sixteenth of ymax, cut
// to an integer: 8000 gives 500. Below 16 it is 0 and the rows of all phases coincide.
int marker_step(float ymax) { return static_cast<int>(ymax * 0.0625f); }

// The sum runs over all NPHT slots rather than the NPHASE phases of the run, and does not ask
// whether a phase is in use.
int reflections_all_slots(int n) {
  int s = 0;
  for (int i = 1; i <= tp::NPHT; ++i) s += tp::Num_refl(i, n);
  return s;
}

void write_or_stop(const std::string& name, const std::vector<std::string>& lines) {
  text_file f(name);
  for (const auto& l : lines) f.text(l);
  f.commit();
}

// The run's date and time as the IGOR file shows them.
void clock_texts(std::string& date, std::string& time) {
  // The pieces are cut by position, from a date laid out as yyyymmdd and a time beginning hhmmss.
  // The padding guarantees that each substr starts inside the string. Four characters are taken
  // for the seconds, so a decimal point and one digit follow them when the clock text has them.
  std::string d, t;
  tessival_util::fecha(d, t);
  d = crystlib::pad(d, 8);
  t = crystlib::pad(t, 10);
  date = d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4);
  time = t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 4);
}

}  // namespace

// A pattern without points returns the starting value 1.0E20. picsure then sees ymax below the
// background and writes nothing.
float smallest_background(int n) {
  float b = 1.0E20f;
  for (int i = 1; i <= tp::NPTS(n); ++i) b = std::min(b, fcal1::backa(i, n));
  return b;
}

// ---------------------------------------------------------------- tab-separated layout

void kaleida(text_file& f, int n, int nr, int nkv, float bmin, float ymax) {
  const int np = tp::NPTS(n), nph = tp::NPHASE, uni = tp::IXUNIT(n);
  // The combined layout puts one marker on each point line, so it needs at least as many points as
  // reflections. When there are more reflections, the stored option itself is changed from -3 to
  // 3, and whatever reads PL_PRF later sees the separate layout. The next line must read it after
  // this change.
  if (reflections_all_slots(n) > np && tp::PL_PRF(n) == -3) tp::PL_PRF(n) = 3;
  const bool combined = tp::PL_PRF(n) == -3;
  // Decimals are given up as the counts grow, so that the eight-character field still holds the
  // value and its sign: ymax = 5000 leaves two decimals, ymax = 500000 none.
  const int N = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;
  // Counts of ten million and more (and the difference column, offset by a
  // quarter of ymax below zero) do not fit F8.0: the field grows to hold
  // them instead of filling with asterisks (the columns are tab-separated).
  int w = 8;
  // Each factor of ten from a million up adds a character. For ymax = 10000000, top starts at
  // 12500000 and is divided twice before it falls below a million, so the width becomes 10; for
  // ymax = 500000, top is 625000 and the width stays 8.
  if (N == 0)
    for (double top = 1.25 * static_cast<double>(ymax); top >= 1.0e6; top /= 10.0) ++w;
  const std::string fy = "f" + std::to_string(w) + "." + std::to_string(N);
  const std::string both_fmt = "(f12.4,4(a," + fy + "),a,f12.4,a,i8,a,3i3,a,i3)";
  // The difference curve is moved down by a quarter of ymax to stand clear of the pattern, and the
  // background column is lowered by a quarter of its smallest value. Both shifts are part of the
  // numbers written, so a reader of the file has to undo them to recover the true values.
  const float dif_off = ymax * 0.25f, bck_off = bmin * 0.25f;
  const int step = marker_step(ymax);

  // The point records make most of the file: x, four columns and their tabs.
  f.reserve(static_cast<std::size_t>(std::max(np, 0)) * static_cast<std::size_t>(13 + 4 * (1 + w)) + 4096);
  f.text(title_text());
  // Both forms have the same columns, but the last three reals change meaning with the x unit:
  // zero and the two systematic shifts for 2theta, otherwise the summed zero, DTT1 and DTT2. The
  // unit code at the end of the record tells a reader which form it has.
  if (uni == 0)
    f.put("(i3,i7,5f12.5,i5)", {nph, np, tp::LAMDA(1, n), tp::LAMDA(2, n), tp::GLB(1, n), tp::GLB(2, n),
                                tp::GLB(3, n), uni});
  else
    f.put("(i3,i7,5f12.5,i5)", {nph, np, tp::LAMDA(1, n), tp::LAMDA(2, n), tp::zero_i(n) + tp::GLB(1, n),
                                tp::DTT1(n), tp::DTT2(n), uni});
  std::vector<int> nref, nvk;
  for (int k = 1; k <= nph; ++k) {
    // A phase not in use still takes its place in the list, with a count of zero, so the position
    // in the record remains the phase number.
    nref.push_back(phase_in_use(k) ? tp::Num_refl(k, n) : 0);
    nvk.push_back(tp::NVK(k));
  }
  // Up to eight phases fit one record: the reflection counts, the NVK counts, then the number of
  // excluded regions, at most 8 + 8 + 1 = 17 values. With more, the first record holds both counts
  // of phases 1 to 8 and the second those of the rest and the region count; ten phases give 16
  // values and then 2 + 2 + 1.
  if (nph <= 8) {
    std::vector<int> v = nref;
    v.insert(v.end(), nvk.begin(), nvk.end());
    v.push_back(tp::NEXCRG(n));
    f.put("(17i5)", {std::span<const int>(v)});
  } else {
    std::vector<int> v1(nref.begin(), nref.begin() + 8), v2(nref.begin() + 8, nref.end());
    v1.insert(v1.end(), nvk.begin(), nvk.begin() + 8);
    v2.insert(v2.end(), nvk.begin() + 8, nvk.end());
    v2.push_back(tp::NEXCRG(n));
    f.put("(16i5)", {std::span<const int>(v1)});
    f.put("(17i5)", {std::span<const int>(v2)});
  }
  // A zero nkv leaves out these lines altogether. Otherwise there is one line per vector, in phase
  // order, and the NVK counts written above tell a reader how many belong to each phase.
  if (nkv != 0)
    for (int k = 1; k <= nph; ++k)
      for (int v = 1; v <= tp::NVK(k); ++v) f.put("(3f10.5)", {tp::PVK(k, v, 1), tp::PVK(k, v, 2), tp::PVK(k, v, 3)});
  for (int j = 1; j <= tp::NEXCRG(n); ++j) f.put("(2f14.5)", {tp::ALOW(j, n), tp::AHIGH(j, n)});
  // The unit code is the index into the three names, so the heading is written only for codes 0 to
  // 2.
  if (uni >= 0 && uni <= 2) {
    static const char* xname[3] = {" 2Theta", " T.O.F.", " Energy"};
    std::string h = std::string(xname[uni]) + tab + "Yobs" + tab + "Ycal" + tab + "Yobs-Ycal" + tab + "Backg";
    // Only combined records carry the marker position in a column of its own. In the separate
    // layout the markers follow the points and use the x column, so there is no extra heading.
    if (combined) h += tab + "Bragg";
    h += tab + "Posr" + tab + "(hkl)" + tab + "K";
    f.text(h);
  }

  // These are the columns of a combined record, with the tabs as items of their own. They must
  // keep the same order, offsets and treatment of excluded regions as put_points, because the
  // combined layout writes its first lines from here and the remaining ones from there.
  auto point_items = [&](int i) {
    const float x = tp::TXV(i, n);
    // Inside an excluded region the difference is taken as zero and then shifted like any other,
    // so the curve runs flat at -dif_off there instead of breaking off.
    const float d = in_region(x, n) ? 0.0f : tp::Y(i, n) - tp::YC(i, n);
    return std::array<ff::out_item, 9>{x,   tab, tp::Y(i, n), tab, tp::YC(i, n), tab, d - dif_off,
                                       tab, fcal1::backa(i, n) - bck_off};
  };
  struct marker {
    float pos;
    int posr, h, k, l, ivk;
  };
  auto marker_of = [&](int j) {
    marker m{};
    const int q = phase_of(tp::IREFS(j, n));
    indices_of(tp::IREFS(j, n), m.h, m.k, m.l);
    m.pos = marker_position(j, n, q);
    // Phase 1 is marked at height 0 and each later phase one step lower: with a step of 500, phase
    // 3 stands at -1000.
    m.posr = -(q - 1) * step;
    m.ivk = tp::IHKL(j, n);
    return m;
  };
  // The records of points from to to, "(f12.4,4(a,fW.N))" with the tabs
  // between their columns: the columns of a block of points gathered, then
  // its records formed at once.
  const bool any_region = std::min(tp::NEXCRG(n), tp::IEXCL) >= 1;
  // (The stored background, unless it is the scaled and shifted one.)
  const bool stored_bg = tp::NBCKGD(n) != 1 || tp::ISBAC(n) != 1;
  auto put_points = [&](int from, int to) {
    // The combined layout calls this with from = np + 1 when its markers reach the last point.
    // Leaving here keeps the code below from taking addresses beyond the pattern's points.
    if (from > to) return;
    constexpr int block = 256, cols = 5;
    float rows[block * cols];
    // The pattern's columns from point from on.
    const float* const tx = &tp::TXV(from, n);
    // Plain pointers replace the indexed access in the loop, which relies on the points of one
    // pattern lying next to each other in memory. They start at point from, hence the index k = i
    // - from further down, while backa_scaled still takes the point number i.
    const float* const y = &tp::Y(from, n);
    const float* const yc = &tp::YC(from, n);
    const float* const bk = &tp::BK(from, n);
    for (int i0 = from; i0 <= to; i0 += block) {
      // The last block may be short: 600 points go out as 256, 256 and 88. Since r moves on with
      // each row, r - rows is the count of floats really filled, 440 for those 88 points, and
      // stale values of the previous block are not written.
      const int i1 = std::min(to, i0 + block - 1);
      float* r = rows;
      for (int i = i0; i <= i1; ++i, r += cols) {
        const int k = i - from;
        const float x = tx[k];
        const float d = any_region && in_region(x, n) ? 0.0f : y[k] - yc[k];
        r[0] = x;
        r[1] = y[k];
        r[2] = yc[k];
        r[3] = d - dif_off;
        r[4] = (stored_bg ? bk[k] : fcal1::backa_scaled(i, n)) - bck_off;
      }
      // The first column has a fixed width of 12 with 4 decimals; the other four take the width
      // and decimals chosen from ymax, as in both_fmt.
      f.put_separated_fixed_rows(std::span<const float>(rows, static_cast<std::size_t>(r - rows)), cols, 12, 4, tab,
                                 w, N);
    }
  };
  // The texts around a marker's indices, made once for its records.
  const std::string open = tab + "(", close = ")" + tab;
  if (!combined) {
    put_points(1, np);
    // Four blank columns stand in for observed, calculated, difference and background, so the
    // marker's position falls under x and its height under "Posr".
    const std::string empty = tab + std::string(8, ' ');
    for (int j = 1; j <= nr; ++j) {
      const marker m = marker_of(j);
      f.put("(f12.4,5a,i8,a,3i3,a,i3)",
            {m.pos, empty, empty, empty, empty, tab, m.posr, open, m.h, m.k, m.l, close, m.ivk});
    }
    return;
  }
  // Only as many markers as there are points can be placed; a marker beyond np is not written in
  // this layout. Point i and reflection i share a line merely because of their numbers, not
  // because their positions agree.
  const int m = std::min(nr, np);
  for (int i = 1; i <= m; ++i) {
    const auto point = point_items(i);
    std::vector<ff::out_item> it(point.begin(), point.end());
    const marker r = marker_of(i);
    // The order must match the tail of both_fmt: tab, position, tab, height, opening text, three
    // indices, closing text, IHKL value. Two tabs of the record are inside the opening and closing
    // texts.
    for (ff::out_item v :
         std::initializer_list<ff::out_item>{tab, r.pos, tab, r.posr, open, r.h, r.k, r.l, close, r.ivk})
      it.push_back(v);
    f.put(both_fmt, std::span<const ff::out_item>(it));
  }
  // The points left without a marker follow as plain five-column records.
  put_points(m + 1, np);
}

// ---------------------------------------------------------------- IGOR layout

std::vector<std::string> wigor_records(int n, int nr, int nph, const std::string& date, const std::string& time) {
  std::vector<std::string> r;
  auto put = [&](std::string_view fmt, ff::out_list items) {
    ff::append_records(r, fmt, items);
  };
  const int np = tp::NPTS(n);
  // The job type decides two things here: its magnitude up to 1 means observed data exist, and a
  // negative value means time of flight. Without observed data the Iobs and Diff waves and every
  // command that names them are left out.
  const bool observed = std::abs(tp::JOBTYP(n)) <= 1;
  const bool tof = tp::JOBTYP(n) < 0;
  float ym = 0.0f, dmax = -99999.0f;
  for (int i = 1; i <= np; ++i) {
    const float x = tp::TXV(i, n);
    // The scaling looks only at points within the THMIN to THMAX range, the one set for the bottom
    // axis, although all points are written to the waves.
    if (x < tp::THMIN(n) || x > tp::THMAX(n)) continue;
    ym = std::max(ym, tp::YC(i, n));
    if (observed) {
      ym = std::max(ym, tp::Y(i, n));
      dmax = std::max(dmax, tp::Y(i, n) - tp::YC(i, n));
    }
  }
  // A is the tick length, a thirtieth of the highest point, and B the gap between phases. With ym
  // = 3000, two phases and dmax = 400, A = 100 and B = 25. The tick rows end at C = -225, and D =
  // -650 brings the largest difference to -250, just under them. Without observed data dmax keeps
  // its starting value, but D is then not used.
  const int A = static_cast<int>(ym * 0.033333335f), B = A / 4;
  const int D = -static_cast<int>(dmax + static_cast<float>((A + B) * nph));
  const int C = -(A * nph + (nph - 1) * B);
  std::string phases;
  for (int k = 1; k <= nph; ++k) {
    // The backslash and r go into the file as two characters, which IGOR turns into a line break
    // inside the text box.
    if (k > 1) phases += "\\r";
    phases += crystlib::cut_letters(rtrim(tp::PHSNM(k)), 30);
  }
  // After the limit of 30 per name, the joined list is cut to 240 characters, so with many phases
  // the last names may be shortened or missing.
  phases = phases.substr(0, std::min<size_t>(phases.size(), 240));
  auto wave = [](int k) { return "Phase" + std::to_string(k); };
  auto num = [](int j) { return std::to_string(j); };

  r.push_back("IGOR");
  const std::string xw = tof ? "TOF" : "TwoTheta";
  if (observed) {
    r.push_back("WAVES     " + xw + ",       Iobs,   Icalc,  Diff");
    r.push_back("BEGIN");
    for (int i = 1; i <= np; ++i)
      put("(f12.3,3f12.2)", {tp::TXV(i, n), tp::Y(i, n), tp::YC(i, n), tp::Y(i, n) - tp::YC(i, n)});
  } else {
    r.push_back("WAVES     " + xw + ",       Icalc");
    r.push_back("BEGIN");
    for (int i = 1; i <= np; ++i) put("(f12.3,f12.2)", {tp::TXV(i, n), tp::YC(i, n)});
  }
  r.push_back("END");
  // Each phase gets its own pair of waves, even when no reflection belongs to it, because the
  // Append commands below name the waves of all phases.
  for (int k = 1; k <= nph; ++k) {
    r.push_back("WAVES     " + wave(k) + ", tik" + num(k));
    r.push_back("BEGIN");
    // The marks stand where the other layouts put them: on the pattern's x
    // scale with its zero, shifts and time-of-flight terms.
    for (int j = 1; j <= nr; ++j)
      if (phase_of(tp::IREFS(j, n)) == k) put("(f12.3,1x,i10)", {marker_position(j, n, k), -A});
    r.push_back("END");
  }
  for (int j = 1; j <= tp::NEXCRG(n); ++j) {
    r.push_back("WAVES Excrg" + num(j) + ", excl" + num(j));
    r.push_back("BEGIN");
    // A region becomes two points, its edges clipped to the plotted range, both at the depth C
    // where the lowest tick row ends.
    put("(f12.2,1x,i10)", {std::max(tp::ALOW(j, n), tp::THMIN(n)), C});
    put("(f12.2,1x,i10)", {std::min(tp::AHIGH(j, n), tp::THMAX(n)), C});
    r.push_back("END");
  }
  // Lines beginning with "X" are commands that IGOR carries out as it loads the file. They name
  // the waves defined above, so the data blocks must come first.
  r.push_back("X Silent 1");
  r.push_back("X DefaultFont Times");
  if (observed) {
    r.push_back("X Display Iobs, Icalc, Diff vs " + xw);
    r.push_back("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    put("(a,f8.2,a,f8.2)", {"X SetAxis bottom ", tp::THMIN(n), ", ", tp::THMAX(n)});
    r.push_back("X Modify lsize(Iobs)=2");
    // The wave holds the true differences; the shift is applied to the display alone, unlike in
    // the tab-separated layout, where it is part of the numbers.
    put("(a,i7,a)", {"X Modify offset(Diff)={0,", D, "}"});
  } else {
    r.push_back("X Display Icalc vs TwoTheta");
  }
  r.push_back("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  r.push_back("X Modify mirror(left)=2, mirror(bottom)=2");
  r.push_back("X Modify gfSize=12");
  for (int j = 1; j <= tp::NEXCRG(n); ++j) {
    r.push_back("X Append excl" + num(j) + " vs Excrg" + num(j));
    r.push_back("X Modify mode(excl" + num(j) + ")=7, hbFill(excl" + num(j) + ")=4");
    r.push_back("X Modify rgb(excl" + num(j) + ")=(6421,62320,64794)");
  }
  for (int k = 1; k <= nph; ++k) {
    r.push_back("X Append tik" + num(k) + " vs " + wave(k));
    r.push_back("X Modify mode(tik" + num(k) + ")=1");
  }
  // The tick waves all start at zero, and phase k is moved down by k - 1 tick lengths and gaps:
  // with A = 100 and B = 25, phase 2 moves by -125. Phase 1 needs no offset, so the loop starts at
  // 2.
  for (int k = 2; k <= nph; ++k) put("(a,i6,a)", {"X Modify offset(tik" + num(k) + ")={0,", -(k - 1) * (A + B), "}"});
  const std::string code = rtrim(io::FILENAM);
  const std::string box = "X TextBox /F=2/S=3/A=RT \"";
  // The box has three forms: a fit with its chi-squared, a plain calculation, and, when IDUM is
  // not zero, a calculation described as randomized.
  if (observed)
    r.push_back(box + "Files: " + code + "\\rDate of fit: \\Z09 " + date + "/ " + time + "\\Z12\\r" + phases +
                "\\rChi2 = " + ff::write("(f7.2)", {tp::CHI2(n)}) + "\"");
  else if (tp::IDUM == 0)
    r.push_back(box + "File:" + code + "   \\rPattern calculation: \\Z09 " + date + "/ " + time + "\\Z12\\r" + phases +
                "\"");
  else
    r.push_back(box + "File:" + code + "\\rPattern calculation: \\Z09 " + date + "/ " + time +
                "\\Z12\\rRandomized with Poisson noise\\r" + phases + "\"");
  r.push_back("X Label left \"\\Z14Intensity\"");
  r.push_back(std::string("X Label bottom \"") + (tof ? "\\Z14 TOF(in micro-seconds)" : "\\Z142-Theta (in degrees)") +
              "\"");
  r.push_back("X TileWindows/O=1/C");
  r.push_back("X ShowInfo");
  r.push_back("X | Title of data set: " + rtrim(title_text()));
  r.push_back("X | Date of run: " + date + " / " + time);
  r.push_back("X Beep");
  r.push_back("X Beep");
  return r;
}

// The clock is read once and passed on as text, so the records follow from the pattern and the
// arguments alone, and the text box and the closing notes show the same time.
void wigor(text_file& f, int n, int nr, int nph) {
  std::string date, time;
  clock_texts(date, time);
  for (const auto& l : wigor_records(n, nr, nph, date, time)) f.text(l);
}

// ---------------------------------------------------------------- pl1 / pl2 exports

namespace {

// The three column exports share this routine. Kind 4 writes free-format values and also changes
// the stored pattern; kind 5 writes integers and kind 6 reals, both with the shifted difference
// and background. Points go to ".pl1" and reflection markers to ".pl2", and both are complete in
// memory before the first is written.
void column_files(int n, int nref, float bmin, float ymax, int kind) {
  const int np = tp::NPTS(n);
  std::vector<std::string> p1, p2;
  auto put = [](std::vector<std::string>& r, std::string_view fmt, ff::out_list items) {
    ff::append_records(r, fmt, items);
  };
  const float dif_off = ymax * 0.25f, bck_off = bmin * 0.25f;
  const int step = marker_step(ymax);
  if (kind == 4) {
    // The points of the excluded regions are set to zero in the model.
    const std::span<const float> x(&tp::TXV(1, n), static_cast<size_t>(std::max(np, 0)));
    for (int j = 1; j <= std::min(tp::NEXCRG(n), tp::IEXCL); ++j) {
      int i1, i2;
      // With a constant step the edge's point number is computed: the 1 makes it count from one
      // and the 0.5 rounds to the nearest point. From 10 in steps of 0.05, an edge at 12 gives 40
      // + 1.5, cut to point 41. Otherwise, or with a zero step, the x column is searched.
      if (tp::ICONSTEP(n) == 1 && tp::STEP(n) != 0.0f) {
        i1 = static_cast<int>((tp::ALOW(j, n) - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
        i2 = static_cast<int>((tp::AHIGH(j, n) - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
      } else {
        i1 = crystlib::math_gen::locate_r(x, np, tp::ALOW(j, n));
        i2 = crystlib::math_gen::locate_r(x, np, tp::AHIGH(j, n));
      }
      // An edge beyond the data is brought back to the first or last point. The upper limit is at
      // least 1 because clamp needs ordered limits even when np is 0; the test i <= np below then
      // keeps the loop from touching an empty pattern.
      i1 = std::clamp(i1, 1, std::max(np, 1));
      i2 = std::clamp(i2, 1, std::max(np, 1));
      // Both the observed and the calculated values are overwritten in the shared arrays, not in a
      // copy, so anything that reads this pattern after a kind 4 export finds zeros here.
      for (int i = i1; i <= i2 && i <= np; ++i) tp::Y(i, n) = tp::YC(i, n) = 0.0f;
    }
  }
  for (int i = 1; i <= np; ++i) {
    const float x = tp::TXV(i, n), y = tp::Y(i, n), yc = tp::YC(i, n);
    if (kind == 4) {
      put(p1, "*", {x, y, yc, y - yc});
      // Edges are matched in whole tenths: x = 12.34 and an edge at 12.39 both give 123. A match
      // adds a zero record one step outside the region, after the record of the point itself.
      const int c = static_cast<int>(10.0f * x);
      for (int j = 1; j <= std::min(tp::NEXCRG(n), tp::IEXCL); ++j) {
        const float lo = tp::ALOW(j, n) - tp::STEP(n), hi = tp::AHIGH(j, n) + tp::STEP(n);
        if (c == static_cast<int>(10.0f * lo)) put(p1, "*", {lo, 0.0f, 0.0f, 0.0f});
        else if (c == static_cast<int>(10.0f * tp::AHIGH(j, n))) put(p1, "*", {hi, 0.0f, 0.0f, 0.0f});
      }
    } else {
      const bool out = in_region(x, n);
      // For kind 5 each value and each shift is cut to an integer before the subtraction, so the
      // printed difference can be one off from the rounded kind 6 value. Inside an excluded region
      // the difference is zero before the shift in both kinds.
      if (kind == 5)
        put(p1, "(f14.4,4(1x,i8))",
            {x, static_cast<int>(y), static_cast<int>(yc), (out ? 0 : static_cast<int>(y - yc)) - static_cast<int>(dif_off),
             static_cast<int>(tp::BK(i, n)) - static_cast<int>(bck_off)});
      else
        put(p1, "(5f14.4)", {x, y, yc, (out ? 0.0f : y - yc) - dif_off, tp::BK(i, n) - bck_off});
    }
  }
  for (int k = 1; k <= nref; ++k) {
    const int p = phase_of(tp::IREFS(k, n));
    // Phase 0 is passed, so only the pattern's own zero and shifts enter the position, not those
    // of the reflection's phase.
    const float pos = corrected_2theta(k, n, 0);
    if (kind == 4) {
      // The test uses the uncorrected position in whole tenths with strict limits, so a reflection
      // in the same tenth as an edge is kept: for a region from 12 to 13, one at 12.05 gives 120
      // and is written, one at 12.15 gives 121 and is skipped.
      const int c = static_cast<int>(10.0f * tp::REFS(k, 2, n));
      bool skip = false;
      for (int j = 1; j <= std::min(tp::NEXCRG(n), tp::IEXCL); ++j)
        skip = skip || (static_cast<int>(10.0f * tp::ALOW(j, n)) < c && c < static_cast<int>(10.0f * tp::AHIGH(j, n)));
      // Kind 4 does not scale the markers with the pattern: phase 1 stands at 9, phase 2 at 8, and
      // so on.
      if (!skip) put(p2, "*", {pos, 10 - p, 0.8f});
      continue;
    }
    int h, kk, l;
    indices_of(tp::IREFS(k, n), h, kk, l);
    // Kind 5 multiplies a step already cut to an integer, while kind 6 cuts the finished product.
    // For ymax = 1000 and phase 3 that is 2 times 62, giving -124, against -125.
    const int height =
        kind == 5 ? -(p - 1) * step : static_cast<int>(-static_cast<float>(p - 1) * ymax * 0.0625f);
    put(p2, "(f14.4,i8,a,3i3,a,i3)", {pos, height, " (", h, kk, l, ") ", tp::IHKL(k, n)});
  }
  write_or_stop(run_file(".pl1", n), p1);
  write_or_stop(run_file(".pl2", n), p2);
}

}  // namespace

void picsure(int n, int nref, float bmin, float ymax) {
  // Nothing is written, and the stored pattern stays as it is, when the highest value does not
  // rise above the background; a pattern without points ends here as well.
  if (ymax <= bmin) return;
  column_files(n, nref, bmin, ymax, 4);
}
void plot_xvgr(int n, int nref, float bmin, float ymax) { column_files(n, nref, bmin, ymax, 5); }
void plot_xy(int n, int nref, float bmin, float ymax) { column_files(n, nref, bmin, ymax, 6); }

// ---------------------------------------------------------------- Grace project

namespace {

// Rounds to the nearest integer, halves away from zero, after rounding the
// quotient to single precision.
long long anint(double q) { return std::llround(static_cast<float>(q)); }

// The spacing is doubled until fewer than ten intervals fill the range. From 500 over a range of
// 20000 the quotient goes 40, 20, 10, 5, which ends at 4000. A tick of zero or less is returned
// unchanged, since it could not be divided by or grow, and the limit of 2 to the 29th keeps the
// doubling within an int.
int doubled_tick(int tick, double range) {
  if (tick <= 0) return tick;
  while (anint(range / tick) >= 10 && tick < (1 << 29)) tick *= 2;
  return tick;
}

}  // namespace

std::vector<std::string> agr_records(int n, int nref, float ymax, int npts, const std::string& date_text) {
  std::vector<std::string> r;
  auto put = [&](std::string_view fmt, ff::out_list items) {
    ff::append_records(r, fmt, items);
  };
  const int step = marker_step(ymax);
  const float dif_off = ymax * 0.25f;
  // The shifted differences are worked out before any record, because the lower limit of the y
  // axis, their minimum, is needed in the header long before the data. Excluded points count in
  // that minimum with a difference of zero, although they are not plotted.
  std::vector<float> d(static_cast<size_t>(std::max(npts, 0)));
  float dmin = FLT_MAX;
  for (int i = 1; i <= npts; ++i) {
    const float v = (in_region(tp::TXV(i, n), n) ? 0.0f : tp::Y(i, n) - tp::YC(i, n)) - dif_off;
    d[static_cast<size_t>(i - 1)] = v;
    dmin = std::min(dmin, v);
  }
  const bool tof = tp::IXUNIT(n) == 1;
  const std::string xf = tof ? "f12.3" : "f12.5";
  // Without points the x limits fall back to 0, as does the lower y limit further down, so the
  // project still has a complete header.
  const float x1 = npts >= 1 ? tp::TXV(1, n) : 0.0f, x2 = npts >= 1 ? tp::TXV(npts, n) : 0.0f;
  const int xtick = tof ? doubled_tick(500, static_cast<double>(x2) - x1) : 10;
  const char* yf = ymax < 1000.0f ? "f12.4" : ymax < 10000.0f ? "f12.3" : ymax < 100000.0f ? "f12.2" : ymax < 1000000.0f ? "f12.1" : "f12.0";
  const int ytick0 = ymax < 1000.0f ? 100 : ymax < 10000.0f ? 1000 : ymax < 100000.0f ? 10000 : ymax < 1000000.0f ? 100000 : 1000000;
  // The starting spacing grows with ymax and is then fitted to the whole height, including the
  // part below zero. For ymax = 950 and dmin = -300 it starts at 100; 1250 / 100 rounds to 13, so
  // it doubles to 200, which gives 6 intervals.
  const int ytick = doubled_tick(ytick0, npts >= 1 ? static_cast<double>(ymax) - dmin : 0.0);

  for (const char* l : {"# Grace project file", "#", "@version 50110", "@page size 792, 612", "@page scroll 5%",
                        "@page inout 5%", "@link page off"})
    r.emplace_back(l);
  static const char* fonts[14] = {"Times-Roman",      "Times-Italic",        "Times-Bold",   "Times-BoldItalic",
                                  "Helvetica",        "Helvetica-Oblique",   "Helvetica-Bold", "Helvetica-BoldOblique",
                                  "Courier",          "Courier-Oblique",     "Courier-Bold", "Courier-BoldOblique",
                                  "Symbol",           "ZapfDingbats"};
  for (int i = 0; i < 14; ++i)
    r.push_back("@map font " + std::to_string(i) + " to \"" + fonts[i] + "\", \"" + fonts[i] + "\"");
  static const struct {
    int r, g, b;
    const char* name;
  } colours[16] = {{255, 255, 255, "white"}, {0, 0, 0, "black"},       {255, 0, 0, "red"},         {0, 255, 0, "green"},
                   {0, 0, 255, "blue"},      {255, 255, 0, "yellow"},  {188, 143, 143, "brown"},   {220, 220, 220, "grey"},
                   {148, 0, 211, "violet"},  {0, 255, 255, "cyan"},    {255, 0, 255, "magenta"},   {255, 165, 0, "orange"},
                   {114, 33, 188, "indigo"}, {103, 7, 72, "maroon"},   {64, 224, 208, "turquoise"}, {0, 139, 0, "green4"}};
  // The position in the table is the colour number that the later settings refer to, for instance
  // 1 black, 2 red, 4 blue and 15 green4, so the order must not change. The same holds for the
  // font table above.
  for (int i = 0; i < 16; ++i)
    r.push_back("@map color " + std::to_string(i) + " to (" + std::to_string(colours[i].r) + ", " +
                std::to_string(colours[i].g) + ", " + std::to_string(colours[i].b) + "), \"" + colours[i].name + "\"");
  for (const char* l :
       {"@reference date 0", "@date wrap off", "@date wrap year 1950", "@default linewidth 1.0", "@default linestyle 1",
        "@default color 1", "@default pattern 1", "@default font 0", "@default char size 1.00",
        "@default symbol size 1.00", "@default sformat \"%.8g\"", "@background color 0", "@page background fill on",
        "@timestamp off", "@timestamp 0.03, 0.03", "@timestamp color 1", "@timestamp rot 0", "@timestamp font 0",
        "@timestamp char size 1.0"})
    r.emplace_back(l);
  r.push_back("@timestamp def  \"" + rtrim(date_text) + "\" ");
  for (int k = 0; k < 5; ++k) {
    const std::string g = "@r" + std::to_string(k);
    // The empty string marks the place of the "@link" record, whose wording differs from the
    // others but which has to follow the "off" line of the same regression line.
    for (const char* s : {" off", "", " type above", " linestyle 1", " linewidth 1.0", " color 1", " line 0, 0, 0, 0"})
      r.push_back(*s == '\0' ? "@link r" + std::to_string(k) + " to g0" : g + s);
  }
  for (const char* l : {"@g0 on", "@g0 hidden false", "@g0 type XY", "@g0 stacked false", "@g0 bar hgap 0.000000",
                        "@g0 fixedpoint off", "@g0 fixedpoint type 0", "@g0 fixedpoint xy 0.000000, 0.000000",
                        "@g0 fixedpoint format general general", "@g0 fixedpoint prec 6, 6", "@with g0"})
    r.emplace_back(l);
  // The drawing area runs from the first to the last point and from the lowest shifted difference
  // up to ymax, so the curve moved below zero is not cut off.
  put("(a,f14.5)", {"@    world xmin ", x1});
  put("(a,f14.5)", {"@    world xmax ", x2});
  put("(a,f14.2)", {"@    world ymin ", npts >= 1 ? dmin : 0.0f});
  put("(a,f14.2)", {"@    world ymax ", ymax});
  for (const char* l : {"@    stack world 0, 0, 0, 0", "@    znorm 1", "@    view xmin 0.1500", "@    view xmax 1.1500",
                        "@    view ymin 0.1500", "@    view ymax 0.8500"})
    r.emplace_back(l);
  r.push_back("@    title \" " + rtrim(title_text()) + " \" ");
  for (const char* l : {"@    title font 0", "@    title size 1.50000", "@    title color 1", "@    subtitle \"\"",
                        "@    subtitle font 0", "@    subtitle size 1.00", "@    subtitle color 1",
                        "@    xaxes scale Normal", "@    yaxes scale Normal", "@    xaxes invert off",
                        "@    yaxes invert off"})
    r.emplace_back(l);

  // The axes: a setting shared by both, or the x and y forms.
  static const char* xlabel[3] = {"label \"2Theta (degrees)\"", "label \"T.O.F.(micro-seconds)\"",
                                  "label \"Energy(KeV)\""};
  const int uni = tp::IXUNIT(n);
  // A unit code outside 0 to 2 takes the 2theta label instead of indexing past the table.
  const std::string xlab = uni >= 0 && uni <= 2 ? xlabel[uni] : xlabel[0];
  const std::string xt = "tick major" + ff::write("(i8)", {xtick}), yt = "tick major" + ff::write("(i8)", {ytick});
  // Each pair holds the x form and the y form of one line, and an empty second text means that
  // both axes share the first. The order of the pairs is the order of the lines in the file.
  const std::vector<std::pair<std::string, std::string>> axis = {
      {"on", ""}, {"type zero false", ""}, {"offset 0.000000 , 0.000000", "offset 0.0 , 0.0"}, {"bar on", ""},
      {"bar color 1", ""}, {"bar linestyle 1", ""}, {"bar linewidth 1.0", ""}, {xlab, "label \"Intensity (a. u.)\""},
      {"label layout para", ""}, {"label place auto", ""}, {"label char size 1.0", "label char size 1.000000"},
      {"label font 0", ""}, {"label color 1", ""}, {"label place normal", ""}, {"tick on", ""}, {xt, yt},
      {"tick minor ticks 1", ""}, {"tick default 6", ""}, {"tick place rounded true", ""}, {"tick in", ""},
      {"tick major size 1.000000", "tick major size 1.00"}, {"tick major color 1", ""},
      {"tick major linewidth 1.0", ""}, {"tick major linestyle 1", ""}, {"tick major grid off", ""},
      {"tick minor color 1", ""}, {"tick minor linewidth 1.0", ""}, {"tick minor linestyle 1", ""},
      {"tick minor grid off", ""}, {"tick minor size 0.500", "tick minor size 0.500000"}, {"ticklabel on", ""},
      {"ticklabel format general", ""}, {"ticklabel prec 5", ""}, {"ticklabel formula \"\"", ""},
      {"ticklabel append \"\"", ""}, {"ticklabel prepend \"\"", ""}, {"ticklabel angle 0", ""},
      {"ticklabel skip 0", ""}, {"ticklabel stagger 0", ""}, {"ticklabel place normal", ""},
      {"ticklabel offset auto", ""}, {"ticklabel offset 0.000000 , 0.010000", "ticklabel offset 0.000000 , 0.010"},
      {"ticklabel start type auto", ""}, {"ticklabel start 0.000000", ""}, {"ticklabel stop type auto", ""},
      {"ticklabel stop 0.000000", ""}, {"ticklabel char size 1.000000", "ticklabel char size 1.000"},
      {"ticklabel font 0", ""}, {"ticklabel color 1", ""}, {"tick place both", ""}, {"tick spec type none", ""}};
  for (const auto& a : axis) r.push_back("@    xaxis  " + a.first);
  for (const auto& a : axis) r.push_back("@    yaxis  " + (a.second.empty() ? a.first : a.second));
  for (const char* l :
       {"@    altxaxis  off", "@    altyaxis  off", "@    legend on", "@    legend loctype view", "@    legend 0.85, 0.8",
        "@    legend box color 1", "@    legend box pattern 1", "@    legend box linewidth 1.0",
        "@    legend box linestyle 1", "@    legend box fill color 0", "@    legend box fill pattern 1",
        "@    legend font 0", "@    legend char size 1.000000", "@    legend color 1", "@    legend length 4",
        "@    legend vgap 1", "@    legend hgap 1", "@    legend invert false", "@    frame type 0",
        "@    frame linestyle 1", "@    frame linewidth 1.0", "@    frame color 1", "@    frame pattern 1",
        "@    frame background color 0", "@    frame background pattern 0"})
    r.emplace_back(l);

  // The four sets: a value shared by all, or one value per set.
  struct setting {
    const char* name;
    // Must hold either one value, used for all four sets, or exactly four, in the order observed,
    // calculated, difference and reflection markers; the loop below indexes it by set number
    // without a check.
    std::vector<const char*> v;
  };
  const std::vector<setting> sets = {
      {"hidden", {"false"}}, {"type", {"xy"}}, {"symbol", {"1", "0", "0", "11"}},
      {"symbol size", {"0.250000", "1.0000", "1.0", "1.000000"}}, {"symbol color", {"1", "2", "4", "15"}},
      {"symbol pattern", {"1"}}, {"symbol fill color", {"1", "2", "4", "15"}}, {"symbol fill pattern", {"0"}},
      {"symbol linewidth", {"1.0"}}, {"symbol linestyle", {"1"}}, {"symbol char", {"65", "65", "65", "124"}},
      {"symbol char font", {"0"}}, {"symbol skip", {"0"}}, {"line type", {"0", "1", "1", "0"}},
      {"line linestyle", {"1"}}, {"line linewidth", {"1.0"}}, {"line color", {"1", "2", "4", "4"}},
      {"line pattern", {"1"}}, {"baseline type", {"0"}}, {"baseline", {"off"}}, {"dropline", {"off"}},
      {"fill type", {"0"}}, {"fill rule", {"0"}}, {"fill color", {"1"}}, {"fill pattern", {"1"}},
      {"avalue", {"off"}}, {"avalue type", {"2"}}, {"avalue char size", {"1.00"}}, {"avalue font", {"0"}},
      {"avalue color", {"1"}}, {"avalue rot", {"0"}}, {"avalue format", {"general"}}, {"avalue prec", {"3"}},
      {"avalue prepend", {"\"\""}}, {"avalue append", {"\"\""}}, {"avalue offset", {"0.00 , 0.00"}},
      {"errorbar", {"on"}}, {"errorbar place", {"both"}}, {"errorbar color", {"1", "2", "4", "15"}},
      {"errorbar pattern", {"1"}}, {"errorbar size", {"1.000", "1.000", "1.0000", "1.000"}},
      {"errorbar linewidth", {"1.0"}}, {"errorbar linestyle", {"1"}}, {"errorbar riser linewidth", {"1.0"}},
      {"errorbar riser linestyle", {"1"}}, {"errorbar riser clip", {"off"}},
      {"errorbar riser clip length", {"0.10"}},
      {"comment", {"\"Cols 1:2\"", "\"Cols 1:3\"", "\"Cols 1:4\"", "\"Cols 1:2\""}},
      {"legend ", {"\"Yobs\"", "\"Ycalc\"", "\"Yobs-Ycalc\"", "\"Bragg Pos.\""}}};
  // The settings are written set by set, all lines of s0 before those of s1. The set numbers must
  // agree with the "@target" records that introduce the data.
  for (int s = 0; s < 4; ++s)
    for (const auto& st : sets)
      r.push_back("@    s" + std::to_string(s) + " " + st.name + " " + st.v[st.v.size() == 1 ? 0 : static_cast<size_t>(s)]);

  const std::string data_fmt = "(" + xf + "," + yf + ")";
  for (int s = 0; s < 3; ++s) {
    r.push_back("@target G0.S" + std::to_string(s));
    r.push_back("@type xy");
    for (int i = 1; i <= npts; ++i) {
      const float x = tp::TXV(i, n);
      // Excluded points are left out of all three curves here, rather than set to zero as in the
      // pl1 export of kind 4.
      if (in_region(x, n)) continue;
      const float y = s == 0 ? tp::Y(i, n) : s == 1 ? tp::YC(i, n) : d[static_cast<size_t>(i - 1)];
      put(data_fmt, {x, y});
    }
  }
  r.push_back("@target G0.S3");
  r.push_back("@type xy");
  const std::string marker_fmt = "(" + xf + ",i10)";
  for (int k = 1; k <= nref; ++k) {
    const int p = phase_of(tp::IREFS(k, n));
    // Only the pattern-wide corrections apply, since phase 0 is passed. The excluded-region test
    // below uses this corrected position, so a mark is dropped according to where it would be
    // drawn.
    const float x = marker_position(k, n, 0);
    if (in_region(x, n)) continue;
    put(marker_fmt, {x, -(p - 1) * step});
  }
  return r;
}

// Reads the clock, forms the date line and hands it to agr_records as text. Unlike clock_texts it
// takes six characters for the seconds, so their decimals are shown in full.
void plot_agr(int n, int nref, float ymax, int npts) {
  std::string d, t;
  tessival_util::fecha(d, t);
  d = crystlib::pad(d, 8);
  t = crystlib::pad(t, 10);
  const std::string text = "    Date: " + d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4) + "  Time: " +
                           t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 6);
  write_or_stop(run_file(".agr", n), agr_records(n, nref, ymax, npts, text));
}

// ---------------------------------------------------------------- dispatch

void profile_layout(text_file& f, int n, int prf, int nref, int ksum, float ymax) {
  // Values of prf other than 2, 3 and -3 write nothing. For the tab-separated form kaleida decides
  // between separate and combined markers from the stored PL_PRF, not from prf, so the two must
  // agree when this is called.
  if (prf == 2) wigor(f, n, nref, tp::NPHASE);
  else if (prf == 3 || prf == -3) kaleida(f, n, nref, ksum, smallest_background(n), ymax);
}

void plot_export(int n, int prf, int nref, float ymax) {
  // Options 4 to 7 create files of their own next to the profile file, and other values do
  // nothing. Option 4 also zeroes the excluded points of the stored pattern, so outputs that need
  // the real values have to come before it.
  switch (prf) {
    case 4:
      picsure(n, nref, smallest_background(n), ymax);
      break;
    case 5:
      plot_xvgr(n, nref, smallest_background(n), ymax);
      break;
    case 6:
      plot_xy(n, nref, smallest_background(n), ymax);
      break;
    case 7:
      plot_agr(n, nref, ymax, tp::NPTS(n));
      break;
    default:
      break;
  }
}

}  // namespace engine::fexpu::plots
