// Magnetic structure factors: the Fourier-component, helical and
// basis-function routines against the sum over the atoms of the cell, the
// textbook results (a collinear antiferromagnet, a sine-wave modulation, a
// circular helix, cones), the same structure written in every description,
// the optional arguments, the choice of atoms by their vector, the
// capacities, and the derivatives against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/fcal1.h"
#include "engine/fxtal.h"
#include "engine/zv_mag.h"
#include "engine/zvform.h"
#include "test_magnetic_support.h"
#include "test_pcr_phase_support.h"
#include "test_run_control_support.h"

namespace {

using namespace magnetic_test;
namespace zf = engine::zvform;
namespace rc = run_control_test;
using rc_dir = run_control_test::scratch_dir;

const std::vector<mag_case>& cases() {
  static const std::vector<mag_case> all = load_cases();
  return all;
}

// fm2 of reflection r of the phase set up from c, by the routine of its kind.
float compute(const mag_case& c, const refl_def& r, const int* chir = nullptr, const mat3i* dom = nullptr) {
  vec3f h;
  float s2 = 0, fm2 = -1;
  set_reflection(r, h, s2);
  const int nsym = tp::MLTG(1), nat = tp::NATOM(1);
  if (c.kind == "helix")
    zf::calmag_helix(1, 1, 1, nsym, nat, 0, c.icent, h, s2, fm2, chir, dom);
  else if (tp::ISYM(1) == -2)
    zm::calmag_bas(1, 1, 1, nsym, nat, 0, c.icent, h, s2, fm2, chir, dom);
  else
    zm::calmag(1, 1, 1, nsym, nat, 0, c.icent, h, s2, fm2, chir, dom);
  return fm2;
}

void expect_close(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-4 * std::fabs(want) + 2e-6) << what;
}

// The magnetic form factor times 0.2696 and exp(-B s2) of an atom.
double weight(const mag_case& c, const atom_def& a, float s2) {
  const float* f = c.ff;
  const double ff = f[0] * std::exp(-f[1] * s2) + f[2] * std::exp(-f[3] * s2) + f[4] * std::exp(-f[5] * s2) + f[6];
  return ff * 0.2696 * std::exp(-a.biso * s2) * a.occ;
}

// Cosine of the angle between the scattering vector h and a Cartesian
// direction u of the cell's frame.
double cos_to(const vec3f& h, const double u[3]) {
  const auto& O = tp::cellp(1).Orth_Cr_cel;
  double q[3], n = 0, d = 0, nu = 0;
  for (int i = 0; i < 3; ++i) q[i] = O(1, i + 1) * h(1) + O(2, i + 1) * h(2) + O(3, i + 1) * h(3);
  for (int i = 0; i < 3; ++i) n += q[i] * q[i], d += q[i] * u[i], nu += u[i] * u[i];
  return d / std::sqrt(n * nu);
}

TEST(MagneticStructureFactor, EveryFixtureStructureGivesTheSumOverTheCell) {
  model_guard guard;
  for (const mag_case& c : cases()) {
    if (c.ops.empty()) continue;  // the phases of a control file (below)
    // The centric phases also as a phase of type 10 whose operators came
    // from its symbol: the centre then sits in the intensity factor.
    std::vector<std::pair<int, bool>> variants{{c.jbt, false}};
    if (c.icent == 2) variants.push_back({10, true});
    for (auto [jbt, symbol] : variants) {
      set_phase(c, jbt, symbol);
      for (const refl_def& r : c.refl)
        expect_close(compute(c, r), r.fm2,
                     c.name + " Jbt " + std::to_string(jbt) + (symbol ? " (centre in the factor)" : "") + " hkl " +
                         std::to_string(r.G[0]) + std::to_string(r.G[1]) + std::to_string(r.G[2]) + " vector " +
                         std::to_string(r.ihkl));
    }
  }
}

