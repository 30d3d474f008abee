// The tool dialogs on the store: excluded regions, deleting, sorting and
// showing profiles, offsets and scaling, shift and normalisation, the
// peak-fit check and the playback, each driven by script lines.
#include "platform/kit/forms.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl_fixture.h"

namespace plotter_gl_test {
namespace {

namespace td = tarquilgl::tqn_dialogs;

// Shared setup and helpers for the dialog tests. The helpers read and write the profile store
// directly. A test queues script lines with add_answers first and then calls the dialog, which
// takes them in order. The closing checks that answers_left is 0 catch a dialog or message box
// that was expected but did not use its line.
class Tools : public PlotterGl {
 protected:
  // The base setup goes first, then the tool dialogs' resources are installed. uniform_profiles is
  // a global that NormaliseToOneMonitor sets to 1, so it is put back to 0 for the test that
  // follows.
  void SetUp() override {
    PlotterGl::SetUp();
    wi::set_resources(td::tools_dialogs());
    td::uniform_profiles = 0;
  }
  // n profiles of three points at 10, 15, 20 with intensities 100, 200, 300.
  static void profiles(int n) {
    // The intensity function gets the point number counted from 1, so point 3 gives 100 * 3 = 300.
    // Profiles are added behind those already in the store, which is why the tests that loop over
    // rows call init_val before this.
    for (int k = 0; k < n; ++k) add_profile(3, 10.0f, 5.0f, [](int i) { return 100.0 * i; });
  }
  // Points are numbered from 1, and the profile must have at least three of them.
  static std::vector<float> xs(int k) { return {pg::ProfileBas(k).x(1), pg::ProfileBas(k).x(2), pg::ProfileBas(k).x(3)}; }
  static std::vector<float> ys(int k) { return {pg::ProfileBas(k).y(1), pg::ProfileBas(k).y(2), pg::ProfileBas(k).y(3)}; }
  // Sets the count and the first r.size() limits; entries beyond that keep their old values. The
  // list must fit the store's arrays, and the longest one used here has ten regions. Profiles
  // count from 1 but the limit arrays from 0.
  static void regions(int k, std::vector<std::pair<float, float>> r) {
    pg::typeadd& a = pg::ProfileAdd(k);
    a.nexcl = static_cast<int>(r.size());
    for (size_t i = 0; i < r.size(); ++i) {
      a.excl_min[i] = r[i].first;
      a.excl_max[i] = r[i].second;
    }
  }
  // Reads back only the first nexcl intervals, so limits left behind the count do not show up in a
  // comparison.
  static std::vector<std::pair<float, float>> regions(int k) {
    std::vector<std::pair<float, float>> r;
    for (int i = 0; i < pg::ProfileAdd(k).nexcl; ++i)
      r.emplace_back(pg::ProfileAdd(k).excl_min[static_cast<size_t>(i)], pg::ProfileAdd(k).excl_max[static_cast<size_t>(i)]);
    return r;
  }
  // File names in slot order, which makes them the marker for where a profile went after a sort or
  // a deletion.
  static std::vector<std::string> names() {
    std::vector<std::string> r;
    for (int k = 1; k <= pg::NumProfiles; ++k) r.push_back(pg::ProfileAdd(k).filename);
    return r;
  }
};

TEST_F(Tools, InsertExcludedRegions) {
  struct row {
    const char* what;
    float xa, xb;
    std::vector<std::string> answers;
    int ierr;
    std::string message;
    std::vector<int> counts;  // regions of profiles 1 to 3 afterwards
  };
  // A "cell" line gives dialog, field, column, row and value, so "cell 121 1228 3 1 1" ticks the
  // row of profile 1. The first row passes its limits as 5 and 2 and still yields the region 2 to
  // 5, whereas typed limits in the wrong order (7 to 3) are refused. The second row needs two "ok"
  // lines: one for the dialog and one for the message about profile 2.
  const std::vector<row> rows = {
      {"limits 5 and 2 proposed, profile 1 ticked", 5, 2, {"cell 121 1228 3 1 1", "ok"}, 0, "", {1, 10, 0}},
      {"all ticked, profile 2 full", 0, 0,
       {"answer 121 1225 2", "answer 121 1224 5", "button 1332", "ok", "ok"}, 0, "", {1, 10, 1}},
      {"from above to", 0, 0, {"answer 121 1225 7", "answer 121 1224 3", "button 1332", "ok"}, 1,
       "ERROR: minimal X value >= maximal X value", {0, 10, 0}},
      {"none ticked", 2, 5, {"button 1332", "button 1333", "ok"}, 1,
       "ERROR: No profile selected to add excluded region", {0, 10, 0}},
      {"cancelled", 2, 5, {"button 1332", "cancel"}, 1, "Cancelled", {0, 10, 0}},
      // A limit typed that is no number adds no region (it read as 0: [0, 5]).
      {"from no number", 0, 0, {"answer 121 1224 low", "answer 121 1225 5", "button 1332", "ok"}, 1,
       "ERROR: a value typed is not a number. Nothing is changed", {0, 10, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tarquilgl::tqn_initialize::init_val();
    profiles(3);
    std::vector<std::pair<float, float>> full;
    // Ten regions, 0 to 0.5, 1 to 1.5 and so on up to 9 to 9.5, bring profile 2 to the limit at
    // which an insertion is turned down.
    for (int i = 0; i < 10; ++i) full.emplace_back(static_cast<float>(i), static_cast<float>(i) + 0.5f);
    regions(2, full);
    sc::clear_log();
    sc::add_answers(r.answers);
    // Starts at a value that no row expects, so a call that never sets ierr fails the check.
    int ierr = -1;
    std::string message;
    td::insert_exclreg(r.xa, r.xb, ierr, message);
    EXPECT_EQ(ierr, r.ierr);
    EXPECT_EQ(message, r.message);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(pg::ProfileAdd(k).nexcl, r.counts[static_cast<size_t>(k - 1)]);
    // Both successful rows end with the same region in profile 1, one from the proposed limits and
    // one from the typed ones.
    if (r.ierr == 0) { EXPECT_EQ(regions(1), (std::vector<std::pair<float, float>>{{2.0f, 5.0f}})); }
    // The whole list is compared, not just its length, because overwriting the tenth region would
    // leave the count at 10.
    EXPECT_EQ(regions(2), full);
    // Profile 3 gains a region only in the row that ticks all profiles, so its count picks out the
    // row where the full profile is reported. That report does not make the call fail: ierr is 0
    // there and the other profiles get their region.
    EXPECT_EQ(log_with("has too many Excluded Regions").size(), r.counts[2] == 1 ? 1u : 0u);
    if (r.counts[2] == 1) { EXPECT_EQ(log_with("Profile No 2 has too many Excluded Regions").size(), 1u); }
    EXPECT_EQ(sc::answers_left(), 0u);
  }
}

TEST_F(Tools, AdminTreeNumbersAndDeletions) {
  profiles(2);
  regions(1, {{1, 2}, {3, 4}, {5, 6}});
  // The form is loaded by hand so that its tree can be inspected without running the dialog; it is
  // unloaded again before admin_exclreg is called.
  wi::wdialogload(td::dlg_admin_excl);
  td::admin_exclreg_loadtree();
  const auto& tree = platform::kit::find_form(td::dlg_admin_excl)->field(td::ctl_tree)->tree;
  std::vector<std::tuple<int, int, std::string>> items;
  for (const auto& n : tree) items.emplace_back(n.id, n.parent, n.text);
  // A node's id is 100 times the profile number plus the interval number, and a profile's own node
  // has parent 0. The placeholder of a profile without regions gets 201, the id a first interval
  // would have, so the id alone does not tell whether there is something to delete.
  EXPECT_EQ(items, (std::vector<std::tuple<int, int, std::string>>{
                       {100, 0, "file1.dat"},
                       {101, 100, "( 1)      1.0000 /      2.0000"},
                       {102, 100, "( 2)      3.0000 /      4.0000"},
                       {103, 100, "( 3)      5.0000 /      6.0000"},
                       {200, 0, "file2.dat"},
                       {201, 200, "No exclude regions"}}));
  wi::wdialogunload(td::dlg_admin_excl);
  // Interval 2 of 3 deleted; the leaf "No exclude regions" asks nothing; a
  // refused question changes nothing.
  sc::add_answers({"answer 110 1319 102", "button 1322", "yes", "answer 110 1319 201", "button 1322",
                   "answer 110 1319 100", "button 1322", "no", "ok"});
  td::admin_exclreg();
  // The third interval moves down into the gap, so the remaining regions stay contiguous from the
  // first entry.
  EXPECT_EQ(regions(1), (std::vector<std::pair<float, float>>{{1, 2}, {5, 6}}));
  EXPECT_EQ(log_with("Do you want to delete the exclude region\rNo 2 of profile: file1.dat ?").size(), 1u);
  EXPECT_EQ(log_with("Do you want to delete ALL exclude regions\rof profile: file1.dat ?").size(), 1u);
  // The branch deletes that profile's intervals only; "Delete all" every one.
  regions(2, {{7, 8}});
  sc::add_answers({"answer 110 1319 100", "button 1322", "yes", "cancel"});
  td::admin_exclreg();
  EXPECT_EQ(pg::ProfileAdd(1).nexcl, 0);
  EXPECT_EQ(pg::ProfileAdd(2).nexcl, 1);
  sc::add_answers({"button 1323", "yes", "ok"});
  td::admin_exclreg();
  EXPECT_EQ(pg::ProfileAdd(2).nexcl, 0);
  // The limit 8 must be wiped as well as the count; regions() could not show this, since it stops
  // at nexcl.
  EXPECT_EQ(pg::ProfileAdd(2).excl_max[0], 0.0f);
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(Tools, DeleteProfiles) {
  profiles(5);
  // Nothing ticked, then a refused confirmation: nothing changes.
  sc::add_answers({"ok"});
  td::deleteprofile();
  // The first "cancel" refuses the confirmation, which leads back to the dialog, and the second
  // one leaves it. Ticks given before a refusal must not delete anything.
  sc::add_answers({"cell 138 1220 2 2 1", "cell 138 1220 2 4 1", "ok", "cancel", "cancel"});
  td::deleteprofile();
  EXPECT_EQ(pg::NumProfiles, 5);
  EXPECT_EQ(log_with("The following profiles will be delete:\r\rfile2.dat\rfile4.dat\r\rAre you sure?").size(), 1u);
  sc::add_answers({"cell 138 1220 2 2 1", "cell 138 1220 2 4 1", "ok", "ok"});
  td::tools_command(40037);
  // The survivors close up in their old order: file3 moves from slot 3 to 2 and file5 from 5 to 3.
  EXPECT_EQ(names(), (std::vector<std::string>{"file1.dat", "file3.dat", "file5.dat"}));
  // Slots 4 and 5 now lie beyond the count of 3 and must be emptied, not left with the data of
  // profiles that moved down.
  EXPECT_TRUE(pg::ProfileAdd(4).filename.empty());
  EXPECT_EQ(pg::ProfileBas(5).npts, 0);
  // All ticked: the plotter's start state.
  sc::add_answers({"button 1409", "ok", "ok"});
  td::deleteprofile();
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(pg::plot_mode, "none");
  EXPECT_EQ(sc::answers_left(), 0u);
}

// Checks that sorting moves whole profiles and that prf_slot follows the profile-file profile to
// its new slot.
TEST_F(Tools, SortProfiles) {
  struct row {
    const char* what;
    std::vector<std::string> answers;
    std::vector<std::string> order;
    int prf_slot;  // where the profile-file profile (former 3) went
  };
  // With temperatures 30, 10 and 20 the ascending order is file2, file3, file1. In the custom
  // order the number typed in a row is the slot that profile goes to: 3, 1, 2 sends file1 to slot
  // 3, file2 to 1 and file3 to 2. The last row sorts twice; had the column kept 3, 1, 2, the
  // second press would have given file3, file1, file2.
  const std::vector<row> rows = {
      {"typed temperatures, ascending",
       {"cell 142 1290 3 1 30", "cell 142 1290 3 2 10", "cell 142 1290 3 3 20"},
       {"file2.dat", "file3.dat", "file1.dat"}, 2},
      {"typed temperatures, descending",
       {"cell 142 1290 3 1 30", "cell 142 1290 3 2 10", "cell 142 1290 3 3 20", "answer 142 1291 1"},
       {"file1.dat", "file3.dat", "file2.dat"}, 2},
      {"custom order 3, 1, 2",
       {"answer 142 1023 1", "cell 142 1290 4 1 3", "cell 142 1290 4 2 1", "cell 142 1290 4 3 2"},
       {"file2.dat", "file3.dat", "file1.dat"}, 2},
      {"custom order, then the order column is 1, 2, 3 again",
       {"answer 142 1023 1", "cell 142 1290 4 1 3", "cell 142 1290 4 2 1", "cell 142 1290 4 3 2", "button 1320"},
       {"file2.dat", "file3.dat", "file1.dat"}, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tarquilgl::tqn_initialize::init_val();
    profiles(3);
    // Three things describe the profile-file profile: its kind, the loaded flag and its slot. They
    // are set together so that the store is consistent before the sort.
    pg::ProfileAdd(3).source_kind = "PRF";
    pg::prf_loaded = 1;
    pg::prf_slot = 3;
    pg::profile_shown(1) = 0;
    sc::add_answers(r.answers);
    // Added to each row's own lines: button 1320 carries out the sort and "ok" closes the dialog.
    sc::add_answers({"button 1320", "ok"});
    td::tools_command(40025);
    EXPECT_EQ(names(), r.order);
    EXPECT_EQ(pg::prf_slot, r.prf_slot);
    // The slot number is checked through the store, so it must point at the profile that really
    // has the kind "PRF".
    EXPECT_EQ(pg::ProfileAdd(pg::prf_slot).source_kind, "PRF");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(pg::ProfileBas(k).sample_temperature, 0.0f);  // the store's stay
    EXPECT_EQ(pg::profile_shown(1), 0);  // the flags stay with their slots
    EXPECT_EQ(sc::answers_left(), 0u);
  }
}

TEST_F(Tools, ShowProfiles) {
  profiles(3);
  // Deselect all, then Return without Apply: every profile stays hidden.
  sc::add_answers({"button 1408", "cancel"});
  td::showprofile_config();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(pg::profile_shown(k), 0);
  // Ticks and the curve boxes are taken on Apply.
  pg::ProfileAdd(2).source_kind = "PRF";
  pg::prf_loaded = 1;
  pg::prf_slot = 2;
  // Here "ok" applies the ticks and leaves the dialog open, so a "cancel" is needed to close it.
  // Profile 1 is not ticked and stays hidden from the run before.
  sc::add_answers({"cell 119 1033 3 2 1", "answer 119 1042 0", "ok", "cancel"});
  td::showprofile_config();
  EXPECT_EQ(pg::profile_shown(1), 0);
  EXPECT_EQ(pg::profile_shown(2), 1);
  EXPECT_EQ(pg::show_ycalc, 1);
  EXPECT_EQ(pg::show_difference, 0);
  EXPECT_EQ(pg::show_reflections, 1);
  EXPECT_EQ(platform::kit::find_form(td::dlg_show), nullptr);
}

TEST_F(Tools, OffsetAndScaling) {
  struct row {
    const char* what;
    int command;
    std::vector<std::string> answers;
    std::vector<float> x1, y1;           // profile 1 afterwards
    std::vector<std::pair<float, float>> regions1;
    std::string message;
    int mouse_mode;
  };
  const std::vector<std::pair<float, float>> r0 = {{15, 20}};
  // The offset row gives x 10 + 1.5 = 11.5 and y 100 - 100 = 0. Scaling takes a reference that
  // stays fixed, a present value and its new value: X with 10, 20, 30 has the factor (30 - 10) /
  // (20 - 10) = 2, so 15 becomes 20 and 20 becomes 30. Y with 0, 100, 50 halves the counts.
  // Regions follow changes in x but not in y. Equal present and reference values would divide by
  // zero, so they are refused.
  const std::vector<row> rows = {
      {"offset by numbers", 40149,
       {"answer 105 1343 0", "answer 105 1341 1.5", "answer 105 1342 -100", "cell 105 1340 3 1 1", "ok"},
       {11.5f, 16.5f, 21.5f}, {0, 100, 200}, {{16.5f, 21.5f}}, "", 0},
      {"offset by mouse keeps the selection", 40149, {"cell 105 1340 3 1 1", "ok"}, {10, 15, 20}, {100, 200, 300}, r0,
       "", 3},
      {"scaling X 10, 20, 30", 40124,
       {"answer 154 1417 0", "answer 154 1418 10", "answer 154 1419 20", "answer 154 1420 30", "button 1332", "ok"},
       {10, 20, 30}, {100, 200, 300}, {{20, 30}}, "", 0},
      {"scaling Y 0, 100, 50", 40115,
       {"answer 152 1411 0", "answer 152 1413 0", "answer 152 1414 100", "answer 152 1415 50", "button 1332", "ok"},
       {10, 15, 20}, {50, 100, 150}, r0, "", 0},
      {"scaling with present = reference", 40115,
       {"answer 152 1411 0", "answer 152 1413 7", "answer 152 1414 7", "answer 152 1415 50", "button 1332", "ok", "ok"},
       {10, 15, 20}, {100, 200, 300}, r0, "The present value equals the reference value:\rno scaling is defined", 0},
      {"nothing ticked", 40124, {"ok", "ok"}, {10, 15, 20}, {100, 200, 300}, r0,
       "No files have been selected for scaling X. Operation cancelled", 0},
      {"scaling Y by mouse", 40115, {"button 1332", "ok"}, {10, 15, 20}, {100, 200, 300}, r0, "", 4},
      // A value typed that is no number changes nothing (it read as 0: the
      // new value 0 scaled every count to 0, an offset of 0 moved nothing).
      {"scaling Y to no number", 40115,
       {"answer 152 1411 0", "answer 152 1413 0", "answer 152 1414 100", "answer 152 1415 none", "button 1332", "ok",
        "ok"},
       {10, 15, 20}, {100, 200, 300}, r0, "ERROR: a value typed is not a number. Nothing is changed", 0},
      {"offset by no number", 40149,
       {"answer 105 1343 0", "answer 105 1341 1.5", "answer 105 1342 1e", "cell 105 1340 3 1 1", "ok", "ok"},
       {10, 15, 20}, {100, 200, 300}, r0, "ERROR: a value typed is not a number. Nothing is changed", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tarquilgl::tqn_initialize::init_val();
    // An earlier row may have left 3 or 4 here. Starting from 0 shows whether this row's command
    // asked for the mouse.
    pg::mouse_mode = 0;
    profiles(2);
    // Profile 3 has the same points as the others, so any offset or scaling that reached it would
    // show.
    add_profile(3, 10.0f, 5.0f, [](int i) { return 100.0 * i; }, "PRF");
    regions(1, r0);
    sc::clear_log();
    sc::add_answers(r.answers);
    td::tools_command(r.command);
    EXPECT_EQ(xs(1), r.x1);
    EXPECT_EQ(ys(1), r.y1);
    EXPECT_EQ(regions(1), r.regions1);
    EXPECT_EQ(xs(3), (std::vector<float>{10, 15, 20}));  // the profile-file profile never moves
    EXPECT_EQ(ys(3), (std::vector<float>{100, 200, 300}));
    if (!r.message.empty()) { EXPECT_EQ(log_with(r.message).size(), 1u); }
    EXPECT_EQ(pg::mouse_mode, r.mouse_mode);
    if (r.mouse_mode == 4) { EXPECT_EQ(log_with("Select pivot reference point to scaling Y").size(), 1u); }
    // The ticks are kept for the mouse operation that follows. The offset row ticks only profile
    // 1, the scaling row uses "Select all", and even then the profile-file profile in slot 3 stays
    // at 0.
    if (r.mouse_mode) { EXPECT_EQ(td::profile_selection, (std::vector<int>{1, r.command == 40115 ? 1 : 0, 0})); }
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  // The profile-file row cannot be ticked.
  sc::add_answers({"cell 154 1416 3 3 1"});
  EXPECT_THROW(td::tools_command(40124), platform::kit::script_error);
}

// Profile k is moved by (k - 1) times the step, so profile 1 stays in place. A new shift first
// takes back the last one.
TEST_F(Tools, ShiftFansOutAndEachShiftUndoesTheLast) {
  profiles(3);
  regions(3, {{12, 13}});
  sc::add_answers({"answer 143 1334 1", "ok"});
  td::tools_command(40141);
  EXPECT_EQ(xs(2), (std::vector<float>{11, 16, 21}));
  EXPECT_EQ(xs(3), (std::vector<float>{12, 17, 22}));
  sc::add_answers({"answer 143 1334 2", "answer 143 1335 10", "ok"});
  td::tools_command(40141);
  EXPECT_EQ(xs(1), (std::vector<float>{10, 15, 20}));
  EXPECT_EQ(xs(2), (std::vector<float>{12, 17, 22}));
  // Profile 3 stood at 12 after the step of 1; minus 2 and plus 2 * 2 gives 14. Without the
  // undoing it would be 16.
  EXPECT_EQ(xs(3), (std::vector<float>{14, 19, 24}));
  EXPECT_EQ(ys(3), (std::vector<float>{120, 220, 320}));
  // The region goes the same way as the points: 12 to 13 becomes 14 to 15, then 16 to 17.
  EXPECT_EQ(regions(3), (std::vector<std::pair<float, float>>{{16, 17}}));
  // The stored extremes must follow the points, so they are checked apart from them.
  EXPECT_EQ(pg::ProfileBas(3).xmin, 14.0f);
  EXPECT_EQ(pg::ProfileBas(3).ymax, 320.0f);
  // This stored step is what the next shift takes back. It must therefore change only when a shift
  // is really applied, which is why it is checked again after the refused input.
  EXPECT_EQ(pg::shift_step_x, 2.0f);
  // Cancel, a shift typed that is no number (it read as 0 and undid the
  // fan-out) and a loaded profile file change nothing.
  sc::add_answers({"answer 143 1334 5", "cancel"});
  td::tools_command(40141);
  EXPECT_EQ(xs(3), (std::vector<float>{14, 19, 24}));
  sc::add_answers({"answer 143 1334 two", "ok", "ok"});
  td::tools_command(40141);
  EXPECT_EQ(log_with("ERROR: a value typed is not a number. Nothing is changed").size(), 1u);
  EXPECT_EQ(xs(3), (std::vector<float>{14, 19, 24}));
  EXPECT_EQ(ys(3), (std::vector<float>{120, 220, 320}));
  EXPECT_EQ(pg::shift_step_x, 2.0f);
  pg::prf_loaded = 1;
  // A single "ok" is enough because only the refusal is shown; the shift dialog does not come up.
  sc::add_answers({"ok"});
  td::tools_command(40141);
  EXPECT_EQ(log_with("Profile PRF in memory. Operation not permitted").size(), 1u);
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(Tools, NormaliseToOneMonitor) {
  profiles(2);
  pg::ProfileBas(1).monitor = 1000;
  pg::ProfileBas(2).monitor = 3000;
  struct row {
    const char* what;
    int uniform;
    float monitor2;
    std::vector<std::string> answers;
    std::string message;
    std::vector<float> y1, y2;
  };
  // The rows share one store without a reset, so the two refusals, which change nothing, come
  // before the row that normalises. The target is the mean monitor, (1000 + 3000) / 2 = 2000,
  // which gives the factors 2000 / 1000 = 2 for profile 1 and 2000 / 3000 = 2/3 for profile 2.
  const std::vector<row> rows = {
      {"not uniform", 0, 3000, {"ok"}, "Normalization impossible: non-uniform profiles", {100, 200, 300}, {100, 200, 300}},
      {"no valid monitor", 1, 0.5f, {"ok"}, "Normalization impossible: some profile has no valid monitor",
       {100, 200, 300}, {100, 200, 300}},
      {"average 2000", 1, 3000, {"ok"}, "", {200, 400, 600}, {100 * 2.0f / 3, 200 * 2.0f / 3, 300 * 2.0f / 3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    td::uniform_profiles = r.uniform;
    pg::ProfileBas(2).monitor = r.monitor2;
    sc::clear_log();
    sc::add_answers(r.answers);
    td::tools_command(40026);
    if (!r.message.empty()) { EXPECT_EQ(log_with(r.message).size(), 1u); }
    EXPECT_EQ(ys(1), r.y1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ys(2)[static_cast<size_t>(i)], r.y2[static_cast<size_t>(i)], 1e-3);
    // Only the intensities are scaled; the monitor keeps its measured value.
    EXPECT_EQ(pg::ProfileBas(2).monitor, r.monitor2);
    EXPECT_EQ(sc::answers_left(), 0u);
  }
  // The maximum is brought up to date with the scaled counts: 300 * 2 = 600.
  EXPECT_EQ(pg::ProfileBas(1).ymax, 600.0f);
  // A single profile is refused as non-uniform.
  tarquilgl::tqn_initialize::init_val();
  profiles(1);
  // A valid monitor, so that the refusal cannot be the one about monitors.
  pg::ProfileBas(1).monitor = 1000;
  int ierr = 0;
  std::string m;
  td::normalize_profiles(ierr, m);
  EXPECT_EQ(m, "Normalization impossible: non-uniform profiles");
}

TEST_F(Tools, PeakFitStartingValues) {
  // Clears every peak and then marks the first n as having both position and width, so nothing is
  // left over from an earlier count.
  auto complete = [](int n) {
    for (int i = 0; i < pg::max_pfit_peaks; ++i) {
      pg::pfit_peaks[static_cast<size_t>(i)] = {};
      pg::pfit_peaks[static_cast<size_t>(i)].centre_set = pg::pfit_peaks[static_cast<size_t>(i)].width_set = i < n;
    }
  };
  complete(20);
  EXPECT_EQ(td::pfitting_peak_count(), 20);
  complete(2);
  pg::pfit_peaks[2].centre_set = true;  // peak 3 has only its position
  // Peak 4 is complete but stands behind the incomplete peak 3. The count stops at the first gap
  // and gives 2; counting all complete peaks would give 3.
  pg::pfit_peaks[3].centre_set = pg::pfit_peaks[3].width_set = true;
  EXPECT_EQ(td::pfitting_peak_count(), 2);
  struct row {
    const char* what;
    bool background;
    int peaks;
    std::vector<std::string> answers;
    int ierr;
    std::string message;
  };
  // The background is checked as well as the peaks, and each failure has its own message. Leaving
  // with "cancel" also gives ierr 1, but with an empty message, so a caller can tell it from an
  // error.
  const std::vector<row> rows = {
      {"no background line", false, 3, {"ok"}, 1, "ERROR: The background line is not yet selected!"},
      {"no peak", true, 0, {"ok"}, 1, "ERROR: No peak has been selected!"},
      {"twenty peaks confirmed", true, 20, {"ok"}, 0, ""},
      {"returned", true, 1, {"cancel"}, 1, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    complete(r.peaks);
    // The third value says whether this end of the background line has been set. The right end is
    // set in all rows, so one missing end is enough for the refusal.
    pg::pfit_left = {1.0f, 2.0f, r.background};
    pg::pfit_right = {3.0f, 4.0f, true};
    sc::clear_log();
    sc::add_answers(r.answers);
    int ierr = -1;
    td::show_pfitting(ierr);
    EXPECT_EQ(ierr, r.ierr);
    if (!r.message.empty()) { EXPECT_EQ(log_with(r.message).size(), 1u); }
    else EXPECT_EQ(log_with("dialog 108 ").size(), 2u);  // shown and closed
    EXPECT_EQ(sc::answers_left(), 0u);
  }
}

TEST_F(Tools, PlaybackFrames) {
  struct row {
    int n, current;
    bool repeat, reverse, tick;
    int next;
    bool still_playing;
  };
  // With repeat, frame 3 of 3 goes on to 1, and in reverse frame 1 goes to 3. Without repeat the
  // playback stops on a tick that finds no next frame: going back from 2 to 1 still leaves it
  // playing. At the last frame a call without a tick neither moves nor stops it.
  const std::vector<row> rows = {
      {3, 1, true, false, true, 2, true},   {3, 3, true, false, true, 1, true},  {3, 3, false, false, true, 3, false},
      {3, 3, false, false, false, 3, true}, {1, 1, true, false, false, 1, true}, {1, 1, false, false, true, 1, false},
      {3, 1, true, true, true, 3, true},    {3, 1, false, true, true, 1, false}, {3, 2, false, true, true, 1, true},
  };
  for (const row& r : rows) {
    td::playback p;
    p.n = r.n;
    p.current = r.current;
    p.repeat = r.repeat;
    p.reverse = r.reverse;
    p.playing = true;
    p.advance(r.tick);
    EXPECT_EQ(p.current, r.next) << r.n << " " << r.current << " " << r.repeat << r.reverse << r.tick;
    EXPECT_EQ(p.playing, r.still_playing) << r.n << " " << r.current << " " << r.repeat << r.reverse << r.tick;
  }
}

TEST_F(Tools, PlaybackDialogDrivenByTimerLines) {
  profiles(2);
  // One profile hidden and an unusual line colour, so that the checks below show whether the
  // playback puts the display settings back.
  pg::profile_shown(2) = 0;
  pg::preferences.profile_style[1].line_colour = 77;
  // Playing with auto repeat: ticks wrap; a faster track bar restarts the timer.
  sc::add_answers({"button 1348", "timer", "timer", "timer", "answer 147 1347 20", "button 1349", "button 1351"});
  td::tools_command(40158);
  // Three ticks and still one start at 1000: the timer repeats by itself and is not set again for
  // each frame. The new track bar position sets it to 500.
  EXPECT_EQ(log_with("timer 1000").size(), 1u);
  EXPECT_EQ(log_with("timer 500").size(), 1u);
  EXPECT_EQ(pg::profile_shown(1), 1);
  EXPECT_EQ(pg::profile_shown(2), 0);
  EXPECT_EQ(pg::preferences.profile_style[1].line_colour, 77);
  // Without auto repeat, reversed: the first tick at profile 1 stops the timer.
  sc::clear_log();
  // The second "timer" line arrives after the playback has stopped; it must not start the timer
  // again.
  sc::add_answers({"answer 147 1353 0", "answer 147 1355 1", "button 1348", "timer", "timer", "cancel"});
  td::playing_graphmulti();
  const auto timers = log_with("timer ");
  // The exact list is compared, so a restart after the stop would show as a further non-zero
  // entry.
  EXPECT_EQ(timers, (std::vector<std::string>{"timer 1000", "timer 0", "timer 0"}));
  EXPECT_EQ(sc::answers_left(), 0u);
}

}  // namespace
}  // namespace plotter_gl_test
