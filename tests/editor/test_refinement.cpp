// The refinement dialogs on the script backend: every dialog opened on every
// pattern and phase of the corpus and left with OK gives the same file; one
// value changed and one box ticked per dialog reads back from the saved file
// changed and refined; the greying and dispatch rules of the pages; the
// background-file import; an undefined cell keeps the dialog open and the
// model as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "editor/rc/scrivel_rc_refine.h"
#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_par_win.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"
#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/script/script.h"
#include "dialogs_support.h"
#include "editor_test_support.h"
#include "platform/winteracter/winteracter.h"
#include "test_pcr_phase_support.h"

namespace sr = scrivel::scrivel_refinement;
namespace pw = scrivel::scrivel_par_win;
namespace tc = engine::tessival_codes;
using namespace winteracter;

namespace {

using namespace dialogs_test;
using editor_test::corpus;

std::vector<std::string> model_text() {
  std::vector<std::string> lines;
  std::string why;
  si::write_sequence_text(lines, why);
  return lines;
}

struct Refinement : Dialogs {
  static bool logged(const std::string& part) { return editor_test::logged(part); }
  // The first corpus file the test can use.
  bool open_first(const std::function<bool()>& fits) {
    for (const fs::path& src : corpus())
      if (open_copy(src) && fits()) return true;
    return false;
  }
};

bool refined(float code) { return tc::code_number(code) != 0; }

// The answers that put a unit matrix into the first special form-factor
// block of dialog 174.
void add_unit_matrix(std::vector<std::string>& a) {
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      a.push_back("cell 174 1355 " + std::to_string(3 + c) + " " + std::to_string(1 + k) + " " + (k == c ? "1" : "0"));
}

TEST_F(Refinement, EveryDialogOkUnchangedGivesTheSameFile) {
  int files = 0, dialogs = 0;
  for (const fs::path& src : corpus()) {
    if (!open_copy(src)) continue;
    ++files;
    const auto before = model_text();
    script::add_answers({"ok"});
    sr::info_refinement();
    ++dialogs;
    for (int i = 1; i <= tp::N_PATT; ++i) {
      if (tp::NBCKGD(i) != -2) {
        script::add_answers({"ok"});
        sr::dialog_refpat_background(i);
        ++dialogs;
      }
      script::add_answers({"ok"});
      sr::dialog_refpat_instrumental(i);
      script::add_answers({"ok"});
      sr::dialog_refpat_absorption(i);
      dialogs += 2;
      for (int j = 1; j <= tp::NPHASE && i == 1; ++j) {
        const int jbt = std::abs(tp::JBT(j));
        if (jbt != 0 && jbt != 2) continue;
        script::add_answers({"ok"});
        sr::dialog_refpha_atoms(j);
        ++dialogs;
      }
      for (int j = 1; j <= tp::NPHASE; ++j) {
        if (tp::JCONTR(j, i) != 1) continue;
        script::add_answers({"ok"});
        if (std::abs(tp::IRF(j, i)) == 4) sr::dialog_refpha_intensity(j, i);
        else sr::dialog_refpha_profile(j, i);
        ++dialogs;
        script::add_answers({"ok"});
        sr::dialog_refpha_futher(j, i);
        ++dialogs;
      }
    }
    // The peak shifts and the microstructure of every phase in every
    // pattern it contributes to, and the atoms of rigid-body phases.
    for (int i = 1; i <= tp::N_PATT; ++i)
      for (int j = 1; j <= tp::NPHASE; ++j) {
        if (tp::JCONTR(j, i) != 1) continue;
        script::add_answers({"ok"});
        sr::dialog_refpha_shift(j, i);
        ++dialogs;
        if (std::abs(tp::IRF(j, i)) == 4) continue;
        script::add_answers({"ok"});
        sr::dialog_refpha_micro(j, i);
        ++dialogs;
      }
    // A rigid-body phase whose free atoms stand between its blocks is
    // written free atoms first: every atom keeps all its fields, and a
    // second OK changes nothing more.
    bool reordered = false;
    auto atoms_of = [](int j) {
      int off = 0;
      for (int k = 1; k < j; ++k) off += tp::NATOM(k);
      std::map<std::string, std::vector<float>> m;
      for (int a = off + 1; a <= off + tp::NATOM(j); ++a) {
        std::vector<float> v = {static_cast<float>(tp::IKV(a)), static_cast<float>(tp::IMAGR(a)),
                                static_cast<float>(tp::N_T(a)), static_cast<float>(tp::sp_pointers(a))};
        for (int k = 1; k <= tp::NAT_P; ++k) v.push_back(tp::XL(a, k)), v.push_back(tp::A(a, k));
        m[tp::ATEXT(a) + tp::NTYP(a) + tp::ATM_INFO(a)] = v;
      }
      return m;
    };
    for (int j = 1; j <= tp::NPHASE; ++j) {
      if (std::abs(tp::JBT(j)) != 4) continue;
      const auto mid = model_text();
      const auto atoms = atoms_of(j);
      script::add_answers({"ok"});
      sr::dialog_refpha_atoms(j);
      ++dialogs;
      if (model_text() == mid) continue;
      reordered = true;
      EXPECT_EQ(atoms_of(j), atoms) << src;
      const auto once = model_text();
      script::add_answers({"ok"});
      sr::dialog_refpha_atoms(j);
      EXPECT_EQ(model_text(), once) << src;
    }
    EXPECT_EQ(script::answers_left(), 0u) << src;
    EXPECT_FALSE(logged("Error Message")) << src;
    if (!reordered) { EXPECT_EQ(model_text(), before) << src; }
    si::close_pcrfile();
    fs::current_path(old_dir);
  }
  EXPECT_GE(files, 30);
  EXPECT_GE(dialogs, 100);
}

TEST_F(Refinement, InformationDialogStoresItsValuesAndKeepsWhatNoControlShows) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  tp::IASG = 7;  // no radio button shows it
  tp::IDUM = 5;
  tp::IWGT(1) = 4;
  script::add_answers({"answer 104 1045 17", "answer 104 1049 0.25", "answer 104 1053 0.75", "answer 124 1094 3",
                       "ok"});
  sr::info_refinement();
  EXPECT_EQ(tp::MCYCLE, 17);
  EXPECT_FLOAT_EQ(tp::EPS, 0.25f);
  EXPECT_FLOAT_EQ(tp::RELAX(3), 0.75f);
  EXPECT_EQ(tp::ISTEP(1), 3);
  EXPECT_EQ(tp::IASG, 7);
  EXPECT_EQ(tp::IDUM, 5);
  EXPECT_EQ(tp::IWGT(1), 4);
  // A choice the user makes is stored; Dum 3 is the check box.
  script::add_answers({"answer 104 1213 1", "answer 124 1211 1", "answer 104 1059 1", "ok"});
  sr::info_refinement();
  EXPECT_EQ(tp::IASG, 1);
  EXPECT_EQ(tp::IWGT(1), 2);
  EXPECT_EQ(tp::IDUM, 3);
  // Clearing the box enables the list again; "None" gives Dum 0.
  script::add_answers({"answer 104 1059 0", "answer 104 1041 1", "ok"});
  sr::info_refinement();
  EXPECT_EQ(tp::IDUM, 0);
  // An undefined field: the message, the dialog open, nothing stored.
  const int ncy = tp::MCYCLE;
  script::add_answers({"answer 104 1045 40", "answer 104 1049 x", "ok", "ok", "cancel"});
  sr::info_refinement();
  EXPECT_TRUE(logged("Some fields are undefined"));
  EXPECT_EQ(tp::MCYCLE, ncy);
}

