// vistrelle run in this process on the Qt backend on a scene of two atoms and
// driven by real clicks and key presses: the first picture shaded as every
// later one is; the Atoms dialog's list and its General and Display pages
// (an atom chosen, its radius typed, its colour made the user's and its
// transparency moved, hidden, a new atom inserted, one deleted by either
// Delete); the Magnetic symmetry operators dialog, shown only; the About box,
// modal, closed by OK with the program going on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/kit/kit.h"
#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_display.h"

namespace fs = std::filesystem;
namespace at = viewer::wotgl_atom_tree;
namespace dsp = viewer::wotgl_display;
using qt_input::player;

using namespace vistrelle_play;

namespace {

using vistrelle_play::colours;

QListWidget* atoms() { return qobject_cast<QListWidget*>(qt_input::find("1069")); }

// A click on the tab of that title of the Atoms dialog's tab control.
bool show_page(const QString& title) {
  auto* tabs = qobject_cast<QTabWidget*>(qt_input::find("1072"));
  if (!tabs) return false;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == title) {
      if (tabs->currentIndex() != i) qt_input::click(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
      return tabs->currentIndex() == i;
    }
  return false;
}

std::vector<std::string> entries(QListWidget* l) {
  std::vector<std::string> e;
  for (int i = 0; l && i < l->count(); ++i) e.push_back(l->item(i)->text().trimmed().toStdString());
  return e;
}

}  // namespace

