// The older plotter's crystallographic tools through the script backend: the
// space-group list, the reflection list against cctbx, "gen_hkl.out", the
// space-group information dialogue, the cell volume against gemmi, the
// molecular weight, and the supercell program's input file read back by the
// supercell program's own reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_cryst_tools.h"
#include "tarquil_start.h"
#include "tools/supercell/sup_mod.h"
#include "tools/supercell/wsupercell.h"
#include "tqr_calc_fixture.h"

namespace hg = tarquil::hkl_gen_module;
namespace lsg = tarquil::list_space_groups_module;
namespace sm = tarquil::supercell_module;
namespace uv = tarquil::uc_volume_module;
namespace mw = tarquil::molecular_weight_module;
namespace wm = tarquil::weight_module;
namespace cs = crystlib::crystallographic_symmetry;
namespace ru = crystlib::reflections_utilities;
namespace fs = std::filesystem;

namespace {

// Empty parts between two separators are kept, so "a||b" gives three parts, but a separator at the
// very end adds none ("a|" gives one) and an empty string gives an empty vector. The callers index
// the result directly, so a data line has to carry a non-empty last field.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);) out.push_back(part);
  return out;
}

// Reads a file from the plotter test data and leaves out blank lines and lines starting with '#',
// so the data files can carry remarks without shifting the indices the tests use.
std::vector<std::string> data_lines(const char* name) {
  std::vector<std::string> out;
  for (const std::string& l : read_lines(fs::path(TEST_DATA_DIR) / "plotter" / name))
    if (!l.empty() && l[0] != '#') out.push_back(l);
  return out;
}

// The script log lines that begin with one of the words.
std::vector<std::string> log_of(std::initializer_list<const char*> words) {
  // The result follows the order of the log, not the order of the words, and tests that index into
  // it depend on that. A word has to stand at the very start of a line, including its leading
  // blanks.
  std::vector<std::string> out;
  for (const std::string& l : platform::script::log())
    for (const char* w : words)
      if (l.rfind(w, 0) == 0) {
        out.push_back(l);
        // Without this break a line that begins with two of the words would be returned twice and
        // upset the tests that count lines.
        break;
      }
  return out;
}
// The texts written to text windows, in order.
std::vector<std::string> scroll_texts() {
  std::vector<std::string> out;
  for (const std::string& l : platform::script::log()) {
    // The blank after the word matters: it keeps out entries whose first word merely starts with
    // "scroll".
    if (l.rfind("scroll ", 0) != 0) continue;
    const std::size_t q = l.find('"');
    // Takes what stands between the first quote and the closing one, which has to be the last
    // character. For the thirteen characters of scroll 3 "ab" the quote is at 9, so two characters
    // are taken from position 10: ab.
    out.push_back(l.substr(q + 1, l.size() - q - 2));
  }
  return out;
}

// The tools under test keep their cell, group and dialog values in namespace variables, which
// outlive a test. This fixture puts them back to the state before first use, so that tests do not
// depend on the order they run in.
class CrystTools : public CalcStore {
 protected:
  void SetUp() override {
    CalcStore::SetUp();
    // The directory is stored with its trailing slash. The supercell test later compares
    // data_directory with exactly this form.
    tp::data_directory = dir.string() + "/";
    tp::main_window = 0;
    // With this flag false the next hkl_generation counts as a first use and loads its default
    // fields. Within one test the flag is left alone, so later runs go on from the values of the
    // earlier ones.
    hg::hkl_gen_initialised = false;
    hg::spg_number = 0;
    hg::spg_symbol.clear();
    // The table is emptied so that a test can tell whether the dialog filled it by itself. Tests
    // that need the symbols earlier call definition_space_groups first.
    for (std::string& row : lsg::space_group_symbols) row.clear();
    sm::reset_supercell_module();
  }
  // Answers are queued and used up in order by the dialogs that open afterwards, so they have to
  // be added before the tool is called, including one for any message box the tool will show.
  static void answers(const std::vector<std::string>& a) { platform::script::add_answers(a); }
  fs::path out_file(const char* name) const { return dir / name; }
};

// ---------------------------------------------------------------- space-group table

