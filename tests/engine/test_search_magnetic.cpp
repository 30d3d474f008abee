// The magnetic side of the global searches: the trajectory header and frames
// of a magnetic phase, the switch of basis-function coefficients between
// real and imaginary during an annealing, and the magnetic matrices of the
// configurations file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fsim_anl.h"
#include "engine/fstrfac_intint.h"
#include "engine/fxtal.h"
#include "engine/fxtal_search.h"
#include "test_magnetic_support.h"
#include "test_pcr_phase_support.h"
#include "test_strfac_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace sa = engine::sim_anneal;
namespace cs = crystlib::crystallographic_symmetry;
using crystlib::vec3f;

// The model items a magnetic frame reads besides those of the magnetic
// guard.
struct frame_guard {
  magnetic_test::model_guard g;
  magnetic_test::keep<crystlib::farray<cs::group_symmetry_type, 1>, tp::tarray<1>, tp::iarray<2>> k{
      tp::Spgr, tp::NTYP, tp::IRF};
};

// Phase 1 of type jbt in P 2 2 2 (the centre added when cen is 2), one
// set of magnetic matrices equal to the operators' rotations except that of
// operator 2, reversed and shifted by 1/4; vectors (1/2, 0, 0), (0, 0, 1/2).
void frame_phase(int jbt, int cen) {
  tp::NPHASE = 1;
  tp::JBT(1) = jbt, tp::ICET(1) = cen, tp::ISYM(1) = 1, tp::IRF(1, 1) = 4;
  cs::set_spacegroup("P 2 2 2", tp::Spgr(1));
  ASSERT_EQ(tp::Spgr(1).Multip, 4);
  tp::MLTG(1) = 4, tp::NMAGR(1) = 1;
  for (int g = 1; g <= 4; ++g) {
    tp::IVEC(1, g) = cs::searchop(tp::Spgr(1).SymOp(g).Rot, 1, 36);
    for (int i = 1; i <= 3; ++i) tp::TR(1, g, i) = tp::Spgr(1).SymOp(g).Tr(i);
    tp::MVEC(1, 1, g) = tp::IVEC(1, g), tp::PMAG(1, 1, g) = 0.0f;
  }
  tp::MVEC(1, 1, 2) = -tp::IVEC(1, 2), tp::PMAG(1, 1, 2) = 0.25f;
  tp::NVK(1) = 2, tp::GENK(1) = "N";
  const float k[2][3] = {{0.5f, 0, 0}, {0, 0, 0.5f}};
  for (int v = 1; v <= 2; ++v)
    for (int i = 1; i <= 3; ++i) tp::PVK(1, v, i) = k[v - 1][i - 1];
  crystlib::crystal_types::set_crystal_cell(vec3f{5, 6, 7}, vec3f{90, 90, 90}, tp::cellp(1));
}

// Atom a of phase 1: label, position, moment slots 6 to 11, MagPh, N_t, Vek.
void frame_atom(int a, const std::string& label, vec3f x, std::vector<float> m, float magph, int nt = 1,
                int vek = 0) {
  tp::NATOM(1) = std::max(tp::NATOM(1), a);
  for (int k = 1; k <= tp::NAT_P; ++k) tp::XL(a, k) = 0.0f;
  for (int i = 1; i <= 3; ++i) tp::XL(a, i) = x(i);
  for (size_t i = 0; i < m.size(); ++i) tp::XL(a, 6 + int(i)) = m[i];
  tp::XL(a, 12) = magph;
  tp::ATEXT(a) = label, tp::NTYP(a) = "MFE3", tp::N_T(a) = nt, tp::IMAGR(a) = 1, tp::IKV(a) = vek;
}

std::vector<std::string> frame() {
  std::vector<std::string> out;
  sa::detail::xdatcarmag_lines(1, 0, out);
  return out;
}

std::string symm(const std::string& t) { return "SYMM " + t + std::string(40 - t.size(), ' '); }

