// The front end's settings file, its instrument dialogs answered by script,
// the IRF reader and the text helpers as the front end uses them.
#include <gtest/gtest.h>

#include <algorithm>

#include "crystlib/units.h"
#include "indexing/common/irf_file.h"
#include "tools/text_helpers/text_helpers.h"
#include "vantrelix_fixture.h"

using namespace vantrelix_test;
namespace vx = indexing::vantrelix;
namespace irf = indexing::irf_module;

// The settings live in the global vx::front, so the test fills it, lets click_on_bye write the
// file, empties it and reads again. Without a fresh front_data before each read, values left in
// memory would pass for values read.
TEST(VantrelixSettings, WrittenByTheEndBoxAndReadBack) {
  scratch dir("ini_round");
  vx::front = vx::front_data{};
  vx::get_setting_file_name();
  EXPECT_EQ(vx::front.setting_path, (dir / "cfg" / "vantrelix.ini").string());
  // No file: the defaults, and the question box will be shown.
  EXPECT_FLOAT_EQ(vx::front.settings.width, 0.7f);
  EXPECT_FALSE(vx::front.settings.pcr_answered);
  EXPECT_TRUE(vx::front.settings.create_CRY_input_file);
  // The file has to exist on disk: a settings file that names an absent IRF file is read back with
  // irf_file empty.
  const fs::path irf = dir.write("My Instrument.irf", "title\n0.1 0.2 0.3 0 0 0\n");
  vx::settings_record s;
  // The window values are written with two decimals, so 0.123 goes out as 0.12 and comes back as
  // 0.12, not as the number set here.
  s.x_pos = 0.123f, s.y_pos = 0.2f, s.width = 0.6f, s.height = 0.5f;
  s.create_PCR_input_file = false;
  s.irf_file = irf.string();  // a path with a blank
  s.create_CRY_input_file = false;
  s.create_expo_input_file = true;
  // A single word, because the reader keeps only the first word of a structure; the cell content
  // and space group keep their blanks.
  s.structure = "Quartz";
  s.cell_content = "Si 3 O 6";
  s.space_group = "P 31 2 1";
  // Only the settings are replaced: setting_path stands beside them in front and still tells
  // click_on_bye where to write.
  vx::front.settings = s;
  ASSERT_EQ(vx::click_on_bye(), 0);
  // The whole file is compared, so order and spacing count: window keys have blanks around the
  // equals sign, the others none, and one separator is empty where the rest hold a blank.
  EXPECT_EQ(lines_of(dir / "cfg" / "vantrelix.ini"),
            (std::vector<std::string>{"! Setting file for VANTRELIX", " ", "[VANTRELIX WINDOW]", "x_pos = 0.12",
                                      "y_pos = 0.20", "width = 0.60", "height = 0.50", " ", "[TESSIVAL]",
                                      "create_PCR_input_file=n", "irf_file=" + irf.string(), " ", "[CRYSFIRE]",
                                      "create_CRY_input_file=n", "", "[EXPO]", "create_expo_input_file=y",
                                      "space_group=P 31 2 1", "structure=Quartz", "cell_content=Si 3 O 6"}));
  vx::front = vx::front_data{};
  vx::get_setting_file_name();
  const vx::settings_record& r = vx::front.settings;
  EXPECT_FLOAT_EQ(r.x_pos, 0.12f);
  EXPECT_FLOAT_EQ(r.height, 0.5f);
  // The file has no key for pcr_answered. It becomes true because create_PCR_input_file is
  // present, even with the answer n.
  EXPECT_TRUE(r.pcr_answered);
  EXPECT_FALSE(r.create_PCR_input_file);
  EXPECT_EQ(r.irf_file, irf.string());
  EXPECT_FALSE(r.create_CRY_input_file);
  EXPECT_TRUE(r.create_expo_input_file);
  EXPECT_EQ(r.structure, "Quartz");
  EXPECT_EQ(r.cell_content, "Si 3 O 6");
  EXPECT_EQ(r.space_group, "P 31 2 1");
}

