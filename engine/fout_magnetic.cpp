// The magnetic part of the cycle report: shifts of the magnetic-domain
// populations and of the axial moment components of the magnetic atoms, the
// moment lengths with their standard deviations, and their blocks of the
// listing, the summary and the refined-parameter file.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fout_cycle.h"

namespace engine::cycle_report {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

namespace {

constexpr int lst = listing_unit, sum = summary_unit, rpa = rpa_unit;

// The reference pattern of the cell metric, kept from one call to the next.
int reference_pattern = 1;

void domains(int iph, int& out_count, bool listing_on, bool summary_on, std::vector<int>& done) {
  auto& d = tp::MagDom(tp::MagDom_set(iph));
  const int np = d.chir ? 2 : 1;
  float shift[3][tp::N_MAGDOM + 1] = {}, sigma[3][tp::N_MAGDOM + 1] = {};
  for (int k = 1; k <= d.nd; ++k)
    for (int c = 1; c <= np; ++c) {
      const int n = static_cast<int>(d.lpop(c, k));
      if (n == 0) continue;
      const float f = d.cpop(c, k);
      sigma[c][k] = std::sqrt(std::fabs(tp::RJAC(n, n)));
      shift[c][k] = f * tp::VX(n) * tp::RELAX(3);
      move_parameter(d.pop(c, k), shift[c][k], f, n, tp::MAXS, out_count);
      register_parameter(n, f, d.pop(c, k), sigma[c][k], shift[c][k], done);
    }
  if (d.nd >= 1) {
    float all = 0.0f, chir = 0.0f;
    for (int k = 1; k < d.nd; ++k) {
      all += d.pop(1, k);
      chir += d.chir ? d.pop(2, k) : 0.0f;
    }
    if (d.chir)
      d.pop(2, d.nd) = 1.0f - (all + d.pop(1, d.nd)) - chir;
    else
      d.pop(1, d.nd) = 1.0f - all;
  }
  auto block = [&](int unit, bool triple) {
    un::write_record(unit, "");
    un::write_record(unit, "");
    un::write_record(unit, triple ? " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): "
                                  : " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
    un::write_record(unit, "");
    for (int k = 1; k <= d.nd; ++k) {
      std::vector<ff::out_item> it{ff::out_item("      Domain #"), ff::out_item(k), ff::out_item(" Pop:")};
      std::string fmt = triple ? "(A,I2,A,3F12.5" : "(A,I2,A,2F12.5";
      for (int c = 1; c <= np; ++c) {
        if (c == 2) {
          it.emplace_back(" Chir-Domain #");
          it.emplace_back(k);
          it.emplace_back(" Pop:");
          fmt += triple ? ",A,I2,A,3F12.5" : ",A,I2,A,2F12.5";
        }
        it.emplace_back(d.pop(c, k));
        if (triple) it.emplace_back(shift[c][k]);
        it.emplace_back(sigma[c][k]);
      }
      ff::write_unit(unit, fmt + ")", std::span<const ff::out_item>(it));
    }
    un::write_record(unit, " ");
  };
  if (listing_on) block(lst, true);
  if (summary_on) block(sum, false);
}

// Length of the moment of slots from..from+2 in the metric of unit cell
// vectors and its standard deviation from the covariance of those slots.
void moment_length(int i, int from, float ca, float cb, float cg, bool warn, float& m, float& sm) {
  const float r[3] = {tp::XL(i, from), tp::XL(i, from + 1), tp::XL(i, from + 2)};
  const float g[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
  float w[3], m2 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    w[a] = g[a][0] * r[0] + g[a][1] * r[1] + g[a][2] * r[2];
    m2 += r[a] * w[a];
  }
  float v = 0.0f;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const int na = tp::LP(i, from + a), nb = tp::LP(i, from + b);
      if (na == 0 || nb == 0) continue;
      v += w[a] * tp::A(i, from + a) * tp::RJAC(na, nb) * tp::A(i, from + b) * w[b];
    }
  if (warn) {
    if (v < 0.0f || m2 <= 0.0f) {
      io::mess_cons(" Something is going wrong in magnetic moment!");
      v = std::fabs(v);
      m2 = std::fabs(m2);
      if (m2 < 1.0e-10f) m2 = 1.0e-10f;
    }
    m = std::sqrt(m2);
    sm = std::sqrt(v / m2);
  } else if (std::fabs(m2) >= 1.0e-12f) {
    m = std::sqrt(m2);
    sm = std::sqrt(std::fabs(v) / m2);
  } else {
    m = sm = 0.0f;
  }
}

}  // namespace

void mag_write(int nat, int iph, int offset, int& out_count, int spherical, bool listing_on, bool summary_on,
               std::vector<int>& param_done) {
  const int jbt = tp::JBT(iph), jb = std::abs(jbt);
  if (jb == 5 || spherical != 0 || tp::JHELIX(iph) == 2 || tp::ISYM(iph) == -2)
    report_missing("spherical, helical, basis-function and user-defined magnetic descriptions");
  if (tp::JMOM(iph) != 0) report_missing("soft moment constraints");
  const bool rpa_on = summary_on && tp::JCIL > 0;
  if (tp::MagDom_set(iph) != 0) domains(iph, out_count, listing_on, summary_on, param_done);

  if (listing_on) {
    un::write_record(lst, "");
    un::write_record(lst, "");
    un::write_record(lst, " => Magnetic moment parameters, shifts, and standard deviations");
    un::write_record(lst, "");
    un::write_record(lst, " Atom    Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM    "
                          "MPhas  dMPhas sMPhas ");
  }
  if (summary_on) {
    un::write_record(sum, "");
    un::write_record(sum, " ==> MAGNETIC MOMENT PARAMETERS:");
    un::write_record(sum, "");
    un::write_record(sum, "  Name   Mx    sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas");
    un::write_record(sum, "");
  }
  for (int k = 1; k <= tp::N_PATT; ++k)
    if (tp::AFFpat(k) != 0 && tp::JCONTR(iph, k) == 1) {
      reference_pattern = k;
      break;
    }
  const double d2r = 3.14159265358979323846 / 180.0;
  auto cosd = [&](float x) { return static_cast<float>(std::cos(x * d2r)); };
  const int p = reference_pattern;
  const float ca = cosd(tp::SAVEC(iph, 4, p)), cb = cosd(tp::SAVEC(iph, 5, p)), cg = cosd(tp::SAVEC(iph, 6, p));

  for (int a = 1; a <= nat; ++a) {
    const int i = offset + a;
    if (tp::N_T(i) == 0 || tp::N_T(i) == 2) continue;
    const int vek = tp::IKV(i);
    bool real_vector = false;
    if (vek != 0) {
      const int nvk = tp::NVK(iph);
      int iv = std::abs(vek);
      if (vek < 0) iv = nvk < 0 ? std::abs(nvk) / 2 + std::abs(vek) : std::abs(vek) + 1;
      if (iv >= 1 && iv <= tp::N_EQ) real_vector = tp::k_equiv_minus_k(iv, iph) != 0;
    }
    float shift[16] = {}, sigma[16] = {};
    for (int s = 6; s <= 12; ++s) {
      const int n = tp::LP(i, s);
      if (n == 0) continue;
      const float f = tp::A(i, s);
      sigma[s] = std::fabs(f) * std::sqrt(std::fabs(tp::RJAC(n, n)));
      shift[s] = f * tp::VX(n) * tp::RELAX(1);
      float& v = tp::XL(i, s);
      move_parameter(v, shift[s], f, n, tp::MAXS, out_count);
      if (s == 12) v -= std::trunc(v);  // the phase stays within one turn
      register_parameter(n, f, v, sigma[s], shift[s], param_done);
    }
    // The imaginary z component perpendicular to the real part in the cell
    // metric; left as it is where no finite value exists.
    if (tp::JHELIX(iph) == 1 && jbt == 1 && tp::LP(i, 8) != 0) {
      const float rx = tp::XL(i, 6), ry = tp::XL(i, 7), rz = tp::XL(i, 8), ix = tp::XL(i, 9), iy = tp::XL(i, 10);
      const float den = rz + cb * rx + ca * ry;
      if (den != 0.0f) tp::XL(i, 11) = -(ix * rx + iy * ry + cg * (ix * ry + iy * rx) + rz * (ca * iy + cb * ix)) / den;
    }
    float m = 0.0f, sm = 0.0f;
    moment_length(i, 6, ca, cb, cg, true, m, sm);
    const std::string lab = crystlib::pad(tp::ATEXT(i), 4);
    auto round_int = [](float x) { return crystlib::nint(x); };
    if (summary_on) {
      std::vector<ff::out_item> it{ff::out_item(lab)};
      for (int s = 6; s <= 8; ++s) {
        it.emplace_back(tp::XL(i, s));
        it.emplace_back(round_int(1000.0f * sigma[s]));
      }
      it.emplace_back(m);
      it.emplace_back(round_int(10000.0f * sm));
      it.emplace_back(tp::XL(i, 12));
      it.emplace_back(round_int(10000.0f * sigma[12]));
      ff::write_unit(sum, "(1X,A4,1X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',3X,F7.4,'(',I4,')')",
                     std::span<const ff::out_item>(it));
    }
    if (rpa_on) {
      ff::write_unit(rpa, "(A,A4,5F10.5)", {"MOMR ", lab, tp::XL(i, 6), tp::XL(i, 7), tp::XL(i, 8), m, tp::XL(i, 12)});
      ff::write_unit(rpa, "(A,5F10.5)", {"SIGM     ", sigma[6], sigma[7], sigma[8], sm, sigma[12]});
    }
    auto listing_line = [&](int from, float len, float slen, bool imaginary) {
      std::vector<ff::out_item> it;
      if (!imaginary) it.emplace_back(lab);
      for (int s = from; s <= from + 2; ++s) {
        it.emplace_back(tp::XL(i, s));
        it.emplace_back(shift[s]);
        it.emplace_back(sigma[s]);
      }
      it.emplace_back(len);
      it.emplace_back(slen);
      it.emplace_back(tp::XL(i, 12));
      it.emplace_back(shift[12]);
      it.emplace_back(sigma[12]);
      if (imaginary) it.emplace_back("-> Imaginary components");
      ff::write_unit(lst,
                     imaginary ? "(7X,3(3F7.3,1X),F8.4,1X,F8.4,1X,3F7.4,A)" : "(1X,A4,2X,3(3F7.3,1X),F8.4,1X,F8.4,1X,3F7.4)",
                     std::span<const ff::out_item>(it));
    };
    if (listing_on) listing_line(6, m, sm, false);
    if (real_vector || tp::IANIS(iph) != 2) continue;
    float mi = 0.0f, smi = 0.0f;
    moment_length(i, 9, ca, cb, cg, false, mi, smi);
    if (summary_on) {
      std::vector<ff::out_item> it;
      for (int s = 9; s <= 11; ++s) {
        it.emplace_back(tp::XL(i, s));
        it.emplace_back(round_int(1000.0f * sigma[s]));
      }
      it.emplace_back(mi);
      it.emplace_back(round_int(10000.0f * smi));
      it.emplace_back("-> Imag. components");
      ff::write_unit(sum, "(6X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',A)", std::span<const ff::out_item>(it));
    }
    if (rpa_on) {
      ff::write_unit(rpa, "(A,A4,4F10.5)", {"MOMI ", lab, tp::XL(i, 9), tp::XL(i, 10), tp::XL(i, 11), mi});
      ff::write_unit(rpa, "(A,4F10.5)", {"SIGM     ", sigma[9], sigma[10], sigma[11], smi});
    }
    if (listing_on) listing_line(9, mi, smi, true);
  }
}

}  // namespace engine::cycle_report
