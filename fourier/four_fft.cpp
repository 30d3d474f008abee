// Module four_fft: map coefficients and synthesis.
#include "fourier/four_fft.h"

#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "crystlib/otl_fft.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_maps_calculations.h"
#include "crystlib/otl_math_gen_basic.h"
#include "fourier/four_operations.h"
#include "fourier/four_parametros.h"

namespace fourier::four_fft {

using namespace four_parametros;
using cplx = std::complex<float>;
namespace mg = crystlib::math_gen;

namespace {

// The grid index 0..n-1 congruent to i modulo n.
int lmod(int i, int n) {
  if (i >= 0 && i < n) return i;
  if (i >= n) return i % n;
  return n + (i + 1) % n - 1;
}

}  // namespace

void init_load_fft() {
  for (int r = 1; r <= nref; ++r) {
    auto& x = reflections(r);
    const float c = mg::cosd_sp(x.ph), s = mg::sind_sp(x.ph);
    switch (map_type) {
      case 1: x.coef = cplx(x.w * x.fo * c, x.w * x.fo * s); break;
      case 2: x.coef = cplx(x.w * x.fc * c, x.w * x.fc * s); break;
      case 3: x.coef = cplx((x.fo - x.fc) * c, (x.fo - x.fc) * s); break;
      case 4: x.coef = cplx(x.fo * x.fo, 0.0f); break;
      case 5: x.coef = cplx(x.fc * x.fc, 0.0f); break;
      default: x.coef = cplx(x.a, x.b); break;
    }
  }
}

namespace {

void fail(std::string_view text) { four_operations::report_error(text); }

// Phase shifts exp(i phi), phi = -2 pi h.t, of an operator whose translation
// is a multiple of 1/24 along every axis are read from a table of the 24
// angles; any other translation is computed directly.
constexpr int Den = 24;

struct op_data {
  int r[3][3];  // r[i][j] = Rot(i+1, j+1)
  float t[3];
  bool rational;
  int tn[3];  // t * Den as integers when rational
  bool null_t;
};

}  // namespace

void place_coefficients(crystlib::farray<cplx, 3>& aa, float inv_v) {
  // Operators in a flat form.
  const int nops = spg.Multip;
  std::vector<op_data> ops(static_cast<std::size_t>(nops));
  for (int m = 1; m <= nops; ++m) {
    op_data& o = ops[static_cast<std::size_t>(m - 1)];
    o.rational = true;
    o.null_t = true;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) o.r[i][j] = spg.SymOp(m).Rot(i + 1, j + 1);
      o.t[i] = spg.SymOp(m).Tr(i + 1);
      const double q = static_cast<double>(o.t[i]) * Den;
      o.tn[i] = static_cast<int>(std::lround(q));
      if (std::fabs(q - o.tn[i]) > 1e-4) o.rational = false;
      if (o.t[i] != 0.0f) o.null_t = false;
    }
  }
  // A store is replaced by every later store at the same grid point; an
  // operator whose rotation a later operator repeats, or repeats negated,
  // reaches the same point for every reflection (the Friedel mate is brought
  // back to the same half-space), so its stores never last and it is skipped.
  {
    std::vector<op_data> kept;
    for (std::size_t m = 0; m < ops.size(); ++m) {
      bool repeated = false;
      for (std::size_t n = m + 1; n < ops.size() && !repeated; ++n) {
        bool same = true, opposite = true;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            same = same && ops[n].r[i][j] == ops[m].r[i][j];
            opposite = opposite && ops[n].r[i][j] == -ops[m].r[i][j];
          }
        repeated = same || opposite;
      }
      if (!repeated) kept.push_back(ops[m]);
    }
    ops.swap(kept);
  }
  cplx shift_table[Den];
  for (int k = 0; k < Den; ++k) {
    const float phi = static_cast<float>(-2.0 * M_PI * k / Den);
    shift_table[k] = cplx(std::cos(phi), std::sin(phi));
  }
  const bool patterson = map_type == 4 || map_type == 5;
  const float twopi = 6.2831855f;
  cplx* const grid = aa.data();
  const std::ptrdiff_t sy = nx, sz = static_cast<std::ptrdiff_t>(nx) * ny;

  for (int r = 1; r <= nref; ++r) {
    const auto& x = reflections(r);
    if (x.s < smin || x.s > smax || x.fo < sigma_factor * x.si) continue;
    ++nref_used;
    const cplx pq = x.coef * inv_v;
    const int h = x.h, k = x.k, l = x.l;
    for (const op_data& o : ops) {
      int hn = h * o.r[0][0] + k * o.r[1][0] + l * o.r[2][0];
      int kn = h * o.r[0][1] + k * o.r[1][1] + l * o.r[2][1];
      int ln = h * o.r[0][2] + k * o.r[1][2] + l * o.r[2][2];
      cplx c = pq;
      if (!patterson && !o.null_t) {
        cplx e;
        if (o.rational) {
          const int n = h * o.tn[0] + k * o.tn[1] + l * o.tn[2];
          e = shift_table[((n % Den) + Den) % Den];
        } else {
          const float phi = -twopi * (static_cast<float>(h) * o.t[0] + static_cast<float>(k) * o.t[1] +
                                      static_cast<float>(l) * o.t[2]);
          e = cplx(std::cos(phi), std::sin(phi));
        }
        c = cplx(pq.real() * e.real() - pq.imag() * e.imag(), pq.real() * e.imag() + pq.imag() * e.real());
      }
      if (ln < 0 || (ln == 0 && hn < 0) || (ln == 0 && hn == 0 && kn < 0)) {
        hn = -hn;
        kn = -kn;
        ln = -ln;
        c = std::conj(c);
      }
      grid[lmod(hn, nx) + lmod(kn, ny) * sy + lmod(ln, nz) * sz] = c;
    }
  }

}

