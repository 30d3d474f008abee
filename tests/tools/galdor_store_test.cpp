// The element store of the periodic table after start-up: every table the
// program's description gives in full walked row by row, the rows it prints
// from the tables of public data, the consistency of mass, density and X-ray
// attenuation of every element, and the neutron data against the neutron
// table of python3-periodictable (fixture written by scripts/gen_galdor_tables.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

using galdor::parametres_module::atome_type;
using galdor::parametres_module::atomic;

namespace {

struct GaldorStore : ::testing::Test {
  static void SetUpTestSuite() {
    // From a store of zeros, as at start-up.
    for (int i = 1; i <= 310; ++i) atomic(i) = atome_type{};
    galdor::fill_element_store();
  }
};

}  // namespace

TEST_F(GaldorStore, SymbolsAndNames) {
  const std::vector<std::tuple<int, const char*, const char*>> rows = {
      {1, "H", "Hydrogene"},       {26, "Fe", "Fer"},           {50, "Sn", "Etain"},        {55, "Cs", "Cesium"},
      {69, "Tm", "Thullium"},      {74, "W", "Tungtene"},       {79, "Au", "Or"},           {89, "Ac", "Actinum"},
      {103, "Lw", "Lawrencium"},   {104, "Rf", "Rutherfordium"}, {109, "Mt", "Meitneriume"}, {110, "Uun", "Ununnilium"},
      {201, "D", "Deuterium"},     {205, "B11", "Bore_11"},     {228, "Ni58", "Nickel_58"},
  };
  for (const auto& [i, s, n] : rows) {
    EXPECT_EQ(atomic(i).symbole, s) << i;
    EXPECT_EQ(atomic(i).nom, n) << i;
  }
  // Every element has a symbol of an upper-case letter and lower-case letters,
  // and a name; nothing else than the three isotope entries above 110.
  for (int i = 1; i <= 310; ++i) {
    const atome_type& a = atomic(i);
    const bool entry = i <= 110 || i == 201 || i == 205 || i == 228;
    EXPECT_EQ(a.symbole.empty(), !entry) << i;
    EXPECT_EQ(a.nom.empty(), !entry) << i;
    if (i <= 110) {
      ASSERT_FALSE(a.symbole.empty());
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(a.symbole[0]))) << i;
      for (size_t k = 1; k < a.symbole.size(); ++k) EXPECT_TRUE(std::islower(static_cast<unsigned char>(a.symbole[k]))) << i;
    }
  }
  EXPECT_TRUE(atomic(206).symbole.empty());  // carbon has no isotope entry
}

TEST_F(GaldorStore, PositionsOfTheTable) {
  // Row by row: runs of atomic numbers and the column of the first of each.
  const std::vector<std::tuple<int, int, int, int>> runs = {
      {1, 1, 1, 1},   {2, 2, 1, 18},  {3, 4, 2, 1},   {5, 10, 2, 13}, {11, 12, 3, 1},  {13, 18, 3, 13}, {19, 36, 4, 1},
      {37, 54, 5, 1}, {55, 57, 6, 1}, {72, 86, 6, 4}, {87, 89, 7, 1}, {58, 71, 8, 5},  {90, 103, 9, 5}};
  std::map<std::pair<int, int>, int> seen;
  int n = 0;
  for (const auto& [first, last, row, column] : runs)
    for (int z = first; z <= last; ++z, ++n) {
      EXPECT_EQ(atomic(z).pos_X, static_cast<float>(column + z - first)) << z;
      EXPECT_EQ(atomic(z).pos_Y, static_cast<float>(row)) << z;
      EXPECT_TRUE(seen.emplace(std::make_pair(column + z - first, row), z).second) << z;
    }
  EXPECT_EQ(n, 103);
  for (int i = 104; i <= 310; ++i) {
    EXPECT_EQ(atomic(i).pos_X, 0.0f) << i;
    EXPECT_EQ(atomic(i).pos_Y, 0.0f) << i;
  }
}

