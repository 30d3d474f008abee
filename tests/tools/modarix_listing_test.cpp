// Texts of the listing: Seitz symbols, the decomposition over several lines,
// the symbolic Fourier coefficients with their real constants and phase.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "crystlib/units.h"
#include "tests/tools/modarix_support.h"
#include "tools/modarix/mod_modarix.h"

namespace mm = modarix::mod_modarix;
namespace un = crystlib::units;

namespace {

std::string run_listing(const modarix_test::scratch_dir& dir, const std::string& code, const std::string& input) {
  std::ofstream(dir.file(code + ".opr")) << input;
  EXPECT_EQ(modarix_test::run_modarix_in(dir.path(), code), 0);
  std::ifstream in(dir.file(code + ".mdx"));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(ModarixListing, SeitzSymbols) {
  struct row {
    const char* xyz;
    const char* kov;
    const char* seitz;
  };
  const row rows[] = {
      {"x,y,z", "  1            ->  h1", "{1|000}"},
      {"x+1/2,y+1/2,z", "  1            ->  h1", "{1|pp0}"},
      {"-x+1/2,y,-z+1/2", "  2 ( 0, y, 0) ->  h3", "{2_0y0|p0p}"},
      {"-x,-y+3/4,z+1/4", "  2 ( 0, 0, z) ->  h4", "{2_00z|0ts}"},
      {"x,y,z-1/4", "  1            ->  h1", "{1|00-s}"},
      {"x+1/5,y,z", "  1            ->  h1", "{1|000}"},
      {"-z,-x,-y", " -3+ (-x, x,-x) -> h29", "{-3+_-xx-x|000}"},
      {"-x,-y,-z", " -1            -> h25", "{-1|000}"},
  };
  for (const auto& r : rows) {
    std::string seitz, element;
    mm::seitz_symb(r.xyz, seitz, r.kov, &element);
    EXPECT_EQ(seitz, r.seitz) << r.xyz;
  }
}

// Twelve representations make a decomposition text of 180 characters: lines
// of 70 characters, the continuations indented by eleven blanks.
TEST(ModarixListing, LongDecompositionWraps) {
  modarix_test::scratch_dir dir("listing_wrap");
  const std::string mdx = run_listing(dir, "h", "SPGR P 63/m m c\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Ni Ni 0.1 0.2 0.3\n");
  const auto p = mdx.find("\n -> GAMMA: ");
  ASSERT_NE(p, std::string::npos);
  std::istringstream in(mdx.substr(p + 1));
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  EXPECT_EQ(l1, " -> GAMMA: + 1 Irep_k( 1)+ 2 Irep_k( 2)+ 2 Irep_k( 3)+ 1 Irep_k( 4)+ 3 Irep_k( 5)");
  EXPECT_EQ(l2.substr(0, 25), "           + 3 Irep_k( 6)");
  EXPECT_EQ(l2.size(), 81u);  // eleven blanks and 70 characters
  EXPECT_EQ(l3.substr(0, 11), std::string(11, ' '));
}

// P6 at k = 0: the complex one-dimensional representations give the
// constants 1/2 and sqrt(3)/2 and the coefficient of the third atom the phase
// factor exp(2 pi i/6).
TEST(ModarixListing, ComplexCoefficientsWithConstants) {
  modarix_test::scratch_dir dir("listing_p6");
  const std::string mdx = run_listing(dir, "p6", "SPGR P 6\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n");
  EXPECT_NE(mdx.find("\n       Sk(3): (r0+i.r1).(v,-u+v,-w) = (v,-u+v,-w) . exp{ 2.pi.i. 0.16666"), std::string::npos);
  EXPECT_NE(mdx.find("\n              r0 =   0.49999"), std::string::npos);
  EXPECT_NE(mdx.find("    r1 =   0.86602"), std::string::npos);
  EXPECT_NE(mdx.find("\n       Sk(1): (u,v,w)\n"), std::string::npos);
}
