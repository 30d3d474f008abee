// prof_finger: the constant-wavelength peak shape with axial-divergence
// asymmetry. A pseudo-Voigt of width H and Lorentzian fraction eta is
// convoluted with the weight function that the axial lengths of sample (S) and
// detector slit (D), relative to the diffractometer radius (L), produce below
// the reflection's 2theta; the convolution is a Gauss-Legendre sum whose rule
// grows with the angular extent of the asymmetry. The module also gives the
// normalised Gaussian, Lorentzian and pseudo-Voigt with their derivatives.
// Angles are in degrees 2theta.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "crystlib/farray.h"

namespace crystlib::prof_finger {

// Gauss-Legendre tables, filled by init_prof_val. Entry 0 is zero; the N-point
// rule (N = rule_sizes(g)) holds its N/2 positive abscissae in increasing order
// with their weights at entries rule_start(g)+1 .. rule_start(g)+N/2.
inline bool quad_tables_ready = false;
inline farray<float, 1> quad_nodes(fb{0, 1883});
inline farray<float, 1> quad_weights(fb{0, 1883});
inline constexpr std::array<int, 14> rule_sizes_tab = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
inline constexpr std::array<int, 14> rule_start_tab = {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};
inline constexpr int rule_sizes(int g) { return rule_sizes_tab[g - 1]; }
inline constexpr int rule_start(int g) { return rule_start_tab[g - 1]; }

namespace detail {
inline constexpr float kSqrt4Ln2 = 1.665109f;     // sqrt(4 ln 2)
inline constexpr float kGaussNorm = 0.9394373f;   // 2 sqrt(ln 2 / pi)
inline constexpr float k8Ln2 = 5.545178f;         // 8 ln 2
inline constexpr float kTwoOverPi = 0.6366198f;   // 2 / pi
inline constexpr float k16OverPi = 5.092958f;     // 16 / pi
inline constexpr float kGaussCut = 6.0f;          // widths beyond which the Gaussian is zero
inline constexpr float kAsymSwitch = 1.0E-5f;     // S/L + D/L below it: no asymmetry

// Positive abscissae and weights of the n-point Gauss-Legendre rule on
// [-1, 1], increasing, into x[0..n/2-1] and w[0..n/2-1], by Newton's method
// in double precision (some ten digits more than the single-precision
// tables keep), rounded to single precision. ensure_rule takes the rules
// from a table made by the same computation.
void legendre_half_rule(int n, float* x, float* w);

// The exponentials of x[0..n-1] into y, each std::exp(x[q]) to the bit, as
// the sums of a pattern's points take the Gaussian's: eight at a time where
// the processor has the 256-bit integer and fused operations and the
// library's exponential is found to be the one they reproduce (true), else
// by the library's call (false).
bool exponentials(const float* x, float* y, int n);
// The rows ex[0..rows-1] of eight in place: each lane whose bit in skip[e]
// is clear replaced by std::exp of it to the bit, eight at a time as
// exponentials does them where a row's eight lanes all lie within -103 .. 88
// (so a skipped lane is best given an argument such as 0); a skipped lane
// holds its argument or its exponential after. ex aligned to 32 bytes.
// Returns whether the eight at a time are in use.
bool exponential_rows(float (*ex)[8], const std::uint8_t* skip, int rows);
}  // namespace detail

// The three shapes are inline: the profile sums call them at every point of
// every reflection.
//
// Unit-area Gaussian of full width H at x, centre x0, and its derivatives with
// respect to x0 and H; zero (value and derivatives) beyond 6 widths.
inline void gaussian(float x, float x0, float H, float& dGdx0, float& dGdH, float& G) {
  const float d = x - x0;
  if (std::fabs(d) / H > detail::kGaussCut) {
    G = 0.0f;
    dGdH = 0.0f;
    dGdx0 = 0.0f;
    return;
  }
  const float t = detail::kSqrt4Ln2 * d / H;
  G = detail::kGaussNorm * std::exp(-t * t) / H;
  dGdH = (2.0f * t * t - 1.0f) * G / H;
  dGdx0 = detail::k8Ln2 * d * G / (H * H);
}
// Unit-area Lorentzian of full width H, no cut-off.
inline void lorentzian(float x, float x0, float H, float& dLdx0, float& dLdH, float& L) {
  const float d = x - x0;
  const float s = 4.0f * d * d;
  const float D = H * H + s;
  L = detail::kTwoOverPi * H / D;
  dLdx0 = detail::k16OverPi * H * d / (D * D);
  dLdH = detail::kTwoOverPi * (s - H * H) / (D * D);
}
// (1 - eta)*Gaussian + eta*Lorentzian, both of full width H.
inline void psvoigtian(float x, float x0, float eta, float H, float& dPdx0, float& dPdH, float& dPdeta, float& P) {
  float dGdx0, dGdH, G, dLdx0, dLdH, L;
  gaussian(x, x0, H, dGdx0, dGdH, G);
  lorentzian(x, x0, H, dLdx0, dLdH, L);
  P = (1.0f - eta) * G + eta * L;
  dPdx0 = (1.0f - eta) * dGdx0 + eta * dLdx0;
  dPdH = (1.0f - eta) * dGdH + eta * dLdH;
  dPdeta = L - G;
}

// The value of psvoigtian alone, formed by the same operations.
inline float prof_value_sym(float eta, float H, float x, float x0) {
  const float d = x - x0;
  float G = 0.0f;
  if (!(std::fabs(d) / H > detail::kGaussCut)) {
    const float t = detail::kSqrt4Ln2 * d / H;
    G = detail::kGaussNorm * std::exp(-t * t) / H;
  }
  const float s = 4.0f * d * d;
  const float L = detail::kTwoOverPi * H / (H * H + s);
  return (1.0f - eta) * G + eta * L;
}

// Makes the Gauss-Legendre tables available and sets quad_tables_ready;
// each rule is computed the first time a reflection needs it (the large
// rules take most of the start-up time otherwise), or by ensure_rule(g).
void init_prof_val();
void ensure_rule(int g);

// Profile value at the point tth for a reflection at tth0, with the
// derivatives with respect to tth0, H, eta, S/L and D/L. Without asymmetry
// (use_asym false or S/L + D/L below 1.0E-5) it is the plain pseudo-Voigt and
// both asymmetry derivatives are zero.
// The asymmetric case of prof_val.
void prof_val_asym(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
                   float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval);
inline void prof_val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
                     float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval, bool use_asym) {
  const float A = asym1 + asym2;
  if (A < detail::kAsymSwitch || !use_asym) {
    psvoigtian(twoth, twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  prof_val_asym(eta, gamma, asym1, asym2, twoth, twoth0, dprdt, dprdg, dprde, dprds, dprdd, profval);
}

// prof_val_asym at the point twoth and the points of the pattern that follow
// it (set_pattern_points), those formed together with it: returns their
// number m (at most 8; 0 where twoth is not a pattern point, the sums are not
// formed together, or the reflection has no asymmetry: ask prof_val_asym),
// their angles into points[0..m-1] and at each the profile and its
// derivatives by 2theta0, H, eta, S/L and D/L into values[q][0..5], each the
// result of prof_val_asym there to the last bit. A caller that walks the
// points keeps them for the points that follow. With lengths false the
// caller reads no derivative by S/L or D/L: those two may then be left
// unformed, as 0 (the others are the same).
// points and values have room for 8 (entries past m may be written).
int prof_val_asym_run(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float* points,
                      float (*values)[6], bool lengths = true);

// The profile value of prof_val alone, to the last bit the same, for sums
// that need no derivatives (the agreement factors, the listings).
float prof_value_asym(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0);
inline float prof_value(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, bool use_asym) {
  const float A = asym1 + asym2;
  if (A < detail::kAsymSwitch || !use_asym) return prof_value_sym(eta, gamma, twoth, twoth0);
  return prof_value_asym(eta, gamma, asym1, asym2, twoth, twoth0);
}
// prof_value at the points twoth[0..n-1] of one reflection into P[0..n-1],
// each value to the last bit that of prof_value there: a caller that walks a
// reflection's window asks for a run of its points at once.
void prof_values_asym(float eta, float gamma, float asym1, float asym2, float twoth0, const float* twoth, float* P,
                      int n);
inline void prof_values(float eta, float gamma, float asym1, float asym2, float twoth0, const float* twoth, float* P,
                        int n, bool use_asym) {
  const float A = asym1 + asym2;
  if (A < detail::kAsymSwitch || !use_asym) {
    for (int q = 0; q < n; ++q) P[q] = prof_value_sym(eta, gamma, twoth[q], twoth0);
    return;
  }
  prof_values_asym(eta, gamma, asym1, asym2, twoth0, twoth, P, n);
}

// The part of prof_val that depends on the reflection alone (S/L, D/L, 2theta0):
// the rule, and for every node its angle and the weighted weight function with
// its derivatives. A caller that evaluates many points of one reflection
// prepares it once; prof_val itself keeps every reflection it prepared in
// module storage, found again by S/L, D/L and 2theta0.
inline constexpr int max_finger_nodes = 501;
struct finger_reflection {
  float asym1 = 0.0f, asym2 = 0.0f, twoth0 = 0.0f;  // the reflection's S/L, D/L and 2theta0
  bool asym = false;     // false: the plain pseudo-Voigt applies
  bool tables = false;   // the tables were loaded when it was prepared
  int nnodes = 0;        // N/2 + 1 table entries
  float sum_w = 1.0f;    // sum of w*W, 1 when not above 1.0E-8
  float sum_ws = 0.0f;   // sum of w*dW/dS
  float sum_wd = 0.0f;   // sum of w*dW/dD
  std::array<float, max_finger_nodes> delta{};  // node angle (degrees)
  std::array<float, max_finger_nodes> wW{};     // w*W
  std::array<float, max_finger_nodes> wWa{};    // w*W*ddelta/dA*180/pi
  std::array<float, max_finger_nodes> wdS{};    // w*dW/dS
  std::array<float, max_finger_nodes> wdD{};    // w*dW/dD
};
// Fills r for the reflection; use_asym false or a small S/L + D/L gives the
// plain pseudo-Voigt.
void finger_prepare(finger_reflection& r, float asym1, float asym2, float twoth0, bool use_asym);
// prof_val for a prepared reflection: the same results as prof_val.
void prof_val_prepared(const finger_reflection& r, float eta, float gamma, float twoth, float& dprdt, float& dprdg,
                       float& dprde, float& dprds, float& dprdd, float& profval);

// The points of the pattern the next sums go over, increasing (n of them;
// none: n = 0). Where the processor has the 256-bit operations, a reflection
// asked for at one of them has its sums formed at the points that follow
// too, one point a lane, and kept for the calls that ask for them: the same
// numbers, to the last bit, as a point asked for alone.
void set_pattern_points(const float* twoth, int n);

// Whether the values alone formed after a pass with derivatives are kept for
// calls that ask for them again at the same points before the next such
// pass (on, the setting at start): a walk after which nobody asks again (the
// agreement walk of a cycle the next cycle follows) leaves them out. The
// values are the same either way; returns the setting before.
bool keep_values_alone(bool on);

// Whether a pass with derivatives keeps its values for the values alone asked
// for after it at the same points, eta and H (on, the setting at start, each
// pass then keeping them where the lists of the pass before served): off
// where the caller knows the values alone will be asked for at other angles
// (the refined parameters move the reflections before the walk that follows
// the pass), so that no lists would serve. The values are the same either
// way; returns the setting before.
bool keep_pass_lists(bool on);

// The node sums take eight nodes at a time where the processor has the
// 256-bit operations, four at a time otherwise, with the same results to the
// last bit. on false keeps them to four at a time (to compare the two);
// returns the setting before.
bool wide_node_sums(bool on);

}  // namespace crystlib::prof_finger