TEST_F(GaldorStore, ElectronicConfigurations) {
  const std::vector<std::pair<int, const char*>> rows = {
      {1, "1s1"},           {10, "1s2 2s2 2p6"},           {24, "[Ar] 3d5 4s1"},     {29, "[Ar] 3d10 4s1"},
      {46, "[Kr] 4d10"},    {57, "[Xe] 5d1 6s2"},          {58, "[Xe] 4f1 5d1 6s2"}, {64, "[Xe] 4f7 5d1 6s2"},
      {89, "[Rn] 6d2 7s1"}, {90, "[Rn] 5f0 6d2 7s2"},      {97, "[Rn] 5f8 6d1 7s2"}, {101, "[Rn] 5f13 + 6d0"},
      {103, "[Rn] 5f14 + 6d1"}, {110, "[Rn] 5f14 + 6d8"},  {201, "1s1"},
      // Those longer than sixteen characters, whole.
      {31, "[Ar] 3d10 4s2 4p1"},       {36, "[Ar] 3d10 4s2 4p6"}, {54, "[Kr] 4d10 5s2 5p6"}, {71, "[Xe] 4f14 5d1 6s2"},
      {78, "[Xe] 4f14 5d9 6s1"},       {79, "[Xe] 4f14 5d10 6s1"}, {80, "[Xe] 4f14 5d10 6s2"},
      {86, "[Xe] 4f14 5d10 6s2 6p6"},  {98, "[Rn] 5f10 6d0 7s2"}, {100, "[Rn] 5f12 6d0 7s2"}};
  for (const auto& [i, c] : rows) EXPECT_EQ(atomic(i).config_electr, c) << i;
  // The thirty-six configurations longer than sixteen characters begin with
  // these sixteen, and none is cut.
  const std::vector<std::pair<std::vector<int>, const char*>> starts = {
      {{31, 32, 33, 34, 35, 36}, "[Ar] 3d10 4s2 4p"}, {{49, 50, 51, 52, 53, 54}, "[Kr] 4d10 5s2 5p"},
      {{66}, "[Xe] 4f10 5d0 6s"}, {{67}, "[Xe] 4f11 5d0 6s"}, {{68}, "[Xe] 4f12 5d0 6s"}, {{69}, "[Xe] 4f13 5d0 6s"},
      {{70}, "[Xe] 4f14 5d0 6s"}, {{71}, "[Xe] 4f14 5d1 6s"}, {{72}, "[Xe] 4f14 5d2 6s"}, {{73}, "[Xe] 4f14 5d3 6s"},
      {{74}, "[Xe] 4f14 5d4 6s"}, {{75}, "[Xe] 4f14 5d5 6s"}, {{76}, "[Xe] 4f14 5d6 6s"}, {{77}, "[Xe] 4f14 5d7 6s"},
      {{78}, "[Xe] 4f14 5d9 6s"}, {{79, 80, 81, 82, 83, 84, 85, 86}, "[Xe] 4f14 5d10 6"},
      {{98}, "[Rn] 5f10 6d0 7s"}, {{99}, "[Rn] 5f11 6d0 7s"}, {{100}, "[Rn] 5f12 6d0 7s"}};
  int long_ones = 0;
  for (const auto& [zs, start] : starts)
    for (int z : zs) {
      EXPECT_EQ(atomic(z).config_electr.substr(0, 16), start) << z;
      EXPECT_GT(atomic(z).config_electr.size(), 16u) << z;
      ++long_ones;
    }
  EXPECT_EQ(long_ones, 36);
  // Electron counts: the core's and the subshells' add up to Z (from 101 on
  // the texts name the f and d parts only).
  const std::map<std::string, int> core = {{"[Ne]", 10}, {"[Ar]", 18}, {"[Kr]", 36}, {"[Xe]", 54}, {"[Rn]", 86}};
  for (int z = 1; z <= 100; ++z) {
    std::istringstream in(atomic(z).config_electr);
    int electrons = 0;
    for (std::string term; in >> term;) {
      if (term == "+") continue;
      if (term[0] == '[') electrons += core.at(term);
      else electrons += std::stoi(term.substr(2));
    }
    EXPECT_EQ(electrons, z) << z << " " << atomic(z).config_electr;
  }
  for (int i : {111, 200, 202, 205, 228, 310}) EXPECT_TRUE(atomic(i).config_electr.empty()) << i;
}

