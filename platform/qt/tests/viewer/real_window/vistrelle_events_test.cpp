// vistrelle run in this process on the Qt backend and driven by real mouse
// clicks and key presses on its widgets: the drawing area following the
// window when it is resized, a bond rule typed into the Bonds dialog and
// inserted by a click, a second one by Enter (the dialog's default button,
// Insert), Enter with the focus on Delete deleting nothing, Enter in the
// lattice dialog applying its values, the scene saved; the commands without
// an action greyed; then, from menus opened by clicks, a space group typed
// into the Symmetry dialog and a propagation vector inserted.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "test_temp.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_metrix.h"

namespace fs = std::filesystem;
namespace bt = viewer::wotgl_bond_tree;
namespace dsp = viewer::wotgl_display;
namespace mx = viewer::wotgl_metrix;
using qt_input::player;

using vistrelle_play::text_of;

namespace {

class VistrelleEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path("vistrelle_events");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").string().c_str(), 1);
    ::unsetenv("TESSIVAL_KIT");
    ::unsetenv("TESSIVAL_KIT_SCRIPT");
    std::ofstream(dir_ / "sic.tvs") << vistrelle_play::sic_scene;
    platform::qt::ensure_app();
  }
  // Runs vistrelle on the scene with the steps, then File > Exit.
  std::string run(std::vector<player::step> steps) {
    steps.push_back(vistrelle_play::exit_step());
    player p(std::move(steps), qt_input::wind_down);
    vistrelle::vistrelle_main({(dir_ / "sic.tvs").string()});
    return p.failure();
  }
  fs::path dir_;
};