TEST(MagneticStructureFactor, TextbookResults) {
  model_guard guard;
  // CsCl-type antiferromagnet, moments p = 2 along c: magnetic peaks only at
  // h + k + l odd, |F| = 2 p f_m, times 1 - (Q.c)^2.
  const mag_case& afm = find_case(cases(), "afm_cscl");
  set_phase(afm, 1);
  for (int h = 0; h <= 2; ++h)
    for (int k = 0; k <= 2; ++k)
      for (int l = 0; l <= 2; ++l) {
        if (h + k + l == 0) continue;
        refl_def r;
        r.G[0] = h, r.G[1] = k, r.G[2] = l;
        vec3f hv;
        float s2;
        set_reflection(r, hv, s2);
        const double z[3] = {0, 0, 1}, q = cos_to(hv, z);
        const double F = (h + k + l) % 2 ? 2.0 * 2.0 * weight(afm, afm.atoms[0], s2) : 0.0;
        expect_close(compute(afm, r), F * F * (1 - q * q), "CsCl " + std::to_string(h * 100 + k * 10 + l));
      }
  // One atom of a sine-wave modulation m cos(2 pi k.L) along a (m = 2):
  // satellites (m/2)^2 (1 - (Q.a)^2); of a circular helix of radius 1.5 in the
  // ab plane: (1 + (Q.c)^2) m^2 / 4.
  struct row {
    const char* name;
    double axis[3];
    std::function<double(double)> factor;
  };
  const row rows[] = {{"sine_wave", {1, 0, 0}, [](double q) { return 1.0 * (1 - q * q); }},
                      {"helix_fc", {0, 0, 1}, [](double q) { return (1 + q * q) * 1.5 * 1.5 / 4; }}};
  for (const row& w : rows) {
    mag_case c = find_case(cases(), w.name);
    c.atoms.resize(1);
    set_phase(c, 1);
    for (const refl_def& r : c.refl) {
      vec3f hv;
      float s2;
      set_reflection(r, hv, s2);
      const double f = weight(c, c.atoms[0], s2);
      expect_close(compute(c, r), f * f * w.factor(cos_to(hv, w.axis)), w.name);
    }
  }
}

TEST(MagneticStructureFactor, EachAtomReadsTheMatricesOfItsOwnSet) {
  model_guard guard;
  // Every atom given a set of its own; the sets of the even atoms hold the
  // opposite matrices and those atoms the opposite moments, so that each
  // atom scatters as before only when it reads the matrices of its own set.
  int tried = 0;
  for (const mag_case& c : cases()) {
    const int nat = static_cast<int>(c.atoms.size()), nops = static_cast<int>(c.ops.size());
    if (c.ops.empty() || c.kind == "helix" || nat < 2 || nat > tp::NMAGM) continue;
    set_phase(c, c.jbt);
    std::vector<float> one_set;
    for (const refl_def& r : c.refl) one_set.push_back(compute(c, r));
    tp::NMAGR(1) = nat;
    for (int a = 1; a <= nat; ++a) {
      const bool flip = a % 2 == 0;
      tp::IMAGR(a) = a;
      for (int g = 1; g <= nops; ++g) {
        tp::MVEC(1, a, g) = flip ? -tp::MVEC(1, 1, g) : tp::MVEC(1, 1, g);
        tp::PMAG(1, a, g) = tp::PMAG(1, 1, g);
      }
      if (!flip) continue;
      // Spherical moments: the moduli; otherwise every component.
      const std::vector<int> slots = c.jbt <= 0 ? std::vector<int>{6, 9} : std::vector<int>{6, 7, 8, 9, 10, 11};
      for (int s : slots) tp::XL(a, s) = -tp::XL(a, s);
    }
    tp::mag_prep(1) = 0;
    ++tried;
    for (size_t i = 0; i < c.refl.size(); ++i) expect_close(compute(c, c.refl[i]), one_set[i], c.name);
  }
  EXPECT_GT(tried, 0);
}

// Phase 1 written with basis functions equivalent to the Fourier components
// of c: one block per atom, function 1 the real part (M R) of each operator
// and function 2, an imaginary coefficient, the real vector M I.
void as_basis_functions(const mag_case& c) {
  const int nat = static_cast<int>(c.atoms.size()), nops = static_cast<int>(c.ops.size());
  tp::ISYM(1) = -2;
  tp::NMAGR(1) = nat;
  tp::N_BAS(1) = 2;
  tp::ICOMPL(1, 1) = 0;
  tp::ICOMPL(2, 1) = 1;
  for (int a = 1; a <= nat; ++a) {
    const atom_def& d = c.atoms[a - 1];
    for (int g = 1; g <= nops; ++g) {
      const mat3i& R = c.ops[g - 1].rot;
      for (int i = 1; i <= 3; ++i) {
        float mr = 0, mi = 0;
        for (int j = 1; j <= 3; ++j) {
          mr += static_cast<float>(c.ops[g - 1].tr * R(i, j)) * d.slots[j - 1];
          mi += static_cast<float>(c.ops[g - 1].tr * R(i, j)) * d.slots[j + 2];
        }
        tp::BASR(i, 1, a, g) = mr, tp::BASI(i, 1, a, g) = 0.0f;
        tp::BASR(i, 2, a, g) = mi, tp::BASI(i, 2, a, g) = 0.0f;
      }
    }
    tp::IMAGR(a) = a;
    for (int s = 6; s <= 11; ++s) tp::XL(a, s) = 0.0f;
    tp::XL(a, 6) = 1.0f;
    tp::XL(a, 7) = 1.0f;
  }
  tp::mag_prep(1) = 0;
}

