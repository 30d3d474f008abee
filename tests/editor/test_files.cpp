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

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_par_win.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"
#include "engine/zv_pcr.h"
#include "platform/os/os.h"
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

// Every control file of the fixtures and the examples.
std::vector<fs::path> every_control_file() {
  std::vector<fs::path> files;
  for (const fs::path& root : {fs::path(TEST_DATA_DIR), fs::path(EXAMPLES_DIR)})
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".pcr") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A copy of the control file's folder in its own scratch folder: the copy
// of the control file.
fs::path copy_job(const fs::path& src, const fs::path& into) {
  fs::create_directories(into);
  for (const auto& e : fs::directory_iterator(src.parent_path()))
    if (e.is_regular_file()) fs::copy_file(e.path(), into / e.path().filename(), fs::copy_options::overwrite_existing);
  return into / src.filename();
}

// The job as the engine sees it: the control file read as a run with its
// code reads it, the codes decoded and rebuilt, and the lines its writer
// gives for that model (every value and code of the job); false when the
// engine refuses the file.
bool engine_view(const fs::path& pcr, std::vector<std::string>& lines) {
  namespace su = crystlib::string_utilities;
  namespace tc = engine::tessival_codes;
  lines.clear();
  su::iErr_fmt = 0;
  try {
    if (pcr_phase_test::read_file(pcr, pcr.stem().string()) != 0 || ti::file_error) return false;
    tc::mod_codes();
    if (su::iErr_fmt != 0) return false;
    tc::restore_codes();
    return engine::read_pcr_mod::detail::pcr_text(0, 0, lines);
  } catch (const crystlib::program_stop&) {
    crystlib::units::close_unit(1);
    return false;
  }
}

// Open and Save at once in the editor; false when the editor refuses the file.
bool open_and_save(const fs::path& pcr) {
  ti::FILENAM = (pcr.parent_path() / pcr.stem()).string();
  script::add_answers({"ok", "ok", "ok", "ok"});  // error boxes of files the editor refuses
  if (!si::read_pcrfile()) return false;
  const bool saved = si::save_pcrfile();
  si::close_pcrfile();
  return saved;
}

// A save without edits keeps the job: the engine sees the same values and
// codes in the saved file as in the file opened, whatever wrote it; and a
// file the engine's writer wrote saves to its own bytes.
TEST_F(Files, SaveWithoutEditsKeepsEveryValueAndTheWritersBytes) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  std::set<std::string> checked;
  int k = 0;
  for (const fs::path& src : every_control_file()) {
    SCOPED_TRACE(src.string());
    const fs::path copy = copy_job(src, dir.path() / ("job" + std::to_string(k++)));
    fs::current_path(copy.parent_path());
    std::vector<std::string> before, after;
    if (!engine_view(copy, before)) continue;
    if (!open_and_save(copy)) continue;
    ASSERT_TRUE(engine_view(copy, after));
    EXPECT_EQ(after, before);
    // The writer's own file of the job.
    ASSERT_EQ(crystlib::units::write_file_replacing(copy.string(), before), 0);
    const std::string written = slurp(copy);
    ASSERT_TRUE(open_and_save(copy));
    EXPECT_EQ(slurp(copy), written);
    checked.insert(src.filename().string());
    fs::current_path(old_dir);
  }
  // Jobs without automatic numbering, with it, with several patterns.
  for (const char* f : {"sic_zn.pcr", "al2o3.pcr", "joint.pcr", "mnf2.pcr"}) EXPECT_EQ(checked.count(f), 1u) << f;
}