// A centric phase of four operators: eight working operators, the operator
// block once; an atom outside the cell is put back into it with its phase
// shifted by k.t; the images carry the rotated moments and the operators'
// phases; an atom on a point all operators keep gives one line; a further
// Fourier component (Vek 2) only its moment; a non-magnetic atom nothing.
TEST(MagneticFrames, CentricPhaseImagesMomentsAndPhases) {
  frame_guard fg;
  frame_phase(1, 2);
  tp::NATOM(1) = 0;
  frame_atom(1, "Fe1", vec3f{1.2f, 0.1f, 0.3f}, {1, 0, 0, 0, 0, 2}, 0.1f);
  frame_atom(2, "Fe2", vec3f{0, 0, 0}, {0, 3, 0, 0, 0, 0}, 0.0f);
  frame_atom(3, "O1", vec3f{0.3f, 0.3f, 0.3f}, {}, 0.0f, 0);
  frame_atom(4, "Fe2", vec3f{0, 0, 0}, {0, 0, 0, 1, 0, 0}, 0.3f, 1, 2);
  sa::detail::reset_magnetic_frames();
  const std::vector<std::string> body = {
      "     8",
      "ATOM Fe1       0.20000     0.10000     0.30000     MFE3",
      "Sk_j           1.00000     0.00000     0.00000     0.00000     0.00000     2.00000 -0.40000",
      "ATOM Fe1       0.20000     0.90000     0.70000     MFE3",
      "Sk_j          -1.00000     0.00000     0.00000     0.00000     0.00000     2.00000 -0.15000",
      "ATOM Fe1       0.80000     0.10000     0.70000     MFE3",
      "Sk_j          -1.00000     0.00000     0.00000     0.00000     0.00000    -2.00000  0.10000",
      "ATOM Fe1       0.80000     0.90000     0.30000     MFE3",
      "Sk_j          -1.00000     0.00000     0.00000     0.00000     0.00000     2.00000  0.10000",
      "ATOM Fe1       0.80000     0.90000     0.70000     MFE3",
      "Sk_j           1.00000     0.00000     0.00000     0.00000     0.00000     2.00000  0.10000",
      "ATOM Fe1       0.80000     0.10000     0.30000     MFE3",
      "Sk_j          -1.00000     0.00000     0.00000     0.00000     0.00000     2.00000  0.35000",
      "ATOM Fe1       0.20000     0.90000     0.30000     MFE3",
      "Sk_j          -1.00000     0.00000     0.00000     0.00000     0.00000    -2.00000 -0.40000",
      "ATOM Fe1       0.20000     0.10000     0.70000     MFE3",
      "Sk_j          -1.00000     0.00000     0.00000     0.00000     0.00000     2.00000 -0.40000",
      "ATOM Fe2       0.00000     0.00000     0.00000     MFE3",
      "Sk_j           0.00000     3.00000     0.00000     0.00000     0.00000     0.00000  0.00000",
      "Sk_j           0.00000     0.00000     0.00000     1.00000     0.00000     0.00000  0.30000"};
  std::vector<std::string> first = {"MULT   8  4", symm("x,y,z"), symm("x,-y,-z"), symm("-x,y,-z"), symm("-x,-y,z")};
  first.insert(first.end(), body.begin(), body.end());
  EXPECT_EQ(frame(), first);
  EXPECT_EQ(frame(), body);
  // A new search writes the operator block again.
  sa::detail::reset_magnetic_frames();
  EXPECT_EQ(frame(), first);
}

// Phases of type 5: one atom line per magnetic atom at its model position
// put into the cell, the axial moment line when the pattern's Irf is 0, the
// cone line with its phase MagPh + phase slot - k.x; type 5 itself has the
// identity alone, type -5 the phase's operators, all giving the same point.
TEST(MagneticFrames, ConicalPhases) {
  struct cs5 {
    int jbt, cen, irf;
    std::vector<std::string> head;
  };
  const std::string atom = "ATOM Mn1       0.25000     0.00000     0.00000     MFE3";
  const std::string axial =
      "Sk_j           1.73205     0.00000     0.00000     0.00000     0.00000     0.00000  0.00000";
  const std::string cone =
      "Sk_j           0.00000     0.00000     2.00000     0.00000    -2.00000     0.00000 -0.32500";
  for (const cs5& c : {cs5{5, 1, 0, {"MULT   1  4", "     1"}}, cs5{-5, 2, 4, {"MULT   8  4", "     8"}}}) {
    frame_guard fg;
    frame_phase(c.jbt, c.cen);
    tp::NATOM(1) = 0;
    tp::IRF(1, 1) = c.irf;
    frame_atom(1, "Mn1", vec3f{1.25f, 0, 0}, {2, 30, 0.1f, 0, 90}, 0.2f);
    sa::detail::reset_magnetic_frames();
    const std::vector<std::string> got = frame();
    ASSERT_GE(got.size(), 6u) << c.jbt;
    EXPECT_EQ(got[0], c.head[0]) << c.jbt;
    EXPECT_EQ(got[5], c.head[1]) << c.jbt;
    std::vector<std::string> want = {atom};
    if (c.irf == 0) want.push_back(axial);
    want.push_back(cone);
    EXPECT_EQ(std::vector<std::string>(got.begin() + 6, got.end()), want) << c.jbt;
  }
}