TEST(MagneticStructureFactor, BasisFunctionsGiveTheFourierResultForEveryPhaseType) {
  model_guard guard;
  for (const char* name : {"afm_cscl", "mono_p2m", "mono_p2m_rev", "sine_wave", "helix_fc"}) {
    const mag_case& c = find_case(cases(), name);
    for (int jbt : {1, 10}) {
      if (c.tr == -1 && jbt == 1) continue;  // a centre with time reversal belongs to type 10
      for (bool symbol : {false, true}) {
        if (symbol && c.icent != 2) continue;
        set_phase(c, jbt, symbol);
        std::vector<float> fourier;
        for (const refl_def& r : c.refl) fourier.push_back(compute(c, r));
        as_basis_functions(c);
        for (size_t i = 0; i < c.refl.size(); ++i)
          expect_close(compute(c, c.refl[i]), fourier[i], std::string(name) + " Jbt " + std::to_string(jbt));
        // The fixture's reference holds for both descriptions.
        for (size_t i = 0; i < c.refl.size(); ++i) expect_close(fourier[i], c.refl[i].fm2, name);
      }
    }
  }
}

TEST(MagneticStructureFactor, OptionalArguments) {
  model_guard guard;
  // The second chirality domain is the structure with the opposite
  // imaginary components (helix: the opposite V).
  for (const char* name : {"helix_fc", "helix_oblique"}) {
    const mag_case& c = find_case(cases(), name);
    mag_case mirror = c;
    for (auto& a : mirror.atoms) {
      if (c.kind == "helix")
        a.slots[1] = -a.slots[1];
      else
        a.slots[3] = -a.slots[3], a.slots[4] = -a.slots[4], a.slots[5] = -a.slots[5];
    }
    const int one = 1, zero = 0;
    mat3i unit = mat3i::identity(), none{};
    for (const refl_def& r : c.refl) {
      set_phase(mirror, 1);
      const float want = compute(mirror, r);
      set_phase(c, 1);
      const float plain = compute(c, r);
      expect_close(compute(c, r, &one), want, std::string(name) + " chirality");
      // A chirality of 0 and a domain of zeros count as absent; the unit
      // domain changes nothing.
      EXPECT_EQ(compute(c, r, &zero, &none), plain);
      expect_close(compute(c, r, nullptr, &unit), plain, "unit domain");
    }
  }
  // A domain turns every moment: the 2-fold about c on moments along c of the
  // antiferromagnet reverses them, which leaves |M_perp|^2 as it was, while
  // a 4-fold about a turns them onto b.
  const mag_case& afm = find_case(cases(), "afm_cscl");
  mag_case turned = afm;
  for (auto& a : turned.atoms) a.slots[1] = -a.slots[2], a.slots[2] = 0;
  const mat3i four_a = mat3i::from_rows({1, 0, 0, 0, 0, -1, 0, 1, 0});
  for (const refl_def& r : afm.refl) {
    set_phase(turned, 1);
    const float want = compute(turned, r);
    set_phase(afm, 1);
    expect_close(compute(afm, r, nullptr, &four_a), want, "domain");
  }
}

TEST(MagneticStructureFactor, SearchTableVariantsAgreeWithTheDerivativeRoutines) {
  model_guard guard;
  for (const char* name : {"mono_p2m", "sine_wave"}) {
    const mag_case& c = find_case(cases(), name);
    for (bool basis : {false, true}) {
      set_phase(c, c.jbt);
      if (basis) as_basis_functions(c);
      const int nat = tp::NATOM(1), irefmax = 3, iref = 1;
      for (const refl_def& r : c.refl) {
        vec3f h;
        float s2, nd = -1;
        const float fm2 = compute(c, r);
        set_reflection(r, h, s2);
        for (int i = 1; i <= nat; ++i)
          tp::Y(nat * (irefmax - iref) + i, 2) = engine::zv_mag::detail::mag_form(1, 1, s2);
        if (basis)
          zm::calmag_basnd(1, irefmax, iref, 1, tp::MLTG(1), nat, 0, c.icent, h, s2, nd);
        else
          zm::calmag_nd(1, irefmax, iref, 1, tp::MLTG(1), nat, 0, c.icent, h, s2, nd);
        expect_close(nd, fm2, name);
      }
    }
  }
}

