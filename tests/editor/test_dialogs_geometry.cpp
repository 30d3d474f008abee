// The diffraction-geometry dialog on the script backend: resolution kinds
// and their buttons, the file name, a resolution file read into a new model
// (the instrumental profile terms cleared) or refused, the corrections, and
// the geometry list of a powder job.
#include "dialogs_support.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace sp = scrivel::scrivel_patterns;

struct Geometry : Dialogs {
  // The geometry dialog of pattern p with the answers.
  static void run(int p, std::vector<std::string> answers) {
    answers.insert(answers.begin(), "button 1039");
    in_pattern(p, answers);
  }
};

const int slots[] = {3, 4, 5, 14, 15, 16, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};

TEST_F(Geometry, ResolutionKindsAndFileOfAModelReadFromAFile) {
  ASSERT_TRUE(open_copy(four_file));
  // A 2theta pattern: both time-of-flight kinds greyed; time of flight with
  // shape 9: only the d-spacing kind greyed.
  run(1, {"ok"});
  EXPECT_EQ(shown(121, 1298).state, Disabled);
  EXPECT_EQ(shown(121, 1299).state, Disabled);
  EXPECT_EQ(shown(121, 1185).state, Disabled);  // "None": no file name
  EXPECT_EQ(shown(301, 1109).state, Disabled);
  tp::NPROF(2) = 9;
  run(2, {"ok"});
  EXPECT_EQ(shown(121, 1298).state, Enabled);
  EXPECT_EQ(shown(121, 1299).state, Disabled);
  EXPECT_EQ(shown(301, 1183).state, Disabled);
  // A kind with a file: stored with the name; a file read from a control
  // file is not read and no profile slot is cleared.
  for (int s : slots) tp::PAR(1, s, 1) = 0.5f;
  run(1, {"answer 121 1297 1", "answer 121 1185 inst.irf", "ok"});
  EXPECT_EQ(tp::IRESO(1), -1);
  EXPECT_EQ(ti::FILERES(1), "inst.irf");
  for (int s : slots) EXPECT_FLOAT_EQ(tp::PAR(1, s, 1), 0.5f) << s;
  // Shown again: the button of -1 and the name.
  run(1, {"ok"});
  EXPECT_EQ(shown(121, 1297).ivalue, 1);
  EXPECT_EQ(shown(121, 1185).text, "inst.irf");
  // "None" stores 0 and keeps the name.
  run(1, {"answer 121 1108 1", "ok"});
  EXPECT_EQ(tp::IRESO(1), 0);
  EXPECT_EQ(ti::FILERES(1), "inst.irf");
  // A kind without a name: the message, the dialog stays open.
  ti::FILERES(1).clear();
  run(1, {"answer 121 1295 1", "ok", "ok", "answer 121 1185 other.irf", "ok"});
  EXPECT_TRUE(logged("\"Filename for IRF is neccessary\""));
  EXPECT_EQ(ti::FILERES(1), "other.irf");
  EXPECT_EQ(tp::IRESO(1), 1);
  // Browse adds the extension to a name without a dot in its own name (a dot
  // in a folder's name is no extension).
  for (const auto& [chosen, named] : std::vector<std::pair<std::string, std::string>>{
           {"/data/inst", "/data/inst.irf"},
           {"/data/run.2026/inst", "/data/run.2026/inst.irf"},
           {"run.2026/inst.res", "run.2026/inst.res"}}) {
    run(1, {"button 1105", "file " + chosen, "ok"});
    EXPECT_EQ(ti::FILERES(1), named) << chosen;
  }
}