// The control files the built engine rewrote at the end of a run (with the
// run's chi2 and R_Bragg in their comments) save to the same bytes.
TEST_F(Files, ControlFilesTheEngineRewroteSaveToTheSameBytes) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  std::set<std::string> checked;
  int k = 0;
  for (const fs::path& src : every_control_file()) {
    SCOPED_TRACE(src.string());
    const fs::path copy = copy_job(src, dir.path() / ("run" + std::to_string(k++)));
    const std::string given = slurp(copy);
    const auto run =
        platform::os::spawn_empty_input(TESSICON_PATH, {copy.stem().string()}, copy.parent_path().string(), true);
    ASSERT_TRUE(run.started);
    const std::string rewritten = slurp(copy);
    if (run.exit_status != 0 || rewritten == given) continue;
    fs::current_path(copy.parent_path());
    ASSERT_TRUE(open_and_save(copy));
    EXPECT_EQ(slurp(copy), rewritten);
    checked.insert(src.filename().string());
    fs::current_path(old_dir);
  }
  for (const char* f : {"sic_zn.pcr", "al2o3.pcr", "joint.pcr", "mnf2.pcr"}) EXPECT_EQ(checked.count(f), 1u) << f;
}

// The R_Bragg comment of a rewritten control file is kept over a save when
// it holds a number; one edited by hand into no finite number is not taken
// (the saved comment shows the model's 0.00) and does not stop the save.
TEST_F(Files, RBraggCommentsThatHoldNoFiniteNumberDoNotReachTheSavedFile) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "al2o3_neutron" / "al2o3.pcr";
  const std::string given = "  ==> Current R_Bragg for Pattern#  1:     0.00";
  struct row {
    const char* value;   // the comment's value in the opened file
    const char* saved;   // the value the saved comment shows
  };
  const row rows[] = {{"    7.42", "    7.42"}, {"     NaN", "    0.00"}, {"Infinity", "    0.00"},
                      {"    -Inf", "    0.00"}, {" nan(12)", "    0.00"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.value);
    std::string text = slurp(src);
    const auto at = text.find(given);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, given.size(), given.substr(0, given.size() - 8) + r.value);
    const fs::path job = dir.write("job.pcr", text);
    fs::current_path(dir.path());
    ASSERT_TRUE(open_and_save(job));
    EXPECT_NE(slurp(job).find(given.substr(0, given.size() - 8) + r.saved + "\n"), std::string::npos);
    fs::current_path(old_dir);
  }
}

// The line after the first line of a file that begins with the text.
std::string line_after(const fs::path& p, const std::string& head) {
  std::istringstream in(slurp(p));
  for (std::string l; std::getline(in, l);)
    if (l.rfind(head, 0) == 0 && std::getline(in, l)) return crystlib::rtrim(l);
  return "?";
}

// Edits keep the job's numbering flag: without automatic numbering (Aut 0)
// a code the site symmetry would forbid stays, no number moves, and a value
// newly marked for refinement (code 1) takes the next number; with it (Aut
// 1) the same mark is numbered and the symmetry step applies.
TEST_F(Files, EditsKeepTheNumberingFlagOfTheJob) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  struct row {
    int aut;
    const char* si_codes;  // the code line of the Si atom after the save
  };
  const row rows[] = {
      {0, "               71.00     0.00     0.00   101.00      0.00"},
      {1, "                0.00     0.00     0.00   101.00      0.00"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("Aut " + std::to_string(r.aut));
    std::string text = slurp(src);
    const std::string job_flags = "   0   7   2   9   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
    ASSERT_NE(text.find(job_flags), std::string::npos);
    const std::string flags = job_flags.substr(0, job_flags.size() - 2) + std::to_string(r.aut) + "\n";
    text.replace(text.find(job_flags), job_flags.size(), flags);
    const fs::path job = dir.write("job.pcr", text);
    fs::copy_file(src.parent_path() / "sic_zn.dat", dir.path() / "job.dat", fs::copy_options::overwrite_existing);
    ti::FILENAM = (dir.path() / "job").string();
    ASSERT_TRUE(si::read_pcrfile());
    tp::A(1, 1) = 71.0f;  // Si x, fixed by its site, given the number of another parameter
    tp::A(3, 5) = 1.0f;   // Zn occupancy marked for refinement
    ASSERT_TRUE(si::save_pcrfile());
    si::close_pcrfile();
    EXPECT_EQ(line_after(job, "!Job Npr Nph").back(), static_cast<char>('0' + r.aut));
    EXPECT_EQ(line_after(job, "Si   SI"), r.si_codes);
    EXPECT_EQ(line_after(job, "Zn   ZN"), "                0.00     0.00     0.00   151.00    221.00");
    EXPECT_NE(slurp(job).find("\n      22    !Number of refined parameters\n"), std::string::npos);
  }
}