TEST(MagneticStructureFactor, AtomsContributeToTheVectorsTheirVekNames) {
  model_guard guard;
  mag_case c = find_case(cases(), "sine_wave");
  c.kvecs = {vec3f{0, 0, 0.3f}, vec3f{0, 0.2f, 0}, vec3f{0, 0, -0.3f}, vec3f{0, -0.2f, 0}};
  struct row {
    int vek;
    const char* genk;
    std::vector<int> on;  // vectors 0..4 with a contribution
  };
  const row rows[] = {{0, "Y", {0, 1, 2, 3, 4}},
                      {-1, "Y", {1, 3}},
                      {-1, "N", {1, 2}},
                      {2, "Y", {2}},
                      {-2, "N", {2, 3}}};
  for (const row& w : rows) {
    c.genk = w.genk;
    set_phase(c, 1);
    tp::IKV(1) = w.vek;
    for (int v = 0; v <= 4; ++v) {
      refl_def r;
      r.G[1] = 1, r.ihkl = v;
      const bool on = std::find(w.on.begin(), w.on.end(), v) != w.on.end();
      EXPECT_EQ(compute(c, r) > 0.0f, on) << "Vek " << w.vek << " -k " << w.genk << " vector " << v;
    }
  }
  // Atoms of kind 0 or 2 carry no moment.
  for (int nt : {0, 2}) {
    set_phase(c, 1);
    tp::N_T(1) = nt;
    EXPECT_EQ(compute(c, c.refl[0]), 0.0f);
  }
}

TEST(MagneticStructureFactor, RefinedMagneticPhasesAreReducedOncePerPreparation) {
  model_guard guard;
  const mag_case& c = find_case(cases(), "helix_fc");
  const float table[][3] = {{1.25f, 1, 0.25f}, {-1.25f, 1, -0.25f}, {1.25f, 0, 1.25f}, {-0.7f, 1, -0.7f}};
  for (const auto& t : table) {
    set_phase(c, 1);
    tp::XL(1, 12) = t[0];
    tp::LP(1, 12) = static_cast<int>(t[1]);
    compute(c, c.refl[0]);
    EXPECT_FLOAT_EQ(tp::XL(1, 12), t[2]) << t[0];
    // The moments of the preparation serve until the flag is cleared.
    tp::XL(1, 6) = 0.0f;
    const float kept = compute(c, c.refl[0]);
    tp::mag_prep(1) = 0;
    EXPECT_NE(compute(c, c.refl[0]), kept);
  }
}

TEST(MagneticStructureFactor, CapacitiesStopTheRun) {
  model_guard guard;
  const mag_case& c = find_case(cases(), "mono_p2m");
  const std::vector<std::pair<std::string, std::function<void()>>> faults = {
      {"matrix number", [] { tp::MVEC(1, 1, 2) = 37; }},
      {"matrix set of an atom", [] { tp::IMAGR(1) = 2; }},
      {"matrix sets", [] { tp::NMAGR(1) = 9; }},
      {"rotation number", [] { tp::IVEC(1, 2) = 0; }},
      {"species", [] { tp::PTR(1, 2, 1) = 17; }},
      {"vector number", [] { tp::IHKL(1, 1) = 1; }},
  };
  for (const auto& [what, fault] : faults) {
    set_phase(c, 1);
    vec3f h{1, 0, 0};
    float fm2;
    fault();
    if (what != "vector number") tp::IHKL(1, 1) = 0;
    EXPECT_THROW(zm::calmag(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, 1, h, 0.01f, fm2), crystlib::program_stop)
        << what;
  }
  {
    set_phase(c, 1);
    vec3f h{1, 0, 0};
    float fm2;
    tp::IHKL(1, 1) = 0;
    EXPECT_THROW(zm::calmag(1, 1, 1, 49, tp::NATOM(1), 0, 1, h, 0.01f, fm2), crystlib::program_stop);
    EXPECT_THROW(zm::calmag(1, 1, 1, 2, 2, tp::NATS - 1, 1, h, 0.01f, fm2), crystlib::program_stop);
  }
  const std::vector<std::pair<std::string, std::function<void()>>> basis_faults = {
      {"basis functions", [] { tp::N_BAS(1) = 13; }},
      {"block of an atom", [] { tp::IMAGR(1) = 3; }},
      {"blocks in all phases", [] { tp::NMAGR(1) = 10, tp::IMAGR(1) = 10; }},
  };
  for (const auto& [what, fault] : basis_faults) {
    set_phase(c, 1);
    as_basis_functions(c);
    fault();
    vec3f h{1, 0, 0};
    float fm2;
    tp::IHKL(1, 1) = 0;
    EXPECT_THROW(zm::calmag_bas(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, 2, h, 0.01f, fm2), crystlib::program_stop)
        << what;
  }
  // Indices of a cone's reflection beyond those a reflection code holds.
  {
    set_phase(c, 5);
    tp::IHKL(1, 1) = 0;
    const int hkl[3] = {1, 200, 0};
    float fm2;
    EXPECT_THROW(zf::magmod(1, 1, 1, 0, 1, 0, 1, hkl, vec3f{1, 200, 0}, 0.5f, fm2), crystlib::program_stop);
  }
  // A scattering vector of zero length has no perpendicular part.
  set_phase(c, 1);
  tp::IHKL(1, 1) = 0;
  float fm2 = -1;
  zm::calmag(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, 2, vec3f{}, 0.0f, fm2);
  EXPECT_EQ(fm2, 0.0f);
}

