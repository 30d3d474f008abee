// modarix end to end: input files through the main program to the listing and
// the block file; the basis functions read back from the block file span a
// space that every element of G_k maps onto itself, in the number the
// decomposition gives; at k = 0 the functions of each one-dimensional
// representation carry its characters; the P-1 case; the published MnF2
// case; the file names.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <regex>
#include <sstream>

#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "tests/tools/modarix_support.h"
#include "tools/modarix/karep_proc.h"
#include "tools/modarix/mod_modarix.h"
#include "tools/modarix/symmetry_var.h"

namespace kp = modarix::karep_proc;
namespace mm = modarix::mod_modarix;
namespace sv = modarix::symmetry_var;
namespace un = crystlib::units;
using cd = std::complex<double>;

namespace {

std::string slurp(const std::string& f) {
  std::ifstream in(f);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& f, const std::string& text) {
  std::ofstream out(f);
  out << text;
}

int run_modarix(const modarix_test::scratch_dir& dir, const std::string& arg) {
  return modarix_test::run_modarix_in(dir.path(), arg);
}

struct block {
  int irrep = 0, site = 0, nbas = 0, nsym = 0;
  std::vector<std::vector<cd>> functions;  // nbas functions of 3 nsym components
};

// The basis-function blocks of the block file.
std::vector<block> read_blocks(const std::string& zv) {
  std::vector<block> out;
  std::istringstream in(zv);
  std::string line;
  block cur;
  int atom = 0;
  while (std::getline(in, line)) {
    if (line.rfind("    Representation number    :", 0) == 0) {
      cur = block{};
      std::sscanf(line.c_str(), "    Representation number    : %d for Site: %d", &cur.irrep, &cur.site);
    } else if (line.rfind("! Nsym", 0) == 0) {
      std::getline(in, line);
      std::istringstream is(line);
      int a, b, c;
      is >> cur.nsym >> a >> b >> c >> cur.nbas;
      cur.functions.assign(static_cast<std::size_t>(cur.nbas), std::vector<cd>(static_cast<std::size_t>(3 * cur.nsym)));
      atom = 0;
    } else if (line.rfind("SYMM ", 0) == 0) {
      ++atom;
    } else if (line.rfind("BASR", 0) == 0 || line.rfind("BASI", 0) == 0) {
      const bool im = line[3] == 'I';
      std::istringstream is(line.substr(4));
      for (int b = 0; b < cur.nbas; ++b)
        for (int c = 0; c < 3; ++c) {
          double x = 0;
          is >> x;
          auto& v = cur.functions[static_cast<std::size_t>(b)][static_cast<std::size_t>(3 * (atom - 1) + c)];
          v += im ? cd(0, x) : cd(x, 0);
        }
    } else if (line.rfind(" ----- End-of-block", 0) == 0) {
      out.push_back(cur);
    }
  }
  return out;
}

// Rank of a set of complex vectors (Gram-Schmidt with a relative tolerance).
int rank_of(std::vector<std::vector<cd>> v) {
  int r = 0;
  std::vector<std::vector<cd>> basis;
  for (auto& x : v) {
    double n0 = 0;
    for (auto& c : x) n0 += std::norm(c);
    for (auto& b : basis) {
      cd p{};
      for (std::size_t i = 0; i < x.size(); ++i) p += std::conj(b[i]) * x[i];
      for (std::size_t i = 0; i < x.size(); ++i) x[i] -= p * b[i];
    }
    double n = 0;
    for (auto& c : x) n += std::norm(c);
    if (n0 > 0 && n > 1e-6 * n0) {
      for (auto& c : x) c /= std::sqrt(n);
      basis.push_back(x);
      ++r;
    }
  }
  return r;
}

// The image of a function under element g of G_k: the moment of atom j moves
// to the atom P(j) that g carries it onto, turned by the vector
// representation, with the phase of k on the returning lattice vector.
std::vector<cd> act(int g, int s, const std::vector<cd>& f) {
  const int n = sv::nat_site(s);
  std::vector<cd> out(f.size());
  const auto& r = kp::rot_gk(g);
  const int det = crystlib::crystallographic_symmetry::axes_rotation(r) < 0 ? -1 : 1;
  const int sgn = sv::polar_vectors ? 1 : det;
  for (int j = 1; j <= n; ++j) {
    crystlib::vec3f y;
    for (int i = 1; i <= 3; ++i) {
      y(i) = kp::tra_gk(g)(i);
      for (int m = 1; m <= 3; ++m) y(i) += static_cast<float>(r(i, m)) * sv::xyz_site(m, j, s);
    }
    int p = 0;
    crystlib::vec3f a;
    for (int q = 1; q <= n && p == 0; ++q) {
      for (int i = 1; i <= 3; ++i) a(i) = sv::xyz_site(i, q, s) - y(i);
      if (crystlib::crystallographic_symmetry::lattice_trans(a, kp::SpG.SPG_lat)) p = q;
    }
    EXPECT_NE(p, 0);
    if (p == 0) return out;
    const double ka = sv::kvec(1) * a(1) + sv::kvec(2) * a(2) + sv::kvec(3) * a(3);
    const cd ph = std::polar(1.0, -2.0 * M_PI * ka);
    for (int i = 1; i <= 3; ++i)
      for (int m = 1; m <= 3; ++m)
        out[static_cast<std::size_t>(3 * (p - 1) + i - 1)] +=
            static_cast<double>(sgn * r(i, m)) * f[static_cast<std::size_t>(3 * (j - 1) + m - 1)] * ph;
  }
  return out;
}

// Multiplicity of irrep nu for site s from the listing's headings.
std::map<std::pair<int, int>, std::pair<int, int>> headings(const std::string& mdx) {
  std::map<std::pair<int, int>, std::pair<int, int>> out;
  std::regex site_re("Calculation for SITE number: *([0-9]+)");
  std::regex head_re(R"( => Basis functions of Representation IRrep\( *([0-9]+)\) of dimension +([0-9]+) contained *([0-9]+) times)");
  std::istringstream in(mdx);
  std::string line;
  int site = 0;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, site_re)) site = std::stoi(m[1]);
    if (std::regex_search(line, m, head_re)) out[{site, std::stoi(m[1])}] = {std::stoi(m[2]), std::stoi(m[3])};
  }
  return out;
}