TEST_F(CrystTools, SpaceGroupTableHoldsTheGeneratedRowsAndEveryRowBuildsItsGroup) {
  lsg::definition_space_groups();
  const std::vector<std::string> want = data_lines("space_group_symbols.txt");
  // Has to be an ASSERT, because the loop below indexes want up to 229.
  ASSERT_EQ(want.size(), 230u);
  for (int n = 1; n <= 230; ++n) {
    const std::vector<std::string> f = split(want[static_cast<std::size_t>(n - 1)], '|');
    const std::string& row = lsg::space_group_symbols[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(std::stoi(f[0]), n);
    EXPECT_EQ(row, f[1]) << n;
    // Ten characters is the length of the longest symbols, such as "P 21 21 21".
    EXPECT_LE(row.size(), 10u) << n;
    // Every symbol of the list is one the library builds, as the group of its number.
    cs::group_symmetry_type g;
    // The error state belongs to the library and not to the group, so it is reset before each
    // symbol. Otherwise one refused symbol could be reported again for the groups after it.
    cs::init_err_symm();
    cs::set_spacegroup(row, g);
    EXPECT_FALSE(cs::Err_Symm) << n << " " << row << ": " << cs::Err_Mess_Symm;
    // A symbol may be valid and still name a different group, so the number the library derives is
    // compared as well.
    EXPECT_EQ(g.NumSpg, n) << row;
  }
  const std::pair<int, const char*> telling[] = {
      {1, "P 1"},         {2, "P -1"},        {14, "P 21/c"},      {19, "P 21 21 21"}, {39, "A b m 2"},
      {41, "A b a 2"},    {62, "P n m a"},    {64, "C m c a"},     {67, "C m m a"},    {68, "C c c a"},
      {88, "I 41/a"},     {141, "I 41/a m d"}, {148, "R -3"},       {166, "R -3 m"},    {167, "R -3 c"},
      {186, "P 63 m c"},  {194, "P 63/m m c"}, {200, "P m 3"},      {206, "I a 3"},     {216, "F -4 3 m"},
      {221, "P m 3 m"},   {225, "F m 3 m"},   {227, "F d 3 m"},    {230, "I a 3 d"},   {48, "P n n n"},
      {163, "P -3 1 c"},  {156, "P 3 m 1"},   {149, "P 3 1 2"},    {3, "P 2"},         {15, "C 2/c"}};
  // These symbols are written out in the test, independent of the data file. They pin the older
  // spellings, for example "C m c a" for 64 and "P m 3" for 200, and the symbols without an axes
  // suffix for the R groups.
  for (const auto& [n, s] : telling) EXPECT_EQ(lsg::space_group_symbols[static_cast<std::size_t>(n - 1)], s) << n;
  // An entry is the number right-aligned in three columns, a point, a blank and the symbol. Other
  // tests cut the entry at its point, so this layout matters beyond the display.
  EXPECT_EQ(hg::space_group_entry(14), " 14. P 21/c");
  EXPECT_EQ(hg::space_group_entry(230), "230. I a 3 d");
  EXPECT_EQ(hg::space_group_entry(1), "  1. P 1");
}

// ---------------------------------------------------------------- reflection lists

struct oracle_ref {
  crystlib::vec3i h{};
  int mult = 0;
  double d = 0, two_theta = 0;
  // Set once a computed reflection has claimed this one, so that two computed reflections cannot
  // both match the same reference.
  bool used = false;
};

TEST_F(CrystTools, ReflectionListsMatchCctbxForEveryCrystalSystem) {
  lsg::definition_space_groups();
  const std::vector<std::string> lines = data_lines("hkl_lists_cctbx.txt");
  int cases = 0;
  // The loop header has no increment: i is moved on inside, once for the case line and once for
  // each of its reflection lines. A count that disagrees with the lines present makes the check on
  // "case" fail at the next round.
  for (std::size_t i = 0; i < lines.size();) {
    const std::vector<std::string> c = split(lines[i++], '|');
    ASSERT_EQ(c[0], "case");
    const std::string name = c[1];
    const int number = std::stoi(c[2]);
    // The fourth field holds all six cell values separated by blanks, the three lengths first and
    // then the three angles.
    std::istringstream cell(c[3]);
    for (int k = 1; k <= 3; ++k) cell >> hg::cell_lengths(k);
    for (int k = 1; k <= 3; ++k) cell >> hg::cell_angles(k);
    hg::wavelength = std::stof(c[4]);
    hg::two_theta_min = std::stof(c[5]);
    hg::two_theta_max = std::stof(c[6]);
    const int count = std::stoi(c[7]);
    std::vector<oracle_ref> want;
    for (int k = 0; k < count; ++k) {
      const std::vector<std::string> r = split(lines[i++], '|');
      oracle_ref o;
      std::istringstream hkl(r[0]);
      hkl >> o.h(1) >> o.h(2) >> o.h(3);
      o.mult = std::stoi(r[1]);
      o.d = std::stod(r[2]);
      o.two_theta = std::stod(r[3]);
      want.push_back(o);
    }
    // The group as the dialog hands it over: the list entry after its point.
    const std::string entry = hg::space_group_entry(number);
    hg::spg_number = number;
    // The blank after the point stays in the symbol: " 14. P 21/c" gives " P 21/c".
    hg::spg_symbol = entry.substr(entry.find('.') + 1);
    // Imposes the relations of the crystal system on the cell. It works from spg_number and the
    // stored cell, so both have to be set before it, and the list has to be generated after it.
    hg::verif_cell_parameters();
    std::vector<hg::hkl_line> got;
    std::string message;
    ASSERT_TRUE(hg::generate_hkl_list(got, message)) << name << ": " << message;
    // Equal sizes, together with each reference being claimed at most once below, make the match
    // one to one: nothing is missing and nothing is extra.
    ASSERT_EQ(got.size(), want.size()) << name;
    crystlib::farray<int, 2> equivalents;
    float previous = 0.0f;
    for (const hg::hkl_line& r : got) {
      // The list has to be sorted by rising stl, that is by falling d-spacing. Equal neighbours
      // are allowed, since different reflections can share a d-spacing.
      EXPECT_GE(r.stl, previous) << name;
      previous = r.stl;
      int mul = 0;
      // Builds the full set of symmetry equivalents under the module's own group, which also
      // checks the stored multiplicity against the number of equivalents.
      ru::hkl_equiv_list(crystlib::vec3i{r.h, r.k, r.l}, hg::hkl_gen_group, true, mul, equivalents);
      EXPECT_EQ(mul, r.mult) << name;
      // The oracle's member of the same set of equivalents.
      oracle_ref* match = nullptr;
      // The two programs may pick different members of a set as its representative, so the indices
      // cannot be compared directly. Matching on d alone would not do either, because 3 3 3 and 5
      // 1 1 of a cubic cell have the same d.
      for (oracle_ref& o : want) {
        if (o.used) continue;
        for (int e = 1; e <= mul && !match; ++e)
          if (equivalents(1, e) == o.h(1) && equivalents(2, e) == o.h(2) && equivalents(3, e) == o.h(3)) match = &o;
        if (match) break;
      }
      // Stops the test when no reference fits, since match is dereferenced right after.
      ASSERT_NE(match, nullptr) << name << " " << r.h << " " << r.k << " " << r.l;
      match->used = true;
      EXPECT_EQ(r.mult, match->mult) << name << " " << r.h << " " << r.k << " " << r.l;
      // stl is sin(theta)/lambda, which equals 1/(2d), so d is 0.5/stl. The tolerance is relative
      // to d because the spacings differ widely in size within a list.
      EXPECT_NEAR(0.5 / r.stl, match->d, 2e-5 * match->d) << name;
      float two_theta = 0.0f;
      hg::calcul_2theta(r.stl, hg::wavelength, two_theta);
      EXPECT_NEAR(two_theta, match->two_theta, 2e-3) << name;
    }
    ++cases;
  }
  // Guards against an empty or shortened data file, for which the loop would pass without having
  // compared everything.
  EXPECT_EQ(cases, 9);
}

TEST_F(CrystTools, CellConstraintsOfTheCrystalSystems) {
  // Each row gives a group number and the cell expected from the same start values. The numbers
  // sit at the edges of the crystal systems: 3 to 15 force alpha and gamma to 90, 16 to 74 all
  // three angles, 75 to 142 also b = a, 143 to 194 gamma = 120, and from 195 on b = c = a. The
  // numbers 0 and 2 leave the cell as it is.
  const struct {
    int number;
    float b, c, alpha, beta, gamma;
  } rows[] = {
      {2, 6, 7, 80, 85, 95},      {3, 6, 7, 90, 85, 90},      {15, 6, 7, 90, 85, 90},     {16, 6, 7, 90, 90, 90},
      {74, 6, 7, 90, 90, 90},     {75, 5, 7, 90, 90, 90},     {142, 5, 7, 90, 90, 90},    {143, 5, 7, 90, 90, 120},
      {194, 5, 7, 90, 90, 120},   {195, 5, 5, 90, 90, 90},    {999, 5, 5, 90, 90, 90},    {0, 6, 7, 80, 85, 95},
  };
  for (const auto& r : rows) {
    // Six different values are set again for each row, so a value that was copied, forced or left
    // over from the row before shows up.
    hg::cell_lengths = {5, 6, 7};
    hg::cell_angles = {80, 85, 95};
    hg::spg_number = r.number;
    hg::verif_cell_parameters();
    // The edge a is the one the others are taken from, so it stays 5 for each group.
    EXPECT_EQ(hg::cell_lengths(1), 5.0f) << r.number;
    EXPECT_EQ(hg::cell_lengths(2), r.b) << r.number;
    EXPECT_EQ(hg::cell_lengths(3), r.c) << r.number;
    EXPECT_EQ(hg::cell_angles(1), r.alpha) << r.number;
    EXPECT_EQ(hg::cell_angles(2), r.beta) << r.number;
    EXPECT_EQ(hg::cell_angles(3), r.gamma) << r.number;
  }
}

TEST_F(CrystTools, TwoThetaOfTheBraggAngle) {
  // The angle is 2 asin(lambda stl) in degrees. For the first row 1.5406 times 0.15946 is 0.24566,
  // whose arcsine is 14.22, giving 28.443. A product that reaches 1 or more, or is not a number,
  // gives 180.
  const struct {
    float stl, lambda, want;
  } rows[] = {
      {0.15946f, 1.5406f, 28.443f},
      {1.0f / 1.5406f, 1.5406f, 180.0f},  // lambda stl reaches 1
      {0.8f, 1.5406f, 180.0f},            // beyond: no angle
      {std::nanf(""), 1.5406f, 180.0f},
      {0.0f, 1.5406f, 0.0f},
  };
  for (const auto& r : rows) {
    // A start value outside the possible results, so a call that leaves its output untouched fails
    // in each row.
    float t = -1.0f;
    hg::calcul_2theta(r.stl, r.lambda, t);
    EXPECT_NEAR(t, r.want, 1e-3) << r.stl;
  }
}

// The dialog's items: nine fields, the group list at 20.
std::vector<std::string> hkl_answers(const std::vector<std::string>& fields, const std::string& group,
                                     const std::string& closing = "ok") {
  std::vector<std::string> a;
  // Field k belongs to item 2k+2: the lengths are items 2, 4 and 6, the angles 8, 10 and 12, the
  // wavelength 14 and the limits 16 and 18. A field given as "=" gets no answer and keeps what the
  // dialog shows, while "" really blanks it.
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (fields[k] != "=") a.push_back("answer * " + std::to_string(2 * k + 2) + " \"" + fields[k] + "\"");
  if (!group.empty()) a.push_back("answer * 20 \"" + group + "\"");
  a.push_back(closing);
  return a;
}

// hkl_generation run on those fields and that group: the lines of the list
// it writes there.
std::vector<std::string> generated_hkl(const fs::path& list, const std::vector<std::string>& fields,
                                       const std::string& group) {
  // The answers go in first because hkl_generation runs its dialog to the end before it returns.
  // The list argument has no influence on where the tool writes; it has to name the file the tool
  // produces.
  platform::script::add_answers(hkl_answers(fields, group));
  hg::hkl_generation();
  return read_lines(list);
}

TEST_F(CrystTools, HklFileOfSiliconAndOfALongCellEdge) {
  lsg::definition_space_groups();
  // The angles are left at "=", which relies on this being the first use in the test, where they
  // are 90.
  std::vector<std::string> si =
      generated_hkl(out_file("gen_hkl.out"), {"5.43088", "5.43088", "5.43088", "=", "=", "=", "1.5406", "0", "90"},
                    hg::space_group_entry(227));
  ASSERT_GT(si.size(), 15u);
  // The symbol field is twenty characters wide: " F d 3 m" takes eight, blank included, and twelve
  // blanks follow.
  EXPECT_EQ(si[6], " Space group:  F d 3 m" + std::string(12, ' '));
  EXPECT_EQ(si[7], " Cell parameters:    5.43088   5.43088   5.43088");
  // Index 14 is the first line after the header. For 1 1 1 the spacing is 5.43088 divided by the
  // square root of 3, so 3.13552, stl is half its inverse, 0.15946, and the angle is 28.443. The 8
  // counts the equivalents of 1 1 1.
  EXPECT_EQ(si[14], "     1    1   1   1     8       0.15946     3.13552         28.443");
  expect_golden(si, "gen_hkl_si.out");
  EXPECT_EQ(log_of({"show_file"}).size(), 1u);
  EXPECT_TRUE(log_has("\"HKL list:\""));

  // A primitive cell of 150 A: the first d-spacings overflow their field.
  const std::vector<std::string> p1 =
      generated_hkl(out_file("gen_hkl.out"), {"150", "150", "150", "=", "=", "=", "1.5406", "0", "2"}, "P 1");
  ASSERT_GT(p1.size(), 14u);
  // For 1 0 0 the spacing is 150.00000, nine characters with its five decimals and too long for
  // the field, which is then filled with asterisks. The 1 1 0 line at 106.07 has the same length.
  EXPECT_NE(p1[14].find("********"), std::string::npos) << p1[14];
  expect_golden(p1, "gen_hkl_a150.out");
  // Every run opens a further window.
  EXPECT_EQ(log_of({"show_file"}).size(), 2u);
}

TEST_F(CrystTools, HklDialogDefaultsRefusalsAndConstraints) {
  // First use: a, b, c 0, angles 90, wavelength 1.5406, limits 0 and 180;
  // confirming with a = 0 ends silently.
  answers({"ok"});
  hg::hkl_generation();
  // The closing blank in each word keeps "item 2 " from also finding item 20. The indices below
  // follow the order in which the dialog logs its items.
  const auto shown = log_of({"  item 2 ", "  item 8 ", "  item 14 ", "  item 16 ", "  item 18 "});
  ASSERT_GE(shown.size(), 5u);
  EXPECT_NE(shown[0].find("text \"0\""), std::string::npos);
  EXPECT_NE(shown[1].find("text \"90\""), std::string::npos);
  EXPECT_NE(shown[2].find("text \"1.5406\""), std::string::npos) << shown[2];
  EXPECT_NE(shown[3].find("text \"0\""), std::string::npos);
  EXPECT_NE(shown[4].find("text \"180\""), std::string::npos);
  EXPECT_FALSE(fs::exists(out_file("gen_hkl.out")));
  // The first use filled the list of the dialog.
  EXPECT_EQ(lsg::space_group_symbols[0], "P 1");
  // No group is chosen at first: the list field is empty and its state is 0. After a group has
  // been stored, the end of this test finds the entry's own number there.
  EXPECT_TRUE(log_has("item 20 kind 19 text \"\" state 0"));

  // The rows are run in order on the same stored values and are not independent. A field given as
  // "=" takes what the row before left, for example the wavelength 1.5406 or the lower limit 0.
  struct row {
    const char* what;
    std::vector<std::string> fields;
    std::string group, closing;
    // False for an input that ends without a list. The expected values after it are then fillers
    // and are not compared.
    bool file;
    // A typed symbol without a number is stored as group 2, whatever the symbol, so its cell gets
    // no constraints. With "999. P 1" the number is taken as it stands and the cell becomes cubic.
    int number;
    std::string symbol;
    // Limits in the wrong order, 50 and 20, or an upper limit of 0 are replaced by the full range
    // from 0 to 180.
    float b, c, alpha, gamma, tmin, tmax;
  } rows[] = {
      {"cubic entry", {"4", "5", "6", "80", "85", "95", "1.5406", "10", "60"}, hg::space_group_entry(225), "ok", true,
       225, " F m 3 m", 4, 4, 90, 90, 10, 60},
      {"R -3 on hexagonal axes", {"5", "6", "14", "80", "85", "95", "=", "0", "40"}, hg::space_group_entry(148), "ok",
       true, 148, " R -3", 5, 14, 90, 120, 0, 40},
      {"typed symbol", {"5", "6", "7", "80", "85", "95", "=", "=", "30"}, "P 21/c", "ok", true, 2, "P 21/c", 6, 7, 80,
       95, 0, 30},
      {"number before the point", {"5", "6", "7", "80", "85", "95", "=", "=", "30"}, "999. P 1", "ok", true, 999,
       " P 1", 5, 5, 90, 90, 0, 30},
      {"limits reversed", {"5", "6", "7", "90", "90", "90", "=", "50", "20"}, "P 1", "ok", true, 2, "P 1", 6, 7, 90,
       90, 0, 180},
      {"no upper limit", {"5", "6", "7", "90", "90", "90", "=", "-3", "0"}, "P 1", "ok", true, 2, "P 1", 6, 7, 90, 90,
       0, 180},
      {"blank cell field", {"5", "", "7", "90", "90", "90", "=", "=", "=", "="}, "P 1", "ok", false, -1, "", 0, 0, 0, 0,
       0, 0},
      {"wavelength below eps", {"5", "6", "7", "90", "90", "90", "0", "=", "="}, "P 1", "ok", false, -1, "", 0, 0, 0,
       0, 0, 0},
      {"upper limit not a number", {"5", "6", "7", "90", "90", "90", "1.5", "0", "x"}, "P 1", "ok", false, -1, "", 0, 0,
       0, 0, 0, 0},
      {"cancel", {"5", "6", "7", "90", "90", "90", "1.5", "0", "40"}, "P 1", "cancel", false, -1, "", 0, 0, 0, 0, 0,
       0},
  };
  for (const row& r : rows) {
    // The file is removed first, so that its presence afterwards says something about this row and
    // not about an earlier one.
    fs::remove(out_file("gen_hkl.out"));
    const int before = hg::spg_number;
    answers(hkl_answers(r.fields, r.group, r.closing));
    hg::hkl_generation();
    EXPECT_EQ(fs::exists(out_file("gen_hkl.out")), r.file) << r.what;
    if (!r.file) {
      // A refused or cancelled dialog has to leave the stored group as it was.
      EXPECT_EQ(hg::spg_number, before) << r.what;
      continue;
    }
    EXPECT_EQ(hg::spg_number, r.number) << r.what;
    EXPECT_EQ(hg::spg_symbol, r.symbol) << r.what;
    EXPECT_FLOAT_EQ(hg::cell_lengths(2), r.b) << r.what;
    EXPECT_FLOAT_EQ(hg::cell_lengths(3), r.c) << r.what;
    EXPECT_FLOAT_EQ(hg::cell_angles(1), r.alpha) << r.what;
    EXPECT_FLOAT_EQ(hg::cell_angles(3), r.gamma) << r.what;
    EXPECT_FLOAT_EQ(hg::two_theta_min, r.tmin) << r.what;
    EXPECT_FLOAT_EQ(hg::two_theta_max, r.tmax) << r.what;
    const std::vector<std::string> f = read_lines(out_file("gen_hkl.out"));
    // The symbol in the file is padded or cut to twenty characters, so the expected text is built
    // the same way.
    EXPECT_EQ(f[6], " Space group: " + (r.symbol + std::string(20, ' ')).substr(0, 20)) << r.what;
  }
  // The constrained cell is what the next dialog shows.
  answers({"cancel"});
  hg::hkl_generation();
  // The last accepted rows typed "P 1", which was stored under number 2, so the dialog now offers
  // entry 2, "P -1". The refused rows after them changed nothing.
  EXPECT_TRUE(log_has("item 20 kind 19 text \"  2. P -1\" state 2"));
}

TEST_F(CrystTools, HklRefusedGroupsCellsAndSizesAreReportedWithoutFile) {
  struct row {
    // In the second row the angles 10, 10 and 100 cannot meet in a cell, because the first two
    // together are smaller than the third. In the last row the smallest spacing is 0.25 A, which
    // puts about 1.7e10 reciprocal lattice points of the 400 A cell within reach.
    const char* what;
    std::vector<std::string> fields;
    std::string group, message;
  } rows[] = {
      {"unknown group", {"5", "6", "7", "90", "90", "90", "1.5406", "0", "60"}, "Q 7 7", "Q 7 7"},
      {"angles closing no cell", {"5", "6", "7", "10", "10", "100", "1.5406", "0", "60"}, "P 1", "Bad cell"},
      {"too many reflections", {"400", "400", "400", "90", "90", "90", "0.5", "0", "180"}, "P 1", "Too many"},
  };
  for (const row& r : rows) {
    // Cleared for each row so that the single message box counted below is the one of this row.
    platform::script::clear_log();
    answers(hkl_answers(r.fields, r.group));
    // A second answer, to close the message box that reports the refusal.
    answers({"ok"});
    hg::hkl_generation();
    EXPECT_FALSE(fs::exists(out_file("gen_hkl.out"))) << r.what;
    const auto boxes = log_of({"message_box"});
    ASSERT_EQ(boxes.size(), 1u) << r.what;
    EXPECT_NE(boxes[0].find(r.message), std::string::npos) << boxes[0];
    EXPECT_TRUE(log_of({"show_file"}).empty()) << r.what;
  }
}

TEST_F(CrystTools, HklRangeWithoutReflectionsAndRangeThroughTheSine) {
  lsg::definition_space_groups();
  // A narrow range between the first two reflections of a cubic cell.
  std::vector<std::string> f =
      generated_hkl(out_file("gen_hkl.out"), {"5", "5", "5", "=", "=", "=", "1.5406", "20", "25"},
                    hg::space_group_entry(221));
  // Fourteen lines are the header alone. With a = 5 the reflection 1 0 0 lies at 17.72 degrees and
  // 1 1 0 at 25.17, so nothing falls between 20 and 25.
  ASSERT_EQ(f.size(), 14u);
  EXPECT_EQ(f[10], " > Number of reflexions:      0");
  // 2theta_max 200 is taken through its sine: the list ends at 160 degrees.
  f = generated_hkl(out_file("gen_hkl.out"), {"5", "5", "5", "=", "=", "=", "1.5406", "0", "200"},
                    hg::space_group_entry(221));
  // Column 59 is where the 2theta value of a list line begins. The sine of 100 degrees equals that
  // of 80, hence the end at 160. The last reflection below it has h2+k2+l2 = 40 and lies near 154
  // degrees.
  const float last = std::stof(f.back().substr(59));
  EXPECT_LE(last, 160.0f);
  EXPECT_GT(last, 140.0f);
  // 3 3 3 and 5 1 1 of a cubic cell share their line values.
  bool tie = false;
  // The comparison starts at 15, the second reflection, because each line is compared with the one
  // before. From column 25 on a line holds stl, d and 2theta, without running number, indices and
  // multiplicity. 2 2 1 and 3 0 0 already tie here, both with the sum 9.
  for (std::size_t i = 15; i < f.size(); ++i)
    if (f[i].substr(25) == f[i - 1].substr(25)) tie = true;
  EXPECT_TRUE(tie);
}

// ---------------------------------------------------------------- space-group information

TEST_F(CrystTools, SpaceGroupDialogueGoldenLogAndTheFileLifecycle) {
  platform::script::clear_log();
  // "P 21/c" has six characters, so the fourteen blanks push "garbage" past the twentieth. The
  // empty line at the end closes the dialogue.
  answers({"line 14", "line P 21/c" + std::string(14, ' ') + "garbage", "line "});
  tarquil::sg_info::get_spg_info();
  EXPECT_FALSE(fs::exists(tarquil::sg_info::sg_out_file()));
  const auto shown = log_of({"show_file"});
  ASSERT_EQ(shown.size(), 2u);
  // Both requests describe group 14 (the text after the twentieth character is cut).
  EXPECT_EQ(shown[0].substr(shown[0].rfind(" lines")), shown[1].substr(shown[1].rfind(" lines")));
  std::vector<std::string> dialogue = log_of({"window", "scroll", "read_scroll_line", "show_file"});
  // The test directory is replaced by a fixed word, since its path would otherwise make the golden
  // log differ between machines.
  for (std::string& l : dialogue)
    for (std::size_t at; (at = l.find(dir.string())) != std::string::npos;) l.replace(at, dir.string().size(), "DIR");
  expect_golden(dialogue, "sg_info_dialogue.log");
  EXPECT_FALSE(realwin::window_exists(tp::sg_infos_window));
  EXPECT_FALSE(realwin::window_exists(tp::sg_infos_output_window));

  // A user's own sg.out: kept when the dialogue writes nothing, replaced and
  // removed when it does.
  write_lines(tarquil::sg_info::sg_out_file(), {"mine"});
  // An empty first request ends the dialogue at once, so nothing is written and the existing file
  // has to survive.
  answers({"line "});
  tarquil::sg_info::get_spg_info();
  EXPECT_EQ(read_lines(tarquil::sg_info::sg_out_file()), std::vector<std::string>{"mine"});
  answers({"line F m 3 m", "line "});
  tarquil::sg_info::get_spg_info();
  EXPECT_FALSE(fs::exists(tarquil::sg_info::sg_out_file()));

  // A text the library refuses: its message instead of a description.
  platform::script::clear_log();
  answers({"line Q 7 7", "line "});
  tarquil::sg_info::get_spg_info();
  EXPECT_TRUE(log_has("Q 7 7"));
  // The refusal is still shown through a window, so exactly one show_file is expected for it.
  EXPECT_EQ(log_of({"show_file"}).size(), 1u);
}

// ---------------------------------------------------------------- cell volume

TEST_F(CrystTools, CellVolumesAgainstGemmi) {
  for (const std::string& l : data_lines("cell_volumes_gemmi.txt")) {
    const std::vector<std::string> f = split(l, '|');
    // The volume calculator takes no cell as argument; it reads the six variables it shares with
    // the supercell module, so the test writes there directly.
    std::istringstream in(f[0]);
    in >> sm::a >> sm::b >> sm::c >> sm::alpha >> sm::beta >> sm::gamma;
    // Set to an impossible volume, so that a success reported without a result fails the
    // comparison.
    float v = -1.0f;
    const bool ok = uv::volume_calculation(v);
    if (f[1] == "none") {
      EXPECT_FALSE(ok) << l;
    } else {
      ASSERT_TRUE(ok) << l;
      // The tolerance is a fraction of the volume, since cells of very different sizes are
      // compared.
      EXPECT_NEAR(v, std::stod(f[1]), 2e-6 * std::stod(f[1])) << l;
    }
  }
}

TEST_F(CrystTools, VolumeDialogMessageAndSharedCell) {
  // First use: a, b, c 0 and the angles 90; a = 0 shows nothing.
  answers({"ok"});
  uv::uc_volume();
  EXPECT_TRUE(log_of({"message_box"}).empty());
  EXPECT_TRUE(log_has("item 8 kind 15 text \"90\""));
  EXPECT_FLOAT_EQ(sm::alpha, 90.0f);

  // Items 2, 4 and 6 are the lengths and 8, 10 and 12 the angles. The first "ok" confirms the
  // dialog, the second closes the message box with the volume.
  answers({"answer * 2 10", "answer * 4 10", "answer * 6 10", "ok", "ok"});
  uv::uc_volume();
  // The message takes the cell from the shared variables the dialog has just stored, so it has to
  // be built before the next dialog changes them.
  const std::string box = uv::volume_message(1000.0f);
  const std::vector<std::string> lines = split(box, '\n');
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], std::string(25, ' ') + "--------- Unit cell volume calculation ---------------");
  EXPECT_EQ(lines[2], std::string(15, ' ') + "     a (A) =     10.00000" + std::string(15, ' ') + "alpha (deg) =       90.000");
  EXPECT_EQ(lines[6], std::string(30, ' ') + "           >>>> VOLUME (A3) =        1000.000");
  EXPECT_TRUE(log_has("1000.000"));

  // Angles that close no cell are reported, and the cell stays for the supercell dialog.
  answers({"answer * 8 10", "answer * 10 10", "answer * 12 100", "ok", "ok"});
  uv::uc_volume();
  EXPECT_TRUE(log_has("! The cell angles do not form a cell !"));
  // The typed angle is stored although no volume could be computed.
  EXPECT_FLOAT_EQ(sm::gamma, 100.0f);
  // A hexagonal cell.
  answers({"answer * 2 3", "answer * 4 3", "answer * 6 5", "answer * 8 90", "answer * 10 90", "answer * 12 120", "ok",
           "ok"});
  uv::uc_volume();
  // The volume is 3 * 3 * 5 * sin(120), so 45 * 0.86603 = 38.971.
  EXPECT_TRUE(log_has(">>>> VOLUME (A3) =          38.971"));
  // A field that is no number stops the reading there, keeping what was read.
  answers({"answer * 2 4", "answer * 4 x", "ok"});
  // The log is cleared after the answers were queued, which relies on clear_log leaving pending
  // answers in place.
  platform::script::clear_log();
  uv::uc_volume();
  EXPECT_TRUE(log_of({"message_box"}).empty());
  // a was read as 4 before the reading stopped at b, so b still has the 3 of the hexagonal cell.
  EXPECT_FLOAT_EQ(sm::a, 4.0f);
  EXPECT_FLOAT_EQ(sm::b, 3.0f);
}

