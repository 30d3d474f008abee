// Report of a phase's integrated data: the calculated value of every
// observation rebuilt from FF and CORR through the same observation groups
// and variances as the refinement, the agreement factors RF2, RF2w, RF and
// the reduced chi-square, the reflection table of the listing, the profile
// file, the list of badly fitted reflections, the Fourier reflection file,
// and in a calculation-only job the calculated reflection file.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fexpu.h"
#include "engine/fstrfac_intint.h"
#include "engine/fxtal.h"

namespace engine::integrated_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace io = engine::tessival_inout;

namespace {

// Unit numbers shared with the rest of the program. The listing, the summary and the Fourier unit
// are written here but not opened here; the unit of the bad reflections is opened and closed by
// integ_output.
constexpr int listing = 7, summary = 8, prf = 17, bad = 77, fou = 9;

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A factor in G9.3, or "undefined" when its denominator is zero.
std::string g93(float v) { return v < 0.0f ? "undefined" : ff::write("(g9.3)", {v}); }

// A sum of absolute deviations over its denominator, in percent: 5 over 200 gives 2.5. The result
// cannot be negative, so -1 is free to mark an undefined factor, which g93, console and the end of
// integ_output test for.
float ratio100(double num, double den) { return den > 0.0 ? static_cast<float>(100.0 * num / den) : -1.0f; }
// The weighted form takes the root of the ratio first: 4 over 100 gives 20. The mark for undefined
// is the same.
float root100(double num, double den) { return den > 0.0 ? static_cast<float>(100.0 * std::sqrt(num / den)) : -1.0f; }

void console(const char* text, float v) {
  if (v < 0.0f)
    io::message_cons(std::string(text) + " undefined", 0, 0.0f, 0);
  else
    io::message_cons(text, 0, v, 2);
}

// The initial values are those of an excluded row, which adds nothing to its observation. The row
// number r is kept so that the arrays can be looked up again when the group is written to the
// Fourier file.
struct row_values {
  int h = 0, k = 0, l = 0, ivk = 0, r = 0;
  float Ical = 0, Imag = 0, L = 0, s = 0;
  // The mark of a row excluded by its code (five blanks for the others).
  const char* mark = " Excl";
};

// The additional information of row r, as the reflection table and the
// profile file end their rows with it.
std::string row_info(int r, int p) {
  // Trailing blanks are dropped and two blanks set in front; a text of blanks alone leaves just
  // those two.
  const std::string& t = tp::extraSXinfo(r, p);
  std::size_t n = t.size();
  while (n > 0 && t[n - 1] == ' ') --n;
  std::string s;
  s.reserve(n + 2);
  s.append("  ").append(t, 0, n);
  return s;
}

}  // namespace

// Takes five integers and seven reals, in the order of the format. The formats are prepared once
// per thread, and the text goes into a record of the caller that can be used again for the next
// row.
void detail::observation_row(std::string& rec, bool counted, std::span<const int> ints,
                             std::span<const float> reals) {
  // The mark is the row's one text: a record of each mark.
  thread_local const ff::plain_record used("(4i4,i6,2f13.4,2f14.4,f12.5,'     ',2f14.5)");
  thread_local const ff::plain_record excluded("(4i4,i6,2f13.4,2f14.4,f12.5,' Excl',2f14.5)");
  (counted ? used : excluded).form(rec, ints, reals);
}

// Takes five integers and three reals: the observed value, the calculated one and the deviation
// over sigma.
void detail::bad_row(std::string& rec, std::span<const int> ints, std::span<const float> reals) {
  thread_local const ff::plain_record row("(4i4,i6,2f13.4,f14.4)");
  row.form(rec, ints, reals);
}

