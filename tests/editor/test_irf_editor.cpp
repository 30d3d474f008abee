// The resolution-file editor: for every kind a dialog state written by
// save_irf_file and read back by the engine's resolution-file reader and by
// load_irf_file; the written lines against the file layout; the kind of a
// title line; the reader's edge cases and its limits; and a session of the
// dialog on the script backend.
#include "dialogs_support.h"
#include "editor/scrivel_irf.h"
#include "engine/afpd_par.h"
#include "engine/zv_irf.h"
#include "crystlib/fortran_format.h"

namespace {

using namespace dialogs_test;
namespace ir = engine::instrumental_resolution;
namespace st = scrivel::scrivel_templates;
namespace ff = crystlib::fortran_format;
using winteracter::ReadOnly;

// Two separate readers judge the same saved file: through_dialog brings it back by way of the
// dialog, engine_reads puts it into the engine's globals. The kinds fall into three families: -1,
// 1, 2 and 3 are constant wavelength, 4 is the table of widths, 5 and 6 are time of flight.
struct Irf : Dialogs {
  std::string file(const std::string& name, const std::string& text) const {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a reader.
    std::ofstream(dir.path() / name) << text;
    return (dir.path() / name).string();
  }
  // The record through the dialog: filled, saved, loaded back and read.
  st::irf_record through_dialog(const st::irf_record& rec, const std::string& name) {
    winteracter::wdialogload(305);
    st::fill_irf_dialog(rec, rec.irf_ireso);
    // The name goes in without an extension and the file appears with ".irf" added, so callers
    // append ".irf" when they give the same file to engine_reads.
    st::save_irf_file((dir.path() / name).string());
    winteracter::wdialogunload(305);
    // Loading the dialog afresh matters: fields still holding what fill_irf_dialog put there would
    // hide an item that load_irf_file fails to restore.
    winteracter::wdialogload(305);
    st::load_irf_file((dir.path() / name).string(), rec.irf_ireso);
    st::irf_record back;
    EXPECT_TRUE(st::read_irf_dialog(back));
    winteracter::wdialogunload(305);
    return back;
  }
  // The engine's reader on the file, as pattern 1 of a job of one phase.
  static void engine_reads(const std::string& path, int kind) {
    // The engine takes its job from globals, so the pattern, phase, kind and file name must be in
    // place before read_irf runs.
    tp::N_PATT = 1;
    tp::NPHASE = 1;
    tp::IRESO(1) = kind;
    // The unit follows the family: kinds 5 and 6 get 1, the others 0. Values left by an earlier
    // call are overwritten, so kinds can be read in any order.
    tp::IXUNIT(1) = kind >= 5 ? 1 : 0;
    ti::FILERES(1) = path;
    ti::file_error = false;
    ir::reset_irf();
    ir::read_irf(1);
    // This second reset ends the reading but must leave the values read in place: the tests look
    // at tp:: and ir:: entries such as uins(1, 1) after this function has returned.
    ir::reset_irf();
    EXPECT_FALSE(ti::file_error) << ti::file_error_mess;
  }
};

// A constant-wavelength record with its items switched on by the ich_ flags. The numbers differ
// from item to item, so that a value landing in the wrong engine variable shows up.
st::irf_record cw_record(int kind, int job, int geom) {
  st::irf_record r;
  r.irf_title = "Test instrument";
  r.irf_ireso = kind;
  r.ich_jobt = 1, r.irf_jobt = job;
  r.ich_prof = 1, r.irf_prof = 5, r.irf_shape = {0.25f, 0.0125f, 0.5f};
  r.ich_wave = 1, r.irf_wave = {1.54056f, 1.54439f, 0.5f};
  // Geometries 3, 4 and 6 carry a value, here 0.91. The others get zero, since a number given
  // there would have no place in the file and would not come back.
  r.ich_geom = 1, r.irf_geom = geom, r.irf_geomval = geom == 3 || geom == 4 || geom == 6 ? 0.91f : 0.0f;
  r.ich_thrg = 1, r.irf_range = {5.0f, 0.02f, 120.0f};
  r.ich_cthm = 1, r.irf_cthm = 0.7998f;
  r.ich_rkk = 1, r.irf_rkk = 0.25f;
  r.ich_asym = 1, r.irf_asym = {0.0215f, 0.0175f};
  r.ich_uvw = 1, r.n_uvw = 2;
  // Each row is U, V, W, X, Y, Z in the order of the file's columns, so index 3 is X and index 4
  // is Y. The second row differs from the first to show that rows are not mixed up.
  r.irf_uvw[0] = {0.0132f, -0.0212f, 0.01425f, 0.0f, 0.0523f, 0.00112f};
  r.irf_uvw[1] = {0.02f, -0.03f, 0.015f, 0.001f, 0.06f, 0.0f};
  return r;
}

// The time-of-flight counterpart of cw_record, for kinds 5 and 6. It sets no profile, wavelength,
// geometry or width rows.
st::irf_record tof_record(int kind) {
  st::irf_record r;
  r.irf_title = "Bank 1";
  r.irf_ireso = kind;
  r.ich_jobt = 1, r.irf_jobt = 5;
  r.ich_twoth = 1, r.irf_twoth = 144.845f;
  r.ich_tofrg = 1, r.irf_range = {1500.0f, 4.0f, 18000.0f};
  // Kind 6 writes a single D2TOF value, so a second one here would be lost on the way through the
  // file; kind 5 writes both.
  r.ich_d2tof = 1, r.irf_d2tof = {7476.91f, kind == 5 ? -1.54f : 0.0f};
  r.ich_sigma = 1, r.irf_sigma = {0.0f, 42.5f, 3.125f};
  r.ich_gamma = 1, r.irf_gamma = {0.0f, 2.5f, 0.0f};
  r.ich_d2tot = 1, r.irf_d2tot = {7500.0f, -3.0f, 0.5f, 0.1f};
  r.ich_alfbe = 1, r.irf_alfbe = {0.0f, 0.0327f, 0.5971f, 0.00932f};
  r.ich_alfbt = 1, r.irf_alfbt = {1.2f, 0.01f, 0.3f, 0.004f};
  return r;
}

// Records are compared as the lines they would be written to. Differences that the file format
// does not carry, such as digits past the printed decimals, therefore do not count.
void expect_same(const st::irf_record& a, const st::irf_record& b, const std::string& what) {
  EXPECT_EQ(st::irf_lines(a), st::irf_lines(b)) << what;
}

// The constant-wavelength loops give 4 kinds x 4 jobs x 6 geometries = 96 files, cw0 to cw95, each
// checked on both return paths.
TEST_F(Irf, EveryKindThroughTheDialogTheFileAndTheEngine) {
  // Constant wavelength: each kind with each job and geometry of the page.
  const int engine_job[] = {0, 0, 2, 1, 3};
  // Like engine_job, this is indexed by the dialog's number, which starts at 1, so entry 0 is a
  // filler. Geometry 4 becomes engine code 1, and geometries 1 and 2 both become 0.
  const int engine_geom[] = {0, 0, 0, 3, 1, 2, 4};
  int n = 0;
  for (int kind : {-1, 1, 2, 3})
    for (int job = 1; job <= 4; ++job)
      for (int geom = 1; geom <= 6; ++geom) {
        const st::irf_record rec = cw_record(kind, job, geom);
        const std::string name = "cw" + std::to_string(n++);
        const st::irf_record back = through_dialog(rec, name);
        expect_same(rec, back, name);
        // Checked on the record itself, because expect_same sees just the text and not the fields
        // behind it.
        EXPECT_EQ(back.n_uvw, 2);
        EXPECT_FLOAT_EQ(back.irf_wave[0], 1.54056f);
        // The files hold no -1 for these two, so the checks below cannot pass on a value left over
        // from the previous round of the loops.
        tp::CTHM(1) = -1;
        tp::RKK(1) = -1;
        engine_reads((dir.path() / name).string() + ".irf", kind);
        EXPECT_EQ(tp::JOBTYP(1), engine_job[job]) << name;
        EXPECT_EQ(tp::NPROF(1), 5);
        // The engine stores the three shapes out of order: the first goes to parameter 17, the
        // second to 15 and the third to 16.
        EXPECT_FLOAT_EQ(tp::PAR(1, 17, 1), 0.25f);
        EXPECT_FLOAT_EQ(tp::PAR(1, 15, 1), 0.0125f);
        EXPECT_FLOAT_EQ(tp::PAR(1, 16, 1), 0.5f);
        EXPECT_EQ(tp::ILOR(1), engine_geom[geom]) << name;
        // Geometry 4 is the one whose value is looked for in ALPSD; for 3 and 6 the value is
        // covered by the comparison of the written lines.
        if (geom == 4) {
          EXPECT_FLOAT_EQ(tp::ALPSD(1), 0.91f);
        }
        EXPECT_FLOAT_EQ(tp::RKK(1), 0.25f);  // the RKK line follows the geometry's value
        EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.54056f);
        // The first index is the wavelength and the second the pattern, so this is the second
        // wavelength of pattern 1.
        EXPECT_FLOAT_EQ(tp::LAMDA(2, 1), 1.54439f);
        EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 0.5f);
        EXPECT_FLOAT_EQ(tp::THMIN(1), 5.0f);
        EXPECT_FLOAT_EQ(tp::STEP(1), 0.02f);
        EXPECT_FLOAT_EQ(tp::THMAX(1), 120.0f);
        // Neutron jobs take no monochromator correction.
        EXPECT_FLOAT_EQ(tp::CTHM(1), job >= 3 ? 0.0f : 0.7998f);
        EXPECT_FLOAT_EQ(ir::sl_ins(1, 1), 0.0215f);
        EXPECT_FLOAT_EQ(ir::dl_ins(1, 1), 0.0175f);
        EXPECT_FLOAT_EQ(ir::uins(1, 1), 0.0132f);
        EXPECT_FLOAT_EQ(ir::wins(1, 1), 0.01425f);
        EXPECT_FLOAT_EQ(ir::zins(1, 1), 0.00112f);
        // The first index is the width row, counted from 1: row 2 here is irf_uvw[1] of the
        // record, and Y is its element 4.
        EXPECT_FLOAT_EQ(ir::yins(2, 1), 0.06f);
        EXPECT_FLOAT_EQ(ir::xins(2, 1), 0.001f);
      }
  // The table of widths.
  st::irf_record t;
  t.irf_title = "Table";
  t.irf_ireso = 4;
  t.irf_npoints = 5;
  // Point i + 1 gets 10 + 20i, 0.05 + 0.01i and 0.02 + 0.001i. The checks below follow from that:
  // point 5 lies at 90, point 3 has the Gaussian width 0.07 and point 4 the Lorentzian width
  // 0.023.
  for (int i = 0; i < 5; ++i) t.irf_hghl[static_cast<size_t>(i)] = {10.0f + 20 * i, 0.05f + 0.01f * i, 0.02f + 0.001f * i};
  expect_same(t, through_dialog(t, "table"), "table");
  engine_reads((dir.path() / "table.irf").string(), 4);
  EXPECT_EQ(ir::npoins(1), 5);
  EXPECT_FLOAT_EQ(ir::tins(5, 1), 90.0f);
  EXPECT_FLOAT_EQ(ir::gins(3, 1), 0.07f);
  EXPECT_FLOAT_EQ(ir::cins(4, 1), 0.023f);
  // Time of flight, both kinds.
  for (int kind : {5, 6}) {
    const st::irf_record rec = tof_record(kind);
    const std::string name = "tof" + std::to_string(kind);
    expect_same(rec, through_dialog(rec, name), name);
    engine_reads((dir.path() / name).string() + ".irf", kind);
    // Job 5 of the dialog is the time-of-flight job, which the engine holds as -1.
    EXPECT_EQ(tp::JOBTYP(1), -1);
    EXPECT_FLOAT_EQ(tp::THMIN(1), 1500.0f);
    EXPECT_FLOAT_EQ(tp::THMAX(1), 18000.0f);
    EXPECT_FLOAT_EQ(tp::STEP(1), 4.0f);
    EXPECT_FLOAT_EQ(tp::TOFTET_i(1), 144.845f);
    if (kind == 5) {
      EXPECT_FLOAT_EQ(tp::DTT1_i(1), 7476.91f);
      EXPECT_FLOAT_EQ(tp::DTT2_i(1), -1.54f);
    } else {
      // The record gives no profile, so the 10 for kind 6 is not a number carried over from it.
      EXPECT_EQ(tp::NPROF(1), 10);
    }
    // The record keeps the sigma terms from the highest down: element 1 is sig1 and element 2 is
    // sig0.
    EXPECT_FLOAT_EQ(tp::sig1_i(1), 42.5f);
    EXPECT_FLOAT_EQ(tp::sig0_i(1), 3.125f);
    EXPECT_FLOAT_EQ(tp::gamma1_i(1), 2.5f);
    EXPECT_FLOAT_EQ(tp::DTT1t_i(1), 7500.0f);
    EXPECT_FLOAT_EQ(tp::wcross_i(1), 0.1f);
    EXPECT_FLOAT_EQ(tp::beta0_i(1), 0.0327f);
    EXPECT_FLOAT_EQ(tp::beta1_i(1), 0.00932f);
    EXPECT_FLOAT_EQ(tp::alfa0t_i(1), 1.2f);
    EXPECT_FLOAT_EQ(tp::beta1t_i(1), 0.004f);
  }
}