// Greying of the pages, as the model's switches give it.
TEST_F(Refinement, PageGreyingRules) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  struct pattern_case {
    int nba, cry, job, ilo;
    int background, instrumental, micro;  // 1 enabled, 0 disabled
  };
  const pattern_case pcases[] = {
      {0, 0, 0, 0, 1, 1, 1},  {-2, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 0, 0},
      {0, 0, 1, 0, 1, 1, 0},  {0, 0, 2, 0, 1, 1, 1},  {0, 0, 0, 1, 1, 1, 0},
  };
  const int nba = tp::NBCKGD(1), cry = tp::ICRYG, job = tp::JOBTYP(1), ilo = tp::ILOR(1);
  for (const pattern_case& c : pcases) {
    tp::NBCKGD(1) = c.nba, tp::ICRYG = c.cry, tp::JOBTYP(1) = c.job, tp::ILOR(1) = c.ilo;
    wdialogload(sr::IDD_Refinement);
    sr::dialog_refinementpat(1);
    wdialogselect(sr::pattern_pages[0]);
    EXPECT_EQ(winfodialogfield(1125, FieldStateInfo), c.background) << c.nba << " " << c.cry << " " << c.job;
    EXPECT_EQ(winfodialogfield(1127, FieldStateInfo), c.instrumental) << c.nba << " " << c.cry;
    EXPECT_EQ(winfodialogfield(1126, FieldStateInfo), c.micro) << c.job << " " << c.ilo;
    wdialogunload(sr::IDD_Refinement);
  }
  tp::NBCKGD(1) = nba, tp::ICRYG = cry, tp::JOBTYP(1) = job, tp::ILOR(1) = ilo;

  // Phase pages: three patterns, contributions, Irf and Jbt.
  struct phase_case {
    int contr[3];
    int irf1, jbt;
    int radio_set;     // the button set on the page (the first as loaded when none contributes)
    int profile, micro, atoms;
    const char* caption;
  };
  const phase_case fcases[] = {
      {{1, 1, 1}, 0, 0, 1, 1, 1, 1, "Profile"},   {{0, 1, 1}, 0, 0, 2, 1, 1, 1, "Profile"},
      {{0, 0, 0}, 0, 0, 1, 0, 0, 1, "Profile"},   {{1, 0, 0}, -4, 0, 1, 1, 0, 1, "Intensities"},
      {{1, 0, 0}, 4, -3, 1, 1, 0, 0, "Intensities"}, {{1, 0, 0}, 0, 2, 1, 1, 1, 0, "Profile"},
  };
  const int npatt = tp::N_PATT;
  tp::N_PATT = 3;
  for (const phase_case& c : fcases) {
    for (int p = 1; p <= 3; ++p) tp::JCONTR(1, p) = c.contr[p - 1];
    tp::IRF(1, 1) = c.irf1;
    tp::JBT(1) = c.jbt;
    wdialogload(sr::IDD_Refinement);
    sr::dialog_refinementpha(1);
    wdialogselect(sr::phase_pages[0]);
    int set = 0;
    wdialoggetradiobutton(1190, set);
    EXPECT_EQ(set, c.radio_set) << c.contr[0] << c.contr[1] << c.contr[2];
    for (int p = 1; p <= 7; ++p)
      EXPECT_EQ(winfodialogfield(1189 + p, FieldStateInfo), p <= 3 && c.contr[p - 1] == 1 ? 1 : 0) << p;
    EXPECT_EQ(winfodialogfield(1271, FieldStateInfo), c.profile);
    EXPECT_EQ(winfodialogfield(1346, FieldStateInfo), c.micro);
    EXPECT_EQ(winfodialogfield(1034, FieldStateInfo), c.atoms);
    EXPECT_EQ(winfodialogfield(1273, FieldStateInfo), 1);
    std::string caption;
    wdialoggetstring(1271, caption);
    EXPECT_EQ(caption.empty() ? std::string("Profile") : caption, c.caption);
    wdialogunload(sr::IDD_Refinement);
  }
  tp::N_PATT = npatt;
}

TEST_F(Refinement, TabsOfAbsentPatternsAndPhasesAreOffAndPhasesBeyondEightHavePages) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  const int nph = tp::NPHASE;
  tp::NPHASE = 10;
  // The tenth phase's page is reachable; its buttons act on phase 10.
  tp::JCONTR(10, 1) = 1;
  tp::IRF(10, 1) = 4;
  script::add_answers({"tab 104 1093 3902", "button 1271", "ok", "cancel"});
  sr::info_refinement();
  EXPECT_TRUE(logged("Phase   10  Pattern  1"));
  // The tab of phase 11 is off: the script cannot show it.
  script::add_answers({"tab 104 1093 3903"});
  EXPECT_THROW(sr::info_refinement(), platform::kit::script_error);
  script::uninstall();
  script::install();
  set_resources(scrivel::resources());
  tp::NPHASE = nph;
}

