// Which commands tarquil offers for each kind of loaded data: every menu
// item's and tool-bar button's state after modification_menus for the cases
// of loaded data (golden table, with the decisive items asserted here), the
// state without data after a Reset, and the three tool-bar toggles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_set.h"
#include "test_files.h"

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace kit = platform::kit;
namespace fs = std::filesystem;

namespace {

// These values are compared for equality, so an item listed with C must read exactly 8. The
// states() helper tests the same bits, 1 for grayed and 8 for checked.
constexpr int E = 0, G = 1, C = 8;

// The settings, menus and flags under test are globals that outlive the fixture object, so SetUp
// builds them for each test and TearDown takes them down again.
class Availability : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tarquil_scratch("tqa_");
    platform::script::install();
    tp::read_dimensions();
    tp::allocate_arrays();
    tp::init_param();
    tarquil::settings::read_tarquil_set(false);
    // The flag is true only while rw_main runs. It is put back to false so that the test bodies
    // run without it.
    tp::run_Tarquil_by_command_line = true;
    mw::rw_main();
    tp::run_Tarquil_by_command_line = false;
  }
  void TearDown() override {
    platform::script::uninstall();
    tp::deallocate_arrays();
    // The window handles are globals too. main() looks the window up through main_window, so it
    // may only be used between rw_main in SetUp and this line.
    tp::main_window = tp::log_file_window = 0;
    ::unsetenv("TARQUIL");
    fs::remove_all(dir);
  }
  kit::window& main() { return *kit::find(tp::main_window); }
  // Finds the first tool-bar entry that has this id and style 0; entries of another style are
  // passed over even if the id matches. A result of -1 means that no such button exists.
  int button(int id) {
    for (const auto& b : main().toolbar)
      if (b.id == id && b.style == 0) return b.state;
    return -1;
  }
  // The states as one text a kind: enabled, grayed and checked items, the
  // grayed submenus, the buttons shown.
  std::vector<std::string> states() {
    std::string en = "enabled", gr = "grayed", ch = "checked", sub = "grayed submenus", bt = "buttons shown";
    // The lambda calls itself for nested menus, which is why it is held in a std::function and
    // captured by reference.
    std::function<void(const std::vector<kit::menu_entry>&)> walk = [&](const std::vector<kit::menu_entry>& menu) {
      for (const auto& m : menu) {
        if (m.state & realwin::MENU_SEPARATOR) continue;
        // An entry that opens a submenu is listed by caption, and only when grayed. Its items are
        // walked in either case, so an item below a grayed submenu still appears under its own
        // state.
        if (!m.submenu.empty()) {
          if (m.state & 1) sub += " " + kit::quote_text(m.caption);
          walk(m.submenu);
          continue;
        }
        const std::string id = " " + std::to_string(m.id);
        // The checked bit is tested first, so an item with state 9 (8 + 1) would be listed as
        // checked and not as grayed.
        if (m.state & 8) ch += id;
        else if (m.state & 1) gr += id;
        else en += id;
      }
    };
    walk(main().menu);
    int n = 0;
    // Buttons are listed by position, counted from 1 over every tool-bar entry whatever its style.
    // Inserting a button therefore shifts the numbers in the golden table and the positions used
    // by the toggle test.
    for (const auto& b : main().toolbar) {
      ++n;
      if (b.state == realwin::TOOLBAR_ENABLED) bt += " " + std::to_string(n);
    }
    return {en, gr, ch, sub, bt};
  }
  fs::path dir;
};

}  // namespace

