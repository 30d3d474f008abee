// One value typed into a dialog of a job as a user would, then the model
// saved and read back through the engine's reader: the saved file differs
// from the file saved before in the line of that value alone.
#include "dialogs_support.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace sr = scrivel::scrivel_refinement;

// Each row of the table is a complete round trip on one job. A copy of the control file is opened
// and its saved text kept as the baseline, then scripted answers type one value into a dialog and
// close it. The model is saved, read back and its text taken again. Comparing two texts that the
// program itself saved keeps differences of layout in the original fixture out of the result, so
// what remains is the effect of the typed value.
struct UserEdits : Dialogs {};

// One row: which job to open, which dialog to run, what to type there and how the saved line must
// change.
struct edit_case {
  const char* file;
  // Held as a function because the dialog needs the job loaded and its answers queued first; the
  // loop calls it after both.
  std::function<void()> open;
  // Used up in order: the last word of the cell answer is the value typed, and "ok" closes the
  // dialog.
  std::vector<std::string> answers;
  // Whole lines, compared exactly, so column widths and trailing blanks count.
  std::string before, after;  // the one line of the saved file that changes
};

// A table of jobs (joint, time-of-flight, energy-dispersive, magnetic, rigid
// body, profile matching) and dialogs (instrumental, profile, cell,
// atoms, magnetic moments, rigid blocks, background): the saved file
// changes in the one line of the value typed, every other value, code and
// column of it in place.
TEST_F(UserEdits, OneValueTypedChangesItsOwnLineAlone) {
  const fs::path data = fs::path(TEST_DATA_DIR) / "engine";
  // The expected text follows the format of the field, not the typing: 0.0125 in a profile row is
  // saved as 0.12500E-01, and 7000.5 as 7000.500. One typed cell length can move two numbers of
  // its line. In lebail.pcr, where the first two lengths are equal, 5.4321 replaces both 6.000000
  // values, and al2o3_tof.pcr does the same with 4.7654. In lamno3_job.pcr they differ, and the
  // second stays at 7.664000.
  const std::vector<edit_case> cases = {
      {"joint_job/joint.pcr", [] { sr::dialog_refpat_instrumental(2); }, {"cell 131 1415 1 1 0.0500", "ok"},
       "  0.00000 171.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0",
       "  0.05000 171.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0"},
      {"tof_job/al2o3_tof.pcr", [] { sr::dialog_refpat_instrumental(1); }, {"cell 131 1415 3 1 7000.5", "ok"},
       "     0.000   11.00  7000.000    0.00    -2.000    0.00   145.000",
       "     0.000   11.00  7000.500    0.00    -2.000    0.00   145.000"},
      {"ed_job/caf2_ed.pcr", [] { sr::dialog_refpat_instrumental(1); }, {"cell 131 1415 3 1 2.5", "ok"},
       "     0.000   71.00    88.869    0.00     0.300    0.00     8.000",
       "     0.000   71.00     2.500    0.00     0.300    0.00     8.000"},
      {"joint_job/joint.pcr", [] { sr::dialog_refpha_profile(1, 2); }, {"cell 200 1266 1 1 0.0125", "ok"},
       " 0.15000E+01   0.00000   0.00000   0.00000   0.00000   0.00000       0",
       " 0.12500E-01   0.00000   0.00000   0.00000   0.00000   0.00000       0"},
      {"mag_job/lamno3_job.pcr", [] { sr::dialog_refpha_profile(2, 1); }, {"cell 200 1266 1 1 0.0125", "ok"},
       " 0.14000E+01   0.00000   0.00000   0.00000   0.00000   0.00000       0",
       " 0.12500E-01   0.00000   0.00000   0.00000   0.00000   0.00000       0"},
      {"tof_job/al2o3_tof.pcr", [] { sr::dialog_refpha_profile(1, 1); }, {"cell 200 1266 1 1 0.0125", "ok"},
       " 0.80000E+02   0.0000   0.0000   0.0000   0.0000   0.0000       0",
       " 0.12500E-01   0.0000   0.0000   0.0000   0.0000   0.0000       0"},
      {"ed_job/caf2_ed.pcr", [] { sr::dialog_refpha_profile(1, 1); }, {"cell 200 1266 1 1 0.0125", "ok"},
       " 0.16000E-02   0.00000   0.00000   0.00000   0.00000   0.00000       0",
       " 0.12500E-01   0.00000   0.00000   0.00000   0.00000   0.00000       0"},
      {"rigid_job/rigid.pcr", [] { sr::dialog_refpha_profile(1, 1); }, {"cell 200 1266 1 1 0.0125", "ok"},
       " 0.25000E+00   0.00000   0.00000   0.00000   0.00000   0.00000       0",
       " 0.12500E-01   0.00000   0.00000   0.00000   0.00000   0.00000       0"},
      {"lebail_job/lebail.pcr", [] { sr::dialog_refpha_profile(1, 1); }, {"cell 200 1378 1 1 5.4321", "ok"},
       "   6.000000   6.000000   7.300000  90.000000  90.000000  90.000000   ",
       "   5.432100   5.432100   7.300000  90.000000  90.000000  90.000000   "},
      {"mag_job/lamno3_job.pcr", [] { sr::dialog_refpha_profile(2, 1); }, {"cell 200 1378 1 1 5.4321", "ok"},
       "   5.745000   7.664000   5.532000  90.000000  90.000000  90.000000   ",
       "   5.432100   7.664000   5.532000  90.000000  90.000000  90.000000   "},
      {"tof_job/al2o3_tof.pcr", [] { sr::dialog_refpha_profile(1, 1); }, {"cell 200 1378 1 1 4.7654", "ok"},
       "   4.745000   4.745000  12.955000  90.000000  90.000000 120.000000   ",
       "   4.765400   4.765400  12.955000  90.000000  90.000000 120.000000   "},
      {"mag_job/lamno3_job.pcr", [] { sr::dialog_refpha_atoms(2); }, {"cell 178 1357 5 1 0.0625", "ok"},
       "Mn   MMN3  1  0  0.00000 0.00000 0.50000 0.40000 0.50000   3.400   0.000   0.000  ",
       "Mn   MMN3  1  0  0.06250 0.00000 0.50000 0.40000 0.50000   3.400   0.000   0.000  "},
      {"mag_job/lamno3_job.pcr", [] { sr::dialog_refpha_atoms(2); }, {"cell 178 1358 1 1 3.75", "ok"},
       "Mn   MMN3  1  0  0.00000 0.00000 0.50000 0.40000 0.50000   3.400   0.000   0.000  ",
       "Mn   MMN3  1  0  0.00000 0.00000 0.50000 0.40000 0.50000   3.750   0.000   0.000  "},
      {"mag_job/lamno3_job.pcr", [] { sr::dialog_refpha_atoms(1); }, {"cell 174 1353 3 1 0.0625", "ok"},
       "La   LA      0.04500  0.25000 -0.00800  0.40000   0.50000   0   0   0    0  ",
       "La   LA      0.06250  0.25000 -0.00800  0.40000   0.50000   0   0   0    0  "},
      {"rigid_job/rigid.pcr", [] { sr::dialog_refpha_atoms(1); }, {"cell 167 1361 3 1 0.0625", "ok"},
       "Ba   BA      0.36040  0.01540  0.23430  0.40000  1.00000                     0 0 0   0  ",
       "Ba   BA      0.06250  0.01540  0.23430  0.40000  1.00000                     0 0 0   0  "},
      {"rigid_job/rigid.pcr", [] { sr::dialog_refpha_atoms(1); }, {"cell 167 1407 3 1 0.0625", "ok"},
       "    0.00000  0.00000  0.00000  0.19380  0.42100  0.18740   19.500    0.000     1     1",
       "    0.00000  0.00000  0.00000  0.06250  0.42100  0.18740   19.500    0.000     1     1"},
      {"joint_job/joint.pcr", [] { sr::dialog_refpat_background(2); }, {"cell 128 1042 3 1 1.5", "ok"},
       " 0.38000E+03 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00",
       " 0.38000E+03 0.15000E+01 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00"},
      {"ed_job/caf2_ed.pcr", [] { sr::dialog_refpat_background(1); }, {"cell 128 1042 1 1 150.5", "ok"},
       " 0.18000E+03 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00",
       " 0.15050E+03 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00"},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.file);
    // Works on a copy, so the fixture stays as it is for the other rows that use the same job. A
    // failure here ends the whole test, since nothing after it makes sense without a model.
    ASSERT_TRUE(open_copy(data / c.file));
    // Must be taken before the dialog runs, or the edit would already be in the baseline.
    const std::string before = saved_text();
    script::add_answers(c.answers);
    c.open();
    // An answer left over means the dialog closed before asking for it, and it could then be taken
    // by the dialog of the next row.
    EXPECT_EQ(script::answers_left(), 0u);
    // No row expects a message, so a message box in the log counts as a failure and its text is
    // reported.
    for (const auto& l : script::log())
      if (l.find("message_box") != std::string::npos) ADD_FAILURE() << l;
    // The value has to survive the engine's reader as well as the writer.
    save_and_reread();
    const std::string after = saved_text();
    // The expected list has a single entry, so an edit that changes nothing fails just as one that
    // touches a second line does.
    EXPECT_EQ(changed_lines(before, after), std::vector<std::string>{c.before + " => " + c.after});
    // Closes this job so that the next row starts from its own file.
    si::close_pcrfile();
  }
}

}  // namespace