TEST_F(Refinement, BackgroundCoefficientsAndPoints) {
  // Coefficients: one value typed, one box ticked, OK, Save, read back.
  ASSERT_TRUE(open_first([] { return tp::N_PATT >= 1 && tp::NBCKGD(1) >= -4 && tp::NBCKGD(1) <= 1 && tp::NBCKGD(1) != -2; }));
  const int first = tp::NBCKGD(1) == -3 || tp::NBCKGD(1) == -4 ? 1106 : 1042;
  script::add_answers({"cell 128 " + std::to_string(first) + " 3 1 12.5", "cell 128 " + std::to_string(first) + " 4 1 1",
                       "ok"});
  const float other = tp::GLB(13, 1);
  const float other_code = tp::AGLB(13, 1);
  sr::dialog_refpat_background(1);
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::GLB(14, 1), 12.5f);
  EXPECT_TRUE(refined(tp::AGLB(14, 1)));
  EXPECT_FLOAT_EQ(tp::GLB(13, 1), other);
  EXPECT_EQ(refined(tp::AGLB(13, 1)), refined(other_code));
  // An undefined cell: the message, the dialog open, the model unchanged.
  const auto before = model_text();
  script::add_answers({"cell 128 " + std::to_string(first) + " 1 1 abc", "cell 128 " + std::to_string(first) + " 3 1 99",
                       "ok", "ok", "cancel"});
  sr::dialog_refpat_background(1);
  EXPECT_TRUE(logged("Some fields are undefined"));
  EXPECT_EQ(model_text(), before);
}

TEST_F(Refinement, BackgroundPointsKeepCodewordsAndRefuseTooFew) {
  ASSERT_TRUE(open_first([] { return tp::N_PATT >= 1 && tp::NBCKGD(1) >= 5; }));
  const int n = tp::NBCKGD(1);
  const float code3 = tp::AGLB(15, 1);
  // Point 2: a new height and its box ticked.
  script::add_answers({"cell 127 1201 2 2 123.25", "cell 127 1201 3 2 1", "ok"});
  sr::dialog_refpat_background(1);
  save_and_reread();
  EXPECT_EQ(tp::NBCKGD(1), n);
  EXPECT_FLOAT_EQ(tp::GLB(14, 1), 123.25f);
  EXPECT_TRUE(refined(tp::AGLB(14, 1)));
  EXPECT_EQ(refined(tp::AGLB(15, 1)), refined(code3));  // a ticked box keeps its number
  // Spline mode with fewer than 5 points is refused; more rows must be filled.
  script::add_answers({"answer 127 1200 3", "answer 127 1199 1", "ok", "ok", "ok", "ok", "cancel"});
  const auto before = model_text();
  sr::dialog_refpat_background(1);
  EXPECT_TRUE(logged("You need 5 points as minimum"));
  EXPECT_EQ(model_text(), before);
  script::clear_log();
  script::add_answers({"answer 127 1200 " + std::to_string(n + 2), "ok", "ok", "cancel"});
  sr::dialog_refpat_background(1);
  EXPECT_TRUE(logged("Some fields are undefined"));
  EXPECT_EQ(model_text(), before);
}

TEST_F(Refinement, BackgroundFileImport) {
  struct file_case {
    const char* text;
    size_t points;
    bool three;
  };
  const file_case cases[] = {
      {"! comment\n 10.0 100\n\n20 200\n 30 300 x\n", 3, false},
      {"10 100\n20 200 21.0\n30 300\n", 3, true},
      {"10\n10 20 30 40\n  ! x\n5 6\n", 1, false},
      {"abc 10 20\n15 25\n", 1, false},
      // a number too large for single precision: the line is left
      {"10 1e39\n20 200 1e40\n30 300\n", 1, false},
  };
  for (const file_case& c : cases) {
    const fs::path f = dir.write("b.bgr", c.text);
    std::vector<sr::background_point> pts;
    bool three = false;
    ASSERT_TRUE(sr::read_background_file(f.string(), pts, three));
    EXPECT_EQ(pts.size(), c.points) << c.text;
    EXPECT_EQ(three, c.three) << c.text;
  }
  std::vector<sr::background_point> pts;
  bool three = false;
  EXPECT_FALSE(sr::read_background_file((dir.path() / "none.bgr").string(), pts, three));
  // Through the dialog: a three-column file comes as splines with its
  // codewords; 201 points are cut to 200 with a message.
  ASSERT_TRUE(open_first([] { return tp::N_PATT >= 1 && tp::NBCKGD(1) >= 2; }));
  std::string text;
  for (int m = 1; m <= 201; ++m) text += std::to_string(10 + m) + " " + std::to_string(100 + m) + (m == 7 ? " 31.0\n" : "\n");
  const fs::path big = dir.write("big.bgr", text);
  script::add_answers({"button 1506", "file " + big.string(), "ok", "ok"});
  sr::dialog_refpat_background(1);
  EXPECT_TRUE(logged("the first 200 are taken"));
  EXPECT_EQ(tp::NBCKGD(1), -200);
  EXPECT_EQ(tp::ISBAC(1), -1);
  EXPECT_FLOAT_EQ(tp::POS(200, 1), 210.0f);
  EXPECT_FLOAT_EQ(tp::AGLB(19, 1), 31.0f);
  save_and_reread();
  EXPECT_EQ(tp::NBCKGD(1), -200);
  EXPECT_FLOAT_EQ(tp::GLB(12 + 200, 1), 300.0f);
  // Cancel after an import leaves the model.
  const auto before = model_text();
  script::add_answers({"button 1506", "file " + dir.write("s.bgr", "1 2\n3 4\n5 6\n").string(), "cancel"});
  sr::dialog_refpat_background(1);
  EXPECT_EQ(model_text(), before);
}

