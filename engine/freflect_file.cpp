// The reflection list of a phase read from its reflection file, and the peak
// clusters of a profile-matching phase written as integrated intensities.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/freflect.h"
#include "engine/freflect_complete.h"
#include "engine/freflect_pending.h"
#include "engine/zv_finite.h"

namespace engine::reflections_mod {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace mg = crystlib::math_gen;
namespace un = crystlib::units;
using crystlib::vec3f;
using crystlib::vec3i;
using tessival_inout::stop_cond;
namespace finite_input = engine::finite_input;

namespace {

constexpr int lst = 7;       // the listing
constexpr int hkl_unit = 15;  // the reflection file (file code 6)
constexpr int cltr_unit = 26; // the cluster file (file code 22)

// The intensity factor, structure-factor parts or phase of a reflection in
// the file: squared or summed into intensities, they keep within the range
// of an intensity.
constexpr finite_input::value_range reflection_value_range{"value of a reflection", -1.0e9, 1.0e9};
// The mass of the cell's content that the header may give (it replaces the
// phase's ATZ, which the listing and the rewritten control file write).
constexpr finite_input::value_range atz_range{"ATZ", 0.0, 1.0e9};

// The line of the reflection file the reader took last (the first line of
// the reflection being read), for messages.
int hkl_line = 0;

// Stops the run on a fault of the reflection file of phase iph: the console
// gets the file and its line, the text names the file and the phase, what
// follows says what is wrong.
[[noreturn]] void refuse(int iph, const std::string& what, bool at_end = false) {
  // The name is taken while the unit is still open, since the closing below comes before the final
  // message uses it.
  const std::string file = un::name_of_unit(hkl_unit);
  tessival_inout::mess_cons(" => Reflection file " + file + (at_end ? ": the file ends after line " : ", line ") +
                            std::to_string(hkl_line));
  un::close_unit(hkl_unit);
  // The text follows the phase number directly, so what has to bring its own leading blank or
  // colon.
  stop_cond(" The reflection file " + file + " of phase " + std::to_string(iph) + what, 1);
  std::abort();  // not reached
}

// Reads a header line of the reflection file; a file that ends inside its
// header stops the run.
std::string header_line(int iph) {
  std::string line;
  // hkl_line goes up only after a successful read, so a message about an early end names the last
  // line that was there.
  if (un::read_record(hkl_unit, line) != 0) refuse(iph, " ends inside its header", true);
  ++hkl_line;
  return line;
}

[[noreturn]] void header_error(int iph, const std::string& what) { refuse(iph, ": " + what); }

}  // namespace

// Sets the range of the axis, checks the header against the phase, then takes the records one by
// one. complete() makes the rows, and the values from the file are written over or beside what it
// stored. Rows go behind those of the lower phases and are sorted at the end; most faults in the
// file stop the run.
void reflec(int ipat, int nmax, int iph) {
  detail::refl_call c;
  detail::prepare_call(c, iph, ipat, false);
  const int uni = c.uni;
  const int jbt = c.jbt, ajbt = std::abs(jbt);
  const int irf_given = tp::IRF(iph, ipat);
  // Negative kinds read the records of their positive kind.
  const int irf = std::abs(irf_given);
  const int nvk = c.nvk;
  const auto& cell = tp::cellp(iph);
  const float lam1 = c.lambda[0], lam2 = c.lambda[1];
  const float dlim = tp::DLIM(iph, ipat);

  // Start values.
  const float ca = mg::cosd_sp(cell.ang(1)), cb = mg::cosd_sp(cell.ang(2)), cg = mg::cosd_sp(cell.ang(3));
  // Cell volume from edges and angles: with three right angles the root is 1 and the volume is the
  // product of the edges. The max guards against angles that form no cell.
  const float vol = cell.cell(1) * cell.cell(2) * cell.cell(3) *
                    std::sqrt(std::max(0.0f, 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  const int np = tp::NPTS(ipat);
  // Mean step of the pattern, right for uneven points as well. With fewer than two points it is 0,
  // which makes rho 0 and the density divisor 1.
  const float dx = np > 1 ? (tp::TXV(np, ipat) - tp::TXV(1, ipat)) / static_cast<float>(np - 1) : 0.0f;
  // Kept to count the rows of this phase at the end.
  const int r0 = c.row;

  // Limits.
  float smax = 0.0f;
  const float thmin = tp::THMIN(ipat), thmax = tp::THMAX(ipat);
  switch (uni) {
    case 0: {
      const float thm = thmax / 2.0f * 0.017453292f;
      const float t = std::tan(thm);
      // Squared peak width at the upper limit from u, v and w; the absolute value keeps the root
      // valid when the parameters make it negative.
      const float h2 = std::fabs((c.u[0] * t + c.v[0]) * t + c.w[0]);
      // Peaks centred beyond the last point still reach into the pattern, so the limit is moved up
      // by WDT widths, by 10 degrees at most. With thmax = 120, WDT = 8 and a width of 0.5 the
      // limit is 124. When |jbt| is 2 no margin is given.
      const float margin = ajbt == 2 ? 0.0f : std::min(tp::WDT(ipat) * std::sqrt(h2), 10.0f);
      const float lim = std::min(thmax + margin, 179.0f);
      smax = mg::sind_sp(lim / 2.0f) / lam1;
      c.xmin = thmin;
      c.xmax = lim;
      // s is 1/(2d), so a smallest d of 1 limits s to 0.5.
      if (dlim > 0.001f) smax = std::min(smax, 0.5f / dlim);
      // A shorter second wavelength reaches a larger s at the same angle, so the limit grows by
      // lam1/lam2. The window in complete() still tests each component by its own position.
      if (lam2 > 0.0f && lam2 < lam1) smax = smax * lam1 / lam2;
      c.rho = 0.8772982f * vol * dx / (lam1 * lam1 * lam1);
      break;
    }
    case 1: {
      // The smallest d of the pattern, lowered so that peaks a little before the first point are
      // kept. The margin grows with d: 0.4 becomes 0.35, 0.55 becomes 0.47 and 1.0 becomes 0.85.
      // The result does not go below 0.1, nor below the user's limit.
      float d0 = thmin / c.dtt1;
      if (d0 < 0.5f) {
        d0 -= 0.05f;
      } else if (d0 < 0.6f) {
        d0 -= 0.08f;
      } else if (d0 < 0.7f) {
        d0 -= 0.1f;
      } else {
        d0 -= 0.15f;
      }
      float dmin = std::max(d0, 0.1f);
      if (dlim > 0.001f) dmin = std::max(dmin, dlim);
      smax = 0.5f / dmin;
      c.xmin = c.dtt1 * dmin;
      c.xmax = thmax;
      c.rho = 12.566371f * vol * dx / c.dtt1;
      break;
    }
    case 2:
      // The axis is dtt1/d here and s is half of 1/d; the zero and the quadratic term are left out
      // of this limit.
      smax = 0.5f * thmax / c.dtt1;
      c.xmin = thmin;
      c.xmax = thmax;
      c.rho = 12.566371f * vol * dx / c.dtt1;
      break;
    default:
      // Q is 4 pi s and 1/d is 2 s, hence the divisors 12.566371 and 2.
      smax = uni == 3 ? thmax / 12.566371f : thmax / 2.0f;
      c.xmin = thmin;
      c.xmax = thmax;
      break;
  }
  if (uni >= 2 && dlim > 0.001f) smax = std::min(smax, 0.5f / dlim);

  if (dlim > 0.001f) {
    ff::write_unit(lst, "(A,F14.6,A)", {" => Reading of reflections limited by user to d > ", dlim, " Angtroms"});
    if (uni == 0) {
      // The limit on d as an angle: for 1.5406 and a smallest d of 1.0 this is about 100.8
      // degrees.
      c.xmax = std::min(c.xmax, 2.0f * mg::asind_sp(lam1 / (2.0f * dlim)));
      ff::write_unit(lst, "(A,F14.6,A)", {"                                2Theta(max) = ", c.xmax, " degrees "});
    } else if (uni == 1) {
      c.xmin = std::max(c.xmin, dlim * c.dtt1);
      ff::write_unit(lst, "(A,F14.6,A)", {"                                T.O.F.(min) = ", c.xmin, " micro-seconds "});
    }
  }
  ff::write_unit(lst, "(/,A,A5,A)", {" => Given Laue symmetry ", detail::laue5(tp::Spgr(iph).Laue), " Indices are read from file"});

  tessival_inout::openfile(6, ipat, iph);
  if (tessival_inout::file_error) stop_cond(tessival_inout::file_error_mess, 1);

  // Header.
  hkl_line = 0;
  // The first line is read for its place alone; its text is not used.
  header_line(iph);
  const std::string line2 = header_line(iph);
  // The entry is optional. A text after it that does not read as a number leaves the phase's ATZ
  // as it was, while a number out of range stops the run.
  if (const auto at = line2.find("ATZ:"); at != std::string::npos) {
    float atz = 0.0f;
    if (ff::read(line2.substr(at + 4), "*", {atz})) {
      const std::vector<std::string> why =
          finite_input::range_refusal(atz, atz_range, un::name_of_unit(hkl_unit), 2, line2);
      if (!why.empty()) {
        for (const std::string& t : why) tessival_inout::mess_cons(t);
        header_error(iph, "its ATZ is not a finite number within its range");
      }
      tp::ATZ(iph) = atz;
    }
  }
  // Lists of this kind have one more header line at the end, and a second one before the
  // propagation vectors when the phase has them. Both are skipped unread, but must be counted or
  // the records would start on the wrong line.
  const bool magnetic_list = irf == 1 && ajbt == 1;
  if (nvk != 0) {
    int nk = 0;
    const std::string count_line = header_line(iph);
    // The count stands in columns 32 to 34 of its line.
    if (!ff::read(count_line, "(31X,I3)", {nk})) header_error(iph, "the number of propagation vectors cannot be read");
    if (nk != nvk) {
      tessival_inout::mess_cons(" => Header: " + count_line.substr(0, 132));
      tessival_inout::mess_cons(" => Reflection file " + un::name_of_unit(hkl_unit) + ", line " +
                                std::to_string(hkl_line));
      un::close_unit(hkl_unit);
      stop_cond(" Wrong number of k-vectors!! ", 1);
    }
    if (magnetic_list) header_line(iph);
    for (int i = 1; i <= nk; ++i) {
      int num = 0;
      float k[3] = {0, 0, 0};
      if (!ff::read(header_line(iph), "*", {num, k[0], k[1], k[2]}))
        header_error(iph, "propagation vector " + std::to_string(i) + " cannot be read");
      for (int j = 0; j < 3; ++j) {
        // A differing vector only brings a warning, one per vector, and the phase's own PVK stays
        // in use for the positions. A wrong count, in contrast, stops the run above, because the
        // vector numbers of the records would lose their meaning.
        if (std::fabs(k[j] - tp::PVK(iph, i, j + 1)) >= 1.0e-4f) {
          tessival_inout::message_cons(" Warning! difference between read and supplied K-vectors:", num, 0.0f, 1);
          break;
        }
      }
    }
  }
  if (magnetic_list) header_line(iph);

  // Records.
  const bool sol = tp::JSOL(iph) == 1;
  const float w2 = c.ratio2;
  const float scale = tp::PAR(iph, 1, ipat);
  // The records are read list-directed, a reflection taking as many lines
  // as its items need; the lines are held so that a refusal names the line
  // the reflection begins on.
  std::vector<std::string> records;
  for (std::string r; un::read_record(hkl_unit, r) == 0;) records.push_back(r);
  // Has to be taken before the first record is read, since read_reflection() moves hkl_line on.
  const int first_record_line = hkl_line + 1;
  std::size_t next_record = 0;
  auto read_reflection = [&](ff::in_list items) {
    std::size_t at = next_record;
    int used = 0;
    const ff::io_status st = ff::read_records(std::span<const std::string>(records).subspan(next_record), "*",
                                              std::span<const ff::in_item>(items.begin(), items.size()), &used);
    // Advances by one line at least, so that a read that used none cannot hold the loop in place.
    next_record += static_cast<std::size_t>(std::max(used, 1));
    while (at + 1 < next_record && crystlib::trim(records[at]).empty()) ++at;
    hkl_line = first_record_line + static_cast<int>(at);
    return st;
  };
  for (;;) {
    // Fresh zeros for each record: a value that the kind of file does not supply stays 0 and
    // passes the range check below.
    int h = 0, k = 0, l = 0, nv = 0, mult = 0;
    float a = 0.0f, b = 0.0f;
    if (next_record >= records.size()) break;
    ff::io_status st;
    // Kind 1 gives indices and multiplicity, with a phase in b when sol is set; kind 2 adds one
    // value in b; the other kinds add two, a and b. With propagation vectors the vector number
    // stands before the multiplicity.
    if (nvk == 0) {
      if (irf == 1) {
        st = sol ? read_reflection({h, k, l, mult, b}) : read_reflection({h, k, l, mult});
      } else if (irf == 2) {
        st = read_reflection({h, k, l, mult, b});
      } else {
        st = read_reflection({h, k, l, mult, a, b});
      }
    } else {
      if (irf == 1) {
        st = sol ? read_reflection({h, k, l, nv, mult, b}) : read_reflection({h, k, l, nv, mult});
      } else if (irf == 2) {
        st = read_reflection({h, k, l, nv, mult, b});
      } else {
        st = read_reflection({h, k, l, nv, mult, a, b});
      }
    }
    if (!st) {
      // A row that does not read ends the list: the console says which line
      // it is and how many lines after it are left unread, so that the
      // reflections of a list gone wrong are not lost unseen.
      if (st.iostat > 0) {
        const std::size_t at = static_cast<std::size_t>(hkl_line - first_record_line);
        std::size_t left = 0;
        for (std::size_t i = at + 1; i < records.size(); ++i)
          if (!crystlib::trim(records[i]).empty()) ++left;
        tessival_inout::mess_cons(" => Warning! Reflection file " + un::name_of_unit(hkl_unit) + ", line " +
                                  std::to_string(hkl_line) + " does not read as a reflection: " +
                                  crystlib::rtrim(at < records.size() ? records[at].substr(0, 80) : std::string()));
        tessival_inout::mess_cons(" => The list of phase " + std::to_string(iph) + " ends before it (" +
                                  std::to_string(left) + " more line" + (left == 1 ? "" : "s") + " not read)");
      }
      break;
    }
    const std::string refl = "(" + std::to_string(h) + "," + std::to_string(k) + "," + std::to_string(l) + ")";
    // A negative multiplicity would give the reflection a negative intensity.
    if (mult < 0) {
      refuse(iph, " gives reflection " + refl + " the multiplicity " + std::to_string(mult) +
                      ": a multiplicity cannot be negative");
    }
    for (const float v : {a, b}) {
      const std::vector<std::string> why =
          finite_input::range_refusal(v, reflection_value_range, un::name_of_unit(hkl_unit), hkl_line,
                                      records[static_cast<std::size_t>(hkl_line - first_record_line)]);
      if (why.empty()) continue;
      for (const std::string& t : why) tessival_inout::mess_cons(t);
      refuse(iph, ": a value of reflection " + refl + " is not a finite number within its range");
    }
    // nv is an index into PVK below, with 0 for a reflection without a vector, so values beyond
    // 0..nvk have to stop here.
    if (nv < 0 || nv > nvk) {
      refuse(iph, " names propagation vector " + std::to_string(nv) + " for reflection " + refl + "; the phase has " +
                      std::to_string(nvk));
    }
    detail::refl_candidate cand;
    cand.hkl = vec3i{h, k, l};
    cand.v = vec3f{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
    if (nv != 0) {
      cand.v = vec3f{cand.v(1) + tp::PVK(iph, nv, 1), cand.v(2) + tp::PVK(iph, nv, 2), cand.v(3) + tp::PVK(iph, nv, 3)};
    }
    cand.j = nv;
    cand.mult = mult;
    const float s = crystlib::reflections_utilities::hs_r(cand.v, cell);
    // Reflections beyond the limit are passed over without a message, even when their indices
    // could not be coded.
    if (s > smax) continue;
    // One candidate can append two rows, so two free ones are asked for before complete() starts
    // on it.
    if (c.row > tp::MaxREFLT - 2) {
      ff::write_unit(lst, "(1X,I4,A)", {tp::MaxREFLT, "  Too many reflections"});
      tessival_inout::message_cons(" Too many reflections", tp::MaxREFLT, 0.0f, 1);
      tessival_inout::message_cons(" For pattern number: ", ipat, 0.0f, 1);
      un::close_unit(hkl_unit);
      detail::capacity_stop(iph, ipat);
    }
    // The indices are packed into one code inside complete(), so their range is checked before
    // that call.
    if (!irefs_fits(h, k, l))
      refuse(iph, " gives reflection " + refl + ": an index outside -128..127 cannot be coded");
    // The window may leave no row at all; last_n is then 0 and the loop below does nothing.
    detail::complete(c, cand, s);
    for (int e = 0; e < c.last_n; ++e) {
      const int r = c.last_row[e];
      // The second component carries its share of the intensity, so what is derived from a file
      // value is scaled by ratio2 for that row.
      const float w = c.last_w[e] == 1 ? 1.0f : w2;
      const float lp = c.last_lp[e];
      const float rhox = c.last_rhox[e];
      const float fm = static_cast<float>(mult);
      auto quot = [](float num, float den) { return den != 0.0f ? num / den : 0.0f; };
      if (ajbt == 2 || ajbt == 3) {
        // Here the file gives an amplitude, while FF holds its square.
        if (jbt == -3 || (jbt == -2 && irf == 2)) tp::FF(r, ipat) = b * b;
        // Comes first because the quotients below read CORR of the row.
        if (uni <= 2) services::correction(ipat, r, iph, cand.v, s * s);
      } else if (irf == 2) {
        // Replaces the layer weight and factor that complete() put into column 3 by lp times the
        // value from the file.
        tp::REFS(r, 3, ipat) = lp * b;
      }
      if (irf == 3) {
        tp::ASFA(r, ipat) = a;
        tp::BSFA(r, ipat) = b;
      }
      if (irf == 1 && sol) tp::PHASEN(r, ipat) = b;
      // The file value is an intensity and is divided back to a squared structure factor: b = 100
      // with lp = 2, CORR = 1 and multiplicity 8 gives 6.25. The next line does the same and
      // divides by the phase's scale as well. A zero divisor gives 0.
      if (jbt == 3) tp::FF(r, ipat) = quot(b * w, lp * tp::CORR(r, ipat) * fm);
      if (jbt == 2 && irf == 2) tp::FF(r, ipat) = quot(b * w, lp * scale * tp::CORR(r, ipat) * fm);
      // This kind brings no intensity, so a start value is estimated from the profile at the peak,
      // much as complete() does for the generator. This one leaves out CORR and includes the
      // weight of the component.
      if (ajbt == 2 && irf == 1) {
        const float x = tp::REFS(r, 2, ipat) + c.z0;
        int i = 0;
        if (tp::ICONSTEP(ipat) != 0) {
          // Taken within the points before the conversion: a position far
          // outside them (or a step of nothing) gives no integer.
          const float t = (x - thmin) / tp::STEP(ipat) + 1.5f;
          i = t >= 1.0f ? (t < static_cast<float>(np) ? static_cast<int>(t) : np) : 1;
        } else {
          i = mg::locate_r(std::span<const float>(&tp::TXV(1, ipat), static_cast<size_t>(np)), np, x);
        }
        // Outside the points the nearest end point serves.
        i = std::clamp(i, 1, std::max(1, np));
        float e0 = np > 0 ? std::fabs(tp::Y(i, ipat) - tp::BK(i, ipat)) * tp::REFS(r, 1, ipat) / std::max(1.0f, rhox)
                          : 0.0f;
        e0 = std::max(e0, 0.001f);
        tp::FF(r, ipat) = quot(e0 * w, lp * scale * fm);
      }
    }
  }

  // Counts rows, not records: a reflection with two wavelength components counts twice, and one
  // outside the window not at all.
  tp::Num_refl(iph, ipat) = c.row - r0;
  ff::write_unit(lst, "(/,A,I5,A,I3,A,I6)",
                 {" => The Number of Reflections read for phase ", iph, " and pattern# ", ipat, " is: ",
                  tp::Num_refl(iph, ipat)});
  un::close_unit(hkl_unit);
  sort_rhkl(ipat, nmax, iph);
}

// ------------------------------------------------------------------ peak clusters

void intensity_clusters(int n, int iph, int ipat) {
  tessival_inout::openfile(22, ipat, iph);
  // When the file cannot be opened, nothing is written to it, yet the grouping below still changes
  // FOBS and SIGM.
  const bool open = !tessival_inout::file_error;
  auto out = [&](std::string_view fmt, ff::out_list items) {
    if (open) ff::write_unit(cltr_unit, fmt, items);
  };
  const int nvk = tp::NVK(iph);
  // Cut and padded to exactly 30 characters to fill the A30 field that follows.
  std::string name = crystlib::pad(crystlib::cut_letters(tp::PHSNM(iph), 30), 30);
  out("(A,I3,1X,A30,A)", {"! Phase No: ", iph, name, "  Overlapped reflections re-grouped "});
  out("(A)", {nvk == 0 ? "(3i4,2f16.5,i4,3f14.4)        " : "(4i4,2f16.5,i4,3f14.4)        "});
  const float lam1 = tp::LAMDA(1, ipat);
  if (tp::JTYP(iph, ipat) == -1) {
    out("(F9.5,2I4)", {mg::sind_sp(tp::TOFTET(ipat) / 2.0f), 0, -2});
  } else if (tp::JVIEW(iph) == -11) {
    out("(F9.5,2I4,F10.4)", {lam1, 0, 1, tp::RMUT(ipat)});
  } else {
    out("(F9.5,2I4,F10.4)", {lam1, 0, 2, tp::RMUT(ipat)});
    if (tp::JTYP(iph, ipat) == 0) out("(2F10.4)", {tp::CTHM(ipat), tp::RKK(ipat)});
  }
  if (nvk != 0) {
    out("(I4)", {nvk});
    for (int j = 1; j <= nvk; ++j) out("(I3,3F10.5)", {j, tp::PVK(iph, j, 1), tp::PVK(iph, j, 2), tp::PVK(iph, j, 3)});
  }

  // Values below 0.01 count as not given and are replaced by 1.0 for cw and 0.2 for ci.
  const float cw = tp::RMUB(iph, ipat) >= 0.01f ? tp::RMUB(iph, ipat) : 1.0f;
  const float ci = tp::RMUC(iph, ipat) >= 0.01f ? tp::RMUC(iph, ipat) : 0.2f;
  ff::write_unit(lst, "(/,A,/)", {" ==> conditions (\"a\" or \"b\") to group peaks in codfiln.int:"});
  ff::write_unit(lst, "(2(3X,A,2X,A5,F5.2,/))",
                 {"a) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))*cw/2", "cw = ", cw,
                  "b) twth(i+1)-twth(i) < (fwhm(i)+fwhm(i+1))/2 and io(i+1)<isum*ci", "ci = ", ci});

  // PHASEN holds row numbers at this stage: entry k of FOBS and SIGM belongs to row PHASEN(k) of
  // the list. Positions, widths and indices have to be looked up through it, and the entries must
  // run in increasing position for the differences below to make sense.
  auto row = [&](int k) { return crystlib::nint(tp::PHASEN(k, ipat)); };
  float isum = 0.0f, vsum = 0.0f;
  for (int k = 1; k <= n - 1; ++k) {
    isum += tp::FOBS(k, ipat);
    vsum += tp::SIGM(k, ipat) * tp::SIGM(k, ipat);
    const int r1 = row(k), r2 = row(k + 1);
    const float dt = tp::REFS(r2, 2, ipat) - tp::REFS(r1, 2, ipat);
    const float fs = tp::REFS(r2, 1, ipat) + tp::REFS(r1, 1, ipat);
    // Condition b matters only for cw below 1, since otherwise a already covers its distance. With
    // cw = 1 and two widths of 0.2, peaks closer than 0.2 are joined.
    if (dt < fs * cw / 2.0f || (tp::FOBS(k + 1, ipat) < isum * ci && dt < fs / 2.0f)) {
      // The mark -1 stands for a member whose intensity is carried on to a later entry.
      // Intensities of 100 and 50 become -1 and 150; sigmas of 3 and 4 add in squares to 5.
      tp::FOBS(k, ipat) = -1.0f;
    } else {
      tp::FOBS(k, ipat) = isum;
      tp::SIGM(k, ipat) = std::sqrt(vsum);
      isum = 0.0f;
      vsum = 0.0f;
    }
  }
  if (n >= 1) {
    // The last entry has no successor and closes whatever group is still open. If the one before
    // it closed its own group, isum and vsum are 0 and the entry keeps its values.
    tp::FOBS(n, ipat) += isum;
    tp::SIGM(n, ipat) = std::sqrt(vsum + tp::SIGM(n, ipat) * tp::SIGM(n, ipat));
  }

  auto line = [&](int k) {
    // An entry with neither intensity nor sigma is written with a sigma of 1 instead of 0. Members
    // marked -1 are not touched.
    if (tp::FOBS(k, ipat) >= 0.0f && tp::FOBS(k, ipat) < 0.001f && tp::SIGM(k, ipat) < 0.001f) tp::SIGM(k, ipat) = 1.0f;
    const int r = row(k);
    const irefs_parts hkl = irefs_unpack(tp::IREFS(r, ipat));
    if (nvk == 0) {
      // Without propagation vectors the integer after sigma is a fixed 1; with them it is the
      // multiplicity, and the vector number follows the indices.
      out("(3i4,2f16.5,i4,3f14.4)", {hkl.h, hkl.k, hkl.l, tp::FOBS(k, ipat), tp::SIGM(k, ipat), 1, tp::ASFA(r, ipat),
                                     tp::BSFA(r, ipat), tp::REFS(r, 2, ipat)});
    } else {
      out("(4i4,2f16.5,i4,3f14.4)", {hkl.h, hkl.k, hkl.l, tp::IHKL(r, ipat), tp::FOBS(k, ipat), tp::SIGM(k, ipat),
                                     tp::MLT(r, ipat), tp::ASFA(r, ipat), tp::BSFA(r, ipat), tp::REFS(r, 2, ipat)});
    }
  };
  if (tp::IXUNIT(ipat) != 1) {
    for (int k = 1; k <= n; ++k) line(k);
  } else if (n >= 1) {
    // Decreasing position, each cluster's closing line after its other lines.
    int pending = n;
    // A closing line is held in pending until the members before it are written. With entries 2
    // and 3 marked -1 and closed by 4, and 1 on its own, the order is 3, 2, 4, 1; the call after
    // the loop writes the last one held.
    for (int k = n - 1; k >= 1; --k) {
      if (tp::FOBS(k, ipat) < 0.0f) {
        line(k);
      } else {
        line(pending);
        pending = k;
      }
    }
    line(pending);
  }
  if (open) un::close_unit(cltr_unit);
}

}  // namespace engine::reflections_mod