TEST(IrfLines, TheLayoutOfTheWrittenFile) {
  // Numbers are formatted by the same Fortran-style writer the library provides, so the expected
  // lines pin the order, the keywords and the column widths rather than the rounding of a float.
  auto f = [](const char* fmt, float v) { return ff::write(fmt, {v}); };
  st::irf_record r = cw_record(1, 2, 3);
  r.irf_prof = 7;
  // One width row is kept, so the expected file ends right after the first row of the record.
  r.n_uvw = 1;
  const std::vector<std::string> lines = st::irf_lines(r);
  const std::vector<std::string> expected = {
      "Test instrument ireso    1",
      "!       JOBT",
      "JOBT XRC",
      "!      Profile      Shape_1     Shape_2     Shape_3",
      "PROF      7   " + f("(f12.4)", 0.25f) + "      0.0125" + f("(f12.4)", 0.5f),
      "!         Lambda_1    Lambda_2    Ratio",
      // 1.54056 does not read back from F12.4: more decimals.
      "WAVE       1.54056      1.54439" + f("(f12.4)", 0.5f),
      "!   Geometry Type",
      "GEOM SYNC " + f("(f12.4)", 0.91f),
      "!         Th_min       Step        Th_max",
      "THRG " + f("(f12.4)", 5) + f("(f12.4)", 0.02f) + f("(f12.4)", 120),
      "!       Cos(TwoThetaMonochromator)^2",
      "CTHM " + f("(f12.4)", 0.7998f),
      "!     Polarization factor",
      "RKK " + f("(f12.4)", 0.25f),
      "!         S_L         S_D",
      "ASYM " + f("(f12.4)", 0.0215f) + f("(f12.4)", 0.0175f),
      "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst",
      f("(f12.5)", 0.0132f) + f("(f12.5)", -0.0212f) + f("(f12.5)", 0.01425f) + f("(f12.5)", 0.0f) +
          f("(f12.5)", 0.0523f) + f("(f12.5)", 0.00112f),
  };
  EXPECT_EQ(lines, expected);
  // Profile code 7 writes three zero shapes; a title naming the kind gets the current one.
  r.irf_shape = {0, 0, 0};
  // A title that already names a kind has the number replaced where it stands and keeps the words
  // after it. "Test instrument" above names none, so there the kind was appended.
  r.irf_title = "Old ireso    1 and more";
  r.irf_ireso = 3;
  EXPECT_EQ(st::irf_lines(r)[0], "Old ireso    3 and more");
  EXPECT_EQ(st::irf_lines(r)[4], "PROF      7         0.0000      0.0000      0.0000");
  // A kind-(-1) width comment; a table without points; time of flight.
  r.irf_ireso = -1;
  EXPECT_EQ(st::irf_lines(r)[17], "!    U-inst      V-inst      W-inst      Eta-inst   X-inst");
  st::irf_record t;
  t.irf_title = "Empty";
  t.irf_ireso = 4;
  EXPECT_EQ(st::irf_lines(t), (std::vector<std::string>{"Empty ireso    4", "!   Points", "   0",
                                                        "!     2-Theta     Gaussian-HW   Lorentzian-HW"}));
  t.irf_npoints = 1;
  t.irf_hghl[0] = {12.5f, 0.125f, 0.0625f};
  EXPECT_EQ(st::irf_lines(t)[4], f("(f15.4)", 12.5f) + f("(f15.6)", 0.125f) + f("(f15.6)", 0.0625f));
  const auto tof = st::irf_lines(tof_record(6));
  EXPECT_EQ(tof[3], "!     TwoThetaBank");
  EXPECT_EQ(tof[4], "TWOTH " + f("(f14.5)", 144.845f));
  EXPECT_EQ(tof[7], "!      Dtt1_i");
  EXPECT_EQ(tof[8], "D2TOF " + f("(f14.5)", 7476.91f));
  // The same line index as for kind 6, now with the second value that kind 5 requires.
  EXPECT_EQ(st::irf_lines(tof_record(5))[8], "D2TOF " + f("(f14.5)", 7476.91f) + f("(f14.5)", -1.54f));
}