// One session (the program runs once per process): the window resized, then
// a bond rule typed into the Bonds dialog and inserted with a click, a second
// typed and inserted with Enter, Enter pressed with the focus on Delete (it
// presses Insert, which leaves an existing rule alone, and never Delete), Enter
// in the lattice dialog (it applies the typed length), the box's Xmax stepped
// by its spinner's keys, and the scene saved.
TEST_F(VistrelleEvents, ResizedWindowThenABondRuleTypedInsertedAndSaved) {
  QSize before, after;
  // The height the window's bars take (their rows: a wider window needs
  // fewer rows for its buttons, and leaves the view the rest).
  int bars_before = 0, bars_after = 0;
  auto bars_height = [](QMainWindow* m) {
    int h = 0;
    for (QWidget* b : m->findChildren<QToolBar*>())
      if (b->isVisible()) h += b->height();
    return h;
  };
  QImage resized;
  bool bars_greyed_at_first = false, bars_greyed_again = false;
  bt::colour4 atoms_colour{}, user_colour{}, colour_again{};
  int width_seen = 0;
  bool new_button_enabled = true;
  bool xmax_arrows = false;
  float xmax_after_up = 0, xmax_after_page_down = 0;
  QString xmax_text;
  // The menu commands without an action: enabled?, help line.
  std::vector<std::pair<bool, QString>> greyed;
  const char* const without_action[] = {"New", "Magnetic atoms", "Polyhedra"};
  std::size_t bonds_before = 0, drawn = 0;
  bool focus_on_delete = false;
  bool symmetry_opened = false, symmetry_hidden = false, grid_greyed = false;
  QString system_shown, hall_shown, first_row_label, first_operator;
  int operator_rows = 0, rows_after_fallback = 0, narrowest_fit = 1 << 20;
  std::vector<QString> k_entries;
  int k_selected = -1;
  const std::string failure = run({
      {"first size", [&] {
         QMainWindow* m = qt_input::main_window();
         QWidget* gl = qt_input::find("1001");
         // The program has drawn its first scene at the area's size.
         if (!m || !gl || dsp::current_screen_width != gl->width()) return false;
         // The commands without an action are greyed, the menu's says why.
         for (const char* c : without_action)
           greyed.emplace_back(qt_input::action(m, c)->isEnabled(), qt_input::action(m, c)->statusTip());
         new_button_enabled = qt_input::action(m, "New file")->isEnabled();
         before = gl->size();
         bars_before = bars_height(m);
         m->resize(m->width() + 200, m->height() + 150);
         return true;
       }},
      {"size after the resize", [&] {
         QWidget* gl = qt_input::find("1001");
         if (gl->width() == before.width()) return false;
         after = gl->size();
         bars_after = bars_height(qt_input::main_window());
         return true;
       }},
      {"the program took the size", [&] {
         if (dsp::current_screen_width != after.width()) return false;
         width_seen = dsp::current_screen_width;
         return true;
       }},
      // The scene at the new size, drawn at once (no drag, no Reset).
      {"the scene after the resize", [&] {
         resized = vistrelle_play::on_screen();
         vistrelle_play::keep(resized, "resized");
         return true;
       }},
      {"Bonds menu", [] {
         qt_input::action(qt_input::main_window(), "Bonds")->trigger();
         return true;
       }},
      {"select -New bond-", [] {
         auto* l = qobject_cast<QListWidget*>(qt_input::find("1139"));
         return l && qt_input::click_entry(l, "-New bond-");
       }},
      {"type the rule", [] {
         QWidget *a = qt_input::find("1168"), *b = qt_input::find("1169"), *dmax = qt_input::find("1150");
         if (!a || !b || !dmax) return false;
         qt_input::type(a, "Si");
         qt_input::type(b, "C");
         qt_input::type(dmax, "2.0");
         return true;
       }},
      {"Insert", [&] {
         QWidget* insert = qt_input::find("1142");
         if (!insert) return false;
         bonds_before = bt::bond_list.size();
         qt_input::click(insert);
         return true;
       }},
      {"bond drawn", [&] {
         if (bt::bond_list.empty()) return false;
         drawn = bt::bond_list.front().bond.size();
         return true;
       }},
      {"select -New bond- again", [] {
         auto* l = qobject_cast<QListWidget*>(qt_input::find("1139"));
         return l && qt_input::click_entry(l, "-New bond-");
       }},
      {"type a second rule and Enter", [] {
         QWidget *a = qt_input::find("1168"), *b = qt_input::find("1169"), *dmax = qt_input::find("1150");
         if (!a || !b || !dmax) return false;
         qt_input::type(a, "Si");
         qt_input::type(b, "Si");
         qt_input::type(dmax, "3.2");
         QTest::keyClick(dmax, Qt::Key_Return);
         return true;
       }},
      {"Enter inserted the rule", [] { return bt::bond_list.size() == 2; }},
      // The Display page acts on the rule selected: "User defined" frees the
      // colour bars, a bar moved colours the rule, "Show bond" unticked hides
      // it, a radius typed and left sets it, "From atoms" gives the atoms'
      // colours back.
      {"the first rule, Display page", [&] {
         auto* l = qobject_cast<QListWidget*>(qt_input::find("1139"));
         QWidget* d = qt_input::dialog(112);
         auto* tabs = d ? d->findChild<QTabWidget*>() : nullptr;
         if (!l || !tabs || l->count() < 3) return false;
         qt_input::click(l->viewport(), l->visualItemRect(l->item(0)).center());
         qt_input::click(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
         return true;
       }},
      {"User defined", [&] {
         QWidget *user = qt_input::find("1158"), *red = qt_input::find("1163");
         if (!user || !red) return false;
         bars_greyed_at_first = !red->isEnabled();
         qt_input::click(user);
         return true;
       }},
      {"the bars free, red moved", [&] {
         if (!qt_input::find("1163")->isEnabled()) return false;
         atoms_colour = bt::bond_list.front().bond.front().color1;
         vistrelle_play::press("1163", Qt::Key_PageDown);
         return true;
       }},
      {"the rule coloured, Show bond unticked", [&] {
         const bt::bond_tree_node& r = bt::bond_list.front();
         if (!r.user_color) return false;
         user_colour = r.bond.front().color1;
         vistrelle_play::keep(qt_input::dialog(112)->window(), "bond_display_page");
         qt_input::click(qt_input::find("1154"));
         return true;
       }},
      {"the rule hidden, a radius typed", [&] {
         if (!bt::bond_list.front().nodisplay) return false;
         qt_input::click(qt_input::find("1154"));
         QWidget* radius = qt_input::find("1156");
         qt_input::type(radius, "0.5");
         QTest::keyClick(radius, Qt::Key_Tab);
         return true;
       }},
      {"the radius taken, From atoms", [&] {
         const bt::bond_tree_node& r = bt::bond_list.front();
         if (r.nodisplay || r.radius != 0.5f) return false;
         qt_input::click(qt_input::find("1157"));
         return true;
       }},
      {"the atoms' colours again", [&] {
         const bt::bond_tree_node& r = bt::bond_list.front();
         if (r.user_color) return false;
         colour_again = r.bond.front().color1;
         bars_greyed_again = !qt_input::find("1163")->isEnabled();
         return true;
       }},
      {"Enter with the focus on Delete", [&] {
         QWidget* del = qt_input::find("1140");
         if (!del) return false;
         qt_input::activate(del);
         del->setFocus(Qt::TabFocusReason);
         focus_on_delete = del->hasFocus();
         QTest::keyClick(del, Qt::Key_Return);
         return true;
       }},
      {"Lattice parameters", [] {
         qt_input::action(qt_input::main_window(), "Lattice parameters")->trigger();
         return true;
       }},
      {"type a and Enter", [] {
         QWidget* a = qt_input::find("1029");
         if (!a) return false;
         qt_input::type(a, "5.0");
         QTest::keyClick(a, Qt::Key_Return);
         return true;
       }},
      {"Enter applied the cell", [] { return mx::current_cell && mx::current_cell->a == 5.0f; }},
      {"Box limits", [] {
         qt_input::action(qt_input::main_window(), "Box limits")->trigger();
         return true;
       }},
      // Xmax stepped by its arrows: Up by the small step the menu set (0.1),
      // Page Down by the large one (0.5); the box follows each step.
      {"Xmax Up", [&] {
         auto* xmax = qobject_cast<QAbstractSpinBox*>(qt_input::find("1017"));
         if (!xmax) return false;
         xmax_arrows = xmax->buttonSymbols() != QAbstractSpinBox::NoButtons;
         QTest::keyClick(xmax, Qt::Key_Up);
         return true;
       }},
      {"the box after Up", [&] {
         if (!mx::current_box || (*mx::current_box)[1] == 1.15f) return false;
         xmax_after_up = (*mx::current_box)[1];
         QTest::keyClick(qt_input::find("1017"), Qt::Key_PageDown);
         return true;
       }},
      {"the box after Page Down", [&] {
         if ((*mx::current_box)[1] == xmax_after_up) return false;
         xmax_after_page_down = (*mx::current_box)[1];
         xmax_text = qobject_cast<QAbstractSpinBox*>(qt_input::find("1017"))->text();
         return true;
       }},
      {"Save", [] { return qt_input::click_tool(qt_input::main_window(), "Save File"); }},
      // The Symmetry dialog from its menu, clicked: a symbol typed and
      // Enter, then one the library cannot read (it falls back to P 1).
      {"Symmetry from the menu", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Crystal Structure", "Symmetry"});
       }},
      {"P 21/c typed, Enter", [&] {
         QWidget* symbol = qt_input::find("1008");
         if (!symbol) return false;
         symmetry_opened = true;
         qt_input::type(symbol, "P 21/c");
         QTest::keyClick(symbol, Qt::Key_Return);
         return true;
       }},
      {"the group shown", [&] {
         // The library's table keeps its symbols in capitals; the dialog
         // writes the glide letter small.
         if (!text_of(qt_input::find("1061")).contains("P 21/c")) return false;
         system_shown = text_of(qt_input::find("1059"));
         hall_shown = text_of(qt_input::find("1057"));
         if (auto* g = qobject_cast<QTableWidget*>(qt_input::find("1012"))) {
           operator_rows = g->rowCount();
           if (g->verticalHeaderItem(0)) first_row_label = g->verticalHeaderItem(0)->text();
           if (g->item(0, 0)) first_operator = g->item(0, 0)->text();
           // Each operator's text fits its cell on one line.
           for (int r = 0; r < g->rowCount(); ++r)
             if (QTableWidgetItem* it = g->item(r, 0))
               narrowest_fit = std::min(narrowest_fit, g->columnWidth(0) - g->fontMetrics().horizontalAdvance(it->text()) -
                                                           2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1));
           grid_greyed = !g->isEnabled();
         }
         qt_input::type(qt_input::find("1008"), "Q 9 z");
         QTest::keyClick(qt_input::find("1008"), Qt::Key_Return);
         return true;
       }},
      {"P 1 after a symbol no one reads", [&] {
         if (text_of(qt_input::find("1061")).trimmed() != "P 1") return false;
         if (auto* g = qobject_cast<QTableWidget*>(qt_input::find("1012"))) rows_after_fallback = g->rowCount();
         // The close box hides the dialog.
         qt_input::find("1008")->window()->close();
         return true;
       }},
      {"Symmetry hidden", [&] {
         if (qt_input::find("1008")) return false;
         symmetry_hidden = true;
         return true;
       }},
      // A propagation vector inserted on the "-New k vector-" entry.
      {"Lattice and K vectors from the menu", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Magnetic structure", "Lattice and K vectors"});
       }},
      {"-New k vector-, k typed, Insert", [] {
         auto* l = qobject_cast<QListWidget*>(qt_input::find("1113"));
         QWidget *kx = qt_input::find("1117"), *ky = qt_input::find("1118"), *kz = qt_input::find("1119");
         if (!l || !kx || !ky || !kz || !qt_input::click_entry(l, "-New k vector-")) return false;
         qt_input::type(kx, "0.5");
         qt_input::type(ky, "0");
         qt_input::type(kz, "0");
         qt_input::click(qt_input::find("1120"));
         return true;
       }},
      {"the vector listed", [&] {
         auto* l = qobject_cast<QListWidget*>(qt_input::find("1113"));
         if (!l || l->count() < 2) return false;
         for (int i = 0; i < l->count(); ++i) k_entries.push_back(l->item(i)->text());
         k_selected = l->currentRow();
         return true;
       }},
  });
  EXPECT_EQ(failure, "");
  ASSERT_EQ(greyed.size(), std::size(without_action));
  for (std::size_t k = 0; k < greyed.size(); ++k) {
    EXPECT_FALSE(greyed[k].first) << without_action[k];
    EXPECT_TRUE(greyed[k].second.startsWith("Not available: ")) << without_action[k] << ": " << greyed[k].second.toStdString();
  }
  EXPECT_FALSE(new_button_enabled);
  EXPECT_TRUE(xmax_arrows);
  EXPECT_FLOAT_EQ(xmax_after_up, 1.25f);
  EXPECT_FLOAT_EQ(xmax_after_page_down, 0.75f);
  EXPECT_EQ(xmax_text.toStdString(), "0.75");
  EXPECT_EQ(after.width(), before.width() + 200);
  EXPECT_EQ(after.height(), before.height() + 150 + bars_before - bars_after);
  EXPECT_EQ(width_seen, after.width());
  EXPECT_EQ(resized.size(), after);
  EXPECT_GT(vistrelle_play::colours(resized), 2) << "the scene is not drawn after the resize";
  EXPECT_EQ(bonds_before, 0u);
  EXPECT_TRUE(focus_on_delete);
  ASSERT_EQ(bt::bond_list.size(), 2u);
  EXPECT_EQ(bt::bond_list.front().label1, "Si");
  EXPECT_EQ(bt::bond_list.front().label2, "C");
  EXPECT_EQ(bt::bond_list.back().label2, "Si");
  EXPECT_GT(drawn, 0u);
  EXPECT_TRUE(bars_greyed_at_first);
  EXPECT_LT(user_colour[0], atoms_colour[0]) << "the red bar moved down does not colour the rule";
  EXPECT_EQ(colour_again, atoms_colour);
  EXPECT_TRUE(bars_greyed_again);
  std::ifstream in(dir_ / "sic.tvs");
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("CONN Si        C          0.000 2.000"), std::string::npos) << all.str();
  EXPECT_NE(all.str().find("CONN Si        Si         0.000 3.200"), std::string::npos) << all.str();
  // Symmetry: P 21/c with its four operators in a greyed grid, rows
  // labelled from "  1"; a symbol no one reads shows P 1; the close box hides it.
  EXPECT_TRUE(symmetry_opened);
  EXPECT_EQ(system_shown.trimmed().toStdString(), "Monoclinic");
  EXPECT_FALSE(hall_shown.trimmed().isEmpty());
  EXPECT_EQ(operator_rows, 4);
  EXPECT_EQ(first_row_label.toStdString(), "  1");
  EXPECT_EQ(first_operator.toStdString(), "x,y,z");
  EXPECT_TRUE(grid_greyed);
  EXPECT_GT(narrowest_fit, 0) << "an operator's text is wider than its column";
  EXPECT_EQ(rows_after_fallback, 1);
  EXPECT_TRUE(symmetry_hidden);
  // The vector's entry, then "-New k vector-" selected.
  ASSERT_EQ(k_entries.size(), 2u);
  EXPECT_EQ(k_entries[0].toStdString(), " 1-   0.500  0.000  0.000");
  EXPECT_EQ(k_entries[1].trimmed().toStdString(), "-New k vector-");
  EXPECT_EQ(k_selected, 1);
}

}  // namespace