TEST(VantrelixSettings, KeysAndTheirEdges) {
  struct ini_case {
    const char* name;
    std::string text;
    // Expected window after the checks on range. Keys not given leave 0.15, 0.05, 0.7 and 0.9. A
    // size that runs past 1 is cut to the room left: x 0.15 with width 0.95 gives 0.85, y 0.3 with
    // height 0.8 gives 0.7. With x 0.6 and width 0.5 it is x that returns to 0.15.
    float x, y, w, h;
    // pcr is the answer, answered tells whether the key was there at all: a create_PCR_input_file
    // line without a value counts as answered, with the answer no.
    bool pcr, answered, expo;
    std::string space_group, structure;
  };
  // The other EXPO settings get their defaults only once this answer is yes; without it the
  // structure stays empty instead of becoming "struct".
  const std::string expo = "create_expo_input_file=Yes\n";
  const std::vector<ini_case> cases = {
      {"x_out_of_range", "x_pos = 0.6\nwidth = 0.5\n", 0.15f, 0.05f, 0.5f, 0.9f, false, false, false, "", ""},
      {"width_too_wide", "x_pos = 0.15\nWIDTH = 0.95\n", 0.15f, 0.05f, 0.85f, 0.9f, false, false, false, "", ""},
      {"width_negative", "width = -0.5\n", 0.15f, 0.05f, 0.5f, 0.9f, false, false, false, "", ""},
      {"no_width", "x_pos = 0.15\n", 0.15f, 0.05f, 0.7f, 0.9f, false, false, false, "", ""},
      {"height_too_high", "y_pos = 0.3\nheight = 0.8\n", 0.15f, 0.3f, 0.7f, 0.7f, false, false, false, "", ""},
      {"pcr_yes_any_case", "Create_PCR_Input_File = Yes\n", 0.15f, 0.05f, 0.7f, 0.9f, true, true, false, "", ""},
      {"pcr_without_value", "create_PCR_input_file\n", 0.15f, 0.05f, 0.7f, 0.9f, false, true, false, "", ""},
      {"expo_empty_value", "create_expo_input_file=\n", 0.15f, 0.05f, 0.7f, 0.9f, false, false, false, "", ""},
      {"expo_keys", expo + "space_group=P 21/c\nstructure=my struct\n", 0.15f, 0.05f, 0.7f, 0.9f, false, false, true,
       "P 21/c", "my"},
      {"expo_defaults", expo, 0.15f, 0.05f, 0.7f, 0.9f, false, false, true, "", "struct"},
      {"comment_keys", "!x_pos = 0.3\n# create_PCR_input_file=y\n", 0.15f, 0.05f, 0.7f, 0.9f, false, false, false,
       "", ""},
      // A value that is not a finite number is no value: the window is
      // not given a size of NaN, nor the file written back with one.
      {"width_nan", "width = nan\nheight = NaN\n", 0.15f, 0.05f, 0.7f, 0.9f, false, false, false, "", ""},
      // A key that stands only in the value of another line is no key of
      // that line: the key's own line, further down, gives its value.
      {"key_in_a_value", "x_pos = width\nwidth = 0.5\n", 0.15f, 0.05f, 0.5f, 0.9f, false, false, false, "", ""},
      {"key_in_a_value_alone", expo + "structure=my_cell_content=C 4 H 9\n", 0.15f, 0.05f, 0.7f, 0.9f, false, false,
       true, "", "my_cell_content=C"},
  };
  for (const ini_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch dir(std::string("ini_") + c.name);
    dir.write("cfg/vantrelix.ini", c.text);
    // Each case starts from an empty front, so no setting passes from one case to the next.
    vx::front = vx::front_data{};
    vx::get_setting_file_name();
    const vx::settings_record& s = vx::front.settings;
    EXPECT_FLOAT_EQ(s.x_pos, c.x);
    EXPECT_FLOAT_EQ(s.y_pos, c.y);
    // A size cut to the room left, such as 1 - 0.15, need not equal the literal 0.85 to the last
    // bit, hence a tolerance.
    EXPECT_NEAR(s.width, c.w, 1e-6f);
    EXPECT_NEAR(s.height, c.h, 1e-6f);
    EXPECT_EQ(s.create_PCR_input_file, c.pcr);
    EXPECT_EQ(s.pcr_answered, c.answered);
    EXPECT_EQ(s.create_expo_input_file, c.expo);
    EXPECT_EQ(s.space_group, c.space_group);
    EXPECT_EQ(s.structure, c.structure);
    // Holds for expo_defaults and key_in_a_value_alone. In the second, cell_content= stands inside
    // the structure's value, so the default must survive and not become "C 4 H 9".
    if (c.expo && c.space_group.empty()) {
      EXPECT_EQ(s.cell_content, "C 4 H 9 O 6 N 1");
    }
    EXPECT_TRUE(s.irf_file.empty());
  }
  // An IRF file that is not there is not used, but the settings written
  // back still name it; a settings file that cannot be read gives the
  // defaults.
  scratch dir("ini_unreadable");
  dir.write("cfg/vantrelix.ini", "irf_file=/no/such/file.irf\n");
  vx::front = vx::front_data{};
  vx::get_setting_file_name();
  EXPECT_TRUE(vx::front.settings.irf_file.empty());
  // setting_lines gets nothing but the settings record, so the name of the absent file must be
  // kept there although irf_file is empty.
  const std::vector<std::string> kept = vx::setting_lines(vx::front.settings);
  EXPECT_NE(std::find(kept.begin(), kept.end(), "irf_file=/no/such/file.irf"), kept.end());
  fs::remove(dir / "cfg" / "vantrelix.ini");
  // A directory under the file's name exists but cannot be read as a settings file.
  fs::create_directory(dir / "cfg" / "vantrelix.ini");
  vx::front = vx::front_data{};
  vx::get_setting_file_name();
  EXPECT_FLOAT_EQ(vx::front.settings.width, 0.7f);
  // With no readable file the default is true, whereas a file that is read but lacks the key gives
  // false, as in the cases above.
  EXPECT_TRUE(vx::front.settings.create_PCR_input_file);
  std::string t = "P 4/M M M";
  vx::chaine_sans_blanc(t);
  EXPECT_EQ(t, "P4/MMM");
}

