// Helical and conical magnetic structure factors.
#include "engine/zvform.h"

#include <cmath>
#include <complex>

#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"

namespace engine::zvform {

namespace tp = engine::tessival_params;
namespace zm = engine::zv_mag;
using cplx = std::complex<float>;
using zm::detail::cvec3;

namespace {

constexpr float twopi = 6.28318548f;
constexpr float deg = 0.0174532924f;
constexpr int listing_unit = 7;

// The two factors carry the phase between the vectors: a real fu with an imaginary fv gives the
// rotating moment of a helix, while a zero factor drops one vector.
cvec3 combine(const vec3f& u, cplx fu, const vec3f& v, cplx fv) {
  cvec3 r;
  for (int i = 0; i < 3; ++i) r.a[i] = u.a[i] * fu + v.a[i] * fv;
  return r;
}

// Helix vectors U = Mr u, V = Mi v in crystal components, with their
// derivatives: mom_d 1 dU/dMr, 2 dV/dMi, then dU and dV by Chi (3, 4), by
// Phi (5, 6) and by Theta (7, 8), per degree.
void prepare_helix(int iph, int iat0, int natm) {
  // The flag value 2 means the helix vectors of this phase stand ready. Changes in columns 6 to 10
  // of XL take effect only once the flag holds another value. The cone sets 4 in the same flag, so
  // a phase passing from one model to the other is prepared anew.
  if (tp::mag_prep(iph) == 2) return;
  zm::detail::reduce_phase_slot(iat0, natm, 12);
  const auto& cell = tp::cellp(iph);
  for (int j = iat0 + 1; j <= iat0 + natm; ++j) {
    const float chi = tp::XL(j, 8) * deg, phi = tp::XL(j, 9) * deg, th = tp::XL(j, 10) * deg;
    const float cc = std::cos(chi), sc = std::sin(chi), cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th),
                st = std::sin(th);
    // u and v are perpendicular unit vectors spanning the plane of the moments. Theta and Phi are
    // the polar angles of its normal, (st cp, st sp, ct), and Chi turns the pair within the plane.
    // With all three angles at 0, u = (1, 0, 0) and v = (0, 1, 0).
    const vec3f u{cc * ct * cp - sc * sp, cc * ct * sp + sc * cp, -cc * st};
    const vec3f v{-sc * ct * cp - cc * sp, -sc * ct * sp + cc * cp, sc * st};
    // A turn about z maps (x, y, z) to the derivative (-y, x, 0), hence the zero third component.
    const vec3f u_phi{-cc * ct * sp - sc * cp, cc * ct * cp - sc * sp, 0.0f};
    const vec3f v_phi{sc * ct * sp - cc * cp, -sc * ct * cp - cc * sp, 0.0f};
    const vec3f u_th{-cc * st * cp, -cc * st * sp, -cc * ct};
    const vec3f v_th{sc * st * cp, sc * st * sp, sc * ct};
    const float mr = tp::XL(j, 6), mi = tp::XL(j, 7);
    zm::mom_R(j) = zm::crystal_components(cell, u * mr);
    zm::mom_I(j) = zm::crystal_components(cell, v * mi);
    // The derivatives by the two moments are the unit vectors themselves, so they stay finite when
    // a moment is 0.
    zm::mom_d(1, j) = zm::crystal_components(cell, u);
    zm::mom_d(2, j) = zm::crystal_components(cell, v);
    zm::mom_d(3, j) = zm::crystal_components(cell, v * (mr * deg));   // du/dchi = v
    zm::mom_d(4, j) = zm::crystal_components(cell, u * (-mi * deg));  // dv/dchi = -u
    zm::mom_d(5, j) = zm::crystal_components(cell, u_phi * (mr * deg));
    zm::mom_d(6, j) = zm::crystal_components(cell, v_phi * (mi * deg));
    zm::mom_d(7, j) = zm::crystal_components(cell, u_th * (mr * deg));
    zm::mom_d(8, j) = zm::crystal_components(cell, v_th * (mi * deg));
  }
  tp::mag_prep(iph) = 2;
}

// S = 1/2 (U - i c s V): for a +k satellite 1/2 (U + i V).
struct helix_moments final : zm::detail::fourier_moments {
  const zm::detail::mag_call& mc;
  explicit helix_moments(const zm::detail::mag_call& m) : mc(m) {}
  // The sign of c s sets the sense of rotation: -1 gives +0.5i, +1 gives -0.5i.
  cplx fv() const { return cplx(0.0f, -0.5f * mc.c * mc.s); }
  cvec3 S(int i) const override {
    const int j = mc.iat0 + i;
    return combine(zm::mom_R(j), 0.5f, zm::mom_I(j), fv());
  }
  // Slots are the columns of XL: 6 and 7 the two moments, 8 to 10 the angles. A moment moves its
  // own vector alone, an angle moves both. On false, out is left as it was.
  bool dS(int i, int slot, cvec3& out) const override {
    const int j = mc.iat0 + i;
    const vec3f zero{};
    switch (slot) {
      case 6: out = combine(zm::mom_d(1, j), 0.5f, zero, 0.0f); return true;
      case 7: out = combine(zero, 0.0f, zm::mom_d(2, j), fv()); return true;
      case 8:
      case 9:
      case 10: {
        // Maps the angle slot to the first of its pair in mom_d: 8 gives 3, 9 gives 5, 10 gives 7;
        // t + 1 is the partner for V.
        const int t = 2 * (slot - 8) + 3;
        out = combine(zm::mom_d(t, j), 0.5f, zm::mom_d(t + 1, j), fv());
        return true;
      }
      default: return false;  // slot 11 is not used by a helix
    }
  }
};

}  // namespace