// One input of a table run in its scratch folder: the blocks of the block
// file and the headings of the listing (empty blocks when the run failed).
struct input_row {
  const char* name;
  const char* input;
};
struct run_output {
  std::vector<block> blocks;
  std::map<std::pair<int, int>, std::pair<int, int>> heads;
};
run_output run_row(const input_row& r, const std::string& prefix) {
  modarix_test::scratch_dir dir(prefix + r.name);
  write_file(dir.file(std::string(r.name) + ".opr"), std::string("TITLE ") + r.name + "\n" + r.input);
  const int rc = run_modarix(dir, r.name);
  EXPECT_EQ(rc, 0) << slurp(dir.file("screen.txt"));
  if (rc != 0) return {};
  return {read_blocks(slurp(dir.file(std::string(r.name) + ".zv"))), headings(slurp(dir.file(std::string(r.name) + ".mdx")))};
}

}  // namespace

// A table of inputs: every basis set read back from the block file is mapped
// into its own span by every element of G_k, and holds d x multiplicity
// functions. Each input has one site, so the module data still describe it.
TEST(ModarixRun, BasisFunctionsSpanInvariantSpaces) {
  const input_row rows[] = {
      {"p1", "SPGR P -1\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n"},
      {"pnma", "SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0.1 0.25 0.3\n"},
      {"p21c", "SPGR P 1 21/c 1\nKVEC 0 0.5 0 Y\nBASIR AXI\nATOM Fe Fe 0.11 0.22 0.33\n"},
      {"mnf2", "SPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0\n"},
      {"pnma_x", "SPGR P n m a\nKVEC 0.5 0 0 X\nBASIR AXI\nATOM Mn Mn 0.1 0.25 0.3\n"},
      {"c2c", "SPGR C 1 2/c 1\nKVEC 0 0 0.5 Y\nBASIR AXI\nATOM Co Co 0.1 0.2 0.3\n"},
      {"i4mmm", "SPGR I 4/m m m\nKVEC 0.5 0.5 0.5 P\nATOM Cu Cu 0 0 0.2\n"},
      {"p63", "SPGR P 63/m m c\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Ni Ni 0.3333 0.6667 0.25\n"},
      {"pm3m", "SPGR P m -3 m\nKVEC 0 0 0.3 DT\nBASIR AXI\nATOM Fe Fe 0 0 0\n"},
      {"pinc", "SPGR P n m a\nKVEC 0.15 0 0 SM\nBASIR AXI\nATOM Mn Mn 0.1 0.25 0.3\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [blocks, heads] = run_row(r, "run_");
    ASSERT_FALSE(blocks.empty());
    int total = 0;
    for (const auto& b : blocks) {
      SCOPED_TRACE(b.irrep);
      const auto h = heads.at({b.site, b.irrep});
      EXPECT_EQ(b.nbas, h.first * h.second);
      EXPECT_EQ(b.nsym, sv::nat_site(b.site));
      EXPECT_EQ(rank_of(b.functions), b.nbas);
      total += b.nbas;
      for (int g = 1; g <= kp::nops_gk; ++g) {
        auto all = b.functions;
        for (const auto& f : b.functions) all.push_back(act(g, b.site, f));
        EXPECT_EQ(rank_of(all), b.nbas) << "element " << g;
      }
    }
    int atoms = 0;
    for (int s = 1; s <= sv::nsites; ++s) atoms += sv::nat_site(s);
    EXPECT_EQ(total, 3 * atoms);  // sum of d x m over the irreps = 3n for every site
  }
}

// At k = 0 every function of a one-dimensional representation is mapped by
// each element g of G_k onto itself times the representation's character
// chi(g) (real, +-1, in these groups): the image computed here from the
// atoms' permutation and the turned moment. A function listed under the
// wrong representation, or a representation with a wrong character, fails.
TEST(ModarixRun, OneDimensionalFunctionsTransformByTheirCharacters) {
  const input_row rows[] = {
      {"pnma_c", "SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0.1 0.25 0.3\n"},
      {"pnma_g", "SPGR P n m a\nKVEC 0 0 0 GM\nATOM Mn Mn 0.11 0.07 0.32\n"},
      {"mnf2_c", "SPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0\n"},
      {"p63_c", "SPGR P 63/m m c\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Ni Ni 0.3333 0.6667 0.25\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [blocks, heads] = run_row(r, "chi_");
    int checked = 0;
    for (const auto& b : blocks) {
      if (heads.at({b.site, b.irrep}).first != 1) continue;
      SCOPED_TRACE(b.irrep);
      for (int g = 1; g <= kp::nops_gk; ++g) {
        const double turns = kp::irrep_phase(1, 1, b.irrep, g);
        ASSERT_TRUE(std::fabs(turns) < 1e-6 || std::fabs(turns - 0.5) < 1e-6) << turns;
        const double chi = kp::irrep_mod(1, 1, b.irrep, g) * (turns > 0.25 ? -1.0 : 1.0);
        for (const auto& f : b.functions) {
          const auto img = act(g, b.site, f);
          for (std::size_t i = 0; i < f.size(); ++i) EXPECT_LT(std::abs(img[i] - chi * f[i]), 1e-4) << "element " << g;
        }
      }
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

// The P-1 case: decomposition lines and the triples of both atoms; without
// AXI the two representations exchange their functions on atom 2.
TEST(ModarixRun, CentrosymmetricTriclinicCase) {
  for (const bool axial : {true, false}) {
    SCOPED_TRACE(axial);
    modarix_test::scratch_dir dir(axial ? "p1_axi" : "p1_pol");
    write_file(dir.file("fe.opr"), std::string("TITLE P-1\nSPGR P -1\nKVEC 0.0 0.0 0.0 GM\n") + (axial ? "BASIR AXI\n" : "") +
                                       "ATOM Fe Fe 0.1 0.2 0.3\n");
    ASSERT_EQ(run_modarix(dir, "fe"), 0);
    const std::string mdx = slurp(dir.file("fe.mdx")), zv = slurp(dir.file("fe.zv"));
    EXPECT_NE(mdx.find("\n -> GAMMA: + 3 Irep_k( 1)+ 3 Irep_k( 2)\n"), std::string::npos);
    EXPECT_NE(mdx.find("\n -> PermP: + 1 Irep_k( 1)+ 1 Irep_k( 2)\n"), std::string::npos);
    const auto blocks = read_blocks(zv);
    ASSERT_EQ(blocks.size(), 2u);
    const double even = axial ? 1.0 : -1.0;  // the representation with chi(-1) = +1
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(blocks[0].functions[b][b], cd(1, 0));
      EXPECT_EQ(blocks[0].functions[b][3 + b], cd(even, 0));
      EXPECT_EQ(blocks[1].functions[b][3 + b], cd(-even, 0));
    }
    EXPECT_NE(zv.find("\nBASR   1  0  0   0  1  0   0  0  1\n"), std::string::npos);
    EXPECT_NE(zv.find("\nBASR  -1  0  0   0 -1  0   0  0 -1\n"), std::string::npos);
    EXPECT_NE(mdx.find("\n       Sk(1): (u,v,w)\n"), std::string::npos);
    EXPECT_NE(mdx.find("\n       Sk(2): (-u,-v,-w)\n"), std::string::npos);
    EXPECT_NE(zv.find("\nP -1                     <--Space group symbol"), std::string::npos);
  }
}

// MnF2 (P4_2/mnm, k = 0, Mn at 2a): the antiferromagnet with the moments
// along c, one antiparallel to the other (Erickson, Phys. Rev. 90 (1953) 779),
// is the basis function (0,0,1 | 0,0,-1) of a one-dimensional representation
// contained once.
TEST(ModarixRun, PublishedManganeseFluoride) {
  modarix_test::scratch_dir dir("mnf2_pub");
  write_file(dir.file("mnf2.opr"), "TITLE MnF2\nSPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0\n");
  ASSERT_EQ(run_modarix(dir, "mnf2"), 0);
  const auto blocks = read_blocks(slurp(dir.file("mnf2.zv")));
  bool found = false;
  for (const auto& b : blocks) {
    if (b.nbas != 1) continue;
    const auto& f = b.functions[0];
    if (std::abs(f[0]) + std::abs(f[1]) + std::abs(f[3]) + std::abs(f[4]) < 1e-9 && std::abs(f[2] - 1.0) < 1e-9 &&
        std::abs(f[5] + 1.0) < 1e-9)
      found = true;
  }
  EXPECT_TRUE(found);
}

// Tabs between the words of the input lines stand for blanks, after the
// keyword as between the values, with Windows line ends and a last line
// without its end: the listing and the blocks are those of the input
// written with blanks (a tab after KVEC once left the vector unread).
TEST(ModarixRun, TabsBetweenWordsReadAsBlanks) {
  modarix_test::scratch_dir dir("tabs");
  const std::string plain = "TITLE MnF2\nSPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0\n";
  auto outputs = [&](const std::string& text) {
    write_file(dir.file("m.opr"), text);
    EXPECT_EQ(run_modarix(dir, "m"), 0) << slurp(dir.file("screen.txt"));
    return slurp(dir.file("m.mdx")) + slurp(dir.file("m.zv"));
  };
  const std::string expected = outputs(plain);
  ASSERT_NE(expected.find("Block-of-lines for PCR"), std::string::npos);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a tab after every keyword", "TITLE\tMnF2\nSPGR\tP 42/m n m\nKVEC\t0 0 0 GM\nBASIR\tAXI\nATOM\tMn Mn 0 0 0\n"},
      {"tabs between the values", "TITLE MnF2\nSPGR P 42/m n m\nKVEC\t0\t0\t0\tGM\nBASIR AXI\nATOM\tMn\tMn\t0\t0\t0\n"},
      {"tabs, Windows line ends, no last end",
       "TITLE MnF2\r\nSPGR\tP 42/m n m\r\nKVEC\t0\t0\t0\tGM\r\nBASIR\tAXI\r\nATOM\tMn\tMn\t0\t0\t0"},
      {"the coordinates of ATOM up to column 130, a long title and comment",
       "TITLE MnF2" + std::string(200, ' ') + "\n! " + std::string(200, 'c') +
           "\nSPGR P 42/m n m\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn" + std::string(110, ' ') + "0 0 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outputs(c.text), expected);
  }
}

// A sublattice given atom by atom in any order, one shifted by a lattice
// vector, and one whose last atom is no image of the first.
TEST(ModarixRun, SublatticeGivenAtomByAtom) {
  modarix_test::scratch_dir dir("subl");
  write_file(dir.file("s.opr"),
             "SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nSUBL Mn 4\n    0.6 0.25 0.8\n    0.4 0.75 0.2\n    1.1 0.25 0.7\n"
             "    0.9 0.75 0.3\n");
  ASSERT_EQ(run_modarix(dir, "s"), 0) << slurp(dir.file("screen.txt"));
  EXPECT_EQ(sv::nat_site(1), 4);
  EXPECT_EQ(sv::opxyz_site(1, 1), "x,y,z");
  EXPECT_NE(sv::op_site(3, 1).find(" + "), std::string::npos);
  const std::string mdx = slurp(dir.file("s.mdx"));
  EXPECT_NE(mdx.find("Mn_4"), std::string::npos);
  write_file(dir.file("t.opr"),
             "SPGR P n m a\nKVEC 0 0 0 GM\nSUBL Mn 2\n    0.1 0.25 0.3\n    0.2 0.25 0.3\n");
  EXPECT_EQ(run_modarix(dir, "t"), 1);
  const std::string t = slurp(dir.file("t.mdx"));
  EXPECT_NE(t.find(" Fatal error: analysis for site  1"), std::string::npos);
  EXPECT_NE(t.find(" => The atom at (  0.2000  0.2500  0.3000) does not belong to the same sublattice as that of (  0.1000  0.2500  0.3000)"),
            std::string::npos);
  EXPECT_NE(slurp(dir.file("screen.txt")).find(" => The program has finished with errors! (the sites of t.opr)"),
            std::string::npos)
      << slurp(dir.file("screen.txt"));
}

// Input edge cases: fractions of KVEC, key positions, GEN with two blanks,
// errors named with their line.
TEST(ModarixRun, InputReaderCases) {
  modarix_test::scratch_dir dir("input");
  write_file(dir.file("a.opr"), " SPGR P n m a\nKVEC 0.501 0.33333 -0.1675 X\n");
  ASSERT_EQ(run_modarix(dir, "a"), 0);
  EXPECT_FLOAT_EQ(sv::kvec(1), 0.5f);
  EXPECT_FLOAT_EQ(sv::kvec(2), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(sv::kvec(3), -1.0f / 6.0f);
  const std::string a = slurp(dir.file("a.mdx"));
  EXPECT_NE(a.find(" => BZ-point labelled as  X"), std::string::npos);
  EXPECT_NE(slurp(dir.file("screen.txt")).find(" => Calculation of basis functions omitted ... no ATOM keywords given! "),
            std::string::npos);
  write_file(dir.file("g.opr"), "spgr P 1\nKVEC 0.502 0 0 X\nBASIR axi\nATOM Fe Fe 0.1 0.2 0.3\n");
  ASSERT_EQ(run_modarix(dir, "g"), 0);
  EXPECT_FLOAT_EQ(sv::kvec(1), 0.502f);
  EXPECT_TRUE(sv::polar_vectors);  // "axi" in lower case is not the option
  EXPECT_TRUE(sv::basir_given);
  write_file(dir.file("h.opr"), "  SPGR P 1\nSPGR:P 1\nKVEC 0 0 0 GM\n");
  EXPECT_EQ(run_modarix(dir, "h"), 1);  // neither line is an SPGR line
  write_file(dir.file("i.opr"), " GEN  x,y,z\nKVEC 0 0 0 GM\n");
  ASSERT_EQ(run_modarix(dir, "i"), 0);
  EXPECT_EQ(sv::gen_text, "x,y,z");
  // An orbit that G_k splits: Fe on 3c of Pm-3m at k = (0,0,1/2).
  write_file(dir.file("j.opr"), "SPGR P m -3 m\nKVEC 0 0 0.5 X\nBASIR AXI\nATOM Fe Fe 0 0.5 0.5\n");
  ASSERT_EQ(run_modarix(dir, "j"), 0);
  EXPECT_EQ(sv::nsites, 2);
  EXPECT_EQ(sv::lab_site(1, 1), "Fe1_1");
  EXPECT_EQ(sv::lab_site(1, 2), "Fe2_1");
  EXPECT_EQ(sv::nat_site(1) + sv::nat_site(2), 3);
  EXPECT_NE(slurp(dir.file("j.mdx")).find("   -> The atom site: Fe    is split in  2 orbits"), std::string::npos);
  // Twelve atoms of a sublattice: labels with one and two digits.
  std::string subl = "SPGR P m -3 m\nKVEC 0 0 0 GM\nSUBL Mn 12\n";
  const char* pos12[12] = {"0.1 0.2 0.0", "-0.1 -0.2 0.0", "-0.1 0.2 0.0", "0.1 -0.2 0.0", "0.0 0.1 0.2",
                           "0.0 -0.1 -0.2", "0.0 -0.1 0.2", "0.0 0.1 -0.2", "0.2 0.0 0.1", "-0.2 0.0 -0.1",
                           "0.2 0.0 -0.1", "-0.2 0.0 0.1"};
  for (const char* p : pos12) subl += std::string("    ") + p + "\n";
  write_file(dir.file("k.opr"), subl);
  ASSERT_EQ(run_modarix(dir, "k"), 0) << slurp(dir.file("screen.txt"));
  EXPECT_EQ(sv::lab_site(9, 1), "Mn_9");
  EXPECT_EQ(sv::lab_site(12, 1), "Mn_12");
  // More sites than the tables hold.
  std::string many = "SPGR P 1\nKVEC 0 0 0 GM\n";
  for (int q = 0; q < 11; ++q) many += "ATOM A A 0." + std::to_string(q) + " 0 0\n";
  write_file(dir.file("m.opr"), many);
  EXPECT_EQ(run_modarix(dir, "m"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt")).find("more than 10 sites"), std::string::npos);
  // GEN needs two blanks after the key; "GEN x" is ignored, so KVEC stops.
  write_file(dir.file("b.opr"), "GEN x,y,z\nKVEC 0 0 0 GM\n");
  EXPECT_EQ(run_modarix(dir, "b"), 1);
  EXPECT_NE(slurp(dir.file("b.mdx")).find(" => No information on space group is given, please provide SPGR/GEN before KVEC !"),
            std::string::npos);
  EXPECT_NE(slurp(dir.file("screen.txt"))
                .find(" => Input error at line 2 of b.opr: No information on space group is given, please provide "
                      "SPGR/GEN before KVEC !"),
            std::string::npos);
  write_file(dir.file("c.opr"), "GEN  -x,-y,-z\nKVEC 0 0 0 GM\nATOM Fe Fe 0.1 0.2\n");
  EXPECT_EQ(run_modarix(dir, "c"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt")).find(" => Input error at line 3 of c.opr: ATOM needs three coordinates"), std::string::npos);
  write_file(dir.file("d.opr"), "SPGR P -1\nATOM Fe Fe 0.1 0.2 0.3\nKVEC 0 0 0 GM\n");
  EXPECT_EQ(run_modarix(dir, "d"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt")).find("ATOM before KVEC"), std::string::npos);
  // The group given by generators: the block's lattice letter comes from it.
  write_file(dir.file("e.opr"), "GEN  -x,-y,-z; x+1/2,y+1/2,z\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n");
  ASSERT_EQ(run_modarix(dir, "e"), 0);
  EXPECT_NE(slurp(dir.file("e.zv")).find("\nC -1                     <--Space group"), std::string::npos);
  // No KVEC: the screen and the listing hold the message and the place where
  // the input ended, the block file its header.
  write_file(dir.file("f.opr"), "SPGR P -1\nBASIR AXI\n");
  EXPECT_EQ(run_modarix(dir, "f"), 1);
  const std::string no_kvec =
      " => Calculation of IRreps omitted ... no KVEC keyword given! \n => f.opr, line 2: the input ends here\n";
  EXPECT_NE(slurp(dir.file("f.mdx")).find(no_kvec), std::string::npos);
  EXPECT_NE(slurp(dir.file("screen.txt")).find(no_kvec), std::string::npos);
  int nl = 0;
  std::istringstream zv(slurp(dir.file("f.zv")));
  for (std::string l; std::getline(zv, l);) ++nl;
  EXPECT_EQ(nl, 8);
}

// A value that cannot be used is refused where it is read, with the file, the
// line number and the line, on the screen, the error stream and in the
// listing; the run ends with status 1 (a coordinate of 1e8 once never
// ended: the orbit was reduced into the cell one lattice step at a time).
TEST(ModarixRun, UnusableValuesAreRefusedWithTheirLine) {
  const struct {
    const char* name;
    std::string input;
    std::string message;
  } table[] = {
      {"coordinate beyond 2^24", "SPGR P n m a\nKVEC 0.5 0 0 X\nATOM Mn Mn 1e8 0.25 0.3\n",
       " => u.opr, line 3: an atom coordinate must be a finite number from -1000 to 1000: \"ATOM Mn Mn 1e8 0.25 0.3\""},
      {"coordinate not finite", "SPGR P n m a\nKVEC 0.5 0 0 X\nATOM Mn Mn 0.1 inf 0.3\n",
       " => Input error at line 3 of u.opr: ATOM needs three coordinates: ATOM Mn Mn 0.1 inf 0.3"},
      {"infinite propagation vector", "SPGR P n m a\nKVEC -Inf 0 0 X\nATOM Mn Mn 0.1 0.25 0.3\n",
       " => u.opr, line 2: a component of the propagation vector must be a finite number from -10 to 10: \"KVEC -Inf "
       "0 0 X\""},
      {"huge propagation vector", "SPGR P n m a\nKVEC 1e38 0 0 X\n",
       " => u.opr, line 2: a component of the propagation vector must be a finite number from -10 to 10"},
      {"propagation vector not a number", "SPGR P n m a\nKVEC 0 NaN 0 X\n",
       " => u.opr, line 2: a component of the propagation vector must be a finite number from -10 to 10"},
      {"sublattice position not read", "SPGR P 1\nKVEC 0 0 0 GM\nSUBL Mn 2\n    0 0 0\n    0.5 x 0\n",
       " => u.opr, line 5: a sublattice position cannot be read: \"    0.5 x 0\""},
      {"sublattice position", "SPGR P 1\nKVEC 0 0 0 GM\nSUBL Mn 2\n    0 0 0\n    1e30 0 0\n",
       " => u.opr, line 5: an atom coordinate must be a finite number from -1000 to 1000: \"    1e30 0 0\""},
      // The end of a longer line would be lost: here the z of the atom.
      {"line past column 130", "SPGR P n m a\nKVEC 0.5 0 0 X\nATOM Mn Mn 0.1 0.25" + std::string(110, ' ') + "-0.3\n",
       " => Input error at line 3 of u.opr: a line longer than 130 characters: ATOM Mn Mn 0.1 0.25"},
      {"generators past their 120 characters",
       "GEN  -x,-y,z" + std::string(108, ' ') + "-x,y,-z\nKVEC 0 0 0 GM\nATOM Mn Mn 0.1 0.25 0.3\n",
       " => Input error at line 1 of u.opr: the generators of GEN hold at most 120 characters"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    modarix_test::scratch_dir dir("refuse");
    write_file(dir.file("u.opr"), t.input);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    un::redirect_standard(un::stderr_unit, "stderr.txt");
    std::filesystem::current_path(cwd);
    const int status = run_modarix(dir, "u");
    un::redirect_standard(un::stderr_unit, "");
    EXPECT_EQ(status, 1);
    EXPECT_NE(slurp(dir.file("screen.txt")).find(t.message), std::string::npos) << slurp(dir.file("screen.txt"));
    EXPECT_NE(slurp(dir.file("stderr.txt")).find(t.message), std::string::npos);
    std::string mdx = slurp(dir.file("u.mdx"));
    ASSERT_NE(mdx.find(t.message), std::string::npos);
    mdx.erase(mdx.find(t.message));  // the quoted line may hold the word
    for (const char* bad : {"NaN", "Infinity", "*****"}) {
      EXPECT_EQ(mdx.find(bad), std::string::npos) << bad;
      EXPECT_EQ(slurp(dir.file("u.zv")).find(bad), std::string::npos) << bad;
    }
  }
}

// The listing prints the basis functions with the four decimals of the
// block, so that they can be used as they stand: the complex functions at
// the K point of P 3.
TEST(ModarixRun, ListedBasisFunctionsKeepFourDecimals) {
  modarix_test::scratch_dir dir("digits");
  write_file(dir.file("h.opr"), "SPGR P 3\nKVEC 0.3333 0.3333 0 K\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.25\n");
  ASSERT_EQ(run_modarix(dir, "h"), 0);
  const std::string mdx = slurp(dir.file("h.mdx"));
  EXPECT_NE(mdx.find("  1:Re (  1.0000  0.0000  0.0000) (  0.0000 -0.5000  0.0000) (  0.5000  0.5000  0.0000) "),
            std::string::npos)
      << mdx;
  EXPECT_NE(mdx.find("    Im (  0.0000  0.0000  0.0000) (  0.0000 -0.8660  0.0000) ( -0.8660 -0.8660  0.0000) "),
            std::string::npos);
}

// The file names: abc prefers abc.opr to abc.smb; abc.dat and abc.def.smb
// name the input; "abc ! x" is abc; an output that would replace the input is
// refused before anything is written.
TEST(ModarixRun, FileNames) {
  modarix_test::scratch_dir dir("names");
  const std::string body = "SPGR P -1\nKVEC 0 0 0 GM\n";
  write_file(dir.file("abc.smb"), "TITLE from smb\n" + body);
  ASSERT_EQ(run_modarix(dir, "abc"), 0);
  EXPECT_NE(slurp(dir.file("abc.mdx")).find(" => Title:from smb"), std::string::npos);
  write_file(dir.file("abc.opr"), "TITLE from opr\n" + body);
  ASSERT_EQ(run_modarix(dir, "abc ! comment"), 0);
  EXPECT_NE(slurp(dir.file("abc.mdx")).find(" => Title:from opr"), std::string::npos);
  write_file(dir.file("xyz.dat"), "TITLE from dat\n" + body);
  ASSERT_EQ(run_modarix(dir, "xyz.dat"), 0);
  EXPECT_NE(slurp(dir.file("xyz.mdx")).find(" => Title:from dat"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("xyz.zv")));
  write_file(dir.file("abc.def.smb"), "TITLE two dots\n" + body);
  ASSERT_EQ(run_modarix(dir, "abc.def.smb"), 0);
  EXPECT_NE(slurp(dir.file("abc.mdx")).find(" => Title:two dots"), std::string::npos);
  write_file(dir.file("q.mdx"), "TITLE the input\n" + body);
  EXPECT_EQ(run_modarix(dir, "q.mdx"), 1);
  EXPECT_EQ(slurp(dir.file("q.mdx")), "TITLE the input\n" + body);
  EXPECT_EQ(run_modarix(dir, "missing"), 1);
  // Both files looked for are named, not the last alone.
  EXPECT_NE(slurp(dir.file("screen.txt"))
                .find("  => Error opening the input file of code: missing => missing.opr or missing.smb not found\n"),
            std::string::npos);
  // A loop of links is named with the reason, not as a missing file.
  std::filesystem::create_symlink("loop.smb", dir.file("loop.smb"));
  EXPECT_EQ(run_modarix(dir, "loop"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt"))
                .find("  => Error opening the input file of code: loop => loop.opr or loop.smb: Too many levels of "
                      "symbolic links\n"),
            std::string::npos);
  // A named pipe would give lines without end: refused before it is read.
  ASSERT_EQ(::mkfifo(dir.file("pipe.smb").c_str(), 0600), 0);
  EXPECT_EQ(run_modarix(dir, "pipe.smb"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt"))
                .find("  => Error opening the input file of code: pipe => pipe.smb: not a regular file"),
            std::string::npos);
  std::filesystem::create_directory(dir.file("fold.smb"));
  EXPECT_EQ(run_modarix(dir, "fold"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt"))
                .find(" => Error opening the input file of code: fold => fold.smb is a folder, not a file\n"),
            std::string::npos);
  // No code, as from an empty answer or a comment alone: nothing is read,
  // not even a hidden .opr of the folder, and nothing is written.
  write_file(dir.file(".opr"), "TITLE hidden\n" + body);
  EXPECT_EQ(run_modarix(dir, "! nothing but a comment"), 1);
  EXPECT_NE(slurp(dir.file("screen.txt")).find("  => No code given: there is no input file to read\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file(".mdx")));
  EXPECT_FALSE(std::filesystem::exists(dir.file(".zv")));
  write_file(dir.file("abcdefghijklmnopq.opr"), body);
  ASSERT_EQ(run_modarix(dir, "abcdefghijklmnopq"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("abcdefghijklmnopq.mdx")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("abcdefghijklmnopq.zv")));
}

// A code is a path, taken whole: a long one (past 20 and 132 characters), one
// through a folder whose name holds a dot, one that climbs with "..", each
// given with or without its extension. The outputs are written beside the
// input, under its name, and nowhere else.
TEST(ModarixRun, PathsOfAnyLength) {
  modarix_test::scratch_dir dir("paths");
  const std::string body = "TITLE by its path\nSPGR P -1\nKVEC 0 0 0 GM\n";
  const std::string deep = std::string(3, 'f') + "/" + std::string(70, 'g') + "/" + std::string(70, 'h');
  const struct {
    const char* what;
    std::string folder, input, arg, base;  // base: the outputs' path without extension
  } rows[] = {
      {"a long path, without extension", deep, "mn f2 long.opr", deep + "/mn f2 long", deep + "/mn f2 long"},
      {"a long path, with extension", deep, "mnf2.smb", deep + "/mnf2.smb", deep + "/mnf2"},
      {"a folder with a dot, without extension", "data.v2", "mnf2.opr", "data.v2/mnf2", "data.v2/mnf2"},
      {"a folder with a dot, with extension", "run.1/x.y", "mnf2.opr", "run.1/x.y/mnf2.opr", "run.1/x.y/mnf2"},
      {"up and down again", "up", "mnf2.opr", "../up/mnf2.opr", "up/mnf2"},
  };
  const std::filesystem::path run = dir.path() / "paths_run";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove_all(run);
    std::filesystem::create_directories(run / r.folder);
    write_file((run / r.folder / r.input).string(), body);
    std::filesystem::path where = run;
    if (std::string(r.arg).rfind("../", 0) == 0) {
      std::filesystem::create_directories(run / "cwd");
      where = run / "cwd";
    }
    const int rc = modarix_test::run_modarix_in(where, r.arg);
    EXPECT_EQ(rc, 0) << slurp((where / "screen.txt").string());
    if (rc != 0) continue;
    EXPECT_NE(slurp((run / (r.base + ".mdx")).string()).find(" => Title:by its path"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(run / (r.base + ".zv")));
    // Nothing else was written: only the input, its two outputs and the screen.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(run))
      if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 4u);
  }
}
