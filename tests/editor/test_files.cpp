// The editor's control-file commands on the script backend: every control
// file of the fixtures and examples read and saved through the engine's
// reader and writer, the signed counts kept over saves, Save As and Cancel,
// a target that cannot be written, and the check for a file another program
// changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "editor/scrivel_files.h"
#include "editor/scrivel_par_win.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "editor_test_support.h"
#include "platform/script/script.h"
#include "test_pcr_phase_support.h"

namespace fs = std::filesystem;
namespace si = scrivel::scrivel_initialize;
namespace pw = scrivel::scrivel_par_win;
namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace script = platform::script;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Files : ::testing::Test {
  void SetUp() override {
    script::install();
    pw::var_sep = "/";
    pw::var_lastdir.clear();
    old_dir = fs::current_path();
  }
  void TearDown() override {
    si::model_loaded = false;  // the scratch folder is gone: nothing to save
    si::close_pcrfile();
    fs::current_path(old_dir);
    script::uninstall();
  }
  static bool logged(const std::string& part) { return editor_test::logged(part); }
  fs::path old_dir;
};

using editor_test::corpus;

TEST_F(Files, EveryReadableControlFileSavesStablyWithItsSignedCounts) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  int read = 0, signed_counts = 0;
  for (const fs::path& src : corpus()) {
    const fs::path copy = dir.path() / ("c" + std::to_string(read) + ".pcr");
    fs::copy_file(src, copy, fs::copy_options::overwrite_existing);
    for (const auto& e : fs::directory_iterator(src.parent_path()))
      if (e.is_regular_file() && e.path().extension() != ".pcr")
        fs::copy_file(e.path(), dir.path() / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::current_path(dir.path());
    ti::FILENAM = (dir.path() / copy.stem()).string();
    script::add_answers({"ok", "ok", "ok", "ok"});  // error boxes of files the engine refuses
    if (!si::read_pcrfile()) continue;
    ++read;
    EXPECT_TRUE(si::saved_data()) << src;  // an unedited model is its file
    std::vector<int> nba, nvk;
    for (int i = 1; i <= tp::N_PATT; ++i) nba.push_back(tp::NBCKGD(i));
    for (int i = 1; i <= tp::NPHASE; ++i) nvk.push_back(tp::NVK(i));
    for (int n : nba) signed_counts += n < 0;
    std::string first;
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(si::save_pcrfile()) << src;
      const std::string text = slurp(copy);
      if (round == 0) first = text;
      EXPECT_EQ(text, first) << src << " round " << round;
      ASSERT_TRUE(si::read_pcrfile()) << src;
      std::vector<int> nba2, nvk2;
      for (int i = 1; i <= tp::N_PATT; ++i) nba2.push_back(tp::NBCKGD(i));
      for (int i = 1; i <= tp::NPHASE; ++i) nvk2.push_back(tp::NVK(i));
      EXPECT_EQ(nba2, nba) << src;
      EXPECT_EQ(nvk2, nvk) << src;
    }
    si::close_pcrfile();
    fs::current_path(old_dir);
  }
  EXPECT_GE(read, 30);
  EXPECT_GE(signed_counts, 1);
}

TEST_F(Files, SaveAsCancelWritesNothingAndAReadOnlyTargetKeepsItsFile) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  if (!fs::exists(src)) GTEST_SKIP() << "no example";
  fs::copy_file(src, dir.path() / "job.pcr");
  ti::FILENAM = (dir.path() / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  const std::string before = slurp(dir.path() / "job.pcr");
  script::add_answers({"cancel"});
  si::saveas_pcrfile();
  EXPECT_EQ(slurp(dir.path() / "job.pcr"), before);
  EXPECT_EQ(ti::FILENAM, (dir.path() / "job").string());

  // Edit, Save, edit again, Close: the second edits are saved too.
  tp::TITLE = "first edit";
  ASSERT_TRUE(si::save_pcrfile());
  EXPECT_TRUE(si::saved_data());
  tp::TITLE = "second edit";
  EXPECT_FALSE(si::saved_data());
  si::close_pcrfile();
  EXPECT_NE(slurp(dir.path() / "job.pcr").find("second edit"), std::string::npos);
  EXPECT_FALSE(si::model_loaded);
  EXPECT_TRUE(ti::FILENAM.empty());

  // A target that cannot be replaced (a folder holding a file stands in its
  // place): an error box, nothing changed there, the model kept.
  ti::FILENAM = (dir.path() / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  fs::create_directory(dir.path() / "blocked.pcr");
  std::ofstream(dir.path() / "blocked.pcr" / "inside") << "x";
  ti::FILENAM = (dir.path() / "blocked").string();
  tp::TITLE = "not written";
  script::add_answers({"ok"});
  EXPECT_FALSE(si::save_pcrfile());
  EXPECT_TRUE(logged("message_box \"Error Message\""));
  EXPECT_EQ(slurp(dir.path() / "blocked.pcr" / "inside"), "x");
  EXPECT_TRUE(si::model_loaded);
  EXPECT_FALSE(si::saved_data());
  ti::FILENAM = (dir.path() / "job").string();
  EXPECT_TRUE(si::save_pcrfile());
}

TEST_F(Files, MissingFileAndTheFileTimeCheck) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  ti::FILENAM = (dir.path() / "none").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_pcrfile());
  EXPECT_TRUE(logged("The required input file wasn't found"));
  EXPECT_TRUE(ti::FILENAM.empty());

  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  if (!fs::exists(src)) GTEST_SKIP() << "no example";
  const fs::path job = dir.path() / "job.pcr";
  fs::copy_file(src, job);
  ti::FILENAM = (dir.path() / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  const auto t0 = fs::last_write_time(job);
  si::was_modifypcr();  // unchanged: no question
  // An older copy: no question.
  fs::last_write_time(job, t0 - std::chrono::seconds(60));
  si::was_modifypcr();
  EXPECT_FALSE(logged("Re-load PCR File?"));
  // A later time: the question; No keeps the model and it does not come back.
  fs::last_write_time(job, t0 + std::chrono::seconds(60));
  script::add_answers({"no"});
  si::was_modifypcr();
  EXPECT_TRUE(logged("Re-load PCR File?"));
  script::clear_log();
  si::was_modifypcr();
  EXPECT_FALSE(logged("Re-load PCR File?"));
  // The same time with another size: the question; Yes re-reads.
  const auto t1 = fs::last_write_time(job);
  std::ofstream(job, std::ios::app) << "\n";
  fs::last_write_time(job, t1);
  script::add_answers({"yes"});
  si::was_modifypcr();
  EXPECT_TRUE(logged("Re-load PCR File?"));
  EXPECT_TRUE(si::model_loaded);
}

TEST(FileNames, CodesAndFolders) {
  EXPECT_EQ(si::code_of("/data/x.y.pcr"), "/data/x.y");
  EXPECT_EQ(si::folder_of("/data/x.y.pcr"), "/data");
  EXPECT_EQ(si::code_of("/da.ta/x"), "/da.ta/x");
  EXPECT_EQ(si::code_of("sample"), "sample");
}

}  // namespace