// Each install gives the answers that the following dialogs take in order, and the log holds what
// they showed. Items 2, 4 and 6 are the fields of U, V and W; an answer with nothing after the
// number empties the field.
TEST(VantrelixDialogs, UserResolutionAndInstrumentChoice) {
  scratch dir("uvw");
  vx::front = vx::front_data{};
  // The plotter's settings give the user's U, V, W; the fields emptied give
  // 0, 0 and 0.05.
  dir.write("cfg/tarquil.set", "[x]\nMy resolution parameters (U,V,W) :\n! U V W\n0.004 -0.002 0.01\n");
  platform::script::install({"answer * 2 ", "ok"});
  vx::dialog_box_u_v_w();
  bool shown = false;
  // The log shows that V from the plotter's file was in its field before any answer was applied.
  for (const std::string& l : platform::script::log()) shown = shown || l == "  item 4 kind 15 text \"-0.002\"";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(vx::front.uvw_accepted);
  EXPECT_FLOAT_EQ(vx::front.pcr.user_U, 0.0f);
  EXPECT_FLOAT_EQ(vx::front.pcr.user_V, -0.002f);
  // All three emptied: 0, 0 and 0.05, accepted.
  platform::script::install({"answer * 2 ", "answer * 4 ", "answer * 6 ", "ok"});
  vx::dialog_box_u_v_w();
  EXPECT_TRUE(vx::front.uvw_accepted);
  EXPECT_FLOAT_EQ(vx::front.pcr.user_U, 0.0f);
  EXPECT_FLOAT_EQ(vx::front.pcr.user_V, 0.0f);
  // An emptied W gives 0.05, not the 0.02 that is shown when the plotter's file gives no usable
  // values.
  EXPECT_FLOAT_EQ(vx::front.pcr.user_W, 0.05f);
  // A value that is no finite number, in the plotter's settings or typed,
  // gives no resolution: the defaults are shown, the typed one is refused.
  dir.write("cfg/tarquil.set", "[x]\nMy resolution parameters (U,V,W) :\nNaN -0.002 0.01\n");
  platform::script::install({"ok"});
  vx::dialog_box_u_v_w();
  EXPECT_TRUE(vx::front.uvw_accepted);
  // One bad number drops all three: V is 0 and not the file's -0.002, W is 0.02 and not 0.01.
  EXPECT_FLOAT_EQ(vx::front.pcr.user_U, 0.0f);
  EXPECT_FLOAT_EQ(vx::front.pcr.user_V, 0.0f);
  EXPECT_FLOAT_EQ(vx::front.pcr.user_W, 0.02f);
  // The ok is given here too, so the refusal comes from the typed value; uvw_accepted is still
  // true from the dialog before and has to be cleared.
  for (const char* typed : {"answer * 2 NaN", "answer * 4 Infinity"}) {
    platform::script::install({typed, "ok"});
    vx::dialog_box_u_v_w();
    EXPECT_FALSE(vx::front.uvw_accepted) << typed;
  }
  // Cancel: not accepted.
  platform::script::install({"cancel"});
  vx::dialog_box_u_v_w();
  EXPECT_FALSE(vx::front.uvw_accepted);
  fs::remove(dir / "cfg" / "tarquil.set");
  // Without the plotter's key: 0, 0, 0.02 shown.
  platform::script::install({"ok"});
  vx::dialog_box_u_v_w();
  EXPECT_FLOAT_EQ(vx::front.pcr.user_W, 0.02f);
  // The neutron preset at 1.59 A, the user's X-ray values, an IRF file, a
  // cancel.
  struct choice_case {
    // Answers for the first dialog, then for the one it opens. In the third case the second dialog
    // is cancelled: radiation is already 1, but choice comes back as 0.
    std::vector<std::string> answers;
    int radiation, choice;
  };
  const fs::path irf_path = dir.write("d.irf", "t\nJOBT xrays\n0.01 0.02 0.03 0 0 0\n");
  const std::vector<choice_case> cases = {
      {{"answer * 9 1", "ok"}, 1, 4},
      {{"answer * 4 1", "ok", "ok"}, 0, 3},
      {{"answer * 10 1", "ok", "cancel"}, 1, 0},
      {{"answer * 11 1", "ok", "file " + irf_path.string()}, 0, -1},
      {{"cancel"}, 0, 0},
  };
  for (const choice_case& c : cases) {
    platform::script::install(c.answers);
    // No case expects -5, so an output the dialog fails to set is noticed.
    int radiation = -5, choice = -5;
    vx::dialog_box_diffractometer(radiation, choice);
    EXPECT_EQ(radiation, c.radiation);
    EXPECT_EQ(choice, c.choice);
    // An answer left over would mean that an expected second dialog never opened.
    EXPECT_EQ(platform::script::answers_left(), 0u);
  }
  // Choosing the IRF file also read it into vx::front.irf; 0.03 is the third number of its
  // resolution line, and the cancelled case after it leaves it alone.
  EXPECT_FLOAT_EQ(vx::front.irf.W, 0.03f);
  // Cancel writes nothing: no control file for a solution.
  dir.write("s.ucp", " VANTREL CONDENSED RESULTS: \n a\n b\n   . INSTRM:  0\n h\n -\n"
                     "  5.6400  5.6400  5.6400  90.000  90.000  90.000    Cubic        179.41       0.0000\n");
  vx::front = vx::front_data{};
  // With the question already answered its box is not shown, and the single cancel goes to the
  // instrument dialog.
  vx::front.settings.pcr_answered = true;
  platform::script::install({"cancel"});
  // The name is passed without extension: the solution is read from s.ucp and its control file is
  // s_1.pcr.
  vx::creation_fichiers_pcr((dir / "s").string());
  EXPECT_FALSE(fs::exists(dir / "s_1.pcr"));
  // An IRF file in the settings: no dialog, the file's instrument.
  vx::front.settings.irf_file = irf_path.string();
  // No answers are installed, since the IRF file settles the instrument.
  platform::script::install();
  vx::creation_fichiers_pcr((dir / "s").string());
  EXPECT_TRUE(fs::exists(dir / "s_1.pcr"));
  // A resolution file the settings name that is gone: its box, then the
  // instrument dialog (cancelled here: no control file).
  fs::remove(dir / "s_1.pcr");
  vx::front.settings.irf_file.clear();
  // Set by hand to the state of a named file that is gone: irf_file empty, the name kept apart for
  // the message.
  vx::front.settings.irf_file_missing = (dir / "gone.irf").string();
  platform::script::install({"ok", "cancel"});
  vx::creation_fichiers_pcr((dir / "s").string());
  EXPECT_EQ(platform::script::answers_left(), 0u);
  const std::string box = "message_box \"VANTRELIX\" \" ! ERROR OPENING THE " + (dir / "gone.irf").string() + " FILE !\"";
  const std::vector<std::string> log = platform::script::log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(box) != std::string::npos; }));
  EXPECT_FALSE(fs::exists(dir / "s_1.pcr"));
}

