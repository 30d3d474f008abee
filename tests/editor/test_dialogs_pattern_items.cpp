// The dialogs of one pattern on the script backend: data file and peak
// shape (with the anode table), background, excluded regions and geometry;
// each edit saved and read back through the engine's reader.
#include "dialogs_support.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace sp = scrivel::scrivel_patterns;

struct PatternItems : Dialogs {
  static void run(int p, const std::vector<std::string>& answers) { in_pattern(p, answers); }
};


TEST(Anodes, TheTableAgainstTheLinesOfXraylib) {
  // K-alpha1 and K-alpha2 of the seven anodes from python3-xraylib's line
  // energies (scripts/gen_anode_wavelengths.py): the table's older values
  // agree within 0.001 angstrom.
  std::ifstream in(fs::path(TEST_DATA_DIR) / "editor" / "anode_wavelengths.tsv");
  ASSERT_TRUE(in);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string sym;
    int z = 0;
    double ka1 = 0, ka2 = 0;
    f >> sym >> z >> ka1 >> ka2;
    const auto& a = sp::anodes[static_cast<size_t>(rows)];
    EXPECT_EQ(sym, a.symbol);
    EXPECT_NEAR(a.lambda1, ka1, 0.001) << sym;
    EXPECT_NEAR(a.lambda2, ka2, 0.001) << sym;
    ++rows;
  }
  EXPECT_EQ(rows, 7);
  // The match of a stored wavelength: within 0.0001 of the first line.
  EXPECT_EQ(sp::anode_of(1.54056f), 3);
  EXPECT_EQ(sp::anode_of(1.54053f + 0.00009f), 3);
  EXPECT_EQ(sp::anode_of(1.5408f), 0);
  EXPECT_EQ(sp::anode_of(0.70932f), 4);
  EXPECT_EQ(sp::anode_of(2.0f), 0);
}

TEST(DataFileNames, StemAndExtensionSplit) {
  struct Case {
    std::string name, stem, ext;
    bool split;
  };
  const std::vector<Case> cases = {{"run.old.xye", "run.old", ".xye", true},
                                   {"a.abcdefgh", "a", ".abcde", true},
                                   {"/data/a.b/stem", "", "", false},
                                   {"/data/a.b/stem.dat", "/data/a.b/stem", ".dat", true},
                                   {"plain", "", "", false}};
  for (const Case& c : cases) {
    std::string stem, ext;
    EXPECT_EQ(sp::split_name(c.name, stem, ext), c.split) << c.name;
    if (c.split) {
      EXPECT_EQ(stem, c.stem) << c.name;
      EXPECT_EQ(ext, c.ext) << c.name;
    }
  }
}

TEST(DataFileNames, ExtensionAddedToAChosenNameWithoutOne) {
  // The extension is looked for in the file's own name: a dot in a folder's
  // name is none, so run.2026/job gets the extension as job does.
  struct Case {
    std::string chosen, named;
  };
  const std::vector<Case> cases = {{"job", "job.bac"},
                                   {"job.pcr", "job.pcr"},
                                   {"run.2026/job", "run.2026/job.bac"},
                                   {"run.2026/job.pcr", "run.2026/job.pcr"},
                                   {"/data/run.2026/v1.2/back", "/data/run.2026/v1.2/back.bac"},
                                   {"/data/run.2026/scan.1.old", "/data/run.2026/scan.1.old"},
                                   {"run.2026\\job", "run.2026\\job.bac"},
                                   {"  run.2026/job  ", "run.2026/job.bac"},
                                   {std::string(300, 'a'), std::string(255, 'a')}};
  for (const Case& c : cases) EXPECT_EQ(sp::with_extension(c.chosen, ".bac"), c.named) << c.chosen;
}

TEST_F(PatternItems, ProfileDataEditedSavedAndReadBack) {
  ASSERT_TRUE(open_copy(four_file));
  // Pattern 1: stored 1.54056 shows Cu; choosing Mo fills its lines and the
  // ratio 0.5; a new data-file name with an extension; a Gaussian shape.
  const std::string before = saved_text();
  run(1, {"button 1022", "answer 303 1207 Mo", "answer 304 1099 first.xye", "answer 109 1107 Gaussian",
          "answer 109 1166 100.5", "ok"});
  EXPECT_EQ(shown(303, 1207).ivalue, 5);
  EXPECT_EQ(shown(303, 1159).text, "0.709320");
  EXPECT_EQ(shown(303, 1160).text, "0.713600");
  EXPECT_EQ(shown(303, 1161).text, "0.5000");
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 0.70932f);
  EXPECT_FLOAT_EQ(tp::LAMDA(2, 1), 0.7136f);
  EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 0.5f);
  EXPECT_EQ(ti::FILEDAT(1), "first");
  EXPECT_EQ(ti::EXTDAT(1), ".xye");
  EXPECT_EQ(tp::NPROF(1), 0);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 100.5f);
  EXPECT_EQ(changed_lines(before, saved_text()).size(), 4u);  // job line, file name, wavelengths, range
  // A name without a dot keeps the extension.
  run(1, {"button 1022", "answer 304 1099 second", "ok"});
  EXPECT_EQ(ti::FILEDAT(1), "second");
  EXPECT_EQ(ti::EXTDAT(1), ".xye");
  // Choosing User Defined after an anode shows the model's values again.
  run(1, {"button 1022", "answer 303 1207 Cr", "answer 303 1207 User Defined", "ok"});
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 0.70932f);
  EXPECT_EQ(shown(303, 1159).text, "0.709320");
}