void do_fft() {
  xmin = ymin = zmin = 0.0f;
  xmax = ymax = zmax = 1.0f;
  err_four = 0;
  nref_used = 0;
  dx = std::fabs(xmax - xmin) / static_cast<float>(nx);
  dy = std::fabs(ymax - ymin) / static_cast<float>(ny);
  dz = std::fabs(zmax - zmin) / static_cast<float>(nz);
  init_load_fft();

  rho.deallocate();
  // The transform takes counts 2^3 .. 2^20; a grid beyond them, or too large
  // for the memory, is refused.
  auto permitted = [](int n) { return n >= 8 && n <= (1 << 20) && (n & (n - 1)) == 0; };
  if (!permitted(nx) || !permitted(ny) || !permitted(nz)) return fail("Allocating memory for RHO array");
  try {
    rho.allocate(nx, ny, nz);
  } catch (const std::exception&) {
    return fail("Allocating memory for RHO array");
  }
  crystlib::farray<cplx, 3> aa;
  try {
    aa.allocate(nx, ny, nz);
  } catch (const std::exception&) {
    return fail("Allocating memory for Re[RHO]");
  }

  place_coefficients(aa, 1.0f / cell.CellVol);

  int status = 0;
  crystlib::fft_harm::hfft(aa, -1, status);
  if (status != 0) return fail("Allocating memory for Re[RHO]");
  cplx* const grid = aa.data();
  const float fn = static_cast<float>(static_cast<double>(nx) * ny * static_cast<double>(nz));
  const std::size_t total = static_cast<std::size_t>(nx) * ny * static_cast<std::size_t>(nz);
  float* rp = rho.data();
  for (std::size_t i = 0; i < total; ++i) rp[i] = (fn * grid[i].real() + f000) * scale;
  aa.deallocate();
  crystlib::maps_calculations::statistic_map(rho, rho_max, rho_min, rho_ave, rho_sigma);
  // The densities print in F12.3 fields: a map beyond them (or not finite)
  // comes from coefficients too large for the cell and is refused.
  for (float v : {rho_max, rho_min, rho_ave, rho_sigma})
    if (!(std::fabs(v) < 99999999.0f))
      return fail("The densities of the map are beyond what the listing can hold (|rho| < 1.0E8): the structure "
                  "factors of " + file_hkl + ", F000 or the scale are too large for the cell");
}

}  // namespace fourier::four_fft