TEST_F(Availability, StatesForEachKindOfLoadedData) {
  struct row {
    const char* name;
    std::function<void()> load;  // the state a reader or command leaves
    std::vector<std::pair<int, int>> items;  // decisive items and their states
    // Expected state of button 611, checked apart from the menu item with the same id.
    int fit_button;
  };
  // The loaders set only the globals that differ from the init_param state, so they rely on the
  // loop resetting everything before each row.
  auto pattern = [](int loaded, int plotted) {
    tp::Npat = loaded;
    tp::nb_pattern_to_plot = plotted;
    tp::data_2theta = true;
    tp::X_space = 1;
    tp::pattern_file_data = true;
  };
  auto profile = [] {
    tp::Npat = 3;
    tp::nb_pattern_to_plot = 3;
    tp::prf_plot = tp::profile_file_plot = true;
  };
  auto mic = [](int loaded) {
    tp::Npat = loaded;
    tp::nb_pattern_to_plot = loaded;
    tp::mic_plot = true;
  };
  // Neighbouring rows differ in little, to pin down single rules. Item 602, for example, is grayed
  // with one pattern, enabled with two and grayed again with three, while 601 stays enabled from
  // two on. Item 1134 is grayed for a plain pattern but enabled once the format is 56 or 9.
  const std::vector<row> rows = {
      {"one pattern", [&] { pattern(1, 1); },
       {{601, G}, {602, G}, {603, G}, {605, E}, {609, E}, {610, E}, {611, E}, {6061, E}, {1132, E}, {1133, E}, {1134, G},
        {112, E}, {108, G}, {203, G}, {401, E}, {404, E}, {410, G}, {511, E}, {803, C}, {8087, G}},
       realwin::TOOLBAR_ENABLED},
      {"two patterns", [&] { pattern(2, 2); },
       {{601, E}, {602, E}, {603, E}, {605, G}, {609, G}, {610, G}, {611, G}, {1132, G}, {112, G}, {108, E},
        {203, E}, {2055, E}, {401, G}, {404, E}, {511, G}},
       realwin::TOOLBAR_HIDDEN},
      {"three patterns", [&] { pattern(3, 3); }, {{601, E}, {602, G}, {603, E}}, realwin::TOOLBAR_HIDDEN},
      {"profile file", profile,
       {{1134, G}, {2055, G}, {207, G}, {210, G}, {501, G}, {701, E}, {702, E}, {703, E}, {704, E}, {705, G}, {800, E}, {801, E}},
       realwin::TOOLBAR_HIDDEN},
      {"microstructure, one pattern", [&] { mic(1); },
       {{620, E}, {401, G}, {502, G}, {601, G}, {801, E}}, realwin::TOOLBAR_HIDDEN},
      {"microstructure, two patterns", [&] { mic(2); }, {{620, G}}, realwin::TOOLBAR_HIDDEN},
      {"Williamson-Hall plot", [&] { mic(1); tp::WHP_plot = true; },
       {{507, G}, {510, G}, {508, E}, {509, E}}, realwin::TOOLBAR_HIDDEN},
      {"size-strain plot", [&] { mic(1); tp::ASS_plot = true; },
       {{507, E}, {508, G}, {509, G}, {510, E}}, realwin::TOOLBAR_HIDDEN},
      {"integrated intensities, F2 against F2", [&] { profile(); tp::ZV_Xtal = true; tp::X_space = 0; },
       {{502, G}, {506, G}, {705, E}}, realwin::TOOLBAR_HIDDEN},
      {"integrated intensities, against sin(theta)/lambda",
       [&] { profile(); tp::ZV_Xtal = true; tp::sintheta_plot = true; tp::X_space = 1; },
       {{502, E}, {506, E}, {705, G}}, realwin::TOOLBAR_HIDDEN},
      {"multi-scan UXD file", [&] { pattern(3, 3); tp::data_file(1).format = 56; }, {{1134, E}, {1131, E}},
       realwin::TOOLBAR_HIDDEN},
      {"one-scan UXD file", [&] { pattern(1, 1); tp::data_file(1).format = 9; }, {{1134, E}, {1132, E}},
       realwin::TOOLBAR_ENABLED},
      {"one pattern in d space", [&] { pattern(1, 1); tp::X_space = 3; tp::pattern_file_data = false; },
       {{611, G}, {605, E}, {211, G}, {1132, G}, {210, E}}, realwin::TOOLBAR_HIDDEN},
  };
  // "Save &as ..." of the Points selection menu starts grayed.
  EXPECT_EQ(realwin::submenu_state("Save &as ..."), G);
  std::vector<std::string> table;
  for (const row& r : rows) {
    // Each case starts from the state without data.
    tp::init_param();
    // The menus are rebuilt before the load, and modification_menus must come after it, because
    // the expected states depend on the globals the load sets.
    mw::redefinition_menus();
    r.load();
    mw::modification_menus();
    for (const auto& [id, state] : r.items) EXPECT_EQ(realwin::menu_item_state(id), state) << r.name << " item " << id;
    EXPECT_EQ(button(611), r.fit_button) << r.name;
    table.push_back(std::string("case ") + r.name);
    // Each case adds six entries, its title and the five lines of states(). The 13 rows and the
    // Reset case give 84, and their order is part of the comparison.
    for (const auto& l : states()) table.push_back("  " + l);
  }
  // The submenus the rules open.
  tp::init_param();
  mw::redefinition_menus();
  // The last row left d-space data behind, hence the fresh start. The "Save &as ..." submenu,
  // grayed before the loop, must now be open.
  pattern(1, 1);
  mw::modification_menus();
  EXPECT_EQ(realwin::submenu_state("Save &as ..."), E);
  EXPECT_EQ(realwin::submenu_state("&Smoothing"), E);

  // After a Reset: the File menu offers opening, buffer, plot files, view,
  // Reset, settings and Exit; the hidden buttons are hidden again.
  tp::reinitialisation();
  // No modification_menus call stands between the Reset and these checks, so reinitialisation
  // itself has to bring the menus and buttons to the state without data.
  EXPECT_EQ(tp::Npat, 0);
  for (int id : {101, 102, 103, 1041, 105, 106, 107, 110, 115, 116, 117, 16385})
    EXPECT_EQ(realwin::menu_item_state(id), E) << id;
  for (int id : {108, 109, 111, 112, 118, 1131, 1141, 1191, 201, 601, 803})
    EXPECT_EQ(realwin::menu_item_state(id), G) << id;
  EXPECT_EQ(realwin::submenu_state("save data as ..."), G);
  for (int id : {2001, 2012, 611, 2013, 2014, 2015, 2016}) EXPECT_EQ(button(id), realwin::TOOLBAR_HIDDEN) << id;
  table.push_back("case after Reset");
  for (const auto& l : states()) table.push_back("  " + l);

  const fs::path g = fs::path(TEST_DATA_DIR) / "plotter" / "tarquil_availability.txt";
  // With the variable set, the table is written first and then read back, so the comparison below
  // only confirms the file just written. The decisive items above are still checked on their own.
  if (!platform::os::get_env("TESSIVAL_UPDATE_GOLDEN").empty()) write_lines(g, table);
  EXPECT_EQ(table, read_lines(g));
}