// The structure lines of a phase's trajectory header by phase type.
TEST(MagneticFrames, HeaderStructureLines) {
  struct ch {
    int jbt;
    const char* genk;
    bool frames;
    std::vector<std::string> want;
  };
  const std::vector<ch> cases = {
      {0, "N", true, {"Crystal Structure "}},
      {4, "N", true, {"Crystal Structure "}},
      {1,
       "N",
       true,
       {"Magnetic Structure ", "VECK   2", "Vk_1   0.50000  0.00000  0.00000", "Vk_2   0.00000  0.00000  0.50000"}},
      {-5, "Y", true, {"Magnetic Structure ", "VECK   1", "Vk_1   0.50000  0.00000  0.00000"}},
      {10, "N", true, {}},
      {2, "N", false, {}},
      {-4, "N", false, {}},
  };
  for (const ch& c : cases) {
    frame_guard fg;
    frame_phase(c.jbt, 1);
    tp::GENK(1) = c.genk;
    std::vector<std::string> got;
    sa::detail::structure_header_lines(1, got);
    EXPECT_EQ(got, c.want) << c.jbt;
    EXPECT_EQ(sa::detail::has_frames(1), c.frames) << c.jbt;
  }
}

// Reduction into the cell ends for every value and lands in [0, 1).
TEST(MagneticFrames, ReductionIntoTheCell) {
  struct cr {
    float x, y, t;
  };
  for (const cr& c : {cr{1.2f, 0.2f, -1}, cr{-0.3f, 0.7f, 1}, cr{3.0f, 0, -3}, cr{-0.000001f, 0, 0},
                      cr{0.999995f, 0, -1}, cr{-2.0f, 0, 2}, cr{0.5f, 0.5f, 0}}) {
    vec3f y, t;
    sa::detail::reduce_to_cell(vec3f{c.x, c.x, c.x}, y, t);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(y(i), c.y, 1e-6f) << c.x;
      EXPECT_EQ(t(i), c.t) << c.x;
      EXPECT_GE(y(i), 0.0f) << c.x;
      EXPECT_LT(y(i), 1.0f) << c.x;
    }
  }
  vec3f y, t;
  sa::detail::reduce_to_cell(vec3f{NAN, INFINITY, -INFINITY}, y, t);  // ends
  EXPECT_TRUE(std::isnan(y(1)));
}

// ---------------------------------------------------------------- switch moves

// Copies of model items and module state, put back on destruction.
class state_guard {
 public:
  template <class... T>
  explicit state_guard(T&... items) {
    (keep(items), ...);
  }
  ~state_guard() {
    for (auto& r : restore_) r();
  }
  state_guard(const state_guard&) = delete;
  state_guard& operator=(const state_guard&) = delete;

 private:
  template <class T>
  void keep(T& a) {
    restore_.push_back([&a, copy = a] { a = copy; });
  }
  std::vector<std::function<void()>> restore_;
};

