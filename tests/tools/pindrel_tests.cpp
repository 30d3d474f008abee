// The space-group candidate search end to end: the three ways to start it and
// the settings file, five structures of different Laue classes whose
// reflections cctbx generated without the absences of the true group
// (tests/data/tools/pindrel, written by scripts/gen_pindrel_fixture.py): the
// true group is a candidate with the highest merit, no listed setting has an
// observed resolved reflection that cctbx finds absent in it, and every
// setting left out is rejected by one; the merits against the distinct
// positions of the reflections the true group allows; and the input faults
// with their messages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "tests/tools/zettrin_support.h"
#include "tools/pindrel/pindrel.h"

namespace {

namespace fs = std::filesystem;
using tools_test::lines_of;
using tools_test::slurp;
namespace un = crystlib::units;

fs::path data(const std::string& name) { return fs::path(TEST_DATA_DIR) / "tools" / "pindrel" / name; }


class Pindrel : public tools_test::console_run {
 protected:
  int run(const std::vector<std::string>& args, const std::string& answers = "") {
    return run_program(pindrel::run, args, answers);
  }
  void copy(const std::string& name) { fs::copy_file(data(name), dir_ / name); }
};

const char* const pnma_keys = "FILE pnma\nSYST o\nCENT y\nANGM 80\nDFWH 1.5\nTHRE 3\nLAMB 1.5406\nCELL 5.47 7.61 5.38 90 90 90\n";

// The rows of the listing that carry a merit.
std::vector<std::string> merit_rows(const std::string& text) {
  std::vector<std::string> v;
  for (const auto& l : lines_of(text))
    if (l.find("     Merit: ") != std::string::npos) v.push_back(l);
  return v;
}

TEST_F(Pindrel, KeywordArgumentAndDialogueStarts) {
  copy("pnma.hkl");
  // Keyword mode: the settings go to the file named after the reflection code.
  std::ofstream("k.ocf") << "! my comment\n" << pnma_keys;
  ASSERT_EQ(run({"-f", "k"}), 0) << screen;
  const std::vector<std::string> settings = {"FILE pnma",
                                             "SYST O",
                                             "CENT Y",
                                             "ANGM    80.00",
                                             "DFWH     1.50",
                                             "THRE     3.00",
                                             "LAMB  1.54060",
                                             "CELL   5.47000  7.61000  5.38000   90.000   90.000   90.000"};
  EXPECT_EQ(lines_of(slurp("pnma.ocf")), settings);
  const std::string keyword_listing = slurp("pnma.spg");
  EXPECT_EQ(merit_rows(keyword_listing).size(), 13u);
  EXPECT_EQ(keyword_listing.find("ORDERED GROUPS"), std::string::npos);
  // The settings file gives the same run back.
  ASSERT_EQ(run({"-f", "pnma"}), 0) << screen;
  EXPECT_EQ(slurp("pnma.spg"), keyword_listing);
  // It is not replaced: the settings go beside it, and the screen names them.
  EXPECT_EQ(lines_of(slurp("pnma.ocf")), settings);
  EXPECT_EQ(lines_of(slurp("pnma_new.ocf")), settings);
  EXPECT_NE(screen.find(" => The settings of the run are in the file: pnma_new.ocf"), std::string::npos) << screen;
  // A keyword file of another name keeps its comment line.
  EXPECT_EQ(slurp("k.ocf").rfind("! my comment\n", 0), 0u);

  // Argument mode with two arguments: centred settings, 180 degrees, 3 FWHMs,
  // 3 percent; no merit asked for, so no rows under the second header.
  fs::remove("pnma.ocf");
  ASSERT_EQ(run({"pnma", "o"}, "n\n"), 0) << screen;
  const std::string listing = slurp("pnma.spg");
  EXPECT_NE(listing.find("                Maximum angle       : 180.0000"), std::string::npos);
  EXPECT_NE(listing.find("                Number of FWHMs     :   3.0000"), std::string::npos);
  EXPECT_NE(listing.find("                Check centred cells?: Y"), std::string::npos);
  EXPECT_NE(listing.find("     -------          ORDERED GROUPS                 ------"), std::string::npos);
  EXPECT_TRUE(merit_rows(listing).empty());
  EXPECT_NE(screen.find(" => Do you want to assign a figure of merit to those groups? "), std::string::npos);
  const auto unordered = lines_of(slurp("pnma.ocf"));
  ASSERT_EQ(unordered.size(), 8u);
  EXPECT_EQ(unordered[6], "LAMB  0.00000");
  EXPECT_EQ(unordered[7], "CELL   0.00000  0.00000  0.00000    0.000    0.000    0.000");

  // Dialogue mode: the same run as the keyword file's.
  ASSERT_EQ(run({}, "pnma\no\n\n80\n1.5\n3\nY\n1.5406\n5.47 7.61 5.38\n"), 0) << screen;
  for (const char* q : {" => Please enter the code of the hkl-file: ",
                        " => Please enter the crystallographic system (M,O,T,R,H,C): ",
                        " => Give the value of lambda: ", " => Give the unit cell parameters (a,b,c): "})
    EXPECT_NE(screen.find(q), std::string::npos) << q;
  EXPECT_EQ(merit_rows(slurp("pnma.spg")), merit_rows(keyword_listing));
  // The settings file of the argument run stands: the dialogue's go beside it.
  EXPECT_EQ(lines_of(slurp("pnma.ocf")), unordered);
  EXPECT_EQ(lines_of(slurp("pnma_new.ocf")), settings);
}

// The settings file gives the numbers back to their last digit (fixed fields
// cut a wavelength of 1.540562 to 1.54056), values its fields hold stay in
// them, and a run from a keyword file named <code>_new.ocf keeps that file
// with its comment: its settings go to <code>_new_new.ocf.
TEST_F(Pindrel, SettingsFileKeepsEveryDigitAndTheFileItRead) {
  copy("pnma.hkl");
  std::ofstream("pnma.ocf") << pnma_keys;
  const std::string keys =
      "! my note\nFILE pnma\nSYST o\nCENT y\nANGM 80.125\nDFWH 1.255\nTHRE 3.125\nLAMB 1.540562\n"
      "CELL 5.471234 7.61 5.381255 90 90 90\n";
  std::ofstream("pnma_new.ocf") << keys;
  ASSERT_EQ(run({"-f", "pnma_new"}), 0) << screen;
  EXPECT_EQ(slurp("pnma_new.ocf"), keys);
  EXPECT_NE(screen.find(" => The settings of the run are in the file: pnma_new_new.ocf"), std::string::npos) << screen;
  const std::vector<std::string> settings = {
      "FILE pnma",
      "SYST O",
      "CENT Y",
      "ANGM   80.125",   // F8.2 would write 80.12
      "DFWH    1.255",   // 1.25 or 1.26
      "THRE    3.125",   // the per cent as given, not recomputed from the intensity
      "LAMB  1.540562",  // a blank before a number that fills the field
      "CELL  5.471234  7.61000 5.381255   90.000   90.000   90.000"};
  EXPECT_EQ(lines_of(slurp("pnma_new_new.ocf")), settings);
  // Read again, the file gives the same settings back.
  ASSERT_EQ(run({"-f", "pnma_new_new"}), 0) << screen;
  EXPECT_EQ(lines_of(slurp("pnma_new.ocf")), settings);
}

// Codes given with the extension of their file, which the program adds:
// pnma.hkl names pnma.hkl, not pnma.hkl.hkl, and k.ocf the keyword file k.ocf;
// a code whose doubled name stands is that file's code.
TEST_F(Pindrel, CodesGivenWithTheirExtension) {
  copy("pnma.hkl");
  std::ofstream("k.ocf") << pnma_keys;
  const struct {
    const char* how;
    std::vector<std::string> args;
    std::string answers;
  } rows[] = {
      {"keyword file", {"-f", "k.ocf"}, ""},
      {"keyword file, upper case", {"-f", "k.OCF"}, ""},
      {"reflections", {"pnma.hkl", "o", "y", "80"}, "n\n"},
      {"dialogue", {}, "pnma.hkl\no\ny\n80\n1.5\n3\nn\n"},
  };
  for (const auto& r : rows) {
    fs::remove("pnma.spg");
    ASSERT_EQ(run(r.args, r.answers), 0) << r.how << "\n" << screen;
    EXPECT_TRUE(fs::exists("pnma.spg")) << r.how;
    EXPECT_NE(slurp("pnma.spg").find("Input hkl-file      : pnma.hkl\n"), std::string::npos) << r.how;
    EXPECT_EQ(lines_of(slurp(fs::exists("pnma_new.ocf") ? "pnma_new.ocf" : "pnma.ocf"))[0], "FILE pnma") << r.how;
    EXPECT_EQ(slurp("k.ocf"), pnma_keys) << r.how;
  }
  // A file named x.hkl.hkl is the reflections of the code x.hkl.
  fs::copy_file("pnma.hkl", "x.hkl.hkl");
  ASSERT_EQ(run({"x.hkl", "o", "y", "80"}, "n\n"), 0) << screen;
  EXPECT_TRUE(fs::exists("x.hkl.spg"));
}

// Files whose extension is in upper case, named with it: PNMA.HKL and K.OCF
// are read (the code PNMA.HKL looked for PNMA.HKL.hkl and the run ended at
// once), the listing names the file it read, the outputs take the code PNMA
// and both inputs stay as they were. The settings file names PNMA.HKL and
// gives the run back with -f (its FILE PNMA looked for PNMA.hkl, which is not
// there).
TEST_F(Pindrel, FilesWithUpperCaseExtensionsAreRead) {
  fs::copy_file(data("pnma.hkl"), "PNMA.HKL");
  const std::string reflections = slurp("PNMA.HKL");
  std::string keys = pnma_keys;
  keys.replace(0, 9, "FILE PNMA.HKL");
  std::ofstream("K.OCF") << keys;
  const struct {
    const char* how;
    std::vector<std::string> args;
    std::string answers;
  } rows[] = {
      {"keyword file", {"-f", "K.OCF"}, ""},
      {"reflections", {"PNMA.HKL", "o", "y", "80"}, "n\n"},
      {"dialogue", {}, "PNMA.HKL\no\ny\n80\n1.5\n3\nn\n"},
  };
  for (const auto& r : rows) {
    fs::remove("PNMA.spg");
    ASSERT_EQ(run(r.args, r.answers), 0) << r.how << "\n" << screen;
    ASSERT_TRUE(fs::exists("PNMA.spg")) << r.how;
    EXPECT_NE(slurp("PNMA.spg").find("Input hkl-file      : PNMA.HKL\n"), std::string::npos) << r.how;
    EXPECT_NE(slurp("PNMA.spg").find("a total of  13 groups are possible"), std::string::npos) << r.how;
    const std::string written = fs::exists("PNMA_new.ocf") ? "PNMA_new.ocf" : "PNMA.ocf";
    EXPECT_EQ(lines_of(slurp(written))[0], "FILE PNMA.HKL") << r.how;
    EXPECT_EQ(slurp("K.OCF"), keys) << r.how;
    EXPECT_EQ(slurp("PNMA.HKL"), reflections) << r.how;
    if (r.args.empty() || r.args[0] != "-f") {
      // The run without a merit wrote no wavelength or cell: give them, as
      // the guide says, and the file starts the same search again.
      std::vector<std::string> l = lines_of(slurp(written));
      l[6] = "LAMB 1.5406";
      l[7] = "CELL 5.47 7.61 5.38 90 90 90";
      std::ofstream again("again.ocf");
      for (const auto& x : l) again << x << "\n";
      again.close();
      fs::remove("PNMA.spg");
      ASSERT_EQ(run({"-f", "again"}), 0) << r.how << "\n" << screen;
      EXPECT_NE(slurp("PNMA.spg").find("Input hkl-file      : PNMA.HKL\n"), std::string::npos) << r.how;
      EXPECT_NE(slurp("PNMA.spg").find("a total of  13 groups are possible"), std::string::npos) << r.how;
      fs::remove("again.ocf");
    }
  }
}

// Tabs after the keywords of the keyword file and between its values stand
// for blanks, with Windows line ends and a last line without its end: the
// run and the settings it writes are those of the file written with blanks
// (a tab after SYST was taken as the system: "Unknown crystal system").
// A code whose files take the longest name a folder holds (255 bytes): the
// listing, written under a temporary name first, is put in place like the
// settings file, and no temporary is left.
TEST_F(Pindrel, FilesOfTheLongestNameAreWritten) {
  const std::string code(247, 'c');  // code_new.ocf: 255 bytes, code.spg: 251
  fs::copy_file(data("pnma.hkl"), dir_ / (code + ".hkl"));
  std::string keys = pnma_keys;
  keys.replace(0, 9, "FILE " + code);
  std::ofstream(code + ".ocf") << keys;
  ASSERT_EQ(run({"-f", code}), 0) << screen;
  EXPECT_FALSE(merit_rows(slurp(code + ".spg")).empty());
  const std::vector<std::string> settings = lines_of(slurp(code + "_new.ocf"));
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.front(), "FILE " + code);
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find("part"), std::string::npos) << n;
  }
}

