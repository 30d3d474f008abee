// vistrelle through the headless backend: start-up with and without a scene
// (golden log), the command line's extension, every menu and tool-bar
// command, the mouse in its three modes, the files (Open, Reload, Save,
// Close, Edit, the moment listing), the dialogs' lists and fields, and the
// continuous re-reading of a scene the engine replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "crystlib/otl_math_gen_basic.h"
#include "scene_fixture.h"
#include "tests/crystlib/as_unprivileged.h"
#include "tests/engine/test_run_control_support.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_trackball.h"

using namespace winteracter;
namespace vs = vistrelle;
namespace rc = run_control_test;
namespace fs = std::filesystem;
namespace at = viewer::wotgl_atom_tree;
namespace bt = viewer::wotgl_bond_tree;
namespace mt = viewer::wotgl_matom_tree;
namespace mx = viewer::wotgl_metrix;
namespace dsp = viewer::wotgl_display;
namespace obj = viewer::wotgl_objects_definition;
namespace tb = viewer::wotgl_trackball;

namespace {

const char* const scene_text =
    "BKG 0.1 0.2 0.3 1.0\n"
    "CELL 4.0 4.0 4.0 90 90 90\n"
    "SPACEG P -1\n"
    "BOX 0 1 0 1 0 1\n"
    "VIEW 1.0 0.0 0.0\n"
    "ATOM Fe1 FE 0.0 0.0 0.0\n"
    "ATOM O1 O 0.5 0.0 0.0\n"
    "CONN Fe O 1.5 2.5\n"
    "{\nLATTICE P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0\n"
    "MATOM Fe1 FE 0 0 0\nSKP 1 1 1.0 0.0 0.0 0 0 0 0\n}\n";

class Vistrelle : public Scene {
 protected:
  void SetUp() override {
    Scene::SetUp();
    dir_ = std::make_unique<rc::scratch_dir>("vistrelle_" +
                                             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    old_tmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", dir_->path().c_str(), 1);
    vs::reset_dialog_state();
  }
  void TearDown() override {
    if (old_tmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_tmp_.c_str(), 1);
    vs::leave();
    dir_.reset();
    Scene::TearDown();
  }
  // Starts the program with the answers and events, runs its loop to the end.
  static void run(const std::vector<std::string>& args, const std::vector<std::string>& script) {
    platform::script::install(script);
    vs::start_up(args);
    vs::run_loop();
  }
  // Starts the program and leaves the loop to the test.
  static void start(const std::vector<std::string>& args, const std::vector<std::string>& script = {}) {
    platform::script::install(script);
    vs::start_up(args);
  }
  static void send(int kind, int value1 = 0, int x = 0, int y = 0, int win = 0, int value2 = 0) {
    win_message m;
    m.win = win;
    m.value1 = value1;
    m.value2 = value2;
    m.x = x;
    m.y = y;
    vs::handle_message(kind, m);
  }
  // The log without the tool bar's and GL's own lines.
  static std::vector<std::string> log_lines() {
    std::vector<std::string> out;
    for (const std::string& l : platform::script::log())
      if (l.rfind("toolbar ", 0) != 0 && l.rfind("gl ", 0) != 0) out.push_back(l);
    return out;
  }
  static bool logged(const std::string& text) {
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string field_text(int dialog, int field) {
    wdialogselect(dialog);
    std::string s;
    wdialoggetstring(field, s);
    return s;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
  std::string old_tmp_;
};

TEST_F(Vistrelle, SceneNameFromTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    std::string name;
  } rows[] = {{{"abc"}, "abc.tvs"},         {{"abc.TVS"}, "abc.TVS"}, {{"abc.tvs"}, "abc.tvs"},
              {{"a.tvs.old"}, "a.tvs.old"}, {{"my", "scene"}, "my scene.tvs"}, {{}, ""}, {{"  "}, ""},
              {{std::string(300, 'x')}, std::string(300, 'x') + ".tvs"},
              {{std::string(254, 'y') + ".tvs"}, std::string(254, 'y') + ".tvs"}};
  for (const auto& r : rows) EXPECT_EQ(vs::scene_name(r.args), r.name);
}

// A scene in a deep folder (a path far over 256 characters) is read from its
// whole path, given with or without its extension.
TEST_F(Vistrelle, SceneInADeepFolderIsReadByItsWholePath) {
  std::string deep = (dir_->path() / "scenes").string();
  while (deep.size() < 300) deep += "/a_rather_long_folder_name";
  const std::string whole = deep + "/sc.tvs";
  rc::write_file(whole, scene_text);
  for (const std::string& arg : {whole, deep + "/sc"}) {
    run({arg}, {"quit"});
    EXPECT_EQ(vs::S.scene_file, whole);
    EXPECT_EQ(at::atom_list.size(), 2u) << arg;
    EXPECT_FALSE(logged("message_box")) << arg;
    vs::leave();
  }
}

TEST_F(Vistrelle, StartUpWithASceneFileGoldenLog) {
  rc::write_file("sc.tvs", scene_text);
  run({"sc"}, {"quit"});
  const std::vector<std::string> want = {
      "window 1 create main \"Vistrelle Ver-1.0\"",
      "dialog 119 \"\" shown mode 2",
      "dialog 101 \"Vistrelle\" shown mode 4",
      "gl_select 101 1001 0 0 no GL",
      "gl_text_font \"stroke\" 0.1",
      "gl_swap_buffers",
  };
  EXPECT_EQ(log_lines(), want);
  EXPECT_EQ(vs::S.scene_file, "sc.tvs");
  EXPECT_EQ(at::atom_list.size(), 2u);
  EXPECT_EQ(field_text(101, 1006), "sc.tvs");
  // The orientation of the file's VIEW line: 90 degrees about z.
  EXPECT_NEAR(vs::S.view_quaternion[0], std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(tb::current_rot_matrix[0], 0.0f, 1e-5);
}

TEST_F(Vistrelle, StartUpWithoutAFile) {
  // Close, Reload and Edit do nothing; Save asks for a name (cancelled here).
  run({}, {"menu 40006", "menu 40122", "menu 40121", "menu 40004", "cancel", "quit"});
  EXPECT_FALSE(logged("message_box"));
  EXPECT_FALSE(logged("create child"));
  EXPECT_TRUE(logged("file_save \"Save Vistrelle files\" -> cancel"));
  EXPECT_EQ(field_text(101, 1006), "");
  // The dialogs show their empty states: only "-New atom-", nothing selected.
  wdialogselect(107);
  int i = -1;
  std::string t;
  wdialoggetmenu(1069, i, t);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(platform::kit::find_form(107)->field(1069)->entries, std::vector<std::string>{"-New atom-   "});
  // Once "-New atom-" is chosen, page 109 shows the new atom's defaults.
  wdialogputoption(1069, 1);
  vs::get_fields(107, 1069);
  EXPECT_EQ(field_text(109, 1080), "???");
  EXPECT_EQ(field_text(109, 1081), "??");
}

TEST_F(Vistrelle, CommandsThatOnlyRedrawAndTheToolBarStates) {
  rc::write_file("sc.tvs", scene_text);
  start({"sc.tvs"});
  const std::string before = viewer::wotgl_io::tvs_lines(vs::S.view_quaternion).front();
  for (int id : {40002, 40018, 40020, 40120}) {
    platform::script::clear_log();
    send(MenuSelect, id);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"gl_swap_buffers"}) << id;
  }
  // Cell and axes commands.
  const struct {
    int id;
    bool nodisplay, multiple;
  } cells[] = {{40103, true, false}, {40104, false, false}, {40102, false, true}};
  for (const auto& c : cells) {
    send(MenuSelect, c.id);
    EXPECT_EQ(mx::current_cell->nodisplay, c.nodisplay) << c.id;
    EXPECT_EQ(mx::current_cell->multiple, c.multiple) << c.id;
  }
  send(MenuSelect, 40107);
  EXPECT_TRUE(mx::current_axes->nodisplay);
  send(MenuSelect, 40105);
  EXPECT_FALSE(mx::current_axes->nodisplay);
  // Hide and show atoms, bonds and moments; the Atoms dialog follows.
  send(MenuSelect, 40106);
  for (const auto& a : at::atom_list) EXPECT_TRUE(a.nodisplay);
  wdialogselect(114);
  int on = 1;
  wdialoggetcheckbox(1101, on);
  EXPECT_EQ(on, 0);
  send(MenuSelect, 40110);
  for (const auto& a : at::atom_list) EXPECT_FALSE(a.nodisplay);
  send(MenuSelect, 40109);
  for (const auto& b : bt::bond_list) EXPECT_TRUE(b.nodisplay);
  send(MenuSelect, 40112);
  send(MenuSelect, 40114);
  for (const auto& m : mt::matom_list) EXPECT_TRUE(m.nodisplay);
  send(MenuSelect, 40113);
  for (const auto& m : mt::matom_list) EXPECT_FALSE(m.nodisplay);
  // Colours: 255 gives 255/256; a cancelled dialog applies the colour it opened with.
  platform::kit::kit().script.add_lines({"colour 255 0 128", "cancel", "colour 10 20 30"});
  send(MenuSelect, 40108);
  EXPECT_FLOAT_EQ(dsp::background_colour[0], 0.99609375f);
  EXPECT_FLOAT_EQ(dsp::background_colour[2], 0.5f);
  send(MenuSelect, 40108);
  EXPECT_FLOAT_EQ(dsp::background_colour[0], 0.99609375f);
  send(MenuSelect, 40101);
  EXPECT_FLOAT_EQ(mx::current_cell->colour[1], 20.0f / 256.0f);
  // Dialogs open modeless, with their spinner steps.
  for (int id : {40013, 40021, 40015, 40016, 40012, 40019, 40029, 40026, 40025, 40023, 40014}) send(MenuSelect, id);
  for (int d : {102, 105, 107, 112, 110, 111, 117, 118, 103, 106, 120})
    EXPECT_TRUE(logged("dialog " + std::to_string(d) + " ")) << d;
  EXPECT_FALSE(vs::handle_message(MenuSelect, [] {
    win_message m;
    m.value1 = 40007;
    return m;
  }()));
  (void)before;
  vs::leave();
}

TEST_F(Vistrelle, MouseInEachMode) {
  rc::write_file("sc.tvs", scene_text);
  start({"sc.tvs"});
  const int w = dsp::current_screen_width, h = dsp::current_screen_height;
  ASSERT_GT(w, 0);
  // Rotate: the press switches the glyphs to low resolution, the release back.
  const auto q0 = vs::S.view_quaternion;
  send(MouseButDown, 1, 100, 100);
  EXPECT_EQ(obj::atom_slices, 6);
  send(MouseMove, 0, 140, 120);
  crystlib::vec3f p1{}, p2{};
  tb::viewport2hemi(100, 100, w, h, p1);
  tb::viewport2hemi(140, 120, w, h, p2);
  viewer::wotgl_quaternion::quaternion dq{}, want{};
  tb::calc_rot_param(p1, p2, dq);
  viewer::wotgl_quaternion::q_mult_q(want, dq, q0);
  viewer::wotgl_quaternion::q_normalise(want);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(vs::S.view_quaternion[i], want[i], 1e-5) << i;
  // A further step rebuilds no list: the redraw only calls the main lists.
  platform::gl::clear_recorded();
  send(MouseMove, 0, 150, 125);
  int calls = 0;
  for (const std::string& c : platform::gl::recorded_immediate()) {
    EXPECT_NE(c.rfind("glNewList", 0), 0u) << c;
    if (c.rfind("glCallList", 0) == 0) ++calls;
  }
  EXPECT_GE(calls, 3);
  send(MouseButUp, 1, 150, 125);
  EXPECT_EQ(obj::atom_slices, 20);
  // A move without a button held does nothing.
  const auto q1 = vs::S.view_quaternion;
  send(MouseMove, 0, 10, 10);
  EXPECT_EQ(vs::S.view_quaternion, q1);
  // Zoom: sideways x0.95 at every move, downwards x1.05.
  vs::S.mouse_mode = 2;
  dsp::current_zoomfactor = 1.0;
  send(MouseButDown, 1, 50, 50);
  send(MouseMove, 0, 80, 50);
  EXPECT_NEAR(*dsp::current_zoomfactor, 0.95, 1e-12);
  send(MouseMove, 0, 90, 50);
  EXPECT_NEAR(*dsp::current_zoomfactor, 0.95 * 0.95, 1e-12);
  send(MouseMove, 0, 90, 60);
  EXPECT_NEAR(*dsp::current_zoomfactor, 0.95 * 0.95 * 1.05, 1e-12);
  send(MouseButUp, 1, 90, 60);
  // Translate follows the pointer (y upwards in the offset); 1005 resets it.
  vs::S.mouse_mode = 3;
  send(MouseButDown, 1, 50, 50);
  send(MouseMove, 0, 60, 45);
  send(MouseMove, 0, 70, 40);
  EXPECT_EQ(*dsp::current_centroffset, (std::array<int, 2>{20, 10}));
  send(MouseButUp, 1, 70, 40);
  send(PushButtonMsg, 1005, 0, 0, 101);
  EXPECT_EQ(*dsp::current_centroffset, (std::array<int, 2>{0, 0}));
  // The mode follows the radio group of the main dialog.
  wdialogselect(101);
  wdialogputradiobutton(1003);
  send(FieldChanged, 1003, 0, 0, 101, 1003);
  EXPECT_EQ(vs::S.mouse_mode, 2);
  vs::leave();
}

TEST_F(Vistrelle, OpenReloadSaveAndClose) {
  rc::write_file("sc.tvs", scene_text);
  rc::write_file("other.tvs", "CELL 5 5 5 90 90 90\nBOX 0 1 0 1 0 1\nATOM Si1 SI 0 0 0\n");
  start({"sc.tvs"});
  // A drag turns the view; Reload keeps that orientation, Open takes the file's.
  send(MouseButDown, 1, 100, 100);
  send(MouseMove, 0, 160, 100);
  send(MouseButUp, 1, 160, 100);
  const auto turned = vs::S.view_quaternion;
  send(MenuSelect, 40122);
  EXPECT_EQ(vs::S.view_quaternion, turned);
  platform::kit::kit().script.add_lines({"file " + (dir_->path() / "other.tvs").string()});
  send(MenuSelect, 40003);
  EXPECT_EQ(vs::S.view_quaternion, (viewer::wotgl_quaternion::quaternion{1, 0, 0, 0}));
  ASSERT_EQ(at::atom_list.size(), 1u);
  EXPECT_EQ(field_text(101, 1006), (dir_->path() / "other.tvs").string());
  // The file dialog left the working directory alone.
  EXPECT_EQ(fs::current_path(), dir_->path());
  // Save as cancelled writes nothing; Save as with a name writes there.
  platform::kit::kit().script.add_lines({"cancel"});
  send(MenuSelect, 40005);
  EXPECT_FALSE(fs::exists("new.tvs"));
  platform::kit::kit().script.add_lines({"file " + (dir_->path() / "new.tvs").string()});
  send(MenuSelect, 40118);
  EXPECT_TRUE(fs::exists("new.tvs"));
  EXPECT_NE(rc::read_file("new.tvs").find("ATOM Si1"), std::string::npos);
  // The scene takes the new name, and the main window's name field shows it.
  EXPECT_EQ(vs::S.scene_file, (dir_->path() / "new.tvs").string());
  EXPECT_EQ(field_text(101, 1006), (dir_->path() / "new.tvs").string());
  // Close with No clears the scene and writes nothing; the cell stays.
  fs::remove("new.tvs");
  platform::kit::kit().script.add_lines({"no"});
  send(MenuSelect, 40006);
  EXPECT_TRUE(at::atom_list.empty());
  EXPECT_FALSE(fs::exists("new.tvs"));
  EXPECT_TRUE(mx::current_cell.has_value());
  EXPECT_TRUE(logged("message_box \"Save\" \"Do you want to save the changes ?\" style 4"));
  // Reload of a file that is gone says so and leaves the scene.
  platform::kit::kit().script.add_lines({"ok"});
  send(MenuSelect, 40122);
  ASSERT_FALSE(fs::exists("new.tvs"));
  EXPECT_TRUE(logged("message_box \"Vistrelle\" \" The scene file " + (dir_->path() / "new.tvs").string() +
                     " cannot be read: it does not exist\""));
  EXPECT_TRUE(at::atom_list.empty());
  // Close with Yes saves first.
  rc::write_file("new.tvs", "ATOM Si1 SI 0 0 0\n");
  send(MenuSelect, 40122);
  platform::kit::kit().script.add_lines({"yes"});
  send(MenuSelect, 40006);
  EXPECT_TRUE(at::atom_list.empty());
  EXPECT_NE(rc::read_file("new.tvs").find("ATOM Si1"), std::string::npos);
  vs::leave();
}

// Close empties the scene but keeps the file's name (Reload brings the file
// back): a Save after it must not write the emptied scene over the file, and
// an Open that cannot read its file must not hand the old scene that name.
TEST_F(Vistrelle, NoSaveWritesAClosedSceneOrAnUnreadFileOverAFile) {
  rc::write_file("sc.tvs", scene_text);
  const std::string original = rc::read_file("sc.tvs");
  start({"sc.tvs"});
  auto& script = platform::kit::kit().script;
  // Closed: Save and the tool bar's Save ask for a name; cancelled, nothing is written.
  script.add_lines({"no"});
  send(MenuSelect, 40006);
  ASSERT_TRUE(at::atom_list.empty());
  for (int id : {40004, 40117}) {
    script.add_lines({"cancel"});
    send(MenuSelect, id);
    { EXPECT_EQ(rc::read_file("sc.tvs"), original) << id; }
  }
  // Close again, answering Yes: the emptied scene still asks for a name.
  script.add_lines({"yes", "cancel"});
  send(MenuSelect, 40006);
  EXPECT_EQ(rc::read_file("sc.tvs"), original);
  // Reload makes it the file's scene again: Save writes at once.
  send(MenuSelect, 40122);
  ASSERT_EQ(at::atom_list.size(), 2u);
  send(MenuSelect, 40004);
  EXPECT_NE(rc::read_file("sc.tvs").find("ATOM"), std::string::npos);
  // Closed, then saved under a name chosen: that name is the scene's from then on.
  script.add_lines({"no", "file " + (dir_->path() / "empty.tvs").string()});
  send(MenuSelect, 40006);
  send(MenuSelect, 40004);
  ASSERT_TRUE(fs::exists("empty.tvs"));
  EXPECT_EQ(rc::read_file("empty.tvs").find("ATOM"), std::string::npos);
  EXPECT_EQ(vs::S.scene_file, (dir_->path() / "empty.tvs").string());
  fs::remove("empty.tvs");
  send(MenuSelect, 40004);
  EXPECT_TRUE(fs::exists("empty.tvs"));
  // An Open that cannot read its file says so and keeps the scene and its name.
  send(MenuSelect, 40122);
  script.add_lines({"file " + (dir_->path() / "sc.tvs").string()});
  send(MenuSelect, 40003);
  ASSERT_EQ(at::atom_list.size(), 2u);
  fs::create_directory("folder.tvs");
  script.add_lines({"file " + (dir_->path() / "folder.tvs").string(), "ok"});
  send(MenuSelect, 40003);
  EXPECT_TRUE(logged("message_box \"Vistrelle\" \" The scene file " + (dir_->path() / "folder.tvs").string() +
                     " cannot be read: it is a folder\""));
  EXPECT_EQ(vs::S.scene_file, (dir_->path() / "sc.tvs").string());
  EXPECT_EQ(at::atom_list.size(), 2u);
  send(MenuSelect, 40004);
  EXPECT_TRUE(fs::is_directory("folder.tvs"));
  EXPECT_NE(rc::read_file("sc.tvs").find("ATOM"), std::string::npos);
  vs::leave();
}

TEST_F(Vistrelle, WriteFailuresEditAndTheMomentListing) {
  rc::write_file("sc.tvs", scene_text);
  start({"sc.tvs"});
  // A target that cannot be written: the writer's message in a box, the scene kept.
  fs::create_directory("locked");
  platform::kit::kit().script.add_lines({"file " + (dir_->path() / "locked" / "x" / "s.tvs").string(), "ok"});
  send(MenuSelect, 40005);
  EXPECT_TRUE(viewer::wotgl_io::io_error);
  EXPECT_TRUE(logged("message_box \"Vistrelle\" \"" + viewer::wotgl_io::io_message + "\""));
  EXPECT_EQ(at::atom_list.size(), 2u);
  // The name that could not be written is not the scene's: Save still
  // writes the file it was read from, and the name field still shows it.
  EXPECT_EQ(vs::S.scene_file, "sc.tvs");
  EXPECT_EQ(field_text(101, 1006), "sc.tvs");
  // Edit opens the scene in a child window; Save then refuses it.
  vs::S.scene_file = "sc.tvs";
  send(MenuSelect, 40121);
  EXPECT_TRUE(logged("create child \"Edition of file: sc.tvs\""));
  const int editor = vs::S.child_window;
  platform::kit::kit().script.add_lines({"ok"});
  send(MenuSelect, 40004);
  EXPECT_TRUE(logged(" The file is being edited! Please close the file before saving!"));
  // Save as refuses it under every spelling of its name (the dialog's whole
  // path, one through ".", a link to it): the file stays as it was.
  const std::string shown = rc::read_file("sc.tvs");
  fs::create_symlink("sc.tvs", "link.tvs");
  for (const std::string& other :
       {(dir_->path() / "sc.tvs").string(), (dir_->path() / "." / "sc.tvs").string(), std::string("link.tvs")}) {
    SCOPED_TRACE(other);
    platform::kit::kit().script.add_lines({"file " + other, "ok"});
    send(MenuSelect, 40005);
    EXPECT_TRUE(viewer::wotgl_io::io_error);
    EXPECT_EQ(rc::read_file("sc.tvs"), shown);
    EXPECT_TRUE(fs::is_symlink("link.tvs"));
  }
  vs::S.scene_file = "sc.tvs";
  // Closed, the file can be saved again.
  send(CloseRequest, 0, 0, 0, editor);
  EXPECT_EQ(vs::S.child_window, 0);
  send(MenuSelect, 40004);
  EXPECT_FALSE(viewer::wotgl_io::io_error);
  // The moment listing goes to a temporary file of its own, gone with its window.
  rc::write_file("temp.dat", "the user's file\n");
  send(MenuSelect, 40017);
  EXPECT_TRUE(logged("create child \"Vistrelle Magnetic list\""));
  EXPECT_EQ(rc::read_file("temp.dat"), "the user's file\n");
  std::string listing;
  for (const auto& e : fs::directory_iterator(dir_->path()))
    if (e.path().filename().string().rfind("vistrelle_moments_", 0) == 0) listing = e.path().string();
  ASSERT_FALSE(listing.empty());
  EXPECT_NE(rc::read_file(listing).find("Atom : Fe1"), std::string::npos);
  send(CloseRequest, 0, 0, 0, vs::S.child_window);
  EXPECT_FALSE(fs::exists(listing));
  vs::leave();
}

TEST_F(Vistrelle, AtomBondAndVectorLists) {
  start({});
  wdialogselect(107);
  wdialogputoption(1069, 1);
  // Insert on "-New atom-" pushes the atom of page 109 and selects it.
  wdialogselect(109);
  wdialogputstring(1080, "Mn1");
  wdialogputstring(1081, "Mn");
  wdialogputreal(1082, 0.25);
  send(PushButtonMsg, 1070, 0, 0, 107);
  ASSERT_EQ(at::atom_list.size(), 1u);
  wdialogselect(107);
  int i = 0;
  std::string t;
  wdialoggetmenu(1069, i, t);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(t, "Mn Mn1       ");
  EXPECT_EQ(field_text(109, 1080), "Mn1");
  // Transparency bar at 0 and at 100.
  wdialogselect(114);
  wdialogputradiobutton(1108);
  send(FieldChanged, 1108, 0, 0, 114, 1108);
  wdialogselect(114);
  wdialogputtrackbar(1105, 0);
  send(FieldChanged, 1105, 0, 0, 114, 1105);
  EXPECT_FLOAT_EQ(at::atom_list[0].atom.color[3], 0.0f);
  wdialogselect(114);
  wdialogputtrackbar(1105, 100);
  send(FieldChanged, 1105, 0, 0, 114, 1105);
  EXPECT_FLOAT_EQ(at::atom_list[0].atom.color[3], 1.0f);
  // A k vector in dialog 110, then page 114's Delete removes the atom and no vector.
  wdialogselect(110);
  wdialogputreal(1117, 0.5);
  send(PushButtonMsg, 1120, 0, 0, 110);
  ASSERT_TRUE(mt::current_k_list.has_value());
  ASSERT_EQ(mt::current_k_list->size(), 1u);
  wdialogselect(110);
  wdialoggetmenu(1113, i, t);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(t, "-New k vector-");
  std::vector<std::string> entries;
  for (const auto& e : platform::kit::find_form(110)->field(1113)->entries) entries.push_back(e);
  EXPECT_EQ(entries.at(0), " 1-   0.500  0.000  0.000");
  send(PushButtonMsg, 1112, 0, 0, 107);
  EXPECT_TRUE(at::atom_list.empty());
  EXPECT_EQ(mt::current_k_list->size(), 1u);
  // Delete with nothing selected does nothing; the vector's Delete from 110.
  at::push_atom("X1", "C", {0, 0, 0}, 1.0f, false);
  wdialogselect(107);
  wdialogputmenu(1069, {"C  X1", "-New atom-"}, 0);
  send(PushButtonMsg, 1071, 0, 0, 107);
  EXPECT_EQ(at::atom_list.size(), 1u);
  at::empty_atom_list();
  wdialogselect(110);
  wdialogputmenu(1113, entries, 1);
  send(PushButtonMsg, 1112, 0, 0, 110);
  EXPECT_TRUE(mt::current_k_list->empty());
  // A bond rule through dialog 112 (atoms first).
  at::push_atom("Fe1", "FE", {0, 0, 0}, 1.0f, false);
  at::push_atom("O1", "O", {0.5f, 0, 0}, 1.0f, false);
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  mx::define_box(0, 1, 0, 1, 0, 1);
  vs::set_bond_label_list();
  wdialogselect(112);
  wdialogputoption(1139, 1);
  wdialogselect(115);
  wdialogputstring(1168, "Fe");
  wdialogputstring(1169, "O");
  wdialogputreal(1149, 1.5);
  wdialogputreal(1150, 2.5);
  send(PushButtonMsg, 1142, 0, 0, 112);
  ASSERT_EQ(bt::bond_list.size(), 1u);
  EXPECT_FALSE(bt::bond_list[0].bond.empty());
  send(PushButtonMsg, 1140, 0, 0, 112);
  EXPECT_TRUE(bt::bond_list.empty());
  vs::leave();
}

// The group's symbols as a user writes them (the group keeps capitals), and
// the lattice list: P until a scene names a lattice, then its letter.
TEST_F(Vistrelle, GroupSymbolsAndMagneticLatticeAsShown) {
  start({});
  EXPECT_EQ(platform::kit::find_form(110)->field(1110)->ivalue, 1);
  const std::pair<const char*, const char*> cases[] = {
      {"F -4 3 m", "F -4 3 m"}, {"p 63/m m c", "P 63/m m c"}, {"R -3 C", "R -3 c"}, {"P 21/C", "P 21/c"}};
  for (const auto& [typed, shown] : cases) {
    SCOPED_TRACE(typed);
    wdialogselect(102);
    wdialogputstring(1008, typed);
    send(PushButtonMsg, 1, 0, 0, 102);
    EXPECT_EQ(crystlib::trim(platform::kit::find_form(102)->field(1061)->text), shown);
    EXPECT_EQ(crystlib::trim(platform::kit::find_form(102)->field(1008)->text), shown);
  }
  vs::leave();
  rc::write_file("body.tvs", "CELL 4.0 4.0 4.0 90 90 90\nSPACEG P 1\nATOM Fe1 FE 0 0 0\n"
                               "{\nLATTICE I\nK 0 0 0\nMATOM Fe1 FE 0 0 0\nSKP 1 1 1.0 0.0 0.0 0 0 0 0\n}\n");
  start({"body.tvs"});
  EXPECT_EQ(platform::kit::find_form(110)->field(1110)->ivalue, 5);
}

TEST_F(Vistrelle, SymmetryBoxCellAndGraphicsDialogs) {
  start({});
  // A group of multiplicity 4 fills rows "  1" to "  4".
  wdialogselect(102);
  wdialogputstring(1008, "P 2/m");
  send(PushButtonMsg, 1, 0, 0, 102);
  auto* g = platform::kit::find_form(102)->field(1012)->grid.get();
  ASSERT_EQ(g->rows, 4);
  EXPECT_EQ(g->row_labels[0], "  1");
  EXPECT_EQ(g->row_labels[3], "  4");
  EXPECT_EQ(g->cell(1, 1)->text, "x,y,z");
  // A box spinner applies at once; a cell length only on Enter.
  wdialogselect(103);
  wdialogputreal(1017, 2.0);
  send(FieldChanged, 1015, 0, 0, 103, 1017);
  ASSERT_TRUE(mx::current_box.has_value());
  EXPECT_FLOAT_EQ((*mx::current_box)[1], 2.0f);
  wdialogselect(105);
  for (int f : {1029, 1031, 1033}) wdialogputreal(f, 5.0);
  for (int f : {1035, 1037, 1039}) wdialogputreal(f, 90.0);
  send(FieldChanged, 1029, 0, 0, 105, 1031);
  EXPECT_FALSE(mx::current_cell.has_value());
  send(PushButtonMsg, 1, 0, 0, 105);
  ASSERT_TRUE(mx::current_cell.has_value());
  EXPECT_FLOAT_EQ(mx::current_cell->a, 5.0f);
  // Quality bar at 4 changes nothing; at 30 the glyphs get 30 slices.
  wdialogselect(117);
  wdialogputtrackbar(1171, 4);
  send(FieldChanged, 1171, 0, 0, 117, 1171);
  EXPECT_EQ(obj::atom_slices, 20);
  wdialogselect(117);
  wdialogputtrackbar(1171, 30);
  send(FieldChanged, 1171, 0, 0, 117, 1171);
  EXPECT_EQ(obj::atom_slices, 30);
  // Escape hides a dialog.
  send(MenuSelect, 40013);
  send(PushButtonMsg, 2, 0, 0, 102);
  EXPECT_FALSE(platform::kit::find_form(102)->shown);
  vs::leave();
}

// The dialogs show the scene's numbers in their fields' decimals (a cell of
// 4.357277 angstrom as 4.3573, a box limit of -0.125 as -0.13): Enter in a
// dialog, Insert on an atom or a vector, or one box spinner moved, changes
// the values typed and leaves every other one as the scene holds it, to its
// last digit, in the scene and in the file saved from it.
TEST_F(Vistrelle, DialogsKeepTheDigitsTheirFieldsDoNotShow) {
  rc::write_file("fine.tvs",
                 "CELL 4.357277 4.357277 4.922962 90 90 120\nSPACEG P 63/m m c\nBOX -0.125 1.125 -0.125 1.125 0 1\n"
                 "ATOM Zn1 ZN 0.333333 0.666667 0.25 RADIUS 1.23456\n"
                 "{\nLATTICE P\nK 0.333333 0 0.5\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Zn1 ZN 0.333333 0.666667 0.25\n"
                 "SKP 1 1 1 0 0 0 0 0 0\n}\n");
  start({"fine.tvs"});
  ASSERT_TRUE(mx::current_cell.has_value());
  ASSERT_EQ(at::atom_list.size(), 1u);
  ASSERT_TRUE(mt::current_k_list && mt::current_k_list->size() == 1u);
  EXPECT_EQ(field_text(105, 1029), "4.3573");  // what the user sees
  const float a = 4.357277f, third = 0.333333f;
  // Enter in the cell dialog with c typed: a and b keep every digit.
  wdialogselect(105);
  wdialogputreal(1033, 5.0);
  send(PushButtonMsg, 1, 0, 0, 105);
  EXPECT_EQ(mx::current_cell->a, a);
  EXPECT_EQ(mx::current_cell->b, a);
  EXPECT_EQ(mx::current_cell->c, 5.0f);
  EXPECT_EQ(mx::current_cell->gamma, 120.0f);
  // Enter again with nothing typed: the cell stays as it is.
  send(PushButtonMsg, 1, 0, 0, 105);
  EXPECT_EQ(mx::current_cell->a, a);
  EXPECT_EQ(mx::current_cell->c, 5.0f);
  // One box spinner moved: the other limits stay.
  wdialogselect(103);
  wdialogputreal(1025, 2.0);
  send(FieldChanged, 1025, 0, 0, 103, 1025);
  EXPECT_EQ(*mx::current_box, (mx::view_box{-0.125f, 1.125f, -0.125f, 1.125f, 0.0f, 2.0f}));
  // The atom chosen, relabelled and inserted: its position and radius stay.
  wdialogselect(107);
  wdialogputoption(1069, 1);
  send(FieldChanged, 1069, 0, 0, 107, 1069);
  wdialogselect(109);
  wdialogputstring(1080, "Zn2");
  send(PushButtonMsg, 1070, 0, 0, 107);
  ASSERT_EQ(at::atom_list.size(), 1u);
  EXPECT_EQ(at::atom_list[0].atom.label, "Zn2");
  EXPECT_EQ(at::atom_list[0].atom.xf(1), crystlib::math_gen::modulo_lat(third));
  EXPECT_EQ(at::atom_list[0].atom.xf(2), crystlib::math_gen::modulo_lat(0.666667f));
  EXPECT_EQ(at::atom_list[0].atom.radius, 1.23456f);
  // A radius typed is taken as typed.
  wdialogselect(114);
  wdialogputreal(1103, 0.5);
  send(FieldChanged, 1103, 0, 0, 114, 1103);
  EXPECT_EQ(at::atom_list[0].atom.radius, 0.5f);
  // The k vector chosen, kz typed and inserted: kx stays.
  wdialogselect(110);
  wdialogputoption(1113, 1);
  send(FieldChanged, 1113, 0, 0, 110, 1113);
  wdialogselect(110);
  wdialogputreal(1119, 0.25);
  send(PushButtonMsg, 1120, 0, 0, 110);
  ASSERT_EQ(mt::current_k_list->size(), 1u);
  EXPECT_EQ((*mt::current_k_list)[0](1), third);
  EXPECT_EQ((*mt::current_k_list)[0](3), 0.25f);
  // Saved and read back: the digits are in the file.
  send(MenuSelect, 40004);
  viewer::wotgl_io::read_tvs_file("fine.tvs");
  ASSERT_TRUE(mx::current_cell.has_value());
  EXPECT_EQ(mx::current_cell->a, a);
  EXPECT_EQ(mx::current_cell->c, 5.0f);
  EXPECT_EQ((*mx::current_box)[0], -0.125f);
  ASSERT_EQ(at::atom_list.size(), 1u);
  EXPECT_EQ(at::atom_list[0].atom.xf(1), crystlib::math_gen::modulo_lat(third));
  ASSERT_TRUE(mt::current_k_list && mt::current_k_list->size() == 1u);
  EXPECT_EQ((*mt::current_k_list)[0](1), third);
  vs::leave();
}

// A cell typed in Lattice parameters that the scene file cannot hold is not
// taken: the cell stays, its fields show it again, and the file saved reads
// back with it (gamma 200 was drawn, mirrored, and saved into a file that
// read back as the default cell of 10 angstrom).
TEST_F(Vistrelle, CellTheFileCannotHoldIsNotTaken) {
  rc::write_file("sc.tvs", "CELL 4 5 6 90 95 90\nATOM O1 O 0 0 0\n");
  start({"sc.tvs"});
  const struct {
    const char* name;
    double a, alpha, beta, gamma;
  } rows[] = {{"gamma above 180", 4, 90, 95, 200}, {"an angle of 0", 4, 0, 95, 90},
              {"a length below 0.1 angstrom", 0.05, 90, 95, 90}, {"a flat cell", 4, 60, 60, 120}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    wdialogselect(105);
    wdialogputreal(1029, r.a);
    wdialogputreal(1035, r.alpha);
    wdialogputreal(1037, r.beta);
    wdialogputreal(1039, r.gamma);
    send(PushButtonMsg, 1, 0, 0, 105);
    ASSERT_TRUE(mx::current_cell.has_value());
    EXPECT_EQ(mx::current_cell->a, 4.0f);
    EXPECT_EQ(mx::current_cell->alpha, 90.0f);
    EXPECT_EQ(mx::current_cell->beta, 95.0f);
    EXPECT_EQ(mx::current_cell->gamma, 90.0f);
    EXPECT_EQ(crystlib::trim(field_text(105, 1039)), "90.0000");
    EXPECT_EQ(crystlib::trim(field_text(105, 1029)), "4.0000");
  }
  // A cell it can hold is taken, and saved and read back as typed.
  wdialogselect(105);
  wdialogputreal(1039, 120.0);
  send(PushButtonMsg, 1, 0, 0, 105);
  EXPECT_EQ(mx::current_cell->gamma, 120.0f);
  send(MenuSelect, 40004);
  viewer::wotgl_io::read_tvs_file("sc.tvs");
  EXPECT_EQ(viewer::wotgl_io::read_message, "");
  ASSERT_TRUE(mx::current_cell.has_value());
  EXPECT_EQ(mx::current_cell->gamma, 120.0f);
  EXPECT_EQ(mx::current_cell->b, 5.0f);
  vs::leave();
}

TEST_F(Vistrelle, ContinuousRereading) {
  rc::write_file("sc.tvs", "CELL 4 4 4 90 90 90\nBOX 0 1 0 1 0 1\nATOM O1 O 0 0 0\n");
  start({"sc.tvs"});
  wdialogselect(101);
  wdialogputcheckbox(1208, 1);
  wdialogselect(103);
  wdialogputreal(1017, 2.0);
  vs::idle_pass();
  EXPECT_EQ(at::atom_list.size(), 1u);
  EXPECT_FLOAT_EQ((*mx::current_box)[1], 2.0f);  // the dialog's box overrides the file's
  EXPECT_EQ(field_text(101, 1006), "READ CONTINUOUS");
  // The engine replaces the file (temporary name, then rename): the next pass draws the new atom.
  rc::write_file("sc.tvs.tmp", "CELL 4 4 4 90 90 90\nBOX 0 1 0 1 0 1\nATOM O1 O 0 0 0\nATOM Zn1 ZN 0.5 0.5 0.5\n");
  fs::rename("sc.tvs.tmp", "sc.tvs");
  platform::gl::clear_recorded();
  vs::idle_pass();
  ASSERT_EQ(at::atom_list.size(), 2u);
  EXPECT_EQ(at::atom_list[1].atom.label, "Zn1");
  EXPECT_GT(count(at::atom_list[1].list_id, "glCallList"), 0);
  // The loop re-reads when idle; the orientation stays.
  vs::S.view_quaternion = {0, 1, 0, 0};
  platform::kit::kit().script.add_lines({"quit"});
  vs::run_loop();
  EXPECT_EQ(vs::S.view_quaternion, (viewer::wotgl_quaternion::quaternion{0, 1, 0, 0}));
  // A box the dialog shows in two decimals and that is left as shown: the
  // re-reading keeps the file's limits whole.
  rc::write_file("sc.tvs", "CELL 4 4 4 90 90 90\nBOX -0.125 1.125 -0.125 1.125 0 1\nATOM O1 O 0 0 0\n");
  send(MenuSelect, 40122);
  vs::idle_pass();
  EXPECT_EQ(*mx::current_box, (mx::view_box{-0.125f, 1.125f, -0.125f, 1.125f, 0.0f, 1.0f}));
  // With a blank scene name nothing is read; the group is P 1.
  vs::S.scene_file.clear();
  at::empty_atom_list();
  vs::idle_pass();
  EXPECT_TRUE(at::atom_list.empty());
  EXPECT_EQ(crystlib::trim(mx::current_space_group->SPG_Symb), "P 1");
  vs::leave();
}


// Export bitmap saves the picture under the name chosen when its extension
// is a picture format (".bmp" in any case, ".png"); the scene's ".tvs" and a
// name without an extension take ".bmp" in its place, and a name with a full
// stop of its own gets ".bmp" after it (pic.v2 was refused: no picture
// format for ".v2"). The scene's name stays the scene's.
TEST_F(Vistrelle, ExportBitmapNamesThePictureFile) {
  rc::write_file("sc.tvs", scene_text);
  start({"sc.tvs"});
  const struct {
    const char* chosen;
    const char* saved;
  } rows[] = {{"pic.v2", "pic.v2.bmp"},   {"my.scene.v3", "my.scene.v3.bmp"}, {"Shot.BMP", "Shot.BMP"},
              {"shot.bmp", "shot.bmp"},   {"view.png", "view.png"},          {"View.PNG", "View.PNG"},
              {"bare", "bare.bmp"},       {"other.tvs", "other.bmp"},        {"Other.TVS", "Other.bmp"},
              {"pic.", "pic.bmp"},        {"pic.bmp.old", "pic.bmp.old.bmp"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.chosen);
    EXPECT_EQ(vs::picture_name(r.chosen), r.saved);
    const std::string dir = (dir_->path() / "run.2026").string();
    platform::script::clear_log();
    // The script kit draws no picture: the box that says so names the file
    // the picture was to go to, and is answered.
    platform::kit::kit().script.add_lines({"file " + dir + "/" + r.chosen, "ok"});
    send(MenuSelect, 40028);
    EXPECT_TRUE(logged(" The picture cannot be saved in " + dir + "/" + r.saved + " ")) << r.saved;
    EXPECT_EQ(vs::S.scene_file, "sc.tvs");
  }
  // The name proposed for the scene's picture.
  EXPECT_EQ(vs::picture_name("sc.tvs"), "sc.bmp");
  EXPECT_EQ(rc::read_file("sc.tvs"), scene_text);
  vs::leave();
}

// Export bitmap asks before it replaces a file the dialog did not ask about:
// the name typed takes ".bmp", so the file dialog's own question was about
// another name (pic typed, pic.bmp replaced in silence). No keeps the file;
// Yes goes on to write it (the script kit draws no picture, so its refusal
// box shows the write was tried). A name written as chosen was the dialog's
// to ask about, and a folder of the picture's name is left to the writer's
// refusal.
TEST_F(Vistrelle, ExportBitmapAsksBeforeItReplacesAnotherName) {
  rc::write_file("sc.tvs", scene_text);
  start({"sc.tvs"});
  const struct {
    const char* chosen;
    const char* picture;
    bool folder;
    const char* answer;  // to the question, none where it is not asked
    bool written;
  } rows[] = {{"pic", "pic.bmp", false, "no", false},        {"pic", "pic.bmp", false, "yes", true},
              {"sc.tvs", "sc.bmp", false, "no", false},     {"pic.v2", "pic.v2.bmp", false, "no", false},
              {"shot.bmp", "shot.bmp", false, nullptr, true}, {"new", "new.bmp", true, nullptr, true},
              {"fresh", "fresh.bmp", false, nullptr, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.chosen) + " " + (r.answer ? r.answer : "-"));
    const fs::path picture = dir_->path() / r.picture;
    if (r.folder) fs::create_directory(picture);
    else if (std::string(r.chosen) != "fresh") rc::write_file(picture.string(), "former picture\n");
    platform::script::clear_log();
    std::vector<std::string> answers = {"file " + (dir_->path() / r.chosen).string()};
    if (r.answer) answers.emplace_back(r.answer);
    if (r.written) answers.emplace_back("ok");
    platform::kit::kit().script.add_lines(answers);
    send(MenuSelect, 40028);
    EXPECT_EQ(logged("The file " + picture.string() + " already exists."), r.answer != nullptr);
    EXPECT_EQ(logged(" The picture cannot be saved in " + picture.string()), r.written);
    if (!r.written) EXPECT_EQ(rc::read_file(picture.string()), "former picture\n");
    EXPECT_TRUE(platform::kit::kit().script.empty());
    std::error_code ec;
    fs::remove_all(picture, ec);
  }
  EXPECT_EQ(rc::read_file("sc.tvs"), scene_text);
  vs::leave();
}

// A picture in a folder the user may not write: the message names the file
// and says what to do. The save runs in a child that is not the superuser.
TEST_F(Vistrelle, PictureInAReadOnlyFolderSaysWhatToDo) {
  rc::write_file("sc.tvs", scene_text);
  start({"sc.tvs"});
  const std::string advice =
      " (the folder " + dir_->path().string() + " cannot be written: run in a folder you may write)";
  fs::permissions(dir_->path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const char* name : {"view.png", "view.bmp"}) {
    SCOPED_TRACE(name);
    const std::string file = (dir_->path() / name).string();
    const std::string shown = run_as_unprivileged([&] {
      platform::script::clear_log();
      platform::kit::kit().script.add_lines({"ok"});
      std::string out = vs::write_bitmap(file) ? "saved\n" : "";
      for (const std::string& l : platform::script::log())
        if (l.find("message_box") != std::string::npos) out += l + "\n";
      return out;
    });
    EXPECT_NE(shown.find(" The picture cannot be saved in " + file + advice), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(file));
  }
  fs::permissions(dir_->path(), fs::perms::owner_all, fs::perm_options::add);
  vs::leave();
}

}  // namespace