// A magnetic phase of basis functions in P -1 with k = (1/2, 0, 0): one
// cobalt atom whose moment mixes two basis functions, the first real, the
// second imaginary, with coefficients 1 and 2, observed through its own
// calculated intensities (times 2.5) on the satellites of small indices.
// The search starts with both indicators wrong.
struct basis_scene {
  magnetic_test::model_guard mg;
  state_guard sg{tp::ILI, tp::NUMPAR, tp::JPOUT, tp::VLIM1, tp::VLIM2, tp::NAMPAR, tp::steppar, tp::VALX, tp::SVALX,
                 tp::SHF, tp::NOBS, tp::NOBSERV, tp::RMUA, tp::RMUB, tp::RMUC, tp::N_domains, tp::R_LAMBDA,
                 tp::ITYPDATA, tp::IEXTINC, tp::EFF_MOM, tp::IPOW, tp::JTYP, tp::IRF, tp::ICOD, tp::IWW, tp::FOBS,
                 tp::SIGM, tp::CORR, tp::ASFA, tp::BK, tp::Spgr, tp::R_braggs, tp::IOT, tp::LST2, tp::SYMB, tp::NTYP,
                 tp::ISTR, tp::IFURT, tp::IMORE, tp::NDIC, tp::NMAGC, tp::MAG_GRP, tp::PREF, tp::NPRO, tp::NLINES_TEXT,
                 tp::ATM_INFO, tp::sp_species, tp::ISAP, tp::seed_sa, tp::NRELL, tp::T_ini, tp::ANNEAL,
                 tp::ACCEPT, tp::NUM_TEMPS, tp::NUM_therm, tp::NCONFG, tp::NSOLU, tp::NSELR, tp::NSCALEF, tp::nalgor,
                 tp::initconfig, tp::MCOMPL, tp::VAR_COMPL, tp::TITLE, engine::tessival_inout::FILENAM,
                 engine::integrated_mod::best_tables, engine::integrated_mod::form_factor_table,
                 engine::fcal1::ICYCLE, sa::search_cost};
  strfac_test::scratch_listing files;