// ---------------------------------------------------------------- cones

struct cone_atom {
  float x[3], biso, occ, mom, phic, phase;
};

// Phase 1 of type 5 in cell c with the given atoms and cone axis.
void set_cone(const mag_case& c, const std::vector<cone_atom>& atoms, float phi, float theta) {
  set_phase(c, 5);
  tp::NATOM(1) = static_cast<int>(atoms.size());
  tp::MLTG(1) = 0;
  for (size_t i = 0; i < atoms.size(); ++i) {
    const int a = static_cast<int>(i) + 1;
    const cone_atom& d = atoms[i];
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(a, m) = 0.0f, tp::LP(a, m) = 0, tp::A(a, m) = 0.0f;
    for (int k = 0; k < 3; ++k) tp::XL(a, k + 1) = d.x[k];
    tp::XL(a, 4) = d.biso, tp::XL(a, 5) = d.occ, tp::XL(a, 6) = d.mom, tp::XL(a, 7) = d.phic, tp::XL(a, 8) = d.phase;
    tp::PTR(a, 2, 1) = 1;
  }
  tp::XL(1, 9) = phi, tp::XL(1, 10) = theta;
}

float cone_value(const refl_def& r) {
  vec3f h;
  float s2, fm2 = -1;
  set_reflection(r, h, s2);
  zf::magmod(1, 1, 1, 0, tp::NATOM(1), 0, 1, r.G, h, s2, fm2);
  return fm2;
}

TEST(ConicalStructureFactor, FerromagnetHelixAndConeLimits) {
  model_guard guard;
  mag_case cell = find_case(cases(), "helix_oblique");  // oblique cell, k and -k
  const float phi = 30.0f, theta = 50.0f;
  const double axis[3] = {std::sin(theta * M_PI / 180) * std::cos(phi * M_PI / 180),
                          std::sin(theta * M_PI / 180) * std::sin(phi * M_PI / 180), std::cos(theta * M_PI / 180)};
  const atom_def& wa = cell.atoms[0];
  for (float phic : {0.0f, 90.0f, 35.0f}) {
    const std::vector<cone_atom> atoms{{{0.1f, 0.2f, 0.3f}, wa.biso, wa.occ, 2.5f, phic, 0.2f},
                                       {{0.6f, 0.7f, 0.8f}, wa.biso, wa.occ, 2.5f, phic, 0.7f}};
    set_cone(cell, atoms, phi, theta);
    for (int v : {0, 1, 2}) {
      for (const auto& G : {std::array<int, 3>{1, 0, 0}, {0, 1, 1}, {1, -1, 2}, {2, 1, 0}}) {
        refl_def r;
        for (int i = 0; i < 3; ++i) r.G[i] = G[i];
        r.ihkl = v;
        vec3f h;
        float s2;
        set_reflection(r, h, s2);
        const double q = cos_to(h, axis);
        // Sum over the atoms: axial part cos(Phic) at the fundamentals, the
        // rotating part sin(Phic) with the atom's phase at the satellites.
        std::complex<double> F = 0;
        const double sgn = v == 2 ? 1.0 : -1.0;
        for (const cone_atom& d : atoms) {
          atom_def ad;
          ad.biso = d.biso, ad.occ = d.occ;
          const double t = (v ? sgn * d.phase : 0.0) + d.x[0] * G[0] + d.x[1] * G[1] + d.x[2] * G[2];
          const double K = v ? std::sin(d.phic * M_PI / 180) : std::cos(d.phic * M_PI / 180);
          F += weight(cell, ad, s2) * d.mom * K * std::polar(1.0, 2 * M_PI * t);
        }
        const double P = v ? (1 + q * q) / 4 : 1 - q * q;
        expect_close(cone_value(r), P * std::norm(F), "Phic " + std::to_string(phic) + " vector " + std::to_string(v));
      }
    }
  }
}