void calmag_helix(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const vec3f& hvec, float s2,
                  float& fm2, const int* chir, const mat3i* dom, const int* /*extra*/) {
  zm::detail::mag_call mc;
  zm::detail::setup(mc, ipat, iref, iph, nsym, natm, iat0, icent, hvec, s2, chir, dom, true);
  // Must come before the sum, because helix_moments reads the vectors stored here.
  prepare_helix(iph, iat0, natm);
  helix_moments mom(mc);
  fm2 = zm::detail::fourier_sum(mc, mom, nullptr, 12);
}

void calmag_helix_link(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                       float& f2) {
  calmag_helix(n, k, ph, nsym, nat, nprev, icent, h, s2, f2);
}

// ---------------------------------------------------------------- cone

namespace {

// One cone axis serves the whole phase and is taken from its first atom. Unexpected icent or nsym
// values only produce warnings; the preparation goes on.
void prepare_cone(int iph, int iat0, int natm, int nsym, int icent) {
  if (tp::mag_prep(iph) == 4) return;
  if (crystlib::units::is_connected(listing_unit)) {
    if (icent != 1) crystlib::units::write_record(listing_unit, " Warning! ICENT should be equal to 1");
    if (nsym != 0) crystlib::units::write_record(listing_unit, " Warning! NSYM should be equal to 0");
  }
  const int j1 = iat0 + 1;
  const float phi = tp::XL(j1, 9) * deg, th = tp::XL(j1, 10) * deg;
  tp::PHI_H(iph) = phi;
  tp::THETA_H(iph) = th;
  const auto& O = tp::cellp(iph).Orth_Cr_cel;
  const float e[3] = {std::sin(th) * std::cos(phi), std::sin(th) * std::sin(phi), std::cos(th)};
  const float ep[3] = {-deg * std::sin(th) * std::sin(phi), deg * std::sin(th) * std::cos(phi), 0.0f};
  const float et[3] = {deg * std::cos(th) * std::cos(phi), deg * std::cos(th) * std::sin(phi), -deg * std::sin(th)};
  for (int i = 1; i <= 3; ++i) {
    tp::CONE(iph, i) = O(i, 1) * e[0] + O(i, 2) * e[1] + O(i, 3) * e[2];
    tp::DCON1(iph, i) = O(i, 1) * ep[0] + O(i, 2) * ep[1] + O(i, 3) * ep[2];
    tp::DCON2(iph, i) = O(i, 1) * et[0] + O(i, 2) * et[1] + O(i, 3) * et[2];
  }
  zm::detail::reduce_phase_slot(iat0, natm, 8);
  tp::mag_prep(iph) = 4;
}

}  // namespace