  explicit basis_scene(const std::string& name) : files(name) {
    crystlib::units::open_unit(8, "summary.sum", "replace");
    tp::NPHASE = 1, tp::N_PATT = 1, tp::MAXS = 0, tp::ICRYG = 3;
    tp::JBT(1) = 1, tp::ISYM(1) = -2, tp::ICET(1) = 1, tp::IRF(1, 1) = 4, tp::IPOW(1) = 0, tp::JTYP(1, 1) = 0;
    tp::ITYPDATA(1) = 0, tp::IEXTINC(1) = 0, tp::EFF_MOM(1) = 0, tp::N_domains(1) = 0, tp::R_LAMBDA(1) = 1.0f;
    tp::RMUA(1, 1) = 1.0f, tp::RMUB(1, 1) = 0.0f, tp::RMUC(1, 1) = 0.0f, tp::IOT(1) = 0, tp::LST2(1) = 0;
    cs::set_spacegroup("P -1", tp::Spgr(1));
    tp::SYMB(1) = "P -1", tp::PHSNM(1) = "basis functions", tp::MAG_GRP(1) = 0, tp::NLINES_TEXT(1) = 0;
    tp::ISTR(1) = tp::IFURT(1) = tp::IMORE(1) = tp::NDIC(1) = tp::NMAGC(1) = 0;
    tp::NPRO(1, 1) = 0;
    for (int c = 1; c <= 3; ++c) tp::PREF(1, c, 1, 1) = c == 3 ? 1.0f : 0.0f;
    tp::MLTG(1) = 2, tp::NLATTI(1) = 1, tp::FLAT(1) = 1.0f, tp::NMAGR(1) = 1, tp::N_BAS(1) = 2;
    tp::IVEC(1, 1) = 1, tp::IVEC(1, 2) = -1;
    for (int g = 1; g <= 2; ++g) {
      tp::MVEC(1, 1, g) = 1, tp::PMAG(1, 1, g) = 0.0f;
      for (int i = 1; i <= 3; ++i) tp::TR(1, g, i) = 0.0f;
      const float sg = g == 1 ? 1.0f : -1.0f;
      for (int q = 1; q <= 3; ++q) {
        tp::BASR(q, 1, 1, g) = q == 1 ? sg : 0.0f, tp::BASI(q, 1, 1, g) = 0.0f;
        tp::BASR(q, 2, 1, g) = q == 2 ? sg : 0.0f, tp::BASI(q, 2, 1, g) = q == 3 ? sg : 0.0f;
      }
    }
    tp::ICOMPL(1, 1) = 0, tp::ICOMPL(2, 1) = 1;
    tp::NVK(1) = 1, tp::GENK(1) = "N", tp::JHELIX(1) = 0, tp::k_equiv_minus_k(1, 1) = 1, tp::MagDom_set(1) = 0;
    tp::CHIRAL(1) = false;
    tp::PVK(1, 1, 1) = 0.5f, tp::PVK(1, 1, 2) = 0.0f, tp::PVK(1, 1, 3) = 0.0f;
    crystlib::crystal_types::set_crystal_cell(vec3f{4, 5, 6}, vec3f{80, 85, 95}, tp::cellp(1));
    for (int k = 1; k <= tp::MPAR; ++k) tp::PAR(1, k, 1) = 0.0f, tp::LPAR(1, k, 1) = 0, tp::APAR(1, k, 1) = 0.0f;
    const auto& G = tp::cellp(1).GR;
    const float metric[6] = {G(1, 1), G(2, 2), G(3, 3), 2 * G(2, 3), 2 * G(1, 3), 2 * G(1, 2)};
    for (int k = 0; k < 6; ++k) tp::PAR(1, 6 + k, 1) = metric[k];
    tp::PAR(1, 1, 1) = 1.0f;
    tp::NSCAT(1) = 0;
    const float ff[7] = {0.8f, 12, 0.3f, 4, -0.1f, 1.5f, 0.05f};
    for (int m = 1; m <= 7; ++m) tp::AC(m, 1, 1) = ff[m - 1];
    tp::NATOM(1) = 1;
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(1, m) = 0.0f, tp::LP(1, m) = 0, tp::A(1, m) = 0.0f;
    tp::XL(1, 1) = 0.1f, tp::XL(1, 2) = 0.2f, tp::XL(1, 3) = 0.3f, tp::XL(1, 4) = 0.5f, tp::XL(1, 5) = 1.0f;
    tp::XL(1, 6) = 1.0f, tp::XL(1, 7) = 2.0f;
    tp::ATEXT(1) = "Co1", tp::NTYP(1) = "MCO2", tp::N_T(1) = 1, tp::IMAGR(1) = 1, tp::IKV(1) = 1;
    tp::PTR(1, 1, 1) = 0, tp::PTR(1, 2, 1) = 1, tp::ISAP(1, 1) = tp::ISAP(1, 2) = 0, tp::sp_species(1) = 1;
    tp::ATM_INFO(1) = "";
    tp::mag_prep(1) = 0;
    // The satellites (h k l) + k of small indices.
    int r = tp::MaxREFLT + 1;
    for (int h = -2; h <= 1; ++h)
      for (int k = -1; k <= 1; ++k)
        for (int l = 0; l <= 1; ++l) {
          --r;
          tp::IREFS(r, 1) = engine::reflections_mod::irefs_code(h, k, l, 1);
          tp::IHKL(r, 1) = 1, tp::ICOD(r, 1) = 1, tp::IWW(r, 1) = 0, tp::SIGM(r, 1) = 1.0f, tp::FF(r, 1) = 0.0f;
          tp::FOBS(r, 1) = 1.0f;
        }
    tp::NOBS(1) = tp::NOBSERV(1) = tp::MaxREFLT - r + 1;
    if (tp::steppar.size() < tp::MaxPARAM) tp::steppar.allocate(tp::MaxPARAM);
    // The observed intensities: those of the true configuration.
    engine::integrated_mod::set_formfactors(1, 1, 0, last(), first(), engine::integrated_mod::metric_matrix(1, 1));
    tp::NSCALEF = 0;
    float c = 0.0f;
    sa::calc_cost(1, 1, 0, last(), first(), 1.0f, c);
    for (int i = last(); i >= first(); --i) tp::FOBS(i, 1) = 2.5f * tp::CORR(i, 1) * tp::FF(i, 1);
    tp::NRELL = 0;
    tp::T_ini = 5.0f, tp::ANNEAL = 0.8f, tp::ACCEPT = 0.01f, tp::NUM_TEMPS = 12, tp::NUM_therm = 1;
    tp::NCONFG = 10, tp::NSOLU = 2, tp::NSELR = 0, tp::NSCALEF = 1, tp::nalgor = 0, tp::initconfig = 0;
    tp::seed_sa(1) = 271, tp::MCOMPL = 2, tp::VAR_COMPL(1) = 1, tp::VAR_COMPL(2) = 2;
    tp::TITLE = "COMM magnetic search", engine::tessival_inout::FILENAM = "magsearch";
    tp::ICOMPL(1, 1) = 1, tp::ICOMPL(2, 1) = 0;
  }
  int last() const { return tp::MaxREFLT; }
  int first() const { return tp::MaxREFLT - tp::NOBS(1) + 1; }
  // The coefficient of basis function 1 as selected parameter 1.
  void select_c1() {
    tp::NRELL = 1, tp::ILI(1) = 1, tp::NUMPAR(1) = 1, tp::VLIM1(1) = 0.0f, tp::VLIM2(1) = 3.0f, tp::JPOUT(1) = 0;
    tp::steppar(1) = 0.2f, tp::NAMPAR(1) = "C1_Co1";
    tp::LP(1, 6) = 1, tp::A(1, 6) = 1.0f;
    tp::MAXS = 1;
  }
};