TEST(VistrelleAtomsEvents, FirstPictureAtomsOperatorsAndAboutDrivenByClicksAndKeys) {
  real_session session("vistrelle_events_atoms", {});
  std::ofstream(session.dir() / "sic.tvs") << vistrelle_play::sic_scene;

  QImage first, again, before_hiding, hidden_picture;
  std::vector<std::string> listed, after_insert, after_delete, after_second_delete;
  int selected_at_open = -2, selected_after_insert = -2;
  std::map<std::string, QString> general;  // page 109 as it opens, and after the first atom is chosen
  float radius_typed = 0, alpha_after_home = -1;
  bool bars_greyed = false, bars_enabled = false, hidden_after_untick = false;
  int operators_symm = -1, operators_msym = -1, operators_after_insert = -1;
  QString about_texts;
  bool about_modal = false, about_gone = false, axes_after_about = false;
  std::vector<player::step> steps{
      first_picture(first, "atoms_first"),
      // A dialog shown and hidden: nothing but two redraws of the same scene.
      {"Options > Axes", [] { return qt_input::choose_menu(qt_input::main_window(), {"Options", "Axes"}); }},
      {"Axes closed, the scene again", [&] {
         QWidget* x = qt_input::find("1041");
         if (!x) return false;
         x->window()->close();
         return true;
       }},
      {"drawn again", [&] {
         if (qt_input::find("1041")) return false;
         again = scene();
         keep(again, "atoms_again");
         return true;
       }},
      // Atoms: the last atom selected, its general page.
      {"Crystal Structure > Atoms", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Crystal Structure", "Atoms"});
       }},
      {"the list and the General page", [&] {
         QListWidget* l = atoms();
         if (!l || l->count() == 0 || !show_page("General")) return false;
         listed = entries(l);
         selected_at_open = l->currentRow();
         for (const char* f : {"1080", "1081", "1082", "1085"}) general[f] = text_of(qt_input::find(f)).trimmed();
         keep(l->window(), "atoms_dialog");
         return true;
       }},
      {"the first atom clicked", [&] { return qt_input::click_entry(atoms(), "SI Si1"); }},
      {"its General page", [&] {
         if (text_of(qt_input::find("1080")).trimmed() != "Si1") return false;
         general["1081 Si1"] = text_of(qt_input::find("1081")).trimmed();
         general["1082 Si1"] = text_of(qt_input::find("1082")).trimmed();
         return true;
       }},
      // Display: a radius typed and taken when the field is left.
      {"the Display page, a radius typed, Tab", [&] {
         if (!show_page("Display") || !qt_input::find("1103")) return false;
         bars_greyed = !qt_input::find("1124")->isEnabled() && !qt_input::find("1105")->isEnabled();
         keep(qt_input::find("1103")->window(), "atoms_display");
         QWidget* r = qt_input::find("1103");
         qt_input::type(r, "0.5");
         QTest::keyClick(r, Qt::Key_Tab);
         return true;
       }},
      {"the radius taken", [&] {
         if (at::atom_list.empty() || at::atom_list.front().atom.radius != 0.5f) return false;
         radius_typed = at::atom_list.front().atom.radius;
         return true;
       }},
      {"Show atom unticked", [&] {
         auto* b = qobject_cast<QCheckBox*>(qt_input::find("1101"));
         if (!b || !b->isChecked()) return false;
         before_hiding = scene();
         qt_input::click(b, QPoint(6, b->height() / 2));
         return true;
       }},
      {"the atom hidden", [&] {
         if (!at::atom_list.front().nodisplay) return false;
         hidden_after_untick = true;
         hidden_picture = scene();
         keep(hidden_picture, "atoms_hidden");
         return true;
       }},
      {"User defined clicked", [] {
         QWidget* b = qt_input::find("1108");
         if (!b) return false;
         qt_input::click(b, QPoint(6, b->height() / 2));
         return true;
       }},
      {"the bars enabled, Transparency to the start", [&] {
         QWidget* t = qt_input::find("1105");
         if (!t || !t->isEnabled()) return false;
         bars_enabled = qt_input::find("1124")->isEnabled();
         press("1105", Qt::Key_Home);
         return true;
       }},
      {"the atom transparent", [&] {
         if (at::atom_list.front().atom.color[3] != 0.0f) return false;
         alpha_after_home = at::atom_list.front().atom.color[3];
         return true;
       }},
      // A new atom typed on the General page and inserted.
      {"-New atom- clicked", [] { return show_page("General") && qt_input::click_entry(atoms(), "-New atom-"); }},
      {"O1 typed", [] {
         // The click on the list entry is taken whole first: each field
         // change it made fills the page again.
         if (!platform::kit::kit().posted.empty() || text_of(qt_input::find("1080")).trimmed() != "???") return false;
         qt_input::type(qt_input::find("1080"), "O1");
         qt_input::type(qt_input::find("1081"), "O");
         qt_input::type(qt_input::find("1082"), "0.5");
         qt_input::type(qt_input::find("1083"), "0.5");
         qt_input::type(qt_input::find("1084"), "0.5");
         return true;
       }},
      {"Insert", [] {
         qt_input::click(qt_input::find("1070"));
         return true;
       }},
      {"the atom inserted", [&] {
         if (at::atom_list.size() != 3) return false;
         after_insert = entries(atoms());
         selected_after_insert = atoms()->currentRow();
         return true;
       }},
      // The dialog's Delete removes the chosen atom; so does the Delete of
      // its Display page.
      {"C1 clicked, Delete", [] {
         if (!qt_input::click_entry(atoms(), "C C1")) return false;
         qt_input::click(qt_input::find("1071"));
         return true;
       }},
      {"deleted", [&] {
         if (at::atom_list.size() != 2) return false;
         after_delete = entries(atoms());
         return true;
       }},
      {"O1 clicked, the Display page's Delete", [] {
         if (!qt_input::click_entry(atoms(), "O O1") || !show_page("Display")) return false;
         qt_input::click(qt_input::find("1112"));
         return true;
       }},
      {"deleted from the Display page", [&] {
         if (at::atom_list.size() != 1) return false;
         after_second_delete = entries(atoms());
         atoms()->window()->close();
         return true;
       }},
      // Magnetic symmetry operators: shown only.
      {"Magnetic structure > Magnetic Operators", [] {
         return !qt_input::find("1069") &&
                qt_input::choose_menu(qt_input::main_window(), {"Magnetic structure", "Magnetic Operators"});
       }},
      {"an operator typed, Insert", [&] {
         auto* symm = qobject_cast<QListWidget*>(qt_input::find("1127"));
         auto* msym = qobject_cast<QListWidget*>(qt_input::find("1134"));
         if (!symm || !msym || !qt_input::find("1130")) return false;
         operators_symm = symm->count();
         operators_msym = msym->count();
         keep(symm->window(), "operators");
         qt_input::type(qt_input::find("1130"), "-x,-y,-z");
         qt_input::click(qt_input::find("1131"));
         return true;
       }},
      {"nothing inserted, closed", [&] {
         auto* symm = qobject_cast<QListWidget*>(qt_input::find("1127"));
         if (!symm) return false;
         QCoreApplication::processEvents();
         operators_after_insert = symm->count();
         symm->window()->close();
         return true;
       }},
      // About: modal; its OK closes it.
      {"Help > About", [] {
         return !qt_input::find("1127") && qt_input::choose_menu(qt_input::main_window(), {"Help", "About"});
       }},
      {"the About box, OK", [&] {
         QWidget* d = qt_input::modal();
         if (!d || d->windowTitle().trimmed() != "About...") return false;
         about_modal = true;
         for (QLabel* l : d->findChildren<QLabel*>()) about_texts += l->text() + "|";
         keep(d, "about");
         return qt_input::click_modal_button("OK");
       }},
      {"the About box gone, Axes from the menu", [&] {
         if (qt_input::modal()) return false;
         about_gone = true;
         return qt_input::choose_menu(qt_input::main_window(), {"Options", "Axes"});
       }},
      {"Axes shown", [&] {
         if (!qt_input::find("1041")) return false;
         axes_after_about = true;
         qt_input::find("1041")->window()->close();
         return true;
       }},
      vistrelle_play::exit_step(),
  };
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(session.dir() / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");

  // The first picture is lit as every later one: the same pixels after two
  // redraws, and shaded spheres (many colours), not flat discs.
  EXPECT_EQ(differing(first, again), 0) << "the first picture differs from the same scene drawn again";
  EXPECT_GT(colours(first), 200) << "flat discs in the first picture";

  EXPECT_EQ(listed, (std::vector<std::string>{"SI Si1", "C C1", "-New atom-"}));
  EXPECT_EQ(selected_at_open, 1);
  EXPECT_EQ(general["1080"].toStdString(), "C1");
  EXPECT_EQ(general["1081"].toStdString(), "C");
  EXPECT_EQ(general["1082"].toDouble(), 0.25) << general["1082"].toStdString();
  EXPECT_EQ(general["1085"].toStdString(), "4");
  EXPECT_EQ(general["1081 Si1"].toStdString(), "SI");
  EXPECT_EQ(general["1082 Si1"].toDouble(), 0.0);
  EXPECT_TRUE(bars_greyed);
  EXPECT_FLOAT_EQ(radius_typed, 0.5f);
  EXPECT_TRUE(bars_enabled);
  EXPECT_FLOAT_EQ(alpha_after_home, 0.0f);
  EXPECT_TRUE(hidden_after_untick);
  EXPECT_GT(differing(before_hiding, hidden_picture), 0) << "the hidden atom still drawn";
  EXPECT_EQ(after_insert, (std::vector<std::string>{"SI Si1", "C C1", "O O1", "-New atom-"}));
  EXPECT_EQ(selected_after_insert, 2);
  EXPECT_EQ(after_delete, (std::vector<std::string>{"SI Si1", "O O1", "-New atom-"}));
  EXPECT_EQ(after_second_delete, (std::vector<std::string>{"SI Si1", "-New atom-"}));

  EXPECT_EQ(operators_symm, 0);
  EXPECT_EQ(operators_msym, 0);
  EXPECT_EQ(operators_after_insert, 0);

  EXPECT_TRUE(about_modal);
  EXPECT_NE(about_texts.indexOf("Vistrelle Ver-1.0"), -1) << about_texts.toStdString();
  EXPECT_TRUE(about_gone);
  EXPECT_TRUE(axes_after_about);
}
