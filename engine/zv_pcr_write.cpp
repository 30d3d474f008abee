// write_pcr: the control file written back from the parameter model, the
// header, the global block and the closing block (the phase blocks are in
// zv_pcr_write_phase.cpp), and the end-of-run choice between rewriting the
// control file and writing the ".new" file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "crystlib/farray_pages.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"
#include "engine/zv_pcr.h"
#include "engine/peak_shapes.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using namespace engine::tessival_params;
using namespace engine::tessival_inout;

namespace detail {

// ---------------------------------------------------------------- records

namespace {

bool overflowed(std::string_view t) { return !t.empty() && t.find_first_not_of('*') == std::string_view::npos; }

std::string edit(char kind, int w, int d) {
  std::string fmt = "(";
  fmt += kind;
  fmt += std::to_string(w);
  if (kind != 'I') fmt += "." + std::to_string(d);
  return fmt + ")";
}

// The value the reader takes from a written field.
bool reads_back(const std::string& t, float v) {
  float r = 0.0f;
  if (ff::read(t, "*", {r}).iostat != 0) return false;
  return r == v;
}

// Appends to t the text of the statement (Fw.d) or (Iw), for 1 <= w <= 64
// (d >= 0) formed by the fixed-column writers, whose records are the
// statement's: no format text is built and looked up for each field. Any
// other field goes through its format.
void append_field_text(std::string& t, char kind, float rv, int iv, int w, int d) {
  if (kind == 'F' && w >= 1 && w <= 64 && d >= 0) {
    ff::append_adjacent_fixed_records_text(t, std::span<const float>(&rv, 1), 1, w, d);
  } else if (kind == 'I' && w >= 1 && w <= 64) {
    ff::append_int_records_text(t, std::span<const int>(&iv, 1), 1, w);
  } else {
    t += kind == 'I' ? ff::write(edit(kind, w, d), {iv}) : ff::write(edit(kind, w, d), {rv});
    return;
  }
  t.pop_back();  // the record's newline
}

}  // namespace

pcr_record& pcr_record::field(char kind, float rv, int iv, int w, int d) {
  if (kind != 'I' && !std::isfinite(rv)) nonfinite_ = true;
  // The field is formed at the record's end, widened there while it
  // overflows; a blank goes before it when neither it nor the record has one
  // where they meet.
  const std::size_t at = s_.size();
  for (;; ++w) {
    s_.resize(at);
    append_field_text(s_, kind, rv, iv, w, d);
    if (!overflowed(std::string_view(s_).substr(at))) break;
  }
  if (at > 0 && s_[at - 1] != ' ' && s_[at] != ' ') s_.insert(at, 1, ' ');
  return *this;
}

pcr_record& pcr_record::a(std::string_view text) {
  s_ += text;
  return *this;
}

pcr_record& pcr_record::x(int n) {
  s_.append(static_cast<std::size_t>(n), ' ');
  return *this;
}

pcr_record& pcr_record::i(int v, int w) { return field('I', 0.0f, v, w, 0); }
pcr_record& pcr_record::f(float v, int w, int d) { return field('F', v, 0, w, d); }
pcr_record& pcr_record::e(float v, int w, int d) { return field('E', v, 0, w, d); }
pcr_record& pcr_record::g(float v, int w, int d) { return field('G', v, 0, w, d); }

pcr_record& pcr_record::f_exact(float v, int w, int d) {
  // Decimals are added while the field does not read back to the value;
  // past nine decimals the exponent form with nine digits is taken.
  for (int dd = d; dd <= 9; ++dd) {
    int ww = w + (dd - d);
    std::string t;
    for (;; ++ww) {
      t.clear();
      append_field_text(t, 'F', v, 0, ww, dd);
      if (!overflowed(t)) break;
    }
    if (reads_back(t, v)) return field('F', v, 0, ww, dd);
  }
  return field('E', v, 0, 16, 9);
}

pcr_record& pcr_record::e_exact(float v, int w, int d) {
  for (int dd = d; dd < 9; ++dd) {
    if (reads_back(ff::write(edit('E', w + (dd - d), dd), {v}), v)) return field('E', v, 0, w + (dd - d), dd);
  }
  return field('E', v, 0, w + (9 - d), 9);
}

// ---------------------------------------------------------------- refusals

void pcr_writer::refuse(std::string_view why) {
  if (refusal.empty()) refusal = std::string(why);
}

void pcr_writer::put(const pcr_record& r) {
  if (r.nonfinite()) refuse("A value of the line '" + crystlib::trim(r.str()) + "' is not a finite number");
  lines.push_back(r.str());
}

bool pcr_writer::word(std::string_view what, std::string_view t, int len) {
  const std::string v = crystlib::rtrim(t);
  std::string why;
  if (v.empty())
    why = "is empty";
  else if (v.find_first_of(" \t") != std::string::npos)
    why = "holds a blank";
  else if (static_cast<int>(v.size()) > len)
    why = "is longer than " + std::to_string(len) + " characters";
  else if (v.front() == '!' || v.front() == '#')
    why = "begins with a comment mark";
  if (why.empty()) return true;
  refuse(std::string(what) + " '" + v + "' " + why + ": it would not read back as one item");
  return false;
}

namespace {

// Number of phase blocks the file gets: none when the file announced none
// (Nph 0, which the reader takes as one empty phase), else Nph.
int phases_to_write() { return nph_file == 0 ? 0 : NPHASE; }

}  // namespace

}  // namespace detail