TEST_F(PatternItems, ProfileDataOfTimeOfFlightAndCodesWithoutAButton) {
  ASSERT_TRUE(open_copy(four_file));
  // Pattern 2 is time of flight: labels and greyed wavelengths; OK leaves
  // the wavelengths and the incident angle.
  const float l1 = tp::LAMDA(1, 2), alpsd = tp::ALPSD(2);
  run(2, {"button 1022", "answer 109 1166 20000", "ok"});
  EXPECT_EQ(shown(109, 1098).text, "TOF_min:");
  EXPECT_EQ(shown(109, 1130).text, "TOF_max:");
  EXPECT_EQ(shown(303, 1159).state, Disabled);
  EXPECT_EQ(shown(109, 1169).state, Disabled);
  EXPECT_FLOAT_EQ(tp::THMAX(2), 20000.0f);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 2), l1);
  EXPECT_FLOAT_EQ(tp::ALPSD(2), alpsd);
  // Switched to 2theta: the wavelength fields live, their values stored.
  // The time-of-flight minimum left in the field lies outside 0 to 360:
  // OK refuses it with a box, and takes the angle typed then.
  run(2, {"button 1022", "answer 109 1162 1", "answer 303 1159 1.2345", "answer 109 1166 150", "ok", "ok",
          "answer 109 1165 10", "ok"});
  EXPECT_TRUE(logged("Theta_min: the value 1500.0000 must lie between 0 and 360"));
  EXPECT_EQ(shown(109, 1098).text, "Theta_min:");
  EXPECT_EQ(tp::IXUNIT(2), 0);
  EXPECT_FLOAT_EQ(tp::THMIN(2), 10.0f);
  EXPECT_FLOAT_EQ(tp::THMAX(2), 150.0f);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 2), 1.2345f);
  // Codes without a button are shown with none chosen and kept.
  tp::INSTR(1) = -1;
  tp::JOBTYP(1) = -2;
  run(1, {"button 1022", "ok"});
  EXPECT_EQ(tp::INSTR(1), -1);
  EXPECT_EQ(tp::JOBTYP(1), -2);
  // A numerical profile with a shape file named after the control file
  // (any case of the extension): Codefil.SHP.
  tp::JOBTYP(1) = 0;
  tp::NPROF(1) = 8;
  std::ofstream(dir.path() / "job.SHP") << "shape\n";
  run(1, {"button 1022", "ok"});
  EXPECT_EQ(shown(109, 1286).ivalue, 1);
  EXPECT_EQ(shown(109, 1286).state, Enabled);
  fs::remove(dir.path() / "job.SHP");
  run(1, {"button 1022", "ok"});
  EXPECT_EQ(shown(109, 1288).ivalue, 1);
}

TEST_F(PatternItems, SinglePatternDataFileFoundInAnyCase) {
  ASSERT_TRUE(open_copy(single_file));
  std::ofstream(dir.path() / "job.CSV") << "1 2\n";
  const std::string before = saved_text();
  run(1, {"button 1022", "ok"});
  EXPECT_EQ(shown(304, 1099).text, (dir.path() / "job").string() + ".csv");
  EXPECT_EQ(saved_text(), before);
  // Browse: a chosen name without a dot in its own name gets that extension,
  // in a folder with a dot in its name as well; stored as stem and extension.
  struct Case {
    std::string chosen, shown, stem, ext;
  };
  const std::vector<Case> cases = {{"obs", "obs.csv", "obs", ".csv"},
                                   {"run.2026/obs", "run.2026/obs.csv", "run.2026/obs", ".csv"},
                                   {"run.2026/obs.xye", "run.2026/obs.xye", "run.2026/obs", ".xye"}};
  for (const Case& c : cases) {
    run(1, {"button 1022", "button 1105", "file " + c.chosen, "ok"});
    EXPECT_EQ(shown(304, 1099).text, c.shown) << c.chosen;
    EXPECT_EQ(ti::FILEDAT(1), c.stem) << c.chosen;
    EXPECT_EQ(ti::EXTDAT(1), c.ext) << c.chosen;
  }
}