TEST_F(Refinement, InstrumentalAndMicroabsorption) {
  ASSERT_TRUE(open_first([] { return tp::N_PATT >= 1 && tp::IXUNIT(1) == 0 && tp::ICRYG == 0; }));
  // Wavelength: a new value and its box ticked; Fix All then Refine All keep typed values.
  script::add_answers({"cell 131 1415 7 1 1.54321", "button 1343", "button 1342", "ok"});
  sr::dialog_refpat_instrumental(1);
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::GLB(9, 1), 1.54321f);
  for (int k : {1, 2, 3, 9}) EXPECT_TRUE(refined(tp::AGLB(k, 1))) << k;
  // Microabsorption switched on: three values, one refined.
  tp::IGLMORE(1) = 0;
  script::add_answers({"answer 132 1344 1", "ok", "ok", "cell 132 1103 1 1 0.5", "cell 132 1103 3 1 0.25",
                       "cell 132 1103 5 1 0.125", "cell 132 1103 6 1 1", "ok"});
  sr::dialog_refpat_absorption(1);
  EXPECT_TRUE(logged("Some fields are undefined"));
  EXPECT_EQ(tp::IGLMORE(1), 1);
  save_and_reread();
  EXPECT_EQ(tp::IGLMORE(1), 1);
  EXPECT_FLOAT_EQ(tp::GLB(11, 1), 0.25f);
  EXPECT_TRUE(refined(tp::AGLB(12, 1)));
  // Cleared: MORE 0, the coefficients kept in the model.
  script::add_answers({"answer 132 1344 0", "ok"});
  sr::dialog_refpat_absorption(1);
  EXPECT_EQ(tp::IGLMORE(1), 0);
  EXPECT_FLOAT_EQ(tp::GLB(11, 1), 0.25f);
}

TEST(RefinementLayout, InstrumentalDialogByUnitAndProfile) {
  struct layout_case {
    int uni, npr;
    const char* caption;
    const char* heads[4];  // "" keeps the resource's header
    bool thermal, bank;
    const char* format;
  };
  const layout_case cases[] = {
      {0, 5, "2_Theta", {"", "", "", ""}, false, false, "(f11.6)"},
      {0, 10, "2_Theta", {"", "", "", ""}, false, false, "(f11.6)"},
      {1, 10, "T.O.F. (TOF vs D_Spacing -> Morvane)", {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", "2Theta(\u00ba)"}, true, true, "(f10.4)"},
      {1, 9, "T.O.F. (TOF vs D_Spacing -> quadratic)", {"Zero", "Dtt1", "Dtt2", "2Theta(\u00ba)"}, false, true, "(f10.4)"},
      {2, 10, "Energy", {"", "Energy Pos.1", "Energy Pos.2", "2Theta(\u00ba)"}, false, true, "(f10.4)"},
  };
  for (const layout_case& c : cases) {
    const sr::instrumental_layout l = sr::instrumental_layout_of(c.uni, c.npr);
    EXPECT_EQ(l.caption, c.caption) << c.uni << " " << c.npr;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(l.heads[k], c.heads[k]) << c.uni << " " << c.npr << " " << k;
    EXPECT_EQ(l.thermal, c.thermal) << c.uni << " " << c.npr;
    EXPECT_EQ(l.bank, c.bank) << c.uni << " " << c.npr;
    EXPECT_EQ(l.format, c.format) << c.uni << " " << c.npr;
    EXPECT_EQ(l.height, c.thermal ? 140 : 70) << c.uni << " " << c.npr;
  }
}

// Dialog 131 as it shows for each unit and profile function: the caption of
// the first group, the headers, the thermal group and its grid (or the
// dialog cut under the first group, its buttons there), the bank
// angle (fixed, its box read-only) or the wavelength with its codeword.
TEST_F(Refinement, InstrumentalDialogGreyingByUnitAndProfile) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  struct greying_case {
    int uni, npr;
    const char* caption;
    const char* heads[4];
    bool thermal, bank;
  };
  const greying_case cases[] = {
      {0, 5, "2_Theta", {"Zero", "Displacement", "Transparency", "Wavelength"}, false, false},
      {0, 10, "2_Theta", {"Zero", "Displacement", "Transparency", "Wavelength"}, false, false},
      {1, 10, "T.O.F. (TOF vs D_Spacing -> Morvane)",
       {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", "2Theta(\u00ba)"}, true, true},
      {1, 9, "T.O.F. (TOF vs D_Spacing -> quadratic)", {"Zero", "Dtt1", "Dtt2", "2Theta(\u00ba)"}, false, true},
      {1, 13, "T.O.F. (TOF vs D_Spacing -> quadratic)", {"Zero", "Dtt1", "Dtt2", "2Theta(\u00ba)"}, false, true},
      {2, 10, "Energy", {"Zero", "Energy Pos.1", "Energy Pos.2", "2Theta(\u00ba)"}, false, true},
      {2, 5, "Energy", {"Zero", "Energy Pos.1", "Energy Pos.2", "2Theta(\u00ba)"}, false, true},
  };
  const int uni = tp::IXUNIT(1), npr = tp::NPROF(1);
  tp::TOFTET(1) = 145.5f;
  tp::GLB(9, 1) = 1.25f;
  tp::AGLB(9, 1) = 0.0f;
  tp::GLB(5, 1) = 0.5f;
  tp::AGLB(5, 1) = 1.0f;
  for (const greying_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uni) + " " + std::to_string(c.npr));
    tp::IXUNIT(1) = c.uni, tp::NPROF(1) = c.npr;
    watching_backend::seen().clear();
    script::add_answers({"cancel"});
    sr::dialog_refpat_instrumental(1);
    EXPECT_EQ(shown(131, 1345).text, c.caption);
    const auto g = shown(131, 1415).grid;
    ASSERT_TRUE(g);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g->columns[static_cast<size_t>(2 * k)].label, c.heads[k]) << k;
    // The thermal group and its grid are in the dialog only for them; cut
    // to its first group, the dialog has its buttons under that group.
    const auto& seen = watching_backend::seen();
    EXPECT_EQ(seen.count({131, 1050}), c.thermal ? 1u : 0u);
    EXPECT_EQ(seen.count({131, 1416}), c.thermal ? 1u : 0u);
    if (c.thermal) {
      EXPECT_TRUE(shown(131, 1416).grid->cell(7, 1)->has_value);
    }
    for (int b : {1, 2, 1342, 1343}) EXPECT_EQ(shown(131, b).y, c.thermal ? 114.0 : 44.0) << b;
    // Column 4: the bank angle, fixed with a read-only box, or the wavelength.
    EXPECT_EQ(g->columns[7].state, c.bank ? ReadOnly : Enabled);
    EXPECT_FLOAT_EQ(static_cast<float>(g->cell(7, 1)->rvalue), c.bank ? 145.5f : 1.25f);
    EXPECT_EQ(g->cell(8, 1)->ivalue, 0);
    EXPECT_EQ(g->cell(1, 1)->has_value, true);
  }
  tp::IXUNIT(1) = uni, tp::NPROF(1) = npr;
}