// Each toggle shows its group and sets its flag, and a second call brings
// both back; effacer_ecran hides all three groups and repaints the
// introduction picture.
TEST_F(Availability, TogglesTwiceReturnToTheirStart) {
  struct toggle {
    int (*call)();
    bool* flag;
    std::vector<int> positions;
  };
  const std::vector<toggle> toggles = {
      {mw::modif_powder_toolbar, &tp::powder_toolbar_enabled, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {mw::modif_toolbar_hkl, &tp::hkl_buttons, {39, 40}},
      {mw::modif_toolbar_prf, &tp::PRF_buttons, {42, 43}},
  };
  // Positions count from 1 as in states(), so position 10 reads toolbar[9].
  auto state_at = [&](int p) { return main().toolbar[static_cast<std::size_t>(p - 1)].state; };
  for (const toggle& t : toggles) {
    // Copied before the call, since t.flag points at the live global that the call changes.
    const bool flag = *t.flag;
    std::vector<int> start;
    for (int p : t.positions) start.push_back(state_at(p));
    t.call();
    EXPECT_NE(*t.flag, flag);
    // The expected state follows from the old flag: a group that was on must now be hidden, one
    // that was off must be shown, at every position including 22.
    for (int p : t.positions) EXPECT_EQ(state_at(p), flag ? realwin::TOOLBAR_HIDDEN : realwin::TOOLBAR_ENABLED) << p;
    t.call();
    EXPECT_EQ(*t.flag, flag);
    // Position 22 is the exception to the return: after the second call it is expected hidden,
    // whatever its state was at the start.
    for (std::size_t i = 0; i < t.positions.size(); ++i)
      EXPECT_EQ(state_at(t.positions[i]), t.positions[i] == 22 ? realwin::TOOLBAR_HIDDEN : start[i]);
  }
  // All shown, then emptied.
  for (const toggle& t : toggles) t.call();
  // Clearing the log here ensures that the picture text found below was written by effacer_ecran
  // and not by the window's opening or the toggles.
  platform::script::clear_log();
  mw::effacer_ecran();
  for (const toggle& t : toggles) {
    EXPECT_FALSE(*t.flag);
    for (int p : t.positions) EXPECT_EQ(state_at(p), realwin::TOOLBAR_HIDDEN) << p;
  }
  bool picture = false;
  for (const auto& l : platform::script::log())
    if (l.find("\"a graphic tool for powder diffraction\"") != std::string::npos) picture = true;
  EXPECT_TRUE(picture);
}

// The status layouts: the mouse-mode layouts use three fields (the
// coordinates go to fields 2 and 3), the general one six.
TEST_F(Availability, StatusLayouts) {
  mw::new_status();
  EXPECT_EQ(mw::nb_status_in_status_bar, 3);
  // new_status fills the field records and their count; the window's own status bar is read only
  // after show_status_bar.
  mw::show_status_bar();
  // ASSERT ends the test on a wrong size, because the lines below index the vector without a
  // check.
  ASSERT_EQ(main().status.size(), 3u);
  EXPECT_EQ(main().status[0].text, "Mouse: Left : select point / Right: Valid & exit");
  EXPECT_DOUBLE_EQ(main().status[0].portion, 0.5);
  EXPECT_EQ(main().status[1].kind, realwin::STATUS_USER_TEXT);
  EXPECT_DOUBLE_EQ(main().status[2].portion, 0.25);
  // Records 4 to 6 are left as they were.
  EXPECT_EQ(mw::status_fields[3].kind, realwin::STATUS_CAPS_LOCK);
  // Clearing empties the text but keeps the layout, so the count stays at 3.
  mw::clear_status();
  EXPECT_EQ(mw::status_fields[0].text, "");
  EXPECT_EQ(mw::nb_status_in_status_bar, 3);
  mw::general_status_bar();
  mw::show_status_bar();
  // Going from three fields to six shows that the general layout replaces the earlier one and does
  // not keep its count.
  ASSERT_EQ(main().status.size(), 6u);
  EXPECT_EQ(main().status[0].kind, realwin::STATUS_DATE);
  EXPECT_EQ(main().status[1].kind, realwin::STATUS_TIME);
  EXPECT_EQ(main().status[2].kind, realwin::STATUS_NUM_LOCK);
  EXPECT_DOUBLE_EQ(main().status[5].portion, 0.3);
}