TEST_F(PatternItems, BackgroundKinds) {
  struct Case {
    int stored;
    int button;  // 0: keep the shown one
    int expected;
  };
  const std::vector<Case> cases = {{25, 0, 25},   {0, 1173, 10},  {-12, 0, -12}, {-4, 1175, -10}, {0, 1174, -2},
                                   {3, 1176, -3}, {-2, 1181, -4}, {0, 1172, 1},  {1, 1177, -1},  {-3, 1171, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(open_copy(four_file));
    tp::NBCKGD(1) = c.stored;
    tp::FWINDOW(1) = 7.5f;
    std::vector<std::string> a = {"button 1133"};
    if (c.button) a.push_back("answer 118 " + std::to_string(c.button) + " 1");
    if (c.button == 1174) a.push_back("answer 118 1112 12.5");
    a.push_back("answer 118 1180 45.25");
    a.push_back("ok");
    run(1, a);
    EXPECT_EQ(tp::NBCKGD(1), c.expected) << c.stored << " " << c.button;
    EXPECT_FLOAT_EQ(tp::FWINDOW(1), c.button == 1174 ? 12.5f : 7.5f);
    EXPECT_FLOAT_EQ(tp::BKPOS(1), 45.25f);
    {
      save_and_reread();
      EXPECT_EQ(tp::NBCKGD(1), c.expected);
      EXPECT_FLOAT_EQ(tp::BKPOS(1), 45.25f);
    }
    si::close_pcrfile();
  }
  // Cancel after changes keeps the three values; a chosen background file
  // without a dot in its own name gets ".bac" (a dot in a folder's name is
  // no extension).
  ASSERT_TRUE(open_copy(four_file));
  const int nba = tp::NBCKGD(1);
  run(1, {"button 1133", "answer 118 1172 1", "button 1105", "file /data/a.b/back", "answer 118 1180 1", "cancel"});
  EXPECT_EQ(shown(118, 1178).text, "/data/a.b/back.bac");
  EXPECT_EQ(tp::NBCKGD(1), nba);
  for (const auto& [chosen, named] : std::vector<std::pair<std::string, std::string>>{
           {"/data/back", "/data/back.bac"}, {"run.2026/job", "run.2026/job.bac"}, {"run.2026/job.pcr", "run.2026/job.pcr"}}) {
    run(1, {"button 1133", "answer 118 1172 1", "button 1105", "file " + chosen, "cancel"});
    EXPECT_EQ(shown(118, 1178).text, named) << chosen;
  }
}

TEST_F(PatternItems, ExcludedRegions) {
  ASSERT_TRUE(open_copy(single_file));
  ASSERT_EQ(tp::NEXCRG(1), 2);
  // Raised to 4 without filling the new rows: the message; the rows filled, OK stores the four.
  script::add_answers({"button 1134", "answer 119 1181 4", "ok", "ok", "cell 119 1182 1 3 20.5", "cell 119 1182 2 3 22",
                       "cell 119 1182 1 4 50", "cell 119 1182 2 4 52.25", "ok", "ok"});
  sp::info_patterns();
  EXPECT_TRUE(logged("\"Cells are undefined. Please check it!\""));
  EXPECT_EQ(shown(119, 0).id, 0);
  EXPECT_EQ(tp::NEXCRG(1), 4);
  save_and_reread();
  ASSERT_EQ(tp::NEXCRG(1), 4);
  EXPECT_FLOAT_EQ(tp::ALOW(3, 1), 20.5f);
  EXPECT_FLOAT_EQ(tp::AHIGH(4, 1), 52.25f);
  EXPECT_FLOAT_EQ(tp::AHIGH(2, 1), 180.0f);
  // Lowered to 2: regions 3 and 4 stay in the model beyond the count.
  run(1, {"button 1134", "answer 119 1181 2", "ok"});
  EXPECT_EQ(tp::NEXCRG(1), 2);
  EXPECT_FLOAT_EQ(tp::ALOW(3, 1), 20.5f);
  // The model's thirty regions: all shown and kept.
  for (int i = 1; i <= 30; ++i) {
    tp::ALOW(i, 1) = static_cast<float>(i);
    tp::AHIGH(i, 1) = static_cast<float>(i) + 0.5f;
  }
  tp::NEXCRG(1) = 30;
  const std::string before = saved_text();
  run(1, {"button 1134", "ok"});
  EXPECT_EQ(tp::NEXCRG(1), 30);
  EXPECT_EQ(saved_text(), before);
  EXPECT_EQ(shown(119, 0).id, 0);
  // 0 greys the grid; OK stores 0.
  run(1, {"button 1134", "answer 119 1181 0", "ok"});
  EXPECT_EQ(tp::NEXCRG(1), 0);
  EXPECT_EQ(shown(119, 1182).state, Disabled);
}

TEST_F(PatternItems, ExcludedRegionsTitle) {
  ASSERT_TRUE(open_copy(four_file));
  run(3, {"button 1134", "ok"});
  EXPECT_TRUE(logged("dialog 119 \"Exclude Regions: Pattern 3\" shown"));
}

}  // namespace
