// Module tessival_codes, codewords: decoding of every coded value of the
// parameter model, automatic renumbering and the rebuilding of codewords.
//
// The coded values come in five sets, each a value table, a number table and
// a codeword table of the parameter model: atoms (XL, LP, A), propagation
// vectors (PVK, LVK, AVK), magnetic-domain populations (pop, lpop, cpop of
// the phase's domain set), profile slots (PAR, LPAR, APAR) and global slots
// (GLB, LGLB, AGLB). The atoms of a rigid-body phase (|Jbt| 2 or 3) keep their
// codewords: their own code reads them, so decoding only takes their numbers
// into account and rebuilding leaves them alone.
#include "engine/zv_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/afpd_par.h"
#include "engine/zv_pcr.h"

namespace engine::tessival_codes {

using namespace engine::tessival_params;
namespace sutil = crystlib::string_utilities;
namespace ff = crystlib::fortran_format;

// The product is reduced in floating point first: a codeword too large for an
// int (1e11, 3.5e38, Inf) or NaN gives INT_MAX, which every caller refuses
// as above MaxPARAM, instead of an undefined conversion.
int code_number(float c) {
  const double t = static_cast<double>(std::fabs(c)) * static_cast<double>(0.1f);
  if (!(t < 2147483647.0)) return std::numeric_limits<int>::max();
  return static_cast<int>(t);
}

float code_multiplier(float c, int n) {
  const float f = std::fabs(c) - 10.0f * static_cast<float>(n);
  return c < 0.0f ? -f : f;
}

float make_code(int n, float f) {
  const float v = std::fabs(f) + 10.0f * static_cast<float>(n);
  return f < 0.0f ? -v : v;
}

namespace detail {

void set_code_message(std::string_view line1, std::string_view line2) {
  sutil::Mess_FindFMT.nlines = 2;
  sutil::Mess_FindFMT.txt(1) = crystlib::cut(line1, sutil::message_line_length);
  sutil::Mess_FindFMT.txt(2) = crystlib::cut(line2, sutil::message_line_length);
  sutil::iErr_fmt = 100;
}

bool rigid_body_phase(int p) {
  const int j = std::abs(JBT(p));
  return j == 2 || j == 3;
}

}  // namespace detail

namespace {

// Stores v in dst unless dst holds the same bits already. The atoms' tables
// are laid out parameter by parameter, 64 of them to an atom, and most are
// zero and stay zero: a store left out keeps their pages unwritten, so that
// they take no memory of their own.
template <class T>
void store_changed(T& dst, T v) {
  if (std::memcmp(&dst, &v, sizeof(T)) != 0) dst = v;
}

// One coded value: its value, its codeword or multiplier cell and its number
// (an integer, or a real for the domain populations). raw marks the atoms of
// a rigid-body phase, whose cells always hold codewords.
struct coded_entry {
  float* value;
  float* cell;
  int* inum;
  float* rnum;
  bool raw;
  int number() const {
    if (raw) return code_number(*cell);
    return inum ? *inum : static_cast<int>(*rnum);
  }
  void set_number(int n) {
    if (inum) store_changed(*inum, n);
    else store_changed(*rnum, static_cast<float>(n));
  }
};

// Visits every coded value of the job in the order of renumbering: the global
// slots of every pattern, then per phase its profile slots of every pattern,
// its propagation vectors, its domain populations and its atoms. fn returns
// false to stop the visit; the result tells whether it ran to the end.
template <class F>
bool visit_entries(F&& fn) {
  for (int i = 1; i <= N_PATT; ++i)
    for (int k = 1; k <= NGL; ++k) {
      coded_entry e{&GLB(k, i), &AGLB(k, i), &LGLB(k, i), nullptr, false};
      if (!fn(e)) return false;
    }
  int offset = 0;
  for (int p = 1; p <= NPHASE; ++p) {
    for (int i = 1; i <= N_PATT; ++i)
      for (int j = 1; j <= MPAR; ++j) {
        coded_entry e{&PAR(p, j, i), &APAR(p, j, i), &LPAR(p, j, i), nullptr, false};
        if (!fn(e)) return false;
      }
    for (int k = 1; k <= NVK(p); ++k)
      for (int c = 1; c <= 3; ++c) {
        coded_entry e{&PVK(p, k, c), &AVK(p, k, c), &LVK(p, k, c), nullptr, false};
        if (!fn(e)) return false;
      }
    if (MagDom_set(p) != 0) {
      magdom_set_type& s = MagDom(MagDom_set(p));
      for (int d = 1; d <= s.nd; ++d)
        for (int q = 1; q <= 2; ++q) {
          coded_entry e{&s.pop(q, d), &s.cpop(q, d), nullptr, &s.lpop(q, d), false};
          if (!fn(e)) return false;
        }
    }
    const bool raw = detail::rigid_body_phase(p);
    for (int i = offset + 1; i <= offset + NATOM(p); ++i)
      for (int c = 1; c <= NAT_P; ++c) {
        coded_entry e{&XL(i, c), &A(i, c), &LP(i, c), nullptr, raw};
        if (!fn(e)) return false;
      }
    offset += NATOM(p);
  }
  return true;
}

}  // namespace

std::string code_error_text(float c) {
  // A codeword too large for F12.2 is shown in the exponent form, so that the
  // message shows the value that was refused.
  const bool wide = !(std::fabs(c) < 1.0e8f);
  return ff::write(wide ? "(a,es12.4)" : "(a,f12.2)", {"                        Error in a code: ", c});
}

bool is_code_cell(const float* p) {
  auto in = [p](const auto& a) { return a.size() > 0 && p >= a.data() && p < a.data() + a.size(); };
  if (in(AGLB) || in(APAR) || in(AVK) || in(A)) return true;
  for (int k = 1; k <= MagDom.size(); ++k)
    if (in(MagDom(k).cpop)) return true;
  return false;
}

namespace {

// Set by the first code error of one decoding.
bool decoding_failed = false;

void code_error(float c) {
  detail::set_code_message(code_error_text(c),
                           ff::write("(a,i4,a,a)", {"    The maximum number of parameters is: ", MaxPARAM,
                                                    " ! File: ", read_pcr_mod::detail::control_file_name()}));
  decoding_failed = true;
}

// Decodes one coded value: the cell receives the multiplier, number the
// parameter number; the first value met with a positive multiplier seeds a
// parameter whose value is still zero. False when the number is too high.
template <class Num>
bool decode(float value, Num& number, float& cell, int& maxcod, bool excluded) {
  if (excluded) store_changed(cell, 0.0f);
  const float c = cell;
  const int n = code_number(c);
  if (n < 0 || n > MaxPARAM) {
    code_error(c);
    return false;
  }
  if (n > maxcod) maxcod = n;
  store_changed(number, static_cast<Num>(n));
  const float f = code_multiplier(c, n);
  store_changed(cell, f);
  if (std::fabs(VALX(n)) <= 1.0e-6f && f > 0.0f) VALX(n) = value;
  return true;
}

// Imaginary part Iz of a Fourier component held perpendicular to its real
// part (helix, Cartesian components) in a metric of unit axes with the
// phase's angles; the value is left as it is when the real part gives no
// direction to solve for.
void helix_cartesian(int i, float ca, float cb, float cg) {
  const float rx = XL(i, 6), ry = XL(i, 7), rz = XL(i, 8), ix = XL(i, 9), iy = XL(i, 10);
  const float den = rz + cb * rx + ca * ry;
  if (den != 0.0f) XL(i, 11) = -(rx * ix + ry * iy + cg * (rx * iy + ry * ix) + rz * (cb * ix + ca * iy)) / den;
  A(i, 11) = 0.0f;
  LP(i, 11) = 0;
}

// The same in spherical components: Iphi (or Itheta and Iphi) from the real
// part. The arccosine's argument is taken into -1..1, and a cotangent that is
// infinite gives the limit of the product.
void helix_spherical(int i) {
  const float rphi = XL(i, 7), rth = XL(i, 8), ith = XL(i, 11);
  if (std::fabs(rth - ith) <= 90.0f) {
    const double d2r = 3.14159265358979323846 / 180.0;
    const double num = -std::cos(rth * d2r) * std::cos(ith * d2r);
    const double den = std::sin(rth * d2r) * std::sin(ith * d2r);
    double arg = den != 0.0 ? num / den : (num > 0.0 ? 1.0 : (num < 0.0 ? -1.0 : 0.0));
    arg = std::clamp(arg, -1.0, 1.0);
    XL(i, 10) = rphi + static_cast<float>(std::acos(arg)) * 57.29578f;
  } else {
    XL(i, 11) = rth + 90.0f;
    XL(i, 10) = rphi;
  }
  A(i, 10) = 0.0f;
  LP(i, 10) = 0;
}

}  // namespace

// ---------------------------------------------------------------- decoding

bool treat_atomcodes(int p, int nat, int offset, int& maxcod, bool suppress) {
  if (detail::rigid_body_phase(p)) {
    // Not decoded: only their numbers count for the highest number.
    for (int i = offset + 1; i <= offset + nat; ++i)
      for (int c = 1; c <= NAT_P; ++c) {
        const int n = code_number(A(i, c));
        if (n < 0 || n > MaxPARAM) {
          code_error(A(i, c));
          return false;
        }
        if (n > maxcod) maxcod = n;
      }
    return true;
  }
  float ca = 0.0f, cb = 0.0f, cg = 0.0f;
  if (JHELIX(p) == 1) {
    const float d2r = 3.14159265358979323846f / 180.0f;
    ca = std::cos(PAR(p, 9, 1) * d2r);
    cb = std::cos(PAR(p, 10, 1) * d2r);
    cg = std::cos(PAR(p, 11, 1) * d2r);
  }
  IANIS(p) = 0;
  for (int i = offset + 1; i <= offset + nat; ++i) {
    if (N_T(i) == 2 || N_T(i) == 3) IANIS(p) = std::max(IANIS(p), 1);
    if (N_T(i) == 4 || N_T(i) == 5) IANIS(p) = std::max(IANIS(p), 3);
    for (int c = 1; c <= NAT_P; ++c) {
      if (!decode(XL(i, c), LP(i, c), A(i, c), maxcod, suppress)) return false;
      if (c >= 9 && c <= 11 && std::fabs(XL(i, c)) >= 1.0e-9f) IANIS(p) = std::max(IANIS(p), 2);
    }
    if (JBT(p) == 1 && JHELIX(p) == 1 && LP(i, 8) != 0) helix_cartesian(i, ca, cb, cg);
    if (JBT(p) == -1 && JHELIX(p) == 1 && LP(i, 7) != 0) helix_spherical(i);
  }
  if (std::abs(JBT(p)) == 4) IANIS(p) = 1;
  return true;
}

void treat_codes(int& maxcod) {
  maxcod = 0;
  for (int p = 1; p <= NPHASE; ++p) {
    bool contributes = false;
    for (int i = 1; i <= N_PATT; ++i)
      if (AFFpat(i) + JCONTR(p, i) == 2) contributes = true;
    SUPPRESS(p) = !contributes;
  }
  int offset = 0;
  for (int p = 1; p <= NPHASE; ++p) {
    treat_atomcodes(p, NATOM(p), offset, maxcod, SUPPRESS(p));
    offset += NATOM(p);
    for (int k = 1; k <= NVK(p); ++k)
      for (int c = 1; c <= 3; ++c)
        if (!decode(PVK(p, k, c), LVK(p, k, c), AVK(p, k, c), maxcod, SUPPRESS(p))) return;
    if (MagDom_set(p) != 0) {
      magdom_set_type& s = MagDom(MagDom_set(p));
      if (s.nd >= 1) {
        if (!s.chir) {
          for (int d = 1; d <= s.nd; ++d) s.cpop(2, d) = 0.0f;
          s.cpop(1, s.nd) = 0.0f;
        } else {
          s.cpop(2, s.nd) = 0.0f;
        }
      }
      for (int d = 1; d <= s.nd; ++d)
        for (int q = 1; q <= (s.chir ? 2 : 1); ++q)
          if (!decode(s.pop(q, d), s.lpop(q, d), s.cpop(q, d), maxcod, false)) return;
    }
  }
  for (int i = 1; i <= N_PATT; ++i) {
    const bool excluded = AFFpat(i) == 0;
    for (int p = 1; p <= NPHASE; ++p)
      for (int j = 1; j <= MPAR; ++j)
        if (!decode(PAR(p, j, i), LPAR(p, j, i), APAR(p, j, i), maxcod, excluded)) return;
    for (int k = 1; k <= NGL; ++k)
      if (!decode(GLB(k, i), LGLB(k, i), AGLB(k, i), maxcod, excluded)) return;
  }
}

void mod_codes() {
  int refined = 0;
  for (int i = 1; i <= N_PATT; ++i) refined += AFFpat(i);
  const bool raised = refined < N_PATT && !Automatic;
  if (raised) Automatic = true;
  decoding_failed = false;
  int maxcod = 0;
  treat_codes(maxcod);
  code_splitted = true;
  if (!decoding_failed) {
    if (Automatic) modify_codes(maxcod);
    Maximum_Lcode = maxcod;
  }
  if (raised) Automatic = false;
}

void get_code_max(int& maxcod) {
  maxcod = 0;
  visit_entries([&](coded_entry& e) {
    maxcod = std::max(maxcod, code_number(*e.cell));
    return true;
  });
}

// ---------------------------------------------------------------- renumbering

void modify_codes(int maxcod, bool close_gaps) {
  const int m = maxcod;
  const int maxs_given = MAXS;
  // Numbers in use and the free numbers below the highest one.
  std::vector<int> count(static_cast<std::size_t>(m) + 1, 0);
  visit_entries([&](coded_entry& e) {
    const int n = e.number();
    if (n >= 1 && n <= m) ++count[n];
    return true;
  });
  std::vector<int> free_numbers;
  int in_use = 0;
  for (int p = 1; p <= m; ++p) {
    if (count[p] == 0) free_numbers.push_back(p);
    else ++in_use;
  }
  MAXS = m;
  // New numbers for the values that ask for refinement and have none.
  std::size_t cursor = 0;
  int numbered = 0;
  const bool complete = visit_entries([&](coded_entry& e) {
    if (e.raw || e.number() != 0 || std::fabs(*e.cell) <= 0.001f) return true;
    float f = *e.cell;
    if (std::fabs(f) > 1.001f) f = f < 0.0f ? f + 1.0f : f - 1.0f;
    int n;
    if (cursor < free_numbers.size()) {
      n = free_numbers[cursor++];
    } else {
      if (MAXS >= MaxPARAM) {
        detail::set_code_message("    Automatic numbering of the codes needs more refined parameters than allowed",
                                 ff::write("(a,i4)", {"    The maximum number of parameters is: ", MaxPARAM}));
        return false;
      }
      n = ++MAXS;
    }
    *e.cell = f;
    e.set_number(n);
    VALX(n) = *e.value;
    ++numbered;
    return true;
  });
  if (!close_gaps) {
    MAXS = numbered > 0 ? std::max(maxs_given, MAXS) : maxs_given;
    return;
  }
  if (!complete || cursor >= free_numbers.size()) return;
  // Close the gaps: the highest numbers in use move into the lowest free ones.
  MAXS = numbered + in_use;
  std::vector<int> moved(static_cast<std::size_t>(m) + 1, 0);
  for (int p = m; p >= MAXS + 1 && cursor < free_numbers.size(); --p)
    if (count[p] > 0) moved[p] = free_numbers[cursor++];
  visit_entries([&](coded_entry& e) {
    const int n = e.number();
    if (n < 1 || n > m || moved[n] == 0) return true;
    if (e.raw) {
      *e.cell = make_code(moved[n], code_multiplier(*e.cell, n));
    } else {
      e.set_number(moved[n]);
      if (*e.cell > 0.0f) VALX(moved[n]) = *e.value;
    }
    return true;
  });
}

void restore_codes() {
  // The cells hold codewords again once restored; a second call would read
  // a codeword as a multiplier and multiply it into the code once more.
  if (!code_splitted) return;
  visit_entries([](coded_entry& e) {
    if (e.raw) return true;
    const int n = e.number();
    store_changed(*e.cell, (n == 0 && !Automatic) ? 0.0f : make_code(n, *e.cell));
    return true;
  });
  code_splitted = false;
}

}  // namespace engine::tessival_codes