TEST_F(Geometry, CorrectionsAndTheGeometryList) {
  ASSERT_TRUE(open_copy(four_file));
  const std::string before = saved_text();
  // Corrections of the powder pattern 1, saved and read back.
  run(1, {"answer 301 1293 1", "answer 301 1189 1", "answer 301 1183 4.5", "answer 301 1096 0.8", "answer 301 1036 0.25",
          "answer 301 1037 45.5", "ok"});
  EXPECT_EQ(shown(301, 1095).state, Disabled);  // the geometry is neither 2 nor 3
  save_and_reread();
  EXPECT_EQ(tp::ICORR(1), 2);
  EXPECT_EQ(tp::NORI(1), 3);
  EXPECT_FLOAT_EQ(tp::SENT0(1), 4.5f);
  EXPECT_FLOAT_EQ(tp::CTHM(1), 0.8f);
  EXPECT_FLOAT_EQ(tp::TMV(1), 0.25f);
  EXPECT_FLOAT_EQ(tp::RLIM(1), 45.5f);
  // The geometry list of a powder job stores at once: Cancel keeps it.
  script::add_answers({"button 1039", "answer 302 1114 Transmission Geometry (Stoe Geometry)", "cancel", "ok"});
  sp::info_patterns();
  EXPECT_EQ(tp::ILOR(1), 2);
  // Geometry 3: the label of the polarisation factor; the value stored.
  tp::ILOR(1) = 3;
  run(1, {"answer 301 1095 0.91", "ok"});
  EXPECT_EQ(shown(301, 1184).text, "Polarisation factor (Synchroton):");
  EXPECT_FLOAT_EQ(tp::RKK(1), 0.91f);
  // A geometry code outside the list is kept (also for instrument code 10).
  ASSERT_EQ(tp::INSTR(1), 10);
  tp::ILOR(1) = 4;
  run(1, {"ok"});
  EXPECT_EQ(tp::ILOR(1), 4);
  // Time of flight: the absorption list, the fifth item the engine's 4.
  run(2, {"answer 301 1109 Cylindrical  sample (Lobanov)", "ok"});
  EXPECT_EQ(tp::IABSCOR(2), 4);
  run(2, {"answer 301 1109 Exponential correction", "ok"});
  EXPECT_EQ(tp::IABSCOR(2), 3);
  run(2, {"ok"});
  EXPECT_EQ(shown(301, 1109).ivalue, 4);
}

TEST_F(Geometry, AResolutionFileReadIntoANewModel) {
  fs::current_path(dir.path());
  script::add_answers({});
  si::new_pcrfile();
  ASSERT_TRUE(si::new_data);
  // The first pattern of the new model; a constant-wavelength file.
  std::ofstream(dir.path() / "inst.irf") << "Instrument ireso    1\nJOBT NEUT\nWAVE 1.5940 1.5940 0.0\n"
                                             "THRG 5.0 0.05 150.0\n  0.1 -0.2 0.3 0.0 0.01 0.0\n";
  for (int ph = 1; ph <= tp::NPHT; ++ph)
    for (int s : slots) tp::PAR(ph, s, 1) = 1.25f;
  script::add_answers({"button 1138", "button 1039", "answer 121 1295 1", "answer 121 1185 " +
                       (dir.path() / "inst.irf").string(), "answer 301 1292 1", "ok", "ok"});
  sp::info_patterns();
  EXPECT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(tp::IRESO(1), 1);
  EXPECT_EQ(tp::JOBTYP(1), 1);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.594f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 150.0f);
  for (int ph = 1; ph <= tp::NPHT; ++ph)
    for (int s : slots) ASSERT_FLOAT_EQ(tp::PAR(ph, s, 1), 0.0f) << ph << " " << s;
  EXPECT_EQ(tp::ICORR(1), 1);  // the corrections page is stored after the file
  // A file that cannot be read: its message, no slot cleared.
  for (int s : slots) tp::PAR(2, s, 1) = 1.25f;
  run(1, {"answer 121 1185 " + (dir.path() / "missing.irf").string(), "ok", "ok"});
  EXPECT_TRUE(logged("Error opening Instrumental Resolution File"));
  for (int s : slots) EXPECT_FLOAT_EQ(tp::PAR(2, s, 1), 1.25f) << s;
  si::model_loaded = false;
}

}  // namespace