std::string slurp(const std::string& f) { return pcr_phase_test::slurp(f); }

// An annealing of the coefficient of the first basis function and of the
// two indicators finds the true indicators and coefficient from the
// phase's own intensities; the best configuration keeps its indicators;
// the trajectory holds the magnetic header and one frame per cycle.
TEST(SwitchMoves, TheTrueIndicatorsAreRecovered) {
  basis_scene sc("switch_true");
  // The indicators matter: the wrong ones leave a large cost.
  float wrong = 0.0f;
  sa::calc_cost(1, 1, 0, sc.last(), sc.first(), sa::observed_sum(1, 1, sc.last(), sc.first()), wrong);
  EXPECT_GT(wrong, 5.0f);
  sc.select_c1();
  tp::XL(1, 6) = 2.5f;
  tp::LST2(1) = 6;
  sa::simulated_annealing(1, tp::NRELL);
  EXPECT_EQ(tp::ICOMPL(1, 1), 0);
  EXPECT_EQ(tp::ICOMPL(2, 1), 1);
  EXPECT_NEAR(tp::XL(1, 6), 1.0f, 0.01f);
  EXPECT_LT(tp::R_braggs(1, 1), 0.5f);
  const std::string snl = slurp("magsearch.snl");
  EXPECT_NE(snl.find("\nMagnetic Structure \nVECK   1\nVk_1   0.50000  0.00000  0.00000\n"), std::string::npos)
      << snl.substr(0, 400);
  int frames = 0, blocks = 0;
  std::istringstream in(snl);
  for (std::string l; std::getline(in, l);) frames += l == "     2", blocks += l.rfind("MULT ", 0) == 0;
  EXPECT_EQ(blocks, 1);
  EXPECT_NE(snl.find("NFRAMES " + std::to_string(frames) + "\n"), std::string::npos);
  EXPECT_GT(frames, 0);
}

// A model cost in place of the search's: calls counted, the indicator of
// coefficient 1 seen at the last call during the moves and at the final
// evaluation (the one over every row).
struct model_cost {
  static inline int calls = 0, ri_moves = -1, ri_final = -1, first_all = 0;
  static inline bool rising = false;
  static void cost(int, int iph, int, int, int first, float, float& c) {
    ++calls;
    const int ri = tp::ICOMPL(1, iph);
    (first == first_all ? ri_final : ri_moves) = ri;
    // Rising: every evaluation costs more than the last (all moves uphill);
    // otherwise the real indicator of coefficient 1 is the better one.
    c = rising ? static_cast<float>(calls) : (ri == 0 ? 5.0f : 10.0f);
  }
};