namespace {

using detail::pcr_record;
using detail::pcr_writer;

// The multi-pattern comment lines end with the pattern number in two or
// three columns.
std::string patt2(int i) { return ff::write("(i2)", {i}); }
std::string patt3(int i) { return ff::write("(i3)", {i}); }

bool single_form() { return S_format && N_PATT == 1; }

int signed_nba(int i) { return ISBAC(i) < 0 ? -NBCKGD(i) : NBCKGD(i); }

// The control-file code without its directory, as the header names it.
std::string code_name() {
  const std::string code = crystlib::rtrim(FILENAM);
  const auto slash = code.find_last_of("/\\");
  return slash == std::string::npos ? code : code.substr(slash + 1);
}

void write_header(pcr_writer& out) {
  // The title line holds its 80 characters, as the file gives them.
  out.text(crystlib::pad(TITLE, len_TITLE));
  // The chi-square of the run that writes the file; without one (a file
  // saved by the editor) the one the file recorded is kept, so that the
  // next run compares against it.
  const float chi2 = T_CHI2 > 0.0f ? T_CHI2 : T_CHI2_ini;
  if (chi2 > 0.0f) out.put(pcr_record().a("! Current global Chi2 (Bragg contrib.) = ").e_exact(chi2, 14, 4));
  if (single_form())
    out.text("! Files => DAT-file: " + crystlib::rtrim(FILEDAT(1)) + ",  PCR-file: " + code_name());
}

// Items 1 to 11 of the global block: pattern count and weights, job flags,
// file names, output options, instrument lines, refinement control and
// ranges, background points, excluded regions, scattering factors.
void write_patterns_and_jobs(pcr_writer& out) {
  const int opt = Optimize ? 1 : 0, aut = Automatic ? 1 : 0;
  const int nph = detail::phases_to_write();
  if (single_form()) {
    out.text("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    pcr_record r;
    for (int v : {JOBTYP(1), NPROF(1), nph, signed_nba(1), NEXCRG(1), NSCAT(1), NORI(1), IDUM, IWGT(1), ILOR(1), IASG,
                  IRESO(1), ISTEP(1), NRELL, ICRYG, IXUNIT(1), ICORR(1), opt, aut})
      r.i(v, 4);
    out.put(r);
  } else {
    // The flags stand from column 19, the weights from column 8: the reader
    // takes them from columns 15 and 6 on.
    pcr_record np;
    np.a("NPATT  ").i(N_PATT, 5).x(6);
    for (int i = 1; i <= N_PATT; ++i) np.i(AFFpat(i), 2);
    out.put(np.a(" <- Flags for patterns (1:refined, 0: excluded)"));
    pcr_record wp;
    wp.a("W_PAT  ");
    for (int i = 1; i <= N_PATT; ++i) wp.f_exact(W_pat(i), 6, 3);
    out.put(wp);
    out.text("!Nph Dum Ias Nre Cry Opt Aut");
    pcr_record g;
    for (int v : {nph, IDUM, IASG, NRELL, ICRYG, opt, aut}) g.i(v, 4);
    out.put(g);
    out.text("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm");
    for (int i = 1; i <= N_PATT; ++i) {
      pcr_record r;
      for (int v : {JOBTYP(i), NPROF(i), signed_nba(i), NEXCRG(i), NSCAT(i), NORI(i), IWGT(i), ILOR(i), IRESO(i),
                    ISTEP(i), IXUNIT(i), ICORR(i), ANM(i)})
        r.i(v, 4);
      out.put(r);
    }
    out.text("!File names of data(patterns) files");
    for (int i = 1; i <= N_PATT; ++i) {
      const std::string name = crystlib::rtrim(FILEDAT(i)) + crystlib::rtrim(EXTDAT(i));
      if (!name.empty() && name.front() == '!')
        out.refuse("The data file name '" + name + "' begins with '!': it would be read as a comment");
      out.text(name);
    }
  }
  out.text("!");
  for (int i = 1; i <= N_PATT; ++i) {
    if (IRESO(i) == 0) continue;
    out.text("!  Resolution file for Pattern# " + patt3(i));
    const std::string name = crystlib::trim(FILERES(i));
    if (name.empty() || name.front() == '!')
      out.refuse("The resolution file name of pattern" + patt3(i) + " is empty or begins with '!'");
    out.text(name);
  }
}

void write_output_options(pcr_writer& out) {
  if (single_form()) {
    out.text("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    pcr_record r;
    for (int v : {IOT(1), IPL(1), IPC(1), MAT, NXT, LST1(1), LST2(1), LST3(1), NLINC, PL_PRF(1), INSTR(1), JCIL, JSY,
                  JLKH(1), JFOU(1), ISHOR, IANALY(1)})
      r.i(v, 4);
    out.put(r);
  } else {
    out.text("!Mat Pcr NLI Rpa Sym Sho");
    pcr_record g;
    for (int v : {MAT, NXT, NLINC, JCIL, JSY, ISHOR}) g.i(v, 4);
    out.put(g);
    out.text("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int i = 1; i <= N_PATT; ++i) {
      pcr_record r;
      for (int v : {IOT(i), IPL(i), IPC(i), LST1(i), LST2(i), LST3(i), PL_PRF(i), INSTR(i), JLKH(i), JFOU(i),
                    IANALY(i)})
        r.i(v, 4);
      out.put(r);
    }
  }
  out.text("!");
}

void write_instrument_lines(pcr_writer& out) {
  if (ICRYG != 0) return;
  for (int i = 1; i <= N_PATT; ++i) {
    if (IXUNIT(i) > 0) {
      out.text("!  Bkpos      Wdt    Iabscor for Pattern#" + patt3(i));
      out.put(pcr_record().f(BKPOS(i), 12, 3).f(WDT(i), 8, 4).i(IABSCOR(i), 6));
      continue;
    }
    out.text("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt#" + patt2(i));
    const float ratio = IUVW(i) == 1 ? -RATIO(2, i) : RATIO(2, i);
    const float mur = IABSCOR(i) == 4 ? -TMV(i) : TMV(i);
    out.put(pcr_record()
                .f(LAMDA(1, i), 9, 6)
                .f(LAMDA(2, i), 9, 6)
                .f(ratio, 8, 4)
                .f(BKPOS(i), 9, 3)
                .f(WDT(i), 8, 4)
                .f(CTHM(i), 8, 4)
                .f(mur, 8, 4)
                .f(RLIM(i), 8, 2)
                .x(1)
                .f(RKK(i), 9, 4));
    out.text("!");
  }
}

// The range of a pattern by its scattering variable; a variable other than
// time of flight and energy takes the constant-wavelength layout, which the
// reader reads for every pattern.
void put_range(pcr_record& r, int i) {
  if (IXUNIT(i) == 1) {
    r.f(THMIN(i), 12, 4).f(STEP(i), 12, 4).f(THMAX(i), 12, 4);
  } else if (IXUNIT(i) == 2) {
    r.f(THMIN(i), 11, 4).f(STEP(i), 11, 6).f(THMAX(i), 11, 4);
  } else {
    r.f(THMIN(i), 11, 4).f(STEP(i), 11, 6).f(THMAX(i), 11, 4).f(ALPSD(i), 8, 3).f(SENT0(i), 8, 3);
  }
}

void put_control(pcr_record& r) {
  r.i(MCYCLE, 3).x(1);
  for (float v : {EPS, RELAX(1), RELAX(2), RELAX(3), RELAX(4)}) r.f(v, 5, 2).x(1);
}

void write_refinement_control(pcr_writer& out) {
  if (single_form()) {
    const char* head = IXUNIT(1) == 1   ? "    TOF-min      <Step>       TOF-max "
                       : IXUNIT(1) == 2 ? "      Emin       <Step>       Emax    "
                                        : "     Thmin       Step       Thmax    PSD    Sent0";
    out.text(std::string("!NCY  Eps  R_at  R_an  R_pr  R_gl") + head);
    pcr_record r;
    put_control(r);
    put_range(r, 1);
    out.put(r);
  } else {
    out.text("!NCY  Eps  R_at  R_an  R_pr  R_gl");
    pcr_record c;
    put_control(c);
    out.put(c);
    for (int i = 1; i <= N_PATT; ++i) {
      if (IXUNIT(i) == 1)
        out.text("!    TOF-min      <Step>       TOF-max  -> Patt#:" + patt2(i));
      else if (IXUNIT(i) == 2)
        out.text("!      Emin      <Step>       Emax    -> Patt#:" + patt2(i));
      else
        out.text("!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:" + patt2(i));
      pcr_record r;
      put_range(r, i);
      out.put(r);
    }
  }
  out.text("!");
}

void write_background_points(pcr_writer& out) {
  if (ICRYG != 0) return;
  for (int i = 1; i <= N_PATT; ++i) {
    const int nba = signed_nba(i);
    if (nba >= 2 || nba <= -5) {
      out.text("!2Theta/TOF/E(Kev)   Background  for Pattern#" + patt3(i));
      for (int j = 1; j <= NBCKGD(i); ++j) {
        pcr_record r;
        r.x(1).f(POS(j, i), 12, 3).x(1).f(GLB(12 + j, i), 12, 3);
        if (nba >= 2) r.x(1).f(AGLB(12 + j, i), 12, 3);
        out.put(r);
      }
      out.text("! ");
    }
    if (NEXCRG(i) > 0) {
      out.text("! Excluded regions (LowT  HighT) for Pattern#" + patt3(i));
      for (int j = 1; j <= NEXCRG(i); ++j) out.put(pcr_record().f(ALOW(j, i), 12, 2).f(AHIGH(j, i), 12, 2));
      out.text("! ");
    }
  }
}

void write_scattering_factors(pcr_writer& out) {
  for (int i = 1; i <= N_PATT; ++i) {
    if (NSCAT(i) == 0) continue;
    int npoint = 0;  // points of the earlier coefficient entries of the pattern
    out.text("! Additional scattering factors for Pattern#" + patt3(i));
    const bool neutron = std::abs(JOBTYP(i)) == 1 || std::abs(JOBTYP(i)) == 3;
    for (int k = 1; k <= std::min(std::abs(NSCAT(i)), N_SPE); ++k) {
      out.word("The species name of an additional scattering factor", NAM(k, i), len_NAM);
      out.put(pcr_record()
                  .a(crystlib::pad(NAM(k, i), len_NAM))
                  .x(1)
                  .f(DFP(k, i), 10, 5)
                  .x(1)
                  .f(DFPP(k, i), 10, 5)
                  .i(ITY(k, i), 4));
      if ((neutron && ITY(k, i) == 0) || ITY(k, i) == 2) continue;
      if (NSCAT(i) > 0) {
        // The points of the entry, each on a line whose third value is zero,
        // then the coefficients: the reader takes a line whose third value is
        // zero for a point, not for the coefficients.
        if (NPSC(k, i) < 0 || npoint + NPSC(k, i) > N_FORM) {
          out.refuse("The points of the scattering factor '" + crystlib::rtrim(NAM(k, i)) + "' in pattern" +
                     patt3(i) + " exceed the pattern's point list");
          return;
        }
        for (int m = 1; m <= NPSC(k, i); ++m) {
          ++npoint;
          out.put(pcr_record()
                      .f_exact(POSI(npoint, i), 12, 5)
                      .x(1)
                      .f_exact(SCAT(npoint, i), 12, 5)
                      .x(1)
                      .f(0.0f, 12, 5));
        }
        pcr_record r;
        for (int m = 1; m <= 9; ++m) {
          r.f(AC(m, k, i), 12, 5);
          if (m < 9) r.x(1);
        }
        float a2 = 0.0f;
        if (ff::read(ff::write("(F12.5)", {AC(3, k, i)}), "*", {a2}).iostat != 0 || std::fabs(a2) <= 1.0e-6f)
          out.refuse("The form-factor coefficient A2 of '" + crystlib::rtrim(NAM(k, i)) + "' in pattern" + patt3(i) +
                     " is zero: the coefficient line would be read as a point of a table");
        out.put(r);
      } else {
        for (int m = 1; m <= NPSC(k, i); ++m) {
          if (std::fabs(STAR(m, k, i) + 100.0f) <= 0.0001f)
            out.refuse("A sin(theta)/lambda of -100 in the form-factor table of '" + crystlib::rtrim(NAM(k, i)) +
                       "' would end the table");
          out.put(pcr_record().f(STAR(m, k, i), 8, 3).x(1).f(AC(m, k, i), 12, 5));
        }
        out.text("  -100.0");
      }
    }
  }
}

// The bank angle of a time-of-flight or energy pattern: as 2theta in
// degrees when that reads back to the same angle and to the same 2 sin(theta)
// (the reader takes a value not above 2 for 2 sin(theta)), else as
// 2 sin(theta) itself with the digits that read back.
void put_bank(pcr_record& r, int i) {
  const float deg = TOFTET(i);
  if (deg > 2.0f) {
    const std::string t = ff::write("(F10.3)", {deg});
    float back = 0.0f;
    if (ff::read(t, "*", {back}).iostat == 0 && back > 2.0f && back == deg &&
        2.0f * crystlib::math_gen::sind_sp(back / 2.0f) == GLB(9, i)) {
      r.f(deg, 10, 3);
      return;
    }
  }
  r.f_exact(GLB(9, i), 10, 4);
}

void write_zero_group(pcr_writer& out, int i) {
  out.text("!");
  if (IXUNIT(i) == 1 || IXUNIT(i) == 2) {
    if (IXUNIT(i) == 1 && IRESO(i) == 5) {
      out.text("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
      out.put(pcr_record()
                  .a("!")
                  .f(zero_i(i) + GLB(1, i), 14, 5)
                  .f(DTT1(i), 14, 5)
                  .f(DTT2(i), 14, 5)
                  .f(TOFTET(i), 14, 5));
    } else if (IXUNIT(i) == 1 && IRESO(i) == 6) {
      out.text("! Instrumental       Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
      out.put(pcr_record().a("!             ").f(DTT1(i), 14, 5).f(TOFTET(i), 14, 5));
      out.text("! Instrumental    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
      out.put(pcr_record()
                  .a("!             ")
                  .f(DTT1t(i), 14, 5)
                  .f(DTT2t(i), 14, 5)
                  .f(xcross_i(i) + GLB(7, i), 14, 5)
                  .f(wcross_i(i) + GLB(8, i), 14, 5));
    }
    if (IXUNIT(i) == 1)
      out.text("!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank  -> Patt#" + patt2(i));
    else
      out.text("!    Zero    Code      StE1    Code      StE2    Code    2sinTh  -> Patt#" + patt2(i));
    pcr_record r;
    for (int k = 1; k <= 3; ++k) r.f(GLB(k, i), 10, 3).f(AGLB(k, i), 8, 2);
    put_bank(r, i);
    // The reader takes MORE from the ninth item of the line: a set MORE is
    // written behind the (fixed) code of the bank angle.
    if (IGLMORE(i) != 0) r.f(0.0f, 8, 2).i(IGLMORE(i), 4);
    out.put(r);
    if (peak_shapes::traits(NPROF(i)).tof_two_stage) {
      out.text("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
      pcr_record v, c;
      for (int k = 4; k <= 8; ++k) {
        v.f(GLB(k, i), 14, 4);
        c.f(AGLB(k, i), 14, 2);
      }
      out.put(v);
      out.put(c);
    }
    return;
  }
  out.text("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt#" + patt2(i));
  pcr_record r;
  for (int k = 1; k <= 3; ++k) r.f(GLB(k, i), 9, 5).f(AGLB(k, i), 7, 2);
  r.f(GLB(9, i), 9, 6).f(AGLB(9, i), 8, 2).i(IGLMORE(i), 4);
  out.put(r);
}

// A pair of lines: values of slots first..first+n-1 and their codewords.
void coefficient_pair(pcr_writer& out, int i, int first, int n, char kind, int w, int d, int wc, int dc) {
  pcr_record v, c;
  for (int k = first; k < first + n; ++k) {
    if (kind == 'E')
      v.e(GLB(k, i), w, d);
    else
      v.f(GLB(k, i), w, d);
    c.f(AGLB(k, i), wc, dc);
  }
  out.put(v);
  out.put(c);
}

void write_pattern_globals(pcr_writer& out) {
  if (ICRYG != 0) return;
  for (int i = 1; i <= N_PATT; ++i) {
    write_zero_group(out, i);
    if (IGLMORE(i) == 1 || IGLMORE(i) == 3) {
      out.text("!");
      out.text("! Microabsorption coefficients for Pattern#" + patt3(i));
      out.text("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      pcr_record r;
      for (int k = 10; k <= 12; ++k) r.f(GLB(k, i), 8, 4).f(AGLB(k, i), 8, 2);
      out.put(r);
    }
    if (IGLMORE(i) == 2 || IGLMORE(i) == 3) {
      out.text("!");
      out.text("! Number and coefficients of profiles contributing to background of Pattern#" + patt3(i));
      const int n = std::clamp(NBk_pr(i), 0, 10);
      pcr_record v, c;
      v.i(n, 4);
      c.x(4);
      for (int k = 1; k <= n; ++k) {
        v.f(GLB(212 + k, i), 12, 4);
        c.f(AGLB(212 + k, i), 12, 4);
      }
      // The codeword line is read as a data line: without profiles it
      // carries one 0, so that it is not taken for an empty line.
      if (n == 0) c.f(0.0f, 12, 4);
      out.put(v);
      out.put(c);
      if (n > 0 && !crystlib::rtrim(FILEBKG(1, i)).empty()) {
        out.text("! Codes of files containing additional background profiles");
        pcr_record f;
        f.x(4);
        for (int k = 1; k <= n; ++k) {
          out.word("The code of a background-profile file", FILEBKG(k, i), 9);
          f.a(crystlib::rtrim(FILEBKG(k, i))).x(2);
        }
        out.put(f);
      }
    }
    const int nba = signed_nba(i);
    if (nba == -2) {
      out.text("!");
      out.put(pcr_record().f(FWINDOW(i), 10, 2).a("    Window for Fourier filtering for Pattern#" + patt3(i)));
    }
    if (nba == 0 || nba == -1 || nba == -3 || nba == -4) {
      out.text("!   Background coefficients/codes  for Pattern#" + patt3(i));
      coefficient_pair(out, i, 13, 6, 'E', 12, 5, 12, 3);
      if (nba == -3 || nba == -4) coefficient_pair(out, i, 19, 6, 'E', 12, 5, 12, 3);
      if (nba == -1) {
        out.text("!  Additional background coefficients/codes for Pattern#" + patt3(i));
        coefficient_pair(out, i, 25, 6, 'E', 12, 5, 12, 3);
        coefficient_pair(out, i, 31, 6, 'E', 12, 5, 12, 3);
      }
    } else if (nba == 1) {
      out.text("!   Background Tranf_coefficients/codes for Pattern#" + patt3(i));
      coefficient_pair(out, i, 13, 4, 'F', 14, 5, 14, 5);
    }
  }
}

// ---------------------------------------------------------------- closing block

void write_limits(pcr_writer& out) {
  if (NRELL == 0) return;
  const bool search = std::abs(ICRYG) > 2;
  out.text(search ? "! Limits for selected parameters (+ steps & BoundCond for SA):" : "! Limits for selected parameters :");
  for (int j = 1; j <= NRELL; ++j) {
    const int p = ILI(j);
    if (p < 1 || p > MaxPARAM) {
      out.refuse("A limit line names parameter " + std::to_string(p) + ", outside 1 to " + std::to_string(MaxPARAM));
      continue;
    }
    const std::string name = crystlib::rtrim(NAMPAR(p));
    // The name is read as the line's sixth item: one word. Leading blanks
    // (the first listing right-justifies the names of a search) are skipped
    // by the reader.
    const std::string word = crystlib::trim(name);
    if (!word.empty()) out.word("The name of limited parameter " + std::to_string(p), word, len_NAMPAR);
    out.put(pcr_record()
                .i(p, 4)
                .f(VLIM1(p), 12, 4)
                .f(VLIM2(p), 12, 4)
                // The step and boundary condition serve only a search, but the
                // reader takes them in every mode: a least-squares run keeps
                // them for the next search.
                .f(j <= steppar.size() ? steppar(j) : 0.0f, 12, 4)
                .i(j <= bound_cond.size() ? bound_cond(j) : 0, 4)
                .x(2)
                .a(crystlib::pad(name, len_NAMPAR)));
  }
}

void write_search_settings(pcr_writer& out) {
  if (std::abs(ICRYG) == 2) {
    out.text("! Nconfg   Nsolu  Num_Ref  Nscalef");
    out.put(pcr_record().i(NCONFG, 8).i(NSOLU, 8).i(NSELR, 8).i(NSCALEF, 8));
  } else if (std::abs(ICRYG) == 3) {
    const int seed = seed_sa(1);
    out.text(seed == 0 ? "! T_ini   Anneal  Accept NumTemps NumThCyc InitConf"
                       : "! T_ini   Anneal  Accept NumTemps NumThCyc InitConf  Seed_Random");
    pcr_record a;
    a.f(T_ini, 8, 3).f(ANNEAL, 8, 3).f(ACCEPT, 8, 3).i(NUM_TEMPS, 9).i(NUM_therm, 9).i(initconfig, 9);
    if (seed != 0) a.i(seed, 13);
    out.put(a);
    out.text("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    out.put(pcr_record().i(NCONFG, 8).i(NSOLU, 8).i(NSELR, 8).i(NSCALEF, 8).i(nalgor, 8));
    out.text("! ISwap     Var-Real/Imag");
    out.put(pcr_record().i(ISWAP, 8).i(MCOMPL, 8));
    if (MCOMPL != 0 && ISYM(1) == -2) {
      out.text("! Coefficients for Real/Imag switch");
      for (int k = 1; k <= std::min(MCOMPL, NBASIS); k += 2) {
        pcr_record r;
        r.i(VAR_COMPL(k), 8);
        if (k + 1 <= std::min(MCOMPL, NBASIS)) r.i(VAR_COMPL(k + 1), 8);
        out.put(r);
      }
    }
  } else if (ICRYG == 4) {
    out.text("! Parameters for Single X-tal calculations");
    out.text("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    out.put(pcr_record()
                .f(R_LAMBDA(1), 8, 4)
                .i(ITYPDATA(1), 8)
                .i(IPOW(1), 8)
                .f(polarp, 10, 5)
                .f(polarm, 10, 5)
                .i(Ub_given(1) ? 1 : 0, 5));
    if (Ub_given(1)) {
      out.text("! UB_matrix");
      for (int r = 1; r <= 3; ++r)
        out.put(pcr_record().f(UB_MAT(r, 1, 1), 12, 6).f(UB_MAT(r, 2, 1), 12, 6).f(UB_MAT(r, 3, 1), 12, 6));
    }
  }
}

void write_linear_restraints(pcr_writer& out) {
  if (NLINC <= 0) return;
  out.put(pcr_record().a("!  Set of ").i(NLINC, 2).a(" linear restraints:"));
  out.text("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
  for (int n = 1; n <= std::min(NLINC, N_LINC); ++n) {
    out.word("The identifier of linear restraint " + std::to_string(n), name_linc(n), len_name_linc);
    out.put(pcr_record()
                .a(crystlib::pad(name_linc(n), len_name_linc))
                .i(num_coef(n), 3)
                .f(val_lin(n), 16, 6)
                .f(sval_lin(n), 16, 6)
                .a("          -> Current calculated value: ")
                .f(val_linc(n), 16, 6));
    pcr_record c;
    const int nc = std::clamp(num_coef(n), 0, 10);
    for (int m = 1; m <= nc; ++m) c.f(lin_coef(m, n), 8, 4).i(lin_para(m, n), 3).x(1);
    // The pair line is read as a data line even without pairs.
    if (nc == 0) c.f(0.0f, 8, 4).i(0, 3).x(1);
    out.put(c);
  }
}

void write_plot_lines(pcr_writer& out, int Iscale, int Idif) {
  for (int i = 1; i <= N_PATT; ++i) {
    if (JCIL == 2 || std::abs(LST2(i)) == 4) {
      out.text("!  2Th1/TOF1    2Th2/TOF2  Pattern #" + patt2(i));
      out.put(pcr_record().f(t1_lim(i), 12, 3).f(t2_lim(i), 12, 3));
    }
  }
  for (int i = 1; i <= N_PATT; ++i) {
    if (IPL(i) == 1) {
      out.text("! Iscale    Idif   --> Pattern#" + patt3(i));
      out.put(pcr_record().i(Iscale, 8).i(Idif, 8));
    }
  }
}

void set_message(std::span<const std::string> lines) {
  su::iErr_fmt = 100;
  su::Mess_FindFMT.nlines = 0;
  for (int i = 1; i <= 5; ++i) su::Mess_FindFMT.txt(i).clear();
  for (const std::string& t : lines) {
    if (su::Mess_FindFMT.nlines >= 5) break;
    ++su::Mess_FindFMT.nlines;
    su::Mess_FindFMT.txt(su::Mess_FindFMT.nlines) = crystlib::cut(t, su::message_line_length);
  }
}

void set_message(std::initializer_list<std::string> lines) {
  set_message(std::span<const std::string>(lines.begin(), lines.size()));
}

// The text of a file of these lines.
std::string file_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return text;
}

// The byte that ends a verdict told in full: a copy that stops before it
// ended abnormally.
constexpr char verdict_end = '\0';

// Copies that told their verdict but had not ended when it was taken.
std::vector<pid_t> ending_checks;

void reap_ended_checks() {
  std::erase_if(ending_checks, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
}

// Moves the new process off this processor when others are allowed: a new
// process mostly waits on its parent's processor until the parent waits,
// which makes the check follow the end-of-run writing instead of running
// beside it.
void run_beside(pid_t pid) {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int here = ::sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(here, &allowed)) return;
  CPU_CLR(here, &allowed);
  (void)::sched_setaffinity(pid, sizeof allowed, &allowed);
#else
  (void)pid;
#endif
}

// Turns every descriptor of this process but keep and null itself to null
// (the null device): the process's list of its open descriptors read in
// place, with no block taken from the heap, whose pages a copy of the
// process would copy from its parent at the first write. Nothing is turned
// when the list cannot be read.
#if defined(__GLIBC__)
void turn_to_null(int null, int keep) {
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char buf[4096];
  for (ssize_t n; (n = ::getdents64(dir, buf, sizeof buf)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buf + at);
      at += entry->d_reclen;
      // (The names are the numbers, "." and ".." apart.)
      const char* name = entry->d_name;
      if (*name < '0' || *name > '9') continue;
      int fd = 0;
      for (; *name >= '0' && *name <= '9'; ++name) fd = fd * 10 + (*name - '0');
      // (Each one listed is open: no other thread of this copy closes any.)
      if (fd != dir && fd != keep && fd != null) ::dup2(null, fd);
    }
  }
  ::close(dir);
}
#else
void turn_to_null(int null, int keep) {
  std::vector<int> open_fds;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
    open_fds.push_back(std::atoi(it->path().filename().c_str()));
  for (int fd : open_fds)
    if (fd != keep && fd != null && ::fcntl(fd, F_GETFD) != -1) ::dup2(null, fd);
}
#endif

// A read-back check under way: the copy of this process that reads the
// candidate, and the channel of its answer (pid 0: none was started).
struct reading_check {
  pid_t pid = 0;
  int channel = -1;
};

// Starts reading the lines as a run reads its control file, in a copy of this
// process so that the run's state is left as it is; the run goes on while
// the copy reads. The copy reads them from memory, as a file of that content
// named file (the name its messages give): no file is made for the check.
// The copy writes nothing: every file it has open is turned to the null
// device before it reads. Its message lines, none when it reads the lines,
// are told by reading_verdict.
reading_check start_reading_check(const std::string& file, const std::vector<std::string>& lines) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return {};
  }
  if (pid == 0) {
    // The reader zeroes the model's arrays first: here by dropping their
    // pages, which writing would copy from the parent one by one.
    crystlib::detail::zero_by_dropping_pages(true);
    const int null = ::open("/dev/null", O_RDWR);
    turn_to_null(null, channel[1]);
    std::vector<std::string> why;
    try {
      messages = message_routines{};
      file_error = false;
      if (crystlib::units::open_unit_on_text(detail::pcr_unit, file, file_text(lines)) != 0) {
        why.push_back(" " + file + " cannot be opened");
      } else {
        read_pcr();
        if (su::iErr_fmt != 0)
          for (int k = 1; k <= su::Mess_FindFMT.nlines; ++k) why.push_back(su::Mess_FindFMT.txt(k));
        else if (file_error)
          why.push_back(file_error_mess);
      }
    } catch (const std::exception& e) {
      why.push_back(e.what());
    } catch (...) {
      why.push_back(" The reader stopped");
    }
    std::string text;
    for (const std::string& w : why) text += w + "\n";
    text += verdict_end;
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // The verdict is told: the run need not wait for this copy's exit, which
    // gives back its memory first.
    ::close(channel[1]);
    ::_exit(why.empty() ? 0 : 1);
  }
  reap_ended_checks();
  ::close(channel[1]);
  run_beside(pid);
  return {pid, channel[0]};
}

// Waits for the check: why the reader refuses the file, none when it reads
// it (or when no check could be started).
std::vector<std::string> reading_verdict(reading_check& check) {
  if (check.pid <= 0) return {};
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(check.channel, buf, sizeof buf)) != 0;) {
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(check.channel);
  int status = 0;
  pid_t waited;
  const bool told = !text.empty() && text.back() == verdict_end;
  if (told) {
    // Its lines are the verdict; the copy is reaped now if it has ended,
    // else at the next check.
    text.pop_back();
    while ((waited = ::waitpid(check.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (waited == 0) ending_checks.push_back(check.pid);
  } else {
    while ((waited = ::waitpid(check.pid, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  check = {};
  // (A copy reaped by someone else has told its verdict on the channel
  // alone: no line, the file reads.)
  if (told ? crystlib::trim(text).empty()
           : waited < 0 ? crystlib::trim(text).empty() : WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return {};
  std::vector<std::string> why;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!crystlib::trim(l).empty()) why.push_back(l);
  if (why.empty()) why.push_back(" The reader ended abnormally");
  return why;
}

// The file write_pcr writes: the control file itself with Pcr 1, else the
// ".new" file of the control-file code.
std::string target_file() {
  if (NXT == 1) {
    const std::string open_name = crystlib::units::name_of_unit(detail::pcr_unit);
    if (!open_name.empty()) return open_name;
    return crystlib::rtrim(FILENAM) + ".pcr";
  }
  return crystlib::rtrim(FILENAM) + ".new";
}

}  // namespace

namespace detail {

bool pcr_text(int Iscale, int Idif, std::vector<std::string>& lines) {
  // Codewords held as parameter numbers and multipliers are written as
  // codewords.
  if (code_splitted) tessival_codes::restore_codes();
  pcr_writer out;
  write_header(out);
  write_patterns_and_jobs(out);
  write_output_options(out);
  write_instrument_lines(out);
  write_refinement_control(out);
  write_background_points(out);
  write_scattering_factors(out);
  out.text("!");
  out.put(pcr_record().i(MAXS, 8).a("    !Number of refined parameters"));
  write_pattern_globals(out);
  for (int n = 1; n <= phases_to_write(); ++n) write_phase_block(out, n);
  write_limits(out);
  write_search_settings(out);
  write_linear_restraints(out);
  write_plot_lines(out, Iscale, Idif);
  if (!out.refusal.empty()) {
    set_message({" The control file cannot be written so that it reads back the same:", " " + out.refusal});
    return false;
  }
  lines = std::move(out.lines);
  return true;
}

}  // namespace detail

namespace {
// Why a file cannot be replaced: the file or its directory is read-only.
std::string access_reason(const std::string& file) {
  const std::string path = crystlib::units::native_path(file);
  // The mode decides for the superuser, whom access() lets write anything.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
    return " The file is read-only (permission denied)";
  const std::filesystem::path dir = std::filesystem::path(path).has_parent_path()
                                        ? std::filesystem::path(path).parent_path()
                                        : std::filesystem::path(".");
  if (::access(dir.c_str(), W_OK) != 0) return " Its directory is read-only (permission denied)";
  return " The file cannot be created or replaced";
}
}  // namespace

namespace {

// A rewrite of the control file from its text to its end: the file, the
// name the candidate is checked under, the text, and the check under way.
struct rewrite {
  std::string file;
  std::string refused;
  std::vector<std::string> lines;
  reading_check check;
};

// The text of the new file, written under a name of its own and its
// read-back check started. False (with the message set) when no text can be
// written.
bool begin_rewrite(int Iscale, int Idif, rewrite& r) {
  su::iErr_fmt = 0;
  r.file = target_file();
  if (!detail::pcr_text(Iscale, Idif, r.lines)) return false;
  r.refused = r.file + ".refused";
  // (The outputs still waiting in a batch are put in place first: the
  // reader may read them.)
  if (crystlib::units::finish_replacements() == 0)
    r.check = start_reading_check(crystlib::units::native_path(r.refused), r.lines);
  return true;
}

// The new file replaces the old one only when the reader takes it back; the
// candidate is kept when it is refused. With settling, in a batch of
// outputs, the candidate is written first and the verdict waited for while
// the batch's files go to disk together with it (the wait and the flush
// were one after the other); the file is put in place when the reader takes
// it, its temporary dropped when not.
void end_rewrite(rewrite& r, bool settling = false) {
  std::string what;
  std::vector<std::string> why;
  bool decided = false;
  if (settling && r.check.pid > 0) {
    // (Gone before either outcome: each starts by removing it.)
    std::error_code gone;
    std::filesystem::remove(crystlib::units::native_path(r.refused), gone);
    const std::function<bool()> reads_back = [&] {
      why = reading_verdict(r.check);
      return why.empty();
    };
    decided = crystlib::units::write_file_replacing_if(r.file, r.lines, reads_back) == 0;
    // Put in place, or its failure left to the end of the batch.
    if (decided && why.empty()) return;
  }
  if (!decided) why = reading_verdict(r.check);
  if (!why.empty()) {
    // The refused text is kept: put in place as every written file is, in a
    // file of its own, never through a link left under its name.
    std::error_code gone;
    std::filesystem::remove(crystlib::units::native_path(r.refused), gone);
    const bool kept = crystlib::units::write_file_replacing(r.refused, r.lines, &what) == 0;
    if (why.size() > 3) why.resize(3);
    why.insert(why.begin(), " The control file with the current parameters would be refused when read again:");
    // Named without their folder (the control file's own), so that a long
    // path does not cut the line short of the names.
    const std::string name = std::filesystem::path(r.file).filename().string();
    why.push_back(kept ? " It is written to " + name + ".refused beside it; " + name + " keeps its former content"
                       : " It could not be kept beside it as " + name + ".refused; " + name +
                             " keeps its former content");
    set_message(why);
    return;
  }
  std::error_code ec;
  std::filesystem::remove(crystlib::units::native_path(r.refused), ec);
  const int ios = crystlib::units::write_file_replacing(r.file, r.lines, &what);
  if (ios == 0) return;
  if (what == "open") {
    std::string shown = r.file;
    if (NXT != 1) shown = crystlib::rtrim(FILENAM).substr(0, 112) + ".new";
    set_message({"Error opening file: " + shown, access_reason(r.file)});
  } else {
    set_message({"Error writing file: " + r.file, " The file keeps its former content"});
  }
}

}  // namespace

void write_pcr(int& Iscale, int& Idif) {
  rewrite r;
  if (begin_rewrite(Iscale, Idif, r)) end_rewrite(r);
}

bool chi2_allows_rewrite(float chi2_final, float chi2_initial) { return chi2_final < 1.2f * chi2_initial; }

namespace {

// The end-of-run rewrite between its start and its end: while its check
// runs, the console routines are those that end it first, so that a refusal
// is told before any later message.
struct end_of_run_rewrite {
  bool pending = false;
  bool in_place = true;
  int status = 0;
  rewrite file;
  message_routines console;
};
end_of_run_rewrite end_of_run;

// The console lines of the rewrite's outcome; 0, or 100 when the file could
// not be written (the run then does not end as a success).
int report_end_of_run(bool in_place) {
  const int err = su::iErr_fmt;
  if (!in_place) {
    mess_cons(" W A R N I N G! ");
    mess_cons(" Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
    if (err == 0) mess_cons(" Current parameters are saved in a file of extension NEW ");
  }
  if (err != 0) {
    mess_cons(" Error writing the control file with the current parameters:");
    for (int k = 1; k <= su::Mess_FindFMT.nlines; ++k) mess_cons(su::Mess_FindFMT.txt(k));
    end_status = 1;
    return 100;
  }
  return 0;
}

bool read_cons_after_rewrite(std::string& text) {
  finish_pcr_end_of_run();
  return messages.read_cons(text);
}
void mess_cons_after_rewrite(std::string_view text) {
  finish_pcr_end_of_run();
  messages.mess_cons(text);
}
void message_cons_after_rewrite(std::string_view text, int ival, float rval, int kind) {
  finish_pcr_end_of_run();
  messages.message_cons(text, ival, rval, kind);
}
void stop_cond_after_rewrite(std::string_view text, int flag) {
  finish_pcr_end_of_run();
  messages.stop_cond(text, flag);
}

}  // namespace

void start_pcr_end_of_run(int& Iscale, int& Idif) {
  finish_pcr_end_of_run();
  end_of_run.status = 0;
  if (NXT == 0) return;
  bool in_place = std::abs(ICRYG) >= 2 || NXT == 2 || L_CYCLIC == 1 || chi2_allows_rewrite(T_CHI2, T_CHI2_ini);
  for (int i = 1; i <= N_PATT && !in_place; ++i) {
    const int job = std::abs(JOBTYP(i));
    if (AFFpat(i) != 0 && job > 1 && job != 4) in_place = true;
  }
  if (!in_place) NXT = 2;
  end_of_run.in_place = in_place;
  end_of_run.file = rewrite{};
  if (begin_rewrite(Iscale, Idif, end_of_run.file)) {
    if (end_of_run.file.check.pid > 0) {
      // The run goes on while the new file is read back.
      end_of_run.pending = true;
      end_of_run.console = messages;
      messages = {read_cons_after_rewrite, mess_cons_after_rewrite, message_cons_after_rewrite,
                  stop_cond_after_rewrite};
      return;
    }
    end_rewrite(end_of_run.file);
  }
  end_of_run.status = report_end_of_run(in_place);
}

int finish_pcr_end_of_run(bool settling) {
  if (end_of_run.pending) {
    end_of_run.pending = false;
    messages = end_of_run.console;
    su::iErr_fmt = 0;
    end_rewrite(end_of_run.file, settling);
    end_of_run.file = rewrite{};
    end_of_run.status = report_end_of_run(end_of_run.in_place);
  }
  return end_of_run.status;
}

int write_pcr_end_of_run(int& Iscale, int& Idif) {
  start_pcr_end_of_run(Iscale, Idif);
  return finish_pcr_end_of_run();
}

}  // namespace engine::read_pcr_mod
