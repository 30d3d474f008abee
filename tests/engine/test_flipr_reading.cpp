// The control-file reader refuses magnetic form-factor kinds that have no
// model: "OCTU", and an sp hybrid whose p function is taken from the
// tabulated integrals (np 0 or 1), which has no real-space density.
#include <gtest/gtest.h>

#include "test_pcr_phase_support.h"

using namespace pcr_phase_test;

namespace {

TEST(MagneticFormFactorReading, KindsWithoutAModelAreRefused) {
  const std::string text = slurp(corpus("atom_kinds_single.pcr"));
  const std::string mult = "Mn1  MULT     1  1";
  // The two DISP parameter pairs, then its record lines.
  const std::string tail_from = "   2.10000   2.20000", tail_to = "! Exponents of Slater";
  std::string disp = replaced(text, mult, "Mn1  DISP     1  1");
  disp.erase(disp.find(tail_from), disp.find(tail_to) - disp.find(tail_from));
  struct c {
    std::string label, text, message;
  };
  const c cases[] = {
      {"OCTU", replaced(text, mult, "Mn1  OCTU     1  1"), "OCTU of atom Mn1"},
      {"DISP np 1", replaced(disp, "  2  2  3  3  4  4", "  1  2  3  3  4  4"), "sp hybrid of atom Mn1"},
      {"DISP np 0", replaced(disp, "  2  2  3  3  4  4", "  0  2  3  3  4  4"), "sp hybrid of atom Mn1"},
  };
  for (const c& t : cases) {
    scratch_dir d;
    EXPECT_NE(read_file(d.write("k.pcr", t.text)), 0) << t.label;
    EXPECT_NE(messages().find(t.message), std::string::npos) << t.label << "\n" << messages();
  }
  // A hydrogen-like p function is accepted.
  scratch_dir d;
  EXPECT_EQ(read_file(d.write("k.pcr", replaced(disp, "  2  2  3  3  4  4", "  2  2  3  3  4  4"))), 0) << messages();
}

}  // namespace
