// Profile blocks of a phase: anisotropic shifts by Laue class and by
// selective conditions, harmonic, selective and quadratic size broadening,
// quartic, harmonic and general strain, preferred-orientation axes, the
// phase's own zero shift, further parameters, the scale-factor form with
// domains, special reflections and the soft constraints that close a phase.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/afpd_par.h"
#include "test_pcr_phase_support.h"

namespace tp = engine::tessival_params;
using namespace pcr_phase_test;

namespace {

TEST(PcrPhaseProfile, BroadeningModelsSpecialReflectionsAndConstraints) {
  ASSERT_EQ(read_file(corpus("profile_models_single.pcr")), 0) << messages();
  ASSERT_EQ(tp::NPHASE, 8);
  EXPECT_EQ(tp::IUVW(1), 1);

  // Phase 1: shifts of Laue class -1, harmonic size, axial strain vector.
  EXPECT_EQ(tp::JSOL(1), 1);
  EXPECT_EQ(tp::ISMO(1), 7);
  EXPECT_EQ(tp::ISI(1), 15);
  EXPECT_EQ(tp::ISHIF(1), 101);
  EXPECT_EQ(tp::CEL_INFO(1), "#monoclinic");
  EXPECT_FLOAT_EQ(tp::PAR(1, 14, 1), 0.01f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 37, 1), 0.04f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 41, 1), 0.05f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 42, 1), 0.06f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 97, 1), 0.03f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 97, 1), 71.0f);
  EXPECT_EQ(tp::Naxes(1, 1), 2);
  EXPECT_FLOAT_EQ(tp::PREF(1, 1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::PREF(1, 3, 2, 1), 1.0f);
  // A zero MD-r becomes 1; the last fraction is not refined on its own.
  EXPECT_FLOAT_EQ(tp::PAR(1, 85, 1), 0.9f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 87, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 88, 1), 0.4f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 86, 1), 81.0f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 88, 1), 0.0f);
  // Squared lengths in the reciprocal metric.
  EXPECT_NEAR(tp::PREF(1, 4, 2, 1), tp::PAR(1, 8, 1), 1e-7f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 43, 1), 0.02f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 38, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 69, 1), 0.069f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 84, 1), 0.084f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 51, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 56, 1), 101.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 59, 1), 0.8f);
  EXPECT_FLOAT_EQ(tp::PST(1, 3), 1.0f);
  EXPECT_NEAR(tp::PST(1, 4), tp::PAR(1, 8, 1), 1e-7f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 33, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 33, 1), 111.0f);
  // Special reflections: three slots each from slot 98.
  EXPECT_EQ(tp::Nref_sp(1, 1), 3);
  EXPECT_EQ(tp::hkl_sp(2, 2, 1, 1), 1);
  EXPECT_EQ(tp::hkl_sp(3, 3, 1, 1), 1);
  EXPECT_FLOAT_EQ(tp::PAR(1, 98, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 103, 1), 0.6f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 103, 1), 131.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 106, 1), 0.9f);
  // Soft constraints: the labels resolve to atoms of the run; a zero sigma
  // is raised; a sigma wider than its column is kept whole.
  EXPECT_EQ(tp::CATOD(1, 1, 1), "O1");
  EXPECT_EQ(tp::P_dis(1, 1, 1), 1);
  EXPECT_EQ(tp::P_dis(2, 1, 1), 2);
  EXPECT_FLOAT_EQ(tp::DIO(1, 1), 1.6f);
  EXPECT_FLOAT_EQ(tp::SDIO(1, 1), 1.0e-5f);
  EXPECT_EQ(tp::ISYMC(1, 2), -1);
  EXPECT_FLOAT_EQ(tp::TRANSL(1, 1, 2), 1.0f);
  EXPECT_EQ(tp::P_dis(1, 1, 2), 3);
  EXPECT_EQ(tp::P_dis(2, 1, 2), 3);
  EXPECT_EQ(tp::P_ang(3, 1, 1), 3);
  EXPECT_FLOAT_EQ(tp::ANGL(1, 1), 109.5f);
  EXPECT_FLOAT_EQ(tp::SCANG(1, 1), 10.55f);
  EXPECT_TRUE(tp::SLCONS);

  // Phase 2: selective shifts and sizes, quartic strain; its special
  // reflections follow those of phase 1 in the pattern's slots.
  EXPECT_EQ(tp::ISHIF(2), -3);
  EXPECT_EQ(tp::NSHFT(2), 3);
  EXPECT_EQ(tp::SHFT(4, 3, 2), 3);
  EXPECT_FLOAT_EQ(tp::PAR(2, 65, 1), 0.12f);
  EXPECT_FLOAT_EQ(tp::APAR(2, 65, 1), 11.0f);
  EXPECT_EQ(tp::ISI(2), -2);
  EXPECT_EQ(tp::cod_hkl(3, 1, 2), 1);
  EXPECT_EQ(tp::SIZT(4, 2, 2), 2);
  EXPECT_EQ(tp::NSIZT(2), 1);
  EXPECT_FLOAT_EQ(tp::PAR(2, 52, 1), 0.22f);
  EXPECT_FLOAT_EQ(tp::PAR(2, 18, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::PAR(2, 32, 1), 15.0f);
  EXPECT_FLOAT_EQ(tp::APAR(2, 32, 1), 21.0f);
  EXPECT_EQ(tp::hkl_sp(4, 2, 2, 1), 1);
  EXPECT_FLOAT_EQ(tp::PAR(2, 107, 1), 0.01f);
  EXPECT_FLOAT_EQ(tp::PAR(2, 110, 1), 0.04f);
  EXPECT_FLOAT_EQ(tp::APAR(2, 110, 1), 31.0f);
  EXPECT_FLOAT_EQ(tp::PAR(2, 112, 1), 0.06f);
  EXPECT_FLOAT_EQ(tp::PAR(2, 98, 1), 0.0f);

  // Phase 3: harmonic strain, platelet vector, further parameters.
  EXPECT_FLOAT_EQ(tp::PSZ(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(tp::PAR(3, 22, 1), 5.0f);
  EXPECT_FLOAT_EQ(tp::PAR(3, 26, 1), 9.0f);
  EXPECT_FLOAT_EQ(tp::APAR(3, 26, 1), 41.0f);
  EXPECT_FLOAT_EQ(tp::PAR(3, 33, 1), 0.7f);
  EXPECT_EQ(tp::NAMEF(3, 2), "T22");
  EXPECT_FLOAT_EQ(tp::PAR(3, 99, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::APAR(3, 99, 1), 121.0f);

  // Phases 4 to 7: quadratic size, Str 3 with its Lorentzian line, quadratic
  // size with quartic strain, five additional strain terms (no Lorentzian
  // strain line below Npr 7).
  EXPECT_FLOAT_EQ(tp::PAR(4, 56, 1), 0.6f);
  EXPECT_FLOAT_EQ(tp::APAR(4, 56, 1), 51.0f);
  EXPECT_FLOAT_EQ(tp::PAR(5, 51, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::PAR(5, 32, 1), 12.0f);
  EXPECT_FLOAT_EQ(tp::APAR(5, 32, 1), 61.0f);
  EXPECT_FLOAT_EQ(tp::PAR(5, 33, 1), 0.9f);
  EXPECT_FLOAT_EQ(tp::PAR(6, 56, 1), 0.6f);
  EXPECT_FLOAT_EQ(tp::PAR(6, 23, 1), 6.0f);
  EXPECT_FLOAT_EQ(tp::APAR(6, 23, 1), 71.0f);
  EXPECT_FLOAT_EQ(tp::PAR(7, 25, 1), 5.0f);
  EXPECT_FLOAT_EQ(tp::APAR(7, 25, 1), 81.0f);

  // Phase 8: scale factors with seven domains, extinction, x-Lambda/2.
  EXPECT_EQ(tp::ICRY, 1);
  EXPECT_EQ(tp::N_domains(8), 7);
  EXPECT_TRUE(tp::DOMAINS);
  EXPECT_FLOAT_EQ(tp::APAR(8, 1, 1), 91.0f);
  EXPECT_FLOAT_EQ(tp::PAR(8, 12, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::PAR(8, 21, 1), 0.4f);
  EXPECT_FLOAT_EQ(tp::PAR(8, 13, 1), 0.01f);
  EXPECT_EQ(tp::IEXTINC(8), 1);
  // No cell refinement in this form.
  EXPECT_FLOAT_EQ(tp::APAR(8, 6, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::APAR(8, 7, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::PAR(8, 35, 1), 0.01f);
  EXPECT_FLOAT_EQ(tp::PAR(8, 43, 1), 0.02f);
}

}  // namespace

namespace {

struct run {
  int first, count;
};

// Values line (slot numbers as values) and codewords line of each run.
std::string slot_lines(const std::vector<run>& runs) {
  std::string s;
  for (const run& r : runs) {
    for (int k = 0; k < r.count; ++k) s += " " + std::to_string(r.first + k) + ".0";
    s += "\n";
    for (int k = 0; k < r.count; ++k) s += " 0.0";
    s += "\n";
  }
  return s;
}

// The example's first phase with Str, Sol 1 when shift lines are given, its
// Strain-Model and the lines closing its profile block.
std::string phase_with(int str, int strain_model, const std::string& block_end, bool sol) {
  std::string t = slurp(corpus("sic_zn_example.pcr"));
  char flag[200];
  std::snprintf(flag, sizeof flag, "   2   0   0 0.0 0.0 1.0   0   0   0%4d   0        160.384   0   7   %d%s", str,
                sol ? 1 : 0, sol ? "\n!\n   0   0   0   1   0   0  1.0 0 0 0 0 0 0 0" : "");
  t = replaced(t, "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        160.384   0   7   0", flag);
  char model[16];
  std::snprintf(model, sizeof model, "%8d", strain_model);
  t = replaced(t, " 0.10000E-01   0.00000   0.00000   0.00000   0.00000   0.00000       0",
               std::string(" 0.10000E-01   0.00000   0.00000   0.00000   0.00000   0.00000") + model);
  return replaced(t, "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n",
                  "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n" + block_end);
}

void expect_slots(const std::vector<run>& runs, const std::string& what) {
  for (const run& r : runs)
    for (int k = 0; k < r.count; ++k)
      EXPECT_FLOAT_EQ(tp::PAR(1, r.first + k, 1), static_cast<float>(r.first + k)) << what << " slot " << r.first + k;
}

}  // namespace

TEST(PcrPhaseProfile, ShiftLinesOfEveryLaueClass) {
  const struct {
    int mods;
    std::vector<run> runs;
  } cases[] = {
      {101, {{64, 6}, {70, 5}, {75, 5}, {80, 5}}}, {102, {{64, 4}, {70, 5}, {75, 4}}},
      {-102, {{64, 4}, {70, 5}, {75, 4}}},         {103, {{64, 3}, {70, 6}}},
      {104, {{64, 2}, {70, 4}}},                   {105, {{64, 2}, {70, 4}}},
      {106, {{64, 2}, {70, 4}}},                   {107, {{64, 2}, {70, 4}}},
      {108, {{64, 2}, {70, 3}}},                   {112, {{64, 2}, {70, 3}}},
      {113, {{64, 1}, {70, 2}}},                   {114, {{64, 1}, {70, 2}}},
  };
  for (const auto& c : cases) {
    const std::string lines = "  0.1 0.2 0.3 " + std::to_string(c.mods) + "\n  0 0 0\n" + slot_lines(c.runs);
    scratch_dir dir;
    ASSERT_EQ(read_file(dir.write("shift.pcr", phase_with(0, 0, lines, true))), 0) << c.mods << "\n" << messages();
    EXPECT_EQ(tp::ISHIF(1), c.mods);
    expect_slots(c.runs, "ModS " + std::to_string(c.mods));
  }
  // A shift axis: one line, no codewords.
  scratch_dir dir;
  ASSERT_EQ(read_file(dir.write("axis.pcr", phase_with(0, 0, "  0 0 0 -1\n  0 0 0\n  0.0 1.0 0.0\n", true))), 0)
      << messages();
  EXPECT_FLOAT_EQ(tp::PSH(1, 2), 1.0f);
}

TEST(PcrPhaseProfile, StrainLinesOfEveryModel) {
  const struct {
    int str, model;
    std::vector<run> runs;
  } cases[] = {
      {1, 1, {{18, 5}, {23, 5}, {28, 5}}}, {4, 1, {{18, 5}, {23, 5}}}, {1, 2, {{18, 5}, {23, 4}}},
      {4, -2, {{18, 5}, {23, 4}}},         {1, 3, {{18, 6}}},          {1, 4, {{18, 4}}},
      {4, 5, {{18, 4}, {22, 4}}},          {1, 6, {{18, 4}}},          {4, 7, {{18, 4}, {22, 4}}},
      {1, 8, {{18, 3}}},                   {4, 11, {{18, 4}, {22, 4}}}, {1, 13, {{18, 5}}},
      {4, 14, {{18, 5}}},                  {-1, 3, {{51, 6}, {18, 6}}},
  };
  for (const auto& c : cases) {
    // The Lorentzian strain line follows the strain lines at Npr 7.
    const std::string lines = slot_lines(c.runs) + " 33.0 0.0\n";
    scratch_dir dir;
    ASSERT_EQ(read_file(dir.write("strain.pcr", phase_with(c.str, c.model, lines, false))), 0)
        << c.str << " " << c.model << "\n" << messages();
    EXPECT_EQ(tp::ISMO(1), c.model);
    expect_slots(c.runs, "Str " + std::to_string(c.str) + " model " + std::to_string(c.model));
    EXPECT_FLOAT_EQ(tp::PAR(1, 33, 1), 33.0f);
  }
}

TEST(PcrPhaseProfile, SizeLinesOfEveryModel) {
  const struct {
    int model;
    std::vector<run> runs;
  } cases[] = {
      {15, {{51, 6}, {57, 3}}}, {16, {{51, 6}, {57, 3}}}, {17, {{51, 6}}}, {18, {{51, 6}}},
      {21, {{51, 6}, {57, 3}}}, {22, {{51, 6}}},          {30, {{51, 6}}}, {-10, {}},
  };
  for (const auto& c : cases) {
    char model[16];
    std::snprintf(model, sizeof model, "%5d", c.model);
    const std::string text =
        replaced(phase_with(0, 0, slot_lines(c.runs), false),
                 "   0.010000  -0.005000   0.003000   0.000000   0.020000   0.000000   0.000000    0",
                 std::string("   0.010000  -0.005000   0.003000   0.000000   0.020000   0.000000   0.000000") + model);
    scratch_dir dir;
    ASSERT_EQ(read_file(dir.write("size.pcr", text)), 0) << c.model << "\n" << messages();
    EXPECT_EQ(tp::ISI(1), c.model);
    expect_slots(c.runs, "Size-Model " + std::to_string(c.model));
  }
  // A platelet vector (either sign) and selective conditions.
  const struct {
    int model;
    std::string lines;
  } special[] = {
      {1, "  0 0 1\n"},
      {-1, "  0 0 1\n"},
      {-3, "0 0 1  0 0 0 0 0  0.1 0\n1 0 0  1 1 1 2 0  0.2 0\n0 1 0  0 0 0 0 0  0.3 0\n"},
  };
  for (const auto& c : special) {
    char model[16];
    std::snprintf(model, sizeof model, "%5d", c.model);
    const std::string text =
        replaced(phase_with(0, 0, c.lines, false),
                 "   0.010000  -0.005000   0.003000   0.000000   0.020000   0.000000   0.000000    0",
                 std::string("   0.010000  -0.005000   0.003000   0.000000   0.020000   0.000000   0.000000") + model);
    scratch_dir dir;
    ASSERT_EQ(read_file(dir.write("size.pcr", text)), 0) << c.model << "\n" << messages();
    if (c.model == -3) {
      EXPECT_EQ(tp::NSIZT(1), 2);
      EXPECT_FLOAT_EQ(tp::PAR(1, 53, 1), 0.3f);
      EXPECT_EQ(tp::SIZT(4, 2, 1), 2);
    } else {
      EXPECT_FLOAT_EQ(tp::PSZ(1, 3), 1.0f);
    }
  }
}
