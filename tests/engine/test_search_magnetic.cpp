// The magnetic side of the global searches: the trajectory header and frames
// of a magnetic phase, the switch of basis-function coefficients between
// real and imaginary during an annealing, and the magnetic matrices of the
// configurations file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/afpd_par.h"
#include "engine/fsim_anl.h"
#include "engine/fxtal_search.h"
#include "test_magnetic_support.h"
#include "test_pcr_phase_support.h"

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
  const std::string axial = "Sk_j           1.73205     0.00000     0.00000     0.00000     0.00000     0.00000  0.00000";
  const std::string cone = "Sk_j           0.00000     0.00000     2.00000     0.00000    -2.00000     0.00000 -0.32500";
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
      {1, "N", true, {"Magnetic Structure ", "VECK   2", "Vk_1   0.50000  0.00000  0.00000", "Vk_2   0.00000  0.00000  0.50000"}},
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