TEST_F(Pindrel, TabsInTheKeywordFileReadAsBlanks) {
  copy("pnma.hkl");
  auto run_keys = [&](const std::string& keys) {
    std::ofstream("k.ocf", std::ios::binary) << keys;
    fs::remove("pnma.ocf");
    EXPECT_EQ(run({"-f", "k"}), 0) << screen;
    return slurp("pnma.spg") + slurp("pnma.ocf");
  };
  const std::string expected = run_keys(pnma_keys);
  ASSERT_EQ(merit_rows(expected).size(), 13u);
  auto edited = [](auto edit) {
    std::string out;
    for (const std::string& l : lines_of(pnma_keys)) out += edit(l);
    return out;
  };
  auto tab_for_blanks = [](std::string l) {
    std::replace(l.begin(), l.end(), ' ', '\t');
    return l;
  };
  const struct {
    const char* what;
    std::string keys;
  } cases[] = {
      {"a tab after every keyword", edited([](const std::string& l) { return l.substr(0, 4) + "\t" + l.substr(5) + "\n"; })},
      {"tabs between the values", edited([&](const std::string& l) { return tab_for_blanks(l) + "\n"; })},
      {"tabs and Windows line ends, no last end",
       [&] {
         std::string k = edited([&](const std::string& l) { return tab_for_blanks(l) + "\r\n"; });
         k.erase(k.find_last_not_of("\r\n") + 1);
         return k;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_keys(c.keys), expected);
  }
}

// A run from the command line or the dialogue, in the folder of the keyword
// file of the same code (as the bundled example is laid out), keeps that file
// byte for byte: its wavelength and cell were replaced by zeros.
TEST_F(Pindrel, KeywordFileOfTheSameCodeIsKept) {
  copy("pnma.hkl");
  const std::string keys = "! wavelength and cell of my diffractometer\n" + std::string(pnma_keys);
  const struct {
    const char* how;
    std::vector<std::string> args;
    std::string answers;
    const char* lamb;
  } rows[] = {
      {"arguments", {"pnma", "o"}, "n\n", "LAMB  0.00000"},
      {"arguments and merit", {"pnma", "o", "y", "80", "1.5", "3"}, "Y\n1.5406\n5.47 7.61 5.38\n", "LAMB  1.54060"},
      {"dialogue", {}, "pnma\no\n\n80\n1.5\n3\nY\n1.5406\n5.47 7.61 5.38\n", "LAMB  1.54060"},
  };
  for (const auto& r : rows) {
    std::ofstream("pnma.ocf") << keys;
    fs::remove("pnma_new.ocf");
    ASSERT_EQ(run(r.args, r.answers), 0) << r.how << "\n" << screen;
    EXPECT_EQ(slurp("pnma.ocf"), keys) << r.how;
    const auto written = lines_of(slurp("pnma_new.ocf"));
    ASSERT_EQ(written.size(), 8u) << r.how;
    EXPECT_EQ(written[0], "FILE pnma") << r.how;
    EXPECT_EQ(written[6], r.lamb) << r.how;
    EXPECT_NE(screen.find(" => The settings of the run are in the file: pnma_new.ocf"), std::string::npos) << r.how;
  }
}

// A reflection file in a deep folder (its code far over 256 characters) is
// found by its whole code in each way to start, and the settings file written
// beside it names it whole, so that it gives the same run back.
TEST_F(Pindrel, CodesInADeepFolderAreTakenWhole) {
  std::string deep = (dir_ / "hkl").string();
  while (deep.size() < 300) deep += "/a_rather_long_folder_name";
  fs::create_directories(deep);
  fs::copy_file(data("pnma.hkl"), deep + "/pnma.hkl");
  const std::string code = deep + "/pnma";
  std::string keys = pnma_keys;
  keys.replace(0, keys.find('\n'), "FILE " + code);
  std::ofstream(deep + "/k.ocf") << keys;
  struct row {
    const char* how;
    std::vector<std::string> args;
    std::string answers;
  };
  const row rows[] = {
      {"keyword file", {"-f", deep + "/k"}, ""},
      {"settings file", {"-f", code}, ""},
      {"arguments", {code, "o", "y", "80", "1.5", "3"}, "Y\n1.5406\n5.47 7.61 5.38\n"},
      {"dialogue", {}, "'" + code + "'\no\n\n80\n1.5\n3\nY\n1.5406\n5.47 7.61 5.38\n"},
  };
  for (const row& r : rows) {
    // The settings-file row reads the one the keyword-file row wrote; a
    // settings file that stands is kept and the new settings go beside it.
    fs::remove(code + ".spg");
    fs::remove(code + "_new.ocf");
    if (r.args.size() != 2 || r.args[1] != code) fs::remove(code + ".ocf");
    ASSERT_EQ(run(r.args, r.answers), 0) << r.how << "\n" << screen;
    EXPECT_EQ(merit_rows(slurp(code + ".spg")).size(), 13u) << r.how;
    const std::string written = fs::exists(code + "_new.ocf") ? code + "_new.ocf" : code + ".ocf";
    const std::vector<std::string> settings = lines_of(slurp(written));
    ASSERT_FALSE(settings.empty()) << r.how;
    EXPECT_EQ(settings[0], "FILE " + code) << r.how;
  }
}

// One setting row of the library's table with cctbx's absences of the
// reflections of the file.
struct setting {
  int row, number;
  std::string hall, absent;
};

TEST_F(Pindrel, TrueGroupIsCandidateWithHighestMeritAndAbsencesAgreeWithCctbx) {
  for (const char* code : {"baso4_p21c", "pnma", "anatase", "hcp", "spinel"}) {
    SCOPED_TRACE(code);
    copy(std::string(code) + ".hkl");
    std::vector<setting> rows;
    std::string system, hall_true;
    std::vector<double> lc;
    for (const auto& l : lines_of(slurp(data(std::string(code) + "_absent.txt")))) {
      if (l.empty() || l[0] == '#') continue;
      std::istringstream w(l);
      if (l.rfind("true ", 0) == 0) {
        std::string t;
        w >> t >> system;
        std::istringstream rest(l.substr(7));
        std::vector<std::string> words;
        for (std::string s; rest >> s;) words.push_back(s);
        // Hall words, then lambda and the six cell parameters.
        for (std::size_t i = 0; i + 7 < words.size(); ++i) hall_true += (i ? " " : "") + words[i];
        for (std::size_t i = words.size() - 7; i < words.size(); ++i) lc.push_back(std::stod(words[i]));
        continue;
      }
      setting s;
      std::string hall;
      w >> s.row >> s.number >> hall >> s.absent;
      for (char& c : hall)
        if (c == '_') c = ' ';
      s.hall = hall.substr(0, hall.size() - 1);
      rows.push_back(s);
    }
    ASSERT_EQ(lc.size(), 7u);
    std::ostringstream keys;
    keys << "FILE " << code << "\nSYST " << system << "\nANGM 130\nDFWH 1.5\nTHRE 3\nLAMB " << lc[0] << "\nCELL";
    for (int i = 1; i <= 6; ++i) keys << " " << lc[static_cast<std::size_t>(i)];
    keys << "\n";
    std::ofstream("keys.ocf") << keys.str();
    ASSERT_EQ(run({"-f", "keys"}), 0) << screen;
    const std::string listing = slurp(std::string(code) + ".spg");

    // Observed resolved reflections: the good mark of the listing and an
    // intensity above the threshold it gives.
    std::vector<int> good;
    std::vector<double> inten;
    double threshold = -1;
    bool in_list = false;
    for (const auto& l : lines_of(listing)) {
      if (l.rfind("       h   k   l", 0) == 0) {
        in_list = true;
        continue;
      }
      if (in_list && l.empty()) in_list = false;
      if (in_list) {
        std::istringstream w(l);
        int h, k, m, g;
        double i, s, t, f;
        w >> h >> k >> m >> i >> s >> t >> f >> g;
        good.push_back(g);
        inten.push_back(i);
      }
      if (l.rfind("    Minimum (for observed)      : ", 0) == 0) threshold = std::stod(l.substr(34));
    }
    ASSERT_GT(threshold, 0);
    ASSERT_GE(good.size(), 5u);
    auto rejects = [&](const setting& s) {
      for (std::size_t j = 0; j < good.size(); ++j)
        if (good[j] == 1 && inten[j] > threshold && s.absent[j] == '1') return true;
      return false;
    };

    int true_number = 0;
    for (const auto& r : rows)
      if (r.hall == hall_true) true_number = r.number;
    ASSERT_GT(true_number, 0) << hall_true;
    const auto merits = merit_rows(listing);
    ASSERT_FALSE(merits.empty());
    std::map<int, const setting*> listed;  // number -> listed row
    const double top = std::stod(merits[0].substr(merits[0].size() - 8));
    bool true_found = false;
    for (const auto& m : merits) {
      const int number = std::stoi(m.substr(0, 10));
      const std::string hall15 = crystlib::rtrim(m.substr(51, 15));
      const double merit = std::stod(m.substr(m.size() - 8));
      const setting* s = nullptr;
      for (const auto& r : rows)
        if (r.number == number && r.hall.substr(0, 15) == hall15) {
          s = &r;
          break;
        }
      ASSERT_NE(s, nullptr) << m;
      listed[number] = s;
      EXPECT_FALSE(rejects(*s)) << m;
      EXPECT_LE(merit, top) << m;
      // The true group may be listed in an earlier setting of its number
      // (origin choice 1 before 2), which has the same absences.
      if (s->number == true_number) {
        true_found = true;
        EXPECT_EQ(merit, top) << m;
      }
    }
    EXPECT_TRUE(true_found) << hall_true << "\n" << listing;
    // Every setting not listed is rejected, or comes after the listed
    // setting of its number.
    for (const auto& r : rows) {
      const auto it = listed.find(r.number);
      if (it != listed.end() && r.row >= it->second->row) continue;
      EXPECT_TRUE(rejects(r)) << r.row << " " << r.hall;
    }
  }
}

// The merit of a group is the number of distinct positions (sin(theta)/lambda
// apart by 1e-4 or more, from 0.01 to sin(65 deg)/lambda) of the reflections
// it allows, divided into the largest such number: that of a group without
// conditions. Both counted here from the metric and the textbook reflection
// conditions of the true group, over every reflection of the sphere
// (equivalents share their position).
TEST_F(Pindrel, MeritIsTheRatioOfDistinctPositionsOfAllowedReflections) {
  struct merit_case {
    const char* code;
    const char* keys;
    const char* hall;
    double s2[6];  // 1/d^2 = s2[0] h^2 + s2[1] k^2 + s2[2] l^2 + s2[3] hk + s2[4] hl + s2[5] kl
    bool (*absent)(int h, int k, int l);
  };
  const double rad = M_PI / 180.0, sb = std::sin(104.05 * rad), cb = std::cos(104.05 * rad);
  const merit_case cases[] = {
      {"pnma", "SYST o\nCELL 5.47 7.61 5.38 90 90 90\n", "-P 2ac 2n",
       {1 / (5.47 * 5.47), 1 / (7.61 * 7.61), 1 / (5.38 * 5.38), 0, 0, 0},
       [](int h, int k, int l) { return (h == 0 && (k + l) % 2 != 0) || (l == 0 && h % 2 != 0); }},
      {"baso4_p21c", "SYST m\nCELL 7.655 9.256 6.026 90 104.05 90\n", "-P 2ybc",
       {1 / (7.655 * 7.655 * sb * sb), 1 / (9.256 * 9.256), 1 / (6.026 * 6.026 * sb * sb), 0,
        -2 * cb / (7.655 * 6.026 * sb * sb), 0},
       [](int h, int k, int l) { return (k == 0 && l % 2 != 0) || (h == 0 && l == 0 && k % 2 != 0); }},
      {"hcp", "SYST h\nCELL 3.21 3.21 5.21 90 90 120\n", "-P 6c 2c",
       {4 / (3.0 * 3.21 * 3.21), 4 / (3.0 * 3.21 * 3.21), 1 / (5.21 * 5.21), 4 / (3.0 * 3.21 * 3.21), 0, 0},
       // h h -2h l and its equivalents (two of h, k, i = -h-k equal): l even.
       [](int h, int k, int l) {
         const int i = -h - k;
         return (h == k || k == i || h == i) && l % 2 != 0;
       }},
  };
  const double lambda = 1.5406, smax = std::sin(65.0 * rad) / lambda;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    copy(std::string(c.code) + ".hkl");
    std::ofstream("keys.ocf") << "FILE " << c.code << "\n" << c.keys << "ANGM 130\nDFWH 1.5\nTHRE 3\nLAMB 1.5406\n";
    ASSERT_EQ(run({"-f", "keys"}), 0) << screen;
    std::vector<double> all, allowed;
    for (int h = -20; h <= 20; ++h)
      for (int k = -20; k <= 20; ++k)
        for (int l = -20; l <= 20; ++l) {
          const double s = 0.5 * std::sqrt(c.s2[0] * h * h + c.s2[1] * k * k + c.s2[2] * l * l + c.s2[3] * h * k +
                                           c.s2[4] * h * l + c.s2[5] * k * l);
          if (s < 0.01 || s > smax) continue;
          all.push_back(s);
          if (!c.absent(h, k, l)) allowed.push_back(s);
        }
    const auto positions = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      int n = 1;
      for (std::size_t j = 1; j < v.size(); ++j)
        if (v[j] - v[j - 1] >= 1e-4) ++n;
      return n;
    };
    const int n_all = positions(all), n_true = positions(allowed);
    ASSERT_LT(n_true, n_all);
    const auto rows = merit_rows(slurp(std::string(c.code) + ".spg"));
    bool found = false, top_one = false;
    for (const auto& m : rows) {
      const double merit = std::stod(m.substr(m.size() - 8));
      if (crystlib::rtrim(m.substr(51, 15)) == c.hall) {
        found = true;
        EXPECT_NEAR(merit, double(n_all) / n_true, 0.005) << m << ": " << n_all << " / " << n_true;
      }
      if (merit == 1.0) top_one = true;
    }
    EXPECT_TRUE(found) << c.hall;
    EXPECT_TRUE(top_one);  // the groups without conditions
  }
}