TEST_F(Refinement, IntegratedIntensityPhase) {
  ASSERT_TRUE(open_first([] {
    for (int j = 1; j <= tp::NPHASE; ++j)
      if (std::abs(tp::IRF(j, 1)) == 4 && tp::JCONTR(j, 1) == 1) return true;
    return false;
  }));
  int j = 1;
  while (!(std::abs(tp::IRF(j, 1)) == 4 && tp::JCONTR(j, 1) == 1)) ++j;
  // The Profile button opens this dialog for |Irf| 4.
  script::add_answers({"tab 104 1093 " + std::to_string(sr::phase_pages[j - 1]), "button 1271",
                       "cell 194 1369 3 1 0.0625", "cell 194 1369 4 1 1", "ok", "ok"});
  sr::info_refinement();
  EXPECT_TRUE(logged("Integrate Intensities: "));
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::PAR(j, 14, 1), 0.0625f);
  EXPECT_TRUE(refined(tp::APAR(j, 14, 1)));
  // An empty extinction cell: the message, nothing stored.
  const auto before = model_text();
  script::add_answers({"cell 194 1267 1 1 9.5", "cell 194 1369 5 1 x", "ok", "ok", "cancel"});
  sr::dialog_refpha_intensity(j, 1);
  EXPECT_TRUE(logged("Some fields are undefined"));
  EXPECT_EQ(model_text(), before);
}

TEST_F(Refinement, PhaseProfileValuesCodesAndAxes) {
  ASSERT_TRUE(open_first([] {
    return tp::N_PATT >= 1 && tp::NPHASE >= 1 && tp::JCONTR(1, 1) == 1 && std::abs(tp::IRF(1, 1)) != 4 &&
           tp::IXUNIT(1) == 0 && tp::NORI(1) < 2;
  }));
  // Through the Profile button: a new scale, the c axis ticked, a width and
  // a preferred-orientation value changed.
  const float b = tp::PAR(1, 2, 1);
  script::add_answers({"button 1271", "cell 200 1266 1 1 0.0125", "cell 200 1378 6 1 1", "cell 143 1381 5 1 0.0375",
                       "cell 287 1068 1 1 0.5", "ok", "ok"});
  sr::info_refinement();
  EXPECT_TRUE(logged("Profile Parameters: Phase    1 Pattern  1"));
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::PAR(1, 1, 1), 0.0125f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 2, 1), b);
  EXPECT_TRUE(refined(tp::APAR(1, 8, 1)));  // the codeword of c
  EXPECT_FLOAT_EQ(tp::PAR(1, 5, 1), 0.0375f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 12, 1), 0.5f);
  // An empty scale: its message, nothing stored; a bad width: message (1).
  const auto before = model_text();
  script::add_answers({"cell 200 1266 1 1 x", "cell 200 1266 3 1 7", "ok", "ok", "cancel"});
  sr::dialog_refpha_profile(1, 1);
  EXPECT_TRUE(logged("Undefine Scale or Overall Displacement parameters"));
  script::add_answers({"cell 143 1381 1 1 x", "ok", "ok", "cancel"});
  sr::dialog_refpha_profile(1, 1);
  EXPECT_TRUE(logged("Some fields are undefined (1)"));
  EXPECT_EQ(model_text(), before);
  // Ticking the second-wavelength box with an empty grid is refused.
  tp::IUVW(1) = 0;
  script::add_answers({"answer 143 1104 1", "ok", "ok", "cancel"});
  sr::dialog_refpha_profile(1, 1);
  EXPECT_TRUE(logged("Some fields are undefined (1)"));
  EXPECT_EQ(tp::IUVW(1), 0);
  // March-Dollase axes: three rows; five asked, the two new rows must be filled.
  tp::NORI(1) = 2;
  tp::Naxes(1, 1) = 3;
  script::clear_log();
  script::add_answers({"answer 287 1511 5", "ok", "ok", "cell 287 1069 1 4 1", "cell 287 1069 2 4 0",
                       "cell 287 1069 3 4 0", "cell 287 1069 4 4 1.5", "cell 287 1069 6 4 0.25", "cell 287 1069 1 5 0",
                       "cell 287 1069 2 5 1", "cell 287 1069 3 5 0", "cell 287 1069 4 5 2.5", "cell 287 1069 6 5 0.5",
                       "cell 287 1069 5 5 1", "ok"});
  sr::dialog_refpha_profile(1, 1);
  EXPECT_TRUE(logged("Some fields are undefined (3)"));
  EXPECT_EQ(tp::Naxes(1, 1), 5);
  EXPECT_FLOAT_EQ(tp::PAR(1, 83 + 10, 1), 2.5f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 83 + 10, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::PREF(1, 2, 5, 1), 1.0f);
}