// Goes through the rows of the phase once and returns the reduced chi-square, 0 if undefined. Mode
// 0 records the largest deviation and reports the factors to the console and the listing; mode 1
// writes the tables and files. Other modes just renew the stored factors. Mode 0 has to come
// before mode 1, because the list of bad reflections is cut at a fraction of the max_dsig it left.
float integ_output(int p, int ph, int mode) {
  // A phase without integrated data in the pattern keeps its values.
  if (std::abs(tp::IRF(ph, p)) != 4 && tp::ICRYG != 4) return 0.0f;
  const phase_setup S = setup_phase(p, ph);
  const bool flip = tp::ITYPDATA(ph) == 2;
  const int ipow = tp::IPOW(ph);
  const bool calc_only = tp::ICRYG == 4;
  const std::string code = rtrim(io::FILENAM);
  const bool write_prf = mode == 1 && tp::PL_PRF(p) != 0;
  // The Fourier unit must have been connected beforehand; if it is not, its rows are skipped
  // without a message.
  const bool write_fou = mode == 1 && tp::JFOU(p) != 0 && tp::ICRYG != 0 && un::is_connected(fou);

  if (mode == 1) {
    if (write_prf) {
      io::openfile(11, p, -ph);
      if (io::file_error) io::stop_cond(io::file_error_mess, 1);
      std::string t = tp::TITLE;
      // Padding to 80 characters makes both substr calls valid for a short title. A leading "COMM"
      // is left out.
      t.resize(80, ' ');
      un::write_record(prf, t.substr(0, 4) == "COMM" ? t.substr(4) : t);
      un::write_record(prf, " Sinthet/lamb       Gobs        Gcal    DIF/Sigma       DIF    h   k   l   iv"
                            "        Additional information            ");
    }
    // The SHELX reflection file (Fou +-2) holds rows only.
    if (std::abs(tp::JFOU(p)) == 1 && un::is_connected(fou))
      ff::write_unit(fou, "(a,i3,1x,a30)", {" Phase no.: ", ph, crystlib::pad(crystlib::cut_letters(tp::PHSNM(ph), 30), 30)});
    if (ipow == 2) {
      un::write_record(listing, " => Ical= scale*j*LP*Corr*F2  (C.W.)");
      un::write_record(listing, "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)      Dif/sig"
                                "        F2cal(Nuc+Mag)        jLP     Sinthet/lamb");
    } else if (ipow == -2) {
      un::write_record(listing, " => Ical=  j*F2  (T.O.F.)");
      un::write_record(listing, "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)      Dif/sig"
                                "        F2cal(Nuc+Mag)        j      Sinthet/lamb");
    } else if (flip) {
      un::write_record(listing, " => Flipping Ratios (I+/I-):");
      un::write_record(listing, "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)"
                                "      Mag(A)      Mag(B)   Extinction(y)     Sinthet/lamb    q2=sin^2(alpha)");
    } else {
      un::write_record(listing, " => F2cal= scale*Corr*F2");
      un::write_record(listing, "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)     Dif/sig"
                                "   Extinction(y)      Sinthet/lamb  Lamba/2-Contr");
    }
    // A calculation-only job has no observations to compare with, so it opens no list. The writing
    // of bad rows further down is under the same condition.
    if (!calc_only) {
      // One list per phase when the job has several.
      const std::string name = code + (tp::NPHASE > 1 ? std::to_string(ph) : std::string()) + "_bad_refl.hkl";
      std::string msg;
      if (un::open_unit(bad, name, "replace", "asis", "write", &msg) != 0)
        io::stop_cond(" Error opening the file " + name + ": " + msg, 1);
      ff::write_unit(bad, "(a,/,a)", {"  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
                                      "  ------------------------------------------------------------"});
      un::write_record(bad, "  => PCR-file:" + code + ".pcr");
      ff::write_unit(bad, "(a,/,a)", {"  => F2cal= scale*Corr*F2",
                                      "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   "});
    }
  }

  // Three sums for each of three sets: 0 to 2 for all observations used, 3 to 5 for those with ivk
  // 0, 6 to 8 for the satellites. Within a set they are the deviation of F, the deviation of F2
  // and the weighted square. The three variables below are the matching weighted denominators.
  double A[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  double w2 = 0, w2f = 0, w2s = 0;
  double G = 0.0;
  if (mode == 0) max_dsig = 0.0f;
  int nh = 0;
  std::vector<row_values> group;
  int no_sigma = 0;  // reflections left out of the SHELX file
  const int magbase = tp::MaxPOINT - tp::MaxREFLT;
  std::string rec;  // a row of the reflection table or of the bad list

  // The rows run from the highest number down, and the order matters twice. The members of an
  // observation come before the row that closes it, and the lambda/2 rows are matched by counting.
  // Another order would mix up both.
  for (int r = S.rows.hi; r >= S.rows.lo; --r) {
    row_values R;
    R.r = r;
    // The indices are packed in base 256, each raised by 128, which allows -128 to 127. For
    // example 8486531 holds 129, 126 and 131, that is (1, -2, 3). The sign of IREFS is not part of
    // the indices.
    const int v = std::abs(tp::IREFS(r, p));
    R.h = ((v / 65536) % 256) - 128, R.k = ((v / 256) % 256) - 128, R.l = (v % 256) - 128;
    R.ivk = tp::IHKL(r, p);
    const int c = std::abs(tp::ICOD(r, p));
    // A row with code 0 is passed over unless the lambda/2 contribution is present; it then keeps
    // its zeros and its " Excl" mark.
    if (tp::ICOD(r, p) != 0 || S.half) {
      // A row of code 0 has no scale of its own, so the scale is chosen by IWW. Flipping ratios
      // with a code take 1, because a ratio does not depend on the scale.
      const int cc = tp::ICOD(r, p) == 0 ? std::abs(tp::IWW(r, p)) : c;
      R.s = S.flip && tp::ICOD(r, p) != 0 ? 1.0f : row_scale(S, cc);
      if (S.half && tp::IWW(r, p) != 0) {
        // The counter moves only for rows with a nonzero IWW, and the nth such row belongs to row
        // S.base - n. Skipping or adding a step here would give the later rows the contribution of
        // another reflection.
        const int r2 = S.base - (++nh);
        R.L = R.s * S.x * tp::FF(r2, p) * tp::CORR(r2, p);
      }
      // With scale 2, CORR 0.9, FF 50 and a lambda/2 part of 1 the row gives 91.
      R.Ical = R.s * tp::CORR(r, p) * tp::FF(r, p) + R.L;
      const int mrow = magbase + r;
      // The magnetic part is stored in the last MaxREFLT places of BK. A row that falls outside
      // the array is given 0.
      R.Imag = mrow >= 1 && mrow <= tp::MaxPOINT ? R.s * tp::CORR(r, p) * tp::BK(mrow, p) : 0.0f;
      // The calculated value takes the place of the observed one. The closing part below reads it
      // as y, and write_hkl_sx later writes it out.
      if (calc_only) tp::FOBS(r, p) = R.Ical;
      R.mark = "     ";
    }
    G += R.Ical;
    const float sth = tp::REFS(r, 4, p);
    // A member only adds to G and waits for the row that closes its observation. A closing row
    // enters the sums if its kind is used; otherwise it is still listed but not counted.
    const obs_kind kind = observation_kind(p, ph, r);
    if (kind == obs_kind::member) {
      if (mode == 1) {
        if (std::abs(ipow) == 2)
          ff::write_unit(listing, "(4i4,i6,13x,f13.4,f14.4,20x,2f14.4,f14.5,a)",
                         {R.h, R.k, R.l, R.ivk, tp::MLT(r, p), R.Ical, R.Imag, tp::FF(r, p), tp::CORR(r, p), sth,
                          row_info(r, p)});
        else
          ff::write_unit(listing, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,a)",
                         {R.h, R.k, R.l, R.ivk, tp::ICOD(r, p), R.Ical, R.Imag, tp::CORR(r, p), R.mark, sth, R.L,
                          row_info(r, p)});
        // Members are kept because the Fourier file needs the total of the observation before it
        // can share out the observed value among them.
        group.push_back(R);
      }
      continue;
    }

    // The row closes an observation.
    const float y = tp::FOBS(r, p), sig = tp::SIGM(r, p);
    const float Gf = static_cast<float>(G);
    // The deviation compares the observed value on the closing row with the sum over the whole
    // group, not with that row's own Ical.
    const float delta = y - Gf;
    bool counted = false;  // an observation used whose row is not excluded
    // For an observation that is not used this value makes q vanish: a deviation of 500 gives
    // 5e-8. Such a row cannot set max_dsig in practice.
    double var = 1.0e20;
    if (kind == obs_kind::used) {
      // A negative observed intensity counts as F = 0, and the absolute value protects the root
      // from a negative sum.
      const double dF = std::fabs(std::sqrt(std::max(y, 0.0f)) - std::sqrt(std::fabs(Gf)));
      A[0] += dF, A[1] += std::fabs(delta);
      if (R.ivk == 0)
        A[3] += dF, A[4] += std::fabs(delta);
      else
        A[6] += dF, A[7] += std::fabs(delta);
      var = variance(p, ph, sig, Gf);
      const double t = double(delta) * delta / var;
      A[2] += t;
      (R.ivk == 0 ? A[5] : A[8]) += t;
      // A flipping ratio without magnetic signal is 1, so its size is measured from there: y = 1.2
      // with variance 0.01 adds 4.
      const double d = flip ? double(y - 1.0f) * (y - 1.0f) / var : double(y) * y / var;
      w2 += d;
      (R.ivk == 0 ? w2f : w2s) += d;
      counted = tp::ICOD(r, p) != 0;
    }
    float q = static_cast<float>(delta / std::sqrt(var));
    if (mode == 0) max_dsig = std::max(max_dsig, std::fabs(q));

    if (mode == 1) {
      // The mark follows the observation and not just the row's code: a row with a valid code
      // whose observation is not used is marked as excluded too.
      const char* const mark = counted ? "     " : " Excl";
      if (write_prf && counted) {
        // The plotter reads the rows by columns (F12.5,4F12.2,3I4): a value
        // beyond its F12 field (an F^2 of 10^9 and more) takes the exponent
        // form of the same twelve columns, not a field of asterisks.
        const auto row = [&](float a, float b, float c, float d, int dec) {
          ff::write_unit(prf,
                         "(f12.5," + ff::fitting_real(a, 12, dec) + "," + ff::fitting_real(b, 12, dec) + "," +
                             ff::fitting_real(c, 12, dec) + "," + ff::fitting_real(d, 12, dec) + ",3i4,i5,a)",
                         {sth, a, b, c, d, R.h, R.k, R.l, R.ivk, row_info(r, p)});
        };
        // For flipping ratios the third column holds GAM in place of the deviation over sigma, and
        // six decimals are kept because the values lie near 1.
        if (flip) row(y, tp::FF(r, p), tp::GAM(r, p), y - tp::FF(r, p), 6);
        else row(y, Gf, q, delta, 2);
      }
      bool bad_layout = false;
      // An observation of a cluster takes two records: the closing row as the last member, then
      // the observed value with the sum of the group.
      if (ipow == 1) {
        ff::write_unit(listing, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5)",
                       {R.h, R.k, R.l, R.ivk, tp::ICOD(r, p), R.Ical, R.Imag, tp::CORR(r, p), mark, sth, R.L});
        ff::write_unit(listing, "(22x,2f13.4,14x,f14.4)", {y, Gf, q});
      } else if (std::abs(ipow) == 2) {
        ff::write_unit(listing, "(4i4,i6,13x,f13.4,f14.4,20x,2f14.4,f14.5)",
                       {R.h, R.k, R.l, R.ivk, tp::MLT(r, p), R.Ical, R.Imag, tp::FF(r, p), tp::CORR(r, p), sth});
        ff::write_unit(listing, "(22x,2f13.4,14x,f14.4,a)", {y, Gf, q, mark});
      } else if (flip) {
        // The deviation is taken again from FF and sigma alone. A zero sigma gives 0, which also
        // keeps the row out of the bad list.
        q = sig != 0.0f ? (y - tp::FF(r, p)) / sig : 0.0f;
        ff::write_unit(listing, "(4i4,i6,8f12.4,a,2f14.5)",
                       {R.h, R.k, R.l, R.ivk, tp::ICOD(r, p), y, tp::FF(r, p), q, tp::GGI(r, p), tp::CCI(r, p),
                        tp::ASFA(r, p), tp::BSFA(r, p), tp::CORR(r, p), mark, sth, tp::GAM(r, p)});
        bad_layout = true;
      } else {
        const int ints[5] = {R.h, R.k, R.l, R.ivk, tp::ICOD(r, p)};
        const float reals[7] = {y, R.Ical, R.Imag, q, tp::CORR(r, p), sth, R.L};
        detail::observation_row(rec, counted, ints, reals);
        un::write_record(listing, rec);
        bad_layout = true;
      }
      // With a largest deviation of 5 the rows beyond 3 are listed, on either side. The comparison
      // is strict, so a phase in perfect agreement lists nothing.
      if (bad_layout && !calc_only && std::fabs(q) > 0.6f * max_dsig) {
        const int ints[5] = {R.h, R.k, R.l, R.ivk, tp::ICOD(r, p)};
        const float reals[3] = {y, R.Ical, q};
        detail::bad_row(rec, ints, reals);
        un::write_record(bad, rec);
      }
      if (write_fou) {
        // The closing row is a member as well and joins the group last, so that the loop below
        // covers the whole observation.
        group.push_back(R);
        // The sign of JFOU does not change the layout of the rows; it only decides about the phase
        // heading above.
        const int code_f = std::abs(tp::JFOU(p));
        auto line = [&](int hh, int kk, int ll, float Fc, float phase, float Fo, float sg, float s, float a,
                        float b) {
          // Lists 1, 3 and 4 are read by words: an index of -100 (which
          // fills I4) or a value that would fill its field or overflow it is
          // set apart from the one before (fexpu::apart_int,
          // fexpu::apart_real). List 5 is read back by columns for the merge:
          // its indices keep their I4 fields, its values their widths.
          const auto ids = [&](int w) {
            return "i" + std::to_string(w) + "," + fexpu::apart_int(kk, w) + "," + fexpu::apart_int(ll, w);
          };
          const auto reals = [](std::initializer_list<float> vs, int w, int d) {
            // Each field brings its own comma, so the result can be attached directly to the index
            // fields. The values given here must be the ones written, since the width is chosen
            // from them.
            std::string f;
            for (float x : vs) f += "," + fexpu::apart_real(x, w, d);
            return f;
          };
          switch (code_f) {
            case 1:
              ff::write_unit(fou, "(" + ids(5) + reals({Fc, phase, Fo, sg}, 10, 4) + ")", {hh, kk, ll, Fc, phase, Fo, sg});
              break;
            case 2: {
              std::vector<std::string> row;
              // A false return means that the reflection has no usable sigma. It is counted, and
              // the number goes to the listing at the end.
              if (fexpu::shelx_row(row, hh, kk, ll, Fo, sg)) un::write_record(fou, row[0]);
              else ++no_sigma;
              break;
            }
            case 3:
              ff::write_unit(fou, "(" + ids(4) + reals({a, b, Fo}, 10, 4) + ",f8.5)", {hh, kk, ll, a, b, Fo, s});
              break;
            case 4: ff::write_unit(fou, "(" + ids(4) + reals({Fo, Fc, phase}, 12, 4) + ")", {hh, kk, ll, Fo, Fc, phase}); break;
            case 5:
              ff::write_unit(fou, "(3i4" + reals({Fc, phase, Fo, sg, s}, 14, 6) + ")",
                             {hh, kk, ll, Fc, phase, Fo, sg, s});
              break;
            default: break;
          }
        };
        if (flip) {
          // A ratio yields no observed F, so the calculated one is written in both places with a
          // very small sigma. The phase is converted from radians to degrees.
          const float Fc = std::sqrt(tp::ASFA(r, p) * tp::ASFA(r, p) + tp::BSFA(r, p) * tp::BSFA(r, p));
          line(R.h, R.k, R.l, Fc, 57.29578f * tp::PHASEN(r, p), Fc, 1.0e-6f, sth, tp::ASFA(r, p), tp::BSFA(r, p));
        } else {
          // The observed intensity is shared out in proportion to the calculated one: y 400
          // against a sum of 100 gives 2, and every member gets twice its Fc. If either is not
          // positive, Fo equals Fc.
          const float kappa = Gf > 0.0f && y > 0.0f ? std::sqrt(y / Gf) : 1.0f;
          for (const row_values& m : group) {
            const int j = m.r;
            if (tp::ICOD(j, p) == 0) continue;
            const float Fc = std::sqrt(std::max(tp::FF(j, p), 0.0f));
            const float Fo = Fc * kappa;
            // Fo of every member is kappa Fc: its deviation is Fo times the
            // relative deviation of the observation, halved.
            float sg = y > 0.0f ? Fo * sig / (2.0f * y) : 0.0f;
            // With Fo 20, sigma 40 and y 400 the line above gives 1.0. The floor of a thousandth
            // of Fo replaces smaller values, among them the 0 of an observation that is not
            // positive.
            sg = std::max(sg, 0.001f * Fo);
            line(m.h, m.k, m.l, Fc, 57.29578f * tp::PHASEN(j, p), Fo, sg, tp::REFS(j, 4, p), tp::ASFA(j, p),
                 tp::BSFA(j, p));
          }
        }
      }
    }
    // The next observation must start with an empty group and a zero sum, whatever the mode and
    // kind of this one.
    group.clear();
    G = 0.0;
  }

  if (mode == 1) {
    // The merge works on the rows of all phases, so it waits for the last one. The unit is flushed
    // first, so that rows still in the buffer are in the file when it is read back.
    if (tp::JFOU(p) == 5 && tp::ICRYG != 0 && ph == tp::NPHASE && un::is_connected(fou)) {
      un::flush_unit(fou);
      reflections_mod::merge_reflections(fou, 1);
    }
    un::close_unit(bad);
    if (write_prf) un::close_unit(prf);
    if (no_sigma > 0)
      ff::write_unit(listing, "(/,a,i6,a)",
                     {" => ", no_sigma, " reflections without a standard deviation left out of the SHELX reflection file"});
  }

  // Agreement factors; a zero denominator leaves a factor undefined.
  agreement F;
  // The unweighted denominators were summed before this call; the weighted ones come from the loop
  // above, since they depend on the current variances.
  F.RF = ratio100(A[0], tp::SUMIF(ph));
  F.RF2 = ratio100(A[1], tp::SUMIF2(ph));
  const int dof = tp::NOBSERV(ph) - tp::n_atom_refined(ph);
  // With a weighted sum of 180, 100 observations and 10 refined parameters this gives 2. Without
  // degrees of freedom it is undefined.
  F.chi2 = dof > 0 ? static_cast<float>(A[2] / dof) : -1.0f;
  F.RF2w = root100(A[2], w2);
  tp::SUMIF2W(ph) = static_cast<float>(w2);
  tp::SUMIF2W_F(ph) = static_cast<float>(w2f);
  tp::SUMIF2W_S(ph) = static_cast<float>(w2s);
  // Both partial sets need propagation vectors and a denominator above 1; otherwise their factors
  // keep the initial values of the structure.
  if (tp::NVK(ph) != 0) {
    if (tp::SUMIF_F(ph) > 1.0f)
      F.RF_f = ratio100(A[3], tp::SUMIF_F(ph)), F.RF2_f = ratio100(A[4], tp::SUMIF2_F(ph)),
      F.RF2w_f = root100(A[5], w2f);
    if (tp::SUMIF_S(ph) > 1.0f)
      F.RF_s = ratio100(A[6], tp::SUMIF_S(ph)), F.RF2_s = ratio100(A[7], tp::SUMIF2_S(ph)),
      F.RF2w_s = root100(A[8], w2s);
  }
  // The full set is kept with its marks for undefined, while the two values stored below have
  // these replaced by 0.
  last_agreement = F;
  // Only defined values set the next cycle's variances and the stored R.
  tp::chi2_intens(ph) = F.chi2 >= 0.0f ? F.chi2 : 0.0f;
  tp::R_braggs(ph, p) = F.RF2 >= 0.0f ? F.RF2 : 0.0f;

  if (mode == 0 || mode == 1) {
    std::vector<std::string> block;
    block.push_back(ff::write("(' => Phase:',i3)", {ph}));
    if (std::abs(ipow) < 2 && flip) {
      block.push_back(" =>    RFlip-factor  = 100 x      Sum{|Flipobs-Flipcalc|}   /Sum{|1.0-Flipobs|} = " + g93(F.RF2));
      block.push_back(" =>    RFlipW-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2}/Sum{w|Flipobs|^2}) = " +
                      g93(F.RF2w));
      block.push_back(" =>    Chi2(I+/I-)   =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)             = " +
                      g93(F.chi2));
    } else {
      block.push_back(" =>    RF2 -factor : " + g93(F.RF2));
      block.push_back(" =>    RF2w-factor : " + g93(F.RF2w));
      if (std::abs(ipow) < 2) block.push_back(" =>    RF  -factor : " + g93(F.RF));
      block.push_back(" =>    Chi2(Intens): " + g93(F.chi2));
    }
    // The console gets the factors in mode 0 alone. In mode 1 the same block goes to the summary
    // as well as to the listing.
    if (mode == 0) {
      io::message_cons(" => Phase:", ph, 0.0f, 1);
      if (std::abs(ipow) < 2 && flip) {
        console(" =>    RFlip -factor : ", F.RF2);
        console(" =>    RFlipW-factor : ", F.RF2w);
        console(" =>    Chi2(I+/I-)   : ", F.chi2);
      } else {
        console(" =>    RF2 -factor : ", F.RF2);
        console(" =>    RF2w-factor : ", F.RF2w);
        if (std::abs(ipow) < 2) console(" =>    RF  -factor : ", F.RF);
        console(" =>    Chi2(Intens): ", F.chi2);
        if (std::abs(ipow) < 2 && tp::NVK(ph) != 0) {
          console(" => RF2-satellites : ", F.RF2_s);
          console(" => RF -satellites : ", F.RF_s);
        }
      }
      for (const auto& l : block) un::write_record(listing, l);
    } else {
      for (const auto& l : block) un::write_record(summary, l);
      for (const auto& l : block) un::write_record(listing, l);
      if (std::abs(ipow) < 2 && !flip && tp::NVK(ph) != 0) {
        const std::vector<std::string> fund = {" =>    RF2 - fundamental reflections: " + g93(F.RF2_f),
                                               " =>    RF  - fundamental reflections: " + g93(F.RF_f),
                                               " =>    RF2w- fundamental reflections: " + g93(F.RF2w_f)};
        const std::vector<std::string> sat = {" =>    RF2 - satellite   reflections: " + g93(F.RF2_s),
                                              " =>    RF  - satellite   reflections: " + g93(F.RF_s),
                                              " =>    RF2w- satellite   reflections: " + g93(F.RF2w_s)};
        for (const auto* v : {&fund, &sat}) {
          for (const auto& l : *v) un::write_record(summary, l);
          for (const auto& l : *v) un::write_record(listing, l);
        }
      }
    }
  }
  // This has to follow the loop over the rows, which has filled FOBS with calculated values. It
  // does not depend on the mode.
  if (calc_only) write_hkl_sx(ph, p);
  return tp::chi2_intens(ph);
}