TEST_F(GaldorStore, DensitiesAndMasses) {
  const std::vector<std::tuple<int, float, float>> rows = {
      // Z, density, mass
      {1, 0.0899f, 1.0079f},   {2, 0.1787f, 4.0026f},  {3, 0.53f, 6.941f},    {6, 0, 12.011f},    {8, 1.429f, 15.9994f},
      {9, 1.696f, 18.998403f}, {26, 0, 55.847f},       {28, 0, 58.7f},        {35, 3.12f, 0},     {43, 0, 98},
      {46, 0, 106.4f},         {54, 5.89f, 131.3f},    {62, 0, 150.4f},       {77, 22.5f, 0},     {78, 21.4f, 195.09f},
      {80, 13.53f, 0},         {82, 0, 207.2f},        {83, 0, 208.9804f},    {85, 0, 210},       {86, 9.91f, 222},
      {87, 0, 223},            {92, 18.9f, 238.029f},  {93, 20.4f, 237.0482f}, {96, 13.511f, 247.07f},
      {103, 0, 262.11f},       {106, 0, 263.12f},      {107, 0, 262.11f}};
  for (const auto& [z, d, m] : rows) {
    if (d != 0 || z == 85 || z == 87 || z > 96) {
      EXPECT_EQ(atomic(z).densite, d) << z;
    }
    if (m != 0) {
      EXPECT_EQ(atomic(z).masse, m) << z;
    }
  }
  for (int z = 1; z <= 96; ++z) {
    if (z == 85 || z == 87) continue;
    EXPECT_GT(atomic(z).densite, 0.05f) << z;
    EXPECT_LE(atomic(z).densite, 22.5f) << z;
  }
  for (int z = 1; z <= 107; ++z) EXPECT_GT(atomic(z).masse, 0.99f * z) << z;
  for (int i = 97; i <= 310; ++i) EXPECT_EQ(atomic(i).densite, 0.0f) << i;
  for (int i = 108; i <= 310; ++i) EXPECT_EQ(atomic(i).masse, i == 201 ? 2.0158f : 0.0f) << i;
  int gases = 0;
  for (int z = 1; z <= 110; ++z) gases += galdor::densite_atomes::densite_gazeuse(z);
  EXPECT_EQ(gases, 11);
  EXPECT_TRUE(galdor::densite_atomes::densite_gazeuse(86));
  EXPECT_FALSE(galdor::densite_atomes::densite_gazeuse(35));  // bromine is a liquid
}

TEST_F(GaldorStore, XrayAttenuation) {
  // Z, then cam and tics for Cu, Mo, Co.
  const std::vector<std::pair<int, std::vector<float>>> rows = {
      {1, {0.391f, 0.655f, 0.373f, 0.624f, 0.397f, 0.664f}}, {6, {4.51f, 89.9f, 0.576f, 11.5f, 7.07f, 141}},
      {27, {321, 31400, 41, 4010, 63.2f, 6180}},            {28, {48.8f, 4760, 46.9f, 4570, 73.5f, 7160}},
      {29, {51.8f, 5470, 49.1f, 5180, 78, 8230}},           {82, {235, 79800, 122, 41900, 343, 117000}},
      {98, {360, 150000, 50, 20900, 469, 196000}},          {99, {-1, -1, -1, -1, -1, -1}},
      {103, {-1, -1, -1, -1, -1, -1}},                      {104, {0, 0, 0, 0, 0, 0}},
      {201, {0, 0, 0, 0, 0, 0}},                            {228, {0, 0, 0, 0, 0, 0}}};
  for (const auto& [z, v] : rows) {
    const atome_type& a = atomic(z);
    EXPECT_EQ(std::vector<float>({a.cam_Cu_Ka, a.tics_Cu_Ka, a.cam_Mo_Ka, a.tics_Mo_Ka, a.cam_Co_Ka, a.tics_Co_Ka}), v) << z;
  }
  // Per gram and per atom: tics x 0.6022 / mass gives cam within 1 % for every
  // element with data. Lead's copper coefficient, 235 against the 231.9 that
  // its cross-section gives, is kept as the program has it (1.3 %).
  for (int z = 1; z <= 98; ++z) {
    const atome_type& a = atomic(z);
    const std::vector<std::pair<float, float>> pairs = {
        {a.cam_Cu_Ka, a.tics_Cu_Ka}, {a.cam_Mo_Ka, a.tics_Mo_Ka}, {a.cam_Co_Ka, a.tics_Co_Ka}};
    for (size_t k = 0; k < pairs.size(); ++k) {
      const double from_tics = pairs[k].second * 0.6022 / a.masse;
      const double tolerance = (z == 82 && k == 0) ? 0.014 : 0.01;
      EXPECT_NEAR(pairs[k].first / from_tics, 1.0, tolerance) << "Z " << z << " radiation " << k;
      EXPECT_GT(pairs[k].first, 0.0f) << z;
    }
  }
}

