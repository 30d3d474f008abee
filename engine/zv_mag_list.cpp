// The magnetic reflection list of a phase and the listing of spherical
// moments in crystallographic components.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/freflect_code.h"
#include "engine/zv_mag.h"

namespace engine::zv_mag {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;

namespace {

constexpr int hkl_unit = 16;
constexpr int listing_unit = 7;
constexpr float tol = 0.001f;

// One item in the edit descriptor of kind (f or i) and width w (decimals d),
// widened when it would overflow, with one blank before it then.
std::string widened(const std::string& kind, int w, int d, const ff::out_item& v) {
  for (int width = w;; ++width) {
    const std::string e = kind + std::to_string(width) + (kind == "f" ? "." + std::to_string(d) : "");
    std::string s = ff::write("(" + e + ")", {v});
    if (s.find('*') != std::string::npos && width < 60) continue;
    if (width > w && s[0] != ' ') s = " " + s;
    return s;
  }
}
std::string fixed(float v, int w, int d) { return widened("f", w, d, v); }
std::string integer(int v, int w) { return widened("i", w, 0, v); }
// A column read by words: fewer decimals while the value would fill the
// field (a satellite's index of -10 or less in F8.4 joins the one before).
std::string apart(float v, int w, int d) {
  for (int k = d; k > 0; --k) {
    const std::string s = ff::write("(f" + std::to_string(w) + "." + std::to_string(k) + ")", {v});
    if (!s.empty() && s[0] == ' ') return s;
  }
  return fixed(v, w, d);
}

struct row_type {
  int rep = 0;
  float calc = 0.0f, obs = 0.0f;
  int mult = 0;
};

}  // namespace

void sortmag(int ipat, int nref, int iph) {
  io::openfile(10, ipat, iph);
  if (io::file_error) io::stop_cond(io::file_error_mess, 1);
  auto put = [](const std::string& line) { crystlib::units::write_record(hkl_unit, line); };
  std::string name = crystlib::pad(crystlib::cut_letters(tp::PHSNM(iph), 30), 30);
  put("! Phase No: " + integer(iph, 3) + " " + name);

  // Selection in list order and groups of reflections within 0.001 of the
  // first position of their group.
  auto pos = [&](int i) { return tp::REFS(i, 2, ipat); };
  std::vector<int> L;
  std::vector<std::pair<size_t, size_t>> groups;
  float p0 = 0.0f;
  for (int i = 1; i <= nref; ++i) {
    if (reflections_mod::irefs_phase(tp::IREFS(i, ipat)) != iph) continue;
    if (tp::FF(i, ipat) < tol) continue;  // a value that does not compare is kept
    if (L.empty() || std::fabs(pos(i) - p0) > tol) {
      groups.emplace_back(L.size(), L.size());
      p0 = pos(i);
    }
    L.push_back(i);
    groups.back().second = L.size() - 1;
  }
  // Each group by decreasing calculated value.
  for (const auto& [first, last] : groups)
    for (size_t p = first; p <= last; ++p)
      for (size_t q = p + 1; q <= last; ++q)
        if (!(tp::FF(L[p], ipat) >= tp::FF(L[q], ipat))) std::swap(L[p], L[q]);

  // Rows: neighbours at the same position whose values differ by less than
  // 0.1 per cent of their mean are merged.
  std::vector<row_type> rows;
  int count = 1;
  float sc = 0.0f, so = 0.0f;
  for (size_t n = 0; n < L.size(); ++n) {
    const int j = L[n];
    bool end = n + 1 == L.size();
    if (!end) {
      const int jn = L[n + 1];
      const float a = tp::FF(j, ipat), b = tp::FF(jn, ipat);
      const float rel = 200.0f * std::fabs(a - b) / (b + a);
      end = std::fabs(pos(jn) - pos(j)) >= tol || !(rel < 0.1f);
    }
    if (end) {
      rows.push_back({j, sc + tp::FF(j, ipat), so + tp::BSFA(j, ipat), tp::MLT(j, ipat) * count});
      count = 1;
      sc = so = 0.0f;
    } else {
      ++count;
      sc += tp::FF(j, ipat);
      so += tp::BSFA(j, ipat);
    }
  }

  // Rows outside the measured range or in an excluded region, and RF2.
  std::vector<bool> excluded(rows.size(), false);
  double D = 0.0, O = 0.0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const float x = pos(rows[r].rep) + tp::GLB(1, ipat);
    bool ex = x >= tp::THMAX(ipat) || x <= tp::THMIN(ipat);
    for (int e = 1; e <= std::min(tp::NEXCRG(ipat), tp::IEXCL) && !ex; ++e)
      ex = tp::ALOW(e, ipat) <= x && x <= tp::AHIGH(e, ipat);
    excluded[r] = ex;
    if (ex) continue;
    D += std::fabs(rows[r].calc - rows[r].obs);
    O += rows[r].obs;
  }
  if (O < 1.0e-20) O = 1.0;
  const float rf2 = static_cast<float>(100.0 * D / O);
  put(integer(static_cast<int>(rows.size()), 8) + integer(tp::NUMOR(ipat), 8) + fixed(tp::TSAMP(ipat), 8, 2) +
      " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = " + fixed(rf2, 6, 2));