// ---------------------------------------------------------------- molecular weight

std::vector<std::string> mw_lines(const std::vector<std::string>& typed) {
  // Clearing the log first makes the returned texts those of this run alone. Each typed string
  // becomes one input line: the number of elements, then symbol and count for each, and an empty
  // line to close the result window.
  platform::script::clear_log();
  std::vector<std::string> a;
  for (const std::string& t : typed) a.push_back("line " + t);
  platform::script::add_answers(a);
  mw::molecular_weight();
  return scroll_texts();
}

TEST_F(CrystTools, MolecularWeightOfFe2O3) {
  const std::vector<std::string> out = mw_lines({"2", "Fe", "2", "O", "3", ""});
  expect_golden(out, "molecular_weight_fe2o3.log");
  auto find = [&](std::string_view head) {
    for (const std::string& l : out)
      if (l.rfind(head, 0) == 0) return l;
    return std::string();
  };
  // The columns are weight, count, atomic percent and weight percent. Two of five atoms are 40
  // percent; 2 * 55.847 = 111.694 out of a total of 159.692 is 69.94 percent.
  EXPECT_EQ(find("      Fe"), "      Fe           55.8470          2.00           40.00           69.94");
  EXPECT_EQ(find("       O"), "       O           15.9994          3.00           60.00           30.06");
  const std::string formula = find(" >> Molecular formula");
  // Formula and weight are right-aligned to the same end column: "Fe2O3" starts at 44 and "159.69"
  // at 43, and both lines end at 49.
  EXPECT_EQ(formula.size(), 49u);
  EXPECT_EQ(formula.substr(44), "Fe2O3");
  const std::string weight = find(" >> Molecular weight");
  EXPECT_EQ(weight.size(), 49u);
  EXPECT_EQ(weight.substr(43), "159.69");
  EXPECT_FALSE(realwin::window_exists(tp::mw_window));
}