TEST_F(Irf, KindOfTheTitleLine) {
  struct Case {
    std::string line;
    int kind;
  };
  // Zero means no kind. The word must be in lower case and set apart from its number. Words may
  // follow the number, as in "x ireso 5 bank one", but a second number, as in "x ireso 1 2", makes
  // the title name no kind.
  const std::vector<Case> cases = {{"Instrument ireso    1", 1}, {"ireso -1", -1}, {"D2B IRESO 1", 0},
                                   {"x ireso 1 2", 0},            {"x ireso 5 bank one", 5}, {"no kind here", 0},
                                   {"ireso", 0},                  {"x ireso5", 0},           {"ireso   6  ", 6},
                                   {"x ireso 1e30", 0}};  // no kind (the cast to an integer was undefined)
  for (const Case& c : cases) {
    EXPECT_EQ(st::kind_of_title(c.line), c.kind) << c.line;
    // The same titles as the first line of a file must give the same answer, whatever line
    // follows.
    EXPECT_EQ(st::type_irf_file(file("k.irf", c.line + "\nJOBT XR\n")), c.kind) << c.line;
  }
  // A missing file also gives 0, so a caller cannot tell it from a title without a kind.
  EXPECT_EQ(st::type_irf_file((dir.path() / "none.irf").string()), 0);
}