  const int nvk = tp::NVK(iph);
  if (nvk == 0) {
    put("   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
  } else {
    put(" Number of propagation vectors:" + integer(nvk, 3));
    put("          Kx        Ky        Kz ");
    for (int m = 1; m <= std::min(nvk, tp::N_EQ); ++m)
      put(integer(m, 3) + "  " + fixed(tp::PVK(iph, m, 1), 10, 5) + fixed(tp::PVK(iph, m, 2), 10, 5) +
          fixed(tp::PVK(iph, m, 3), 10, 5));
    put("   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing");
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const row_type& w = rows[r];
    const auto c = reflections_mod::irefs_unpack(tp::IREFS(w.rep, ipat));
    const std::string mark = excluded[r] ? "Excluded from RF2" : std::string(17, ' ');
    std::string line = integer(c.h, 4) + integer(c.k, 4) + integer(c.l, 4);
    if (nvk == 0) {
      line += integer(w.mult, 5) + fixed(w.obs, 14, 3) + fixed(w.calc, 14, 3) + fixed(tp::REFS(w.rep, 4, ipat), 12, 5);
    } else {
      const int v = tp::IHKL(w.rep, ipat);
      float Q[3] = {static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)};
      if (v >= 1 && v <= tp::N_EQ)
        for (int i = 0; i < 3; ++i) Q[i] += tp::PVK(iph, v, i + 1);
      line += integer(v, 4) + integer(w.mult, 5) + fixed(w.obs, 14, 3) + fixed(w.calc, 14, 3) + "  " +
              apart(Q[0], 8, 4) + apart(Q[1], 8, 4) + apart(Q[2], 8, 4) + fixed(tp::REFS(w.rep, 4, ipat), 12, 5);
    }
    put(line + "   " + mark);
  }
  crystlib::units::close_unit(hkl_unit);
}

void print_magmon_cryst(int ipat, int iph, int iat0) {
  (void)ipat;  // the phase's cell serves every pattern
  auto put = [](const std::string& line) { crystlib::units::write_record(listing_unit, line); };
  put("");
  put(" => Crystallographic components of Fourier Coefficients of Magnetic Moments");
  put("");
  put("    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
  put("");
  const auto& cell = tp::cellp(iph);
  for (int j = iat0 + 1; j <= iat0 + tp::NATOM(iph); ++j) {
    const vec3f R = crystal_moment(cell, tp::XL(j, 6), tp::XL(j, 7), tp::XL(j, 8));
    const vec3f I = crystal_moment(cell, tp::XL(j, 9), tp::XL(j, 10), tp::XL(j, 11));
    put(ff::write("(t6,a4,7f10.4)", {tp::ATEXT(j), R(1), R(2), R(3), I(1), I(2), I(3), tp::XL(j, 12)}));
  }
}

}  // namespace engine::zv_mag