TEST_F(GaldorStore, AtomicRadii) {
  const std::vector<std::pair<int, float>> rows = {{1, 0.78f}, {2, 1.28f}, {3, 1.52f}, {6, 0.65f},  {10, 0.36f},
                                                   {19, 2.27f}, {26, 1.24f}, {29, 1.28f}, {55, 2.65f}, {84, 1.67f},
                                                   {85, 0},     {86, 1.32f}, {87, 2.70f}, {95, 1.84f}, {96, 0}};
  for (const auto& [z, r] : rows) EXPECT_EQ(atomic(z).rayon, r) << z;
  for (int z = 1; z <= 95; ++z) {
    if (z == 85) continue;
    EXPECT_GE(atomic(z).rayon, 0.36f) << z;
    EXPECT_LE(atomic(z).rayon, 2.70f) << z;
  }
  for (int i = 96; i <= 310; ++i) EXPECT_EQ(atomic(i).rayon, 0.0f) << i;
}

TEST_F(GaldorStore, NeutronDataAgainstThePublishedTable) {
  // The program's own values, where they stand in place of the package's
  // (index: bcoh, SEDinc, SEA; NAN keeps the package's value).
  const float keep = NAN;
  const std::map<int, std::vector<float>> own = {
      {1, {-0.3739f, 80.26f, 0.3326f}}, {5, {0.53f, 1.7f, 767}},       {6, {0.6646f, 0.001f, 0.0035f}},
      {8, {0.5803f, 0, 0.00019f}},      {22, {-0.3438f, 2.87f, 6.09f}}, {23, {-0.03824f, 5.08f, 5.08f}},
      {28, {1.03f, 5.2f, 4.49f}},       {62, {0.08f, 39, 5922}},      {64, {0.65f, 0, 49700}},
      {3, {-0.19f, keep, keep}},        {25, {-0.373f, keep, keep}},  {14, {0.41491f, keep, keep}},
      {80, {1.2692f, keep, keep}},      {79, {keep, keep, 98.65f}},   {94, {1.41f, keep, keep}},
      {31, {keep, keep, 2.75f}},        {92, {keep, keep, 7.57f}},    {2, {keep, 0, keep}},
      {201, {0.6671f, 2.05f, 0.00052f}}, {205, {0.665f, 0.21f, 0.0055f}}, {228, {1.44f, 0, 4.6f}},
      // The complex lengths of the cited table, whose real part differs from the package's.
      {48, {0.487f, keep, keep}},       {63, {0.722f, keep, keep}}};
  std::ifstream in(std::string(TEST_DATA_DIR) + "/galdor_neutrons.tsv");
  ASSERT_TRUE(in);
  std::map<int, bool> has;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int index = 0;
    double v[3];
    f >> index >> v[0] >> v[1] >> v[2];
    has[index] = true;
    const atome_type& a = atomic(index);
    const float stored[3] = {a.bcoh, a.SEDinc, a.SEA};
    auto it = own.find(index);
    for (int k = 0; k < 3; ++k) {
      if (it != own.end() && !std::isnan(it->second[k]))
        EXPECT_EQ(stored[k], it->second[k]) << index << " column " << k;
      else
        EXPECT_EQ(stored[k], static_cast<float>(v[k])) << index << " column " << k;
    }
  }
  // Entries with data: Z 1 to 83, 88, 90 to 96 and the three isotopes; every other record holds 0.
  EXPECT_EQ(has.size(), 94u);
  for (int i = 1; i <= 310; ++i) {
    const bool data = (i <= 83) || i == 88 || (i >= 90 && i <= 96) || i == 201 || i == 205 || i == 228;
    EXPECT_EQ(has.count(i) == 1, data) << i;
    if (!data) {
      EXPECT_EQ(atomic(i).bcoh, 0.0f) << i;
      EXPECT_EQ(atomic(i).SEDinc, 0.0f) << i;
      EXPECT_EQ(atomic(i).SEA, 0.0f) << i;
    }
  }
  // The five negative lengths.
  std::vector<int> negative;
  for (int z = 1; z <= 110; ++z)
    if (atomic(z).bcoh < 0) negative.push_back(z);
  EXPECT_EQ(negative, (std::vector<int>{1, 3, 22, 23, 25}));
}