namespace {

// Name of that file.
std::string calculated_file_name(int ph) {
  // With several phases the number keeps the files apart: phase 2 writes the code followed by
  // "2.int".
  const std::string code = rtrim(io::FILENAM);
  return tp::NPHASE > 1 ? code + std::to_string(ph) + ".int" : code + ".int";
}

}  // namespace

// Writes FOBS as the calculated value, so integ_output must have replaced the observations before.
// The lines are collected first and the file is written in one call at the end.
void write_hkl_sx(int ph, int p) {
  std::vector<std::string> lines;
  std::string t = tp::TITLE;
  t.resize(80, ' ');
  lines.push_back(t);
  // The number of vectors decides the columns. Without vectors the rows have three indices,
  // otherwise a fourth integer names the vector. The same string is the second line of the file
  // and the format of the rows, so the two cannot disagree.
  const int nvk = tp::NVK(ph);
  // The format line describes the reflection lines exactly.
  const char* fmt = nvk == 0 ? "(3i4,2f13.4,i3,4f8.4)" : "(4i4,2f13.4,i3,4f8.4)";
  lines.push_back(fmt);
  // The 1 at the end of the values announces that three lines of the matrix follow. Without a
  // matrix both the number and its heading are absent.
  if (tp::Ub_given(ph)) {
    lines.push_back("!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
    lines.push_back(ff::write("(f8.4,2i8,2f10.5,i5)",
                              {tp::R_LAMBDA(ph), tp::ITYPDATA(ph), tp::IPOW(ph), tp::polarp, tp::polarm, 1}));
    for (int i = 1; i <= 3; ++i)
      lines.push_back(ff::write("(3f9.4)", {tp::UB_MAT(i, 1, ph), tp::UB_MAT(i, 2, ph), tp::UB_MAT(i, 3, ph)}));
  } else {
    lines.push_back("!  Lambda  Itypdata  iPow ");
    lines.push_back(ff::write("(f8.4,2i8)", {tp::R_LAMBDA(ph), tp::ITYPDATA(ph), tp::IPOW(ph)}));
  }
  if (nvk != 0) {
    lines.push_back(ff::write("(i5)", {nvk}));
    for (int v = 1; v <= nvk; ++v)
      lines.push_back(ff::write("(i5,3f10.5)", {v, tp::PVK(ph, v, 1), tp::PVK(ph, v, 2), tp::PVK(ph, v, 3)}));
  }
  // The column heading is a comment line, so that the reader passes over it.
  lines.push_back(nvk == 0 ? "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)"
                           : "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  // The same descending order as in integ_output, and the same unpacking of the indices.
  const phase_rows rr = rows_of(ph);
  for (int r = rr.hi; r >= rr.lo; --r) {
    const int v = std::abs(tp::IREFS(r, p));
    const int h = ((v / 65536) % 256) - 128, k = ((v / 256) % 256) - 128, l = (v % 256) - 128;
    // The format has four fields at the end, but two values are written; zeros fill the rest. The
    // sigma of 0.1 and the code 1 are constants, equal for each reflection.
    const float zero = 0.0f;
    if (nvk == 0)
      lines.push_back(ff::write(fmt, {h, k, l, tp::FOBS(r, p), 0.1f, 1, tp::CORR(r, p), tp::GAM(r, p), zero, zero}));
    else
      lines.push_back(ff::write(fmt, {h, k, l, tp::IHKL(r, p), tp::FOBS(r, p), 0.1f, 1, tp::CORR(r, p),
                                      tp::GAM(r, p), zero, zero}));
  }
  std::string msg;
  const std::string name = calculated_file_name(ph);
  if (un::write_file_replacing(name, lines, &msg) != 0)
    io::stop_cond(" Error writing the calculated reflection file " + name + " (" + msg + ")", 1);
}

}  // namespace engine::integrated_mod