TEST_F(CrystTools, MolecularWeightEdgeCases) {
  tarquil::atomic_data::definition_data();
  EXPECT_EQ(wm::element_symbols(26), "FE");
  // The table stores symbols in upper case and spells element 103 "LW", which is why the rows
  // below accept "lw" and refuse "Lr". Deuterium has its own place at 201, and the unused places
  // before it are empty.
  EXPECT_EQ(wm::element_symbols(103), "LW");
  EXPECT_EQ(wm::element_symbols(201), "D");
  EXPECT_TRUE(wm::element_symbols(150).empty());
  const std::pair<int, float> given[] = {{1, 1.0079f}, {6, 12.011f}, {8, 15.9994f}, {26, 55.847f}, {28, 58.7f},
                                         {30, 65.38f}, {46, 106.4f}, {92, 238.029f}, {43, 98.0f}, {103, 260.0f},
                                         {89, 227.0278f}, {201, 2.0158f}};
  for (const auto& [z, w] : given) EXPECT_FLOAT_EQ(wm::atomic_weights(z), w) << z;

  struct row {
    const char* what;
    std::vector<std::string> typed;
    // Compared as the start of a line. A count of 1000 needs seven characters as 1000.00 and shows
    // as six asterisks in its field.
    std::string expect;   // a line that must be written ("" for none)
    // The formula shows whole numbers, so 2.5 atoms appear as O2 although the table line keeps
    // 2.50. A count too large for the field is left out, which turns 1000 O and 2 H into "OH2".
    std::string formula;  // the formula shown ("" when the tool ends before)
  } rows[] = {
      {"lower case", {"1", "fe", "1", ""}, "      Fe           55.8470", "Fe1"},
      {"upper case", {"1", "FE", "1", ""}, "      Fe           55.8470", "Fe1"},
      {"deuterium", {"1", "D", "2", ""}, "       D            2.0158", "D2"},
      {"element 103", {"1", "lw", "1", ""}, "      Lw          260.0000", "Lw1"},
      {"Lr is not in the table", {"1", "Lr", "1", ""}, " >>> incorrect atomic symbol !!", ""},
      {"Fe2 is not a symbol", {"1", "Fe2", "1", ""}, " >>> incorrect atomic symbol !!", ""},
      {"2.5 atoms", {"1", "O", "2.5", ""}, "       O           15.9994          2.50", "O2"},
      {"1000 atoms", {"2", "O", "1000", "H", "2", ""}, "       O           15.9994        ******", "OH2"},
      {"a count past any integer", {"2", "O", "1e30", "H", "2", ""}, "       O           15.9994        ******", "OH2"},
      {"same element twice", {"2", "Na", "1", "Na", "1", ""}, "      Na", "Na1Na1"},
      {"blank and wrong entries asked again", {"x", "2", "", "Na", "", "-1", "y", "1", "Cl", "1", ""}, "      Cl",
       "Na1Cl1"},
      {"eleven elements", {"11"}, "", ""},
      {"no element", {"0"}, "", ""},
      {"negative count", {"-2"}, "", ""},
      {"blank first line", {""}, "", ""},
  };
  for (const row& r : rows) {
    const std::vector<std::string> out = mw_lines(r.typed);
    // Each typed line has to be used up. This shows where the tool stopped asking, and a leftover
    // answer would also be fed to the next row.
    EXPECT_EQ(platform::script::answers_left(), 0u) << r.what;
    EXPECT_FALSE(realwin::window_exists(tp::mw_window)) << r.what;
    if (!r.expect.empty()) {
      EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(r.expect, 0) == 0; }))
          << r.what;
    }
    const bool has_formula =
        std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(" >> Molecular formula", 0) == 0; });
    EXPECT_EQ(has_formula, !r.formula.empty()) << r.what;
    if (!r.formula.empty()) {
      for (const std::string& l : out)
        if (l.rfind(" >> Molecular formula", 0) == 0) {
          // The formula is right-aligned, so the blanks in front of it are trimmed before the
          // comparison.
          EXPECT_EQ(crystlib::trim(l.substr(26)), r.formula) << r.what;
        }
    }
  }
  // Ten elements are accepted; a long formula widens its field.
  std::vector<std::string> ten = {"10"};
  for (const char* s : {"H", "C", "N", "O", "Na", "Mg", "Al", "Si", "Cl", "Fe"}) {
    ten.push_back(s);
    ten.push_back("123");
  }
  ten.push_back("");
  const std::vector<std::string> out = mw_lines(ten);
  // Without this flag the loop would pass even if no formula line had been written.
  bool seen = false;
  for (const std::string& l : out)
    if (l.rfind(" >> Molecular formula", 0) == 0) {
      seen = true;
      // This formula has 46 characters, more than the 22 from column 27 to the end of the ordinary
      // line. It has to start right at column 27 and appear uncut.
      EXPECT_EQ(l.substr(27), "H123C123N123O123Na123Mg123Al123Si123Cl123Fe123");
    }
  EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------- supercell input file