TEST_F(Refinement, AtomDialogDispatchByJbt) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  const int jbt = tp::JBT(1);
  struct dispatch_case {
    int jbt;
    const char* shown;  // "" : nothing opens
  };
  const dispatch_case cases[] = {{0, "dialog 174"}, {-2, "dialog 174"}, {2, "dialog 174"},
                                 {1, "dialog 178"}, {4, "dialog 167"}, {5, "dialog 183"},
                                 {10, "dialog 185"}, {15, "dialog 189"}, {-15, "dialog 189"}, {3, ""}, {7, ""}, {16, ""}};
  for (const dispatch_case& c : cases) {
    tp::JBT(1) = c.jbt;
    script::clear_log();
    script::add_answers({*c.shown == 'd' ? "cancel" : "ok"});
    if (!*c.shown) platform::kit::kit().script.clear();
    sr::dialog_refpha_atoms(1);
    if (*c.shown) { EXPECT_TRUE(logged(c.shown)) << c.jbt; }
    else EXPECT_TRUE(script::log().empty() || !logged("dialog 174")) << c.jbt;
    EXPECT_EQ(script::answers_left(), 0u) << c.jbt;
  }
  tp::JBT(1) = jbt;
}

TEST_F(Refinement, AtomValuesCodesAndCountsOfAPhaseBeforeOthers) {
  // A file of three phases whose first holds atoms.
  ASSERT_TRUE(open_first([] {
    return tp::NPHASE >= 3 && tp::NATOM(1) >= 2 && (std::abs(tp::JBT(1)) == 0) && tp::NATOM(2) + tp::NATOM(3) >= 1;
  })) << "no fixture of three phases";
  struct atom_copy {
    std::string label, typ;
    float x, code;
    int nt;
  };
  auto phase_atoms = [](int p) {
    std::vector<atom_copy> v;
    int off = 0;
    for (int k = 1; k < p; ++k) off += tp::NATOM(k);
    for (int i = 1; i <= tp::NATOM(p); ++i)
      v.push_back({crystlib::rtrim(tp::ATEXT(off + i)), crystlib::rtrim(tp::NTYP(off + i)), tp::XL(off + i, 1),
                   tp::A(off + i, 1), tp::N_T(off + i)});
    return v;
  };
  auto same = [](const std::vector<atom_copy>& a, const std::vector<atom_copy>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].label != b[k].label || a[k].typ != b[k].typ || a[k].x != b[k].x ||
          tc::code_number(a[k].code) != tc::code_number(b[k].code) || a[k].nt != b[k].nt)
        return false;
    return true;
  };
  const auto p2 = phase_atoms(2), p3 = phase_atoms(3);
  const int n1 = tp::NATOM(1);
  // One more atom in phase 1, filled in; a value and a box of atom 1.
  const std::string row = std::to_string(n1 + 1);
  script::add_answers({"answer 174 1356 " + row, "cell 174 1353 1 " + row + " Qx", "cell 174 1353 2 " + row + " O",
                       "cell 174 1353 3 " + row + " 0.125", "cell 174 1353 5 " + row + " 0.25",
                       "cell 174 1353 7 " + row + " 0.375", "cell 174 1353 9 " + row + " 0.5",
                       "cell 174 1353 11 " + row + " 1.0", "cell 174 1353 3 1 0.0625", "cell 174 1353 4 1 1", "ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(tp::NATOM(1), n1 + 1);
  save_and_reread();
  ASSERT_EQ(tp::NATOM(1), n1 + 1);
  EXPECT_EQ(crystlib::rtrim(tp::ATEXT(n1 + 1)), "Qx");
  EXPECT_FLOAT_EQ(tp::XL(n1 + 1, 3), 0.375f);
  EXPECT_FLOAT_EQ(tp::XL(1, 1), 0.0625f);
  EXPECT_TRUE(refined(tp::A(1, 1)));
  EXPECT_TRUE(same(phase_atoms(2), p2));
  EXPECT_TRUE(same(phase_atoms(3), p3));
  // One atom fewer than at first: the later phases still keep theirs.
  script::add_answers({"answer 174 1356 " + std::to_string(n1 - 1), "ok"});
  sr::dialog_refpha_atoms(1);
  save_and_reread();
  EXPECT_EQ(tp::NATOM(1), n1 - 1);
  EXPECT_TRUE(same(phase_atoms(2), p2));
  EXPECT_TRUE(same(phase_atoms(3), p3));
  // A count beyond the model's capacity over all phases is refused.
  const int n2 = tp::NATOM(2);
  tp::NATOM(2) = tp::NATS - 400;
  const auto before = model_text();
  script::add_answers({"answer 174 1356 450", "ok", "ok", "cancel"});
  sr::dialog_refpha_atoms(1);
  EXPECT_TRUE(logged("at most " + std::to_string(tp::NATS)));
  EXPECT_EQ(tp::NATOM(1), n1 - 1);
  tp::NATOM(2) = n2;
  // A count the dialog cannot show, or below zero, is refused: it used to
  // read as 500 or 0 and drop the atoms beyond it.
  for (const char* count : {"501", "-1"}) {
    const auto kept = model_text();
    script::add_answers({std::string("answer 174 1356 ") + count, "ok", "ok", "cancel"});
    sr::dialog_refpha_atoms(1);
    EXPECT_TRUE(logged("The number of atoms is 0 to 500")) << count;
    EXPECT_EQ(model_text(), kept) << count;
  }
  // An undefined cell: the message, the dialog open, the model unchanged.
  const auto kept = model_text();
  script::add_answers({"cell 174 1353 5 1 x", "ok", "ok", "cancel"});
  sr::dialog_refpha_atoms(1);
  EXPECT_TRUE(logged("Some cells are undefined (II)"));
  EXPECT_EQ(model_text(), kept);
}

// A label or species typed of letters of several bytes is cut to its four
// bytes between letters (a cut inside a letter kept a broken character).
TEST_F(Refinement, AtomLabelsOfLettersOfSeveralBytesAreCutBetweenLetters) {
  ASSERT_TRUE(open_first([] { return tp::NPHASE >= 1 && tp::NATOM(1) >= 1 && tp::JBT(1) == 0; }));
  const struct {
    const char *typed, *label;
  } rows[] = {
      {"O\xc3\x96\xc3\x96" "1", "O\xc3\x96"},       // the second O-umlaut across the fourth byte
      {"\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac"},  // two euro signs, three bytes each
      {"O\xc3\x96" "1", "O\xc3\x96" "1"},           // four bytes: kept whole
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    script::add_answers({std::string("cell 174 1353 1 1 ") + r.typed, std::string("cell 174 1353 2 1 ") + r.typed, "ok"});
    sr::dialog_refpha_atoms(1);
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_EQ(crystlib::rtrim(tp::ATEXT(1)), r.label);
    EXPECT_EQ(crystlib::rtrim(tp::NTYP(1)), r.label);
  }
}

// Phase 1 gains an atom and its atom 1 is renamed: the restraints of phase 1
// take the new label, the restraint and the special form-factor record of
// phase 2's atom follow that atom, in the model and through Save and re-read.
// A count that would drop a restrained atom is refused.
TEST_F(Refinement, RestraintsAndFormFactorRecordsFollowTheirAtoms) {
  ASSERT_TRUE(open_copy(fs::path(TEST_DATA_DIR) / "engine" / "pcr" / "operators_magnetic_multi.pcr"));
  ASSERT_GE(tp::NPHASE, 3);
  ASSERT_EQ(tp::JBT(1), 0);
  ASSERT_EQ(tp::JBT(2), 0);
  const int n1 = tp::NATOM(1);
  ASSERT_GE(n1, 2);
  ASSERT_GE(tp::NATOM(2), 1);
  // Phase 2's first atom becomes a SASH atom with a record of its own.
  // Entering the atom grid again reshapes the other two.
  std::vector<std::string> a = {"cell 174 1353 2 1 SASH", "cell 174 1353 13 1 SpecFormFactor",
                                "cell 174 1353 1 1 " + crystlib::rtrim(tp::ATEXT(n1 + 1)), "cell 174 1354 1 1 0.5",
                                "cell 174 1355 1 1 Spherical", "cell 174 1355 6 1 1", "cell 174 1355 8 1 2",
                                "cell 174 1355 8 2 1", "cell 174 1355 8 3 -1"};
  add_unit_matrix(a);
  a.push_back("ok");
  script::add_answers(a);
  sr::dialog_refpha_atoms(2);
  // A distance between atoms 1 and n1 of phase 1, one between phase 2's atom
  // and its image one cell along a.
  const int p2 = n1 + 1;
  tp::NDIC(1) = 1;
  tp::CATOD(1, 1, 1) = tp::ATEXT(1), tp::CATOD(2, 1, 1) = tp::ATEXT(n1);
  tp::ISYMC(1, 1) = 1, tp::DIO(1, 1) = 2.5f, tp::SDIO(1, 1) = 0.01f;
  tp::NDIC(2) = 1;
  tp::CATOD(1, 2, 1) = tp::CATOD(2, 2, 1) = tp::ATEXT(p2);
  tp::ISYMC(2, 1) = 1, tp::TRANSL(1, 2, 1) = 1.0f, tp::DIO(2, 1) = 4.0f, tp::SDIO(2, 1) = 0.01f;
  save_and_reread();
  ASSERT_EQ(tp::P_dis(2, 1, 1), n1);
  ASSERT_EQ(tp::P_dis(1, 2, 1), p2);
  ASSERT_EQ(crystlib::rtrim(tp::NTYP(p2)), "SASH");
  auto record_of = [](int at) {
    const tp::ylmp_set_type& y = tp::sa_ylmp(tp::sp_pointers(at));
    return crystlib::rtrim(y.typ) + " " + std::to_string(y.ncoef) + " " + std::to_string(y.lmp(1, 1)) + " " +
           std::to_string(y.lmp(2, 1)) + " " + std::to_string(y.lmp(3, 1)) + " " + std::to_string(y.mat(2, 2));
  };
  const std::string record = record_of(p2);
  EXPECT_EQ(record, "ylmp 1 2 1 -1 " + std::to_string(1.0f));
  const float f1 = tp::XL(p2, 19);

  const std::string row = std::to_string(n1 + 1);
  script::add_answers({"answer 174 1356 " + row, "cell 174 1353 1 " + row + " Qx", "cell 174 1353 2 " + row + " O",
                       "cell 174 1353 3 " + row + " 0.125", "cell 174 1353 5 " + row + " 0.25",
                       "cell 174 1353 7 " + row + " 0.375", "cell 174 1353 9 " + row + " 0.5",
                       "cell 174 1353 11 " + row + " 1.0", "cell 174 1353 1 1 Rn1", "ok"});
  sr::dialog_refpha_atoms(1);
  ASSERT_EQ(script::answers_left(), 0u);
  // In the model: phase 2's restraint names its atom's new number.
  EXPECT_EQ(tp::P_dis(1, 2, 1), p2 + 1);
  EXPECT_EQ(tp::P_dis(2, 2, 1), p2 + 1);
  EXPECT_EQ(crystlib::rtrim(tp::CATOD(1, 1, 1)), "Rn1");
  save_and_reread();
  EXPECT_FALSE(logged("Error Message"));
  ASSERT_EQ(tp::NATOM(1), n1 + 1);
  EXPECT_EQ(tp::P_dis(1, 1, 1), 1);
  EXPECT_EQ(tp::P_dis(2, 1, 1), n1);
  EXPECT_EQ(tp::P_dis(1, 2, 1), p2 + 1);
  EXPECT_FLOAT_EQ(tp::DIO(2, 1), 4.0f);
  EXPECT_EQ(crystlib::rtrim(tp::NTYP(p2 + 1)), "SASH");
  EXPECT_EQ(tp::N_T(p2 + 1), 4);
  EXPECT_FLOAT_EQ(tp::XL(p2 + 1, 19), f1);
  EXPECT_EQ(record_of(p2 + 1), record);

  // Two atoms fewer would drop atom n1, which phase 1's restraint names.
  const auto kept = model_text();
  script::add_answers({"answer 174 1356 " + std::to_string(n1 - 1), "ok", "ok", "cancel"});
  sr::dialog_refpha_atoms(1);
  EXPECT_TRUE(logged("The distance restraint 1 names the atom " + crystlib::rtrim(tp::ATEXT(n1))));
  EXPECT_EQ(tp::NATOM(1), n1 + 1);
  EXPECT_EQ(model_text(), kept);
}

TEST_F(Refinement, AnisotropicAndSpecialFormFactorAtoms) {
  ASSERT_TRUE(open_first([] { return tp::NPHASE >= 1 && tp::NATOM(1) >= 2 && tp::JBT(1) == 0 && tp::N_T(1) == 0 && tp::N_T(2) == 0; }));
  const int spher = tp::n_spher;
  // Atom 1 becomes a SASH atom with a special form factor, atom 2 anisotropic.
  std::vector<std::string> a = {"cell 174 1353 2 1 SASH", "cell 174 1353 13 1 SpecFormFactor",
                                "cell 174 1353 13 2 Anisotropic", "cell 174 1354 3 1 0.75", "cell 174 1354 4 1 1",
                                "cell 174 1354 1 2 0.0125", "cell 174 1355 1 1 Cubic"};
  add_unit_matrix(a);
  // Thirteen coefficients are refused, two are taken.
  a.push_back("cell 174 1355 6 1 13");
  a.push_back("ok");
  a.push_back("ok");
  a.push_back("cell 174 1355 6 1 2");
  for (const char* c : {"cell 174 1355 8 1 4", "cell 174 1355 9 1 6", "cell 174 1355 8 2 1", "cell 174 1355 9 2 3", "ok"})
    a.push_back(c);
  script::add_answers(a);
  sr::dialog_refpha_atoms(1);
  EXPECT_TRUE(logged("at most 12 coefficients"));
  EXPECT_EQ(script::answers_left(), 0u);
  save_and_reread();
  EXPECT_EQ(crystlib::rtrim(tp::NTYP(1)), "SASH");
  EXPECT_EQ(tp::N_T(1), 4);
  EXPECT_FLOAT_EQ(tp::XL(1, 20), 0.75f);
  EXPECT_TRUE(refined(tp::A(1, 20)));
  EXPECT_EQ(tp::n_spher, spher + 1);
  const tp::ylmp_set_type& y = tp::sa_ylmp(tp::sp_pointers(1));
  EXPECT_EQ(y.typ, "klj ");
  EXPECT_EQ(y.ncoef, 2);
  EXPECT_EQ(y.lmp(1, 2), 6);
  EXPECT_EQ(y.lmp(2, 1), 1);
  EXPECT_FLOAT_EQ(y.mat(2, 2), 1.0f);
  EXPECT_EQ(tp::N_T(2), 2);
  EXPECT_FLOAT_EQ(tp::XL(2, 13), 0.0125f);
  EXPECT_FLOAT_EQ(tp::XL(2, 4), 0.0f);  // an anisotropic atom has no B
  // Open and OK again: the atoms and the record stay as they are.
  const auto before = model_text();
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(model_text(), before);
}

TEST(RefinementLayout, ProfileShapeGridByProfileFunction) {
  struct shape_case {
    std::vector<int> nprs;
    std::vector<std::string> heads;  // "-": the resource's own
    std::vector<int> slots;
    int ro_from;
  };
  const shape_case cases[] = {
      {{0, 1, 2, 3}, {" ", " ", " ", " "}, {0, 0, 0, 0}, 1},
      {{4}, {"Eta_0", "X", "Y", "Shp1"}, {17, 15, 16, 41}, 9},
      {{5, 12}, {"Eta_0", "X", " ", " "}, {17, 15, 0, 0}, 5},
      {{6}, {"m_0", "X", "Y", " "}, {17, 15, 16, 0}, 7},
      {{7}, {"X", "Y", "SZ", " "}, {15, 16, 51, 0}, 7},
      {{8, 9, 10}, {"Shp1", "Shp2", " ", " "}, {41, 42, 0, 0}, 5},
      {{11}, {"Eta_0l", "X_l", "Eta_0r", "X_r"}, {17, 15, 49, 50}, 9},
      {{13}, {"-", "-", "-", "-"}, {0, 0, 0, 0}, 9},
  };
  for (const shape_case& c : cases)
    for (int npr : c.nprs) {
      const sr::shape_row r = sr::shape_layout(npr);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.heads[k] ? std::string(r.heads[k]) : std::string("-"), c.heads[static_cast<size_t>(k)]) << npr << " " << k;
        EXPECT_EQ(r.slots[k], c.slots[static_cast<size_t>(k)]) << npr << " " << k;
      }
      EXPECT_EQ(r.ro_from, c.ro_from) << npr;
    }
}