TEST(VantrelixIrf, KeywordLinesAndTheResolutionLine) {
  scratch dir("irf");
  struct irf_case {
    const char* name;
    std::string text;
    // The expected return value: true only when a resolution line with six numbers was read. Three
    // numbers, or no such line, give false and leave U at 0.
    bool flag;
    int job, ilo, npr;
    // psd takes the number of a GEOM line for trmf as well as for psd; Ilo tells them apart, 4
    // against 1.
    float psd, u, p1;
  };
  // The first line is skipped as title even if it reads like a keyword, so job stays 0 there.
  // Keywords count in capitals only. In prof_7_keeps the second PROF line sets Npr to 7, but p1
  // remains 0.1 from the first.
  const std::vector<irf_case> cases = {
      {"first_line_is_title", "JOBT neutrons\n0.1 0.2 0.3 0.4 0.5 0.6\n", true, 0, 0, 0, 0.0f, 0.1f, 0.0f},
      {"blank_line_skipped", "t\nJOBT   neutrons\n\n0.1 0.2 0.3 0.4 0.5 0.6\n", true, 1, 0, 0, 0.0f, 0.1f, 0.0f},
      {"lower_case_keyword", "t\njobt neutrons\n0.1 0.2 0.3 0.4 0.5 0.6\n", false, 0, 0, 0, 0.0f, 0.0f, 0.0f},
      {"psd", "t\nGEOM psd 0.35\n1 2 3 4 5 6\n", true, 0, 1, 0, 0.35f, 1.0f, 0.0f},
      {"trmf", "t\nGEOM trmf 0.5\n1 2 3 4 5 6\n", true, 0, 4, 0, 0.5f, 1.0f, 0.0f},
      {"prof_7_keeps", "t\nPROF 5 0.1 0.2 0.3\nPROF 7 0.7 0.8 0.9\n1 2 3 4 5 6\n", true, 0, 0, 7, 0.0f, 1.0f, 0.1f},
      {"no_resolution_line", "t\nJOBT xrays\n", false, 0, 0, 0, 0.0f, 0.0f, 0.0f},
      {"short_resolution_line", "t\n1 2 3\n", false, 0, 0, 0, 0.0f, 0.0f, 0.0f},
  };
  for (const irf_case& c : cases) {
    SCOPED_TRACE(c.name);
    irf::irf_record r;
    r.file_name = dir.write("f.irf", c.text).string();
    platform::script::install();
    EXPECT_EQ(irf::read_irf_file(r), c.flag);
    EXPECT_EQ(r.job, c.job);
    EXPECT_EQ(r.Ilo, c.ilo);
    EXPECT_EQ(r.Npr, c.npr);
    EXPECT_FLOAT_EQ(r.psd, c.psd);
    EXPECT_FLOAT_EQ(r.U, c.u);
    EXPECT_FLOAT_EQ(r.p1, c.p1);
  }
  // Npr 5 takes X from p2; a JOBT line without its word is reported.
  irf::irf_record r;
  r.file_name = dir.write("g.irf", "t\nJOBT\nPROF 5 0.1 0.2 0.3\n1 2 3 4 5 6\n").string();
  // The ok answers the message about JOBT. Reading then goes on, and the result is still true.
  platform::script::install({"ok"});
  EXPECT_TRUE(irf::read_irf_file(r));
  EXPECT_FLOAT_EQ(r.X, 0.2f);
  EXPECT_EQ(platform::script::log().front(), "message_box \"VANTRELIX\" \" !! JOBT item not defined !!\" style 0 -> 1");
}