TEST_F(Pindrel, CentredSettingsAreLeftOutOnRequest) {
  copy("spinel.hkl");
  ASSERT_EQ(run({"spinel", "c", "n", "100"}, "y\n1.5406\n8.08\n"), 0) << screen;
  const auto merits = merit_rows(slurp("spinel.spg"));
  ASSERT_FALSE(merits.empty());
  for (const auto& m : merits) EXPECT_EQ(m.substr(29, 1), "P") << m;
}

TEST_F(Pindrel, FaultsStopWithTheirMessages) {
  copy("pnma.hkl");
  std::string many = "many\n6000\n";
  for (int i = 0; i < 6000; ++i) many += "1 0 0 1 100.0 1.0 20.0 0.05\n";
  std::ofstream("many.hkl") << many;
  std::ofstream("zero.hkl") << "zero\n4\n1 0 0 1 0 0 10 0.05\n0 1 0 1 0 0 12 0.05\n0 0 1 1 0 0 14 0.05\n"
                               "1 1 0 1 0 0 16 0.05\n";
  std::ofstream("few.hkl") << "few\n2\n1 0 0 1 10 1 10 0.05\n0 1 0 1 10 1 12 0.05\n";
  // The engine's reflections of a phase with a propagation vector: the
  // vectors after the count, then satellites with the vector's number.
  std::ofstream("kvec.hkl") << " Pattern#  1 Phase No:   1 mag\n       4       0    0.00  SPGr: P 1\n"
                               " Number of propagation vectors:  1\n  1     0.50000   0.00000   0.00000\n"
                               "   1   0   0   1    2     100.000      1.000     10.0000      0.0500\n"
                               "   0   1   0   1    2     100.000      1.000     12.0000      0.0500\n"
                               "   0   0   1   1    2     100.000      1.000     14.0000      0.0500\n"
                               "   1   1   0   1    4     100.000      1.000     16.0000      0.0500\n";
  struct row {
    const char* what;
    std::string keys;  // empty: no keyword file
    std::vector<std::string> args;
    const char* message;
  };
  const std::string base = "FILE pnma\nSYST O\nANGM 80\n";
  const row rows[] = {
      {"no LAMB", base + "CELL 5.47 7.61 5.38 90 90 90\n", {"-f", "k"},
       " => The keyword file k.ocf gives no positive wavelength (LAMB line)"},
      {"no CELL", base + "LAMB 1.54\n", {"-f", "k"}, " => The keyword file k.ocf gives no cell (CELL line"},
      {"short CELL", base + "LAMB 1.54\nCELL 5.47 7.61\n", {"-f", "k"},
       " => Error reading the six cell parameters of CELL in k.ocf"},
      {"bad number", base + "DFWH x\n", {"-f", "k"}, " => Error reading the value of DFWH in k.ocf"},
      {"empty code", "", {"-f"}, " => Error in the arguments, the name of the OCF file is empty!"},
      {"missing keyword file", "", {"-f", "nothing"}, " => Error opening the file: nothing.ocf"},
      {"unknown system", "", {"pnma", "x"}, " => Unknown crystal system: X"},
      {"missing reflection file", "", {"nothing", "o"}, " => Error opening the file: nothing.hkl"},
      // A named pipe held the open until a writer came; a loop of links is
      // named with the reason.
      {"reflection file a named pipe", "", {"pipe", "o"},
       " => Error opening the file: pipe.hkl: not a regular file (a named pipe, a device or a socket)"},
      {"keyword file a loop of links", "", {"-f", "loop"},
       " => Error opening the file: loop.ocf: Too many levels of symbolic links"},
      {"maxint 0", "", {"zero", "o"}, " => No reflection of zero.hkl has a positive intensity"},
      {"more than 5000", "", {"many", "o"}, " => More than 5000 reflections within the angular limit in many.hkl"},
      {"too few reflections", "", {"few", "o"}, "  => Too few reflections! "},
      {"satellites of a propagation vector", "", {"kvec", "o"},
       " => kvec.hkl, line 3: the reflections are satellites of propagation vectors, whose absences are not those "
       "of a space group: give the reflections of a phase without propagation vectors (Nvk 0)"},
      {"too few good reflections", "", {"pnma", "o", "y", "80", "40"}, "  => Too few GOOD reflections!  "},
      {"wavelength 0", "", {"pnma", "o"}, " => The wavelength must be positive to order the groups"},
  };
  ASSERT_EQ(::mkfifo("pipe.hkl", 0600), 0);
  fs::create_symlink("loop.ocf", "loop.ocf");
  for (const row& r : rows) {
    if (!r.keys.empty()) std::ofstream("k.ocf") << r.keys;
    EXPECT_EQ(run(r.args, "y\n0\n5 6 7\n"), 1) << r.what;
    EXPECT_NE(screen.find(r.message), std::string::npos) << r.what << "\n" << screen;
    EXPECT_FALSE(fs::exists("pnma.ocf")) << r.what;
  }
  // A list that ends early, the file cut short or a line that cannot be read:
  // the reflections before it are used, and the screen says where it ended.
  std::ofstream("cut.hkl") << "cut\n6\n1 0 0 1 10 1 10 0.05\n0 1 0 1 10 1 12 0.05\n0 0 1 1 10 1 14 0.05\n"
                              "1 1 0 1 10 1 16 0.05\n";
  std::ofstream("word.hkl") << "word\n6\n1 0 0 1 10 1 10 0.05\n0 1 0 1 10 1 12 0.05\n0 0 1 1 10 1 14 0.05\n"
                               "1 1 x 1 10 1 16 0.05\n1 0 1 1 10 1 18 0.05\n";
  const struct {
    const char* code;
    std::string message;
  } short_lists[] = {
      {"cut", " => cut.hkl, line 6: the file ends before its 6 reflections; the list ends with the 4 reflections "
              "before it"},
      {"word", " => word.hkl, line 6: this reflection line cannot be read: \"1 1 x 1 10 1 16 0.05\"; the list ends "
               "with the 3 reflections before it"},
  };
  for (const auto& r : short_lists) {
    run({r.code, "o"}, "y\n80\n40\n");
    EXPECT_NE(screen.find(r.message), std::string::npos) << r.code << "\n" << screen;
  }
  // A code right after FILE keeps its first character.
  std::ofstream("k.ocf") << "FILEpnma\nSYST O\nANGM 80\nLAMB 1.5406\nCELL 5.47 7.61 5.38 90 90 90\n";
  EXPECT_EQ(run({"-f", "k"}), 0) << screen;
  EXPECT_TRUE(fs::exists("pnma.spg"));
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".part");
}