// The bookkeeping of switch moves with a model cost: each switch is one
// cost evaluation; no accepted switch stops the switches after the first
// temperature; acceptance never exceeds 100 %; the best configuration gets
// its own indicators back although the moves left others; every evaluation
// rebuilds the moments.
TEST(SwitchMoves, EvaluationsSwitchOffAndTheBestIndicators) {
  {
    basis_scene sc("switch_off");
    sc.select_c1();
    model_cost::calls = 0, model_cost::rising = true, model_cost::first_all = sc.first();
    sa::search_cost = model_cost::cost;
    tp::T_ini = 1e-3f, tp::ANNEAL = 1.0f, tp::ACCEPT = -1.0f, tp::NUM_TEMPS = 3, tp::NCONFG = 4, tp::nalgor = 2;
    tp::NSELR = 5;
    sa::simulated_annealing(1, tp::NRELL);
    // Temperature 1: 4 parameter and 8 switch moves; then 4 parameter moves each.
    EXPECT_EQ(sa::move_count, 12 + 4 + 4);
    EXPECT_EQ(sa::switch_off, 1);
    EXPECT_EQ(tp::ICOMPL(1, 1), 1);  // every switch was rejected
    EXPECT_EQ(tp::ICOMPL(2, 1), 0);
  }
  {
    basis_scene sc("switch_best");
    sc.select_c1();
    model_cost::calls = 0, model_cost::rising = false, model_cost::first_all = sc.first();
    sa::search_cost = model_cost::cost;
    // Every move accepted: the indicators wander.
    tp::T_ini = 1e6f, tp::ANNEAL = 1.0f, tp::ACCEPT = -1.0f, tp::NUM_TEMPS = 2, tp::NCONFG = 6, tp::nalgor = 2;
    tp::NSELR = 5;
    sa::simulated_annealing(1, tp::NRELL);
    EXPECT_EQ(sa::move_count, 2 * 6 * 3);
    EXPECT_EQ(sa::switch_off, 0);
    ASSERT_EQ(model_cost::ri_moves, 1) << "the moves should end on the worse indicator for this seed";
    EXPECT_EQ(model_cost::ri_final, 0);
    EXPECT_EQ(tp::ICOMPL(1, 1), 0);
    EXPECT_FLOAT_EQ(tp::R_braggs(1, 1), 5.0f);
    // Acceptance: every parameter and switch move accepted is 100 %.
    EXPECT_NE(sc.files.console().find(" (%Acc):100.00"), std::string::npos) << sc.files.console();
  }
}

// The cost sees a moved moment of a phase given by Fourier components: the
// structure factors keep their working moments between calls unless the
// cost has them rebuilt.
TEST(SwitchMoves, TheCostSeesMovedMoments) {
  basis_scene sc("moved_moment");
  tp::ISYM(1) = 1, tp::MCOMPL = 0, tp::JBT(1) = 1;
  tp::XL(1, 6) = 2.0f, tp::XL(1, 7) = 0.0f, tp::XL(1, 8) = 0.0f;
  tp::NSCALEF = 0;
  float c = 0.0f;
  sa::calc_cost(1, 1, 0, sc.last(), sc.first(), 1.0f, c);
  const float before = tp::FF(sc.last(), 1);
  ASSERT_GT(before, 0.0f);
  tp::XL(1, 6) = 1.0f;
  sa::calc_cost(1, 1, 0, sc.last(), sc.first(), 1.0f, c);
  EXPECT_NEAR(tp::FF(sc.last(), 1), before / 4.0f, 1e-4f * before);
}

// After the best configuration the listing shows the moments of a phase
// given by spherical components in crystallographic components; a phase
// given along the axes gets no such table.
TEST(SwitchMoves, SphericalMomentsListedAfterTheBestConfiguration) {
  for (int jbt : {-1, 1}) {
    basis_scene sc("magmon" + std::to_string(jbt));
    sc.select_c1();
    tp::ISYM(1) = 1, tp::MCOMPL = 0, tp::NUM_TEMPS = 0;
    tp::JBT(1) = jbt;
    model_cost::calls = 0, model_cost::rising = true, model_cost::first_all = sc.first();
    sa::search_cost = model_cost::cost;
    tp::XL(1, 6) = 2.0f, tp::XL(1, 7) = 0.0f, tp::XL(1, 8) = 90.0f;  // 2 muB along x
    sa::simulated_annealing(1, tp::NRELL);
    const std::string out = sc.files.listing();
    const size_t at = out.find(" => Crystallographic components of Fourier Coefficients of Magnetic Moments");
    EXPECT_EQ(at != std::string::npos, jbt < 0) << jbt;
    if (jbt < 0) {
      EXPECT_NE(out.find("Co1", at), std::string::npos);
    }
  }
}

// ---------------------------------------------------------------- configurations file

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Index of the first line at or after from that begins with head.
size_t find_line(const std::vector<std::string>& v, const std::string& head, size_t from) {
  for (size_t i = from; i < v.size(); ++i)
    if (v[i].rfind(head, 0) == 0) return i;
  ADD_FAILURE() << "no line beginning with " << head;
  return v.size();
}