TEST_F(Irf, ReaderEdgeCasesAndLimits) {
  st::irf_record r;
  std::string why;
  std::vector<std::string> warn;
  // Keywords are taken in either case, the title loses its leading blanks, and the later of two
  // GEOM lines wins: SYNC would be geometry 3, but TRMB leaves 5.
  ASSERT_TRUE(st::read_irf_record(file("a.irf", "  Title ireso 1\njobt xrc\nGEOM SYNC   0.8500\nGEOM TRMB\n"), 1, r, why, warn));
  EXPECT_EQ(r.irf_title, "Title ireso 1");
  // A title beyond 150 bytes is cut between letters.
  ASSERT_TRUE(st::read_irf_record(file("t.irf", std::string(149, 'x') + "\xc3\xa9\nJOBT XRAY\n"), 1, r, why, warn));
  EXPECT_EQ(r.irf_title, std::string(149, 'x'));
  // The first file is read again because r now holds the record of the long title.
  ASSERT_TRUE(st::read_irf_record(file("a.irf", "  Title ireso 1\njobt xrc\nGEOM SYNC   0.8500\nGEOM TRMB\n"), 1, r, why, warn));
  EXPECT_EQ(r.irf_jobt, 2);
  EXPECT_EQ(r.irf_geom, 5);
  ASSERT_TRUE(st::read_irf_record(file("b.irf", "T\nJOBT XRAY\nGEOM SYNC   0.8500\n"), 1, r, why, warn));
  EXPECT_EQ(r.ich_jobt, 1);
  // XRAY is not a job code: the item counts as present, but its job stays 0.
  EXPECT_EQ(r.irf_jobt, 0);
  EXPECT_EQ(r.irf_geom, 3);
  EXPECT_FLOAT_EQ(r.irf_geomval, 0.85f);
  // D2TOF: kind 6 takes the first of two values; kind 5 needs two.
  ASSERT_TRUE(st::read_irf_record(file("c.irf", "T\nD2TOF 7000.5 -2.0\n"), 6, r, why, warn));
  EXPECT_EQ(r.ich_d2tof, 1);
  EXPECT_FLOAT_EQ(r.irf_d2tof[0], 7000.5f);
  EXPECT_FLOAT_EQ(r.irf_d2tof[1], 0.0f);
  ASSERT_TRUE(st::read_irf_record(file("d.irf", "T\nD2TOF 7000.5\nSIGMA 1 2\n"), 5, r, why, warn));
  EXPECT_EQ(r.ich_d2tof, 0);
  // SIGMA takes three values. A line with two is passed over and the reading goes on, so the file
  // as a whole is still accepted.
  EXPECT_EQ(r.ich_sigma, 0);
  // A point before the count line is point 1.
  ASSERT_TRUE(st::read_irf_record(file("e.irf", "T ireso 4\n10 0.1 0.01\n2\n20 0.2 0.02\n"), 4, r, why, warn));
  EXPECT_EQ(r.irf_npoints, 2);
  EXPECT_FLOAT_EQ(r.irf_hghl[0][0], 10.0f);
  EXPECT_FLOAT_EQ(r.irf_hghl[1][2], 0.02f);
  EXPECT_TRUE(warn.empty());
  // A third width row and a 61st point are named and left out.
  std::string text = "T ireso 1\n1 2 3 4 5 6\n1 2 3 4 5 6\n7 8 9 10 11 12\n";
  ASSERT_TRUE(st::read_irf_record(file("f.irf", text), 1, r, why, warn));
  EXPECT_EQ(r.n_uvw, 2);
  ASSERT_EQ(warn.size(), 1u);
  EXPECT_NE(warn[0].find("third width row"), std::string::npos);
  text = "T ireso 4\n61\n";
  // The points are numbered by their own first value, so the last one kept, index 59, must show
  // 60.
  for (int i = 1; i <= 61; ++i) text += std::to_string(i) + " 0.1 0.01\n";
  ASSERT_TRUE(st::read_irf_record(file("g.irf", text), 4, r, why, warn));
  EXPECT_EQ(r.irf_npoints, 60);
  EXPECT_FLOAT_EQ(r.irf_hghl[59][0], 60.0f);
  EXPECT_EQ(warn.size(), 2u);
  // A missing file: refused with its name; load_irf_file leaves the dialog alone.
  EXPECT_FALSE(st::read_irf_record((dir.path() / "missing.irf").string(), 1, r, why, warn));
  EXPECT_NE(why.find("missing.irf"), std::string::npos);
  winteracter::wdialogload(305);
  // A marker in the title field: a load that touched the dialog before finding the file missing
  // would replace it.
  winteracter::wdialogputstring(1463, "kept");
  // The answer must be queued before the call, which puts up a message box and needs it to be
  // closed.
  script::add_answers({"ok"});
  st::load_irf_file((dir.path() / "missing").string(), 1);
  std::string title;
  winteracter::wdialoggetstring(1463, title);
  EXPECT_EQ(title, "kept");
  EXPECT_TRUE(logged("cannot be opened"));
  // A job of the other family: no file written.
  st::fill_irf_dialog(tof_record(5), 5);
  // The job filled in above belongs to time of flight; changing the kind to 1 sets the two at
  // odds.
  winteracter::wdialogputinteger(1488, 1);
  // Field calls act on the selected dialog. The job and its box are on page 310, so it is selected
  // here, and 305 is selected again below before its kind field is changed.
  winteracter::wdialogselect(310);
  winteracter::wdialogputcheckbox(1501, 1);
  winteracter::wdialogputoption(1465, 5);
  script::add_answers({"ok"});
  st::save_irf_file((dir.path() / "wrong").string());
  EXPECT_TRUE(logged("\"JOBT and IRESO are incompatibles!\""));
  EXPECT_FALSE(fs::exists(dir.path() / "wrong.irf"));
  // A file that cannot be written: an error box, the folder in its place kept.
  winteracter::wdialogselect(305);
  // Kind 4 has no job line, so the save gets past the check of job against kind and reaches the
  // attempt to write.
  winteracter::wdialogputinteger(1488, 4);
  fs::create_directory(dir.path() / "blocked.irf");
  // A folder under the target name makes the open fail, and the file inside it shows whether the
  // save removed what was in its way.
  std::ofstream(dir.path() / "blocked.irf" / "inside") << "x";
  script::add_answers({"ok"});
  st::save_irf_file((dir.path() / "blocked").string());
  EXPECT_TRUE(logged("Error writing file: " + (dir.path() / "blocked.irf").string()));
  EXPECT_TRUE(fs::exists(dir.path() / "blocked.irf" / "inside"));
  winteracter::wdialogunload(305);
}