// The editor manual's first refinement of the rutile template, whose codes
// are numbered by hand (Aut 0): the boxes ticked at each step (a code 1 in
// the model) take the next free numbers when the file is saved, one number a
// box, the count follows the highest number, and the codes set before keep
// theirs. b of the tetragonal cell stays unticked: the reading of the saved
// file gives it the code of a. x and y of O get numbers of their own, which
// the manual then ties in the Constraints dialog.
TEST_F(Files, TheManualsFirstRefinementNumbersTheTickedBoxes) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "rutile_xy";
  fs::copy_file(src / "rutile.pcr", dir.path() / "rutile.pcr");
  fs::copy_file(src / "rutile.dat", dir.path() / "rutile.dat");
  const fs::path job = dir.path() / "rutile.pcr";
  struct step {
    const char* what;
    std::vector<float*> (*ticks)();
    const char* count;    // the line of the number of refined parameters after the save
    const char* cell;     // the codes line of the cell after the save
    const char* ti_codes; // the codes line of Ti
    const char* o_codes;  // the codes line of O
  };
  const step steps[] = {
      {"cell", [] { return std::vector<float*>{&tp::APAR(1, 6, 1), &tp::APAR(1, 8, 1)}; },
       "       7    !Number of refined parameters", "   61.00000    0.00000   71.00000    0.00000    0.00000    0.00000",
       "                0.00     0.00     0.00     0.00      0.00", "                0.00     0.00     0.00     0.00      0.00"},
      {"positions and B",
       [] { return std::vector<float*>{&tp::A(2, 1), &tp::A(2, 2), &tp::A(1, 4), &tp::A(2, 4)}; },
       "      11    !Number of refined parameters", "   61.00000   61.00000   71.00000    0.00000    0.00000    0.00000",
       "                0.00     0.00     0.00    81.00      0.00", "               91.00   101.00     0.00   111.00      0.00"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    ti::FILENAM = (dir.path() / "rutile").string();
    ASSERT_TRUE(si::read_pcrfile());
    for (float* code : s.ticks()) *code = 1.0f;
    ASSERT_TRUE(si::save_pcrfile());
    si::close_pcrfile();
    EXPECT_EQ(line_after(job, "!Job Npr Nph").back(), '0');
    EXPECT_NE(slurp(job).find("\n" + std::string(s.count) + "\n"), std::string::npos) << slurp(job);
    EXPECT_EQ(line_after(job, "   4.590000   4.590000   2.955000"), s.cell);
    EXPECT_EQ(line_after(job, "Ti   TI"), s.ti_codes);
    EXPECT_EQ(line_after(job, "O    O "), s.o_codes);
    // The codes of the template's first step keep their numbers.
    EXPECT_EQ(line_after(job, "!  Zero    Code"), "  0.00000  11.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0");
    EXPECT_EQ(line_after(job, " 0.50000E-02"), "    51.00000     0.000     0.000     0.000     0.000     0.000");
  }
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

// Save As to a name that cannot be written (a folder that does not exist,
// a folder standing in the file's place): the error box, nothing made
// there, and the model keeps the code of its own file, which the next Save
// writes (the failed name had become the job's code, so that Save and
// Close wrote to it again and the file opened was left behind).
TEST_F(Files, SaveAsThatCannotWriteKeepsTheJobsOwnName) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  if (!fs::exists(src)) GTEST_SKIP() << "no example";
  fs::copy_file(src, dir.path() / "job.pcr");
  fs::create_directory(dir.path() / "blocked.pcr");
  std::ofstream(dir.path() / "blocked.pcr" / "inside") << "x";
  for (const fs::path& chosen : {dir.path() / "none" / "next.pcr", dir.path() / "blocked.pcr"}) {
    SCOPED_TRACE(chosen.string());
    ti::FILENAM = (dir.path() / "job").string();
    ASSERT_TRUE(si::read_pcrfile());
    tp::TITLE = "edited for " + chosen.filename().string();
    script::clear_log();
    script::add_answers({"file " + chosen.string(), "ok"});
    si::saveas_pcrfile();
    EXPECT_TRUE(logged("message_box \"Error Message\" \"Error writing file: " + chosen.string()));
    EXPECT_EQ(ti::FILENAM, (dir.path() / "job").string());
    EXPECT_FALSE(si::saved_data());
    EXPECT_FALSE(fs::exists(dir.path() / "none"));
    EXPECT_EQ(slurp(dir.path() / "blocked.pcr" / "inside"), "x");
    ASSERT_TRUE(si::save_pcrfile());
    EXPECT_NE(slurp(dir.path() / "job.pcr").find("edited for " + chosen.filename().string()), std::string::npos);
    si::close_pcrfile();
  }
  // A new model saved the first time to such a name stays without one.
  si::new_pcrfile();
  script::add_answers({"file " + (dir.path() / "none" / "new.pcr").string(), "ok"});
  EXPECT_FALSE(si::save_pcrfile());
  EXPECT_TRUE(ti::FILENAM.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "none"));
}