// The operator table of phase 3 and its magnetic matrices.
struct operator_table {
  int nsym = 0, nmag = 0, nlat = 0;
  std::vector<int> ivec, mvec;
  std::vector<float> tr, pmag;
  bool operator==(const operator_table&) const = default;
};
operator_table table_of(int ph) {
  operator_table t;
  t.nsym = tp::MLTG(ph), t.nmag = tp::NMAGR(ph), t.nlat = tp::NLATTI(ph);
  for (int g = 1; g <= t.nsym; ++g) {
    t.ivec.push_back(tp::IVEC(ph, g));
    for (int i = 1; i <= 3; ++i) t.tr.push_back(tp::TR(ph, g, i));
    for (int m = 1; m <= t.nmag; ++m) t.mvec.push_back(tp::MVEC(ph, m, g)), t.pmag.push_back(tp::PMAG(ph, m, g));
  }
  return t;
}

// The configurations file of a magnetic phase given by numeric operators
// and matrices: the matrix comment and, after every operator, its matrix
// line; the symmetry part pasted into the control file in place of the
// phase's own reads back to the same operators and matrices.
TEST(MagneticConfigurations, MatricesReadBackToTheSameTable) {
  magnetic_test::model_guard guard;
  magnetic_test::keep<int> nsolu(tp::NSOLU);
  pcr_phase_test::scratch_dir dir("engine_search_magnetic_");
  const std::string pcr = pcr_phase_test::slurp(pcr_phase_test::corpus("operators_magnetic_multi.pcr"));
  ASSERT_EQ(pcr_phase_test::read_file(dir.write("mag.pcr", pcr)), 0) << pcr_phase_test::messages();
  ASSERT_EQ(tp::MVEC(3, 1, 3), 0);  // the file's third matrix is none of the rotations
  tp::MVEC(3, 1, 3) = 29;
  const operator_table before = table_of(3);
  ASSERT_EQ(before.nsym, 4);
  engine::integrated_mod::best_tables.clear();
  tp::NSOLU = 1;
  engine::integrated_mod::write_configs(1);
  const std::vector<std::string> so = lines_of(pcr_phase_test::slurp(dir.path() / "mag.so1"));
  const size_t b3 = find_line(so, "Magnetic I-lattice phase", 0);
  const size_t s0 = find_line(so, "!Nsym Cen Laue MagMat", b3), s1 = find_line(so, "!Atom Typ", s0);
  const std::vector<std::string> sym(so.begin() + long(s0), so.begin() + long(s1));
  const std::vector<std::string> want = {
      "!Nsym Cen Laue MagMat",
      "   4   1   3   1",
      "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3",
      "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph",
      "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000",
      "  -1   0   0   0  -1   0   0   0  -1    0.500000",
      "  -1   0   0    0.000000   0  -1   0    0.000000   0   0   1    0.000000",
      "   0  -1   0   1  -1   0   0   0   1    0.000000",
      "  -1   0   0    0.000000   0   1   0    0.000000   0   0  -1    0.000000",
      "   0   1   0  -1   1   0   0   0   1    0.000000",
      "   1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000",
      "   1   0   0   0   1   0   0   0   1    0.000000"};
  EXPECT_EQ(sym, want);
  // The control file with that symmetry part in place of phase 3's.
  std::vector<std::string> in = lines_of(pcr);
  const size_t p3 = find_line(in, "Magnetic I-lattice phase", 0);
  const size_t c0 = find_line(in, "!Nsym Cen Laue MagMat", p3), c1 = find_line(in, "!Atom Typ", c0);
  in.erase(in.begin() + long(c0), in.begin() + long(c1));
  in.insert(in.begin() + long(c0), sym.begin(), sym.end());
  std::string text;
  for (const auto& l : in) text += l + "\n";
  ASSERT_EQ(pcr_phase_test::read_file(dir.write("back.pcr", text)), 0) << pcr_phase_test::messages();
  EXPECT_EQ(table_of(3), before);
}

}  // namespace

// The configurations files of a job in a deep folder are named whole: a
// name cut short would be another file.
TEST(MagneticConfigurations, FilesOfADeepFolderAreNamedWhole) {
  const std::string kept = engine::tessival_inout::FILENAM;
  const std::string code = "/" + std::string(300, 'd') + "/job";
  engine::tessival_inout::FILENAM = code;
  EXPECT_EQ(engine::integrated_mod::configs_file_name(1), code + ".so1");
  EXPECT_EQ(engine::integrated_mod::configs_file_name(9), code + ".so9");
  engine::tessival_inout::FILENAM = kept;
}