// A number that is not finite, or beyond any resolution value, never
// reaches the record: written back it gave the engine "Infinity" or "NaN".
// The forms a line check knows are refused with the file and the line; the
// others leave the line unread, as a value that does not read.
TEST_F(Irf, ValuesThatAreNotFiniteNeverReachTheRecord) {
  // In Fortran notation 1.5+439 is 1.5 x 10^439, too large for a float, and 8.9+12 is 8.9 x 10^12,
  // above the limit of 10^9. Both lack the exponent letter and so belong to the forms that leave
  // an item unread.
  const struct {
    const char* text;
    int kind;
    const char* message;  // empty: read, the item left unread
  } rows[] = {
      {"T ireso 1\nWAVE 1.54 NaN 0.5\n", 1, "w.irf, line 2: the values of a resolution line must be finite numbers "
                                            "within -1e+09 and 1e+09 (NaN): \"WAVE 1.54 NaN 0.5\""},
      {"T ireso 1\n! widths\n0.1 0.2 inf 0 0 0\n", 1, "w.irf, line 3: the values"},
      {"T ireso 4\n2\n10 1e12 0.01\n", 4, "w.irf, line 3: the values"},
      {"T ireso 1\nGEOM SYNC 1.5+439\nWAVE 1.54 1.5+439 0.5\nPROF 5 1.5+439 0 0\n", 1, ""},
      {"T ireso 4\n8.9+12\n", 4, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    st::irf_record rec;
    std::string why;
    std::vector<std::string> warn;
    const bool read = st::read_irf_record(file("w.irf", r.text), r.kind, rec, why, warn);
    EXPECT_EQ(read, *r.message == '\0');
    if (!read) {
      EXPECT_NE(why.find(r.message), std::string::npos) << why;
      // After a refusal the message is what counts; the contents of the record are not looked at.
      continue;
    }
    EXPECT_EQ(rec.ich_wave + rec.ich_prof, 0);
    // The geometry line itself may be kept, but its value must stay at zero.
    EXPECT_EQ(rec.irf_geomval, 0.0f);
    EXPECT_EQ(rec.irf_npoints, 0);
  }
}

// One run from loading to saving: a kind-4 file is loaded, its kind changed to 1, the page filled
// and saved, and then the kind is set back to 4 to look at the table of points.
TEST_F(Irf, ASessionOfTheDialog) {
  const std::string name = (dir.path() / "inst").string();
  file("inst.irf", "Old ireso    4\n!   Points\n   2\n 10.0 0.1 0.01\n 20.0 0.2 0.02\n");
  // The whole script is queued first because irf_template returns after the closing button 1486.
  // An "ok" answers the message box raised by the step before it: loading without a name, then
  // setting the kind to 0.
  script::add_answers({"button 1459", "ok",  // no name yet
                       "answer 305 1460 " + name, "button 1459", "answer 305 1488 0", "ok", "answer 305 1488 1",
                       "answer 310 1496 1", "answer 310 1499 Synchroton (BB, DS)", "answer 310 1500 0.75",
                       "answer 310 1484 1", "cell 310 1485 1 1 0.1", "cell 310 1485 2 1 0.2", "cell 310 1485 3 1 0.3",
                       "cell 310 1485 4 1 0", "cell 310 1485 5 1 0.05", "cell 310 1485 6 1 0", "button 1458",
                       "answer 305 1488 4", "answer 308 1493 5", "button 1486"});
  st::irf_template();
  EXPECT_TRUE(logged("\"You need introduce the name of the IRF file\""));
  EXPECT_TRUE(logged("\"Zero value is not permitted\""));
  EXPECT_EQ(shown(305, 1463).text, "Old ireso    4");
  EXPECT_EQ(shown(310, 1500).state, Enabled);
  // The saved file: the title names the kind written.
  st::irf_record r;
  std::string why;
  std::vector<std::string> warn;
  ASSERT_TRUE(st::read_irf_record(name + ".irf", 1, r, why, warn));
  // The title came from the kind-4 file and was not retyped, so its number was changed by the
  // save.
  EXPECT_EQ(r.irf_title, "Old ireso    1");
  EXPECT_EQ(r.irf_geom, 3);
  EXPECT_FLOAT_EQ(r.irf_geomval, 0.75f);
  EXPECT_EQ(r.n_uvw, 1);
  // Cells are addressed as column, then row: the 0.05 typed into column 5 of row 1 is element 4 of
  // the first record row.
  EXPECT_FLOAT_EQ(r.irf_uvw[0][4], 0.05f);
  EXPECT_EQ(st::type_irf_file(name + ".irf"), 1);
  // Five points: rows 1 to 3 live but columns 5 to 8 of row 3, rows 4 on read-only.
  const auto grid = shown(308, 1489).grid;
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->cell(5, 2)->state, Enabled);
  EXPECT_EQ(grid->cell(4, 3)->state, Enabled);
  // Two points share a grid row, four columns each. Five points fill rows 1 and 2 and the left
  // half of row 3, so column 5 there is the first cell without a point.
  EXPECT_EQ(grid->cell(5, 3)->state, ReadOnly);
  EXPECT_EQ(grid->cell(1, 4)->state, ReadOnly);
}

// Nothing is loaded or saved in this session, so the path answered to the browse button need not
// exist.
TEST_F(Irf, GeometryValueFollowsTheGeometryAndBrowseCutsTheExtension) {
  script::add_answers({"answer 305 1488 1", "answer 310 1496 1", "answer 310 1499 Bragg-Bretano (BB)", "button 1105",
                       "file /data/run.old.irf", "answer 310 1467 1",
                       "answer 310 1470 Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
                       "answer 305 1488 4", "answer 308 1493 0", "button 1486"});
  st::irf_template();
  // Bragg-Brentano takes no geometry value, unlike the synchrotron choice in the session above,
  // where the same field is enabled.
  EXPECT_EQ(shown(310, 1500).state, Disabled);
  // Just the last extension is cut: "run.old.irf" keeps its ".old", and a save adds ".irf" again.
  EXPECT_EQ(shown(305, 1460).text, "/data/run.old");
  // A count of zero points leaves nothing to edit, so the whole grid is disabled.
  EXPECT_EQ(shown(308, 1489).state, Disabled);
  EXPECT_EQ(shown(310, 1470).state, Enabled);
  EXPECT_EQ(shown(310, 1461).state, Disabled);  // profile code 7 takes no shapes
}

}  // namespace