TEST_F(Files, MissingFileAndTheFileTimeCheck) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  ti::FILENAM = (dir.path() / "none").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_pcrfile());
  // An error box: its exclamation icon and OK (style 48).
  EXPECT_TRUE(logged("The required input file wasn't found => " + (dir.path() / "none.pcr").string() + "\" style 48"));
  EXPECT_TRUE(ti::FILENAM.empty());
  // A folder of the file's name is named as such.
  fs::create_directory(dir.path() / "folder.pcr");
  ti::FILENAM = (dir.path() / "folder").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_pcrfile());
  EXPECT_TRUE(logged("The required input file wasn't found => " + (dir.path() / "folder.pcr").string() +
                     " is a folder, not a file"));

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
  EXPECT_TRUE(logged("Re-load PCR File?\" style 36"));  // a question: its icon, Yes and No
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

// Save As writes the file named in the dialog, and only that file: a name
// with a full stop of its own gets ".pcr" after it (job.v2 was cut to job
// and replaced job.pcr, which stood beside it), a ".pcr" in any case is the
// extension, a name without one gets it.
TEST_F(Files, SaveAsWritesTheNameChosenAndNoOtherJob) {
  pcr_phase_test::scratch_dir dir("scrivel_save_names_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  if (!fs::exists(src)) GTEST_SKIP() << "no example";
  const fs::path folder = dir.path() / "run.2026 l'\xc3\xa9";
  fs::create_directories(folder);
  fs::copy_file(src, folder / "job.pcr");
  const std::string other = slurp(folder / "job.pcr");
  struct row {
    std::string chosen, written;
  };
  for (const row& r : {row{"job.v2", "job.v2.pcr"}, row{"my job.v2.v3", "my job.v2.v3.pcr"}, row{"next.PCR", "next.PCR"},
                       row{"plain", "plain.pcr"}, row{"x.y.pcr", "x.y.pcr"}}) {
    ti::FILENAM = (folder / "job").string();
    ASSERT_TRUE(si::read_pcrfile()) << r.chosen;
    tp::TITLE = "saved as " + r.chosen;
    script::add_answers({"file " + (folder / r.chosen).string()});
    si::saveas_pcrfile();
    EXPECT_EQ(ti::FILENAM, si::code_of((folder / r.written).string())) << r.chosen;
    EXPECT_NE(slurp(folder / r.written).find("saved as " + r.chosen), std::string::npos) << r.chosen;
    EXPECT_EQ(slurp(folder / "job.pcr"), other) << r.chosen;
  }
  EXPECT_FALSE(fs::exists(folder / "next.pcr"));
}

// The file dialog asks about the name typed; where the editor puts ".pcr"
// after it, a control file that stands under the name written is replaced
// only after a question (plain typed, plain.pcr, another job, was replaced
// in silence). No writes nothing and keeps the model and its code; Yes
// writes. A name typed with its ".pcr" was the dialog's to ask about. The
// first Save of a new model asks the same, and No leaves it unsaved.
TEST_F(Files, SaveAsAsksBeforeItReplacesTheFileItsExtensionNames) {
  pcr_phase_test::scratch_dir dir("scrivel_replace_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  if (!fs::exists(src)) GTEST_SKIP() << "no example";
  const fs::path folder = dir.path() / "my jobs";
  fs::create_directories(folder);
  fs::copy_file(src, folder / "job.pcr");
  const std::string former = "another job\n";
  struct row {
    std::string chosen, written;
    const char* answer;  // none where no question is asked
  };
  for (const row& r : {row{"plain", "plain.pcr", "no"}, row{"plain", "plain.pcr", "yes"},
                       row{"job.v2", "job.v2.pcr", "no"}, row{"x.pcr", "x.pcr", nullptr},
                       row{"fresh", "fresh.pcr", nullptr}}) {
    SCOPED_TRACE(r.chosen + " " + (r.answer ? r.answer : "-"));
    if (r.chosen != "fresh") std::ofstream(folder / r.written) << former;
    ti::FILENAM = (folder / "job").string();
    ASSERT_TRUE(si::read_pcrfile());
    tp::TITLE = "saved as " + r.chosen;
    script::clear_log();
    std::vector<std::string> answers = {"file " + (folder / r.chosen).string()};
    if (r.answer) answers.emplace_back(r.answer);
    script::add_answers(answers);
    si::saveas_pcrfile();
    EXPECT_EQ(logged("The file " + (folder / r.written).string() + " already exists."), r.answer != nullptr);
    const bool kept = r.answer && std::string(r.answer) == "no";
    EXPECT_EQ(slurp(folder / r.written) == former, kept);
    EXPECT_EQ(ti::FILENAM, kept ? (folder / "job").string() : si::code_of((folder / r.written).string()));
    EXPECT_EQ(si::saved_data(), !kept);
    si::model_loaded = false;
    fs::remove(folder / r.written);
  }
  si::new_pcrfile();
  std::ofstream(folder / "first.pcr") << former;
  script::add_answers({"file " + (folder / "first").string(), "no"});
  EXPECT_FALSE(si::save_pcrfile());
  EXPECT_TRUE(ti::FILENAM.empty());
  EXPECT_TRUE(si::model_loaded);
  EXPECT_EQ(slurp(folder / "first.pcr"), former);
  si::model_loaded = false;
}

// A control file whose extension is in capitals (next.PCR) is the job's file
// for the editor as it is for the engine, which runs the job by its code and
// finds it: Save As over it replaces it (a next.pcr was made beside it, which
// the engine then read in its place), Save, Open and the file-time check
// use it, and after a run of the engine, which rewrites it, the editor reads
// and saves the run's values there. Where a next.pcr stands, which the
// engine would read, Save As next.PCR is refused with a box and writes
// nothing (next.pcr was replaced without a question).
TEST_F(Files, ControlFileWithItsExtensionInCapitalsIsTheOneWritten) {
  pcr_phase_test::scratch_dir dir("scrivel_capitals_");
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr";
  if (!fs::exists(src)) GTEST_SKIP() << "no example";
  const fs::path folder = dir.path() / "jobs";
  fs::create_directories(folder);
  fs::copy_file(src, folder / "job.pcr");
  fs::copy_file(src.parent_path() / "sic_zn.dat", folder / "next.dat");
  std::ofstream(folder / "next.PCR") << "an older job\n";
  ti::FILENAM = (folder / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  tp::TITLE = "saved as next.PCR";
  script::add_answers({"file " + (folder / "next.PCR").string()});
  si::saveas_pcrfile();
  EXPECT_EQ(ti::FILENAM, (folder / "next").string());
  EXPECT_NE(slurp(folder / "next.PCR").find("saved as next.PCR"), std::string::npos);
  tp::TITLE = "saved again";
  ASSERT_TRUE(si::save_pcrfile());
  EXPECT_NE(slurp(folder / "next.PCR").find("saved again"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "next.pcr"));
  si::close_pcrfile();

  // Open by the dialog: the file chosen is read (it was not found).
  script::clear_log();
  script::add_answers({"file " + (folder / "next.PCR").string()});
  si::select_pcrfile();
  EXPECT_TRUE(si::model_loaded);
  EXPECT_FALSE(logged("wasn't found"));
  EXPECT_EQ(crystlib::trim(tp::TITLE), "saved again");
  // Another program's change of next.PCR is seen.
  const auto t0 = fs::last_write_time(folder / "next.PCR");
  fs::last_write_time(folder / "next.PCR", t0 + std::chrono::seconds(60));
  script::add_answers({"no"});
  si::was_modifypcr();
  EXPECT_TRUE(logged("Re-load PCR File?"));

  // The engine run by the code reads next.PCR and writes it again.
  const std::string saved = slurp(folder / "next.PCR");
  const auto run = platform::os::spawn_empty_input(TESSICON_PATH, {"next"}, folder.string(), true);
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_FALSE(fs::exists(folder / "next.pcr"));
  const std::string rewritten = slurp(folder / "next.PCR");
  EXPECT_NE(rewritten.find("saved again"), std::string::npos);
  EXPECT_NE(rewritten, saved);
  ASSERT_TRUE(si::read_pcrfile());
  ASSERT_TRUE(si::save_pcrfile());
  EXPECT_EQ(slurp(folder / "next.PCR"), rewritten);
  EXPECT_FALSE(fs::exists(folder / "next.pcr"));

  // A next.pcr beside it: the engine reads that one; Save As next.PCR is
  // refused, both files stay as they are and the model keeps its code.
  fs::copy_file(src, folder / "next.pcr");
  const std::string lower = slurp(folder / "next.pcr");
  ti::FILENAM = (folder / "job").string();
  ASSERT_TRUE(si::read_pcrfile());
  tp::TITLE = "not written";
  script::clear_log();
  script::add_answers({"file " + (folder / "next.PCR").string(), "ok"});
  si::saveas_pcrfile();
  EXPECT_TRUE(logged("The control file " + (folder / "next.pcr").string() + " stands beside the name chosen, " +
                     (folder / "next.PCR").string() + ": the engine runs the job by its code and would read " +
                     (folder / "next.pcr").string() + ". Nothing is written"));
  EXPECT_EQ(slurp(folder / "next.pcr"), lower);
  EXPECT_EQ(slurp(folder / "next.PCR"), rewritten);
  EXPECT_EQ(ti::FILENAM, (folder / "job").string());
  // Without a file of that name the control file written is next.PCR, no
  // next.pcr beside it.
  fs::remove(folder / "next.pcr");
  fs::remove(folder / "next.PCR");
  script::add_answers({"file " + (folder / "next.PCR").string()});
  si::saveas_pcrfile();
  EXPECT_NE(slurp(folder / "next.PCR").find("not written"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "next.pcr"));
}

TEST(FileNames, CodesAndFolders) {
  EXPECT_EQ(si::code_of("/data/x.y.pcr"), "/data/x.y");
  EXPECT_EQ(si::folder_of("/data/x.y.pcr"), "/data");
  EXPECT_EQ(si::code_of("/da.ta/x"), "/da.ta/x");
  EXPECT_EQ(si::code_of("sample"), "sample");
}

}  // namespace

namespace {

TEST_F(Files, MoreThanSevenPatternsAreRefused) {
  pcr_phase_test::scratch_dir dir("scrivel_files_");
  fs::copy_file(fs::path(TEST_DATA_DIR) / "editor" / "eight_patterns.pcr", dir.path() / "eight.pcr");
  ti::FILENAM = (dir.path() / "eight").string();
  script::add_answers({"ok"});
  EXPECT_FALSE(si::read_pcrfile());
  EXPECT_TRUE(logged("The editor has pages for 7 patterns: this file has 8"));
  EXPECT_FALSE(si::model_loaded);
  EXPECT_TRUE(ti::FILENAM.empty());  // no model, as after Close
}

}  // namespace