// A value that cannot be used is refused where it is read, with the file (or
// the command line), the line number and the line, on the screen and the
// error stream; nothing is written back into a settings file.
// Values the reader accepts but the listing's fixed columns cannot hold (an
// intensity of 1e9, a threshold of 3000 %) are written with an exponent in
// the same columns, not as a field of asterisks; the fixed form stays where
// it fits.
TEST_F(Pindrel, ValuesBeyondTheirColumnsTakeAnExponent) {
  std::string hkl = slurp(data("pnma.hkl"));
  const std::string line = "   1   0   2   1     623.845    24.977   37.2182  0.0500";
  ASSERT_NE(hkl.find(line), std::string::npos);
  hkl.replace(hkl.find(line), line.size(), "   1   0   2   1     999999999    24.977   37.2182  0.0500");
  std::ofstream("big.hkl") << hkl;
  std::ofstream("k.ocf") << "FILE big\nSYST o\nCENT y\nANGM 80\nDFWH 1.5\nTHRE 3000\nLAMB 1.5406\n"
                            "CELL 5.47 7.61 5.38 90 90 90\n";
  EXPECT_EQ(run({"-f", "k"}), 0) << screen;
  const std::string spg = slurp("big.spg");
  for (const char* text : {"       1   0   2  1.0000E+09     24.9770     37.2182      0.0500",
                           "                Threshold in %      :   3.0000E+03",
                           "    Maximum intensity           :   1.0000E+09",
                           "    Minimum (for observed)      :   3.0000E+10",
                           "       0   1   1    651.6580     25.5280     20.1975      0.0500"})
    EXPECT_NE(spg.find(text), std::string::npos) << text << "\n" << spg;
  EXPECT_EQ(spg.find("**"), std::string::npos) << spg;
}