class SupercellFile : public CrystTools {
 protected:
  // The base SetUp runs first because it resets the supercell module; the points, wavelength and
  // title set afterwards are what the first dialog takes its defaults from.
  void SetUp() override {
    CrystTools::SetUp();
    // Three selected points in the slot after the pattern.
    pattern(1, {10, 20, 30});
    tp::Npat = 1;
    tp::sup = 1;
    tp::X(1, 2) = 12.5f;
    tp::X(2, 2) = 17.25f;
    tp::X(3, 2) = 23.125f;
    // Also the upper bound for NOBS: a larger number typed in the dialog is brought down to this
    // count.
    tp::selected_points_number = 3;
    tp::X_space = 1;
    tp::data_2theta = true;
    tp::nb_pattern_to_plot = 1;
    tp::num_file_on_screen = 1;
    tp::longueur_d_onde(1) = 1.5406f;
    tp::legend_main.text = "Satellites of a modulated phase";
  }
  // The file read back by the supercell program's own reader.
  static void read_back(const std::vector<std::string>& lines) {
    // The window is created and the reader's record reset before each reading, so values from a
    // file read earlier in the test cannot satisfy the checks.
    supercell::window_module::main_handle = realwin::create_window({.title = "supercell", .style = realwin::WS_SCROLL_TEXT});
    supercell::supercell_var::reset();
    supercell::supercell_var::input_data(lines);
  }
};