// The coherent lengths that the window cites from Neutron News (1992), where a
// later compilation differs (the store held Sc 1.21, Au 0.79, Xe 0.469 ...,
// under the heading of the 1992 table), and two that both agree on.
TEST_F(GaldorStore, CoherentLengthsAreThoseOfTheCitedTable) {
  const std::vector<std::pair<int, float>> cited = {
      {17, 0.9577f}, {21, 1.229f}, {35, 0.6795f}, {37, 0.709f}, {44, 0.703f}, {45, 0.588f},
      {52, 0.58f},   {54, 0.492f}, {65, 0.738f},  {67, 0.801f}, {70, 1.243f}, {72, 0.77f},
      {74, 0.486f},  {79, 0.763f}, {82, 0.9405f}, {30, 0.568f}, {26, 0.945f}};
  for (const auto& [z, b] : cited) EXPECT_EQ(atomic(z).bcoh, b) << z;
}

TEST_F(GaldorStore, CrystalStructures) {
  const std::vector<std::pair<const char*, std::vector<int>>> vocabulary = {
      {"hexagonal", {1, 2, 4, 6, 7, 12, 17, 21, 22, 27, 30, 34, 39, 40, 43, 44, 48, 52, 57, 59, 60, 61, 64, 65, 66, 67,
                     68, 69, 71, 72, 75, 76, 81, 95}},
      {"centered cubic", {3, 11, 19, 23, 24, 25, 26, 37, 41, 42, 55, 56, 63, 73, 74, 87, 88}},
      {"centered faces cubic", {10, 13, 14, 18, 20, 28, 29, 32, 36, 38, 45, 46, 54, 58, 70, 77, 78, 79, 82, 86, 89, 90}},
      {"cubic faces centrees", {47}},
      {"cubique", {8, 9, 16, 31, 35}},
      {"rhomboedric", {5}},
      {"rhomboedrique", {33, 51, 62, 83}},
      {"rhomnoedrique", {80}},
      {"tetragonal", {49, 50}},
      {"orthorhombic", {53, 91, 92, 93}},
      {"monoclinic", {15, 84, 94}},
      {"?", {85, 96, 97, 98, 99, 100, 101, 102}},
      {"", {103}}};
  int n = 0;
  for (const auto& [text, zs] : vocabulary)
    for (int z : zs) {
      EXPECT_EQ(atomic(z).systeme_cristallin, text) << z;
      ++n;
    }
  EXPECT_EQ(n, 103);
  const std::vector<std::tuple<int, const char*, float, float, float>> cells = {
      {13, "Fm3m", 4.05f, 0, 0},      {14, "F d 3 m", 5.431f, 0, 0}, {26, "Im3m", 2.866f, 0, 0},
      {28, "F m 3 m", 3.5338f, 0, 0}, {29, "F m 3 m", 3.615f, 0, 0}, {32, "F d 3 m", 5.657f, 0, 0},
      {47, "F m 3 m", 4.086f, 0, 0},  {92, "Cmcm", 2.858f, 5.877f, 4.955f}};
  int with_group = 0;
  for (int z = 1; z <= 310; ++z) with_group += !atomic(z).space_group.empty();
  EXPECT_EQ(with_group, 8);
  for (const auto& [z, g, a, b, c] : cells) {
    EXPECT_EQ(atomic(z).space_group, g) << z;
    EXPECT_EQ(atomic(z).param_a, a) << z;
    EXPECT_EQ(atomic(z).param_b, b) << z;
    EXPECT_EQ(atomic(z).param_c, c) << z;
  }
  for (int i : {104, 201, 205, 228}) EXPECT_TRUE(atomic(i).systeme_cristallin.empty()) << i;
}
