// The parameter model: run dimensions and the dimension file, the dimension
// listing, the initial values, and removing a pattern or a phase.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/afpd_par_reorder.h"
#include "engine/cellx.h"
#include "engine/dfinou.h"
#include "engine/form_fac_var.h"
#include "engine/prfx.h"
#include "engine/zv_init.h"
#include "test_run_control_support.h"
#include "test_work_arrays.h"

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
using namespace run_control_test;

namespace {

// An environment variable as the test sets it (nullopt: unset), restored
// afterwards.
class env_var {
 public:
  // The current value is copied into a string before set runs, because the text getenv points to
  // may change once setenv or unsetenv is called. If getenv returns null, old_ stays nullopt,
  // which later means "unset" rather than an empty string.
  env_var(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    set(value);
  }
  // Puts the earlier state back through the same set: a variable that did not exist is removed
  // again, one that did gets its old text. It runs at scope exit, so a failing ASSERT or an
  // exception caught further out still restores the environment.
  ~env_var() { set(old_); }

 private:
  void set(const std::optional<std::string>& v) {
    // The final 1 lets setenv overwrite an existing value. An empty string is set as an empty
    // variable, which differs from unsetting it with nullopt.
    if (v)
      setenv(name_, v->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A bare pointer, so the name passed in must outlive the object; the string literals used below
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

// TESSIVAL as the test sets it, with the configuration folders that follow
// it in the suite's rule ($TARQUIL, $XDG_CONFIG_HOME) kept inside the
// test's folder.
struct env_tessival {
  // The configuration folder is made absolute from the directory current at construction. A test
  // that wants it inside its scratch folder therefore enters that folder first and builds this
  // object afterwards.
  explicit env_tessival(const std::optional<std::string>& value, const std::string& xdg = "xdg")
      : tessival("TESSIVAL", value), tarquil("TARQUIL", std::nullopt),
        xdg_home("XDG_CONFIG_HOME", (std::filesystem::current_path() / xdg).string()) {}
  // The three variables are set in this order and restored in reverse when the object is
  // destroyed.
  env_var tessival, tarquil, xdg_home;
};

using test_work_arrays::standard_dimensions;

// The order here is fixed: points, reflections, parameters, overlaps. Expected lists below follow
// it even where a file gives its lines in another order.
std::vector<int> dims() { return {tp::MaxPOINT, tp::MaxREFLT, tp::MaxPARAM, tp::MaxOVERL}; }

// What a static object of another source file sees of the model while the
// program's static objects are built: the model is built before them, with
// its fixed dimensions, whatever the order in which the files are linked.
struct model_at_start {
  // Sizes copied while the constructor runs, not references to the model, so the test can later
  // see what was there during start-up.
  int pattern_slots, phase_slots, atom_rows, atom_params;
  std::size_t texts;
  model_at_start()
      : pattern_slots(tp::NPTS.size()), phase_slots(tp::NATOM.size()), atom_rows(tp::XL.size(1)),
        atom_params(tp::XL.size(2)), texts(static_cast<std::size_t>(tp::PAGE_TEXT.size())) {}
};
// A namespace-scope object with a constructor that runs code, so it is built during static
// initialization, before any test body. Reading the sizes inside the test instead would pass even
// if the model were built too late.
const model_at_start seen_at_start;

TEST(ModelAtStart, StaticObjectsOfOtherFilesFindTheModelBuilt) {
  EXPECT_EQ(seen_at_start.pattern_slots, tp::NPATT);
  EXPECT_EQ(seen_at_start.phase_slots, tp::NPHT);
  EXPECT_EQ(seen_at_start.atom_rows, tp::NATS);
  EXPECT_EQ(seen_at_start.atom_params, tp::NAT_P);
  // PAGE_TEXT holds 960 text lines for each of the NPHT phase slots, and size() counts both
  // dimensions together.
  EXPECT_EQ(seen_at_start.texts, static_cast<std::size_t>(tp::NPHT) * 960);
}

// Each row is written to a fresh folder and read back. A row with values must set all four
// dimensions; a row without must stop the program with a message naming the line at fault and
// leave the dimensions alone.
TEST(DimensionFile, LinesGiveTheFourRunDimensions) {
  struct row {
    const char* file;
    std::vector<int> values;  // empty: the file is refused
    const char* why;          // part of the message naming the line
  };
  const row rows[] = {
      {"MaxPOINT = 150000 ! points\nMaxREFLT=30000!\nMaxPARAM=600 !\nMaxOVERL=3000 !c\n", {150000, 30000, 600, 3000}, ""},
      {"150000 ! no name and no equals sign\n20000!\n500!\n2024!\n", {150000, 20000, 500, 2024}, ""},
      {"=7!\n=8!\n=9!\n=10!\nMaxPOINT=rubbish never read\n", {7, 8, 9, 10}, ""},
      {"MaxREFLT=1000!\nMaxPOINT=2000!\nMaxPARAM=300!\nMaxOVERL=400!\n", {2000, 1000, 300, 400}, ""},
      {"maxpoint=5!\nMaxREFLT=6!\nMaxPARAM=7!\nMaxOVERL=8!\n", {5, 6, 7, 8}, ""},
      {"MaxPOINT=150000\nMaxREFLT=1!\nMaxPARAM=1!\nMaxOVERL=1!\n", {}, "line 1: no \"!\" after the value"},
      {"MaxPOINT=1!\n! MaxREFLT=5\nMaxPARAM=1!\nMaxOVERL=1!\n", {}, "line 2: no integer"},
      {"MaxPOINT=1!\nMaxREFLT=1!\nMaxPARAM=abc!\nMaxOVERL=1!\n", {}, "line 3: no integer"},
      {"MaxPOINT=1!\nMaxREFLT=1!\nMaxPARAM=12.5!\nMaxOVERL=1!\n", {}, "line 3: no integer"},
      {"MaxPOINT=1!\nMaxREFLT=1!\nMaxPARAM=1!\nMaxOVERL=0!\n", {}, "line 4: a dimension must be greater than zero"},
      {"MaxPOINT=-5!\n", {}, "line 1: a dimension must be greater than zero"},
      {"MaxPOINT=1!\nMaxREFLT=46340!\nMaxPARAM=1!\nMaxOVERL=1!\n", {1, 46340, 1, 1}, ""},
      {"MaxPOINT=1!\nMaxREFLT=46341!\nMaxPARAM=1!\nMaxOVERL=1!\n", {}, "line 2: MaxREFLT can be at most 46340"},
      {"MaxPOINTS=5!\nMaxREFLT=1!\nMaxPARAM=1!\nMaxOVERL=1!\n", {}, "line 1: unknown dimension name"},
      {"MaxPOINT=5!\nMaxPOINT=1!\nMaxPARAM=1!\nMaxOVERL=1!\n", {}, "line 2: the dimension is given twice"},
      {"MaxPOINT=5!\nMaxREFLT=1!\nMaxPARAM=1!\n", {}, "line 4: the line is missing"},
      {"MaxPOINT=99999999999!\nMaxREFLT=1!\nMaxPARAM=1!\nMaxOVERL=1!\n", {}, "line 1: no integer"},
  };
  // TESSIVAL and TARQUIL are unset for the whole loop, so a setting of the machine running the
  // tests cannot supply another dimension file.
  env_tessival env(std::nullopt);
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    scratch_dir dir("dimfile");
    write_file("tessival.dim", r.file);
    standard_dimensions();
    tp::MaxPARAM = 1234;
    // Built before the read, since the message is written while read_dimensions runs and before it
    // throws.
    console_capture console;
    if (!r.values.empty()) {
      ASSERT_NO_THROW(tp::read_dimensions());
      EXPECT_EQ(dims(), r.values);
    } else {
      EXPECT_THROW(tp::read_dimensions(), crystlib::program_stop);
      std::string out = console.text();
      // The search starts at the fixed beginning of the message and runs on into the row's reason,
      // so both the file name and the line number have to match.
      EXPECT_NE(out.find(" => Error reading the dimension file tessival.dim, " + std::string(r.why)), std::string::npos)
          << out;
      EXPECT_EQ(tp::MaxPARAM, 1234);  // nothing is taken from a refused file
    }
  }
  // The dimensions are shared by all tests of the program, and the last row leaves 1234 in
  // MaxPARAM.
  standard_dimensions();
}

// The blocks depend on their order. Files are added as the test goes on: first one reached through
// TESSIVAL alone, then one in the suite's configuration folder, last one in the current directory.
// Moving a block up would change which file it finds.
TEST(DimensionFile, WhereTheFileIsFound) {
  standard_dimensions();
  scratch_dir dir("dimwhere");
  write_file("conf/tessival.dim", "1!\n2!\n3!\n4!\n");
  const std::string conf = (dir.path() / "conf").string();
  {
    env_tessival env(std::nullopt);  // no file at all: the standard values
    // Spoils one value first, so the check proves that a read without a file puts the standard
    // values back instead of leaving the dimensions untouched.
    tp::MaxPOINT = 1;
    tp::read_dimensions();
    EXPECT_EQ(dims(), (std::vector<int>{70000, 20000, 500, 2024}));
  }
  // The folder may be given bare or with either slash at its end; all three spellings must lead to
  // the same file.
  for (const std::string& value : {conf, conf + "/", conf + "\\"}) {
    SCOPED_TRACE(value);
    env_tessival env(value);
    // Each round starts from the standard values, otherwise the 1, 2, 3, 4 of the round before
    // would let a failed read pass.
    standard_dimensions();
    tp::read_dimensions();
    EXPECT_EQ(dims(), (std::vector<int>{1, 2, 3, 4}));
  }
  {
    env_tessival env("   ");  // blank: no folder of its own
    // The dimensions still hold 1, 2, 3, 4 from the loop above, so getting the standard values
    // shows that the blank setting found no file and that the read reset them.
    tp::read_dimensions();
    EXPECT_EQ(dims(), (std::vector<int>{70000, 20000, 500, 2024}));
  }
  {
    // Without TESSIVAL the suite's configuration folder of every program;
    // TESSIVAL, set, comes first.
    write_file("xdg/tessival/tessival.dim", "9!\n10!\n11!\n12!\n");
    // An unset and a blank TESSIVAL must both fall through to the xdg file (9 to 12), while the
    // conf folder takes precedence over it (1 to 4).
    for (const auto& [value, want] : {std::pair<std::optional<std::string>, std::vector<int>>{std::nullopt, {9, 10, 11, 12}},
                                      {std::string("  "), {9, 10, 11, 12}},
                                      {conf, {1, 2, 3, 4}}}) {
      SCOPED_TRACE(value.value_or("unset"));
      env_tessival env(value);
      standard_dimensions();
      tp::read_dimensions();
      EXPECT_EQ(dims(), want);
    }
  }
  {
    // The current directory wins over the configuration directory.
    write_file("tessival.dim", "5!\n6!\n7!\n8!\n");
    // All three places now hold a file with different numbers: 5 to 8 here, 1 to 4 in conf, 9 to
    // 12 under xdg. The result therefore tells which one was read.
    env_tessival env(conf);
    tp::read_dimensions();
    EXPECT_EQ(dims(), (std::vector<int>{5, 6, 7, 8}));
  }
  standard_dimensions();
}

TEST(DimensionFile, ListingOfTheDimensions) {
  scratch_dir dir("dimlist");
  standard_dimensions();
  const long long memo = tp::memo;
  // The memory count is set to its fixed part while the listing is written and put back
  // afterwards, so arrays allocated by an earlier test cannot influence the comparison.
  tp::memo = tp::memo_fixed;
  ASSERT_EQ(crystlib::units::open_unit(20, "listing.txt", "replace"), 0);
  tp::print_dimensions(20);
  // Closed before the comparison, so that the whole listing is in the file when it is read back.
  crystlib::units::close_unit(20);
  tp::memo = memo;
  EXPECT_EQ(read_file("listing.txt"), read_file(std::string(TEST_DATA_DIR) + "/engine/run_control/dimensions_standard.txt"));
}

// ------------------------------------------------------------ initial values

class InitialValues : public ::testing::Test {
 protected:
  // Every test starts without work arrays. The count is set by hand after the release because
  // allocate_arrays adds to memo; without this the next allocation would count on top of the old
  // one.
  void SetUp() override {
    standard_dimensions();
    tp::deallocate_all();
    tp::memo = tp::memo_fixed;
  }
  void TearDown() override {
    tp::deallocate_all();
    tp::memo = tp::memo_fixed;
  }
};

// A model left by a job of 3 phases and 2 patterns, with every kind of
// quantity set.
void dirty_model() {
  // Sets the model and the shared modules but no work array, so it can also be called while those
  // are not allocated.
  tp::NPHASE = 3;
  tp::N_PATT = 2;
  tp::TITLE = "previous job";
  tp::MCYCLE = 9;
  tp::ICRYG = 3;
  tp::MAXS = 44;
  tp::EPS = 9.0f;
  tp::SLCONS = true;
  tp::DOMAINS = true;
  tp::COND = 2.0f;
  tp::N_IREPS = 3;
  tp::n_spher = 4;
  tp::N_mul = 5;
  tp::sa_ylmp(3).typ = "abcd";
  tp::sa_ylmp(3).lmp(2, 5) = 6;
  tp::den_nlm(2).nl(3) = 8;
  tp::den_nlm(2).phi = 1.5f;
  tp::den_nlm(2).u(2) = 2.5f;
  tp::NATOM.fill(5);
  tp::JOBTYP.fill(9);
  // Zero is the spoiled value here, as the default is 1; the same holds for CORRP and ITYCORR
  // below. A dirty value equal to the default would prove nothing.
  tp::IPC.fill(0);
  tp::NPROF.fill(3);
  tp::THMIN.fill(5.0f);
  tp::LAMDA.fill(2.0f);
  tp::RATIO.fill(3.0f);
  tp::RELAX.fill(0.5f);
  tp::JTYP.fill(4);
  tp::PAR.fill(8.0f);
  tp::LPAR.fill(31);
  tp::XL.fill(0.25f);
  tp::LP.fill(11);
  tp::GLB.fill(1.0f);
  tp::dis_max.fill(9.0f);
  tp::ang_max.fill(9.0f);
  tp::tolerance.fill(9.0f);
  tp::CORRP.fill(0.0f);
  tp::ITYCORR.fill(0);
  tp::MAG_MOD.fill(3);
  tp::PHSNM.fill("phase");
  tp::PAGE_TEXT.fill("page");
  tp::ATEXT.fill("O1");
  tp::cations.fill("Fe+3");
  tp::CHI2.fill(3.0f);
  tp::R_F2.fill(1.0f);
  tp::FLAT.fill(0.75f);
  tp::ITYPDATA.fill(2);
  tp::UB_MAT.fill(1.0f);
  tp::R_expected.fill(4.0f);
  tp::NPTS.fill(100);
  tp::alfa0_i.fill(1.0f);
  tp::TSAMP.fill(10.0f);
  io::file_error = true;
  io::file_error_mess = "old error";
  engine::prfx::iph = 3;
  engine::prfx::dprdd = 2.0f;
  engine::prfx::use_asym = true;
  engine::prfx::tof_alfa = 1.5f;
  engine::form_fac_var::mycycleff = 4;
  engine::form_fac_var::uvw(3, 3, 100) = 7.0f;
  engine::form_fac_var::iform(50) = 2;
}

TEST_F(InitialValues, ADirtyModelGetsItsDefaultsBack) {
  // Set before the allocation, because the number of patterns sizes the columns of the work
  // arrays.
  tp::N_PATT = 2;
  tp::allocate_arrays();
  dirty_model();
  // The work arrays are spoiled separately, after they exist; init_val has to clear these as well
  // as the model.
  tp::Y.fill(5.0f);
  tp::YC.fill(5.0f);
  tp::BK.fill(5.0f);
  tp::VALX.fill(5.0f);
  tp::SVALX.fill(5.0f);
  tp::NAMPAR.fill("name");
  tp::SPEC_REF.fill(true);
  tp::IWW.fill(3);
  tp::extraSXinfo.fill("info");
  engine::cellx::aa = 4.36f;
  engine::cellx::gamma = 120.0f;
  engine::cellx::al(1, 2) = 0.5f;
  engine::tessival_init::init_val();

  EXPECT_FALSE(io::file_error);
  EXPECT_EQ(io::file_error_mess, "");
  EXPECT_EQ(tp::NPHASE, 1);
  EXPECT_EQ(tp::MCYCLE, 1);
  EXPECT_EQ(tp::ICRYG, 0);
  EXPECT_EQ(tp::MAXS, 0);
  EXPECT_EQ(tp::N_IREPS, 0);
  EXPECT_EQ(tp::n_spher, 0);
  EXPECT_EQ(tp::N_mul, 0);
  EXPECT_FLOAT_EQ(tp::EPS, 0.1f);
  EXPECT_FALSE(tp::SLCONS);
  EXPECT_FALSE(tp::DOMAINS);
  EXPECT_EQ(tp::COND, 0.0f);
  EXPECT_EQ(tp::sa_ylmp(3).typ, "");
  EXPECT_EQ(tp::sa_ylmp(3).lmp(2, 5), 0);
  EXPECT_EQ(tp::den_nlm(2).nl(3), 0);
  // Runs over all NPATT slots, not just the two patterns in use, so a later job with more patterns
  // finds defaults there too.
  for (int ip = 1; ip <= tp::NPATT; ++ip) {
    EXPECT_EQ(tp::JOBTYP(ip), 2);
    EXPECT_EQ(tp::IPC(ip), 1);
    EXPECT_EQ(tp::NPROF(ip), 7);
    EXPECT_EQ(tp::THMIN(ip), 1.0f);
    EXPECT_EQ(tp::STEP(ip), 0.02f);
    EXPECT_EQ(tp::THMAX(ip), 150.0f);
    EXPECT_EQ(tp::TSAMP(ip), 293.0f);
    EXPECT_EQ(tp::ITYCORR(ip), 1);
    EXPECT_EQ(tp::CORRP(1, ip), 1.0f);
    EXPECT_EQ(tp::CHI2(ip), 0.0f);
    EXPECT_EQ(tp::alfa0_i(ip), 0.0f);
  }
  // Pattern 1 alone gets the two default wavelengths and their ratio; the slots of pattern 2 are
  // zero.
  EXPECT_EQ(tp::LAMDA(1, 1), 1.54053f);
  EXPECT_EQ(tp::LAMDA(2, 1), 1.54431f);
  EXPECT_EQ(tp::RATIO(1, 1), 1.0f);
  EXPECT_EQ(tp::RATIO(2, 1), 0.5f);
  EXPECT_EQ(tp::LAMDA(1, 2), 0.0f);
  EXPECT_EQ(tp::RATIO(2, 2), 0.0f);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(tp::RELAX(k), 1.0f);
  for (int iph = 1; iph <= tp::NPHT; ++iph) {
    EXPECT_EQ(tp::NATOM(iph), 0);
    EXPECT_EQ(tp::dis_max(iph), 2.5f);
    EXPECT_EQ(tp::ang_max(iph), 0.0f);
    EXPECT_EQ(tp::tolerance(iph), 0.0f);
    EXPECT_EQ(tp::PHSNM(iph), "");
    EXPECT_EQ(tp::PAGE_TEXT(iph, 960), "");
    EXPECT_EQ(tp::cations(iph, tp::N_SPE), "");
    // The default job type 2 belongs to phase 1 in pattern 1; every other pair is zero although
    // the dirty model had filled the table with 4.
    for (int ip = 1; ip <= tp::NPATT; ++ip) EXPECT_EQ(tp::JTYP(iph, ip), (iph == 1 && ip == 1) ? 2 : 0);
  }
  EXPECT_EQ(tp::MAG_MOD(tp::NPHT, 0, 2), 0);
  // Every PAR is zero except the five slots of phase 1 in pattern 1.
  int nonzero = 0;
  for (float v : tp::PAR) nonzero += v != 0.0f;
  // Exactly five non-zero entries, together with the five values checked next, pin down the whole
  // table without comparing each zero by its index.
  EXPECT_EQ(nonzero, 5);
  EXPECT_EQ(tp::PAR(1, 1, 1), 0.001f);
  EXPECT_EQ(tp::PAR(1, 3, 1), 0.004133f);
  EXPECT_EQ(tp::PAR(1, 4, 1), -0.007618f);
  EXPECT_EQ(tp::PAR(1, 5, 1), 0.006255f);
  EXPECT_EQ(tp::PAR(1, 15, 1), 0.018961f);
  // ASSERT rather than EXPECT in these loops: the test stops at the first wrong element instead of
  // printing a failure for each one of a large array.
  for (int v : tp::LGLB) ASSERT_EQ(v, 0);
  for (int v : tp::LPAR) ASSERT_EQ(v, 0);
  for (int v : tp::LP) ASSERT_EQ(v, 0);
  for (float v : tp::XL) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(tp::R_F2(tp::NSOL), 0.0f);
  EXPECT_EQ(tp::ATEXT(tp::NATS), "");
  // Work arrays read zero (or blank, or false).
  for (float v : tp::Y) ASSERT_EQ(v, 0.0f);
  for (float v : tp::YC) ASSERT_EQ(v, 0.0f);
  for (float v : tp::BK) ASSERT_EQ(v, 0.0f);
  for (int v : tp::IWW) ASSERT_EQ(v, 0);
  for (bool v : tp::SPEC_REF) ASSERT_FALSE(v);
  // These two arrays start at index 0, which a clearing loop from 1 would miss.
  EXPECT_EQ(tp::VALX(0), 0.0f);
  EXPECT_EQ(tp::SVALX(0), 0.0f);
  EXPECT_EQ(tp::NAMPAR(1), "");
  EXPECT_EQ(tp::NAMPAR(tp::MaxPARAM), "");
  EXPECT_EQ(tp::extraSXinfo(1, 2), "");
  // Shared working state.
  EXPECT_EQ(engine::prfx::iph, 0);
  EXPECT_EQ(engine::prfx::dprdd, 0.0f);
  EXPECT_FALSE(engine::prfx::use_asym);
  EXPECT_EQ(engine::form_fac_var::mycycleff, 0);
  EXPECT_EQ(engine::form_fac_var::uvw(3, 3, 100), 0.0f);
  EXPECT_EQ(engine::form_fac_var::iform(50), 0);
  EXPECT_EQ(engine::cellx::aa, 0.0f);
  EXPECT_EQ(engine::cellx::gamma, 0.0f);
  EXPECT_EQ(engine::cellx::al(1, 2), 0.0f);

  // What no stage touches keeps the previous job's value.
  EXPECT_EQ(tp::N_PATT, 2);
  EXPECT_EQ(tp::TITLE, "previous job");
  // The reset of this record is partial: nl was cleared above, while phi and u keep the old job's
  // numbers. In the same way tof_alfa survives although iph and dprdd of its module are zeroed.
  EXPECT_EQ(tp::den_nlm(2).phi, 1.5f);
  EXPECT_EQ(tp::den_nlm(2).u(2), 2.5f);
  EXPECT_EQ(tp::FLAT(2), 0.75f);
  EXPECT_EQ(tp::ITYPDATA(2), 2);
  EXPECT_EQ(tp::UB_MAT(1, 1, 2), 1.0f);
  EXPECT_EQ(tp::R_expected(2), 4.0f);
  EXPECT_EQ(tp::NPTS(2), 100);
  EXPECT_EQ(engine::prfx::tof_alfa, 1.5f);
  EXPECT_TRUE(tp::arrays_allocated);
}

TEST_F(InitialValues, WorkArraysNotAllocatedAreSkipped) {
  dirty_model();
  // The precondition of the test: SetUp has released the arrays. If they were allocated, the
  // checks below would say nothing about the skipped case.
  ASSERT_FALSE(tp::arrays_allocated);
  EXPECT_NO_THROW(engine::tessival_init::init_val());
  EXPECT_FALSE(tp::Y.allocated());
  EXPECT_EQ(tp::NPHASE, 1);
}

// ------------------------------------------------------------ removal

class Removal : public ::testing::Test {
 protected:
  // The dimensions are made tiny so that the probes below can touch the last elements, such as
  // Y(10, ip) and REFS(5, 6, ip). The order matters: sizes and N_PATT before allocate_arrays, and
  // init_val last, so that it also clears the new arrays. It leaves N_PATT at 3.
  void SetUp() override {
    standard_dimensions();
    tp::MaxPOINT = 10;
    tp::MaxREFLT = 5;
    tp::MaxPARAM = 4;
    tp::MaxOVERL = 2;
    tp::deallocate_all();
    tp::N_PATT = 3;
    tp::allocate_arrays();
    engine::tessival_init::init_val();
  }
  void TearDown() override {
    tp::deallocate_all();
    tp::memo = tp::memo_fixed;
    // The small dimensions must not reach later tests. The file names and background counts below
    // are cleared by hand for the same reason.
    standard_dimensions();
    io::FILEDAT.fill("");
    io::FILERES.fill("");
    io::EXTDAT.fill("");
    tp::FILEBKG.fill("");
    tp::NBk_pr.fill(0);
  }
};

TEST_F(Removal, PatternsAfterTheRemovedOneMoveDown) {
  for (int ip = 1; ip <= 3; ++ip) {
    // Every quantity of a pattern carries the pattern's own number, so after the removal each slot
    // tells where its data came from.
    const float v = static_cast<float>(ip);
    io::FILEDAT(ip) = "data" + std::to_string(ip);
    io::FILERES(ip) = "res" + std::to_string(ip);
    io::EXTDAT(ip) = ".e" + std::to_string(ip);
    tp::JOBTYP(ip) = ip;
    tp::ANM(ip) = 10 * ip;
    tp::THMIN(ip) = v;
    tp::CHI2(ip) = v;
    tp::R_expected(ip) = v;
    tp::LAMDA(2, ip) = v;
    tp::POS(tp::IBACP + 1, ip) = v;
    tp::GLB(tp::NGL, ip) = v;
    tp::PAR(2, 7, ip) = v;
    tp::PREF(3, 4, 5, ip) = v;
    tp::VOLUM(3, 2, ip) = v;
    tp::NAM(2, ip) = "n" + std::to_string(ip);
    tp::AC(tp::N_FORM, 3, ip) = v;
    tp::PTR(tp::NATS, 2, ip) = ip;
    tp::DLIM(1, ip) = v;
    tp::Y(10, ip) = v;
    tp::REFS(5, 6, ip) = v;
    tp::IWW(1, ip) = ip;
    // A bool cannot hold the pattern number, so pattern 2 alone is marked; had the table moved,
    // the mark would turn up in slot 1.
    tp::SPEC_REF(1, ip) = ip == 2;
    tp::FILEBKG(2, ip) = "bkg" + std::to_string(ip);
    tp::NBk_pr(ip) = ip;
  }
  tp::delete_pattern(1);
  struct expect {
    int slot;
    int from;  // pattern whose data the slot holds
  };
  // Slots 1 and 2 take over patterns 2 and 3. The last slot is not cleared and still holds pattern
  // 3, so two slots now carry the same data.
  for (expect e : {expect{1, 2}, {2, 3}, {3, 3}}) {
    SCOPED_TRACE(e.slot);
    const float v = static_cast<float>(e.from);
    EXPECT_EQ(io::FILEDAT(e.slot), "data" + std::to_string(e.from));
    EXPECT_EQ(io::FILERES(e.slot), "res" + std::to_string(e.from));
    EXPECT_EQ(io::EXTDAT(e.slot), ".e" + std::to_string(e.from));
    EXPECT_EQ(tp::FILEBKG(2, e.slot), "bkg" + std::to_string(e.from));
    EXPECT_EQ(tp::NBk_pr(e.slot), e.from);
    EXPECT_EQ(tp::JOBTYP(e.slot), e.from);
    EXPECT_EQ(tp::THMIN(e.slot), v);
    EXPECT_EQ(tp::CHI2(e.slot), v);
    EXPECT_EQ(tp::LAMDA(2, e.slot), v);
    EXPECT_EQ(tp::POS(tp::IBACP + 1, e.slot), v);
    EXPECT_EQ(tp::GLB(tp::NGL, e.slot), v);
    EXPECT_EQ(tp::PAR(2, 7, e.slot), v);
    EXPECT_EQ(tp::PREF(3, 4, 5, e.slot), v);
    EXPECT_EQ(tp::VOLUM(3, 2, e.slot), v);
    EXPECT_EQ(tp::NAM(2, e.slot), "n" + std::to_string(e.from));
    EXPECT_EQ(tp::AC(tp::N_FORM, 3, e.slot), v);
    EXPECT_EQ(tp::PTR(tp::NATS, 2, e.slot), e.from);
    EXPECT_EQ(tp::Y(10, e.slot), v);
    EXPECT_EQ(tp::REFS(5, 6, e.slot), v);
    EXPECT_EQ(tp::IWW(1, e.slot), e.from);
  }
  // Not moved: they stay with their slot.
  for (int ip = 1; ip <= 3; ++ip) {
    EXPECT_EQ(tp::ANM(ip), 10 * ip);
    EXPECT_EQ(tp::R_expected(ip), static_cast<float>(ip));
    EXPECT_EQ(tp::DLIM(1, ip), static_cast<float>(ip));
    EXPECT_EQ(tp::SPEC_REF(1, ip), ip == 2);
  }
}

TEST_F(Removal, APhaseLeavesWithItsAtomsAndTables) {
  // Three phases of 2, 1 and 3 atoms: atoms 1-2, 3 and 4-6.
  tp::NPHASE = 3;
  // Three different counts, so a slot's NATOM shows which phase it came from and a shift by a
  // wrong number of atoms shows up in the atom list.
  const int natom[] = {2, 1, 3};
  for (int iph = 1; iph <= 3; ++iph) {
    const float v = static_cast<float>(iph);
    tp::NATOM(iph) = natom[iph - 1];
    tp::PHSNM(iph) = "phase " + std::to_string(iph);
    tp::SYMB(iph) = iph == 2 ? "P 21/c" : "F m -3 m";
    tp::Spgr(iph).NumSpg = 10 * iph;
    tp::cellp(iph).cell(1) = v;
    tp::Rot_cell(iph, 3, 3) = v;
    tp::CMAT(3, 3, iph) = v;
    tp::SHFT(5, 10, iph) = iph;
    tp::ICOMPL(tp::NBASIS, iph) = iph;
    tp::VOLUM(3, iph, 2) = v;
    tp::CATOD(2, iph, tp::NCONST) = "C" + std::to_string(iph);
    tp::TRANSLA(6, iph, 1) = v;
    tp::PAR(iph, tp::MPAR, 3) = v;
    tp::LPAR(iph, 1, 1) = 100 + iph;
    tp::NAMEF(iph, tp::MPAR) = "nm" + std::to_string(iph);
    tp::PAGE_TEXT(iph, 960) = "page " + std::to_string(iph);
    tp::MAG_MOD(iph, 0, 2) = iph;
    tp::dis_max(iph) = v;
    tp::DLIM(iph, 2) = v;
    tp::ph_shift(iph, 1) = iph;
    tp::NUM_SCALE(iph) = iph;
    tp::CMD_TEXT(20, iph) = "cmd " + std::to_string(iph);
    tp::CEL_INFO(iph) = "cell " + std::to_string(iph);
    tp::P_dis(2, iph, 5) = iph;
  }
  // Atoms are numbered through the whole run, not per phase, so these tables have to move by the
  // atom count of the removed phase, not by one slot.
  for (int at = 1; at <= 6; ++at) {
    tp::ATEXT(at) = "A" + std::to_string(at);
    tp::XL(at, tp::NAT_P) = static_cast<float>(at);
    tp::LP(at, 1) = at;
    tp::PTR(at, 2, 3) = at;
    tp::IDEPR(at, tp::N_EQ) = at;
  }
  tp::delete_phase(1);
  // Phase slots shift like pattern slots: 2 to 1, 3 to 2, and slot 3 keeps its old contents.
  for (auto [slot, from] : {std::pair{1, 2}, {2, 3}, {3, 3}}) {
    SCOPED_TRACE(slot);
    const float v = static_cast<float>(from);
    EXPECT_EQ(tp::NATOM(slot), natom[from - 1]);
    EXPECT_EQ(tp::PHSNM(slot), "phase " + std::to_string(from));
    EXPECT_EQ(tp::Spgr(slot).NumSpg, 10 * from);
    EXPECT_EQ(tp::cellp(slot).cell(1), v);
    EXPECT_EQ(tp::Rot_cell(slot, 3, 3), v);
    EXPECT_EQ(tp::CMAT(3, 3, slot), v);
    EXPECT_EQ(tp::SHFT(5, 10, slot), from);
    EXPECT_EQ(tp::ICOMPL(tp::NBASIS, slot), from);
    EXPECT_EQ(tp::VOLUM(3, slot, 2), v);
    EXPECT_EQ(tp::CATOD(2, slot, tp::NCONST), "C" + std::to_string(from));
    EXPECT_EQ(tp::TRANSLA(6, slot, 1), v);
    EXPECT_EQ(tp::PAR(slot, tp::MPAR, 3), v);
    EXPECT_EQ(tp::LPAR(slot, 1, 1), 100 + from);
    EXPECT_EQ(tp::NAMEF(slot, tp::MPAR), "nm" + std::to_string(from));
    EXPECT_EQ(tp::PAGE_TEXT(slot, 960), "page " + std::to_string(from));
    EXPECT_EQ(tp::MAG_MOD(slot, 0, 2), from);
    EXPECT_EQ(tp::dis_max(slot), v);
    // Tables that follow the phase too, so the model stays consistent.
    EXPECT_EQ(tp::DLIM(slot, 2), v);
    EXPECT_EQ(tp::ph_shift(slot, 1), from);
    EXPECT_EQ(tp::NUM_SCALE(slot), from);
    EXPECT_EQ(tp::CMD_TEXT(20, slot), "cmd " + std::to_string(from));
    EXPECT_EQ(tp::CEL_INFO(slot), "cell " + std::to_string(from));
    EXPECT_EQ(tp::P_dis(2, slot, 5), from);
  }
  // The atoms of phase 1 left the list: phase 2's atom is now atom 1, phase
  // 3's atoms are 2 to 4.
  for (auto [at, from] : {std::pair{1, 3}, {2, 4}, {3, 5}, {4, 6}}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(tp::ATEXT(at), "A" + std::to_string(from));
    EXPECT_EQ(tp::XL(at, tp::NAT_P), static_cast<float>(from));
    EXPECT_EQ(tp::LP(at, 1), from);
    EXPECT_EQ(tp::PTR(at, 2, 3), from);
    EXPECT_EQ(tp::IDEPR(at, tp::N_EQ), from);
  }
}

// Restraints name their atoms by run-wide numbers: when an earlier phase
// gains or loses atoms (or leaves), the restraints of the later phases keep
// naming the same atoms; one naming an atom that left names none.
TEST_F(Removal, RestraintsFollowTheirAtomsWhenEarlierPhasesChange) {
  struct restraint_case {
    const char* what;
    int phase, count;  // set_atom_count(phase, count); count -1: delete_phase(phase)
    int dis1[2], ang3[3];  // afterwards: phase 1's distance, the last phase's angle
  };
  // Three phases of 2, 1 and 3 atoms: atoms 1-2, 3 and 4-6. Phase 1 has a
  // distance between its atoms 1 and 2; phase 3 an angle over 4, 5, 6 and a
  // distance 5-6.
  const restraint_case cases[] = {
      {"phase 1 gains two", 1, 4, {1, 2}, {6, 7, 8}},
      {"phase 1 loses one", 1, 1, {1, 0}, {3, 4, 5}},
      {"phase 2 gains one", 2, 2, {1, 2}, {5, 6, 7}},
      {"phase 3 loses one", 3, 2, {1, 2}, {4, 5, 0}},
      {"phase 2 leaves", 2, -1, {1, 2}, {3, 4, 5}},
  };
  for (const restraint_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole starting state is rebuilt for each case, because the calls below change the phase
    // count, the atom counts and the restraints.
    tp::NPHASE = 3;
    const int natom[] = {2, 1, 3};
    for (int iph = 1; iph <= 3; ++iph) {
      tp::NATOM(iph) = natom[iph - 1];
      tp::NDIC(iph) = tp::NANGC(iph) = 0;
    }
    tp::NDIC(1) = 1;
    tp::P_dis(1, 1, 1) = 1, tp::P_dis(2, 1, 1) = 2;
    tp::NDIC(3) = 1, tp::NANGC(3) = 1;
    tp::P_dis(1, 3, 1) = 5, tp::P_dis(2, 3, 1) = 6;
    tp::P_ang(1, 3, 1) = 4, tp::P_ang(2, 3, 1) = 5, tp::P_ang(3, 3, 1) = 6;
    // Entries beyond the counts are no restraints and stay as they are.
    tp::P_dis(1, 3, 2) = 4;
    if (c.count >= 0) {
      ASSERT_TRUE(tp::set_atom_count(c.phase, c.count));
    } else {
      tp::delete_phase(c.phase);
      // delete_phase moves the data but leaves the phase count to its caller. The former phase 3
      // is then the last phase, in slot 2.
      --tp::NPHASE;
    }
    const int last = tp::NPHASE;
    EXPECT_EQ(tp::P_dis(1, 1, 1), c.dis1[0]);
    EXPECT_EQ(tp::P_dis(2, 1, 1), c.dis1[1]);
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(tp::P_ang(e, last, 1), c.ang3[e - 1]) << e;
    // The distance 5-6 of the last phase follows its angle's last two atoms.
    EXPECT_EQ(tp::P_dis(1, last, 1), c.ang3[1]);
    EXPECT_EQ(tp::P_dis(2, last, 1), c.ang3[2]);
    // The count of distances is 1, so this second entry is not renumbered even where the atoms
    // shift. When phase 2 leaves, it still moves to the new slot along with its phase.
    EXPECT_EQ(tp::P_dis(1, last, 2), 4);
  }
  // A count that would exceed the list changes nothing.
  tp::NPHASE = 3;
  tp::NATOM(1) = 2, tp::NATOM(2) = 1, tp::NATOM(3) = 3;
  tp::NANGC(3) = 1;
  tp::P_ang(1, 3, 1) = 4;
  // Phases 2 and 3 hold 4 atoms together, so NATS - 3 for phase 1 would make NATS + 1, one more
  // than the list can take. The call must refuse before it changes any count or restraint.
  EXPECT_FALSE(tp::set_atom_count(1, tp::NATS - 3));
  EXPECT_EQ(tp::NATOM(1), 2);
  EXPECT_EQ(tp::P_ang(1, 3, 1), 4);
}

// The edge case of moving atoms by zero places: the phase tables close up, so slot 2 gets phase
// 3's two atoms, while the atom list must stay exactly as it was.
TEST_F(Removal, AMiddlePhaseWithoutAtomsLeavesTheAtomList) {
  tp::NPHASE = 3;
  tp::NATOM(1) = 1;
  tp::NATOM(2) = 0;
  tp::NATOM(3) = 2;
  for (int at = 1; at <= 3; ++at) tp::ATEXT(at) = "A" + std::to_string(at);
  tp::delete_phase(2);
  EXPECT_EQ(tp::NATOM(1), 1);
  EXPECT_EQ(tp::NATOM(2), 2);
  for (int at = 1; at <= 3; ++at) EXPECT_EQ(tp::ATEXT(at), "A" + std::to_string(at));
}

}  // namespace

// A phase's atoms in a new order: every per-atom field follows its atom,
// an empty atom is empty, the later phase moves with the count, and the
// phase's restraints name their atoms at the new places (or none).
TEST_F(Removal, ReorderedAtomsKeepTheirFieldsAndRestraints) {
  tp::NPHASE = 2;
  tp::NATOM(1) = 3, tp::NATOM(2) = 2;
  for (int a = 1; a <= 5; ++a) {
    tp::ATEXT(a) = "A" + std::to_string(a);
    tp::XL(a, tp::NAT_P) = static_cast<float>(a);
    tp::A(a, 7) = 10.0f * static_cast<float>(a);
    tp::IKV(a) = a, tp::sp_pointers(a) = a;
    tp::ATM_INFO(a) = "# atom " + std::to_string(a);
    tp::PTR(a, 2, 3) = a;
  }
  // These counts tell which restraint entries are in use, so they are set before the reorder,
  // which renumbers the entries.
  tp::NDIC(1) = 2, tp::NANGC(1) = 1, tp::NDIC(2) = 1, tp::NANGC(2) = 0;
  tp::P_dis(1, 1, 1) = 1, tp::P_dis(2, 1, 1) = 3;
  tp::P_dis(1, 1, 2) = 2, tp::P_dis(2, 1, 2) = 3;
  tp::P_ang(1, 1, 1) = 3, tp::P_ang(2, 1, 1) = 1, tp::P_ang(3, 1, 1) = 2;
  tp::P_dis(1, 2, 1) = 4, tp::P_dis(2, 2, 1) = 5;
  // Phase 1 becomes: former 3, former 1, an empty atom, former 1 again;
  // its atom 2 leaves.
  ASSERT_TRUE(tp::reorder_atoms(1, {3, 1, 0, 1}));
  EXPECT_EQ(tp::NATOM(1), 4);
  const int was[4] = {3, 1, 0, 1};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const int f = was[i - 1];
    EXPECT_EQ(tp::ATEXT(i), f ? "A" + std::to_string(f) : "");
    // For the empty atom f is 0, so the same lines check that its numeric fields are zero, with no
    // separate case.
    EXPECT_EQ(tp::XL(i, tp::NAT_P), static_cast<float>(f));
    EXPECT_EQ(tp::A(i, 7), 10.0f * static_cast<float>(f));
    EXPECT_EQ(tp::IKV(i), f);
    EXPECT_EQ(tp::sp_pointers(i), f);
    EXPECT_EQ(tp::PTR(i, 2, 3), f);
    EXPECT_EQ(tp::ATM_INFO(i), f ? "# atom " + std::to_string(f) : "");
  }
  // Phase 2's atoms follow, and its restraint with them.
  EXPECT_EQ(tp::ATEXT(5), "A4");
  EXPECT_EQ(tp::ATEXT(6), "A5");
  // Phase 1 grew from 3 to 4 atoms, so the distance 4-5 of phase 2 moves up by one to 5-6.
  EXPECT_EQ(tp::P_dis(1, 2, 1), 5);
  EXPECT_EQ(tp::P_dis(2, 2, 1), 6);
  // Former 1 stands at 2 (its first new place), former 3 at 1; former 2
  // is gone.
  EXPECT_EQ(tp::P_dis(1, 1, 1), 2);
  EXPECT_EQ(tp::P_dis(2, 1, 1), 1);
  EXPECT_EQ(tp::P_dis(1, 1, 2), 0);
  EXPECT_EQ(tp::P_ang(1, 1, 1), 1);
  EXPECT_EQ(tp::P_ang(2, 1, 1), 2);
  EXPECT_EQ(tp::P_ang(3, 1, 1), 0);
  // Fewer atoms: the later phase moves down.
  ASSERT_TRUE(tp::reorder_atoms(1, {4}));
  EXPECT_EQ(tp::ATEXT(1), "A1");
  EXPECT_EQ(tp::ATEXT(2), "A4");
  EXPECT_EQ(tp::P_dis(1, 2, 1), 2);
  // An index outside the phase, or a count beyond the list, changes nothing.
  EXPECT_FALSE(tp::reorder_atoms(1, {2}));
  // Index 1 is valid here, so it is the count that is refused: NATS atoms in phase 1 plus the two
  // of phase 2 exceed the list.
  EXPECT_FALSE(tp::reorder_atoms(1, std::vector<int>(static_cast<size_t>(tp::NATS), 1)));
  EXPECT_EQ(tp::NATOM(1), 1);
  EXPECT_EQ(tp::ATEXT(1), "A1");
}