TEST_F(SupercellFile, CommensurateAndIncommensurateFilesAndTheirReadBack) {
  namespace sv = supercell::supercell_var;
  // Commensurate: defaults of the second dialog (5 multiples, NTRIALS 0 -> 1).
  answers({"answer * 7 0.05", "answer * 9 3", "answer * 22 4.5", "answer * 24 5.5", "answer * 26 6.5", "answer * 30 95",
           "answer * 15 1", "ok", "answer * 22 0.01", "answer * 24 0.02", "answer * 14 1", "ok",
           "file " + (dir / "comm.SAT").string(), "ok"});
  sm::save_as_supercell_file();
  EXPECT_TRUE(log_has("\"comm.SAT has been created\""));
  const std::vector<std::string> comm = read_lines(dir / "comm.SAT");
  expect_golden(comm, "supercell_kvt0.SAT");
  // The leading 3 is the number of selected points; 0.050 and the second 3 are the typed TOL and
  // NSOL.
  EXPECT_EQ(comm[2], "    3   0.050   3       1                      2                     0");
  // The lengths and beta were typed. Alpha and gamma keep their default of 90, and the wavelength
  // is the one of the pattern.
  EXPECT_EQ(comm[4], "   4.50000    5.50000    6.50000   90.00000   95.00000   90.00000   1.54060");
  EXPECT_EQ(comm[6], " 12.50000");
  read_back(comm);
  EXPECT_EQ(sv::sv.title, "Satellites of a modulated phase");
  EXPECT_EQ(sv::sv.NOBS, 3);
  EXPECT_EQ(sv::sv.Ind, 2);
  EXPECT_FLOAT_EQ(sv::sv.xobs(3), 23.125f);
  EXPECT_FLOAT_EQ(sv::sv.cell(5), 95.0f);
  EXPECT_EQ(sv::sv.IaMax, 5);
  EXPECT_EQ(sv::sv.NTRIALS, 1);
  EXPECT_EQ(sv::sv.CSYSTEM, 2);
  // The reader turns each edge and its typed margin into bounds: 4.5 + 0.01 = 4.51 for the largest
  // a, and 5.5 - 0.02 = 5.48 for the smallest b.
  EXPECT_FLOAT_EQ(sv::sv.cell_max(1), 4.51f);
  EXPECT_FLOAT_EQ(sv::sv.cell_min(2), 5.48f);
  // Saving splits the chosen path into the folder, with its slash, and the bare file name.
  EXPECT_EQ(tp::data_directory, dir.string() + "/");
  EXPECT_EQ(tp::fichier_reduit, "comm.SAT");

  // Incommensurate without ICOND: lattice, conditions and R_admis only;
  // "Kz = 0." alone gives 1 0 1 0 0 0 0 0.
  platform::script::clear_log();
  answers({"answer * 19 1", "ok", "answer * 10 2", "answer * 21 1", "answer * 45 0.2", "ok",
           "file " + (dir / "inc.SAT").string(), "ok"});
  sm::save_as_supercell_file();
  // The save dialog proposes the path chosen last.
  EXPECT_TRUE(log_has("name \"" + (dir / "comm.SAT").string() + "\""));
  const std::vector<std::string> inc = read_lines(dir / "inc.SAT");
  expect_golden(inc, "supercell_kvt1.SAT");
  EXPECT_NE(std::find(inc.begin(), inc.end(), "   1 0 1 0 0 0 0 0"), inc.end());
  // With ICOND at 0 no ranges or divisions are written, so R_admis is the last line of the file.
  EXPECT_EQ(inc.back(), "   0.200");
  read_back(inc);
  EXPECT_EQ(sv::sv.Kvt, 1);
  EXPECT_EQ(sv::sv.IZ0, 1);
  EXPECT_EQ(sv::sv.ICOND, 0);
  EXPECT_FLOAT_EQ(sv::sv.R_admis, 0.2f);

  // With ICOND: the ranges (a blank Kx_min becomes 1) and the divisions.
  answers({"answer * 19 1", "ok", "answer * 22 1", "answer * 25 \"\"", "answer * 31 0.5", "answer * 38 10",
           "answer * 40 x", "answer * 42 30", "ok", "file " + (dir / "cond.SAT").string(), "ok"});
  sm::save_as_supercell_file();
  const std::vector<std::string> cond = read_lines(dir / "cond.SAT");
  expect_golden(cond, "supercell_kvt1_icond.SAT");
  read_back(cond);
  EXPECT_EQ(sv::sv.ICOND, 1);
  EXPECT_FLOAT_EQ(sv::sv.Kxmin, 1.0f);
  EXPECT_FLOAT_EQ(sv::sv.Kxmax, 0.5f);
  EXPECT_EQ(sv::sv.N_div_a, 10);
  // The unreadable entry "x" for this division gives 1.
  EXPECT_EQ(sv::sv.N_div_b, 1);
  EXPECT_EQ(sv::sv.N_div_c, 30);
}