TEST_F(Pindrel, UnusableValuesAreRefusedWithTheirLine) {
  copy("pnma.hkl");
  std::ofstream("nan.hkl") << "nan\n4\n1 0 0 1 100 1 10 0.05\n0 1 0 1 NaN 1 12 0.05\n0 0 1 1 10 1 14 0.05\n"
                              "1 1 0 1 10 1 16 0.05\n";
  std::ofstream("inf.hkl") << "inf\n3\n1 0 0 1 100 1 10 0.05\n0 1 0 1 10 1 Inf 0.05\n0 0 1 1 10 1 14 0.05\n";
  const std::string keys = "FILE pnma\nSYST o\nCENT y\nANGM 80\nDFWH 1.5\nTHRE 3\nLAMB 1.5406\n";
  const struct {
    const char* what;
    std::string keys;  // empty: no keyword file
    std::vector<std::string> args;
    std::string message;
  } rows[] = {
      {"CELL 1e38", keys + "CELL 1e38 7.61 5.38 90 90 90\n", {"-f", "k"},
       " => k.ocf, line 8: the cell length a must be a finite number from 0.1 to 5000: \"CELL 1e38 7.61 5.38 90 90 "
       "90\""},
      {"CELL NaN", keys + "CELL 5.47 NaN 5.38 90 90 90\n", {"-f", "k"},
       " => k.ocf, line 8: the cell length b must be a finite number from 0.1 to 5000"},
      {"CELL Inf angle", keys + "CELL 5.47 7.61 5.38 90 Inf 90\n", {"-f", "k"},
       " => k.ocf, line 8: the cell angle beta must be a finite number above 0 and below 180 degrees"},
      {"ANGM NaN", "FILE pnma\nSYST o\nANGM NaN\n", {"-f", "k"},
       " => k.ocf, line 3: the maximum angle (2theta) must be a finite number above 0 and at most 180: \"ANGM NaN\""},
      {"THRE Inf", "FILE pnma\nTHRE Inf\n", {"-f", "k"},
       " => k.ocf, line 2: the threshold must be a finite number from 0 to 100000"},
      {"DFWH negative", "DFWH -1\n", {"-f", "k"}, " => k.ocf, line 1: the number of FWHMs must be a finite number from 0 to 100"},
      {"LAMB too short", keys + "LAMB 1e-30\n", {"-f", "k"},
       " => k.ocf, line 8: the wavelength must be a finite number from 0.01 to 100"},
      // A decimal comma read as two numbers would shift the cell.
      {"CELL decimal comma", keys + "CELL 1,5 7.61 5.38 90 90 90\n", {"-f", "k"},
       " => k.ocf, line 8: the cell parameters must be written with a decimal point, not a decimal comma (1,5): "
       "\"CELL 1,5 7.61 5.38 90 90 90\""},
      {"orthorhombic alpha", keys + "CELL 5.47 7.61 5.38 5 90 90\n", {"-f", "k"},
       " => k.ocf, line 8: the cell of the orthorhombic system must have alpha = 90 degrees"},
      {"cubic a, b, c", "SYST C\nLAMB 1.54\nFILE pnma\nCELL 5.6 5.6 5.7 90 90 90\n", {"-f", "k"},
       " => k.ocf, line 4: the cell of the cubic system must have a = b = c"},
      {"hexagonal gamma", "FILE pnma\nCELL 5 5 6 90 90 90\nSYST h\nLAMB 1.54\n", {"-f", "k"},
       " => k.ocf, line 2: the cell of the hexagonal system must have gamma = 120 degrees"},
      {"tetragonal a, b", "FILE pnma\nSYST T\nLAMB 1.54\nCELL 5 5.5 6 90 90 90\n", {"-f", "k"},
       " => k.ocf, line 4: the cell of the tetragonal system must have a = b"},
      {"cell of too many reflections", keys + "CELL 1000 1000 1000 90 90 90\n", {"-f", "k"},
       " gives more reflections than the 5000000 the search can order: correct CELL, LAMB or ANGM"},
      {"angle argument", "", {"pnma", "o", "y", "nan"},
       " => the command line: the maximum angle (2theta) must be a finite number above 0 and at most 180: \"nan\""},
      {"NaN intensity", "", {"nan", "o"},
       " => nan.hkl, line 4: the intensity must be a finite number from -1e+09 to 1e+09: \"0 1 0 1 NaN 1 12 0.05\""},
      {"Inf angle", "", {"inf", "o"}, " => inf.hkl, line 4: the angle 2theta must be a finite number from -180 to 180"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (!r.keys.empty()) std::ofstream("k.ocf") << r.keys;
    EXPECT_EQ(run(r.args, "y\n1.54\n5 6 7\n"), 1);
    EXPECT_NE(screen.find(r.message), std::string::npos) << screen;
    EXPECT_NE(errors.find(r.message), std::string::npos) << errors;
    for (const char* f : {"pnma.ocf", "k_new.ocf", "nan.ocf", "inf.ocf"}) EXPECT_FALSE(fs::exists(f)) << f;
  }
}

}  // namespace