void magmod(int ipat, int iref, int iph, int nsym, int natm, int iat0, int icent, const int* hkl, const vec3f& hvec,
            float s2, float& fm2) {
  fm2 = 0.0f;
  zm::detail::mag_call mc;
  // The cone has no operators of its own: the set-up serves the signs and
  // the derivative switch.
  zm::detail::setup(mc, ipat, iref, iph, 0, natm, iat0, 1, hvec, s2, nullptr, nullptr, true);
  // Q divides below, so s2 must be positive; otherwise fm2 stays 0 and no derivative is added.
  if (natm < 1 || !(s2 > 0.0f)) return;
  prepare_cone(iph, iat0, natm, nsym, icent);
  const bool fund = mc.ihkl == 0;
  const float Q = 2.0f * std::sqrt(s2);
  // q is the cosine between the scattering vector, of length Q, and the cone axis.
  const float q = (hvec(1) * tp::CONE(iph, 1) + hvec(2) * tp::CONE(iph, 2) + hvec(3) * tp::CONE(iph, 3)) / Q;
  // The fundamental sees the component along the axis, the satellites the rotating one. For q = 1
  // the factors are 0 and 0.5, for q = 0 they are 1 and 0.25. The absolute value catches a q
  // rounded slightly beyond 1.
  const float P = fund ? std::fabs(1.0f - q * q) : (q * q + 1.0f) * 0.25f;

  struct cone_atom {
    float c, s, K, dK, w0, Aj, Bj;
  };
  // Keeps its size between calls and may be longer than this phase needs, so the loops run to natm
  // and not to its size.
  static std::vector<cone_atom> ca;
  if (static_cast<int>(ca.size()) < natm) ca.resize(static_cast<size_t>(natm));
  double A = 0.0, B = 0.0;
  for (int i = 1; i <= natm; ++i) {
    const int j = iat0 + i;
    cone_atom& a = ca[static_cast<size_t>(i - 1)];
    const double arg0 = fund ? 0.0 : mc.s * tp::XL(j, 8);
    const double t = arg0 + tp::XL(j, 1) * hkl[0] + tp::XL(j, 2) * hkl[1] + tp::XL(j, 3) * hkl[2];
    // Only the fraction of a turn enters, which keeps the argument small at high indices: t =
    // -0.25 becomes 0.75.
    const double arg = 6.283185307179586 * (t - std::floor(t));
    a.c = static_cast<float>(std::cos(arg));
    a.s = static_cast<float>(std::sin(arg));
    const float pc = tp::XL(j, 7) * deg;
    // The cone's half-angle splits the moment: the cosine part lies along the axis, the sine part
    // rotates around it.
    a.K = fund ? std::cos(pc) : std::sin(pc);
    a.dK = deg * (fund ? -std::sin(pc) : std::cos(pc));
    a.w0 = zm::detail::weight0(mc, zm::detail::mag_form(ipat, tp::PTR(j, 2, ipat), s2), j);
    const float m = a.w0 * tp::XL(j, 5) * tp::XL(j, 6);
    a.Aj = m * a.c * a.K;
    a.Bj = m * a.s * a.K;
    A += a.Aj;
    B += a.Bj;
  }
  const float fa = static_cast<float>(A), fb = static_cast<float>(B);
  fm2 = P * (fa * fa + fb * fb);
  if (!mc.deriv) return;

  const float P2 = 2.0f * P;
  // Codes outside 1 to MAXS add nothing; parameters sharing a code accumulate in one entry.
  auto add = [&](int j, int slot, float d) {
    const int code = tp::LP(j, slot);
    if (code > 0 && code <= tp::MAXS) tp::DERIV(code) += d * tp::A(j, slot);
  };
  for (int i = 1; i <= natm; ++i) {
    const int j = iat0 + i;
    const cone_atom& a = ca[static_cast<size_t>(i - 1)];
    // Half the derivative of fa^2 + fb^2 when this atom's phase turns (cross) or its amplitude
    // scales (dot); P2 supplies the factor 2.
    const float cross = fb * a.Aj - fa * a.Bj, dot = fa * a.Aj + fb * a.Bj;
    for (int k = 1; k <= 3; ++k) add(j, k, P2 * twopi * static_cast<float>(hkl[k - 1]) * cross);
    // The atom's term falls as exp(-B s2) with B in slot 4, so its derivative is -s2 times the
    // term.
    add(j, 4, -P2 * s2 * dot);
    // Occupancy and moment: the atom's term without the parameter, so that a
    // value of 0 keeps its derivative.
    const float unit = a.w0 * a.K * (fa * a.c + fb * a.s);
    add(j, 5, P2 * unit * tp::XL(j, 6));
    add(j, 6, P2 * unit * tp::XL(j, 5));
    // Uses dK in place of K, with no division by K, so it holds at a half-angle where K is 0.
    add(j, 7, P2 * a.w0 * tp::XL(j, 5) * tp::XL(j, 6) * (fa * a.c + fb * a.s) * a.dK);
    // The phase in slot 8 is in turns, hence twopi; the fundamental does not contain it.
    if (!fund) add(j, 8, P2 * twopi * mc.s * cross);
    // The axis angles belong to the first atom but act on the whole sum, so they are added once,
    // with fa and fb of all atoms.
    if (i == 1) {
      const float qp = (hvec(1) * tp::DCON1(iph, 1) + hvec(2) * tp::DCON1(iph, 2) + hvec(3) * tp::DCON1(iph, 3)) / Q;
      const float qt = (hvec(1) * tp::DCON2(iph, 1) + hvec(2) * tp::DCON2(iph, 2) + hvec(3) * tp::DCON2(iph, 3)) / Q;
      // The factor q times -2 or 0.5 is dP/dq: at q = 0.5 it is -1 for the fundamental and 0.25
      // for a satellite.
      const float f = (fa * fa + fb * fb) * q * (fund ? -2.0f : 0.5f);
      add(j, 9, f * qp);
      add(j, 10, f * qt);
    }
  }
}

}  // namespace engine::zvform