TEST(ConicalStructureFactor, OperatorsAndACentreAreReportedAndIgnored) {
  model_guard guard;
  rc_dir dir("magnetic_cone_warnings");
  const mag_case& cell = find_case(cases(), "helix_oblique");
  const std::vector<cone_atom> atoms{{{0.1f, 0.2f, 0.3f}, 0.2f, 1.0f, 2.5f, 35.0f, 0.2f}};
  refl_def r;
  r.G[0] = 1, r.ihkl = 1;
  vec3f h;
  float s2, plain = -1, with_ops = -1;
  set_cone(cell, atoms, 30.0f, 50.0f);
  set_reflection(r, h, s2);
  ASSERT_EQ(crystlib::units::open_unit(7, "listing.out", "replace"), 0);
  zf::magmod(1, 1, 1, 0, 1, 0, 1, r.G, h, s2, plain);
  tp::mag_prep(1) = 0;
  zf::magmod(1, 1, 1, 2, 1, 0, 2, r.G, h, s2, with_ops);
  crystlib::units::close_unit(7);
  EXPECT_EQ(with_ops, plain);
  EXPECT_EQ(rc::read_file("listing.out"),
            " Warning! ICENT should be equal to 1\n Warning! NSYM should be equal to 0\n");
}

// ---------------------------------------------------------------- derivatives

struct slot_ref {
  int atom, slot;
  float mult = 1.0f;
};

// DERIV of every listed slot against central differences of f (steps of
// 0.001 in the coordinates, angle_step in the other slots).
void check_derivatives(const std::function<void()>& prepare, const std::function<float()>& f,
                       const std::vector<slot_ref>& slots, const std::string& what, float angle_step = 1e-3f) {
  prepare();
  tp::MAXS = static_cast<int>(slots.size());
  for (size_t n = 0; n < slots.size(); ++n) {
    tp::LP(slots[n].atom, slots[n].slot) = static_cast<int>(n) + 1;
    tp::A(slots[n].atom, slots[n].slot) = slots[n].mult;
  }
  for (int n = 1; n <= tp::MAXS; ++n) tp::DERIV(n) = 0.0f;
  tp::mag_prep(1) = 0;
  f();
  std::vector<float> d(slots.size());
  for (size_t n = 0; n < slots.size(); ++n) d[n] = tp::DERIV(static_cast<int>(n) + 1);
  const int maxs = tp::MAXS;
  tp::MAXS = 0;
  for (size_t n = 0; n < slots.size(); ++n) {
    float& x = tp::XL(slots[n].atom, slots[n].slot);
    const float x0 = x;
    const float step = slots[n].slot <= 3 ? std::min(angle_step, 1e-3f) : angle_step;
    x = x0 + step;
    tp::mag_prep(1) = 0;
    const double up = f();
    x = x0 - step;
    tp::mag_prep(1) = 0;
    const double down = f();
    x = x0;
    const double fd = slots[n].mult * (up - down) / (2.0 * step);
    EXPECT_NEAR(d[n], fd, 2e-3 * std::fabs(fd) + 2e-4) << what << ": atom " << slots[n].atom << " slot "
                                                          << slots[n].slot;
  }
  tp::MAXS = maxs;
}

std::vector<slot_ref> slots_of(int atoms, std::initializer_list<int> list) {
  std::vector<slot_ref> out;
  for (int a = 1; a <= atoms; ++a)
    for (int s : list) out.push_back({a, s, (a == 2 && s == 1) ? 0.5f : 1.0f});
  return out;
}