TEST_F(Refinement, FiveHundredAtomsOkUnchangedThenOneLess) {
  ASSERT_TRUE(open_copy(fs::path(TEST_DATA_DIR) / "editor" / "atoms500.pcr"));
  ASSERT_EQ(tp::NATOM(1), 500);
  const auto before = model_text();
  for (int j = 1; j <= tp::NPHASE; ++j) {
    script::add_answers({"ok"});
    sr::dialog_refpha_atoms(j);
  }
  script::add_answers({"ok"});
  sr::info_refinement();
  EXPECT_EQ(model_text(), before);
  EXPECT_FALSE(logged("Error Message"));
  // Atom 500 removed: the Zn atom of phase 2 moves down and keeps its codes.
  const float zn_code = tp::A(501, 4);
  script::add_answers({"answer 174 1356 499", "ok"});
  sr::dialog_refpha_atoms(1);
  save_and_reread();
  EXPECT_EQ(tp::NATOM(1), 499);
  EXPECT_EQ(crystlib::rtrim(tp::ATEXT(500)), "Zn");
  EXPECT_EQ(tc::code_number(tp::A(500, 4)) != 0, tc::code_number(zn_code) != 0);
  EXPECT_EQ(tp::N_T(495), 2);  // an anisotropic atom keeps its kind and betas
  EXPECT_FLOAT_EQ(tp::XL(495, 15), 0.003f);
}

TEST(RefinementResources, EveryDialogNumberOnce) {
  std::map<int, int> seen;
  for (const auto& f : scrivel::resources()) ++seen[f.id];
  for (const auto& [id, n] : seen) EXPECT_EQ(n, 1) << "dialog " << id;
}

TEST_F(Refinement, EveryHelpPageExists) {
  const std::string man = SCRIVEL_HTMAN_DIR;
  for (const std::string& p : sr::help_pages()) EXPECT_TRUE(platform::os::file_exists(man + "/" + p)) << p;
}

}  // namespace