TEST_F(SupercellFile, FirstDialogDefaultsAndRefusals) {
  struct row {
    const char* what;
    std::vector<std::string> typed;
    // Expected click_on_ok: 1 when the dialog was accepted, 0 when a wrong value made it end in a
    // message.
    int click;
    // A NOBS of 0 or an unreadable one becomes 1 and one above the three selected points becomes
    // 3, while a negative one passes unchanged.
    int nobs;
    // A TOL up to 0.00001 is replaced by 0.03, and 0.00002 is the smallest value here that is
    // kept. In the same way an NSOL of 0 or less becomes 5.
    float tol;
    int nsol;
    // The first wrong field in dialog order is the one reported: with both gamma and the
    // wavelength at 0 the message names gamma. Empty means that no message is expected.
    std::string message;
  } rows[] = {
      {"defaults", {}, 1, 3, 0.03f, 5, ""},
      {"NOBS 0", {"answer * 5 0"}, 1, 1, 0.03f, 5, ""},
      {"NOBS text", {"answer * 5 x"}, 1, 1, 0.03f, 5, ""},
      {"NOBS above the points", {"answer * 5 7"}, 1, 3, 0.03f, 5, ""},
      {"negative NOBS", {"answer * 5 -2"}, 1, -2, 0.03f, 5, ""},
      {"small TOL", {"answer * 7 0.00001"}, 1, 3, 0.03f, 5, ""},
      {"tiny TOL", {"answer * 7 0.000005"}, 1, 3, 0.03f, 5, ""},
      {"TOL kept", {"answer * 7 0.00002"}, 1, 3, 0.00002f, 5, ""},
      {"NSOL 0", {"answer * 9 0"}, 1, 3, 0.03f, 5, ""},
      {"NSOL negative", {"answer * 9 -3"}, 1, 3, 0.03f, 5, ""},
      {"cell edge 0.0001", {"answer * 22 0.0001"}, 1, 3, 0.03f, 5, ""},
      {"cell edge 0.00009", {"answer * 22 0.00009"}, 0, 3, 0.03f, 5, "! Erroneous A parameter value !"},
      {"blank b", {"answer * 24 \"\""}, 0, 3, 0.03f, 5, "! Erroneous B parameter value !"},
      {"negative c", {"answer * 26 -1"}, 0, 3, 0.03f, 5, "! Erroneous C parameter value !"},
      {"alpha 0", {"answer * 28 0"}, 0, 3, 0.03f, 5, "! Erroneous Alfa parameter value !"},
      {"beta text", {"answer * 30 x"}, 0, 3, 0.03f, 5, "! Erroneous Beta parameter value !"},
      {"gamma and wavelength", {"answer * 32 0", "answer * 34 0"}, 0, 3, 0.03f, 5, "! Erroneous Gamma parameter value !"},
      {"wavelength", {"answer * 34 0"}, 0, 3, 0.03f, 5, "! Erroneous Wavelength value !"},
  };
  for (const row& r : rows) {
    sm::reset_supercell_module();
    platform::script::clear_log();
    // TOL and NSOL are blanked first so that each row starts from their fallback values. The row's
    // own answers come later in the queue and override these for the same item.
    std::vector<std::string> a = {"answer * 7 \"\"", "answer * 9 \"\""};
    a.insert(a.end(), r.typed.begin(), r.typed.end());
    a.push_back("ok");
    // A refusal opens a message box, which needs an answer of its own.
    if (!r.message.empty()) a.push_back("ok");
    answers(a);
    sm::dialog_box_supercell();
    EXPECT_EQ(tp::click_on_ok, r.click) << r.what;
    EXPECT_EQ(sm::NOBS, r.nobs) << r.what;
    EXPECT_FLOAT_EQ(sm::TOL, r.tol) << r.what;
    EXPECT_EQ(sm::NSOL, r.nsol) << r.what;
    // IDAT follows the x scale of the plot: 1 for the X_space of 1 set in the fixture, and 0 for
    // the X_space of 3 used further down.
    EXPECT_EQ(sm::IDAT, 1) << r.what;
    if (r.message.empty()) {
      EXPECT_TRUE(log_of({"message_box"}).empty()) << r.what;
      EXPECT_FLOAT_EQ(sm::wavelength, 1.5406f) << r.what;
    } else {
      const auto boxes = log_of({"message_box"});
      ASSERT_EQ(boxes.size(), 1u) << r.what;
      EXPECT_NE(boxes[0].find(r.message), std::string::npos) << boxes[0];
      // The stored cell stays as it was before the dialog (the defaults set on opening).
      EXPECT_FLOAT_EQ(sm::a, 5.0f) << r.what;
      EXPECT_FLOAT_EQ(sm::alpha, 90.0f) << r.what;
    }
  }
  // The dialog opens with the pattern's title, the points' count and the stored values.
  sm::reset_supercell_module();
  sm::TOL = 0.25f;
  tp::X_space = 3;
  answers({"answer * 2 \"" + std::string(90, 't') + "\"", "ok"});
  sm::dialog_box_supercell();
  EXPECT_TRUE(log_has("item 2 kind 15 text \"Satellites of a modulated phase\""));
  EXPECT_TRUE(log_has("item 5 kind 15 text \"3\""));
  EXPECT_TRUE(log_has("item 7 kind 15 text \"0.25\""));
  EXPECT_TRUE(log_has("item 11 kind 11 caption \"1: 2Theta (deg)\" state 0"));
  EXPECT_TRUE(log_has("item 27 kind 20 caption \"Alfa (°):\""));
  // The ninety typed characters are cut to eighty.
  EXPECT_EQ(sm::TITLE.size(), 80u);
  EXPECT_EQ(sm::IDAT, 0);
  EXPECT_EQ(sm::sat_file_lines()[5], "! 1/d (A-1)");
  // The cell the volume calculator left is the one this dialog shows.
  sm::a = 7.25f;
  answers({"cancel"});
  sm::dialog_box_supercell();
  EXPECT_TRUE(log_has("item 22 kind 15 text \"7.25\""));
  EXPECT_EQ(tp::click_on_ok, 0);
}