TEST(MagneticDerivatives, FourierComponentsCartesianAndSpherical) {
  model_guard guard;
  // Cartesian components, centric monoclinic phase with the centre's time
  // reversal (type 10), and a general vector with -k.
  for (const char* name : {"mono_p2m_rev", "mono_p2m", "helix_fc"}) {
    const mag_case& c = find_case(cases(), name);
    for (const refl_def& r : c.refl) {
      check_derivatives([&] { set_phase(c, c.jbt); }, [&] { return compute(c, r); },
                        slots_of(static_cast<int>(c.atoms.size()), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), name);
    }
  }
  // Spherical components in the oblique cell; one atom with occupancy 0.
  mag_case sph = find_case(cases(), "helix_oblique");
  sph.kind = "fourier";
  sph.hel = 0;
  for (auto& a : sph.atoms) {
    const float s[6] = {1.7f, 35.0f, 60.0f, 0.9f, 120.0f, 80.0f};
    for (int i = 0; i < 6; ++i) a.slots[i] = s[i];
  }
  sph.atoms[1].occ = 0.0f;
  for (const refl_def& r : sph.refl) {
    check_derivatives([&] { set_phase(sph, -1); }, [&] { return compute(sph, r); },
                      slots_of(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "spherical", 0.01f);
  }
}

TEST(MagneticDerivatives, BasisFunctionsHelicesAndCones) {
  model_guard guard;
  for (const char* name : {"mono_p2m_rev", "helix_fc"}) {
    const mag_case& c = find_case(cases(), name);
    for (const refl_def& r : c.refl)
      check_derivatives(
          [&] {
            set_phase(c, c.jbt);
            as_basis_functions(c);
          },
          [&] { return compute(c, r); }, slots_of(static_cast<int>(c.atoms.size()), {1, 2, 3, 4, 5, 6, 7, 12}),
          std::string("basis ") + name);
  }
  const mag_case& hx = find_case(cases(), "helix_oblique");
  for (const refl_def& r : hx.refl)
    check_derivatives([&] { set_phase(hx, 1); }, [&] { return compute(hx, r); },
                      slots_of(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), "helix", 0.01f);

  const std::vector<cone_atom> atoms{{{0.1f, 0.2f, 0.3f}, 0.2f, 0.9f, 2.5f, 35.0f, 0.2f},
                                     {{0.6f, 0.7f, 0.8f}, 0.4f, 0.0f, 1.5f, 60.0f, 0.7f}};
  for (int v : {0, 1, 2})
    for (const auto& G : {std::array<int, 3>{1, 0, 0}, {0, 1, 1}, {1, -1, 2}}) {
      refl_def r;
      for (int i = 0; i < 3; ++i) r.G[i] = G[i];
      r.ihkl = v;
      auto list = slots_of(2, {1, 2, 3, 4, 5, 6, 7, 8});
      list.push_back({1, 9});
      list.push_back({1, 10});
      check_derivatives([&] { set_cone(hx, atoms, 30.0f, 50.0f); }, [&] { return cone_value(r); }, list, "cone",
                        0.01f);
    }
}

TEST(MagneticStructureFactor, IntegratedIntensitiesMixTheChiralDomains) {
  model_guard guard;
  namespace im = engine::integrated_mod;
  for (const char* name : {"helix_fc", "helix_oblique"}) {
    const mag_case& c = find_case(cases(), name);
    const int one = 1;
    for (const refl_def& r : c.refl) {
      set_phase(c, 1);
      const float plain = compute(c, r), chiral = compute(c, r, &one);
      const float p = 0.3f;
      auto mixed = [&] {
        vec3f h;
        float s2, f2 = -1;
        set_reflection(r, h, s2);
        tp::CHIRAL(1) = true;
        tp::PAR(1, 39, 1) = p;
        im::integ_seljbt(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, c.icent, r.G, h, s2, f2);
        return f2;
      };
      expect_close(mixed(), (1 - p) * plain + p * chiral, name);
      // The derivatives are those of the mixture, the fraction's included.
      check_derivatives([&] { set_phase(c, 1); }, mixed, slots_of(1, {1, 6, 7, 12}), "chiral mixture", 0.01f);
      set_phase(c, 1);
      tp::MAXS = 1;
      tp::LPAR(1, 39, 1) = 1;
      tp::APAR(1, 39, 1) = 1.0f;
      tp::DERIV(1) = 0.0f;
      mixed();
      EXPECT_NEAR(tp::DERIV(1), chiral - plain, 1e-4f * std::fabs(plain) + 1e-6f);
      tp::LPAR(1, 39, 1) = 0;
    }
  }
}

// A phase with a set of magnetic domains takes the population-weighted sum
// over its domains, each domain's matrix applied to the moments; the
// structural derivatives enter weighted alike, and a refined population gets
// the difference of its domain's value from the last domain's.
TEST(MagneticStructureFactor, IntegratedIntensitiesSumTheMagneticDomains) {
  model_guard guard;
  namespace im = engine::integrated_mod;
  const mag_case& c = find_case(cases(), "helix_fc");
  mat3i id{}, two{};
  for (int a = 1; a <= 3; ++a) id(a, a) = 1;
  two(1, 1) = two(2, 2) = -1;
  two(3, 3) = 1;
  tp::magdom_set_type& S = tp::MagDom(1);
  S = tp::magdom_set_type{};
  S.nd = 2;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) {
      S.dmat(a, b, 1) = id(a, b);
      S.dmat(a, b, 2) = two(a, b);
    }
  S.pop(1, 1) = 0.6f;
  S.pop(1, 2) = 0.4f;
  for (const refl_def& r : c.refl) {
    set_phase(c, 1);
    const float f1 = compute(c, r, nullptr, &id), f2 = compute(c, r, nullptr, &two);
    auto summed = [&] {
      vec3f h;
      float s2, f = -1;
      set_reflection(r, h, s2);
      tp::MagDom_set(1) = 1;
      im::integ_seljbt(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, c.icent, r.G, h, s2, f);
      tp::MagDom_set(1) = 0;
      return f;
    };
    expect_close(summed(), 0.6 * f1 + 0.4 * f2, "two domains");
    check_derivatives([&] { set_phase(c, 1); }, summed, slots_of(1, {1, 6, 7, 12}), "domain sum", 0.01f);
    set_phase(c, 1);
    tp::MAXS = 1;
    S.lpop(1, 1) = 1.0f;
    tp::DERIV(1) = 0.0f;
    summed();
    EXPECT_NEAR(tp::DERIV(1), f1 - f2, 1e-4f * std::fabs(f1) + 1e-6f);
    S.lpop(1, 1) = 0.0f;
  }
  S = tp::magdom_set_type{};
}