TEST(VantrelixHelpers, NumbersColumnsAndKeyedLines) {
  namespace th = text_helpers;
  struct number_case {
    float x;
    int decimals;
    const char* text;
  };
  // The count is the fewest decimals, at most 5, that give the value: 2.125 needs 3, while
  // 3.000004 differs from 3 only in the sixth and is written "3".
  for (const number_case& c : {number_case{7.0f, 0, "7"}, number_case{3.0f, 0, "3"}, number_case{3.000004f, 0, "3"},
                               number_case{0.00001f, 5, "0.00001"}, number_case{-2.5f, 1, "-2.5"},
                               number_case{0.113f, 3, "0.113"}, number_case{-0.208f, 3, "-0.208"},
                               number_case{40.0f, 0, "40"}, number_case{-0.0085f, 4, "-0.0085"},
                               number_case{2.125f, 3, "2.125"}, number_case{1.05f, 2, "1.05"}}) {
    int nd = -1;
    th::determ_format(c.x, nd, 5);
    EXPECT_EQ(nd, c.decimals) << c.x;
    std::string t;
    th::transf_variable_text_formate(c.x, t, 5);
    EXPECT_EQ(t, c.text) << c.x;
  }
  std::string f;
  // The width is that of the written number: "1.005" takes five characters, hence F5.3. With no
  // decimals an integer format is built, and the sign counts, so -5 gives I2.
  th::format_ecriture(1.005f, 3, f);
  EXPECT_EQ(f, "(F5.3)");
  th::format_ecriture(-5.0f, 0, f);
  EXPECT_EQ(f, "(I2)");
  int n = 0;
  bool ok = true;
  th::nombre_de_colonnes("  1.0   2.0 3.0", n, ok, false);
  EXPECT_EQ(n, 3);
  // A blank text counts as one column, not none, so a result of 1 does not prove there is a value.
  th::nombre_de_colonnes("   ", n, ok, false);
  EXPECT_EQ(n, 1);
  std::string s = "a,b,,c";
  th::without_car(s, ',');
  EXPECT_EQ(s, "abc");
  s = ",";
  th::without_car(s, ',');
  EXPECT_EQ(s, "");
  // A key in mixed case; comment lines are passed over; no rewind.
  scratch dir("recherche");
  const fs::path p = dir.write("k.ini", "! My Key = 1\nfirst\nsome MY KEY = 2\nlast\n");
  constexpr int unit = 41;
  ASSERT_EQ(crystlib::units::open_unit(unit, p.string(), "old"), 0);
  // Not a constant: recherche turns the key to lower case in place, and the line it returns as
  // well, so the original capitals are lost to the caller.
  std::string key = "My Key", line;
  bool found = false;
  // The key may stand anywhere in a line. "! My Key = 1" also holds it but starts with one of the
  // comment characters, so the third line is the one found.
  th::recherche(unit, key, found, line, "!#", true);
  EXPECT_TRUE(found);
  EXPECT_EQ(key, "my key");
  EXPECT_EQ(line, "some my key = 2");
  // The search goes on after the line found last. Only "last" remains, so the same key is not
  // found again.
  th::recherche(unit, key, found, line, "!#", true);
  EXPECT_FALSE(found);
  crystlib::units::close_unit(unit);
}