TEST_F(SupercellFile, MoreThanFortyObservationsKeepTheFirstForty) {
  // The supercell program refuses a file of more than 40 observations.
  for (int i = 1; i <= 45; ++i) tp::X(i, 2) = 10.0f + 0.5f * static_cast<float>(i);
  tp::selected_points_number = 45;
  sm::reset_supercell_module();
  platform::script::clear_log();
  // The second "ok" closes the message about the limit. The dialog is still accepted, with NOBS
  // brought down to 40.
  answers({"answer * 5 45", "ok", "ok"});
  sm::dialog_box_supercell();
  EXPECT_EQ(sm::NOBS, 40);
  const auto boxes = log_of({"message_box"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("at most 40 observations"), std::string::npos) << boxes[0];
  // The lines go straight from the writer to the reader without a file, which checks that the
  // shortened list is consistent with its own count.
  read_back(sm::sat_file_lines());
  EXPECT_EQ(supercell::supercell_var::sv.NOBS, 40);
}

TEST_F(SupercellFile, SearchDialogsOpenOnTheirDefaults) {
  // Commensurate: the multiples show 5 and NTRIALS 0; blank entries give 1
  // and 0; a negative multiple stays.
  answers({"answer * 4 -2", "answer * 6 \"\"", "answer * 8 x", "answer * 24 \"\"", "answer * 26 y", "answer * 19 1",
           "ok"});
  sm::dialog_box_kvt_0();
  EXPECT_TRUE(log_has("item 4 kind 15 text \"5\""));
  EXPECT_TRUE(log_has("item 11 kind 15 text \"0\""));
  EXPECT_EQ(tp::click_on_ok, 1);
  EXPECT_EQ(sm::i_Amax, -2);
  EXPECT_EQ(sm::i_Bmax, 1);
  EXPECT_EQ(sm::i_Cmax, 1);
  EXPECT_EQ(sm::NTRIALS, 1);
  // Item 19 selects system 7, as item 14 selected system 2 in the file test.
  EXPECT_EQ(sm::CSYSTEM, 7);
  EXPECT_FLOAT_EQ(sm::delta_B, 0.0f);
  EXPECT_FLOAT_EQ(sm::delta_C, 0.0f);
  // Incommensurate: k ranges 0 and 1 at first; without ICOND what is typed
  // in them is dropped; R_admis unreadable gives 1, N_harmonic unreadable 0.
  platform::script::clear_log();
  answers({"answer * 25 0.3", "answer * 38 7", "answer * 45 z", "answer * 10 q", "answer * 8 1", "answer * 15 1", "ok"});
  sm::dialog_box_kvt_1();
  EXPECT_TRUE(log_has("item 25 kind 15 text \"0\""));
  EXPECT_TRUE(log_has("item 31 kind 15 text \"1\""));
  // The typed 0.3 and the 7 for N_div_a are discarded because ICOND was not ticked, so both stay
  // at their start values.
  EXPECT_FLOAT_EQ(sm::Kx_min, 0.0f);
  EXPECT_EQ(sm::N_div_a, 0);
  EXPECT_FLOAT_EQ(sm::R_admis, 1.0f);
  EXPECT_EQ(sm::N_harmonic, 0);
  EXPECT_EQ(sm::ILAT, 5);
  EXPECT_EQ(sm::IAXE, 3);
  EXPECT_EQ(sm::ICOND, 0);
  // Cancel: nothing read.
  answers({"answer * 10 4", "cancel"});
  sm::dialog_box_kvt_1();
  EXPECT_EQ(tp::click_on_ok, 0);
  EXPECT_EQ(sm::N_harmonic, 0);
}

TEST_F(SupercellFile, CancelAndUnwritableFileKeepTheRecord) {
  // Cancel in the second dialog: the first dialog's values stay, no file.
  answers({"answer * 22 4.5", "ok", "cancel"});
  sm::save_as_supercell_file();
  EXPECT_FLOAT_EQ(sm::a, 4.5f);
  // The save dialog must not open at all when the second dialog is cancelled.
  EXPECT_TRUE(log_of({"file_save"}).empty());
  // Cancel in the save dialog: silent.
  platform::script::clear_log();
  answers({"ok", "ok", "cancel"});
  sm::save_as_supercell_file();
  EXPECT_TRUE(log_of({"message_box"}).empty());
  // A folder that does not exist: reported, the record kept.
  platform::script::clear_log();
  // The file answer names a folder that was not created, so opening the file fails; the last "ok"
  // closes the message about it.
  answers({"ok", "ok", "file " + (dir / "missing" / "x.SAT").string(), "ok"});
  sm::save_as_supercell_file();
  const auto boxes = log_of({"message_box"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("! Unable to write the file x.SAT !"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "missing" / "x.SAT"));
  // The edge typed in the first run has passed through three runs, two of them confirming the
  // stored values again, and is still there.
  EXPECT_FLOAT_EQ(sm::a, 4.5f);
}

TEST(SupercellEditText, VerifEditBox) {
  // The expected value 1 marks an entry as wrong. An accepted entry is a finite number of at least
  // 0.0001, with blanks around it allowed. 1e39 is refused because it lies beyond the largest
  // float, about 3.4e38.
  const std::pair<const char*, int> rows[] = {{"", 1}, {"   ", 1}, {"abc", 1}, {"0.00009", 1}, {"-2", 1},
                                              {"0.0001", 0}, {"5", 0}, {" 90.5 ", 0}, {"1e3", 0},
                                              {"1e39", 1}, {"Infinity", 1}, {"NaN", 1}};
  for (const auto& [text, want] : rows) {
    // Neither of the two possible results, so a call that does not set the flag fails.
    int error = -1;
    sm::verif_edit_box(text, error, 256);
    EXPECT_EQ(error, want) << text;
  }
}

}  // namespace