TEST(MagneticStructureFactor, ModulatedPhasesAddTheSatellitesOfMagneticVectors) {
  model_guard guard;
  namespace im = engine::integrated_mod;
  const mag_case& c = find_case(cases(), "sine_wave");
  for (const refl_def& r : c.refl) {
    set_phase(c, 15);
    for (int a = 1; a <= tp::NATOM(1); ++a) tp::PTR(a, 1, 1) = 0, tp::nk(a) = 0;
    tp::NDEPR(1) = 0;
    engine::fcal1::mod_stfac_reset();
    const float fm = compute(c, r);
    vec3f h;
    float s2, nuclear = -1, both = -1;
    set_reflection(r, h, s2);
    // Without magnetic matrices the nuclear part alone; with them and the
    // vector marked as carried by magnetic atoms, the magnetic part too.
    for (int v = 0; v <= tp::N_EQ; ++v) tp::MAG_MOD(1, v, 2) = 0;
    tp::MAG_MOD(1, r.ihkl, 2) = 1;
    tp::NMAGR(1) = 0;
    im::integ_seljbt(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, 1, r.G, h, s2, nuclear);
    tp::NMAGR(1) = 1;
    im::integ_seljbt(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, 1, r.G, h, s2, both);
    expect_close(both - nuclear, fm, "modulated phase");
  }
}

TEST(MagneticStructureFactor, PhasesReadFromAControlFileGiveTheSumOverTheCell) {
  model_guard guard;
  ASSERT_EQ(pcr_phase_test::read_file(pcr_phase_test::corpus("operators_magnetic_multi.pcr")), 0)
      << pcr_phase_test::messages();
  if (!tp::IHKL.allocated()) tp::allocate_arrays();
  for (int ph : {3, 4}) {
    const mag_case& c = find_case(cases(), "pcr_phase" + std::to_string(ph));
    int iat0 = 0;
    for (int p = 1; p < ph; ++p) iat0 += tp::NATOM(p);
    tp::NSCAT(1) = 0;
    for (int m = 1; m <= 7; ++m) tp::AC(m, 1, 1) = c.ff[m - 1];
    for (int a = iat0 + 1; a <= iat0 + tp::NATOM(ph); ++a) tp::PTR(a, 2, 1) = 1;
    // The first listing's flag: (1/2, 0, 0) is its own opposite, (0, 0, 0.3) not.
    tp::k_equiv_minus_k(1, ph) = ph == 4 ? 1 : 0;
    tp::mag_prep(ph) = 0;
    tp::MAXS = 0;
    if (ph == 3) {
      // The third magnetic matrix of the file is no reference rotation: the
      // reader keeps 0, which stops the run here; rotation 29 stands in.
      ASSERT_EQ(tp::MVEC(3, 1, 3), 0);
      tp::IHKL(1, 1) = 1;
      float fm2;
      EXPECT_THROW(zm::calmag(1, 1, 3, tp::MLTG(3), 1, iat0, 1, vec3f{1, 1, 0.3f}, 0.02f, fm2),
                   crystlib::program_stop);
      tp::MVEC(3, 1, 3) = 29;
    }
    // The count the cycle passes: that of the space group, which for phase 3
    // holds the centring copies the operator table leaves out.
    const int nsym = tp::Spgr(ph).NumOps;
    for (const refl_def& r : c.refl) {
      tp::IHKL(1, 1) = r.ihkl;
      vec3f h;
      for (int i = 1; i <= 3; ++i) h(i) = static_cast<float>(r.G[i - 1]) + tp::PVK(ph, r.ihkl, i);
      double q = 0;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) q += static_cast<double>(h(i)) * tp::cellp(ph).GR(i, j) * h(j);
      float fm2 = -1;
      if (ph == 3)
        zm::calmag(1, 1, ph, nsym, tp::NATOM(ph), iat0, tp::ICET(ph), h, static_cast<float>(q / 4), fm2);
      else
        zm::calmag_bas(1, 1, ph, nsym, tp::NATOM(ph), iat0, tp::ICET(ph), h, static_cast<float>(q / 4), fm2);
      expect_close(fm2, r.fm2, c.name);
    }
  }
}

}  // namespace
